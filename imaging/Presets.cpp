#include "imaging/Presets.h"

#include <array>

namespace {

struct TPreset {
  std::string_view Type;
  int Side;
  std::array<int, 49> Rows;  // the first Side * Side entries, row by row
};

// clang-format off
const std::array<TPreset, 9> Presets{{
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

}  // namespace

std::optional<TMatrix<int>> PresetMatrix(std::string_view type, int side) {
  for (const TPreset& preset : Presets) {
    if (preset.Type != type || preset.Side != side) continue;
    TMatrix<int> matrix(side);
    const int* weight = preset.Rows.data();
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) matrix.SetAt(r, c, *weight++);
    return matrix;
  }
  return std::nullopt;
}
