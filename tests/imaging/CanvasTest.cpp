#include <gtest/gtest.h>

#include <random>

#include "imaging/Canvas.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

int Value(const TBitmap& b, int x, int y) { return PixelAt(b, x, y)[0]; }

TEST(Canvas, RectangleCoversX1ToX2MinusOneWithBlackFrameAndWhiteInside) {
  TBitmap surface = FlatBitmap(6, 5, 77);
  TCanvas(surface).Rectangle(1, 1, 5, 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(testing::Message() << "(" << x << "," << y << ")");
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 3;
      const bool frame = inside && (x == 1 || x == 4 || y == 1 || y == 3);
      EXPECT_EQ(Value(surface, x, y), !inside ? 77 : frame ? 0 : 255);
    }
}

TEST(Canvas, RectangleIsClippedAndItsFrameStaysWhereTheFullRectangleHasIt) {
  TBitmap surface = FlatBitmap(5, 5, 77);
  TCanvas(surface).Rectangle(-1, -1, 3, 9);  // frame at x = -1, x = 2, y = -1, y = 8
  TBitmap expected = FlatBitmap(5, 5, 77);
  Ref::Rectangle(expected, -1, -1, 3, 9);
  EXPECT_EQ(surface, expected);
  EXPECT_EQ(Value(surface, 0, 0), 255);
  EXPECT_EQ(Value(surface, 2, 0), 0);
}

TEST(Canvas, LineColoursItsStartButNotItsEndAndMovesThePen) {
  TBitmap surface = FlatBitmap(8, 8, 255);
  TCanvas canvas(surface);
  canvas.MoveTo(1, 6);
  canvas.LineTo(1, 2);  // rows 6..3 of column 1
  for (int y = 0; y < 8; ++y) EXPECT_EQ(Value(surface, 1, y), y >= 3 && y <= 6 ? 0 : 255) << y;
  canvas.LineTo(5, 2);  // from the pen at (1, 2): columns 1..4 of row 2
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Value(surface, x, 2), x >= 1 && x <= 4 ? 0 : 255) << x;
}

TEST(Canvas, LineToThePenPositionColoursNothing) {
  TBitmap surface = FlatBitmap(4, 4, 255);
  TCanvas canvas(surface);
  canvas.MoveTo(2, 2);
  canvas.LineTo(2, 2);
  EXPECT_EQ(surface, FlatBitmap(4, 4, 255));
}

TEST(Canvas, LinesMatchTheReferenceInEveryDirectionAndOffTheSurface) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-6, 26);
  for (int i = 0; i < 2000; ++i) {
    const int x0 = coordinate(random), y0 = coordinate(random);
    const int x1 = coordinate(random), y1 = coordinate(random);
    SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ")");
    TBitmap surface = FlatBitmap(21, 17, 255), expected = surface;
    TCanvas canvas(surface);
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
    Ref::Line(expected, x0, y0, x1, y1);
    ASSERT_EQ(surface, expected);
  }
}

TEST(Canvas, DiagonalsAndMirroredLinesColourMirroredPixels) {
  TBitmap down = FlatBitmap(9, 9, 255), up = down;
  TCanvas canvas(down);
  canvas.MoveTo(0, 0);
  canvas.LineTo(8, 3);
  TCanvas mirrored(up);
  mirrored.MoveTo(8, 8);
  mirrored.LineTo(0, 5);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(Value(down, x, y), Value(up, 8 - x, 8 - y));
  // Slope 3/8: half steps round away from the start, (4, 1.5) -> (4, 2).
  EXPECT_EQ(Value(down, 4, 2), 0);
  EXPECT_EQ(Value(down, 4, 1), 255);
}

}  // namespace
