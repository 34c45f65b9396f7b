// Why a result pixel has its value: the numbers one step worked with for one pixel, from the
// operation's own table, divisor and entry functions and a per-pixel walk that the tests hold
// against the operation's bitmaps. Pixel conventions: Bitmap.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Convolve.h"
#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"
#include "imaging/Matrix.h"
#include "imaging/Recipe.h"
#include "imaging/Stretch.h"

// A pixel's GrayLevel with its terms: Sum = R*9798 + G*19235 + B*3735, Gray = Sum >> 15.
struct TGrayLevelSum {
  int Blue, Green, Red;
  int Sum, Gray;
};
TGrayLevelSum GrayLevelSumAt(const TBitmap& bitmap, int x, int y);

// The grey step: the source pixel's grey level in all three channels.
struct TGrayPixel {
  TGrayLevelSum Source;
};

// table[g] = cumulative[g] * 255 + 0.5, truncated, of the input's grey level g.
struct TEqualizePixel {
  TGrayLevelSum Input;
  std::int32_t Count, Total;  // count[g] and the pixel count
  float Cumulative;           // single precision, as the table is built
  double Scaled;              // Cumulative * 255 + 0.5
  int Entry;                  // table[g]
};

struct TStretchPixel {
  TGrayLevelSum Input;
  TStretchStep Step;
  TStretchEntry Entry;  // table[g]
};

// One channel of a weighted-average pixel; cells row by row as in the template.
struct TWeightedChannel {
  std::vector<int> Values;             // the n x n neighbourhood
  std::vector<std::int64_t> Products;  // weight * value
  std::int64_t Sum, Quotient;          // Quotient = Sum / divisor, truncated toward zero
  std::uint8_t Value;                  // the low 8 bits of Quotient
};
struct TWeightedPixel {
  TMatrix<int> Matrix;
  TConvolveDivisor Divisor;
  std::array<TWeightedChannel, 3> Channels;  // blue, green, red
};

// One channel of a median pixel.
struct TMedianChannel {
  std::vector<int> Values;            // the n x n neighbourhood, row by row
  std::vector<std::uint8_t> Samples;  // (weight * value) mod 256 of the non-zero cells
  std::vector<std::uint8_t> Sorted;   // the samples ascending; entry Sorted.size() / 2 is taken
  std::uint8_t Value;
};
struct TMedianPixel {
  TMatrix<int> Matrix;
  std::array<TMedianChannel, 3> Channels;  // blue, green, red; no samples: the source pixel
};

// A pixel of a filter's border band, h = n / 2 wide along every edge, copied from the source.
// The computed pixels are Reach <= x < Width - Reach and Reach <= y < Height - Reach; a picture
// with none has no interior.
struct TBorderPixel {
  int Reach, Width, Height;
};

using TPixelReason = std::variant<TGrayPixel, TEqualizePixel, TStretchPixel, TWeightedPixel,
                                  TMedianPixel, TBorderPixel>;

struct TPixelExplanation {
  int X, Y;
  TPixelReason Reason;
  std::array<std::uint8_t, 3> Result;  // blue, green, red of the result pixel
};

// The 256-entry grey table the step maps through (equalisation, from the input's histogram;
// the stretch), none for other steps and for an input without pixels.
std::optional<TGrayTable> StepGrayTable(const TStep& step, const THistogram& inputHistogram);

// The counts of the page a point step makes, from its input's counts and not its pixels: the
// input's own for the grey step, mapped through the step's table for equalisation and the
// stretch; none for the other steps.
std::optional<THistogram> StepHistogram(const TStep& step, const THistogram& inputHistogram);

// Explains the pixels of `step` applied to `input` (for the grey step: the source picture).
// Built once per page: equalisation counts the input here, so each pixel is then cheap.
// Throws std::invalid_argument for a step that makes no page (the histogram plot, a refused
// template).
class TStepExplainer {
public:
  TStepExplainer(std::shared_ptr<const TBitmap> input, const TStep& step);

  const TBitmap& Input() const { return *FInput; }
  const TStep& Step() const { return FStep; }
  // 0 <= x < width, 0 <= y < height of the input.
  TPixelExplanation At(int x, int y) const;

private:
  std::shared_ptr<const TBitmap> FInput;
  TStep FStep;
  THistogram FHistogram{};               // equalisation: the input's counts
  std::array<float, 256> FCumulative{};  // equalisation
  TConvolveDivisor FDivisor{};           // weighted average
};
