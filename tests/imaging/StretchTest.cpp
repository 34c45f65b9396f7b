#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "imaging/Gray.h"
#include "imaging/Stretch.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

struct TBreakPoints {
  int R1, S1, R2, S2;
};

// Corners, coinciding and crossing break points, falling segments, extreme values.
std::vector<TBreakPoints> BreakPointTable(int randomCount) {
  std::vector<TBreakPoints> table = {
      {0, 0, 255, 255}, {100, 50, 200, 220}, {128, 0, 128, 255}, {50, 200, 150, 100},
      {0, 200, 3, 0},   {0, 255, 255, 0},    {200, 100, 50, 30}, {255, 255, 255, 255},
      {255, 0, 255, 0}, {0, 0, 0, 0},        {0, 255, 0, 255},   {254, 3, 255, 7},
      {1, 255, 254, 0}, {255, 10, 0, 200},   {17, 17, 17, 17},   {0, 0, 255, 0},
  };
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(0, 255);
  for (int i = 0; i < randomCount; ++i)
    table.push_back({value(random), value(random), value(random), value(random)});
  return table;
}

TEST(BuildStretchTable, MatchesTheReferenceForManyBreakPoints) {
  for (const TBreakPoints& b : BreakPointTable(1000)) {
    SCOPED_TRACE(testing::Message() << b.R1 << "," << b.S1 << "," << b.R2 << "," << b.S2);
    EXPECT_EQ(BuildStretchTable(b.R1, b.S1, b.R2, b.S2), Ref::StretchTable(b.R1, b.S1, b.R2, b.S2));
  }
}

struct TTableCase {
  TBreakPoints Points;
  std::vector<std::pair<int, int>> Entries;  // (index, value)
};

TEST(BuildStretchTable, WorkedExamples) {
  const TTableCase cases[] = {
      {{100, 50, 200, 220},
       {{100, 50}, {150, 135}, {200, 220}, {201, 220}, {254, 254}, {255, 255}}},
      {{128, 0, 128, 255}, {{0, 0}, {128, 0}, {129, 255}, {255, 255}}},
      // A falling middle run, then a rising last run.
      {{50, 200, 150, 100}, {{50, 200}, {100, 150}, {150, 100}, {151, 101}, {254, 253}}},
      // A negative quotient truncates toward zero.
      {{0, 200, 3, 0}, {{0, 0}, {1, 134}, {2, 67}, {3, 0}}},
      // R2 below R1: empty middle run; the last run still uses R2 and S2.
      {{200, 100, 50, 30}, {{200, 100}, {201, 195}, {255, 255}}},
  };
  for (const TTableCase& c : cases) {
    const TBreakPoints& b = c.Points;
    const TGrayTable table = BuildStretchTable(b.R1, b.S1, b.R2, b.S2);
    for (const auto& [index, value] : c.Entries)
      EXPECT_EQ(table[index], value)
          << b.R1 << "," << b.S1 << "," << b.R2 << "," << b.S2 << " entry " << index;
  }
}

TEST(BuildStretchTable, WholeRuns) {
  const TGrayTable identity = BuildStretchTable(0, 0, 255, 255);
  const TGrayTable threshold = BuildStretchTable(128, 0, 128, 255);
  const TGrayTable inverse = BuildStretchTable(0, 255, 255, 0);
  const TGrayTable firstRunOnly = BuildStretchTable(200, 100, 50, 30);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(identity[i], i);
    EXPECT_EQ(threshold[i], i <= 128 ? 0 : 255) << i;
    EXPECT_EQ(inverse[i], i == 0 ? 0 : 255 - i) << i;
    if (i <= 200) {
      EXPECT_EQ(firstRunOnly[i], 100 * i / 200) << i;
    }
  }
  // R1 = R2 = 255: the first run fills the table and S2 plays no part.
  EXPECT_EQ(BuildStretchTable(255, 77, 255, 0), BuildStretchTable(255, 77, 255, 200));
}

TEST(BuildStretchTable, RefusesValuesOutsideTheGrayRange) {
  EXPECT_THROW(BuildStretchTable(256, 0, 255, 255), std::invalid_argument);
  EXPECT_THROW(BuildStretchTable(0, -1, 255, 255), std::invalid_argument);
  EXPECT_THROW(BuildStretchTable(0, 0, 300, 255), std::invalid_argument);
  EXPECT_THROW(BuildStretchTable(0, 0, 255, 256), std::invalid_argument);
}

TEST(StretchBitmap, MatchesTheReferenceOnRandomPictures) {
  std::uint32_t seed = 40;
  const std::vector<TBreakPoints> points = BreakPointTable(20);
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed);
    const TBreakPoints& b = points[seed++ % points.size()];
    const TGrayTable table = Ref::StretchTable(b.R1, b.S1, b.R2, b.S2);
    EXPECT_EQ(StretchBitmap(source, table), Ref::MapThroughTable(source, table));
  }
}

TEST(StretchBitmap, StartValuesGiveTheGrayPicture) {
  const TBitmap source = RandomBitmap(33, 9, 8);
  EXPECT_EQ(StretchBitmap(source, BuildStretchTable(0, 0, 255, 255)), MakeGrayBitmap(source));
}

// Records the labels and checks that each is written on top of the finished lines.
struct TLabelRecorder {
  std::vector<Ref::TLabel> Labels;
  TBitmap LinesAtFirstLabel;
  TTextOut TextOut() {
    return [this](TBitmap& surface, int x, int y, std::string_view text) {
      if (Labels.empty()) LinesAtFirstLabel = surface;
      Labels.push_back({x, y, std::string(text)});
    };
  }
};

TEST(DrawStretchLine, PlotPointsAndLabels) {
  struct TCase {
    TBreakPoints Points;
    std::vector<Ref::TLabel> Labels;
  };
  const TCase cases[] = {
      {{100, 50, 200, 220}, {{65, 89, "(100,50)"}, {130, 15, "(200,220)"}}},
      // Output level 0 lies one row below the plot's last row.
      {{0, 0, 255, 255}, {{0, 111, "(0,0)"}, {166, 0, "(255,255)"}}},
  };
  for (const TCase& c : cases) {
    const TBreakPoints& b = c.Points;
    TBitmap plot(StretchPlotWidth, StretchPlotHeight);
    TLabelRecorder recorder;
    DrawStretchLine(plot, b.R1, b.S1, b.R2, b.S2, recorder.TextOut());
    EXPECT_EQ(recorder.Labels, c.Labels);
  }
}

TEST(DrawStretchLine, MatchesTheReferenceAndWritesLabelsAfterTheLines) {
  const TSize plots[] = {{StretchPlotWidth, StretchPlotHeight}, {256, 256}, {31, 200}, {2, 2}};
  for (const TSize& size : plots)
    for (const TBreakPoints& b : BreakPointTable(40)) {
      SCOPED_TRACE(testing::Message() << b.R1 << "," << b.S1 << "," << b.R2 << "," << b.S2 << " on "
                                      << size.Width << "x" << size.Height);
      TBitmap plot = RandomBitmap(size.Width, size.Height, 1), expected = plot;
      TLabelRecorder recorder;
      DrawStretchLine(plot, b.R1, b.S1, b.R2, b.S2, recorder.TextOut());
      const std::vector<Ref::TLabel> labels =
          Ref::DrawStretchLine(expected, b.R1, b.S1, b.R2, b.S2);
      ASSERT_EQ(plot, expected);
      ASSERT_EQ(recorder.Labels, labels);
      ASSERT_EQ(recorder.LinesAtFirstLabel, expected);
    }
}

}  // namespace
