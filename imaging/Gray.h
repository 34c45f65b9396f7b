#pragma once

#include "imaging/Bitmap.h"

// Every pixel becomes its GrayLevel in all three channels.
TBitmap MakeGrayBitmap(const TBitmap& source);

// True when every pixel has R = G = B, as after MakeGrayBitmap.
bool IsGrayBitmap(const TBitmap& bitmap);
