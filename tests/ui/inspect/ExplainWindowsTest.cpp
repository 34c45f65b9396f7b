// The pixel inspector and the histogram window in the real window: opened by their keys, fed
// by the mouse over the pages, saying what the pages hold.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <random>

#include "imaging/Equalize.h"
#include "imaging/Explain.h"
#include "imaging/PointTable.h"
#include "imaging/Presets.h"
#include "imaging/Stretch.h"
#include "platform/files/BitmapImage.h"
#include "platform/files/PictureFile.h"
#include "platform/pages/PageCommand.h"
#include "platform/services/InterfaceScale.h"
#include "platform/widgets/HistogramChart.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/inspect/UHistogram.h"
#include "ui/inspect/UInspect.h"
#include "ui/inspect/UPointTable.h"
#include "ui/main/ExplainController.h"

namespace {

using namespace window_text;

class ExplainWindowsTest : public TMainWindowFixture<>, public testing::Test {
public:
  void SetUp() override { ASSERT_TRUE(Show()); }
  void TearDown() override { EXPECT_TRUE(dialogs.AllConsumed()); }

  // Shortcuts reach only the active window; a dialog may just have closed.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    EXPECT_TRUE(Activate());
    QTest::keyClick(&form, Qt::Key(key), modifiers);
  }
  // The key is pressed before the search because the window is opened by it. Tests call this once
  // and keep the pointer.
  TInspectorWindow* Inspector() {
    Key(Qt::Key_I);
    return Find<TInspectorWindow>("InspectorWindow");
  }
  THistogramWindow* HistogramWindow() {
    Key(Qt::Key_H);
    return Find<THistogramWindow>("HistogramWindow");
  }
  // The widget inside the page's scroll view. The tests use its coordinates directly as picture
  // pixels, so a mouse position of 5,6 means pixel 5,6.
  QWidget* Canvas(int page) { return ViewOf(page)->widget(); }
  void Hover(int page, QPoint pixel) { QTest::mouseMove(Canvas(page), pixel); }

  static QString ResultLine(const TBitmap& picture, QPoint pixel) {
    // A pixel takes three bytes in the order blue, green, red: pixel 5,6 starts 15 bytes into row
    // 6.
    const std::uint8_t* p = picture.ScanLine(pixel.y()) + 3 * pixel.x();
    return QStringLiteral("结果 B G R = %1 %2 %3").arg(p[0]).arg(p[1]).arg(p[2]);
  }

  // The sides differ, so swapped coordinates show up. The picture has 29 * 23 = 667 pixels, the
  // total used in the histogram test.
  const TBitmap source = RandomBitmap(29, 23, 5);
};

// One way to make a page, with a phrase that its explanation must contain for at least one of the
// inspected pixels.
struct TInspectCase {
  const char* Name;
  std::function<void(ExplainWindowsTest&)> Make;  // adds the page to inspect, from the source
  QString Says;
};

const TInspectCase InspectCases[] = {
    // Made while the equalised page was active, computed from the source.
    {"Gray",
     [](ExplainWindowsTest& t) {
       t.Click("SpeedButtonEquil");
       t.Click("SpeedButtonGray");
     },
     QStringLiteral("灰度变换：源图中同一位置的像素")},
    {"Equalise", [](ExplainWindowsTest& t) { t.Click("SpeedButtonEquil"); },
     QStringLiteral("累计比例 cumulative[")},
    {"Stretch", [](ExplainWindowsTest& t) { t.Stretch(60, 200, 40, 30); },
     QStringLiteral("线性拉伸：(R1,S1) = (60,200)，(R2,S2) = (40,30)")},
    {"Sharpen",
     [](ExplainWindowsTest& t) {
       // A negative weight makes the divisor n * n.
       t.Filter("平滑", MatrixOf(3, {0, -1, 0, -1, 5, -1, 0, -1, 0}));
     },
     QStringLiteral("除数 = n·n = 9，因为有负权值")},
    {"Median7", [](ExplainWindowsTest& t) { t.Filter("中值", *PresetMatrix(PresetTypeMedian, 7)); },
     QStringLiteral("中值 7×7：模板选中 13 个样本")},
};

// ExplainWindowsTest is already a testing::Test, so the parameter comes through the interface
// alone.
class InspectTest : public ExplainWindowsTest, public testing::WithParamInterface<TInspectCase> {};

TEST_P(InspectTest, FollowsTheMouseAndGivesThePagesPixel) {
  SetSource(source);
  // The operation leaves its result page active, so the page index below must be read after it.
  GetParam().Make(*this);
  TInspectorWindow* inspector = Inspector();
  ASSERT_TRUE(inspector->isVisible());
  const int page = Pages()->currentIndex();
  const TBitmap& picture = PictureOf(page);
  // A fixed seed gives the same 40 pixels on every run, so a failure can be repeated.
  std::mt19937 random(3);
  // The result line is demanded for every pixel, the phrase only once over all of them, because
  // the explanation can differ from pixel to pixel.
  bool said = false;
  for (int i = 0; i < 40; ++i) {
    const QPoint pixel(int(random() % 29), int(random() % 23));
    Hover(page, pixel);
    ASSERT_EQ(inspector->Pixel(), pixel);
    ASSERT_FALSE(inspector->Pinned());
    const QString text = inspector->Text();
    EXPECT_TRUE(text.contains(ResultLine(picture, pixel))) << text.toStdString();
    said = said || text.contains(GetParam().Says);
  }
  EXPECT_TRUE(said) << GetParam().Says.toStdString();
}

// The names end up in the test names, where GoogleTest allows only letters, digits and
// underscores; this is why Name is plain ASCII.
INSTANTIATE_TEST_SUITE_P(Pages, InspectTest, testing::ValuesIn(InspectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ExplainWindowsTest, AClickPinsThePixelArrowsNudgeItAndStepsWalkBackToTheSource) {
  SetSource(source);
  Click("SpeedButtonEquil");
  Filter("模糊", *PresetMatrix(PresetTypeBlur, 3));
  TInspectorWindow* inspector = Inspector();
  QTest::mouseClick(Canvas(2), Qt::LeftButton, {}, QPoint(5, 6));
  ASSERT_TRUE(inspector->Pinned());
  Hover(2, QPoint(9, 9));
  EXPECT_EQ(inspector->Pixel(), QPoint(5, 6));
  QTest::keyClick(inspector, Qt::Key_Right);
  QTest::keyClick(inspector, Qt::Key_Down);
  ASSERT_EQ(inspector->Pixel(), QPoint(6, 7));
  EXPECT_TRUE(inspector->Text().contains(QStringLiteral("加权平均 3×3")));
  EXPECT_TRUE(inspector->Text().contains(ResultLine(PictureOf(2), {6, 7})));

  auto* back = Find<QPushButton>("InspectorBack");
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(inspector->ShownPage(), form.RecordOfPage(Page(1)));
  EXPECT_EQ(Pages()->currentIndex(), 1);  // the page walked back to comes to the front
  EXPECT_TRUE(inspector->Text().contains(QStringLiteral("直方图均衡")));
  EXPECT_TRUE(inspector->Text().contains(ResultLine(PictureOf(1), {6, 7})));
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(inspector->ShownPage(), form.RecordOfPage(Page(0)));
  EXPECT_TRUE(inspector->Text().contains(QStringLiteral("源图：从文件读入的像素")));
  EXPECT_FALSE(back->isEnabled());
  QTest::mouseClick(Find<QPushButton>("InspectorForward"), Qt::LeftButton);
  EXPECT_EQ(inspector->ShownPage(), form.RecordOfPage(Page(1)));

  QTest::mouseClick(Find<QPushButton>("InspectorFollow"), Qt::LeftButton);
  Pages()->setCurrentIndex(2);
  Hover(2, QPoint(10, 9));
  EXPECT_FALSE(inspector->Pinned());
  EXPECT_EQ(inspector->Pixel(), QPoint(10, 9));
  EXPECT_EQ(inspector->ShownPage(), form.RecordOfPage(Page(2)));
}

// The inspector, walked back, and the histogram window name closed pages without keeping
// them: once the pages are closed their pictures are freed, and the inspector says the page
// it showed is closed.
TEST_F(ExplainWindowsTest, ClosedPagesAreFreedWhileTheToolWindowsNamedThem) {
  SetSource(source);
  Click("SpeedButtonEquil");
  Filter("模糊", *PresetMatrix(PresetTypeBlur, 3));
  TInspectorWindow* inspector = Inspector();
  HistogramWindow();
  QTest::mouseClick(Canvas(2), Qt::LeftButton, {}, QPoint(5, 6));
  QTest::mouseClick(Find<QPushButton>("InspectorBack"), Qt::LeftButton);
  ASSERT_EQ(inspector->ShownPage(), form.RecordOfPage(Page(1)));
  const std::weak_ptr<const TPageRecord> equalised = form.RecordOfPage(Page(1));
  const std::weak_ptr<const TPageRecord> blurred = form.RecordOfPage(Page(2));
  const std::weak_ptr<const TBitmap> pixels = form.RecordOfPage(Page(2))->Picture;

  for (const int page : {2, 1}) {
    Pages()->setCurrentIndex(page);
    dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
    Click("SpeedButtonClose");
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(equalised.expired());
  EXPECT_TRUE(blurred.expired());
  EXPECT_TRUE(pixels.expired());
  EXPECT_EQ(inspector->ShownPage(), nullptr);
  QTest::keyClick(inspector, Qt::Key_Right);
  EXPECT_EQ(inspector->Text(), QStringLiteral("这一页已关闭。"));
}

// Walked back into a chain of closed pages, the inspector shows the closed page an open one
// read, then stops: the page that one read has gone with its picture.
TEST_F(ExplainWindowsTest, TheWalkBackStopsWhereClosedPagesTookTheirPictures) {
  SetSource(source);
  for (int i = 0; i < 3; ++i) Click("SpeedButtonEquil");
  for (const int page : {1, 1}) {
    Pages()->setCurrentIndex(page);
    dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
    Click("SpeedButtonClose");
  }
  TInspectorWindow* inspector = Inspector();
  QTest::mouseClick(Canvas(1), Qt::LeftButton, {}, QPoint(5, 6));
  auto* back = Find<QPushButton>("InspectorBack");
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(inspector->ShownPage(), form.RecordOfPage(Page(1))->MadeFrom);
  EXPECT_EQ(inspector->Text(), QStringLiteral("这一页读的那一页已关闭。"));
  EXPECT_FALSE(back->isEnabled());
  QTest::mouseClick(Find<QPushButton>("InspectorForward"), Qt::LeftButton);
  EXPECT_TRUE(inspector->Text().contains(QStringLiteral("直方图均衡")));
}

// The arrow keys over a picture with the keyboard focus: they nudge the inspector's pinned
// pixel, and scroll the view when nothing is pinned.
TEST_F(ExplainWindowsTest, AfterAPinClickTheArrowKeysNudgeThePixelElseTheyScroll) {
  SetSource(RandomBitmap(1500, 1200, 7));  // larger than the view: it scrolls
  const struct {
    const char* Name;
    bool Inspector;
    bool Follow;  // "跟随鼠标" after the pin
    bool Nudges;
  } cases[] = {
      {"pinned", true, false, true},
      {"following again", true, true, false},
      {"no inspector", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInspectorWindow* inspector = Inspector();
    if (!c.Inspector) inspector->close();
    QTest::mouseClick(Canvas(0), Qt::LeftButton, {}, QPoint(700, 600));
    if (c.Follow) QTest::mouseClick(Find<QPushButton>("InspectorFollow"), Qt::LeftButton);
    EXPECT_TRUE(Activate());
    ASSERT_EQ(QApplication::focusWidget(), ViewOf(0));
    const QPoint pixel = inspector->Pixel();
    const int scrolled = ViewOf(0)->horizontalScrollBar()->value();
    QTest::keyClick(ViewOf(0), Qt::Key_Right);
    QTest::keyClick(ViewOf(0), Qt::Key_Down);
    EXPECT_EQ(inspector->Pixel(), c.Nudges ? pixel + QPoint(1, 1) : pixel);
    EXPECT_EQ(ViewOf(0)->horizontalScrollBar()->value() == scrolled, c.Nudges);
    if (c.Nudges) {
      EXPECT_TRUE(inspector->Text().startsWith(QStringLiteral("像素 (701, 601)")));
    }
  }
}

// A border pixel is copied from the page the filter read, named by its caption while it is
// open; a grey page's grids are one block.
TEST_F(ExplainWindowsTest, ABorderPixelNamesThePageItIsCopiedFrom) {
  SetSource(source);
  Click("SpeedButtonGray");
  Filter("模糊", *PresetMatrix(PresetTypeBlur, 3));
  TInspectorWindow* inspector = Inspector();
  QTest::mouseClick(Canvas(2), Qt::LeftButton, {}, QPoint(0, 3));
  EXPECT_TRUE(
      inspector->Text().contains(QStringLiteral("边框带（h = 1）：从“%1”复制").arg(Source + Gray)))
      << inspector->Text().toStdString();
  QTest::mouseClick(Canvas(2), Qt::LeftButton, {}, QPoint(4, 3));
  EXPECT_TRUE(inspector->Text().contains(QStringLiteral("\nR = G = B：邻域 × 模板 = 乘积")))
      << inspector->Text().toStdString();
  EXPECT_FALSE(inspector->Text().contains(QStringLiteral("蓝：")));

  // Its input closed, the page is the input page.
  Pages()->setCurrentIndex(1);
  dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
  Click("SpeedButtonClose");
  QTest::mouseClick(Canvas(1), Qt::LeftButton, {}, QPoint(0, 3));
  EXPECT_TRUE(inspector->Text().contains(QStringLiteral("边框带（h = 1）：从输入页复制")))
      << inspector->Text().toStdString();
}

// The grid rows of a computation: lines four spaces in that go on with a number or a space.
QStringList GridRows(const QString& text) {
  QStringList rows;
  for (const QString& line : text.split(u'\n'))
    if (line.startsWith(QStringLiteral("    ")) && line.size() > 4 &&
        (line[4].isDigit() || line[4] == u' ' || line[4] == u'-'))
      rows << line;
  return rows;
}

TEST_F(ExplainWindowsTest, TheComputationCopiesAsPlainTextWithItsGridsAligned) {
  SetSource(source);
  TInspectorWindow* inspector = Inspector();
  for (const char* type : {"平滑", "中值"}) {
    SCOPED_TRACE(type);
    Pages()->setCurrentIndex(0);
    Filter(type, MatrixOf(5, {1, -2, 3,  0, 1, 20, 1, -300, 1, 1, 0, 1, 4000,
                              1, 0,  -1, 1, 1, 1,  1, 0,    7, 1, 1, 1}));
    const int page = Pages()->currentIndex();
    QTest::mouseClick(Canvas(page), Qt::LeftButton, {}, QPoint(12, 11));
    ASSERT_TRUE(inspector->Pinned());

    QApplication::clipboard()->clear();
    QTest::keyClick(inspector, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(inspector, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), inspector->Text());

    QApplication::clipboard()->clear();
    QTest::mouseClick(Find<QPushButton>("InspectorCopy"), Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(Pages()->tabText(page))) << copied.toStdString();
    EXPECT_TRUE(copied.endsWith(inspector->Text()));
    // Three channels of five rows each; every row of a grid as wide as the others, in
    // characters of one column each.
    const QStringList rows = GridRows(copied);
    ASSERT_EQ(rows.size(), 15) << copied.toStdString();
    for (int grid = 0; grid < 3; ++grid)
      for (int r = 0; r < 5; ++r) {
        const QString& row = rows[grid * 5 + r];
        EXPECT_EQ(row.size(), rows[grid * 5].size()) << row.toStdString();
        for (const QChar c : row) EXPECT_LT(c.unicode(), 0x80) << row.toStdString();
      }
  }
}

TEST_F(ExplainWindowsTest, AGrayPageWalksBackToTheSourceItRead) {
  SetSource(source);
  Click("SpeedButtonEquil");
  Click("SpeedButtonGray");
  TInspectorWindow* inspector = Inspector();
  QTest::mouseClick(Canvas(2), Qt::LeftButton, {}, QPoint(1, 2));
  QTest::mouseClick(Find<QPushButton>("InspectorBack"), Qt::LeftButton);
  EXPECT_EQ(inspector->ShownPage(), form.RecordOfPage(Page(0)));
}

// Dark on the left, light on the right: the frame is white on the one and black on the other.
TBitmap HalfDark(int width, int height) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) picture.ScanLine(y)[3 * x + c] = x < width / 2 ? 20 : 230;
  return picture;
}

// The colour of the frame drawn just outside `pixels` (picture pixels) at whole zoom `zoom`, or
// none if the four lines are not all of one colour.
std::optional<QColor> FrameColour(TImageView* view, QRect pixels, int zoom) {
  const QImage painted = view->widget()->grab().toImage();
  const QRect frame(pixels.topLeft() * zoom - QPoint(1, 1),
                    (pixels.bottomRight() + QPoint(1, 1)) * zoom);
  const QColor colour = painted.pixelColor(frame.topLeft());
  for (int x = frame.left(); x <= frame.right(); ++x)
    for (int y : {frame.top(), frame.bottom()})
      if (painted.pixelColor(x, y) != colour) return std::nullopt;
  for (int y = frame.top(); y <= frame.bottom(); ++y)
    for (int x : {frame.left(), frame.right()})
      if (painted.pixelColor(x, y) != colour) return std::nullopt;
  return colour;
}

TEST_F(ExplainWindowsTest, EveryPageFramesTheInspectedPixelAndTheBlockItsTemplateReads) {
  SetSource(HalfDark(40, 30));
  Filter("平滑", *PresetMatrix(PresetTypeSmooth, 3));
  for (int i = 0; i < 2; ++i) Key(Qt::Key_Plus, Qt::ControlModifier);  // 3x
  TInspectorWindow* inspector = Inspector();
  const int zoom = 3;
  const QRect pixel(5, 8, 1, 1);
  const QRect block(4, 7, 3, 3);
  Hover(1, QPoint(5, 8) * zoom + QPoint(1, 1));
  ASSERT_EQ(inspector->Pixel(), QPoint(5, 8));
  EXPECT_EQ(ViewOf(1)->Marks(), (std::vector<QRect>{pixel, block}));
  EXPECT_EQ(FrameColour(ViewOf(1), pixel, zoom), QColor(Qt::white));
  EXPECT_EQ(FrameColour(ViewOf(1), block, zoom), QColor(Qt::white));
  // The pixel itself is not painted over.
  EXPECT_EQ(ViewOf(1)->widget()->grab().toImage().pixelColor(QPoint(5, 8) * zoom + QPoint(1, 1)),
            QColor(20, 20, 20));

  // Pinned and nudged by the arrows onto the light half: every page, under the held backslash
  // too, frames it in black.
  QTest::mouseClick(Canvas(1), Qt::LeftButton, {}, QPoint(28, 8) * zoom);
  QTest::keyClick(inspector, Qt::Key_Right);
  const QRect nudged(29, 8, 1, 1);
  for (int page : {0, 1}) {
    Pages()->setCurrentIndex(page);
    QApplication::processEvents();
    EXPECT_EQ(FrameColour(ViewOf(page), nudged, zoom), QColor(Qt::black)) << page;
  }
  QTest::keyPress(&form, Qt::Key_Backslash);
  EXPECT_EQ(FrameColour(ViewOf(1), nudged, zoom), QColor(Qt::black));
  QTest::keyRelease(&form, Qt::Key_Backslash);

  // Walked back to the source, which has no template: the pixel alone, on the page named.
  QTest::mouseClick(Find<QPushButton>("InspectorBack"), Qt::LeftButton);
  EXPECT_EQ(Pages()->currentIndex(), 0);
  EXPECT_EQ(ViewOf(0)->Marks(), std::vector<QRect>{nudged});
  // A pixel of the border band is a copy: no block.
  QTest::mouseClick(Find<QPushButton>("InspectorForward"), Qt::LeftButton);
  QTest::mouseClick(Canvas(1), Qt::LeftButton, {}, QPoint(0, 3) * zoom);
  EXPECT_EQ(ViewOf(1)->Marks(), (std::vector<QRect>{QRect(0, 3, 1, 1)}));
  inspector->close();
  EXPECT_TRUE(ViewOf(1)->Marks().empty());
}

TEST_F(ExplainWindowsTest, ToolWindowsOpenClearOfThePagesThenWhereTheUserLeftThem) {
  QSettings().clear();
  const QRect pages(Pages()->mapToGlobal(QPoint(0, 0)), Pages()->size());
  const QRect screen = form.screen()->availableGeometry();
  TInspectorWindow* inspector = Inspector();
  THistogramWindow* histogram = HistogramWindow();
  for (QWidget* window : {static_cast<QWidget*>(inspector), static_cast<QWidget*>(histogram)}) {
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->objectName().toStdString();
    EXPECT_FALSE(window->frameGeometry().intersects(pages)) << window->objectName().toStdString();
  }
  // Moved, and its text made larger: the next run's window opens so.
  inspector->move(20, 30);
  const double textSize = inspector->font().pointSizeF();
  for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus})
    QTest::keyClick(inspector, key, Qt::ControlModifier);
  EXPECT_EQ(inspector->font().pointSizeF(), textSize + 1);
  {
    TForm1 next;
    next.show();
    TInspectorWindow* again = next.Explaining().ShowInspector();
    EXPECT_EQ(again->pos(), QPoint(20, 30));
    EXPECT_EQ(again->font().pointSizeF(), textSize + 1);
  }
  // A place off every screen is not used.
  QSettings().setValue(QStringLiteral("ToolWindows/InspectorWindow/position"),
                       screen.bottomRight() + QPoint(100, 100));
  TForm1 next;
  next.show();
  EXPECT_TRUE(screen.contains(next.Explaining().ShowInspector()->frameGeometry()));
  QSettings().clear();
}

// The histogram window's figures and curves, from the imaging code, for the page shown.
void ExpectShows(const THistogramWindow& window, const TBitmap& page, const TBitmap* input,
                 std::optional<TGrayTable> table) {
  // Counted afresh from the page's pixels, so the window is compared with the picture itself and
  // not with its own stored numbers.
  const THistogram counted = CountGrayLevels(page);
  EXPECT_EQ(window.Chart().PageHistogram().Count, counted.Count);
  const THistogramSummary summary = SummarizeHistogram(counted);
  // One side is widened before the multiplication, so the product is formed in 64 bits.
  EXPECT_EQ(window.Summary().Pixels, std::int64_t(page.Width()) * page.Height());
  EXPECT_EQ(window.Summary().AtOrBelow, summary.AtOrBelow);
  EXPECT_TRUE(
      window.SummaryText().contains(QStringLiteral("中位数 %1   众数 %2   最小 %3   最大 %4")
                                        .arg(summary.Median)
                                        .arg(summary.Mode)
                                        .arg(summary.Minimum)
                                        .arg(summary.Maximum)))
      << window.SummaryText().toStdString();
  EXPECT_TRUE(window.SummaryText().contains(QString::number(summary.Mean, 'f', 3)));
  // Pages computed level by level from another page show that input's histogram; a null input
  // means none may be shown. The check is fatal because the next step dereferences the value.
  ASSERT_EQ(window.Chart().InputHistogram().has_value(), input != nullptr);
  if (input) {
    EXPECT_EQ(window.Chart().InputHistogram()->Count, CountGrayLevels(*input).Count);
  }
  // Both sides are optional, so nullopt here requires that no curve is shown.
  EXPECT_EQ(window.Chart().Table(), table);
}

TEST_F(ExplainWindowsTest, TheHistogramWindowFollowsTheActivePage) {
  SetSource(source);
  THistogramWindow* window = HistogramWindow();
  ASSERT_TRUE(window->isVisible());
  ExpectShows(*window, source, nullptr, std::nullopt);
  Click("SpeedButtonGray");
  ExpectShows(*window, PictureOf(1), nullptr, std::nullopt);
  Click("SpeedButtonEquil");
  ExpectShows(*window, PictureOf(2), &PictureOf(1),
              BuildEqualizeTable(CountGrayLevels(PictureOf(1)), 29 * 23));
  Pages()->setCurrentIndex(0);
  Stretch(100, 50, 200, 220);
  ExpectShows(*window, PictureOf(3), &source, BuildStretchTable(100, 50, 200, 220));
  Pages()->setCurrentIndex(1);
  ExpectShows(*window, PictureOf(1), nullptr, std::nullopt);

  // The cursor reads the level under it. The move goes to the chart itself: on the offscreen
  // screen the window lies partly over the main window, which the offscreen cursor always
  // finds first.
  QWidget* chart = const_cast<THistogramChart*>(&window->Chart());
  Find<QCheckBox>("HistogramLog")->click();
  int x = 0;
  while (window->Chart().LevelAt(x) != 100) ++x;
  const QPoint at(x, chart->height() / 2);
  QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(chart, &move);
  const THistogramSummary summary = SummarizeHistogram(CountGrayLevels(PictureOf(1)));
  EXPECT_TRUE(window->CursorText().startsWith(QStringLiteral("灰度 100：计数 %1，累计 %2 / %3")
                                                  .arg(CountGrayLevels(PictureOf(1)).Count[100])
                                                  .arg(summary.AtOrBelow[100])
                                                  .arg(29 * 23)))
      << window->CursorText().toStdString();
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ExplainWindowsTest, TheHistogramWindowSavesAndCopiesItsFigureAndItsNumbers) {
  TPictureFolder folder;
  SetSource(source);
  Click("SpeedButtonEquil");
  THistogramWindow* window = HistogramWindow();
  const QSize size = window->Chart().size();
  const THistogramFigure& figure = window->Chart().Figure();
  ASSERT_TRUE(figure.Input && figure.Table);

  const QString png = folder.PathOf("figure.png"), svg = folder.PathOf("figure.SVG");
  for (const QString& path : {png, svg}) {
    dialogs.ExpectSaveFile(QStringLiteral("保存图像"), path);
    Find<QPushButton>("HistogramSaveFigure")->click();
  }
  const TBitmap saved = LoadPicture(png.toStdString());
  EXPECT_EQ(saved, FromQImage(HistogramFigureImage(figure, size, false)));
  EXPECT_EQ(QSize(saved.Width(), saved.Height()), size);
  // The legend names all three; the figure is not the plain page's.
  EXPECT_NE(saved, FromQImage(HistogramFigureImage({figure.Page, {}, {}}, size, false)));
  // An SVG document whose texts name the axes and the legend's entries (each cut into runs
  // of one script, the spaces dropped).
  QXmlStreamReader document(FileBytes(svg));
  QStringList texts;
  bool isSvg = false;
  while (!document.atEnd())
    if (document.readNext() == QXmlStreamReader::StartElement) {
      isSvg = isSvg || document.name() == u"svg";
      if (document.name() == u"text") texts << document.readElementText().trimmed();
    }
  EXPECT_FALSE(document.hasError()) << document.errorString().toStdString();
  EXPECT_TRUE(isSvg);
  const QString allText = texts.join(QString());
  for (const char* text : {"灰度级g", "像素数", "本页", "输入页", "变换表table[g]（右轴）"})
    EXPECT_TRUE(allText.contains(QString::fromUtf8(text))) << text << allText.toStdString();

  dialogs.ExpectSaveFile(QStringLiteral("保存数据"), folder.PathOf("data.csv"));
  Find<QPushButton>("HistogramSaveData")->click();
  EXPECT_EQ(FileBytes(folder.PathOf("data.csv")).toStdString(),
            CsvText(HistogramTable(figure.Page, figure.Input, figure.Table)));

  QApplication::clipboard()->clear();
  Find<QPushButton>("HistogramCopy")->click();
  EXPECT_EQ(FromQImage(QApplication::clipboard()->image()),
            FromQImage(HistogramFigureImage(figure, size, false)));
}

TEST_F(ExplainWindowsTest, TheTableButtonShowsAPointOperationsTableAndCopiesItAsCsv) {
  SetSource(source);
  THistogramWindow* window = HistogramWindow();
  auto* button = Find<QPushButton>("HistogramTable");
  EXPECT_FALSE(button->isEnabled());
  Click("SpeedButtonEquil");
  ASSERT_TRUE(button->isEnabled());
  button->click();
  auto* tableWindow = window->findChild<TPointTableWindow*>(QStringLiteral("PointTableWindow"));
  ASSERT_NE(tableWindow, nullptr);
  ASSERT_TRUE(tableWindow->isVisible());
  const TTextTable equalised = PointOperationTable(TEqualizeStep{}, CountGrayLevels(source));
  EXPECT_EQ(tableWindow->Table().Rows, equalised.Rows);
  ASSERT_EQ(tableWindow->Grid().rowCount(), 256);
  ASSERT_EQ(tableWindow->Grid().columnCount(), 5);
  EXPECT_EQ(tableWindow->Grid().item(200, 2)->text().toStdString(), equalised.Rows[200][2]);
  QApplication::clipboard()->clear();
  Find<QPushButton>("PointTableCopy")->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), CsvText(equalised));

  // The open table follows the page: a stretched page's, then none on the source page.
  Pages()->setCurrentIndex(0);
  EXPECT_FALSE(tableWindow->isVisible());
  button->click();
  EXPECT_FALSE(tableWindow->isVisible());
  Stretch(100, 50, 200, 220);
  button->click();
  EXPECT_EQ(tableWindow->Table().Rows,
            PointOperationTable(TStretchStep{100, 50, 200, 220}, CountGrayLevels(source)).Rows);
  EXPECT_EQ(tableWindow->Grid().columnCount(), 3);
}

TEST_F(ExplainWindowsTest, TheHistogramWindowPreviewsTheStretchAsItsDigitsAreTyped) {
  SetSource(source);
  Filter("中值", *PresetMatrix(PresetTypeMedian, 3));
  THistogramWindow* window = HistogramWindow();
  // A filtered page shows its input's histogram too.
  ExpectShows(*window, PictureOf(1), &source, std::nullopt);
  ClickHeader("PanelStrech");
  const auto type = [this](const char* edit, const char* digits) {
    auto* line = Find<QLineEdit>(edit);
    line->selectAll();
    QTest::keyClicks(line, QString::fromLatin1(digits));
  };
  type("EditS1", "40");
  type("EditR2", "180");
  type("EditS2", "250");
  for (const auto& [digits, r1] : {std::pair{"1", 1}, std::pair{"12", 12}, std::pair{"120", 120}}) {
    type("EditR1", digits);
    const std::optional<TStretchPreview>& preview = window->Chart().StretchPreview();
    ASSERT_TRUE(preview) << digits;
    EXPECT_EQ(std::tuple(preview->R1, preview->S1, preview->R2, preview->S2),
              std::tuple(r1, 40, 180, 250));
    EXPECT_EQ(preview->Table, BuildStretchTable(r1, 40, 180, 250));
    EXPECT_TRUE(window->LegendText().contains(QStringLiteral("(R1,S1) = (%1,40)").arg(r1)));
  }
  // No number in R1: nothing previewed. No page and no message until "转换".
  Find<QLineEdit>("EditR1")->clear();
  EXPECT_FALSE(window->Chart().StretchPreview());
  EXPECT_EQ(Pages()->count(), 2);
  type("EditR1", "120");
  EXPECT_TRUE(window->Chart().StretchPreview());
}

// The window has not been opened by its key here, so finding it at all shows that the double click
// created it.
TEST_F(ExplainWindowsTest, ADoubleClickOnTheSmallPlotOpensTheHistogramWindow) {
  SetSource(source);
  ClickHeader("PanelTable");
  QTest::mouseDClick(Find<TImageView>("ImageTable")->widget(), Qt::LeftButton, {}, QPoint(60, 40));
  auto* window = Find<THistogramWindow>("HistogramWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
}

// Picks the menu entry that starts with `text` once the context menu is up.
void PickMenuEntry(const QString& text) {
  // Must be called before the menu is requested. The timer fires once events are processed again,
  // which happens inside the menu's own loop while the menu is up.
  QTimer::singleShot(0, [text] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A fatal assertion leaves only this callback, not the test that armed it.
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      if (action->text().startsWith(text)) {
        menu->close();
        action->trigger();
        return;
      }
    // Closed when nothing matched as well, or the menu would stay up and hold the test.
    menu->close();
    FAIL() << "no menu entry " << text.toStdString();
  });
}

TEST_F(ExplainWindowsTest, ContextMenusCopyThePageAndPinThePixel) {
  TPictureFolder folder;
  const QString path = folder.WritePng("photo.png", source);
  dialogs.ExpectOpen(path);
  Click("SpeedButtonFileOpen");
  Click("SpeedButtonEquil");
  Pages()->setCurrentIndex(0);
  QApplication::clipboard()->clear();

  QTabBar* tabs = Pages()->tabBar();
  PickMenuEntry(QStringLiteral("复制为命令"));
  emit tabs->customContextMenuRequested(tabs->tabRect(1).center());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            *RebuildCommand(*form.RecordOfPage(Page(1)), "equalize.bmp"));

  Pages()->setCurrentIndex(1);
  PickMenuEntry(QStringLiteral("检查此像素"));
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 3),
                              Canvas(1)->mapToGlobal(QPoint(4, 3)));
  QApplication::sendEvent(Canvas(1), &menuEvent);
  auto* inspector = Find<TInspectorWindow>("InspectorWindow");
  ASSERT_NE(inspector, nullptr);
  EXPECT_TRUE(inspector->Pinned());
  EXPECT_EQ(inspector->Pixel(), QPoint(4, 3));

  // Ctrl+Shift+C copies the active page; the source page is the file itself.
  QApplication::clipboard()->clear();
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            *RebuildCommand(*form.RecordOfPage(Page(1)), "equalize.bmp"));
  Pages()->setCurrentIndex(0);
  dialogs.ExpectMessage(QStringLiteral("源图就是读入的文件，没有可复制的步骤"));
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
}

TEST_F(ExplainWindowsTest, ThePicturesMenuKeepsAnInterfaceScaleForTheNextStart) {
  SetSource(source);
  QTimer::singleShot(0, [] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QMenu* scales = nullptr;
    for (QAction* action : popup->actions())
      if (action->text() == QStringLiteral("界面缩放")) scales = action->menu();
    ASSERT_NE(scales, nullptr);
    QStringList offered;
    for (QAction* choice : scales->actions())
      offered << choice->text() + (choice->isChecked() ? QStringLiteral(" (checked)") : QString());
    EXPECT_EQ(offered, QStringList({QStringLiteral("1× (checked)"), QStringLiteral("1.25×"),
                                    QStringLiteral("1.5×"), QStringLiteral("2×")}));
    scales->actions()[2]->trigger();
    popup->close();
  });
  dialogs.ExpectMessage(QStringLiteral("界面缩放 1.5× 将在下次启动时应用"));
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 3),
                              Canvas(0)->mapToGlobal(QPoint(4, 3)));
  QApplication::sendEvent(Canvas(0), &menuEvent);
  EXPECT_EQ(KeptScale(), 1.5);
  KeepScale(1);
}

// Random operations as a user clicks them, on random pages whose chain has fewer than five
// steps; after each, the active page copied as a command. Each command, run by sh in a folder
// of its own, must write exactly the page's pixels.
TEST_F(ExplainWindowsTest, EveryCopiedCommandRebuildsItsPage) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A name that sh would take apart unquoted.
  const QString path =
      QDir(folder.path()).filePath(QStringLiteral("it's a \"photo\" $HOME `x` 图 \\ *.bmp"));
  SavePicture(source, path.toStdString());
  dialogs.ExpectOpen(path);
  Click("SpeedButtonFileOpen");

  const auto depth = [](const TPageRecord* page) {
    int steps = 0;
    for (; page->MadeFrom; page = page->MadeFrom.get()) ++steps;
    return steps;
  };
  const char* const types[] = {"模糊", "平滑", "中值"};
  std::mt19937 random(11);
  const auto below = [&random](int n) { return int(random() % unsigned(n)); };
  struct TCopied {
    std::string Command;
    TBitmap Picture;
  };
  std::vector<TCopied> copied;
  for (int i = 0; i < 30; ++i) {
    int page;
    do page = below(Pages()->count());
    while (depth(form.RecordOfPage(Page(page)).get()) >= 5);
    Pages()->setCurrentIndex(page);
    switch (below(5)) {
      case 0: Click("SpeedButtonGray"); break;
      case 1: Click("SpeedButtonEquil"); break;
      case 2: Stretch(below(256), below(256), below(256), below(256)); break;
      case 3: {
        const char* type = types[below(3)];
        Filter(type, *PresetMatrix(type, 3 + 2 * below(3)));
        break;
      }
      default: {
        const char* type = types[below(3)];
        const int n = 3 + 2 * below(3);
        TMatrix<int> typed(n);
        bool anyWeight = false;
        for (int r = 0; r < n; ++r)
          for (int c = 0; c < n; ++c) {
            const int weight = below(3) == 0 ? 0 : below(11) - 4;
            typed.SetAt(r, c, weight);
            anyWeight = anyWeight || weight != 0;
          }
        // An all-zero weighted template is refused and makes no page.
        if (!anyWeight && type != types[2]) typed.SetAt(n / 2, n / 2, 1);
        Filter(type, typed);
      }
    }
    QApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    copied.push_back({QApplication::clipboard()->text().toStdString(),
                      *form.RecordOfPage(form.ActivePage())->Picture});
  }

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PATH"), QStringLiteral(DIPDESK_CLI_DIR ":") +
                                                 environment.value(QStringLiteral("PATH")));
  for (const TCopied& c : copied) {
    SCOPED_TRACE(c.Command);
    QTemporaryDir work;
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(work.path());
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromStdString(c.Command)});
    ASSERT_TRUE(shell.waitForFinished(60000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // Named after the page, as the window saves it.
    const QStringList written = QDir(work.path()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].endsWith(QStringLiteral(".bmp")));
    EXPECT_EQ(LoadPicture(QDir(work.path()).filePath(written[0]).toStdString()), c.Picture);
  }
}

}  // namespace
