#include "Equalize.h"

#include "PointKernels.h"

TGrayTable BuildEqualizeTable(const THistogram& histogram, std::int32_t total) {
  TGrayTable table{};
  // The running sum is kept in single precision on purpose: its rounding decides some entries
  // (five of six pixels give 212, not the exact 213).
  float cumulative = 0.0f;
  for (int i = 0; i < 256; ++i) {
    const float p = float(double(histogram.Count[i]) / double(total));
    cumulative = i == 0 ? p : cumulative + p;
    // Product and sum in double, from the float sum; the low byte is the entry.
    table[i] = std::uint8_t(int(double(cumulative) * 255 + 0.5));
  }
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
