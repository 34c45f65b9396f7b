#include "imaging/Presets.h"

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
