#include "imaging/Explain.h"

#include <algorithm>
#include <stdexcept>

#include "imaging/Equalize.h"

namespace {

const std::uint8_t* PixelOf(const TBitmap& bitmap, int x, int y) {
  return bitmap.ScanLine(y) + 3 * std::size_t(x);
}

std::array<std::uint8_t, 3> GrayTriple(int level) {
  const auto byte = std::uint8_t(level);
  return {byte, byte, byte};
}

bool InBorderBand(const TBitmap& bitmap, int reach, int x, int y) {
  return x < reach || x >= bitmap.Width() - reach || y < reach || y >= bitmap.Height() - reach;
}

TWeightedPixel WeightedAt(const TBitmap& input, const TMatrix<int>& matrix,
                          const TConvolveDivisor& divisor, int x, int y) {
  const int n = matrix.Size(), h = n / 2;
  TWeightedPixel pixel{matrix, divisor, {}};
  for (int c = 0; c < 3; ++c) {
    TWeightedChannel& channel = pixel.Channels[c];
    channel.Sum = 0;
    for (int r = 0; r < n; ++r)
      for (int col = 0; col < n; ++col) {
        const int value = PixelOf(input, x + col - h, y + r - h)[c];
        const std::int64_t product = std::int64_t(matrix.At(r, col)) * value;
        channel.Values.push_back(value);
        channel.Products.push_back(product);
        channel.Sum += product;
      }
    channel.Quotient = channel.Sum / divisor.Divisor;
    channel.Value = std::uint8_t(channel.Quotient);
  }
  return pixel;
}

TMedianPixel MedianAt(const TBitmap& input, const TMatrix<int>& matrix, int x, int y) {
  const int n = matrix.Size(), h = n / 2;
  const std::uint8_t* centre = PixelOf(input, x, y);
  TMedianPixel pixel{matrix, {}};
  for (int c = 0; c < 3; ++c) {
    TMedianChannel& channel = pixel.Channels[c];
    for (int r = 0; r < n; ++r)
      for (int col = 0; col < n; ++col) {
        const int value = PixelOf(input, x + col - h, y + r - h)[c];
        channel.Values.push_back(value);
        if (const int w = matrix.At(r, col); w != 0)
          channel.Samples.push_back(std::uint8_t(unsigned(w) * unsigned(value)));
      }
    channel.Sorted = channel.Samples;
    std::sort(channel.Sorted.begin(), channel.Sorted.end());
    channel.Value = channel.Sorted.empty() ? centre[c] : channel.Sorted[channel.Sorted.size() / 2];
  }
  return pixel;
}

}  // namespace

TGrayLevelSum GrayLevelSumAt(const TBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = PixelOf(bitmap, x, y);
  const int sum = p[2] * 9798 + p[1] * 19235 + p[0] * 3735;
  return {p[0], p[1], p[2], sum, GrayLevelOf(p)};
}

std::optional<TGrayTable> StepGrayTable(const TStep& step, const THistogram& inputHistogram) {
  if (const auto* stretch = std::get_if<TStretchStep>(&step))
    return BuildStretchTable(stretch->R1, stretch->S1, stretch->R2, stretch->S2);
  std::int64_t total = 0;
  for (const std::int32_t count : inputHistogram.Count) total += count;
  if (!std::holds_alternative<TEqualizeStep>(step) || total == 0) return std::nullopt;
  return BuildEqualizeTable(inputHistogram, std::int32_t(total));
}

std::optional<THistogram> StepHistogram(const TStep& step, const THistogram& inputHistogram) {
  if (std::holds_alternative<TGrayStep>(step)) return inputHistogram;
  if (!std::holds_alternative<TEqualizeStep>(step) && !std::holds_alternative<TStretchStep>(step))
    return std::nullopt;
  const std::optional<TGrayTable> table = StepGrayTable(step, inputHistogram);
  return table ? MapHistogram(inputHistogram, *table) : inputHistogram;  // none: no pixels
}

TStepExplainer::TStepExplainer(std::shared_ptr<const TBitmap> input, const TStep& step)
    : FInput(std::move(input)), FStep(step) {
  if (std::holds_alternative<THistogramStep>(FStep))
    throw std::invalid_argument("the histogram plot makes no page");
  if (std::holds_alternative<TEqualizeStep>(FStep) && !FInput->Empty()) {
    FHistogram = CountGrayLevels(*FInput);
    FCumulative = CumulativeFractions(FHistogram, std::int32_t(FInput->Width()) * FInput->Height());
  }
  if (const auto* filter = std::get_if<TFilterStep>(&FStep);
      filter && filter->Type != TFilterType::Median) {
    FDivisor = ConvolveDivisor(filter->Matrix);
    if (FDivisor.Divisor == 0) throw std::invalid_argument("a refused template makes no page");
  }
}

TPixelExplanation TStepExplainer::At(int x, int y) const {
  const TBitmap& input = *FInput;
  const auto explained = [x, y](TPixelReason reason, std::array<std::uint8_t, 3> result) {
    return TPixelExplanation{x, y, std::move(reason), result};
  };
  if (std::holds_alternative<TGrayStep>(FStep)) {
    const TGrayLevelSum source = GrayLevelSumAt(input, x, y);
    return explained(TGrayPixel{source}, GrayTriple(source.Gray));
  }
  if (std::holds_alternative<TEqualizeStep>(FStep)) {
    const TGrayLevelSum level = GrayLevelSumAt(input, x, y);
    const float cumulative = FCumulative[level.Gray];
    const int entry = EqualizeEntry(cumulative);
    return explained(TEqualizePixel{level, FHistogram.Count[level.Gray],
                                    std::int32_t(input.Width()) * input.Height(), cumulative,
                                    ScaledFraction(cumulative), entry},
                     GrayTriple(entry));
  }
  if (const auto* stretch = std::get_if<TStretchStep>(&FStep)) {
    const TGrayLevelSum level = GrayLevelSumAt(input, x, y);
    const TStretchEntry entry =
        StretchEntry(level.Gray, stretch->R1, stretch->S1, stretch->R2, stretch->S2);
    return explained(TStretchPixel{level, *stretch, entry}, GrayTriple(entry.Value));
  }
  const auto& filter = std::get<TFilterStep>(FStep);
  const int reach = filter.Matrix.Size() / 2;
  if (InBorderBand(input, reach, x, y)) {
    const std::uint8_t* p = PixelOf(input, x, y);
    return explained(TBorderPixel{reach, input.Width(), input.Height()}, {p[0], p[1], p[2]});
  }
  if (filter.Type == TFilterType::Median) {
    TMedianPixel median = MedianAt(input, filter.Matrix, x, y);
    const std::array<std::uint8_t, 3> result = {median.Channels[0].Value, median.Channels[1].Value,
                                                median.Channels[2].Value};
    return explained(std::move(median), result);
  }
  TWeightedPixel weighted = WeightedAt(input, filter.Matrix, FDivisor, x, y);
  const std::array<std::uint8_t, 3> result = {
      weighted.Channels[0].Value, weighted.Channels[1].Value, weighted.Channels[2].Value};
  return explained(std::move(weighted), result);
}
