// The plots' text drawn with QPainter straight onto a TBitmap.
#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/widgets/CanvasText.h"

namespace {

TBitmap White(int width, int height) {
  TBitmap bitmap(width, height);
  std::memset(bitmap.Bits(), 255, bitmap.ByteCount());
  return bitmap;
}

TEST(CanvasText, DrawsBlackTextWithItsTopLeftAtThePoint) {
  const std::string text = "(100,50)";
  TBitmap plot = White(167, 111);  // odd width: rows of 501 bytes, not a multiple of 4
  CanvasTextOut(plot, 20, 30, text);

  int left = plot.Width(), top = plot.Height(), right = -1, bottom = -1, darkest = 255;
  for (int y = 0; y < plot.Height(); ++y)
    for (int x = 0; x < plot.Width(); ++x) {
      const std::uint8_t* p = plot.ScanLine(y) + 3 * x;
      const int value = std::max({p[0], p[1], p[2]});
      if (value == 255) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
      darkest = std::min(darkest, value);
    }
  const QFontMetrics metrics{QFont()};
  EXPECT_LT(darkest, 64);  // black ink, at most softened at the edges
  EXPECT_GE(left, 20);
  EXPECT_LE(left, 22);
  EXPECT_GE(top, 30);
  EXPECT_LE(top, 30 + metrics.ascent() / 2);
  EXPECT_LT(right, 20 + metrics.horizontalAdvance(QString::fromStdString(text)) + 2);
  EXPECT_LT(bottom, 30 + metrics.height());
}

TEST(CanvasText, ClipsAtTheEdgesAndLeavesAnEmptySurfaceAlone) {
  TBitmap small = White(5, 3);
  CanvasTextOut(small, 3, 1, "(255,255)");
  CanvasTextOut(small, -4, -6, "(0,0)");
  CanvasTextOut(small, 100, 100, "(0,0)");
  TBitmap empty;
  CanvasTextOut(empty, 0, 0, "(0,0)");
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
