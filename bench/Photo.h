// The pictures the benchmarks run on, made in code.
#pragma once

#include "imaging/Bitmap.h"

struct TPhotoSize {
  const char* Name;  // "12MP"
  int Width;
  int Height;
};

// 1, 12 and 24 megapixels at 4:3 and 3:2, the sizes of phone and camera photos.
inline constexpr TPhotoSize PhotoSizes[] = {
    {"1MP", 1152, 864}, {"12MP", 4000, 3000}, {"24MP", 6000, 4000}};

// A photo-like picture: smooth colour gradients and edges with a few levels of sensor noise,
// so neighbouring pixels differ a little, as in a real photo (pure noise or flat colour would
// flatter some kernels and not others). The same bytes on every run. Made once per size.
const TBitmap& Photo(const TPhotoSize& size);
