#include "Convolve.h"

#include <cstdint>

#include "TemplateFilter.h"

std::optional<TBitmap> ConvolveBitmap(const TBitmap& source, const TMatrix<int>& matrix) {
  const int n = matrix.Size();
  // 64-bit sums: 49 weights of any int times 255 stay far below 2^63.
  std::int64_t weightSum = 0;
  bool anyNegative = false;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      weightSum += matrix.At(r, c);
      anyNegative = anyNegative || matrix.At(r, c) < 0;
    }
  const std::int64_t divisor = anyNegative ? std::int64_t(n) * n : weightSum;
  if (divisor == 0) return std::nullopt;  // refused before anything is allocated

  const std::vector<TTemplateTap> taps = NonZeroTaps(matrix, source.RowBytes());
  return FilterInterior(source, n / 2, [&](const std::uint8_t* in, std::uint8_t* out) {
    std::int64_t blue = 0, green = 0, red = 0;
    for (const TTemplateTap& tap : taps) {
      const std::uint8_t* p = in + tap.Offset;
      blue += std::int64_t(tap.Weight) * p[0];
      green += std::int64_t(tap.Weight) * p[1];
      red += std::int64_t(tap.Weight) * p[2];
    }
    // Division truncates toward zero; the low 8 bits are kept, so out-of-range values wrap.
    out[0] = std::uint8_t(blue / divisor);
    out[1] = std::uint8_t(green / divisor);
    out[2] = std::uint8_t(red / divisor);
  });
}
