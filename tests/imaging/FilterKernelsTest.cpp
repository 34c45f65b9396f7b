// The vectorised template filters on every SIMD target this binary carries, with templates
// chosen to reach each way of computing them and each edge between two ways: box sums,
// 16-bit sums at the limits of their span, divisors without an exact 16-bit multiplier,
// selection networks for every count up to 16, counting above, sorted columns of weighted
// full squares, and the per-pixel paths beyond.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <vector>

#include "imaging/Convolve.h"
#include "imaging/Median.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

struct TKernelCase {
  std::int64_t Target;
  TNamedMatrix Template;
};

std::vector<TKernelCase> Cases(const std::vector<TNamedMatrix>& templates) {
  std::vector<TKernelCase> cases;
  for (std::int64_t target : hwy::SupportedAndGeneratedTargets())
    for (const TNamedMatrix& t : templates) cases.push_back({target, t});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<TKernelCase>& info) {
  return std::string(hwy::TargetName(info.param.Target)) + "_" +
         TestNameOf(info.param.Template.Name);
}

class OnTarget : public testing::TestWithParam<TKernelCase> {
protected:
  void SetUp() override { hwy::SetSupportedTargetsForTest(GetParam().Target); }
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }  // back to the CPU's own
};

class ConvolveKernels : public OnTarget {};
class MedianKernels : public OnTarget {};

TEST_P(ConvolveKernels, MatchExactArithmetic) {
  const TMatrix<int>& matrix = GetParam().Template.Matrix;
  std::uint32_t seed = 80;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    ASSERT_EQ(ConvolveBitmap(source, matrix), Ref::Convolve<__int128>(source, matrix));
    // Extremes reach the ends of the sums' range.
    for (std::uint8_t value : {0, 255})
      ASSERT_EQ(ConvolveBitmap(FlatBitmap(size.Width, size.Height, value), matrix),
                Ref::Convolve<__int128>(FlatBitmap(size.Width, size.Height, value), matrix));
  }
}

TEST_P(MedianKernels, MatchTheReference) {
  const TMatrix<int>& matrix = GetParam().Template.Matrix;
  std::uint32_t seed = 90;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    ASSERT_EQ(MedianBitmap(source, matrix), Ref::Median(source, matrix));
    for (std::size_t i = 0; i < source.ByteCount(); ++i) source.Bits()[i] &= 0x83;  // ties
    ASSERT_EQ(MedianBitmap(source, matrix), Ref::Median(source, matrix));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, ConvolveKernels,
                         testing::ValuesIn(Cases(ConvolveKernelTemplates())), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryTarget, MedianKernels,
                         testing::ValuesIn(Cases(MedianKernelTemplates())), CaseName);

// 17 x 17 selects 289 samples, more than the reference's lists hold: compared with a full
// sort of each pixel's samples instead.
TEST(MedianBitmap, TemplateOfMoreThan255Samples) {
  const int side = 17, h = side / 2;
  TMatrix<int> matrix = UniformMatrix(side, 1);
  matrix.SetAt(0, 0, 3);
  const TBitmap source = RandomBitmap(21, 19, 5);
  const TBitmap result = MedianBitmap(source, matrix);
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x)
      for (int channel = 0; channel < 3; ++channel) {
        const bool interior = y >= h && y < source.Height() - h && x >= h && x < source.Width() - h;
        std::vector<std::uint8_t> samples;
        for (int r = 0; interior && r < side; ++r)
          for (int c = 0; c < side; ++c)
            samples.push_back(std::uint8_t(unsigned(matrix.At(r, c)) *
                                           PixelAt(source, x + c - h, y + r - h)[channel]));
        std::sort(samples.begin(), samples.end());
        const int expected =
            interior ? samples[samples.size() / 2] : PixelAt(source, x, y)[channel];
        ASSERT_EQ(PixelAt(result, x, y)[channel], expected) << x << "," << y << "," << channel;
      }
}

}  // namespace
