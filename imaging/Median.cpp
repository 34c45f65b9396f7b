#include "Median.h"

#include <algorithm>
#include <cstdint>

#include "TemplateFilter.h"

TBitmap MedianBitmap(const TBitmap& source, const TMatrix<int>& matrix) {
  const std::vector<TTemplateTap> taps = NonZeroTaps(matrix, source.RowBytes());
  if (taps.empty()) return source;  // no sample anywhere: every pixel keeps its value

  const std::size_t k = taps.size(), middle = k / 2;  // the upper median for even k
  std::vector<std::uint8_t> samples(k);
  return FilterInterior(source, matrix.Size() / 2, [&](const std::uint8_t* in, std::uint8_t* out) {
    // Channels are taken apart: an output pixel may mix the blue of one neighbour with the
    // red of another.
    for (int channel = 0; channel < 3; ++channel) {
      for (std::size_t t = 0; t < k; ++t)
        // Low 8 bits of w * value, in unsigned arithmetic so that no weight can overflow.
        samples[t] = std::uint8_t(unsigned(taps[t].Weight) * in[taps[t].Offset + channel]);
      std::nth_element(samples.begin(), samples.begin() + middle, samples.end());
      out[channel] = samples[middle];
    }
  });
}
