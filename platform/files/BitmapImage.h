// Conversions between TBitmap (Bitmap.h) and QImage, row by row, without a per-pixel loop.
#pragma once

#include <QImage>

#include "imaging/Bitmap.h"

// A QImage of Format_BGR888 holding a copy of the pixels; a null QImage for an empty bitmap.
QImage ToQImage(const TBitmap& bitmap);

// The pixels of any QImage as 24 bits. Palette, grey, 16-bit, deep and premultiplied formats
// are converted; alpha is dropped and the colour channels are kept as stored (not blended with
// any background). Converts a band of rows at a time; an image moved in that nobody shares
// gives each band's memory back once converted, so the peak stays near the larger of the two
// pictures. Throws std::bad_alloc when the conversion finds no memory.
TBitmap FromQImage(QImage image);

// A QImage of Format_BGR888 over the bitmap's own bytes (rows of exactly 3 * Width() bytes),
// for QPainter to draw on. Valid while the bitmap lives and keeps its size.
QImage WrapAsQImage(TBitmap& bitmap);
// The same, read-only, for drawing the bitmap.
QImage WrapAsQImage(const TBitmap& bitmap);
