// TForm1 driven with clicks, every question answered by the scripted dialogs.
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Stretch.h"
#include "platform/files/PictureFile.h"
#include "platform/widgets/CanvasText.h"
#include "tests/support/MainWindowFixture.h"

namespace {

using namespace window_text;

class MainWindowTest : public TPictureFolder, public TMainWindowFixture<>, public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(Show());
  }

  void ClickTab(int index) {
    QTabBar* bar = Pages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  bool CloseEnabled() { return Find<QAbstractButton>("SpeedButtonClose")->isEnabled(); }
  TBitmap Load(const QString& path) { return LoadPicture(path.toStdString()); }

  // Grey, then equalise twice: three unsaved pages, each made from the one before.
  void MakeThreePages() {
    Click("SpeedButtonGray");
    Click("SpeedButtonEquil");
    Click("SpeedButtonEquil");
    ASSERT_EQ(Captions(), (QStringList{Source, Source + Gray, Source + Gray + Equalised,
                                       Source + Gray + Equalised + Equalised}));
  }

  const TBitmap source = RandomBitmap(13, 9, 1);
};

// --- the operation panel -------------------------------------------------------------------

struct TSectionNames {
  const char* Header;
  const char* Content;
};
const TSectionNames Sections[] = {{"PanelFile", "PanelFileContext"},
                                  {"PanelTranslate", "PanelTranslateContext"},
                                  {"PanelStrech", "PanelStrechContext"},
                                  {"PanelTable", "PanelTableContext"},
                                  {"PanelFilter", "PanelFilterContext"}};

TEST_F(MainWindowTest, StartsWithTheFileSectionAndTheOtherHeadersInTheirDesignedOrder) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("数字图象处理（青衡的作业）"));
  EXPECT_EQ(form.size(), QSize(689, 449));
  EXPECT_EQ(Find("PanelOperation")->width(), 369);
  EXPECT_FALSE(CloseEnabled());
  EXPECT_TRUE(Histogram().Empty());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Find(Sections[i].Content)->isVisible(), i == 0) << i;

  // From top to bottom: 文件, its content, then 拉伸, 变换, 直方图, 滤波 at the bottom.
  const char* order[] = {"PanelFile",      "PanelFileContext", "PanelStrech",
                         "PanelTranslate", "PanelTable",       "PanelFilter"};
  int y = 1;
  for (const char* name : order) {
    EXPECT_EQ(Find(name)->y(), y) << name;
    y += Find(name)->height();
  }
  EXPECT_EQ(y, 448);
  // Anchored left, top and right: the buttons keep their 8-pixel margins.
  EXPECT_EQ(Find("SpeedButtonFileOpen")->geometry(), QRect(8, 8, 367 - 16, 33));
}

TEST_F(MainWindowTest, OpeningASectionDocksTheHeadersInSectionOrderAroundItsContent) {
  for (const int open : {4, 0, 2, 3, 1, 1}) {
    SCOPED_TRACE(open);
    ClickHeader(Sections[open].Header);
    int y = 1;
    for (int j = 0; j < 5; ++j) {
      QWidget* header = Find(Sections[j].Header);
      EXPECT_EQ(header->geometry(), QRect(1, y, 367, 25)) << j;
      y += 25;
      QWidget* content = Find(Sections[j].Content);
      EXPECT_EQ(content->isVisible(), j == open) << j;
      if (j == open) {
        EXPECT_EQ(content->geometry(), QRect(1, y, 367, 447 - 5 * 25)) << j;
        y += content->height();
      }
    }
    EXPECT_EQ(y, 448);
  }
}

TEST_F(MainWindowTest, TheHistogramPlotStaysCentredInItsSection) {
  ClickHeader("PanelTable");
  EXPECT_EQ(Find("PanelTableDrawer")->geometry(), QRect(183 - 64, 8, 129, 89));
  EXPECT_EQ(Find("ImageTable")->size(), QSize(127, 87));
  EXPECT_EQ(Find("SpeedButtonEquil")->geometry(), QRect(8, 112, 367 - 16, 33));
}

TEST_F(MainWindowTest, TheSplitterRefusesAnyOperationPanelWiderThan300) {
  auto* splitter = Find("Splitter");
  QWidget* operation = Find("PanelOperation");
  const auto drag = [&](int dx) {
    const QPoint start(4, 100);
    QTest::mousePress(splitter, Qt::LeftButton, {}, start);
    QTest::mouseMove(splitter, start + QPoint(dx, 0));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, start + QPoint(dx, 0));
  };
  const struct {
    int Dx;
    int Width;
  } drags[] = {{-20, 369}, {19, 369}, {119, 250}, {-70, 250}, {-50, 300}, {-1, 300}, {200, 100}};
  for (const auto& d : drags) {
    drag(d.Dx);
    EXPECT_EQ(operation->width(), d.Width) << d.Dx;
    EXPECT_EQ(Find("PanelImage")->width(), 689 - 8 - d.Width) << d.Dx;
  }
}

TEST_F(MainWindowTest, CancelInTheStretchSectionDoesNothing) {
  SetSource(source);
  ClickHeader("PanelStrech");
  Click("SpeedButton1");
  EXPECT_EQ(Captions(), QStringList{Source});
  EXPECT_TRUE(dialogs.Calls().empty());
}

// --- result pages and point operations -----------------------------------------------------

TEST_F(MainWindowTest, CaptionsChainAndAnExistingResultIsBroughtBack) {
  SetSource(source);
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  ASSERT_EQ(Captions(), (QStringList{Source, Source + Gray, Source + Gray + Equalised}));
  EXPECT_EQ(Pages()->currentIndex(), 2);
  EXPECT_EQ(PictureOf(1), MakeGrayBitmap(source));
  EXPECT_EQ(PictureOf(2), EqualizeBitmap(MakeGrayBitmap(source)));
  EXPECT_EQ(Histogram(), HistogramOf(PictureOf(2)));

  // The same operation on the same page only brings its result back, and replots it.
  ClickTab(0);
  EXPECT_EQ(Histogram(), HistogramOf(source));
  Click("SpeedButtonGray");
  EXPECT_EQ(Pages()->count(), 3);
  EXPECT_EQ(Pages()->currentIndex(), 1);
  EXPECT_EQ(Histogram(), HistogramOf(PictureOf(1)));
  Click("SpeedButtonEquil");
  EXPECT_EQ(Pages()->count(), 3);
  EXPECT_EQ(Pages()->currentIndex(), 2);

  // The same operation on another page is another result.
  ClickTab(0);
  Click("SpeedButtonEquil");
  EXPECT_EQ(Captions().last(), Source + Equalised);
  EXPECT_EQ(PictureOf(3), EqualizeBitmap(source));
}

// A step brings back only a page it made from the same input page: after another picture is
// opened, the pages of the one before stay, and the same steps make new pages.
TEST_F(MainWindowTest, AStepBringsBackOnlyAPageItMadeFromTheSameInputPage) {
  SetSource(source);
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  const TBitmap other = RandomBitmap(7, 5, 2);
  SetSource(other);
  ClickTab(0);
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Gray, Source + Gray + Equalised,
                                     Source + Gray, Source + Gray + Equalised}));
  EXPECT_EQ(PictureOf(3), MakeGrayBitmap(other));
  EXPECT_EQ(PictureOf(4), EqualizeBitmap(MakeGrayBitmap(other)));
  EXPECT_EQ(PictureOf(1), MakeGrayBitmap(source));

  // Each of the new pages is the one brought back from now on.
  ClickTab(0);
  Click("SpeedButtonGray");
  EXPECT_EQ(Pages()->currentIndex(), 3);
  Click("SpeedButtonEquil");
  EXPECT_EQ(Pages()->currentIndex(), 4);
  ClickTab(1);
  Click("SpeedButtonEquil");
  EXPECT_EQ(Pages()->currentIndex(), 2);
  EXPECT_EQ(Pages()->count(), 5);
}

TEST_F(MainWindowTest, GrayAlwaysConvertsTheSourcePictureUnderTheActivePagesCaption) {
  SetSource(source);
  Click("SpeedButtonEquil");
  Click("SpeedButtonGray");
  Click("SpeedButtonGray");
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Equalised, Source + Equalised + Gray,
                                     Source + Equalised + Gray + Gray}));
  EXPECT_EQ(PictureOf(2), MakeGrayBitmap(source));
  EXPECT_EQ(PictureOf(3), MakeGrayBitmap(source));
}

TEST_F(MainWindowTest, StretchShowsItsValuesPlotsTheCurveAndAddsAPageOnEveryPress) {
  SetSource(source);
  ClickHeader("PanelStrech");
  auto* editR1 = Find<QLineEdit>("EditR1");
  editR1->selectAll();
  QTest::keyClicks(editR1, "100");
  Find<QSpinBox>("UpDownS1")->setValue(50);
  Find<QSpinBox>("UpDownR2")->setValue(200);
  Find<QSpinBox>("UpDownS2")->setValue(220);
  const QString values =
      QStringLiteral("R1 = 100, S1 = 50, R2 = 200, S2 = 220\r\nWidth = 167,Height = 111");

  dialogs.ExpectMessage(values);
  Click("SpeedButtonConfirm");
  ASSERT_EQ(Captions(), (QStringList{Source, Source + Stretched}));
  EXPECT_EQ(PictureOf(1), StretchBitmap(source, BuildStretchTable(100, 50, 200, 220)));
  TBitmap plot(StretchPlotWidth, StretchPlotHeight);
  DrawStretchLine(plot, 100, 50, 200, 220, CanvasTextOut);
  EXPECT_EQ(Find<TImageView>("ImageLine")->Picture(), plot);

  // No existing-page check: the same values on the same page add another page.
  ClickTab(0);
  dialogs.ExpectMessage(values);
  Click("SpeedButtonConfirm");
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Stretched, Source + Stretched}));
  EXPECT_EQ(Pages()->currentIndex(), 2);
  dialogs.ExpectMessage(values);
  Click("SpeedButtonConfirm");
  EXPECT_EQ(Captions().last(), Source + Stretched + Stretched);
}

TEST_F(MainWindowTest, PagesHaveButtonTabsTheActiveOnePressedIn) {
  SetSource(source);
  Click("SpeedButtonGray");
  EXPECT_FALSE(Pages()->documentMode());
  QTabBar* bar = Pages()->tabBar();
  // A raised button is lit at its top left and shaded at its bottom right; pressed in, the
  // other way round.
  const auto litFromTheTopLeft = [bar](int index) {
    const QImage shown = bar->grab().toImage();
    const QRect button = bar->tabRect(index).adjusted(1, 1, -1, -1);
    EXPECT_TRUE(shown.rect().contains(button)) << index;
    return qGray(shown.pixel(button.topLeft())) > qGray(shown.pixel(button.bottomRight()));
  };
  EXPECT_TRUE(litFromTheTopLeft(0));
  EXPECT_FALSE(litFromTheTopLeft(1));
  ClickTab(0);
  EXPECT_FALSE(litFromTheTopLeft(0));
  EXPECT_TRUE(litFromTheTopLeft(1));
}

// --- the unsaved-page walk -----------------------------------------------------------------

struct TWalkCase {
  const char* Name;
  // Answers the questions (and save dialogs) of opening a file with three unsaved pages.
  std::function<void(TScriptedDialogs&, MainWindowTest&)> Script;
  int PagesLeft;  // pages 0 .. PagesLeft-1 stay open
  bool OpenDialog;
};

class UnsavedPageWalkTest : public MainWindowTest, public testing::WithParamInterface<TWalkCase> {};

const QString Page1 = Source + Gray;
const QString Page2 = Page1 + Equalised;
const QString Page3 = Page2 + Equalised;

const TWalkCase WalkCases[] = {
    {"NoToAll",
     [](TScriptedDialogs& d, MainWindowTest&) {
       d.ExpectQuestion(UnsavedQuestion(Page3), TAnswer::No)
           .ExpectQuestion(UnsavedQuestion(Page2), TAnswer::No)
           .ExpectQuestion(UnsavedQuestion(Page1), TAnswer::No);
     },
     1, true},
    {"CancelAtTheSecond",
     [](TScriptedDialogs& d, MainWindowTest&) {
       d.ExpectQuestion(UnsavedQuestion(Page3), TAnswer::No)
           .ExpectQuestion(UnsavedQuestion(Page2), TAnswer::Cancel);
     },
     3, false},
    {"YesSavesAndCloses",
     [](TScriptedDialogs& d, MainWindowTest& t) {
       d.ExpectQuestion(UnsavedQuestion(Page3), TAnswer::Yes)
           .ExpectSave(t.PathOf("last.bmp"))
           .ExpectQuestion(UnsavedQuestion(Page2), TAnswer::No)
           .ExpectQuestion(UnsavedQuestion(Page1), TAnswer::No);
     },
     1, true},
    {"YesThenCancelledSaveKeepsThePageAndStops",
     [](TScriptedDialogs& d, MainWindowTest&) {
       d.ExpectQuestion(UnsavedQuestion(Page3), TAnswer::No)
           .ExpectQuestion(UnsavedQuestion(Page2), TAnswer::Yes)
           .ExpectSave(std::nullopt);
     },
     3, false},
    {"YesThenFailedSaveKeepsThePageAndStops",
     [](TScriptedDialogs& d, MainWindowTest& t) {
       d.ExpectQuestion(UnsavedQuestion(Page3), TAnswer::No)
           .ExpectQuestion(UnsavedQuestion(Page2), TAnswer::Yes)
           .ExpectSave(t.PathOf("missing/page.bmp"))
           .ExpectError(QStringLiteral("page.bmp"));
     },
     3, false},
};

TEST_P(UnsavedPageWalkTest, OpenOffersUnsavedPagesLastFirst) {
  SetSource(source);
  MakeThreePages();
  const QStringList before = Captions();
  const TBitmap last = PictureOf(3);
  GetParam().Script(dialogs, *this);
  if (GetParam().OpenDialog) dialogs.ExpectOpen(std::nullopt);
  Click("SpeedButtonFileOpen");
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(Captions(), before.mid(0, GetParam().PagesLeft));
  for (int i = 1; i < Pages()->count(); ++i) EXPECT_EQ(Page(i)->Tag, 0) << i;
  EXPECT_EQ(PictureOf(0), source);
  if (QFile::exists(PathOf("last.bmp"))) {
    EXPECT_EQ(Load(PathOf("last.bmp")), last);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, UnsavedPageWalkTest, testing::ValuesIn(WalkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainWindowTest, OpenReplacesTheSourceAndKeepsASavedActivePage) {
  SetSource(source);
  Click("SpeedButtonEquil");
  dialogs.ExpectSave(PathOf("kept.bmp"));
  Click("SpeedButtonSaveAs");
  ASSERT_EQ(Page(1)->Tag, 1);

  const TBitmap photo = RandomBitmap(21, 17, 2);
  dialogs.ExpectOpen(WritePng("photo.png", photo));
  Click("SpeedButtonFileOpen");
  EXPECT_EQ(PictureOf(0), photo);
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Equalised}));
  EXPECT_EQ(Pages()->currentIndex(), 1);
  EXPECT_EQ(Histogram(), HistogramOf(PictureOf(1)));

  ClickTab(0);
  EXPECT_EQ(Histogram(), HistogramOf(photo));
}

TEST_F(MainWindowTest, AFileThatCannotBeDecodedChangesNothing) {
  SetSource(source);
  Click("SpeedButtonGray");
  dialogs.ExpectSave(PathOf("grey.bmp"));
  Click("SpeedButtonSaveAs");
  const TBitmap histogram = Histogram();

  const QString path = PathOf("broken.png");
  QFile broken(path);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture at all");
  broken.close();
  dialogs.ExpectOpen(path).ExpectError(
      QStringLiteral("无法打开“%1”：不是本程序能读取的图片文件").arg(path));
  Click("SpeedButtonFileOpen");
  EXPECT_EQ(PictureOf(0), source);
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Gray}));
  EXPECT_EQ(Histogram(), histogram);
}

// --- saving --------------------------------------------------------------------------------

TEST_F(MainWindowTest, SaveWritesTheActivePageAndMarksItSaved) {
  SetSource(source);
  dialogs.ExpectSave(PathOf("source.bmp"));
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(Load(PathOf("source.bmp")), source);

  Click("SpeedButtonGray");
  dialogs.ExpectSave(PathOf("missing/grey.bmp"))
      .ExpectError(QStringLiteral("无法保存“%1”：文件夹不存在").arg(PathOf("missing/grey.bmp")));
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(Page(1)->Tag, 0);
  dialogs.ExpectSave(std::nullopt);
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(Page(1)->Tag, 0);
  dialogs.ExpectSave(PathOf("grey.bmp"));
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(Page(1)->Tag, 1);
  EXPECT_EQ(Load(PathOf("grey.bmp")), MakeGrayBitmap(source));

  // Saved pages are neither asked about nor closed.
  dialogs.ExpectOpen(std::nullopt);
  Click("SpeedButtonFileOpen");
  EXPECT_EQ(Pages()->count(), 2);
}

// A save onto a symbolic link writes the file it points to and keeps the link; one that
// points into a missing folder is refused and the page stays unsaved.
TEST_F(MainWindowTest, ASaveOntoALinkWritesTheFileItPointsTo) {
  SetSource(source);
  Click("SpeedButtonGray");
  QFile::link(PathOf("gone/grey.bmp"), PathOf("dangling.bmp"));
  dialogs.ExpectSave(PathOf("dangling.bmp"))
      .ExpectError(QStringLiteral("无法保存“%1”：这是一个符号链接，它指向的文件夹不存在")
                       .arg(PathOf("dangling.bmp")));
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(Page(1)->Tag, 0);

  QFile::link(PathOf("grey.bmp"), PathOf("link.bmp"));
  dialogs.ExpectSave(PathOf("link.bmp"));
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(Page(1)->Tag, 1);
  EXPECT_EQ(QFileInfo(PathOf("link.bmp")).symLinkTarget(), PathOf("grey.bmp"));
  EXPECT_EQ(Load(PathOf("grey.bmp")), MakeGrayBitmap(source));
}

TEST_F(MainWindowTest, TheHistogramSaveWritesThePlotAndMarksNoPage) {
  SetSource(source);
  Click("SpeedButtonEquil");
  ClickHeader("PanelTable");
  dialogs.ExpectSave(PathOf("histogram.bmp"));
  Click("SpeedButtonSaveTable");
  EXPECT_EQ(Load(PathOf("histogram.bmp")), HistogramOf(PictureOf(1)));
  EXPECT_EQ(Page(1)->Tag, 0);
}

// The first bytes of a file of each format the window's save writes.
QByteArray FileFormatOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "missing";
  const QByteArray head = file.read(12);
  if (head.startsWith("BM")) return "bmp";
  if (head.startsWith("\x89PNG")) return "png";
  if (head.startsWith("II*") || head.startsWith("MM")) return "tiff";
  if (head.startsWith("\xFF\xD8")) return "jpeg";
  if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return "webp";
  return "unknown";
}

TEST_F(MainWindowTest, SavesWriteTheFormatOfTheNameElseOfTheChosenFilterElseBmp) {
  SetSource(source);
  Click("SpeedButtonGray");
  const struct {
    const char* Name;
    const char* Filter;
    const char* Format;
  } cases[] = {
      {"page.bmp", "bmp", "bmp"}, {"page.png", "bmp", "png"},   {"page.TIF", "bmp", "tiff"},
      {"page.tiff", "", "tiff"},  {"page.jpeg", "bmp", "jpeg"}, {"page.webp", "bmp", "webp"},
      {"page.txt", "png", "png"}, {"page.txt", "", "bmp"},      {"page.bmp", "webp", "bmp"},
      {"page.ppm", "bmp", "bmp"}, {"page", "tiff", "tiff"},     {"page.JPG", "png", "jpeg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " under " + c.Filter);
    QFile::remove(PathOf(c.Name));
    dialogs.ExpectSave(PathOf(c.Name), QString::fromLatin1(c.Filter));
    Click("SpeedButtonSaveAs");
    EXPECT_EQ(FileFormatOf(PathOf(c.Name)), c.Format);
    const bool lossless = std::string_view(c.Format) != "jpeg";
    if (lossless) {
      EXPECT_EQ(Load(PathOf(c.Name)), PictureOf(1));
    }
    ClickHeader("PanelTable");
    dialogs.ExpectSave(PathOf(c.Name), QString::fromLatin1(c.Filter));
    Click("SpeedButtonSaveTable");
    EXPECT_EQ(FileFormatOf(PathOf(c.Name)), c.Format);
    if (lossless) {
      EXPECT_EQ(Load(PathOf(c.Name)), Histogram());
    }
  }
  // BMP byte for byte as the window always wrote it.
  dialogs.ExpectSave(PathOf("page.bmp"));
  Click("SpeedButtonSaveAs");
  SavePicture(PictureOf(1), PathOf("reference.bmp").toStdString(), {TPictureFormat::Bmp});
  QFile saved(PathOf("page.bmp")), reference(PathOf("reference.bmp"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && reference.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), reference.readAll());
}

// --- closing pages and the window ----------------------------------------------------------

TEST_F(MainWindowTest, CloseCurrentPageAsksForUnsavedPagesAndTracksTheButton) {
  SetSource(source);
  Click("SpeedButtonGray");
  EXPECT_TRUE(CloseEnabled());
  ClickTab(0);
  EXPECT_FALSE(CloseEnabled());
  ClickTab(1);
  Click("SpeedButtonEquil");

  dialogs.ExpectQuestion(CloseQuestion, TAnswer::Cancel);
  Click("SpeedButtonClose");
  dialogs.ExpectQuestion(CloseQuestion, TAnswer::Yes).ExpectSave(std::nullopt);
  Click("SpeedButtonClose");
  EXPECT_EQ(Pages()->count(), 3);  // Yes, then no save: the page stays

  dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
  Click("SpeedButtonClose");
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Gray}));
  EXPECT_TRUE(CloseEnabled());

  ClickTab(1);
  dialogs.ExpectQuestion(CloseQuestion, TAnswer::Yes).ExpectSave(PathOf("grey.bmp"));
  Click("SpeedButtonClose");
  EXPECT_EQ(Captions(), QStringList{Source});
  EXPECT_FALSE(CloseEnabled());
  EXPECT_EQ(Load(PathOf("grey.bmp")), MakeGrayBitmap(source));
  // Closing plots nothing: the plot still shows the last page plotted, the equalised one.
  EXPECT_EQ(Histogram(), HistogramOf(EqualizeBitmap(MakeGrayBitmap(source))));
}

TEST_F(MainWindowTest, TheWalkLeavesTheCloseButtonAsTheActivePageWants) {
  SetSource(source);
  // Every result page goes: the source page is active and cannot be closed.
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray + Equalised), TAnswer::No)
      .ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::No)
      .ExpectOpen(std::nullopt);
  Click("SpeedButtonFileOpen");
  ASSERT_EQ(Captions(), QStringList{Source});
  EXPECT_FALSE(CloseEnabled());

  // The unsaved page goes; the saved one stays and is active.
  Click("SpeedButtonGray");
  dialogs.ExpectSave(PathOf("grey.bmp"));
  Click("SpeedButtonSaveAs");
  Click("SpeedButtonEquil");
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray + Equalised), TAnswer::No)
      .ExpectOpen(std::nullopt);
  Click("SpeedButtonFileOpen");
  ASSERT_EQ(Captions(), (QStringList{Source, Source + Gray}));
  EXPECT_TRUE(CloseEnabled());
}

TEST_F(MainWindowTest, ASavedPageClosesWithoutAQuestion) {
  SetSource(source);
  Click("SpeedButtonGray");
  dialogs.ExpectSave(PathOf("grey.bmp"));
  Click("SpeedButtonSaveAs");
  Click("SpeedButtonClose");
  EXPECT_EQ(Pages()->count(), 1);
}

TEST_F(MainWindowTest, TheWindowClosesOnlyWhenNoUnsavedPageIsKept) {
  SetSource(source);
  Click("SpeedButtonGray");
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::Cancel);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::Yes).ExpectSave(std::nullopt);
  EXPECT_FALSE(form.close());
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::No);
  EXPECT_TRUE(form.close());
}

TEST_F(MainWindowTest, TheWindowClosesAtOnceWithoutUnsavedPages) { EXPECT_TRUE(form.close()); }

}  // namespace
