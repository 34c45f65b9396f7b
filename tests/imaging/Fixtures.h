// Pictures and templates made in code for the imaging tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Matrix.h"

struct TSize {
  int Width;
  int Height;
};

// Odd and even, thin and wide (vector tails), empty, and smaller than every template in one
// direction. Kept small so the whole table runs fast.
extern const std::vector<TSize> TestSizes;

// Every byte random.
TBitmap RandomBitmap(int width, int height, std::uint32_t seed);
// `bitmap` with red and blue exchanged in every pixel, one pixel at a time.
TBitmap SwappedRedAndBlue(TBitmap bitmap);
// `bitmap`'s rows copied `stride` bytes apart (at least its row's bytes), as a numpy view of
// part of a wider array has them.
std::vector<std::uint8_t> RowsApart(const TBitmap& bitmap, std::size_t stride);
// Every channel of every pixel `value`.
TBitmap FlatBitmap(int width, int height, std::uint8_t value);
// Grey pixels row by row from `levels` (width * height of them).
TBitmap GrayBitmap(int width, int height, const std::vector<int>& levels);

// True when every page of the bitmap's bytes is in memory (mincore): its pages were touched
// before, as those of a kept block are. A fresh block of more than 32 MiB is untouched memory,
// mapped for it alone.
bool AllPagesResident(const TBitmap& bitmap);

void SetPixel(TBitmap& bitmap, int x, int y, std::uint8_t blue, std::uint8_t green,
              std::uint8_t red);
inline void SetGray(TBitmap& bitmap, int x, int y, std::uint8_t value) {
  SetPixel(bitmap, x, y, value, value, value);
}
inline const std::uint8_t* PixelAt(const TBitmap& bitmap, int x, int y) {
  return bitmap.ScanLine(y) + 3 * x;
}

// A template from its rows (side * side weights).
TMatrix<int> MatrixOf(int side, std::initializer_list<int> weights);
// Weights drawn from [low, high]; each cell is 0 instead with probability zeroShare.
TMatrix<int> RandomMatrix(int side, std::int64_t low, std::int64_t high, double zeroShare,
                          std::uint32_t seed);
// Every cell `weight`.
TMatrix<int> UniformMatrix(int side, int weight);

// A named template for the filter tables.
struct TNamedMatrix {
  std::string Name;
  TMatrix<int> Matrix;
};
// gtest parameter names: the template's name with every other character than a letter or
// digit turned into '_'.
std::string TestNameOf(const std::string& name);

// Presets, random weights of both signs, zero cells and rows, off-centre single cells, and
// weights large enough to push 32-bit sums near their limit (but not over it).
std::vector<TNamedMatrix> FilterTemplates();
// Templates whose 32-bit sums overflow: INT_MIN / INT_MAX cells and random full-range weights.
std::vector<TNamedMatrix> HugeTemplates();
// Templates that reach each way the fast weighted-average filter computes its sums, and each
// edge between two ways: box sums, 16-bit sums at the limits of their span, divisors without
// an exact 16-bit multiplier, the smooth presets' nested column boxes.
std::vector<TNamedMatrix> ConvolveKernelTemplates();
// Templates that reach each way the fast median computes: selection networks for every count
// up to 16, counting above, sorted columns of weighted full squares.
std::vector<TNamedMatrix> MedianKernelTemplates();
