// The vectorised template filters on every SIMD target this binary carries, with templates
// chosen to reach each way of computing them and each edge between two ways: box sums,
// 16-bit sums at the limits of their span, divisors without an exact 16-bit multiplier,
// selection networks for every count up to 16, counting above, sorted columns of weighted
// full squares, and the per-pixel paths beyond.
#include <hwy/targets.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Convolve.h"
#include "Fixtures.h"
#include "Median.h"
#include "Reference.h"

namespace {

TMatrix<int> Uniform(int side, int weight) { return RandomMatrix(side, weight, weight, 0.0, 0); }

// Side 3, centre `centre`, the eight others `others`.
TMatrix<int> Centred(int centre, int others) {
  return MatrixOf(3, {others, others, others, others, centre, others, others, others, others});
}

std::vector<TNamedMatrix> ConvolveKernelTemplates() {
  return {
      {"box of 3s 5", Uniform(5, 3)},
      {"box 7", Uniform(7, 1)},
      {"box of 1000s 3", Uniform(3, 1000)},
      // 255 * 257 = 65535: the largest sums of 16 bits; 258 does not fit.
      {"positive sum 257", Centred(249, 1)},
      {"positive sum 258", Centred(250, 1)},
      // 186 has no exact 16-bit multiplier for sums up to 255 * 186.
      {"divisor 186", Centred(178, 1)},
      {"divisor 185", Centred(177, 1)},
      // With negative weights the sums span 255 * (129 + 128) = 65535 values at most, so
      // 130 at the centre no longer fits.
      {"signed span 257", Centred(129, -16)},
      {"signed span 258", Centred(130, -16)},
      {"mostly negative", Centred(-200, 7)},
      {"one negative in 7", [] {
         TMatrix<int> m = Uniform(7, 2);
         m.SetAt(6, 0, -1);
         return m;
       }()},
  };
}

std::vector<TNamedMatrix> MedianKernelTemplates() {
  std::vector<TNamedMatrix> templates;
  // k selected cells of a 5x5 in a fixed scattered order, weights mixing 1 with others.
  const int order[25] = {12, 0, 24, 7, 18, 3, 21, 10, 14, 1, 23, 6, 17, 9, 15, 2, 22, 5, 19, 11,
                         13, 4, 20, 8, 16};
  const int weights[5] = {1, 2, -1, 1, 257};
  for (int k : {1, 2, 3, 4, 5, 8, 9, 12, 13, 14, 16, 17, 24, 25}) {
    TMatrix<int> m = Uniform(5, 0);
    for (int j = 0; j < k; ++j) m.SetAt(order[j] / 5, order[j] % 5, weights[j % 5]);
    templates.push_back({std::to_string(k) + " samples", m});
  }
  for (int side : {3, 5, 7})
    for (int weight : {2, -1, 257, 256}) {
      templates.push_back({"full " + std::to_string(side) + " of " + std::to_string(weight),
                           Uniform(side, weight)});
    }
  TMatrix<int> mixed = Uniform(7, 1);
  mixed.SetAt(3, 3, 2);
  templates.push_back({"full 7 of 1 and one 2", mixed});
  return templates;
}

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
  TMatrix<int> matrix = Uniform(side, 1);
  matrix.SetAt(0, 0, 3);
  const TBitmap source = RandomBitmap(21, 19, 5);
  const TBitmap result = MedianBitmap(source, matrix);
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x)
      for (int channel = 0; channel < 3; ++channel) {
        const bool interior =
            y >= h && y < source.Height() - h && x >= h && x < source.Width() - h;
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
