// Conversions between TBitmap (Bitmap.h) and QImage, without a per-pixel loop.
#pragma once

#include <QImage>

#include "Bitmap.h"

// A QImage of Format_BGR888 holding a copy of the pixels.
QImage ToQImage(const TBitmap& bitmap);
