// The nine template presets: three types ("模糊" blur, "平滑" smooth, "中值" median; UTF-8)
// at sides 3, 5 and 7.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "imaging/Matrix.h"

inline constexpr std::string_view PresetTypeBlur = "模糊";
inline constexpr std::string_view PresetTypeSmooth = "平滑";
inline constexpr std::string_view PresetTypeMedian = "中值";

// The table itself, for kernels built at compile time from a preset's weights.
struct TPreset {
  std::string_view Type;
  int Side;
  std::array<int, 49> Rows;  // the first Side * Side entries, row by row, the rest 0
};

// clang-format off
inline constexpr std::array<TPreset, 9> Presets{{
  {PresetTypeBlur, 3, {1, 1, 1,
                       1, 1, 1,
                       1, 1, 1}},
  {PresetTypeBlur, 5, {1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1}},
  {PresetTypeBlur, 7, {1, 1, 1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1, 1, 1,
                       1, 1, 1, 1, 1, 1, 1}},
  {PresetTypeSmooth, 3, {1, 2, 1,
                         2, 4, 2,
                         1, 2, 1}},
  {PresetTypeSmooth, 5, {1, 1,  1, 1, 1,
                         1, 4,  4, 4, 1,
                         1, 4, 12, 4, 1,
                         1, 4,  4, 4, 1,
                         1, 1,  1, 1, 1}},
  {PresetTypeSmooth, 7, {1, 1, 2,  2, 2, 1, 1,
                         1, 2, 2,  4, 2, 2, 1,
                         2, 2, 4,  8, 4, 2, 2,
                         2, 4, 8, 16, 8, 4, 2,
                         2, 2, 4,  8, 4, 2, 2,
                         1, 2, 2,  4, 2, 2, 1,
                         1, 1, 2,  2, 2, 1, 1}},
  {PresetTypeMedian, 3, {1, 1, 1,
                         1, 1, 1,
                         1, 1, 1}},
  {PresetTypeMedian, 5, {0, 0, 1, 0, 0,   // a diamond of 13
                         0, 1, 1, 1, 0,
                         1, 1, 1, 1, 1,
                         0, 1, 1, 1, 0,
                         0, 0, 1, 0, 0}},
  {PresetTypeMedian, 7, {0, 0, 0, 1, 0, 0, 0,   // a cross of 13
                         0, 0, 0, 1, 0, 0, 0,
                         0, 0, 0, 1, 0, 0, 0,
                         1, 1, 1, 1, 1, 1, 1,
                         0, 0, 0, 1, 0, 0, 0,
                         0, 0, 0, 1, 0, 0, 0,
                         0, 0, 0, 1, 0, 0, 0}},
}};
// clang-format on

// The preset weights of a type and side, as in Presets.
constexpr const std::array<int, 49>& PresetRows(std::string_view type, int side) {
  for (const TPreset& preset : Presets)
    if (preset.Type == type && preset.Side == side) return preset.Rows;
  throw std::invalid_argument("no such preset");  // at compile time: an error
}

// The preset for an exact type text and a side of 3, 5 or 7; nothing for any other type text
// or side.
std::optional<TMatrix<int>> PresetMatrix(std::string_view type, int side);
