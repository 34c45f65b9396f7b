#include <gtest/gtest.h>

#include "imaging/Histogram.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

constexpr int PW = HistogramPlotWidth, PH = HistogramPlotHeight;

// The cleared plot: white inside a black frame on the outermost columns and rows.
TBitmap ClearedPlot(int width, int height) {
  TBitmap plot = FlatBitmap(width, height, 255);
  Ref::Rectangle(plot, 0, 0, width, height);
  return plot;
}

// Black pixels of column x above the frame's bottom row.
int MarkedRows(const TBitmap& plot, int x) {
  int rows = 0;
  for (int y = 1; y < plot.Height() - 1; ++y) rows += PixelAt(plot, x, y)[0] == 0;
  return rows;
}

TEST(CountGrayLevels, MatchesTheReferenceOnRandomPictures) {
  std::uint32_t seed = 10;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    const THistogram histogram = CountGrayLevels(source), expected = Ref::CountGrayLevels(source);
    EXPECT_EQ(histogram.Count, expected.Count);
    EXPECT_EQ(histogram.Maximum, expected.Maximum);
  }
}

TEST(CountGrayLevels, CountsGrayLevelsNotChannels) {
  TBitmap source(2, 2);
  SetPixel(source, 0, 0, 0, 0, 255);   // grey 76
  SetPixel(source, 1, 0, 0, 0, 255);   // grey 76
  SetPixel(source, 0, 1, 76, 76, 76);  // grey 76
  SetPixel(source, 1, 1, 255, 0, 0);   // grey 29
  const THistogram histogram = CountGrayLevels(source);
  EXPECT_EQ(histogram.Count[76], 3);
  EXPECT_EQ(histogram.Count[29], 1);
  EXPECT_EQ(histogram.Maximum, 3);
}

TEST(HistogramColumn, LevelsZeroAndLastFallOnTheOuterColumns) {
  EXPECT_EQ(HistogramColumn(0, PW), 0);
  EXPECT_EQ(HistogramColumn(255, PW), 126);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(HistogramColumn(i, PW), int((i + 0.5) * PW / 256)) << i;
}

TEST(HistogramLineHeight, SinglePrecisionRatioDecidesTheHeight) {
  struct TCase {
    std::int32_t Count, Maximum;
    int Height;
  };
  const TCase cases[] = {
      {1, 87, 0},     // ratio just below 1/87: exact arithmetic would give 1
      {1, 29, 2},     // just below 1/29: exact would give 3
      {50, 100, 43},  // half
      {100, 100, 87}, {0, 100, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(HistogramLineHeight(c.Count, c.Maximum, PH), c.Height) << c.Count << "/" << c.Maximum;
}

TEST(DrawHistogram, MatchesTheReferenceOnRandomPicturesAndPlotSizes) {
  const TSize plots[] = {{PW, PH}, {256, 100}, {300, 41}, {3, 3}, {1, 1}, {0, 0}, {512, 7}};
  std::uint32_t seed = 20;
  for (const TSize& plotSize : plots)
    for (const TSize& size : TestSizes) {
      SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height << " on "
                                      << plotSize.Width << "x" << plotSize.Height);
      // Few distinct levels make tall lines and shared columns.
      TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
      if (seed % 2)
        for (std::size_t i = 0; i < source.ByteCount(); ++i) source.Bits()[i] &= 0xE0;
      TBitmap plot = RandomBitmap(plotSize.Width, plotSize.Height, seed);
      TBitmap expected = plot;
      DrawHistogram(source, plot);
      Ref::DrawHistogram(source, expected);
      ASSERT_EQ(plot, expected);
    }
}

TEST(DrawHistogram, OneGrayValueDrawsOneFullHeightLine) {
  const int v = 100, x = (2 * v + 1) * PW / 512;
  TBitmap plot = RandomBitmap(PW, PH, 1);
  DrawHistogram(FlatBitmap(9, 4, v), plot);
  TBitmap expected = ClearedPlot(PW, PH);
  for (int y = 0; y < PH; ++y) SetGray(expected, x, y, 0);
  EXPECT_EQ(plot, expected);
}

TEST(DrawHistogram, HeightsOnThePlot) {
  // Level 100 has the maximum 29, level 150 one pixel, level 200 half the maximum (14 of 29).
  std::vector<int> levels(29, 100);
  levels.push_back(150);
  levels.insert(levels.end(), 14, 200);
  TBitmap plot(PW, PH);
  DrawHistogram(GrayBitmap(int(levels.size()), 1, levels), plot);
  EXPECT_EQ(MarkedRows(plot, HistogramColumn(100, PW)), PH - 2);  // rows 0..86: all but frame
  EXPECT_EQ(MarkedRows(plot, HistogramColumn(150, PW)), 2 - 1);   // rows 85, 86
  EXPECT_EQ(PixelAt(plot, HistogramColumn(150, PW), PH - 3)[0], 255);
  // 14/29 * 87 is exactly 42, but the float ratio lies below 14/29: 41 rows.
  EXPECT_EQ(MarkedRows(plot, HistogramColumn(200, PW)), 41 - 1);
  EXPECT_EQ(MarkedRows(plot, HistogramColumn(120, PW)), 0);  // count 0 leaves no mark
}

TEST(DrawHistogram, EveryLevelWithTheMaximumReachesTheTop) {
  TBitmap plot(PW, PH);
  DrawHistogram(GrayBitmap(4, 1, {30, 60, 30, 60}), plot);
  for (int level : {30, 60}) EXPECT_EQ(MarkedRows(plot, HistogramColumn(level, PW)), PH - 2);
}

TEST(DrawHistogram, EmptyBitmapDrawsOnlyTheClearedFrame) {
  TBitmap plot = RandomBitmap(PW, PH, 5);
  DrawHistogram(TBitmap(), plot);
  EXPECT_EQ(plot, ClearedPlot(PW, PH));
}

TEST(DrawHistogram, RedrawingLeavesNoLineOfThePreviousPlot) {
  TBitmap plot(PW, PH), fresh(PW, PH);
  DrawHistogram(RandomBitmap(40, 30, 1), plot);
  DrawHistogram(FlatBitmap(3, 3, 7), plot);
  DrawHistogram(FlatBitmap(3, 3, 7), fresh);
  EXPECT_EQ(plot, fresh);
}

}  // namespace
