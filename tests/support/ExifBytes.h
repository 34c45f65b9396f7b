// EXIF blocks byte by byte, little-endian as most cameras write them, for the tests that keep
// them and the fuzz seeds: any directories, each laid out after the one before with its values
// after it, and a camera's block made of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/BmpBytes.h"

struct TExifField {
  std::uint16_t Tag = 0;
  std::uint16_t Type = 0;
  std::uint32_t Count = 0;
  TBytes Value{};     // little-endian; a LONG pointing to a directory when PointsTo >= 0
  int PointsTo = -1;  // the index of the directory this field points to
};
using TExifFields = std::vector<TExifField>;

inline TBytes Le16s(std::initializer_list<std::uint32_t> values) {
  TBytes bytes;
  for (const std::uint32_t value : values) AppendLe16(bytes, value);
  return bytes;
}

inline TBytes Le32s(std::initializer_list<std::uint32_t> values) {
  TBytes bytes;
  for (const std::uint32_t value : values) AppendLe32(bytes, value);
  return bytes;
}

inline TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }

// "II*\0", the first directory at 8, the others after it.
inline std::string LittleEndianExif(const std::vector<TExifFields>& directories) {
  std::vector<std::uint32_t> at;
  std::uint32_t next = 8;
  for (const TExifFields& fields : directories) {
    at.push_back(next);
    next += 2 + 12 * std::uint32_t(fields.size()) + 4;
    for (const TExifField& field : fields)
      if (field.Value.size() > 4)
        next += std::uint32_t(field.Value.size() + field.Value.size() % 2);
  }
  TBytes block = {'I', 'I', 42, 0, 8, 0, 0, 0};
  for (std::size_t d = 0; d < directories.size(); ++d) {
    const TExifFields& fields = directories[d];
    TBytes values;
    std::uint32_t valuesAt = at[d] + 2 + 12 * std::uint32_t(fields.size()) + 4;
    AppendLe16(block, std::uint32_t(fields.size()));
    for (const TExifField& field : fields) {
      AppendLe16(block, field.Tag);
      AppendLe16(block, field.Type);
      AppendLe32(block, field.Count);
      TBytes value = field.PointsTo >= 0 ? Le32s({at[std::size_t(field.PointsTo)]}) : field.Value;
      if (value.size() <= 4) {
        value.resize(4);
        block.insert(block.end(), value.begin(), value.end());
      } else {
        AppendLe32(block, valuesAt + std::uint32_t(values.size()));
        values.insert(values.end(), value.begin(), value.end());
        if (values.size() % 2) values.push_back(0);
      }
    }
    AppendLe32(block, 0);
    block.insert(block.end(), values.begin(), values.end());
  }
  return std::string(block.begin(), block.end());
}

// A camera's block: Make "Acme", Model "Cam 9", the Orientation and a resolution (not kept in
// a TIFF) first; then ExposureTime 1/250, DateTimeOriginal, a maker note of an odd length and
// a pointer to an interoperability directory in the Exif directory; GPSLatitudeRef "N" and
// GPSLatitude 48° 51' 29.88" in the GPS one.
inline std::string CameraExif(int orientation) {
  return LittleEndianExif({
      {{0x010f, 2, 5, Text(std::string("Acme", 5))},
       {0x0110, 2, 6, Text(std::string("Cam 9", 6))},
       {0x0112, 3, 1, Le16s({std::uint32_t(orientation)})},
       {0x011a, 5, 1, Le32s({72, 1})},
       {0x8769, 4, 1, {}, 1},
       {0x8825, 4, 1, {}, 2}},
      {{0x829a, 5, 1, Le32s({1, 250})},
       {0x9003, 2, 20, Text(std::string("2024:05:06 07:08:09", 20))},
       {0x927c, 7, 7, {1, 2, 3, 4, 5, 6, 7}},
       {0xa005, 4, 1, {}, 3}},
      {{0x0001, 2, 2, Text(std::string("N", 2))}, {0x0002, 5, 3, Le32s({48, 1, 51, 1, 2988, 100})}},
      {{0x0001, 2, 4, Text(std::string("R98", 4))}},
  });
}
