#include "imaging/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint8_t PenValue = 0;      // black
constexpr std::uint8_t BrushValue = 255;  // white

void PutPixel(TBitmap& surface, int x, int y, std::uint8_t value) {
  if (x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height()) return;
  std::uint8_t* p = surface.ScanLine(y) + 3 * std::size_t(x);
  p[0] = p[1] = p[2] = value;
}

// numerator / denominator rounded to nearest, halves away from zero, so a line and its mirror
// image colour mirrored pixels. denominator > 0.
int RoundedQuotient(int numerator, int denominator) {
  const int half = denominator / 2;
  return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

}  // namespace

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // Only the part on the surface is visited; the frame is decided by the full rectangle.
  const int left = std::max(x1, 0), right = std::min(x2, FSurface.Width());
  const int top = std::max(y1, 0), bottom = std::min(y2, FSurface.Height());
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const bool frame = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
      PutPixel(FSurface, x, y, frame ? PenValue : BrushValue);
    }
}

void TCanvas::MoveTo(int x, int y) {
  FPenX = x;
  FPenY = y;
}

void TCanvas::LineTo(int x, int y) {
  // Step along the longer axis; the other coordinate is the exact one rounded. Step `steps`
  // would be the end point, which a line leaves uncoloured.
  const int dx = x - FPenX, dy = y - FPenY;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int t = 0; t < steps; ++t)
    PutPixel(FSurface, FPenX + RoundedQuotient(t * dx, steps),
             FPenY + RoundedQuotient(t * dy, steps), PenValue);
  MoveTo(x, y);
}
