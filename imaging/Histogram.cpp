#include "imaging/Histogram.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "imaging/Canvas.h"
#include "imaging/PointKernels.h"
#include "imaging/RowBands.h"

THistogram CountGrayLevels(const TBitmap& bitmap) {
  THistogram histogram;
  CountGrayLevelsInBands(TRowBands(bitmap.Height(), std::size_t(bitmap.Width())), bitmap,
                         histogram.Count);
  // The largest count at the end is the running maximum of the counting loop.
  histogram.Maximum = *std::max_element(histogram.Count.begin(), histogram.Count.end());
  return histogram;
}

THistogramSummary SummarizeHistogram(const THistogram& histogram) {
  THistogramSummary summary;
  std::int64_t running = 0;
  double levelSum = 0;
  for (int i = 0; i < 256; ++i) {
    running += histogram.Count[i];
    summary.AtOrBelow[i] = running;
    levelSum += double(i) * histogram.Count[i];
  }
  summary.Pixels = running;
  if (running == 0) return summary;
  summary.Mean = levelSum / double(running);
  double squares = 0;
  for (int i = 0; i < 256; ++i)
    squares += histogram.Count[i] * (i - summary.Mean) * (i - summary.Mean);
  summary.StandardDeviation = std::sqrt(squares / double(running));
  while (2 * summary.AtOrBelow[summary.Median] < running) ++summary.Median;
  summary.Mode = int(std::max_element(histogram.Count.begin(), histogram.Count.end()) -
                     histogram.Count.begin());
  while (histogram.Count[summary.Minimum] == 0) ++summary.Minimum;
  summary.Maximum = 255;
  while (histogram.Count[summary.Maximum] == 0) --summary.Maximum;
  return summary;
}

void CountGrayLevelsInBands(const TRowBands& bands, const TBitmap& bitmap,
                            std::array<std::int32_t, 256>& counts, std::uint8_t* levels) {
  const std::size_t width = std::size_t(bitmap.Width());
  std::mutex sumLock;
  bands.Run([&](int first, int end) {
    // Each band counts on its own; the sums of integers do not depend on their order.
    std::array<std::int32_t, 256> bandCounts{};
    const std::size_t firstPixel = std::size_t(first) * width;
    CountGrayPixels(bitmap.ScanLine(first), std::size_t(end - first) * width, bandCounts,
                    levels ? levels + 3 * firstPixel : nullptr);
    const std::lock_guard<std::mutex> lock(sumLock);
    for (int i = 0; i < 256; ++i) counts[i] += bandCounts[i];
  });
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
  DrawHistogram(CountGrayLevels(bitmap), plot);
}

void DrawHistogram(const THistogram& histogram, TBitmap& plot) {
  const int width = plot.Width(), height = plot.Height();
  TCanvas canvas(plot);
  canvas.Rectangle(0, 0, width, height);
  if (histogram.Maximum == 0) return;  // no pixels: the cleared frame alone
  // Levels sharing a column are drawn in increasing order, so the tallest line shows.
  for (int i = 0; i < 256; ++i) {
    const int x = HistogramColumn(i, width);
    canvas.MoveTo(x, height - HistogramLineHeight(histogram.Count[i], histogram.Maximum, height));
    canvas.LineTo(x, height);
  }
}

THistogram MapHistogram(const THistogram& histogram, const TGrayTable& table) {
  THistogram mapped;
  for (int level = 0; level < 256; ++level) mapped.Count[table[level]] += histogram.Count[level];
  for (const std::int32_t count : mapped.Count) mapped.Maximum = std::max(mapped.Maximum, count);
  return mapped;
}
