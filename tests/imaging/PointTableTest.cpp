// The histogram window's tables: each row of a point operation's table says what the pixel
// inspector says of a pixel of that level, and the histogram's rows add up to its picture.
#include <gtest/gtest.h>

#include <numeric>

#include "imaging/Equalize.h"
#include "imaging/Explain.h"
#include "imaging/ExplainText.h"
#include "imaging/PointTable.h"
#include "imaging/Stretch.h"
#include "tests/imaging/Fixtures.h"

namespace {

// A pixel of each grey level the picture holds.
std::map<int, std::pair<int, int>> PixelOfEachLevel(const TBitmap& picture) {
  std::map<int, std::pair<int, int>> at;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      at.emplace(GrayLevelOf(picture.ScanLine(y) + 3 * x), std::pair{x, y});
  return at;
}

TEST(PointOperationTable, EachRowSaysWhatTheInspectorSaysOfAPixelOfItsLevel) {
  const auto picture = std::make_shared<const TBitmap>(RandomBitmap(37, 29, 4));
  const THistogram histogram = CountGrayLevels(*picture);
  for (const TStep& step : {TStep(TEqualizeStep{}), TStep(TStretchStep{100, 50, 200, 220}),
                            TStep(TStretchStep{200, 100, 50, 30})}) {
    SCOPED_TRACE(StepWord(step));
    const TTextTable table = PointOperationTable(step, histogram);
    ASSERT_EQ(table.Rows.size(), 256u);
    const TGrayTable grey = *StepGrayTable(step, histogram);
    for (int g = 0; g < 256; ++g) {
      ASSERT_EQ(table.Rows[g].size(), table.Header.size());
      EXPECT_EQ(table.Rows[g].front(), std::to_string(g));
      EXPECT_EQ(table.Rows[g].back(), std::to_string(grey[g]));
    }
    const TStepExplainer explainer(picture, step);
    for (const auto& [g, pixel] : PixelOfEachLevel(*picture)) {
      const std::string said = DescribePixel(explainer.At(pixel.first, pixel.second));
      const std::vector<std::string>& row = table.Rows[g];
      const std::string level = std::string("[").append(std::to_string(g)).append("]");
      if (std::holds_alternative<TEqualizeStep>(step)) {
        EXPECT_NE(said.find("count" + level + " = " + row[1] + "，"), std::string::npos) << said;
        EXPECT_NE(said.find("cumulative" + level + " = " + row[2] + "（"), std::string::npos)
            << said;
        EXPECT_NE(said.find("·255 + 0.5 = " + row[3] + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("table" + level + " = " + row[4] + "，"), std::string::npos) << said;
      } else {
        EXPECT_NE(said.find("第 " + row[1] + " 段"), std::string::npos) << said;
        EXPECT_NE(said.find("table" + level + " = " + row[2] + "，"), std::string::npos) << said;
      }
    }
  }
  EXPECT_TRUE(PointOperationTable(TGrayStep{}, histogram).Rows.empty());
  EXPECT_TRUE(PointOperationTable(TEqualizeStep{}, THistogram{}).Rows.empty());
}

TEST(HistogramTable, CountsAddUpToThePictureAndATablePageAddsItsInput) {
  const TBitmap input = RandomBitmap(23, 19, 8);
  const TBitmap page = EqualizeBitmap(input);
  const THistogram inputCounts = CountGrayLevels(input), pageCounts = CountGrayLevels(page);
  const TGrayTable grey = *StepGrayTable(TEqualizeStep{}, inputCounts);
  const struct {
    const char* Name;
    std::optional<THistogram> Input;
    std::optional<TGrayTable> Table;
    std::size_t Columns;
  } cases[] = {{"plain", std::nullopt, std::nullopt, 2},
               {"filtered", inputCounts, std::nullopt, 3},
               {"equalised", inputCounts, grey, 5}};
  const std::array<float, 256> cumulative = CumulativeFractions(inputCounts, 23 * 19);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTextTable table = HistogramTable(pageCounts, c.Input, c.Table);
    ASSERT_EQ(table.Header.size(), c.Columns);
    ASSERT_EQ(table.Rows.size(), 256u);
    std::int64_t pixels = 0, inputPixels = 0;
    for (int g = 0; g < 256; ++g) {
      const std::vector<std::string>& row = table.Rows[g];
      ASSERT_EQ(row.size(), c.Columns);
      EXPECT_EQ(row[0], std::to_string(g));
      pixels += std::stoll(row[1]);
      if (c.Input) inputPixels += std::stoll(row[2]);
      if (c.Table) {
        EXPECT_EQ(row[3], CumulativeText(cumulative[g]));
        EXPECT_EQ(row[4], std::to_string(grey[g]));
      }
    }
    EXPECT_EQ(pixels, 23 * 19);
    if (c.Input) {
      EXPECT_EQ(inputPixels, 23 * 19);
    }
    // One header line and 256 rows, each field as it stands.
    const std::string csv = CsvText(table);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 257);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              c.Columns == 2 ? "g,本页 count[g]"
                             : std::string("g,本页 count[g],输入页 count[g]") +
                                   (c.Table ? ",输入页 cumulative[g],table[g]" : ""));
  }
}

}  // namespace
