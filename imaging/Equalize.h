// Histogram equalisation by the cumulative histogram, with single-precision running sums.
#pragma once

#include <array>

#include "imaging/Bitmap.h"
#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"

// cumulative[i]: the sum of count[j] / total over j <= i, each fraction rounded once to single
// precision and summed in single precision, as the table is built. `total` must be > 0.
std::array<float, 256> CumulativeFractions(const THistogram& histogram, std::int32_t total);

// cumulative * 255 + 0.5, formed in double from the single-precision fraction.
inline double ScaledFraction(float cumulative) { return double(cumulative) * 255 + 0.5; }
// The table entry of a cumulative fraction: the scaled fraction truncated, its low byte kept.
inline std::uint8_t EqualizeEntry(float cumulative) {
  return std::uint8_t(int(ScaledFraction(cumulative)));
}

// `total` is the pixel count; it must be > 0.
TGrayTable BuildEqualizeTable(const THistogram& histogram, std::int32_t total);

// A grey bitmap; an empty source gives an empty bitmap.
TBitmap EqualizeBitmap(const TBitmap& source);
