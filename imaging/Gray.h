#pragma once

#include "Bitmap.h"

// Every pixel becomes its GrayLevel in all three channels.
TBitmap MakeGrayBitmap(const TBitmap& source);
