// The nine template presets: three types ("模糊" blur, "平滑" smooth, "中值" median; UTF-8)
// at sides 3, 5 and 7.
#pragma once

#include <optional>
#include <string_view>

#include "imaging/Matrix.h"

inline constexpr std::string_view PresetTypeBlur = "模糊";
inline constexpr std::string_view PresetTypeSmooth = "平滑";
inline constexpr std::string_view PresetTypeMedian = "中值";

// The preset for an exact type text and a side of 3, 5 or 7; nothing for any other type text
// or side.
std::optional<TMatrix<int>> PresetMatrix(std::string_view type, int side);
