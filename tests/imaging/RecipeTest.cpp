// Step words: each reads back as the step it was written from, bad words are refused with a
// reason, and a step applies the operation it names.
#include <gtest/gtest.h>

#include <stdexcept>

#include "imaging/Convolve.h"
#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "imaging/Recipe.h"
#include "imaging/Stretch.h"
#include "tests/imaging/Fixtures.h"

namespace {

class StepWordRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(StepWordRoundTrip, ReadsBackAsTheSameWord) {
  EXPECT_EQ(StepWord(ParseStepWord(GetParam())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Words, StepWordRoundTrip,
    testing::Values("gray", "equalize", "histogram", "stretch:100,50,200,220",
                    "stretch:0,255,255,0", "filter:blur:3", "filter:smooth:5", "filter:median:7",
                    "filter:blur:0,-1,0/-1,5,-1/0,-1,0",
                    "filter:median:0,0,0,0,0/0,0,1,0,0/0,1,2,1,0/0,0,1,0,0/0,0,0,0,0",
                    "filter:smooth:-2147483648,2147483647,0/0,0,0/0,0,0"),
    [](const testing::TestParamInfo<std::string>& info) { return TestNameOf(info.param); });

TEST(StepWord, ATypedPresetIsWrittenBySize) {
  EXPECT_EQ(StepWord(ParseStepWord("filter:smooth:1,2,1/2,4,2/1,2,1")), "filter:smooth:3");
  // The blur preset typed under the smooth type is no smooth preset.
  EXPECT_EQ(StepWord(ParseStepWord("filter:smooth:1,1,1/1,1,1/1,1,1")),
            "filter:smooth:1,1,1/1,1,1/1,1,1");
}

TEST(StepWord, RefusesWhatIsNoStep) {
  for (const char* word :
       {"", "grey", "gray:", "stretch:1,2,3", "stretch:1,2,3,256", "stretch:1,2,3,-1",
        "stretch:1,2,3,4,5", "stretch:a,2,3,4", "filter", "filter:blur", "filter:sharpen:3",
        "filter:blur:4", "filter:blur:1", "filter:blur:1,2/3,4", "filter:blur:1,2,3/4,5,6",
        "filter:blur:1,2,3/4,5,6/7,8", "filter:blur:1,2,3/4,5,6/7,8,x",
        "filter:blur:1,2,3/4,5,6/7,8,2147483648", "filter:blur:1,,3/4,5,6/7,8,9"}) {
    SCOPED_TRACE(word);
    EXPECT_THROW(ParseStepWord(word), std::invalid_argument);
  }
}

TEST(FilterTypeOfText, OnlyTheExactTypeTexts) {
  EXPECT_EQ(FilterTypeOfText(PresetTypeBlur), TFilterType::Blur);
  EXPECT_EQ(FilterTypeOfText(PresetTypeSmooth), TFilterType::Smooth);
  EXPECT_EQ(FilterTypeOfText(PresetTypeMedian), TFilterType::Median);
  EXPECT_EQ(FilterTypeOfText(" 中值"), std::nullopt);
  EXPECT_EQ(FilterTypeOfText(""), std::nullopt);
}

TEST(ApplyStep, RunsTheOperationTheWordNames) {
  const TBitmap source = RandomBitmap(23, 17, 7);
  const TMatrix<int> sharpen = MatrixOf(3, {0, -1, 0, -1, 5, -1, 0, -1, 0});
  EXPECT_EQ(ApplyStep(source, ParseStepWord("stretch:100,50,200,220")),
            StretchBitmap(source, BuildStretchTable(100, 50, 200, 220)));
  EXPECT_EQ(ApplyStep(source, ParseStepWord("filter:blur:0,-1,0/-1,5,-1/0,-1,0")),
            *ConvolveBitmap(source, sharpen));
  EXPECT_EQ(ApplyStep(source, ParseStepWord("filter:median:0,-1,0/-1,5,-1/0,-1,0")),
            MedianBitmap(source, sharpen));
  EXPECT_EQ(*TemplateFilterBitmap(source, TFilterType::Smooth, *PresetMatrix(PresetTypeSmooth, 5)),
            ApplyStep(source, ParseStepWord("filter:smooth:5")));
}

TEST(ApplyStep, AnAllZeroWeightedTemplateIsRefused) {
  const TBitmap source = RandomBitmap(9, 9, 3);
  const TStep zero = ParseStepWord("filter:blur:0,0,0/0,0,0/0,0,0");
  try {
    ApplyStep(source, zero);
    FAIL() << "no refusal";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), AllZeroTemplateRefusal);
  }
  // The median keeps the source for the same template.
  EXPECT_EQ(ApplyStep(source, ParseStepWord("filter:median:0,0,0/0,0,0/0,0,0")), source);
}

}  // namespace
