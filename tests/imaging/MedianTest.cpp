#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "imaging/RowBands.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

class MedianAgainstReference : public testing::TestWithParam<TNamedMatrix> {};

TEST_P(MedianAgainstReference, MatchesOnRandomPictures) {
  const TMatrix<int>& matrix = GetParam().Matrix;
  std::uint32_t seed = 70;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    const TBitmap before = source;
    ASSERT_EQ(MedianBitmap(source, matrix), Ref::Median(source, matrix));
    ASSERT_EQ(source, before);
    // Few distinct values: many equal samples.
    for (std::size_t i = 0; i < source.ByteCount(); ++i) source.Bits()[i] &= 0x81;
    ASSERT_EQ(MedianBitmap(source, matrix), Ref::Median(source, matrix));
  }
}

std::vector<TNamedMatrix> MedianTemplates() {
  std::vector<TNamedMatrix> templates = FilterTemplates();
  for (TNamedMatrix& huge : HugeTemplates()) templates.push_back(std::move(huge));
  return templates;
}

INSTANTIATE_TEST_SUITE_P(Templates, MedianAgainstReference, testing::ValuesIn(MedianTemplates()),
                         [](const auto& info) { return TestNameOf(info.param.Name); });

// Full squares go down a band two rows at once (the larger ones a block of columns at a time):
// a picture of many blocks, on bands of odd and even row counts, the last block longer than
// the others.
TEST(MedianBitmap, FullSquaresAcrossBlocksAndBands) {
  const TBitmap source = RandomBitmap(401, 23, 12);
  for (int side : {3, 5, 7})
    for (int weight : {1, 3}) {
      const TMatrix<int> matrix = UniformMatrix(side, weight);
      const TBitmap expected = Ref::Median(source, matrix);
      for (int threads : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << side << " of " << weight);
        SetThreadCount(threads);
        SetMinThreadedPixels(0);
        const TBitmap result = MedianBitmap(source, matrix);
        SetThreadCount(0);
        SetMinThreadedPixels(DefaultMinThreadedPixels);
        ASSERT_EQ(result, expected);
      }
    }
}

int CentreBlue(const TBitmap& bitmap) {
  return PixelAt(bitmap, bitmap.Width() / 2, bitmap.Height() / 2)[0];
}

TEST(MedianBitmap, SingleWhitePixelVanishes) {
  TBitmap source = FlatBitmap(5, 5, 0);
  SetGray(source, 2, 2, 255);
  EXPECT_EQ(MedianBitmap(source, *PresetMatrix(PresetTypeMedian, 3)), FlatBitmap(5, 5, 0));
}

TEST(MedianBitmap, DiamondAndCrossTakeTheSeventhOfThirteen) {
  std::mt19937 random(4);
  for (int side : {5, 7}) {
    SCOPED_TRACE(side);
    const TMatrix<int> matrix = *PresetMatrix(PresetTypeMedian, side);
    // The 13 selected positions hold 10, 20, ..., 130 in random order; the rest 255.
    std::vector<int> values;
    for (int i = 1; i <= 13; ++i) values.push_back(10 * i);
    std::shuffle(values.begin(), values.end(), random);
    TBitmap source = FlatBitmap(side, side, 255);
    auto next = values.begin();
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c)
        if (matrix.At(r, c) != 0) SetGray(source, c, r, std::uint8_t(*next++));
    EXPECT_EQ(CentreBlue(MedianBitmap(source, matrix)), 70);
  }
}

TEST(MedianBitmap, SamplesAreTheLowByteOfWeightTimesValue) {
  struct TCase {
    int Weight, Value, Sample;
  };
  for (const TCase& c :
       {TCase{2, 200, 144}, TCase{-1, 200, 56}, TCase{1, 200, 200}, TCase{256, 200, 0},
        TCase{-2147483647 - 1, 1, 0}, TCase{2147483647, 3, 253}}) {
    EXPECT_EQ(CentreBlue(MedianBitmap(FlatBitmap(3, 3, std::uint8_t(c.Value)),
                                      MatrixOf(3, {0, 0, 0, 0, c.Weight, 0, 0, 0, 0}))),
              c.Sample)
        << c.Weight << " * " << c.Value;
  }
}

TEST(MedianBitmap, EvenCountTakesTheUpperMiddleSample) {
  TBitmap source = FlatBitmap(3, 3, 99);
  SetGray(source, 0, 0, 40);
  SetGray(source, 2, 0, 10);
  SetGray(source, 0, 2, 30);
  SetGray(source, 2, 2, 20);
  // Four corners: sorted 10, 20, 30, 40, entry 2.
  EXPECT_EQ(CentreBlue(MedianBitmap(source, MatrixOf(3, {1, 0, 1, 0, 0, 0, 1, 0, 1}))), 30);
}

TEST(MedianBitmap, ChannelsAreSortedApart) {
  TBitmap source = FlatBitmap(3, 3, 0);
  SetPixel(source, 0, 1, 9, 0, 0);  // the largest blue
  SetPixel(source, 2, 1, 0, 0, 9);  // the largest red
  SetPixel(source, 1, 1, 5, 0, 5);
  // Row template over (0,1), (1,1), (2,1): blue 9 5 0, red 0 5 9: the middle of each is 5.
  const TBitmap result = MedianBitmap(source, MatrixOf(3, {0, 0, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(PixelAt(result, 1, 1)[0], 5);
  EXPECT_EQ(PixelAt(result, 1, 1)[2], 5);
}

TEST(MedianBitmap, TemplateWithoutNonZeroWeightKeepsThePicture) {
  const TBitmap source = RandomBitmap(9, 8, 2);
  for (int side : {3, 5, 7})
    EXPECT_EQ(MedianBitmap(source, RandomMatrix(side, 0, 0, 1.0, 0)), source);
}

TEST(MedianBitmap, PictureSmallerThanTheTemplateIsCopied) {
  for (int side : {3, 5, 7})
    for (const TSize& size : {TSize{side - 1, 20}, TSize{20, side - 1}, TSize{1, 1}}) {
      SCOPED_TRACE(testing::Message() << side << " on " << size.Width << "x" << size.Height);
      const TBitmap source = RandomBitmap(size.Width, size.Height, 9);
      EXPECT_EQ(MedianBitmap(source, *PresetMatrix(PresetTypeBlur, side)), source);
    }
}

}  // namespace
