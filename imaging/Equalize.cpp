#include "Equalize.h"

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
  if (source.Empty()) return TBitmap(source.Width(), source.Height());
  const std::int32_t total = std::int32_t(std::int64_t(source.Width()) * source.Height());
  return MapGrayLevels(source, BuildEqualizeTable(CountGrayLevels(source), total));
}
