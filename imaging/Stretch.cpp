#include "imaging/Stretch.h"

#include <cstdio>
#include <stdexcept>

TStretchEntry StretchEntry(int level, int r1, int s1, int r2, int s2) {
  // Division truncates toward zero, so a falling middle segment rounds toward S1. No divisor is
  // zero where it divides: the middle run needs R2 > R1, the last one a level below 255.
  const auto divided = [level](int run, int base, int numerator, int divisor) {
    const int quotient = divisor != 0 ? numerator / divisor : 0;
    return TStretchEntry{level, run, base, numerator, divisor, quotient, base + quotient};
  };
  if (level <= r1) return r1 > 0 ? divided(1, 0, s1 * level, r1) : divided(1, 0, 0, 0);
  if (level <= r2) return divided(2, s1, (s2 - s1) * (level - r1), r2 - r1);
  if (level == 255) return divided(3, 255, 0, 0);
  return divided(3, s2, (level - r2) * (255 - s2), 255 - r2);
}

TGrayTable BuildStretchTable(int r1, int s1, int r2, int s2) {
  for (int value : {r1, s1, r2, s2})
    if (value < 0 || value > 255) throw std::invalid_argument("stretch values lie in 0..255");
  TGrayTable table{};
  for (int i = 0; i < 256; ++i) table[i] = std::uint8_t(StretchEntry(i, r1, s1, r2, s2).Value);
  return table;
}

TBitmap StretchBitmap(const TBitmap& source, const TGrayTable& table) {
  return MapGrayLevels(source, table);
}

void DrawStretchLine(TBitmap& plot, int r1, int s1, int r2, int s2, const TTextOut& textOut) {
  const int width = plot.Width(), height = plot.Height();
  const float sx = float(width * (1 / 256.0)), sy = float(height * (1 / 256.0));
  // Output level 0 lies at y = height, one row below the plot.
  const int x1 = int(r1 * sx), y1 = int(height - s1 * sy);
  const int x2 = int(r2 * sx), y2 = int(height - s2 * sy);

  TCanvas canvas(plot);
  canvas.Rectangle(0, 0, width, height);
  canvas.MoveTo(0, height);
  canvas.LineTo(x1, y1);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
  canvas.MoveTo(x2, y2);
  canvas.LineTo(width, 0);

  // The labels go on top of the lines.
  char label[32];
  std::snprintf(label, sizeof label, "(%d,%d)", r1, s1);
  textOut(plot, x1, y1, label);
  std::snprintf(label, sizeof label, "(%d,%d)", r2, s2);
  textOut(plot, x2, y2, label);
}
