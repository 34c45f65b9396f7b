// The 256-entry grey table of the point operations: entry g is the level a pixel of grey
// level g becomes. A header of its own so the kernels need nothing above them.
#pragma once

#include <array>
#include <cstdint>

using TGrayTable = std::array<std::uint8_t, 256>;

// The table that keeps every level.
inline constexpr TGrayTable SameGrayLevels = [] {
  TGrayTable table{};
  for (std::size_t level = 0; level < table.size(); ++level) table[level] = std::uint8_t(level);
  return table;
}();
