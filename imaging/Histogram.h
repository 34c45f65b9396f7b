// Grey-level histogram and its plot. Pixel conventions: Bitmap.h.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/Bitmap.h"
#include "imaging/GrayTableType.h"

struct THistogram {
  std::array<std::int32_t, 256> Count{};
  std::int32_t Maximum = 0;  // the largest count
};

THistogram CountGrayLevels(const TBitmap& bitmap);

// What a histogram says of its picture. With no pixels every figure is 0.
struct THistogramSummary {
  std::int64_t Pixels = 0;
  double Mean = 0, StandardDeviation = 0;  // of the grey levels; the deviation over all pixels
  int Median = 0;                // the lowest level at or below which at least half the pixels lie
  int Mode = 0;                  // the lowest level of the largest count
  int Minimum = 0, Maximum = 0;  // the lowest and highest level that occurs
  std::array<std::int64_t, 256> AtOrBelow{};  // pixels of this level or lower
};
THistogramSummary SummarizeHistogram(const THistogram& histogram);

class TRowBands;
// Adds each band's counts of `bitmap`'s grey levels to `counts`. With `levels`, a band that
// starts at pixel p also writes its pixels' levels, one byte each, from levels + 3p on: into
// the first third of its own rows when `levels` is a bitmap of the same size.
void CountGrayLevelsInBands(const TRowBands& bands, const TBitmap& bitmap,
                            std::array<std::int32_t, 256>& counts, std::uint8_t* levels = nullptr);

// The plot column of grey level `level` on a plot `plotWidth` wide: floor((2*level+1)*PW/512).
int HistogramColumn(int level, int plotWidth);
// The line height of `count` beside `maximum` (> 0) on a plot `plotHeight` high: the ratio is
// rounded once to single precision, the product formed in double and truncated.
int HistogramLineHeight(std::int32_t count, std::int32_t maximum, int plotHeight);

// Clears `plot` (its own size, PW x PH) to white in a black frame and draws one vertical line
// per grey level of `bitmap`. An empty bitmap leaves the cleared frame alone.
void DrawHistogram(const TBitmap& bitmap, TBitmap& plot);
// The same from the bitmap's counts.
void DrawHistogram(const THistogram& histogram, TBitmap& plot);

// The counts of a picture mapped through `table` (every level g becoming table[g], written to
// all three channels, as MapGrayLevels does) from the counts of the picture itself: a grey
// pixel's level is its value.
THistogram MapHistogram(const THistogram& histogram, const TGrayTable& table);

// The size of the histogram plot in the program and the batch tool.
inline constexpr int HistogramPlotWidth = 127;
inline constexpr int HistogramPlotHeight = 87;
