// Windows bitmap (BMP) files, read and written by our own code. Pixel conventions: Bitmap.h.
//
// Qt 6.4's BMP reader is not used: it darkens 16-bit and bitfield pictures (a 5-bit 31 comes
// out as 248), turns channels wider than 8 bits black, and accepts a truncated file, leaving
// its missing rows uninitialised.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

#include "imaging/Bitmap.h"
#include "platform/files/FileErrors.h"

// A BMP file that cannot be decoded: the fault and its details, as EPictureError takes them.
class EBmpError : public std::exception {
public:
  explicit EBmpError(TFileFault fault, TFaultDetails details = {})
      : Fault(fault), Details(std::move(details)) {}
  const char* what() const noexcept override { return "BMP file cannot be decoded"; }
  TFileFault Fault;
  TFaultDetails Details;
};

// Reads exactly into.size() bytes of the file from `offset`, or throws.
using TReadAt = std::function<void(std::uint64_t offset, std::span<std::uint8_t> into)>;

// The start of a file that holds every BMP header and palette.
constexpr std::size_t BmpHeadBytes = 4096;

// True when `file` starts like a BMP file ("BM"); such a file is read by TBmpReader.
bool LooksLikeBmp(std::span<const std::uint8_t> file);

// Reads the headers on construction, so the picture's size is known before any pixel memory
// is taken. Reads every variant in use: 1-, 4- and 8-bit palette pictures (also RLE4 and
// RLE8), 16-, 24- and 32-bit pictures with the default layout or bitfield masks, bottom-up and
// top-down rows, and the OS/2 1.x header. `head` is the file's first BmpHeadBytes (all of a
// smaller file) and must outlive the reader; `fileSize` is the whole file's.
class TBmpReader {
public:
  TBmpReader(std::span<const std::uint8_t> head, std::uint64_t fileSize);  // throws EBmpError

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // Reads the pixel data through `readAt` a band of rows at a time, so no more than the
  // bitmap and one band are held. Throws EBmpError, and what `readAt` throws.
  TBitmap Read(const TReadAt& readAt) const;

private:
  // Where a channel's value lies in a 16- or 32-bit pixel, and how it widens to 8 bits.
  struct TChannel {
    int Shift = 0;
    std::uint32_t Max = 0;  // the value that means full intensity; 0 for an absent channel
    std::uint8_t Expand(std::uint32_t pixel) const;
  };

  void ReadPalette(std::size_t start, std::size_t end, std::size_t entrySize);
  void ReadRows(TBitmap& bitmap, const TReadAt& readAt) const;
  void ReadRle(TBitmap& bitmap, const TReadAt& readAt) const;
  std::uint8_t* Row(TBitmap& bitmap, std::int64_t fileRow) const;

  std::span<const std::uint8_t> FFile;  // the head
  std::uint64_t FFileSize = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FTopDown = false;
  int FBitCount = 0;
  std::uint32_t FCompression = 0;
  std::size_t FDataStart = 0;
  TChannel FRed, FGreen, FBlue;
  std::uint8_t FPalette[256][3] = {};  // blue, green, red; entries beyond the file's are black
};

// Writes `bitmap` as a 24-bit bottom-up BMP to the file open as `descriptor`. Returns the
// errno of a write that failed (full disk, file-size limit), 0 when all was written.
int WriteBmp(const TBitmap& bitmap, int descriptor);

// Writes all `size` bytes, going on after a short write, with WriteBmp's result.
int WriteBytes(int descriptor, const void* data, std::size_t size);
