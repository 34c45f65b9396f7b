// A small drawing surface over a TBitmap with the pixel rules the plots rely on.
// The pen is black and one pixel wide, the brush white; nothing else is needed.
#pragma once

#include <functional>
#include <string_view>

#include "imaging/Bitmap.h"

// Draws text with its top-left corner at (x, y). imaging has no fonts; platform/ provides one.
using TTextOut = std::function<void(TBitmap& surface, int x, int y, std::string_view utf8)>;

class TCanvas {
public:
  explicit TCanvas(TBitmap& surface) : FSurface(surface) {}

  // Outline in the pen colour, inside filled with the brush; covers columns x1..x2-1 and
  // rows y1..y2-1. Parts outside the surface are clipped.
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  // Colours the start point and every pixel up to, but not including, (x, y).
  void LineTo(int x, int y);

private:
  TBitmap& FSurface;
  int FPenX = 0;
  int FPenY = 0;
};
