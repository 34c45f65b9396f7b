#include "Equalize.h"

#include "PointKernels.h"

std::array<float, 256> CumulativeFractions(const THistogram& histogram, std::int32_t total) {
  std::array<float, 256> cumulative{};
  // The running sum is kept in single precision on purpose: its rounding decides some entries
  // (five of six pixels give 212, not the exact 213).
  float sum = 0.0f;
  for (int i = 0; i < 256; ++i) {
    const float p = float(double(histogram.Count[i]) / double(total));
    sum = i == 0 ? p : sum + p;
    cumulative[i] = sum;
  }
  return cumulative;
}

TGrayTable BuildEqualizeTable(const THistogram& histogram, std::int32_t total) {
  const std::array<float, 256> cumulative = CumulativeFractions(histogram, total);
  TGrayTable table{};
  for (int i = 0; i < 256; ++i) table[i] = EqualizeEntry(cumulative[i]);
  return table;
}

TBitmap EqualizeBitmap(const TBitmap& source) {
  TBitmap result(source.Width(), source.Height());
  if (result.Empty()) return result;
  const std::size_t pixels = source.ByteCount() / 3;
  // The grey levels are kept in the result's first third while they are counted, and spread
  // from there once the table is known: each pixel's grey level is computed once.
  THistogram histogram;
  CountGrayPixels(source.Bits(), pixels, histogram.Count, result.Bits());
  ExpandGrayLevels(result.Bits(), pixels, BuildEqualizeTable(histogram, std::int32_t(pixels)));
  return result;
}
