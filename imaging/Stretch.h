// Two-break-point linear grey stretch through (0,0), (R1,S1), (R2,S2), (255,255).
// Every argument lies in 0..255; R2 may be below R1 and S2 below S1.
#pragma once

#include "imaging/Bitmap.h"
#include "imaging/Canvas.h"
#include "imaging/GrayTable.h"

// One table entry and how it came about. The table is filled in three runs with one index,
// each starting where the previous one stopped: run 1 while level <= R1, run 2 while
// level <= R2, run 3 up to 255. A run whose bound is already passed adds nothing, so run 3
// starts after the larger break point. Every formula is Base + Numerator / Divisor, the
// product formed first, the division truncating toward zero; Divisor is 0 where the run
// divides nothing (level 0 with R1 = 0, and level 255), and Value is then Base.
struct TStretchEntry {
  int Level;
  int Run;        // 1, 2 or 3
  int Base;       // 0 (run 1), S1 (run 2), S2 (run 3)
  int Numerator;  // S1*g, (S2-S1)*(g-R1), (g-R2)*(255-S2)
  int Divisor;    // R1, R2-R1, 255-R2; 0 when nothing is divided
  int Quotient;   // Numerator / Divisor
  int Value;      // table[Level]
};

// Entry `level` (0..255) of the table for break points in 0..255.
TStretchEntry StretchEntry(int level, int r1, int s1, int r2, int s2);

// Throws std::invalid_argument for a value outside 0..255: it would index past the table.
TGrayTable BuildStretchTable(int r1, int s1, int r2, int s2);
TBitmap StretchBitmap(const TBitmap& source, const TGrayTable& table);

// Clears `plot` to white in a black frame, draws the three segments, then the two labels
// "(R1,S1)" and "(R2,S2)" at their break points through `textOut`.
void DrawStretchLine(TBitmap& plot, int r1, int s1, int r2, int s2, const TTextOut& textOut);

inline constexpr int StretchPlotWidth = 167;
inline constexpr int StretchPlotHeight = 111;
