// Two-break-point linear grey stretch through (0,0), (R1,S1), (R2,S2), (255,255).
// Every argument lies in 0..255; R2 may be below R1 and S2 below S1.
#pragma once

#include "Bitmap.h"
#include "Canvas.h"
#include "GrayTable.h"

// Throws std::invalid_argument for a value outside 0..255: it would index past the table.
TGrayTable BuildStretchTable(int r1, int s1, int r2, int s2);
TBitmap StretchBitmap(const TBitmap& source, const TGrayTable& table);

// Clears `plot` to white in a black frame, draws the three segments, then the two labels
// "(R1,S1)" and "(R2,S2)" at their break points through `textOut`.
void DrawStretchLine(TBitmap& plot, int r1, int s1, int r2, int s2, const TTextOut& textOut);

inline constexpr int StretchPlotWidth = 167;
inline constexpr int StretchPlotHeight = 111;
