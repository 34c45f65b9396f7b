#include "platform/files/BmpFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t CoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr std::size_t InfoHeaderSize = 40;

enum : std::uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

std::uint32_t U16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

bool LooksLikeBmp(std::span<const std::uint8_t> file) {
  return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

// An n-bit channel value v becomes v * 255 / max, rounded to the nearest integer: the 8-bit
// level nearest to the intensity v / max that the file stores. It keeps 0 and full intensity
// (a 5-bit 31 gives 255) and holds for any width, also above 8 bits. Bit replication is
// the cheap approximation of it and is one off for some levels (5-bit 3, 7, 24 and 28).
std::uint8_t TBmpReader::TChannel::Expand(std::uint32_t pixel) const {
  if (Max == 0) return 0;
  const std::uint64_t v = (pixel >> Shift) & Max;
  return std::uint8_t((v * 255 + Max / 2) / Max);
}

TBmpReader::TBmpReader(std::span<const std::uint8_t> file, std::uint64_t fileSize)
    : FFile(file), FFileSize(fileSize) {
  if (!LooksLikeBmp(file)) throw EBmpError(TFileFault::NotAPicture);
  if (file.size() < FileHeaderSize + 4) throw EBmpError(TFileFault::Truncated);
  const std::uint8_t* const d = file.data();
  const std::size_t headerSize = U32(d + 14);
  const bool core = headerSize == CoreHeaderSize;
  // 40 Windows 3, 52 and 56 with masks, 64 OS/2 2.x (its first 40 bytes as Windows 3), 108 V4,
  // 124 V5.
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124)
    throw EBmpError(TFileFault::BmpHeaderSize, {std::int64_t(headerSize)});
  if (file.size() < FileHeaderSize + headerSize) throw EBmpError(TFileFault::Truncated);

  std::int64_t width, height;
  std::uint32_t colorsUsed = 0;
  if (core) {
    width = U16(d + 18);
    height = U16(d + 20);
    FBitCount = int(U16(d + 24));
  } else {
    width = std::int32_t(U32(d + 18));
    height = std::int32_t(U32(d + 22));
    FBitCount = int(U16(d + 28));
    FCompression = U32(d + 30);
    colorsUsed = U32(d + 46);
  }
  FTopDown = height < 0;
  height = FTopDown ? -height : height;
  if (width < 1 || height < 1 || height > INT32_MAX)
    throw EBmpError(TFileFault::BmpHeader, {width, height});
  FWidth = int(width);
  FHeight = int(height);

  const int bits = FBitCount;
  const bool bitfields = FCompression == BiBitfields || FCompression == BiAlphaBitfields;
  const bool supported =
      (FCompression == BiRgb &&
       (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
      (FCompression == BiRle8 && bits == 8) || (FCompression == BiRle4 && bits == 4) ||
      (bitfields && (bits == 16 || bits == 32));
  if (!supported) throw EBmpError(TFileFault::BmpVariant, {bits, FCompression});

  std::size_t paletteStart = FileHeaderSize + headerSize;
  // Red, green, blue: the defaults are 5-5-5 for 16 bits and 8-8-8 (high byte unused) for 32.
  std::uint32_t masks[3] = {0x7c00, 0x03e0, 0x001f};
  if (bits == 32) {
    masks[0] = 0xff0000;
    masks[1] = 0x00ff00;
    masks[2] = 0x0000ff;
  }
  if (bitfields) {
    // From 52 bytes on the masks are part of the header; after a shorter one they follow it.
    std::size_t masksAt = FileHeaderSize + InfoHeaderSize;
    if (headerSize < 52) {
      masksAt = paletteStart;
      paletteStart += FCompression == BiAlphaBitfields ? 16 : 12;
    }
    if (file.size() < masksAt + 12) throw EBmpError(TFileFault::Truncated);
    for (int i = 0; i < 3; ++i) masks[i] = U32(d + masksAt + 4 * i);
  }
  TChannel* const channels[3] = {&FRed, &FGreen, &FBlue};
  for (int i = 0; i < 3; ++i) {
    if (masks[i] == 0) continue;
    channels[i]->Shift = std::countr_zero(masks[i]);
    channels[i]->Max = masks[i] >> channels[i]->Shift;
  }

  // The pixel data starts where the file header says; an offset inside the headers is taken
  // as "right after a full palette".
  const std::size_t entrySize = core ? 3 : 4;
  std::size_t entries = 0;
  if (bits <= 8) entries = colorsUsed ? std::min<std::size_t>(colorsUsed, 256) : 1u << bits;
  const std::size_t offset = U32(d + 10);
  FDataStart = offset >= paletteStart ? offset : paletteStart + entries * entrySize;
  ReadPalette(paletteStart, std::min(paletteStart + entries * entrySize, FDataStart), entrySize);
}

void TBmpReader::ReadPalette(std::size_t start, std::size_t end, std::size_t entrySize) {
  if (end > FFile.size()) throw EBmpError(TFileFault::Truncated);
  for (std::size_t i = 0; start + (i + 1) * entrySize <= end; ++i)
    std::memcpy(FPalette[i], FFile.data() + start + i * entrySize, 3);
}

TBitmap TBmpReader::Read(const TReadAt& readAt) const {
  TBitmap bitmap(FWidth, FHeight);
  if (FCompression == BiRle8 || FCompression == BiRle4)
    ReadRle(bitmap, readAt);
  else
    ReadRows(bitmap, readAt);
  return bitmap;
}

std::uint8_t* TBmpReader::Row(TBitmap& bitmap, std::int64_t fileRow) const {
  return bitmap.ScanLine(FTopDown ? int(fileRow) : FHeight - 1 - int(fileRow));
}

void TBmpReader::ReadRows(TBitmap& bitmap, const TReadAt& readAt) const {
  const std::uint64_t rowBits = std::uint64_t(FWidth) * std::uint64_t(FBitCount);
  const std::uint64_t stride = (rowBits + 31) / 32 * 4;  // rows are padded to 4 bytes
  const std::uint64_t lastRowBytes = (rowBits + 7) / 8;  // the final padding may be missing
  const std::uint64_t dataBytes = stride * std::uint64_t(FHeight - 1) + lastRowBytes;
  if (FDataStart > FFileSize || FFileSize - FDataStart < dataBytes)
    throw EBmpError(TFileFault::Truncated);

  // About 1 MiB of file rows at a time.
  const std::uint64_t bandRows = std::max<std::uint64_t>(1, (std::uint64_t(1) << 20) / stride);
  std::vector<std::uint8_t> band(std::size_t(std::min<std::uint64_t>(bandRows, FHeight) * stride));
  const int bits = FBitCount;
  const unsigned indexMask = (1u << (bits < 16 ? bits : 0)) - 1;
  for (int r = 0; r < FHeight; ++r) {
    const std::uint64_t inBand = std::uint64_t(r) % bandRows;
    if (inBand == 0) {
      const std::uint64_t start = std::uint64_t(r) * stride;
      readAt(FDataStart + start,
             {band.data(), std::size_t(std::min<std::uint64_t>(band.size(), dataBytes - start))});
    }
    const std::uint8_t* src = band.data() + std::size_t(inBand * stride);
    std::uint8_t* dst = Row(bitmap, r);
    if (bits == 24) {
      std::memcpy(dst, src, std::size_t(3) * FWidth);  // already blue, green, red
      continue;
    }
    for (int x = 0; x < FWidth; ++x, dst += 3) {
      if (bits >= 16) {
        const std::uint32_t pixel = bits == 16 ? U16(src + 2 * x) : U32(src + 4 * std::size_t(x));
        dst[0] = FBlue.Expand(pixel);
        dst[1] = FGreen.Expand(pixel);
        dst[2] = FRed.Expand(pixel);
      } else {
        // Palette indices are packed from the high bits of each byte.
        const std::size_t bit = std::size_t(x) * bits;
        const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
        std::memcpy(dst, FPalette[index], 3);
      }
    }
  }
}

// Pixels that the stream skips (end of line, delta, end of picture) stay black.
void TBmpReader::ReadRle(TBitmap& bitmap, const TReadAt& readAt) const {
  std::memset(bitmap.Bits(), 0, bitmap.ByteCount());
  const bool rle8 = FCompression == BiRle8;
  // The stream is read whole: it is smaller than the file, and its length is not known before.
  if (FDataStart > FFileSize) throw EBmpError(TFileFault::Truncated);
  std::vector<std::uint8_t> stream(std::size_t(FFileSize - FDataStart));
  readAt(FDataStart, stream);
  const std::uint8_t* const d = stream.data();
  const std::size_t size = stream.size();
  std::size_t pos = 0;
  std::int64_t x = 0, y = 0;
  const auto put = [&](unsigned index) {
    if (x < FWidth) std::memcpy(Row(bitmap, y) + 3 * x, FPalette[index], 3);
    ++x;
  };
  // RLE4 packs two indices in a byte, the first in the high nibble.
  const auto nibble = [](std::uint8_t byte, std::size_t i) {
    return i % 2 ? byte & 15 : byte >> 4;
  };

  while (y < FHeight) {
    if (pos > size || size - pos < 2) throw EBmpError(TFileFault::Truncated);
    const std::uint8_t count = d[pos], value = d[pos + 1];
    pos += 2;
    if (count > 0) {  // a run of one index (RLE8) or of two alternating ones (RLE4)
      for (std::size_t i = 0; i < count; ++i) put(rle8 ? value : nibble(value, i));
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return;
    } else if (value == 2) {  // move right and down
      if (size - pos < 2) throw EBmpError(TFileFault::Truncated);
      x += d[pos];
      y += d[pos + 1];
      pos += 2;
    } else {  // `value` literal indices, padded to an even number of bytes
      const std::size_t bytes = rle8 ? value : (value + 1) / 2;
      if (size - pos < bytes) throw EBmpError(TFileFault::Truncated);
      for (std::size_t i = 0; i < value; ++i) put(rle8 ? d[pos + i] : nibble(d[pos + i / 2], i));
      pos += bytes + bytes % 2;
    }
  }
}

int WriteBmp(const TBitmap& bitmap, int descriptor) {
  const std::size_t stride = (bitmap.RowBytes() + 3) / 4 * 4;
  const std::uint64_t imageBytes = std::uint64_t(stride) * std::uint64_t(bitmap.Height());
  const auto field = [](std::uint64_t v) {
    return std::uint32_t(std::min<std::uint64_t>(v, UINT32_MAX));
  };

  std::uint8_t header[FileHeaderSize + InfoHeaderSize] = {'B', 'M'};
  Put32(header + 2, field(sizeof header + imageBytes));
  Put32(header + 10, sizeof header);
  Put32(header + 14, InfoHeaderSize);
  Put32(header + 18, std::uint32_t(bitmap.Width()));
  Put32(header + 22, std::uint32_t(bitmap.Height()));  // positive: rows stored bottom-up
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 34, field(imageBytes));
  Put32(header + 38, 3780);  // 96 dots per inch
  Put32(header + 42, 3780);
  if (const int error = WriteBytes(descriptor, header, sizeof header)) return error;

  // Rows go bottom-up into a staging block of a few MB, and each block is one write: a write
  // per row made a large picture's encoding cost more in system calls than in copying.
  constexpr std::size_t BlockBytes = std::size_t(4) << 20;
  const std::size_t fitting = stride > 0 ? BlockBytes / stride : 1;
  const int blockRows = int(std::clamp<std::size_t>(fitting, 1, std::max(bitmap.Height(), 1)));
  std::vector<char> block(std::size_t(blockRows) * stride, 0);  // the row padding stays 0
  for (int y = bitmap.Height() - 1; y >= 0;) {
    const int rows = std::min(blockRows, y + 1);
    for (int i = 0; i < rows; ++i, --y)
      std::memcpy(block.data() + std::size_t(i) * stride, bitmap.ScanLine(y), bitmap.RowBytes());
    if (const int error = WriteBytes(descriptor, block.data(), std::size_t(rows) * stride))
      return error;
  }
  return 0;
}

// A write() may take only part of the bytes (at a file-size limit); the rest is retried, and
// that write's failure says why.
int WriteBytes(int descriptor, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(descriptor, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    at += written;
    size -= std::size_t(written);
  }
  return 0;
}
