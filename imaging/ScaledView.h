// A picture (Bitmap.h) shown at another size: the part of the scaled picture that is in sight,
// computed from the picture's own rows, so no scaled copy of the whole picture is ever made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/Bitmap.h"

// The rectangle [Left, Left + Width) x [Top, Top + Height) of the picture scaled to
// ScaledWidth x ScaledHeight (each at least 1; the picture not empty).
struct TScaledPart {
  int ScaledWidth, ScaledHeight;
  int Left, Top, Width, Height;
};

// The picture columns that scaled column `x` shows: [first, last), never empty. Magnified
// (scaled >= size) that is the one column floor(x * size / scaled) (nearest neighbour, square
// pixels); reduced, the box from there to the next column's first.
struct TSpan {
  int First, Last;
};
TSpan ScaledSpan(int x, int size, int scaled);

// The part, written as 0xffRRGGBB words, rows `stride` words apart: each scaled pixel is the
// average of its box of picture pixels (each channel rounded to nearest, halves up), which
// magnified is the one pixel it shows.
void ScalePart(const TBitmap& picture, const TScaledPart& part, std::uint32_t* out,
               std::ptrdiff_t stride);
