// Turning a picture as its EXIF or TIFF Orientation says, and that Orientation in an EXIF block.
#include <optional>

#include "platform/files/Codecs.h"

namespace {

// Where the Orientation's value lies in the block (the first directory's entry 0x0112,
// a SHORT), and whether the block is big-endian.
struct TOrientationEntry {
  std::size_t At;
  bool BigEndian;
};

std::optional<TOrientationEntry> FindOrientation(const std::string& exif) {
  if (exif.size() < 8) return std::nullopt;
  const auto byte = [&](std::size_t at) { return std::uint32_t(std::uint8_t(exif[at])); };
  const bool big = exif.compare(0, 4, std::string("MM\0*", 4)) == 0;
  if (!big && exif.compare(0, 4, std::string("II*\0", 4)) != 0) return std::nullopt;
  const auto u16 = [&](std::size_t at) {
    return big ? byte(at) << 8 | byte(at + 1) : byte(at) | byte(at + 1) << 8;
  };
  const auto u32 = [&](std::size_t at) {
    return big ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16;
  };
  const std::size_t directory = u32(4);
  if (directory > exif.size() - 2) return std::nullopt;
  const std::size_t entries = u16(directory);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    if (entry + 12 > exif.size()) break;
    if (u16(entry) == 0x0112 && u16(entry + 2) == 3) return TOrientationEntry{entry + 8, big};
  }
  return std::nullopt;
}

}  // namespace

int ExifOrientation(const std::string& exif) {
  const std::optional<TOrientationEntry> entry = FindOrientation(exif);
  if (!entry) return 1;
  const int high = std::uint8_t(exif[entry->At]), low = std::uint8_t(exif[entry->At + 1]);
  const int value = entry->BigEndian ? high << 8 | low : low << 8 | high;
  return value >= 1 && value <= 8 ? value : 1;
}

std::string UprightExif(std::string exif) {
  if (const std::optional<TOrientationEntry> entry = FindOrientation(exif)) {
    exif[entry->At] = entry->BigEndian ? 0 : 1;
    exif[entry->At + 1] = entry->BigEndian ? 1 : 0;
  }
  return exif;
}

TBitmap Oriented(TBitmap bitmap, int orientation) {
  if (orientation <= 1 || orientation > 8) return bitmap;
  const int w = bitmap.Width(), h = bitmap.Height();
  const bool transposed = orientation >= 5;
  TBitmap turned(transposed ? h : w, transposed ? w : h);
  for (int y = 0; y < turned.Height(); ++y) {
    std::uint8_t* to = turned.ScanLine(y);
    for (int x = 0; x < turned.Width(); ++x, to += 3) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
      }
      const std::uint8_t* from = bitmap.ScanLine(sy) + 3 * std::size_t(sx);
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return turned;
}
