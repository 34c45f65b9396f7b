// Explanations: on random pixels of every operation, preset and kind of template, border band
// included, the explained result is the operation's pixel, and each number shown follows from
// the one before it; hand-worked pixels read as a student would check them; the histogram
// summary against figures taken straight from the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "imaging/Equalize.h"
#include "imaging/Explain.h"
#include "imaging/ExplainText.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Presets.h"
#include "imaging/Recipe.h"
#include "imaging/Stretch.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

struct TExplainCase {
  std::string Name;
  TStep Step;
};

std::vector<TExplainCase> ExplainCases() {
  std::vector<TExplainCase> cases = {
      {"gray", TGrayStep{}},
      {"equalize", TEqualizeStep{}},
      {"stretch identity", TStretchStep{0, 0, 255, 255}},
      {"stretch rising", TStretchStep{100, 50, 200, 220}},
      {"stretch falling middle", TStretchStep{50, 200, 150, 100}},
      {"stretch R2 below R1", TStretchStep{200, 100, 50, 30}},
      {"stretch negative quotient", TStretchStep{0, 200, 3, 0}},
      {"stretch threshold", TStretchStep{128, 0, 128, 255}},
      {"stretch R1 and R2 255", TStretchStep{255, 90, 255, 10}},
  };
  const auto filters = [&cases](const std::string& kind, const std::vector<TNamedMatrix>& list) {
    for (const TNamedMatrix& named : list)
      for (TFilterType type : {TFilterType::Blur, TFilterType::Median}) {
        const bool allZero = ConvolveDivisor(named.Matrix).Divisor == 0;
        if (allZero && type != TFilterType::Median) continue;  // refused: no page
        cases.push_back(
            {kind + " " + (type == TFilterType::Median ? "median " : "weighted ") + named.Name,
             TFilterStep{type, named.Matrix}});
      }
  };
  filters("template", FilterTemplates());
  filters("huge", HugeTemplates());
  filters("hand", {{"sharpen 3", MatrixOf(3, {0, -1, 0, -1, 5, -1, 0, -1, 0})},
                   {"wraps above 255 3", MatrixOf(3, {-1, 0, 0, 0, 18, 0, 0, 0, 0})},
                   {"four samples 3", MatrixOf(3, {0, 1, 0, 1, 0, 1, 0, 1, 0})},
                   {"weights 2 and -1 3", MatrixOf(3, {2, -1, 2, -1, 2, -1, 2, -1, 2})}});
  return cases;
}

class ExplainedPixel : public testing::TestWithParam<TExplainCase> {};

// The numbers an explanation shows lead one to the next and to its result.
void ExpectItAddsUp(const TPixelExplanation& e, const TBitmap& input) {
  const std::uint8_t* source = PixelAt(input, e.X, e.Y);
  if (const auto* weighted = std::get_if<TWeightedPixel>(&e.Reason)) {
    const int n = weighted->Matrix.Size();
    for (int c = 0; c < 3; ++c) {
      const TWeightedChannel& channel = weighted->Channels[c];
      std::int64_t sum = 0;
      for (int i = 0; i < n * n; ++i) {
        EXPECT_EQ(channel.Products[i],
                  std::int64_t(weighted->Matrix.At(i / n, i % n)) * channel.Values[i]);
        sum += channel.Products[i];
      }
      EXPECT_EQ(channel.Sum, sum);
      EXPECT_EQ(channel.Quotient, channel.Sum / weighted->Divisor.Divisor);
      EXPECT_EQ(channel.Values[(n / 2) * n + n / 2], source[c]);
    }
  }
  if (const auto* median = std::get_if<TMedianPixel>(&e.Reason)) {
    for (const TMedianChannel& channel : median->Channels) {
      EXPECT_TRUE(std::is_sorted(channel.Sorted.begin(), channel.Sorted.end()));
      EXPECT_TRUE(std::is_permutation(channel.Sorted.begin(), channel.Sorted.end(),
                                      channel.Samples.begin(), channel.Samples.end()));
    }
  }
  if (std::holds_alternative<TBorderPixel>(e.Reason)) {
    EXPECT_EQ(e.Result, (std::array<std::uint8_t, 3>{source[0], source[1], source[2]}));
  }
}

TEST_P(ExplainedPixel, GivesThePagesPixel) {
  // Odd sizes: the border band of a 7x7 template is a good share of the pixels.
  for (const TSize size : {TSize{23, 17}, TSize{9, 31}, TSize{5, 2}}) {
    SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
    auto input = std::make_shared<const TBitmap>(RandomBitmap(size.Width, size.Height, 41));
    const TBitmap page = ApplyStep(*input, GetParam().Step);
    const TStepExplainer explainer(input, GetParam().Step);
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
      const int x = int(random() % unsigned(size.Width)), y = int(random() % unsigned(size.Height));
      const TPixelExplanation e = explainer.At(x, y);
      const std::uint8_t* pixel = PixelAt(page, x, y);
      ASSERT_EQ(e.Result, (std::array<std::uint8_t, 3>{pixel[0], pixel[1], pixel[2]}))
          << "at " << x << ", " << y;
      ExpectItAddsUp(e, *input);
      ASSERT_FALSE(DescribePixel(e).empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ExplainedPixel, testing::ValuesIn(ExplainCases()),
                         [](const testing::TestParamInfo<TExplainCase>& info) {
                           return TestNameOf(info.param.Name);
                         });

// A 3x3 grey picture around one centre pixel, the rest `around`.
std::shared_ptr<const TBitmap> Around(std::initializer_list<int> levels) {
  return std::make_shared<const TBitmap>(GrayBitmap(3, 3, levels));
}

bool Says(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ExplainText, WorkedPixels) {
  struct TWorked {
    const char* Name;
    std::shared_ptr<const TBitmap> Input;
    TStep Step;
    int X, Y;
    std::vector<std::string> Parts;
  };
  const std::vector<TWorked> worked = {
      {"wrapped negative quotient",
       Around({0, 0, 0, 0, 0, 26, 0, 0, 0}),
       TFilterStep{TFilterType::Blur, MatrixOf(3, {0, -1, 0, -1, 4, -1, 0, -1, 0})},
       1,
       1,
       {"除数 = n·n = 9，因为有负权值", "-26 / 9 = -2（向零截断） → 254（取低 8 位）"}},
      {"sharpen divides by 9",
       Around({9, 9, 9, 9, 9, 9, 9, 9, 9}),
       TFilterStep{TFilterType::Smooth, MatrixOf(3, {0, -1, 0, -1, 5, -1, 0, -1, 0})},
       1,
       1,
       {"除数 = n·n = 9，因为有负权值（权值之和为 1）", "9 / 9 = 1（向零截断）\n"}},
      {"smooth sum of weights",
       Around({16, 16, 16, 16, 16, 16, 16, 16, 16}),
       TFilterStep{TFilterType::Smooth, *PresetMatrix(PresetTypeSmooth, 3)},
       1,
       1,
       {"除数 = 权值之和 = 16", "256 / 16 = 16"}},
      {"border band",
       Around({1, 2, 3, 4, 5, 6, 7, 8, 9}),
       TFilterStep{TFilterType::Blur, *PresetMatrix(PresetTypeBlur, 3)},
       0,
       2,
       {"边框带（h = 1）：从输入页复制", "x = 1..1，y = 1..1", "结果 B G R = 7 7 7"}},
      {"median weight 2",
       Around({200, 200, 200, 200, 200, 200, 200, 200, 200}),
       TFilterStep{TFilterType::Median, MatrixOf(3, {0, 0, 0, 0, 2, 0, 0, 0, 0})},
       1,
       1,
       {"0 2 0 -->   . 144   .\n", "排序：[144]", "→ 144"}},
      {"median even count",
       Around({0, 10, 0, 40, 0, 20, 0, 30, 0}),
       TFilterStep{TFilterType::Median, MatrixOf(3, {0, 1, 0, 1, 0, 1, 0, 1, 0})},
       1,
       1,
       {"排序：10 20 [30] 40", "第 k/2 = 4/2 = 2 项"}},
      {"median all zero",
       Around({0, 0, 0, 0, 77, 0, 0, 0, 0}),
       TFilterStep{TFilterType::Median, MatrixOf(3, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
       1,
       1,
       {"不选样本，像素取源图的值", "结果 B G R = 77 77 77"}},
      {"equalize five of six",
       std::make_shared<const TBitmap>(GrayBitmap(3, 2, {100, 100, 100, 100, 100, 200})),
       TEqualizeStep{},
       0,
       0,
       {"count[100] = 5，像素总数 6", "cumulative[100] = 0.833333313", "= 212.99999",
        "table[100] = 212"}},
      {"stretch middle run",
       Around({150, 0, 0, 0, 0, 0, 0, 0, 0}),
       TStretchStep{100, 50, 200, 220},
       0,
       0,
       {"第 2 段",
        "= 50 + (220 - 50)·(150 - 100) / (200 - 100) = 50 + 8500 / 100 = 50 + 85 = 135"}},
      {"stretch last run after the larger break point",
       Around({201, 0, 0, 0, 0, 0, 0, 0, 0}),
       TStretchStep{200, 100, 50, 30},
       0,
       0,
       {"第 3 段（g > R1 = 200 且 g > R2 = 50）",
        "= 30 + (201 - 50)·(255 - 30) / (255 - 50) = 30 + 33975 / 205 = 30 + 165 = 195",
        "table[201] = 195"}},
      {"grey",
       std::make_shared<const TBitmap>(RandomBitmap(1, 1, 3)),
       TGrayStep{},
       0,
       0,
       {"写入蓝、绿、红三个通道"}},
  };
  for (const TWorked& w : worked) {
    SCOPED_TRACE(w.Name);
    const std::string text = DescribePixel(TStepExplainer(w.Input, w.Step).At(w.X, w.Y));
    for (const std::string& part : w.Parts) EXPECT_TRUE(Says(text, part)) << text;
  }
}

TEST(ExplainText, GrayLevelFormulaFilledIn) {
  const TBitmap pixel = [] {
    TBitmap b(1, 1);
    SetPixel(b, 0, 0, 30, 20, 10);
    return b;
  }();
  EXPECT_EQ(DescribeGrayLevel(GrayLevelSumAt(pixel, 0, 0)),
            "GrayLevel = (R·9798 + G·19235 + B·3735) >> 15\n"
            "  = (10·9798 + 20·19235 + 30·3735) >> 15 = 594730 >> 15 = 18");
}

// The scaled fraction cut to nine significant digits, never rounded up across the integer its
// truncation gives.
TEST(ExplainText, TheScaledFractionHasNineDigitsCutNotRounded) {
  const struct {
    double Scaled;
    const char* Text;
  } cases[] = {
      {0.5, "0.5"},
      {127.5, "127.5"},
      {ScaledFraction(0.833333313f), "212.999994…"},
      {100.99999994, "100.999999…"},
      {1.0000000596046448, "1.00000005…"},
      {255.5, "255.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaledText(c.Scaled), c.Text) << c.Scaled;
}

// A filter's grids: one block where the three channels are alike (a grey page), three where
// they differ, the chosen one alone; a border pixel names the page it was copied from.
TEST(ExplainText, ChannelBlocksAndTheCopiedPage) {
  const TStep blur = TFilterStep{TFilterType::Blur, *PresetMatrix(PresetTypeBlur, 3)};
  const TStep median = TFilterStep{TFilterType::Median, *PresetMatrix(PresetTypeBlur, 3)};
  const auto grey = Around({1, 2, 3, 4, 5, 6, 7, 8, 9});
  const auto colour = std::make_shared<const TBitmap>(RandomBitmap(3, 3, 4));
  const struct {
    const char* Name;
    std::shared_ptr<const TBitmap> Input;
    const TStep& Step;
    std::optional<int> Channel;
    std::vector<std::string> Blocks;
  } cases[] = {
      {"grey", grey, blur, std::nullopt, {"R = G = B"}},
      {"grey median", grey, median, std::nullopt, {"R = G = B"}},
      {"colour", colour, blur, std::nullopt, {"蓝", "绿", "红"}},
      {"colour median", colour, median, std::nullopt, {"蓝", "绿", "红"}},
      {"grey, green chosen", grey, blur, 1, {"绿"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = DescribePixel(TStepExplainer(c.Input, c.Step).At(1, 1), c.Channel);
    std::vector<std::string> blocks;
    for (const std::string name : {"R = G = B", "蓝", "绿", "红"})
      if (Says(text, "\n" + name + "：")) blocks.push_back(name);
    EXPECT_EQ(blocks, c.Blocks) << text;
  }
  const std::string border =
      DescribePixel(TStepExplainer(grey, blur).At(0, 0), std::nullopt, "源图->直方图均衡处理");
  EXPECT_TRUE(Says(border, "边框带（h = 1）：从“源图->直方图均衡处理”复制")) << border;
}

TEST(ExplainText, OneChannelShowsOnlyThatChannel) {
  const TStepExplainer explainer(Around({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                 TFilterStep{TFilterType::Blur, *PresetMatrix(PresetTypeBlur, 3)});
  const std::string green = DescribePixel(explainer.At(1, 1), 1);
  EXPECT_TRUE(Says(green, "绿：")) << green;
  EXPECT_FALSE(Says(green, "蓝：") || Says(green, "红：")) << green;
}

TEST(Explainer, RefusesStepsThatMakeNoPage) {
  auto input = std::make_shared<const TBitmap>(RandomBitmap(4, 4, 1));
  EXPECT_THROW(TStepExplainer(input, THistogramStep{}), std::invalid_argument);
  EXPECT_THROW(TStepExplainer(
                   input, TFilterStep{TFilterType::Blur, MatrixOf(3, {0, 0, 0, 0, 0, 0, 0, 0, 0})}),
               std::invalid_argument);
}

// Figures taken straight from the pixels' grey levels, one by one.
TEST(HistogramSummary, EqualsThePixelsFigures) {
  for (const TSize size : TestSizes) {
    for (std::uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height << " seed " << seed);
      // Seed 2: few levels, so ties in the mode and the median matter.
      TBitmap bitmap = RandomBitmap(size.Width, size.Height, seed);
      if (seed == 2)
        for (std::size_t i = 0; i < bitmap.ByteCount(); ++i) bitmap.Bits()[i] &= 0xC0;
      std::vector<int> levels;
      for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
          const std::uint8_t* p = PixelAt(bitmap, x, y);
          levels.push_back(Ref::GrayLevel(p[2], p[1], p[0]));
        }
      const THistogramSummary summary = SummarizeHistogram(CountGrayLevels(bitmap));
      ASSERT_EQ(summary.Pixels, std::int64_t(levels.size()));
      for (int g = 0; g < 256; ++g)
        EXPECT_EQ(summary.AtOrBelow[g], std::count_if(levels.begin(), levels.end(),
                                                      [g](int level) { return level <= g; }));
      if (levels.empty()) {
        EXPECT_EQ(summary.Mean, 0);
        continue;
      }
      std::vector<int> sorted = levels;
      std::sort(sorted.begin(), sorted.end());
      double mean = 0, squares = 0;
      for (int level : levels) mean += level;
      mean /= double(levels.size());
      for (int level : levels) squares += (level - mean) * (level - mean);
      int mode = 0;
      for (int g = 0; g < 256; ++g)
        if (std::count(levels.begin(), levels.end(), g) >
            std::count(levels.begin(), levels.end(), mode))
          mode = g;
      EXPECT_NEAR(summary.Mean, mean, 1e-9);
      EXPECT_NEAR(summary.StandardDeviation, std::sqrt(squares / double(levels.size())), 1e-9);
      EXPECT_EQ(summary.Median, sorted[(sorted.size() - 1) / 2]);
      EXPECT_EQ(summary.Mode, mode);
      EXPECT_EQ(summary.Minimum, sorted.front());
      EXPECT_EQ(summary.Maximum, sorted.back());
    }
  }
}

}  // namespace

namespace {

// A point step's page counted from its input's counts is its pixels' count, for colour, grey,
// flat and empty inputs; the other steps have no such counts.
TEST(StepHistogram, IsThePagesCount) {
  struct TCase {
    const char* Name;
    TStep Step;
    TBitmap (*Page)(const TBitmap&);
  };
  const TCase cases[] = {
      {"grey", TGrayStep{}, [](const TBitmap& input) { return MakeGrayBitmap(input); }},
      {"equalise", TEqualizeStep{}, [](const TBitmap& input) { return EqualizeBitmap(input); }},
      {"stretch", TStretchStep{100, 50, 200, 220},
       [](const TBitmap& input) {
         return StretchBitmap(input, BuildStretchTable(100, 50, 200, 220));
       }},
      {"stretch to one level", TStretchStep{0, 0, 0, 255},
       [](const TBitmap& input) { return StretchBitmap(input, BuildStretchTable(0, 0, 0, 255)); }},
  };
  const TBitmap inputs[] = {RandomBitmap(37, 11, 3), MakeGrayBitmap(RandomBitmap(20, 9, 4)),
                            FlatBitmap(5, 4, 77), TBitmap(), RandomBitmap(1, 1, 5)};
  for (const TCase& c : cases)
    for (const TBitmap& input : inputs) {
      SCOPED_TRACE(testing::Message()
                   << c.Name << " of " << input.Width() << "x" << input.Height());
      const std::optional<THistogram> derived = StepHistogram(c.Step, CountGrayLevels(input));
      ASSERT_TRUE(derived.has_value());
      const THistogram counted = CountGrayLevels(c.Page(input));
      EXPECT_EQ(derived->Count, counted.Count);
      EXPECT_EQ(derived->Maximum, counted.Maximum);
    }
  const THistogram some = CountGrayLevels(RandomBitmap(9, 9, 6));
  EXPECT_FALSE(StepHistogram(TFilterStep{TFilterType::Median, UniformMatrix(3, 1)}, some));
  EXPECT_FALSE(StepHistogram(THistogramStep{}, some));
}

}  // namespace
