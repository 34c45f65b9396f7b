#include "imaging/Equalize.h"

#include "imaging/PointKernels.h"
#include "imaging/RowBands.h"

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
  const std::size_t width = std::size_t(source.Width());
  // Each band keeps its grey levels in the first third of its own rows while they are counted,
  // and spreads them from there once the table is known: each pixel's grey level is computed
  // once, and no band touches another's rows. Both passes see the same bands.
  const TRowBands bands(source.Height(), width);
  THistogram histogram;
  CountGrayLevelsInBands(bands, source, histogram.Count, result.Bits());
  const TGrayTable table = BuildEqualizeTable(histogram, std::int32_t(source.ByteCount() / 3));
  bands.Run([&](int first, int end) {
    ExpandGrayLevels(result.ScanLine(first), std::size_t(end - first) * width, table);
  });
  return result;
}
