// Windows bitmap (BMP) files, read and written by our own code. Pixel conventions: Bitmap.h.
//
// Qt 6.4's BMP reader is not used: it darkens 16-bit and bitfield pictures (a 5-bit 31 comes
// out as 248), turns channels wider than 8 bits black, and accepts a truncated file, leaving
// its missing rows uninitialised.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include <QString>

#include "Bitmap.h"

class QFileDevice;

// A BMP file that cannot be decoded. what() says what is wrong, without the file's name.
class EBmpError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// True when `file` starts like a BMP file ("BM"); such a file is read by TBmpReader.
bool LooksLikeBmp(std::span<const std::uint8_t> file);

// Reads the headers on construction, so the picture's size is known before any pixel memory
// is taken. Reads every variant in use: 1-, 4- and 8-bit palette pictures (also RLE4 and
// RLE8), 16-, 24- and 32-bit pictures with the default layout or bitfield masks, bottom-up and
// top-down rows, and the OS/2 1.x header. `file` must outlive the reader.
class TBmpReader {
public:
  explicit TBmpReader(std::span<const std::uint8_t> file);  // throws EBmpError

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  TBitmap Read() const;  // throws EBmpError

private:
  // Where a channel's value lies in a 16- or 32-bit pixel, and how it widens to 8 bits.
  struct TChannel {
    int Shift = 0;
    std::uint32_t Max = 0;  // the value that means full intensity; 0 for an absent channel
    std::uint8_t Expand(std::uint32_t pixel) const;
  };

  void ReadPalette(std::size_t start, std::size_t end, std::size_t entrySize);
  void ReadRows(TBitmap& bitmap) const;
  void ReadRle(TBitmap& bitmap) const;
  std::uint8_t* Row(TBitmap& bitmap, std::int64_t fileRow) const;

  std::span<const std::uint8_t> FFile;
  int FWidth = 0;
  int FHeight = 0;
  bool FTopDown = false;
  int FBitCount = 0;
  std::uint32_t FCompression = 0;
  std::size_t FDataStart = 0;
  TChannel FRed, FGreen, FBlue;
  std::uint8_t FPalette[256][3] = {};  // blue, green, red; entries beyond the file's are black
};

// Writes `bitmap` as a 24-bit bottom-up BMP and flushes the device. Returns what went wrong
// when a write or the flush fails (full disk, file-size limit), empty when all was written.
// A QFileDevice buffers writes, so a small file's only failure can be at the flush; and it
// reports a short write as success with "Unknown error", so the reason comes from errno.
QString WriteBmp(const TBitmap& bitmap, QFileDevice& file);
