// Histogram equalisation by the cumulative histogram, with single-precision running sums.
#pragma once

#include "Bitmap.h"
#include "GrayTable.h"
#include "Histogram.h"

// `total` is the pixel count; it must be > 0.
TGrayTable BuildEqualizeTable(const THistogram& histogram, std::int32_t total);

// A grey bitmap; an empty source gives an empty bitmap.
TBitmap EqualizeBitmap(const TBitmap& source);
