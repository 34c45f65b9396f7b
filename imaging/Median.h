// Median template filter. Pixel conventions: Bitmap.h.
//
// Each interior pixel takes, per channel, entry k/2 of the sorted samples that the template
// selects (k = number of non-zero weights; the upper median for even k). A sample is the low
// 8 bits of w * value. A template with no non-zero weight keeps the source pixel, and so does
// the border band of h = n/2 pixels.
#pragma once

#include "imaging/Bitmap.h"
#include "imaging/Matrix.h"

TBitmap MedianBitmap(const TBitmap& source, const TMatrix<int>& matrix);
