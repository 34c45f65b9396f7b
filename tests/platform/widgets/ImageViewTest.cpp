// The image view on its own: the zoom steps, zooming about a point, and views that share a
// region. The window's own use of it is tested in tests/ui/main.
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/widgets/ImageView.h"

namespace {

TBitmap Picture(int width, int height) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x) bitmap.ScanLine(y)[x] = std::uint8_t(x * 7 + y * 13);
  return bitmap;
}

// A page view of `picture`, shown at 300 x 200 so that its viewport has a size.
struct TShownView {
  TImageView view;
  explicit TShownView(const TBitmap& picture) {
    view.SetPageView(true);
    view.SetPicture(picture);
    view.resize(300, 200);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  QPoint Middle() const { return view.viewport()->rect().center(); }
};

TEST(ImageView, ZoomStepsInAndOutThroughTheListAndStopAtItsEnds) {
  TShownView shown(Picture(40, 30));
  TImageView& view = shown.view;
  const std::vector<double>& steps = TImageView::ZoomSteps();
  const auto one = std::find(steps.begin(), steps.end(), 1.0);
  ASSERT_NE(one, steps.end());
  EXPECT_EQ(view.Zoom(), 1);
  for (auto step = one + 1; step != steps.end(); ++step) {
    view.ZoomIn();
    EXPECT_DOUBLE_EQ(view.Zoom(), *step);
  }
  view.ZoomIn();
  EXPECT_DOUBLE_EQ(view.Zoom(), steps.back());
  view.ZoomActualSize();
  for (auto step = one; step != steps.begin(); --step) {
    view.ZoomOut();
    EXPECT_DOUBLE_EQ(view.Zoom(), *(step - 1));
  }
  view.ZoomOut();
  EXPECT_DOUBLE_EQ(view.Zoom(), steps.front());
}

TEST(ImageView, ZoomingAboutAPointKeepsThePixelUnderIt) {
  TShownView shown(Picture(2000, 1500));  // larger than the view at every zoom tried
  TImageView& view = shown.view;
  const QPoint anchor(70, 40);
  const std::optional<QPoint> before = view.PixelAt(anchor);
  ASSERT_TRUE(before);
  for (double zoom : {2.0, 8.0, 24.0, 1.0}) {
    view.ZoomAbout(zoom, anchor);
    EXPECT_EQ(view.PixelAt(anchor), before) << "at " << zoom;
  }
  // Reduced, a screen pixel covers 1 / zoom picture pixels: the point stays within them.
  view.ZoomAbout(0.25, anchor);
  const std::optional<QPoint> reduced = view.PixelAt(anchor);
  ASSERT_TRUE(reduced);
  EXPECT_LE((*reduced - *before).manhattanLength(), 2 * 4);
}

TEST(ImageView, ViewsThatShareARegionShowTheSamePixelAtTheSameZoom) {
  const TBitmap picture = Picture(500, 400);
  TShownView first(picture), second(picture);
  second.view.ShareRegionWith(first.view);
  first.view.ZoomAbout(4, QPoint(30, 30));
  EXPECT_EQ(second.view.Zoom(), 4);
  EXPECT_EQ(second.view.PixelAt(second.Middle()), first.view.PixelAt(first.Middle()));
  // Either way round: scrolling the second moves the first.
  second.view.horizontalScrollBar()->setValue(second.view.horizontalScrollBar()->value() + 120);
  EXPECT_EQ(first.view.PixelAt(first.Middle()), second.view.PixelAt(second.Middle()));
  first.view.ShowFromStart();
  EXPECT_EQ(second.view.Zoom(), 1);
}

}  // namespace
