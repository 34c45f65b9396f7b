#include <gtest/gtest.h>

#include <limits>

#include "imaging/Convolve.h"
#include "imaging/Presets.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

class ConvolveAgainstReference : public testing::TestWithParam<TNamedMatrix> {};

// Every size, border band included, with the original 32-bit arithmetic and with sums that
// cannot overflow: the two agree for these templates, and the filter must match both.
TEST_P(ConvolveAgainstReference, MatchesOnRandomPictures) {
  const TMatrix<int>& matrix = GetParam().Matrix;
  std::uint32_t seed = 50;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    const TBitmap before = source;
    const std::optional<TBitmap> result = ConvolveBitmap(source, matrix);
    const std::optional<TBitmap> expected = Ref::Convolve<std::int32_t>(source, matrix);
    ASSERT_EQ(result.has_value(), expected.has_value());
    if (result) {
      ASSERT_EQ(*result, *expected);
      ASSERT_EQ(*result, *Ref::Convolve<__int128>(source, matrix));
    }
    ASSERT_EQ(source, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, ConvolveAgainstReference, testing::ValuesIn(FilterTemplates()),
                         [](const auto& info) { return TestNameOf(info.param.Name); });

class ConvolveHugeWeights : public testing::TestWithParam<TNamedMatrix> {};

// 32-bit sums would overflow here (undefined behaviour, a divisor wrapped to 0 or -1); the
// 64-bit sums give the exact quotient's low 8 bits.
TEST_P(ConvolveHugeWeights, MatchesExactArithmetic) {
  const TMatrix<int>& matrix = GetParam().Matrix;
  std::uint32_t seed = 60;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    const std::optional<TBitmap> result = ConvolveBitmap(source, matrix);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(*result, *Ref::Convolve<__int128>(source, matrix));
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, ConvolveHugeWeights, testing::ValuesIn(HugeTemplates()),
                         [](const auto& info) { return TestNameOf(info.param.Name); });

TEST(ConvolveBitmap, WeightSumThatWraps32BitsToZeroIsStillADivisor) {
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  // Max + Max + 2 = 2^32: a flat picture keeps its value.
  const TMatrix<int> wrapsToZero = MatrixOf(3, {Max, Max, 0, 0, 2, 0, 0, 0, 0});
  EXPECT_EQ(*ConvolveBitmap(FlatBitmap(5, 4, 201), wrapsToZero), FlatBitmap(5, 4, 201));
  // Nine times Min, divisor 9: every quotient is Min * v, whose low 8 bits are 0.
  TBitmap expected = FlatBitmap(5, 4, 201);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 4; ++x) SetGray(expected, x, y, 0);
  EXPECT_EQ(*ConvolveBitmap(FlatBitmap(5, 4, 201),
                            MatrixOf(3, {Min, Min, Min, Min, Min, Min, Min, Min, Min})),
            expected);
}

TEST(ConvolveBitmap, AllZeroTemplateIsRefused) {
  for (int side : {3, 5, 7})
    EXPECT_FALSE(ConvolveBitmap(RandomBitmap(9, 9, 1), RandomMatrix(side, 0, 0, 1.0, 0))) << side;
  EXPECT_FALSE(ConvolveBitmap(TBitmap(), RandomMatrix(3, 0, 0, 1.0, 0)));
}

// A 3 x 3 picture whose blue channel holds `values`, the other channels 0.
TBitmap BlueBlock(const std::vector<int>& values) {
  TBitmap bitmap(3, 3);
  for (int i = 0; i < 9; ++i) SetPixel(bitmap, i % 3, i / 3, std::uint8_t(values[i]), 0, 0);
  return bitmap;
}

int CentreBlue(const std::optional<TBitmap>& bitmap) { return PixelAt(*bitmap, 1, 1)[0]; }

TEST(ConvolveBitmap, WorkedExamples) {
  const TMatrix<int> ones = *PresetMatrix(PresetTypeBlur, 3);
  const TMatrix<int> smooth = *PresetMatrix(PresetTypeSmooth, 3);
  const TMatrix<int> laplace = MatrixOf(3, {0, -1, 0, -1, 4, -1, 0, -1, 0});

  EXPECT_EQ(CentreBlue(ConvolveBitmap(BlueBlock({10, 20, 30, 40, 50, 60, 70, 80, 90}), ones)), 50);
  EXPECT_EQ(*ConvolveBitmap(FlatBitmap(8, 6, 173), smooth), FlatBitmap(8, 6, 173));
  // Negative weights divide by 9 even though the sum is 0; quotients truncate toward zero
  // and wrap: -26/9 = -2 -> 254, -27/9 = -3 -> 253.
  EXPECT_EQ(CentreBlue(ConvolveBitmap(FlatBitmap(3, 3, 90), laplace)), 0);
  EXPECT_EQ(CentreBlue(ConvolveBitmap(BlueBlock({0, 0, 0, 0, 0, 26, 0, 0, 0}), laplace)), 254);
  EXPECT_EQ(CentreBlue(ConvolveBitmap(BlueBlock({0, 0, 0, 0, 0, 27, 0, 0, 0}), laplace)), 253);
  // 18 * 200 - 200 = 3400, / 9 = 377 -> 121.
  EXPECT_EQ(
      CentreBlue(ConvolveBitmap(FlatBitmap(3, 3, 200), MatrixOf(3, {-1, 0, 0, 0, 18, 0, 0, 0, 0}))),
      121);
  // Each call decides its own divisor: after a negative template the smooth one divides by 16.
  ASSERT_TRUE(ConvolveBitmap(FlatBitmap(3, 3, 90), laplace));
  EXPECT_EQ(
      CentreBlue(ConvolveBitmap(BlueBlock({100, 100, 100, 100, 116, 100, 100, 100, 100}), smooth)),
      104);
}

TEST(ConvolveBitmap, PictureSmallerThanTheTemplateIsCopied) {
  for (int side : {3, 5, 7})
    for (const TSize& size :
         {TSize{side - 1, 20}, TSize{20, side - 1}, TSize{1, 1}, TSize{side - 1, side - 1}}) {
      SCOPED_TRACE(testing::Message() << side << " on " << size.Width << "x" << size.Height);
      const TBitmap source = RandomBitmap(size.Width, size.Height, 9);
      EXPECT_EQ(*ConvolveBitmap(source, *PresetMatrix(PresetTypeSmooth, side)), source);
    }
}

// blue = 10y + x, green = 255 - blue, red = 7 on an 11 x 9 picture.
TBitmap Ramp() {
  TBitmap bitmap(11, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 11; ++x)
      SetPixel(bitmap, x, y, std::uint8_t(10 * y + x), std::uint8_t(255 - 10 * y - x), 7);
  return bitmap;
}

struct TPixelCase {
  int X, Y;
  int Blue, Green, Red;
};

void ExpectPixels(const TBitmap& result, const std::vector<TPixelCase>& cases) {
  for (const TPixelCase& c : cases) {
    const std::uint8_t* p = PixelAt(result, c.X, c.Y);
    EXPECT_EQ(p[0], c.Blue) << "(" << c.X << "," << c.Y << ")";
    EXPECT_EQ(p[1], c.Green) << "(" << c.X << "," << c.Y << ")";
    EXPECT_EQ(p[2], c.Red) << "(" << c.X << "," << c.Y << ")";
  }
}

TEST(ConvolveBitmap, HandComputedPixels3x3) {
  // Only the top-right cell: the pixel one up and one right, not mirrored.
  const std::optional<TBitmap> result =
      ConvolveBitmap(Ramp(), MatrixOf(3, {0, 0, 1, 0, 0, 0, 0, 0, 0}));
  // Corners and centre of the interior.
  ExpectPixels(*result, {{1, 1, 2, 253, 7},
                         {9, 1, 10, 245, 7},
                         {1, 7, 62, 193, 7},
                         {9, 7, 70, 185, 7},
                         {5, 4, 36, 219, 7}});
  // The border band keeps the source.
  ExpectPixels(*result, {{0, 0, 0, 255, 7},
                         {10, 8, 90, 165, 7},
                         {5, 0, 5, 250, 7},
                         {10, 4, 50, 205, 7},
                         {0, 4, 40, 215, 7},
                         {5, 8, 85, 170, 7}});
}

TEST(ConvolveBitmap, HandComputedPixels5x5) {
  // A negative weight, so the divisor is 25:
  // (v(x-2,y-2) + 2 v(x+2,y+2) - v(x+1,y)) / 25 = (20y + 2x + 21) / 25 for blue,
  // (510 - (20y + 2x + 21)) / 25 for green, (7 + 14 - 7) / 25 = 0 for red.
  const std::optional<TBitmap> result = ConvolveBitmap(Ramp(), MatrixOf(5, {1, 0, 0, 0,  0,  //
                                                                            0, 0, 0, 0,  0,  //
                                                                            0, 0, 0, -1, 0,  //
                                                                            0, 0, 0, 0,  0,  //
                                                                            0, 0, 0, 0,  2}));
  ExpectPixels(
      *result,
      {{2, 2, 2, 17, 0}, {8, 2, 3, 17, 0}, {2, 6, 5, 14, 0}, {8, 6, 6, 14, 0}, {5, 4, 4, 15, 0}});
  ExpectPixels(*result, {{1, 1, 11, 244, 7},
                         {9, 7, 79, 176, 7},
                         {1, 4, 41, 214, 7},
                         {9, 4, 49, 206, 7},
                         {5, 1, 15, 240, 7},
                         {5, 7, 75, 180, 7}});
}

TEST(ConvolveBitmap, HandComputedPixels7x7) {
  // Divisor 3 + 4 = 7: (3 v(x-3,y+3) + 4 v(x,y)) / 7 = 10y + x + 11 for blue,
  // 243 - 10y - x for green, 7 for red.
  TMatrix<int> matrix = RandomMatrix(7, 0, 0, 1.0, 0);
  matrix.SetAt(6, 0, 3);
  matrix.SetAt(3, 3, 4);
  const std::optional<TBitmap> result = ConvolveBitmap(Ramp(), matrix);
  ExpectPixels(*result, {{3, 3, 44, 210, 7},
                         {7, 3, 48, 206, 7},
                         {3, 5, 64, 190, 7},
                         {7, 5, 68, 186, 7},
                         {5, 4, 56, 198, 7}});
  ExpectPixels(*result, {{2, 4, 42, 213, 7},
                         {8, 4, 48, 207, 7},
                         {5, 2, 25, 230, 7},
                         {5, 6, 65, 190, 7},
                         {0, 0, 0, 255, 7},
                         {10, 8, 90, 165, 7}});
}

}  // namespace
