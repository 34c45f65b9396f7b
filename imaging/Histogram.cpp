#include "Histogram.h"

#include <algorithm>

#include "Canvas.h"
#include "PointKernels.h"

THistogram CountGrayLevels(const TBitmap& bitmap) {
  THistogram histogram;
  CountGrayPixels(bitmap.Bits(), bitmap.ByteCount() / 3, histogram.Count);
  // The largest count at the end is the running maximum of the counting loop.
  histogram.Maximum = *std::max_element(histogram.Count.begin(), histogram.Count.end());
  return histogram;
}

int HistogramColumn(int level, int plotWidth) {
  return int((2 * std::int64_t(level) + 1) * plotWidth / 512);
}

int HistogramLineHeight(std::int32_t count, std::int32_t maximum, int plotHeight) {
  // Rounding the ratio to float first is what makes 1 of 29 at height 87 give 2, not 3.
  const float ratio = float(double(count) / double(maximum));
  return int(plotHeight * double(ratio));
}

void DrawHistogram(const TBitmap& bitmap, TBitmap& plot) {
  const int width = plot.Width(), height = plot.Height();
  TCanvas canvas(plot);
  canvas.Rectangle(0, 0, width, height);
  const THistogram histogram = CountGrayLevels(bitmap);
  if (histogram.Maximum == 0) return;  // no pixels: the cleared frame alone
  // Levels sharing a column are drawn in increasing order, so the tallest line shows.
  for (int i = 0; i < 256; ++i) {
    const int x = HistogramColumn(i, width);
    canvas.MoveTo(x, height - HistogramLineHeight(histogram.Count[i], histogram.Maximum, height));
    canvas.LineTo(x, height);
  }
}
