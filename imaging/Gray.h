#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/Bitmap.h"

// Every pixel becomes its GrayLevel in all three channels.
TBitmap MakeGrayBitmap(const TBitmap& source);

// MakeGrayBitmap of a picture in the order red, green, blue (a numpy array's), read where it
// is: `height` rows of `width` packed pixels, each row `rowStride` bytes (any sign) after the
// one before. The same bytes as MakeGrayBitmap once red and blue are exchanged, without that
// pass.
TBitmap MakeGrayBitmapOfRgb(const std::uint8_t* rgb, int width, int height,
                            std::ptrdiff_t rowStride);

// True when every pixel has R = G = B, as after MakeGrayBitmap.
bool IsGrayBitmap(const TBitmap& bitmap);
// The same for a run of `pixels` packed pixels.
bool IsGrayRun(const std::uint8_t* bgr, std::size_t pixels);
