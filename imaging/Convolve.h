// Weighted-average template filter. Pixel conventions: Bitmap.h.
//
// Each interior pixel (h <= x < W-h, h <= y < H-h, h = n/2) becomes, per channel, the sum of
// w * value over the template (element (0,0) weighs the neighbour h up and h left; no
// mirroring) divided by the divisor, truncated toward zero, low 8 bits kept. The divisor is
// n*n when any weight is negative, else the sum of the weights. Sums are 64-bit, so no
// template overflows. The border band of h pixels is a copy of the source.
#pragma once

#include <cstdint>
#include <optional>

#include "imaging/Bitmap.h"
#include "imaging/Matrix.h"

// The divisor of a template and why: n*n when any weight is negative, else the sum of the
// weights (64-bit). 0 means the template is refused.
struct TConvolveDivisor {
  std::int64_t WeightSum;
  bool AnyNegative;
  std::int64_t Divisor;
};
TConvolveDivisor ConvolveDivisor(const TMatrix<int>& matrix);

// No result when the divisor is 0 (every weight 0): the caller shows the refusal.
std::optional<TBitmap> ConvolveBitmap(const TBitmap& source, const TMatrix<int>& matrix);
