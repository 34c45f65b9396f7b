// BMP files byte by byte, for the tests that read them and the fuzz targets' seeds: any header
// size, bit depth, compression, masks and palette, with the pixel data exactly as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

inline void AppendLe16(TBytes& bytes, std::uint32_t value) {
  bytes.push_back(std::uint8_t(value));
  bytes.push_back(std::uint8_t(value >> 8));
}

inline void AppendLe32(TBytes& bytes, std::uint32_t value) {
  AppendLe16(bytes, value & 0xffff);
  AppendLe16(bytes, value >> 16);
}

struct TBmpFields {
  int HeaderSize = 40;  // 12 is the OS/2 core header
  std::int32_t Width = 1;
  std::int32_t Height = 1;  // negative: rows stored top-down
  int Bits = 24;
  std::uint32_t Compression = 0;
  std::uint32_t ColorsUsed = 0;
  std::vector<std::uint32_t> Masks{};  // after a 40-byte header, inside a longer one
  TBytes Palette{};
  TBytes Pixels{};
};

// The file header, the info header, the masks, the palette and the pixels.
inline TBytes MakeBmp(const TBmpFields& fields) {
  TBytes info;
  AppendLe32(info, std::uint32_t(fields.HeaderSize));
  if (fields.HeaderSize == 12) {
    AppendLe16(info, std::uint32_t(fields.Width));
    AppendLe16(info, std::uint32_t(fields.Height));
    AppendLe16(info, 1);
    AppendLe16(info, std::uint32_t(fields.Bits));
  } else {
    AppendLe32(info, std::uint32_t(fields.Width));
    AppendLe32(info, std::uint32_t(fields.Height));
    AppendLe16(info, 1);
    AppendLe16(info, std::uint32_t(fields.Bits));
    AppendLe32(info, fields.Compression);
    AppendLe32(info, std::uint32_t(fields.Pixels.size()));
    AppendLe32(info, 2835);
    AppendLe32(info, 2835);
    AppendLe32(info, fields.ColorsUsed);
    AppendLe32(info, 0);
    for (const std::uint32_t mask : fields.Masks) AppendLe32(info, mask);
    if (fields.HeaderSize > 40) info.resize(std::size_t(fields.HeaderSize), 0);
  }
  TBytes file = {'B', 'M'};
  const std::size_t offset = 14 + info.size() + fields.Palette.size();
  AppendLe32(file, std::uint32_t(offset + fields.Pixels.size()));
  AppendLe32(file, 0);
  AppendLe32(file, std::uint32_t(offset));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), fields.Palette.begin(), fields.Palette.end());
  file.insert(file.end(), fields.Pixels.begin(), fields.Pixels.end());
  return file;
}
