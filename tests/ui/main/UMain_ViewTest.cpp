// The pages' image views as a user looks with them: zoom keys and wheel, fit, square pixels
// magnified and averaged ones reduced, the pixel grid and the pixel values.
#include <cmath>
#include <map>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "tests/support/MainWindowFixture.h"

namespace {

using namespace window_text;

class ViewTest : public TMainWindowFixture<>, public testing::Test {
public:
  void SetUp() override {
    ASSERT_TRUE(Show());
    ASSERT_TRUE(Activate());
  }

  void Key(Qt::Key key) { QTest::keyClick(&form, key, Qt::ControlModifier); }

  // One notch of the wheel (negative: towards the user) at `at` in the view's viewport.
  void Wheel(TImageView* view, QPoint at, int notches, Qt::KeyboardModifiers modifiers) {
    QWidget* viewport = view->viewport();
    QWidget* target = viewport->childAt(at) ? viewport->childAt(at) : viewport;
    const QPointF local = target->mapFrom(viewport, at);
    QWheelEvent wheel(local, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }

  // The picture pixel painted at viewport point `at` at whole zoom `zoom`, from where the view
  // puts the scaled picture.
  static QPoint PixelUnder(TImageView* view, QPoint at, int zoom) {
    const QPoint inPicture = at - view->widget()->pos();
    return QPoint(inPicture.x() / zoom, inPicture.y() / zoom);
  }

  TImageView* View() { return ViewOf(0); }
  QPoint Middle() { return View()->viewport()->rect().center(); }
  QImage Painted() { return View()->viewport()->grab().toImage(); }
};

const double StepsIn[] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};
const double StepsOut[] = {1.0 / 2,  1.0 / 3,  1.0 / 4,  1.0 / 6, 1.0 / 8,
                           1.0 / 12, 1.0 / 16, 1.0 / 24, 1.0 / 32};

TEST_F(ViewTest, KeysStepThroughTheFactorsAboutTheMiddle) {
  SetSource(RandomBitmap(400, 300, 1));
  const std::optional<QPoint> middle = View()->PixelAt(Middle());
  ASSERT_TRUE(middle);
  for (double zoom : StepsIn) {
    Key(Qt::Key_Plus);
    EXPECT_EQ(View()->Zoom(), zoom);
    EXPECT_EQ(PixelUnder(View(), Middle(), int(zoom)), *middle) << zoom;
  }
  Key(Qt::Key_Equal);  // the plus key unshifted
  EXPECT_EQ(View()->Zoom(), 64);
  Key(Qt::Key_0);
  EXPECT_EQ(View()->Zoom(), 1);
  EXPECT_EQ(View()->PixelAt(Middle()), middle);
  for (double zoom : StepsOut) {
    Key(Qt::Key_Minus);
    EXPECT_EQ(View()->Zoom(), zoom);
  }
  Key(Qt::Key_Minus);
  EXPECT_EQ(View()->Zoom(), 1.0 / 32);
  Key(Qt::Key_0);
  EXPECT_EQ(View()->Zoom(), 1);
}

TEST_F(ViewTest, BackToOneToOneIsTheStartExactly) {
  SetSource(RandomBitmap(500, 700, 2));
  QScrollBar* across = View()->horizontalScrollBar();
  QScrollBar* down = View()->verticalScrollBar();
  const QPoint start(across->value(), down->value());
  Key(Qt::Key_Plus);
  Key(Qt::Key_Plus);
  Key(Qt::Key_0);
  EXPECT_EQ(QPoint(across->value(), down->value()), start);
  EXPECT_EQ(start, QPoint(across->maximum() / 2, down->maximum() / 2));
}

TEST_F(ViewTest, TheWheelZoomsAboutThePixelUnderTheMouse) {
  SetSource(RandomBitmap(600, 500, 3));
  const QPoint mouse = Middle() + QPoint(-50, 37);
  const QPoint pixel = PixelUnder(View(), mouse, 1);
  for (double zoom : StepsIn) {
    Wheel(View(), mouse, 1, Qt::ControlModifier);
    ASSERT_EQ(View()->Zoom(), zoom);
    EXPECT_EQ(PixelUnder(View(), mouse, int(zoom)), pixel) << zoom;
    EXPECT_EQ(View()->PixelAt(mouse), pixel);
  }
  for (auto zoom = std::rbegin(StepsIn) + 1; zoom != std::rend(StepsIn); ++zoom) {
    Wheel(View(), mouse, -1, Qt::ControlModifier);
    ASSERT_EQ(View()->Zoom(), *zoom);
    EXPECT_EQ(PixelUnder(View(), mouse, int(*zoom)), pixel) << *zoom;
  }
  Wheel(View(), mouse, -1, Qt::NoModifier);  // without Ctrl the wheel scrolls
  EXPECT_EQ(View()->Zoom(), 2);
}

TEST_F(ViewTest, FitShowsTheWholePictureCentred) {
  struct TFitCase {
    const char* Name;
    int Width, Height;
    void (*Fit)(ViewTest&);
  };
  const TFitCase cases[] = {
      {"LargeByKey", 3000, 2000, [](ViewTest& t) { t.Key(Qt::Key_9); }},
      {"TallByMiddleDoubleClick", 300, 4000,
       [](ViewTest& t) {
         QTest::mouseDClick(t.View()->viewport(), Qt::MiddleButton, Qt::NoModifier, t.Middle());
       }},
      {"SpeckMagnified", 4, 2, [](ViewTest& t) { t.Key(Qt::Key_9); }},
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetSource(RandomBitmap(c.Width, c.Height, 4));
    Key(Qt::Key_0);
    c.Fit(*this);
    QCoreApplication::processEvents();
    EXPECT_FALSE(View()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(View()->verticalScrollBar()->isVisible());
    const QRect shown = View()->viewport()->rect();
    const QRect picture = View()->widget()->geometry();
    EXPECT_TRUE(shown.contains(picture)) << picture.x() << "," << picture.y();
    // As large as it fits, up to the largest step.
    EXPECT_TRUE(picture.width() == shown.width() || picture.height() == shown.height() ||
                View()->Zoom() == 64);
    EXPECT_LE(std::abs(picture.left() - (shown.right() - picture.right())), 1);
    EXPECT_LE(std::abs(picture.top() - (shown.bottom() - picture.bottom())), 1);
  }
}

// A 2 x 2 checkerboard of black and white pixels.
TBitmap Checkerboard(int width, int height) {
  TBitmap board(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetGray(board, x, y, (x + y) % 2 ? 255 : 0);
  return board;
}

TEST_F(ViewTest, MagnifiedPixelsAreSquaresAndReducedOnesAverages) {
  SetSource(Checkerboard(600, 600));
  Key(Qt::Key_Minus);  // 1/2: each shown pixel averages two black and two white
  QImage painted = Painted();
  for (const QPoint at : {Middle(), Middle() + QPoint(5, 3)})
    EXPECT_EQ(painted.pixelColor(at), QColor(128, 128, 128));

  Key(Qt::Key_0);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Plus);  // 4x
  painted = Painted();
  const QPoint pixel = PixelUnder(View(), Middle(), 4);
  const QPoint corner = View()->widget()->pos() + pixel * 4;
  const QColor colour = (pixel.x() + pixel.y()) % 2 ? Qt::white : Qt::black;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 4; ++dx)
      EXPECT_EQ(painted.pixelColor(corner + QPoint(dx, dy)), colour) << dx << "," << dy;
  EXPECT_NE(painted.pixelColor(corner + QPoint(4, 0)), colour);
}

TEST_F(ViewTest, AGridPartsThePixelsFromEightTimes) {
  SetSource(FlatBitmap(200, 200, 255));
  for (const auto& [zoom, grid] : {std::pair{6, false}, std::pair{8, true}, std::pair{16, true}}) {
    SCOPED_TRACE(zoom);
    for (int step = 0; step < 12 && View()->Zoom() < zoom; ++step) Key(Qt::Key_Plus);
    const QImage painted = Painted();
    const QPoint corner = View()->widget()->pos() + PixelUnder(View(), Middle(), zoom) * zoom;
    const QColor inside = painted.pixelColor(corner + QPoint(zoom / 2, zoom / 2));
    EXPECT_EQ(inside, Qt::white);
    for (const QPoint edge : {corner + QPoint(0, zoom / 2), corner + QPoint(zoom / 2, 0)})
      EXPECT_EQ(painted.pixelColor(edge) != Qt::white, grid);
  }
}

// The number 0..255 written in `area` of `image`, read back: the one whose drawing, in the
// view's font at a quarter of the pixel's size, centred in an area of that size, in `ink`
// on `background`, differs least from what is there (give or take a pixel either way).
int ReadNumber(const QImage& image, QRect area, int cell, const QFont& viewFont, QColor background,
               QColor ink) {
  QFont font = viewFont;
  font.setPixelSize(cell / 4);
  int best = -1;
  long long bestDistance = 0;
  for (int value = 0; value < 256; ++value) {
    QImage drawn(area.size() + QSize(2, 2), QImage::Format_RGB32);
    drawn.fill(background);
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(QPoint(1, 1), area.size()), Qt::AlignCenter, QString::number(value));
    painter.end();
    for (int dy = 0; dy <= 2; ++dy)
      for (int dx = 0; dx <= 2; ++dx) {
        long long distance = 0;
        for (int y = 0; y < area.height(); ++y)
          for (int x = 0; x < area.width(); ++x)
            distance += std::abs(qGray(image.pixel(area.left() + x, area.top() + y)) -
                                 qGray(drawn.pixel(x + dx, y + dy)));
        if (best < 0 || distance < bestDistance) best = value, bestDistance = distance;
      }
  }
  return best;
}

TEST_F(ViewTest, FromThirtyTwoTimesEachPixelShowsItsValue) {
  struct TValueCase {
    const char* Name;
    bool Gray;  // the whole picture grey
    std::array<std::uint8_t, 3> Bgr;
    QStringList Lines;
    QColor Ink;
  };
  const TValueCase cases[] = {
      {"ColourOnLight", false, {200, 150, 100}, {"100", "150", "200"}, Qt::black},
      {"ColourOnDark", false, {7, 0, 90}, {"90", "0", "7"}, Qt::white},
      {"GrayOnDark", true, {40, 40, 40}, {"40"}, Qt::white},
      {"GrayOnLight", true, {231, 231, 231}, {"231"}, Qt::black},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap picture = c.Gray ? FlatBitmap(400, 300, 128) : RandomBitmap(400, 300, 5);
    SetSource(picture);
    Key(Qt::Key_0);
    // Wheel in on the pixel under the mouse until 32x, which keeps it there.
    const QPoint mouse = Middle() + QPoint(-17, 9);
    const QPoint chosen = PixelUnder(View(), mouse, 1);
    SetPixel(picture, chosen.x(), chosen.y(), c.Bgr[0], c.Bgr[1], c.Bgr[2]);
    SetPixel(picture, chosen.x() + 1, chosen.y(), 255 - c.Bgr[0], 255 - c.Bgr[1], 255 - c.Bgr[2]);
    SetSource(picture);
    for (int step = 0; step < 12 && View()->Zoom() < 32; ++step)
      Wheel(View(), mouse, 1, Qt::ControlModifier);
    ASSERT_EQ(View()->Zoom(), 32);
    const QImage painted = Painted();
    const QPoint pixel = PixelUnder(View(), mouse, 32);
    ASSERT_EQ(pixel, chosen);
    const QRect cell(View()->widget()->pos() + pixel * 32, QSize(32, 32));
    const QColor colour(c.Bgr[2], c.Bgr[1], c.Bgr[0]);
    // One number in the pixel, or three, each in its third; the grid line on the pixel's
    // first row and column left out.
    const int lines = int(c.Lines.size());
    const int third = 32 / 3;
    for (int line = 0; line < lines; ++line) {
      const QRect area = lines == 1
                             ? cell.adjusted(1, 1, 0, 0)
                             : QRect(cell.left() + 1, cell.top() + 1 + line * third, 31, third);
      EXPECT_EQ(ReadNumber(painted, area, 32, View()->font(), colour, c.Ink), c.Lines[line].toInt())
          << line;
    }
    // In the colour that reads: the pixel nearest the ink at least halfway to it from the pixel.
    int nearest = 255;
    for (int y = cell.top() + 1; y <= cell.bottom(); ++y)
      for (int x = cell.left() + 1; x <= cell.right(); ++x)
        nearest = std::min(nearest, std::abs(qGray(painted.pixel(x, y)) - qGray(c.Ink.rgb())));
    EXPECT_LT(2 * nearest, std::abs(qGray(colour.rgb()) - qGray(c.Ink.rgb())));
  }
}

TEST_F(ViewTest, ThePixelTipNamesTheZoom) {
  SetSource(RandomBitmap(40, 30, 6));
  Key(Qt::Key_Plus);
  Key(Qt::Key_Plus);
  const QPoint at = View()->widget()->pos() + QPoint(3 * 5 + 1, 3 * 4 + 2);
  QHelpEvent hover(QEvent::ToolTip, at - View()->widget()->pos(),
                   View()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(View()->widget(), &hover);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("X = 5, Y = 4\n")));
  EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("\n缩放 = 300%")));
}

TEST_F(ViewTest, ViewsReportThePixelUnderTheMouse) {
  SetSource(RandomBitmap(40, 30, 7));
  Key(Qt::Key_Plus);
  QList<QPoint> hovered;
  QObject::connect(View(), &TImageView::PixelHovered, [&](QPoint p) { hovered << p; });
  QTest::mouseMove(View()->widget(), QPoint(2 * 9 + 1, 2 * 3));
  EXPECT_EQ(hovered, QList<QPoint>{QPoint(9, 3)});
}

// --- the same region on every page; before and after ---------------------------------------

// The picture pixel at the middle of each view, with its zoom.
struct TLook {
  double Zoom;
  std::optional<QPoint> Middle;
  bool operator==(const TLook&) const = default;
};
TLook LookOf(TImageView* view) {
  const QSize shown = view->viewport()->size();
  return {view->Zoom(), view->PixelAt(QPoint(shown.width() / 2, shown.height() / 2))};
}
std::ostream& operator<<(std::ostream& out, const TLook& look) {
  out << look.Zoom << "x at ";
  if (!look.Middle) return out << "nothing";
  return out << look.Middle->x() << "," << look.Middle->y();
}

// The colour of picture pixel `pixel`.
QColor ColourOf(const TBitmap& picture, QPoint pixel) {
  const std::uint8_t* p = picture.ScanLine(pixel.y()) + 3 * pixel.x();
  return QColor(p[2], p[1], p[0]);
}

// Whether `view` paints `picture` at every one of a few points across it.
::testing::AssertionResult Paints(TImageView* view, const TBitmap& picture) {
  const QImage painted = view->viewport()->grab().toImage();
  const QSize shown = view->viewport()->size();
  for (const QPoint at : {QPoint(shown.width() / 2, shown.height() / 2), QPoint(5, 7),
                          QPoint(shown.width() - 6, shown.height() - 9)}) {
    const std::optional<QPoint> pixel = view->PixelAt(at);
    if (!pixel) return ::testing::AssertionFailure() << "no picture at " << at.x() << "," << at.y();
    if (painted.pixelColor(at) != ColourOf(picture, *pixel))
      return ::testing::AssertionFailure() << "another pixel at " << at.x() << "," << at.y();
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ViewTest, EveryPageShowsTheSameRegion) {
  SetSource(RandomBitmap(900, 700, 8));
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");  // page 2, made from the grey page
  Pages()->setCurrentIndex(1);
  Wheel(ViewOf(1), QPoint(40, 50), 2, Qt::ControlModifier);  // 3x about a point off the middle
  ViewOf(1)->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QCoreApplication::processEvents();
  const TLook look = LookOf(ViewOf(1));
  EXPECT_EQ(look.Zoom, 3);
  for (int index : {0, 2, 1}) {
    Pages()->setCurrentIndex(index);
    QCoreApplication::processEvents();
    EXPECT_EQ(LookOf(ViewOf(index)), look) << index;
  }
  // Zooming and scrolling another page moves them all.
  Pages()->setCurrentIndex(2);
  Key(Qt::Key_Minus);
  ViewOf(2)->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  const TLook moved = LookOf(ViewOf(2));
  EXPECT_EQ(moved.Zoom, 2);
  EXPECT_NE(moved, look);
  // A new page starts where the others are.
  Click("SpeedButtonGray");
  EXPECT_EQ(Pages()->currentIndex(), 3);
  for (int index : {3, 0}) {
    Pages()->setCurrentIndex(index);
    QCoreApplication::processEvents();
    EXPECT_EQ(LookOf(ViewOf(index)), moved) << index;
  }
}

TEST_F(ViewTest, ANewPictureStartsCentredAndUnscaled) {
  SetSource(RandomBitmap(900, 700, 9));
  Click("SpeedButtonGray");
  Key(Qt::Key_Plus);
  ViewOf(1)->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  Pages()->setCurrentIndex(0);
  SetSource(RandomBitmap(800, 600, 10));
  QScrollBar* across = View()->horizontalScrollBar();
  QScrollBar* down = View()->verticalScrollBar();
  EXPECT_EQ(View()->Zoom(), 1);
  EXPECT_EQ(QPoint(across->value(), down->value()),
            QPoint(across->maximum() / 2, down->maximum() / 2));
}

TEST_F(ViewTest, HoldingBackslashShowsThePageItWasMadeFrom) {
  SetSource(RandomBitmap(900, 700, 11));
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  Wheel(ViewOf(2), QPoint(60, 30), 3, Qt::ControlModifier);  // 4x
  for (int index : {2, 1}) {  // the equalised page shows the grey page, that one the source
    SCOPED_TRACE(index);
    Pages()->setCurrentIndex(index);
    QCoreApplication::processEvents();
    TImageView* view = ViewOf(index);
    const TLook look = LookOf(view);
    QTest::keyPress(&form, Qt::Key_Backslash);
    EXPECT_TRUE(Paints(view, PictureOf(index - 1)));
    EXPECT_EQ(LookOf(view), look);
    const auto* note = view->findChild<QLabel*>();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), Captions()[index - 1]);
    QTest::keyRelease(&form, Qt::Key_Backslash);
    EXPECT_TRUE(Paints(view, PictureOf(index)));
    EXPECT_NE(note->text(), Captions()[index - 1]);
  }
  // The source page was made from nothing: it stays as it is.
  Pages()->setCurrentIndex(0);
  QTest::keyPress(&form, Qt::Key_Backslash);
  EXPECT_TRUE(Paints(View(), PictureOf(0)));
  QTest::keyRelease(&form, Qt::Key_Backslash);
}

TEST_F(ViewTest, CtrlBackslashPutsTheInputBesideTheResult) {
  SetSource(RandomBitmap(900, 700, 12));
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  Key(Qt::Key_Plus);
  QTest::keyClick(&form, Qt::Key_Backslash, Qt::ControlModifier);
  QCoreApplication::processEvents();
  TImageView* result = ViewOf(2);
  auto* input = Page(2)->findChild<TImageView*>(QStringLiteral("ImageMadeFrom"));
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->isVisible());
  EXPECT_LT(input->geometry().right(), result->geometry().left());
  EXPECT_LE(std::abs(input->width() - result->width()), 1);
  EXPECT_EQ(input->parentWidget(), result->parentWidget());  // inside the page's own panel
  EXPECT_EQ(LookOf(input), LookOf(result));
  EXPECT_TRUE(Paints(input, PictureOf(1)));
  EXPECT_TRUE(Paints(result, PictureOf(2)));
  // Locked together.
  input->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(LookOf(input), LookOf(result));
  // Every result page shows its own input; the source page has none.
  Pages()->setCurrentIndex(1);
  QCoreApplication::processEvents();
  auto* greyInput = Page(1)->findChild<TImageView*>(QStringLiteral("ImageMadeFrom"));
  ASSERT_NE(greyInput, nullptr);
  EXPECT_TRUE(Paints(greyInput, PictureOf(0)));
  QTest::keyClick(&form, Qt::Key_Backslash, Qt::ControlModifier);
  EXPECT_FALSE(greyInput->isVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(ViewOf(1)->width(), ViewOf(1)->parentWidget()->contentsRect().width());
}

TEST_F(ViewTest, EachHalfOfSideBySideNamesItsPage) {
  SetSource(RandomBitmap(300, 200, 13));
  Click("SpeedButtonGray");
  QTest::keyClick(&form, Qt::Key_Backslash, Qt::ControlModifier);
  const auto caption = [](TImageView* view) {
    const auto* label = view->findChild<QLabel*>();
    return label->isVisible() ? label->text() : QString();
  };
  auto* input = Page(1)->findChild<TImageView*>(QStringLiteral("ImageMadeFrom"));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(caption(input), Source);
  EXPECT_EQ(caption(ViewOf(1)), Source + Gray);
  QTest::keyClick(&form, Qt::Key_Backslash, Qt::ControlModifier);
  EXPECT_EQ(caption(ViewOf(1)), QString());
}

// Every control the window shows, and where.
std::map<const QWidget*, std::string> Face(QWidget& form) {
  std::map<const QWidget*, std::string> face;
  for (const QWidget* widget : form.findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    const QRect g = widget->geometry();
    face[widget] = QStringLiteral("%1 in %2 at %3,%4 %5x%6")
                       .arg(widget->objectName(), widget->parentWidget()->objectName())
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .toStdString();
  }
  return face;
}

TEST_F(ViewTest, FElevenShowsThePictureAloneFullScreenAndEscapeBringsTheWindowBack) {
  SetSource(RandomBitmap(900, 900, 14));
  Click("SpeedButtonGray");
  QCoreApplication::processEvents();
  const auto face = Face(form);
  const QRect window = form.geometry();
  QTest::keyClick(&form, Qt::Key_F11);
  QTRY_VERIFY(form.isFullScreen());
  auto* stage = Find<QWidget>("FullScreenStage");
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->geometry(), form.rect());
  const auto onStage = [&](int page) {
    TImageView* view = ViewOf(page);
    return stage->isAncestorOf(view) && view->isVisible() &&
           view->parentWidget()->geometry() == stage->rect();
  };
  auto* caption = Find<QLabel>("FullScreenCaption");
  EXPECT_TRUE(onStage(1));
  EXPECT_EQ(caption->text(), Source + Gray);
  // The window's keys work on it: zoom, before and after, the pages.
  Key(Qt::Key_Plus);
  EXPECT_EQ(ViewOf(1)->Zoom(), 2);
  QTest::keyPress(&form, Qt::Key_Backslash);
  EXPECT_TRUE(Paints(ViewOf(1), PictureOf(0)));
  QTest::keyRelease(&form, Qt::Key_Backslash);
  QTest::keyClick(&form, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Pages()->currentIndex(), 0);
  EXPECT_TRUE(onStage(0));
  EXPECT_FALSE(stage->isAncestorOf(ViewOf(1)));
  EXPECT_EQ(caption->text(), Source);
  QTest::keyClick(&form, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(onStage(1));
  // The caption fades, and comes back with the mouse.
  auto* opacity = static_cast<QGraphicsOpacityEffect*>(caption->graphicsEffect());
  QTRY_COMPARE_WITH_TIMEOUT(opacity->opacity(), 0.0, 4000);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5),
                   ViewOf(1)->widget()->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(ViewOf(1)->widget(), &move);
  EXPECT_EQ(opacity->opacity(), 1.0);

  // A page closed there gives way to the next.
  Click("SpeedButtonEquil");
  EXPECT_TRUE(onStage(2));
  dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
  Key(Qt::Key_W);
  QTRY_VERIFY(onStage(1));
  EXPECT_EQ(Pages()->count(), 2);

  QTest::keyClick(&form, Qt::Key_Escape);
  QTRY_VERIFY(!form.isFullScreen());
  QTRY_COMPARE(form.geometry(), window);
  EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("FullScreenStage")), nullptr);
  Key(Qt::Key_0);
  QTRY_VERIFY(!ViewOf(1)->findChild<QLabel*>()->isVisible());  // the zoom factor shown a moment
  EXPECT_EQ(Face(form), face);
  // Escape is the window's own again.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isFullScreen());
}

}  // namespace
