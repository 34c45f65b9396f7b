// The decoders and encoders behind PictureFile, one a codec library (and our own PNM), each
// giving or taking 24-bit pixels (Bitmap.h). A decoder is called on a file whose signature is
// its format's and whose header costs (DecodeCost.h) have passed; it throws EPictureError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "platform/files/PictureFile.h"

class TInputFile;

TLoadedPicture DecodeJpeg(const TInputFile& file);
TLoadedPicture DecodePng(const TInputFile& file);
TLoadedPicture DecodeTiff(const TInputFile& file);
TLoadedPicture DecodeWebp(const TInputFile& file);
TLoadedPicture DecodeGif(const TInputFile& file);
TLoadedPicture DecodePnm(const TInputFile& file);

// Refuses a picture whose decoding would take more than the limit, before any pixel memory is
// taken. In floating point: two 31-bit sizes and the bytes a pixel overflow 64-bit integers.
void CheckDecodeBytes(const std::string& path, std::int64_t width, std::int64_t height,
                      double bytes);

// The picture as the file's Orientation (1 to 8, EXIF's or TIFF's) says it is to be shown.
TBitmap Oriented(TBitmap bitmap, int orientation);
// The Orientation in an EXIF block (from its TIFF header on); 1 when it has none.
int ExifOrientation(const std::string& exif);
// The block with its Orientation set to 1, once the picture has been turned.
std::string UprightExif(std::string exif);

// A 16-bit channel value to 8 bits, rounded to the nearest (v / 257), as Qt converts.
constexpr std::uint8_t EightBits(std::uint32_t v) {
  return std::uint8_t((v + 128 - ((v + 128) >> 8)) >> 8);
}

// The encoded file. `grey`: every pixel has R = G = B, written as one channel.
using TEncoded = std::vector<std::uint8_t>;
TEncoded EncodeJpeg(const TBitmap& bitmap, bool grey, int quality, const TPictureInfo& kept);
TEncoded EncodePng(const TBitmap& bitmap, bool grey, int compression, const TPictureInfo& kept);
TEncoded EncodeTiff(const TBitmap& bitmap, bool grey, const TPictureInfo& kept);
TEncoded EncodeWebp(const TBitmap& bitmap, const TPictureInfo& kept);
TEncoded EncodePpm(const TBitmap& bitmap);
