// The decoders and encoders behind PictureFile, one a codec library (and our own PNM), each
// giving or taking 24-bit pixels (Bitmap.h). A decoder is called on a file whose signature is
// its format's and whose header costs (DecodeCost.h) have passed; it throws EPictureError.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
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

// A picture decoded a row at a time into 24 bits, so that it need not be held whole. Its size
// and what it holds beside the pixels are known from the start. Throws EPictureError.
class TRowDecoder {
public:
  virtual ~TRowDecoder() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  const TPictureInfo& Info() const { return FInfo; }  // EXIF as stored
  bool Grey() const { return FGrey; }        // a file of one grey channel: every row has R = G = B
  virtual void Read(std::uint8_t* bgr) = 0;  // the next row
  virtual void Finish() = 0;  // after the last row: a damaged or truncated file is refused here

protected:
  TPictureInfo FInfo;
  bool FGrey = false;
};

class TJpegRows : public TRowDecoder {
public:
  explicit TJpegRows(const TInputFile& file);
  ~TJpegRows() override;
  int Width() const override;
  int Height() const override;
  int Orientation() const;  // the EXIF's; the rows are not turned
  void Read(std::uint8_t* bgr) override;
  void Finish() override;

private:
  struct TState;
  const TInputFile& FFile;
  std::unique_ptr<TState> FState;
};

// An interlaced PNG is read whole (ReadInterlaced), any other a row at a time. Finish() adds
// the EXIF block and profile of chunks after the pixel data to Info().
class TPngRows : public TRowDecoder {
public:
  explicit TPngRows(const TInputFile& file);
  ~TPngRows() override;
  int Width() const override;
  int Height() const override;
  bool Interlaced() const;
  void Read(std::uint8_t* bgr) override;
  void ReadInterlaced(TBitmap& bitmap);
  void Finish() override;

private:
  struct TState;
  const TInputFile& FFile;
  std::unique_ptr<TState> FState;
};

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

using TEncoded = std::vector<std::uint8_t>;

// An encoder fed a row at a time: rows of one grey byte a pixel (`grey`) or of blue, green
// and red. Throws std::bad_alloc when the library fails.
class TRowEncoder {
public:
  virtual ~TRowEncoder() = default;
  virtual void Row(const std::uint8_t* row) = 0;
  virtual TEncoded Finish() = 0;  // after the last row: the encoded file
};
// Runs an encoder's `work`, the library's failure (thrown as a TFailure by its error handler)
// turned into std::bad_alloc: an encode in memory fails only for want of it.
template <class TFailure, class TWork>
void EncoderStep(const TWork& work) {
  try {
    work();
  } catch (const TFailure&) {
    throw std::bad_alloc();
  }
}

std::unique_ptr<TRowEncoder> JpegRowEncoder(int width, int height, bool grey, int quality,
                                            const TPictureInfo& kept);
std::unique_ptr<TRowEncoder> PngRowEncoder(int width, int height, bool grey, int compression,
                                           const TPictureInfo& kept);

// The encoded file. `grey`: every pixel has R = G = B, written as one channel.
TEncoded EncodeTiff(const TBitmap& bitmap, bool grey, const TPictureInfo& kept);
TEncoded EncodeWebp(const TBitmap& bitmap, const TPictureInfo& kept);
TEncoded EncodePpm(const TBitmap& bitmap);
