// Point operations through a grey table: every pixel's grey level is looked up in a 256-entry
// table and the entry written to all three channels. Pixel conventions: Bitmap.h.
#pragma once

#include "imaging/Bitmap.h"
#include "imaging/GrayTableType.h"

TBitmap MapGrayLevels(const TBitmap& source, const TGrayTable& table);
