#pragma once

#include <string_view>

#include "imaging/Bitmap.h"

// The plots' text (TTextOut of Canvas.h): black text in the default font, top-left at (x, y),
// drawn with QPainter. Needs a QGuiApplication.
void CanvasTextOut(TBitmap& surface, int x, int y, std::string_view utf8);
