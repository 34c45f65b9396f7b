#include <gtest/gtest.h>

#include "imaging/ScaledView.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

struct TScaleCase {
  const char* Name;
  int Width, Height;  // the picture
  TScaledPart Part;
};

// Whole pictures and parts off every edge, magnified by whole and broken factors, reduced by
// whole and broken factors, one way up and the other down (a fit that rounds), and unscaled.
const TScaleCase ScaleCases[] = {
    {"Unscaled", 13, 9, {13, 9, 0, 0, 13, 9}},
    {"UnscaledPart", 13, 9, {13, 9, 3, 2, 7, 5}},
    {"TimesThree", 7, 5, {21, 15, 0, 0, 21, 15}},
    {"TimesEightPart", 7, 5, {56, 40, 5, 3, 30, 31}},
    {"TimesBroken", 5, 4, {13, 10, 0, 0, 13, 10}},
    {"Half", 16, 10, {8, 5, 0, 0, 8, 5}},
    {"ThirdOfOdd", 31, 23, {10, 8, 0, 0, 10, 8}},
    {"ReducedPart", 64, 48, {16, 12, 3, 5, 9, 7}},
    {"ReducedBroken", 37, 29, {11, 9, 0, 0, 11, 9}},
    {"ToOnePixel", 9, 7, {1, 1, 0, 0, 1, 1}},
    {"WideUpTallDown", 6, 30, {7, 29, 0, 0, 7, 29}},
    {"OneRowMagnified", 5, 1, {20, 4, 2, 0, 15, 4}},
    {"BoxTallerThanShortSums", 3, 600, {2, 1, 0, 0, 2, 1}},
};

class ScalePartTest : public testing::TestWithParam<TScaleCase> {};

TEST_P(ScalePartTest, MatchesTheReference) {
  const TScaleCase& c = GetParam();
  const TBitmap picture = RandomBitmap(c.Width, c.Height, 17);
  const std::ptrdiff_t stride = c.Part.Width + 3;  // rows with room after them stay untouched
  std::vector<std::uint32_t> out(std::size_t(stride * c.Part.Height), 0u);
  ScalePart(picture, c.Part, out.data(), stride);
  const std::vector<std::uint32_t> expected = Ref::ScalePart(picture, c.Part);
  for (int y = 0; y < c.Part.Height; ++y)
    for (int x = 0; x < stride; ++x) {
      const std::uint32_t want = x < c.Part.Width ? expected[y * c.Part.Width + x] : 0u;
      ASSERT_EQ(out[y * stride + x], want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScalePartTest, testing::ValuesIn(ScaleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ScalePart, AverageRoundsHalvesUp) {
  TBitmap picture(2, 1);
  SetPixel(picture, 0, 0, 0, 10, 254);
  SetPixel(picture, 1, 0, 1, 11, 255);  // blue 0.5, green 10.5, red 254.5
  std::uint32_t word = 0;
  ScalePart(picture, {1, 1, 0, 0, 1, 1}, &word, 1);
  EXPECT_EQ(word, 0xffff0b01u);
}

}  // namespace
