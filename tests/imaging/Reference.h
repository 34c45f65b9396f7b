// Plain per-pixel versions of every operation, written straight from the algorithm text and
// kept apart from the implementation: the fast kernels are compared with these byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"
#include "imaging/Matrix.h"
#include "imaging/ScaledView.h"

namespace Ref {

int GrayLevel(int red, int green, int blue);

TBitmap MakeGray(const TBitmap& source);
THistogram CountGrayLevels(const TBitmap& bitmap);

// Bresenham with an error term: the start pixel and every pixel before (x1, y1); ties in the
// minor direction step away from the start. Pixels off the surface are skipped.
void Line(TBitmap& surface, int x0, int y0, int x1, int y1);
// Black frame, white inside, columns x1..x2-1 and rows y1..y2-1, clipped to the surface.
void Rectangle(TBitmap& surface, int x1, int y1, int x2, int y2);

void DrawHistogram(const TBitmap& bitmap, TBitmap& plot);

TGrayTable EqualizeTable(const TBitmap& source);
TBitmap Equalize(const TBitmap& source);

TGrayTable StretchTable(int r1, int s1, int r2, int s2);
TBitmap MapThroughTable(const TBitmap& source, const TGrayTable& table);

struct TLabel {
  int X, Y;
  std::string Text;
  bool operator==(const TLabel&) const = default;
};
// Draws the plot and returns the two labels it would write.
std::vector<TLabel> DrawStretchLine(TBitmap& plot, int r1, int s1, int r2, int s2);

// The weighted-average filter with sums and divisor in Accumulator: std::int32_t is the
// original arithmetic (only for templates whose sums fit), __int128 never overflows.
template <class Accumulator>
std::optional<TBitmap> Convolve(const TBitmap& source, const TMatrix<int>& matrix);

// The median filter with sample lists of 100 bytes and a bubble sort.
TBitmap Median(const TBitmap& source, const TMatrix<int>& matrix);

// The scaled part as 0xffRRGGBB words, row by row: each scaled pixel the rounded mean of every
// picture pixel whose column and row it covers, found by testing every column and row.
std::vector<std::uint32_t> ScalePart(const TBitmap& picture, const TScaledPart& part);

}  // namespace Ref
