// TForm1 as a desktop program: the start-up file, dropped files, the standard shortcuts,
// scroll bars for large pictures, the pixel tips and the busy cursor.
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <gtest/gtest.h>

#include "imaging/Gray.h"
#include "platform/files/FileNames.h"
#include "platform/files/PictureFile.h"
#include "platform/services/Guard.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowFixture.h"

namespace {

using namespace window_text;

// Scripted dialogs that also note, for every question, message and dialog, whether the busy
// cursor was showing: it never may while the user is asked something.
class TCursorWatchingDialogs : public TScriptedDialogs {
public:
  int ShownUnderBusyCursor = 0;

  TAnswer AskYesNoCancel(QWidget* owner, const QString& caption, const QString& text) override {
    Note();
    return TScriptedDialogs::AskYesNoCancel(owner, caption, text);
  }
  void Inform(QWidget* owner, const QString& caption, const QString& text) override {
    Note();
    TScriptedDialogs::Inform(owner, caption, text);
  }
  void ShowMessage(const QString& text) override {
    Note();
    TScriptedDialogs::ShowMessage(text);
  }
  void ShowError(const QString& text) override {
    Note();
    TScriptedDialogs::ShowError(text);
  }
  std::optional<QString> OpenPictureFileName(QWidget* owner) override {
    Note();
    return TScriptedDialogs::OpenPictureFileName(owner);
  }
  std::optional<TSavePictureChoice> SavePictureFileName(QWidget* owner) override {
    Note();
    return TScriptedDialogs::SavePictureFileName(owner);
  }
  bool ExecModal(QDialog& dialog) override {
    Note();
    return TScriptedDialogs::ExecModal(dialog);
  }

private:
  void Note() {
    if (QGuiApplication::overrideCursor()) ++ShownUnderBusyCursor;
  }
};

class DesktopTest : public TPictureFolder,
                    public TMainWindowFixture<TCursorWatchingDialogs>,
                    public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(Show());
  }
  void TearDown() override {
    EXPECT_EQ(dialogs.ShownUnderBusyCursor, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }

  const TBitmap source = RandomBitmap(13, 9, 1);
  const TBitmap photo = RandomBitmap(21, 17, 2);
};

// --- the start-up file and dropped files ---------------------------------------------------

// As the program opens its command line's file: guarded like every handler.
void OpenAtStartUp(TForm1& form, const QString& path) {
  Guarded([&] { form.OpenFile(FileNameBytes(path)); });
}

TEST_F(DesktopTest, TheStartUpFileOpensWithoutAQuestion) {
  OpenAtStartUp(form, WritePng("photo.png", photo));
  EXPECT_EQ(PictureOf(0), photo);
  EXPECT_EQ(Histogram(), HistogramOf(photo));
  EXPECT_TRUE(dialogs.Calls().empty());
}

// What a picture lost on loading shows under the source page's name, as dipdesk-cli notes it;
// the next picture's own notes replace them.
TEST_F(DesktopTest, TheSourcePageTellsWhatThePictureLost) {
  QImage deep(4, 3, QImage::Format_RGBA64);
  deep.fill(QColor::fromRgba64(0x1234, 0x5678, 0x9abc, 0x8000));
  ASSERT_TRUE(deep.save(PathOf("deep.png")));
  OpenAtStartUp(form, PathOf("deep.png"));
  EXPECT_EQ(Pages()->tabToolTip(0), QStringLiteral("源图\n已降为每通道 8 位\n"
                                                   "已去掉透明度：透明像素显示其下保存的颜色"));
  OpenAtStartUp(form, WritePng("photo.png", photo));
  EXPECT_EQ(Pages()->tabToolTip(0), QStringLiteral("源图"));
}

TEST_F(DesktopTest, AMissingStartUpFileShowsItsErrorAndLeavesTheEmptySourcePage) {
  dialogs.ExpectError(QStringLiteral("无法打开“%1”：文件不存在").arg(PathOf("missing.png")));
  OpenAtStartUp(form, PathOf("missing.png"));
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_TRUE(PictureOf(0).Empty());
  EXPECT_EQ(Captions(), QStringList{Source});
}

class DropTest : public DesktopTest {
protected:
  // Drags `data` onto the source picture; true when the window took the drag.
  bool DragOn(QMimeData& data) {
    QWidget* target = ViewOf(0)->widget();
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
  bool Drop(const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const std::size_t asked = dialogs.Calls().size();
    const bool taken = DragOn(data);
    // Nothing is asked or read before the drag has ended.
    EXPECT_EQ(dialogs.Calls().size(), asked);
    QCoreApplication::processEvents();
    return taken;
  }
};

TEST_F(DropTest, ADroppedFileOpensAsOpenDoesOfferingUnsavedPagesFirst) {
  SetSource(source);
  Click("SpeedButtonGray");
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::Cancel);
  ASSERT_TRUE(Drop(WritePng("photo.png", photo)));
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(PictureOf(0), source);
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Gray}));

  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::No);
  ASSERT_TRUE(Drop(PathOf("photo.png")));
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(PictureOf(0), photo);
  EXPECT_EQ(Captions(), QStringList{Source});
  EXPECT_EQ(Histogram(), HistogramOf(photo));
}

TEST_F(DropTest, ADroppedFileThatCannotBeReadShowsItsError) {
  SetSource(source);
  dialogs.ExpectError(QStringLiteral("gone.png"));
  ASSERT_TRUE(Drop(PathOf("gone.png")));
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(PictureOf(0), source);
}

// A name in GBK ("你好.bmp"), not UTF-8, as files from older systems have them: its own bytes
// open it, from the command line and from a drop (whose URL carries them percent-encoded).
TEST_F(DropTest, AFileWhoseNameIsNotUtf8Opens) {
  const std::string name = FileNameBytes(PathOf("")) + "\xc4\xe3\xba\xc3.bmp";
  SavePicture(photo, name);
  Guarded([&] { form.OpenFile(name); });
  EXPECT_EQ(PictureOf(0), photo);

  SavePicture(source, name);
  QMimeData data;
  data.setUrls({QUrl::fromEncoded(QByteArray("file://") +
                                  QByteArray::fromStdString(name).toPercentEncoding("/"))});
  ASSERT_TRUE(DragOn(data));
  QCoreApplication::processEvents();
  EXPECT_EQ(PictureOf(0), source);
}

TEST_F(DropTest, OnlyOneLocalFileIsTaken) {
  const QString path = WritePng("photo.png", photo);
  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/photo.png"))});
  QMimeData text;
  text.setText(path);
  for (QMimeData* data : {&two, &remote, &text}) EXPECT_FALSE(DragOn(*data));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.Calls().empty());
  EXPECT_TRUE(PictureOf(0).Empty());
}

// --- shortcuts -----------------------------------------------------------------------------

class ShortcutTest : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(Activate());
    SetSource(source);
  }
  void Press(Qt::Key key) { QTest::keyClick(&form, key, Qt::ControlModifier); }
};

TEST_F(ShortcutTest, CtrlOOpensAndCtrlSSavesTheActivePage) {
  Click("SpeedButtonGray");
  dialogs.ExpectSave(PathOf("grey.bmp"));
  Press(Qt::Key_S);
  EXPECT_EQ(Page(1)->Tag, 1);
  EXPECT_EQ(LoadPicture(PathOf("grey.bmp").toStdString()), MakeGrayBitmap(source));

  dialogs.ExpectOpen(WritePng("photo.png", photo));
  Press(Qt::Key_O);
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(PictureOf(0), photo);
}

TEST_F(ShortcutTest, CtrlWClosesTheActiveResultPageAndNeverTheSourcePage) {
  Press(Qt::Key_W);
  EXPECT_TRUE(dialogs.Calls().empty());
  Click("SpeedButtonGray");
  dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
  Press(Qt::Key_W);
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(Captions(), QStringList{Source});
  Press(Qt::Key_W);
}

TEST_F(ShortcutTest, CtrlQAsksToCloseTheWindowWithItsQuestions) {
  Click("SpeedButtonGray");
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::Cancel);
  Press(Qt::Key_Q);
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_TRUE(form.isVisible());
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::No);
  Press(Qt::Key_Q);
  EXPECT_FALSE(form.isVisible());
}

// --- large pictures ------------------------------------------------------------------------

struct TSizeCase {
  const char* Name;
  // The picture's size from the view's size.
  QSize (*Size)(QSize view);
  bool Horizontal;  // a horizontal scroll bar
  bool Vertical;
};

const TSizeCase SizeCases[] = {
    {"Small", [](QSize) { return QSize(13, 9); }, false, false},
    {"AsLargeAsTheView", [](QSize v) { return v; }, false, false},
    {"Wider", [](QSize v) { return QSize(v.width() + 1, 9); }, true, false},
    {"Taller", [](QSize v) { return QSize(13, v.height() + 1); }, false, true},
    {"LargerBothWays", [](QSize v) { return v * 3; }, true, true},
};

class ScrollBarTest : public DesktopTest, public testing::WithParamInterface<TSizeCase> {};

// Where the picture starts in one direction: centred where it fits (the two margins differ
// by at most a pixel), else scrolled to its middle.
void ExpectPlaced(int start, int picture, int view, const QScrollBar* bar) {
  if (picture <= view) {
    EXPECT_LE(std::abs(start - (view - picture - start)), 1) << start;
  } else {
    EXPECT_EQ(bar->value(), bar->maximum() / 2);
    EXPECT_EQ(start, -bar->value());
  }
}

TEST_P(ScrollBarTest, OnlyALargerPictureGetsScrollBarsAndItStartsCentred) {
  SetSource(source);
  Click("SpeedButtonGray");  // a result page's view, laid out in its own way
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    Pages()->setCurrentIndex(index);
    TImageView* view = ViewOf(index);
    QCoreApplication::processEvents();  // the new page laid out
    const QSize size = GetParam().Size(view->viewport()->size());
    view->SetPicture(RandomBitmap(size.width(), size.height(), 3));
    QCoreApplication::processEvents();  // Qt shows and hides scroll bars from the event loop
    QScrollBar* across = view->horizontalScrollBar();
    QScrollBar* down = view->verticalScrollBar();
    EXPECT_EQ(across->isVisible(), GetParam().Horizontal);
    EXPECT_EQ(down->isVisible(), GetParam().Vertical);
    const QSize shown = view->viewport()->size();
    const QPoint origin = view->widget()->pos();
    ExpectPlaced(origin.x(), size.width(), shown.width(), across);
    ExpectPlaced(origin.y(), size.height(), shown.height(), down);

    // What the view paints is the picture, unscaled, at that place.
    const QImage painted = view->viewport()->grab().toImage();
    const TBitmap& picture = view->Picture();
    for (const QPoint pixel : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1),
                               QPoint(size.width() / 2, size.height() / 2)}) {
      const QPoint at = origin + pixel;
      if (!painted.rect().contains(at)) continue;
      const std::uint8_t* p = picture.ScanLine(pixel.y()) + 3 * pixel.x();
      EXPECT_EQ(painted.pixelColor(at), QColor(p[2], p[1], p[0])) << pixel.x() << "," << pixel.y();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScrollBarTest, testing::ValuesIn(SizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesktopTest, AScrolledPictureStaysWhereTheUserLeftIt) {
  const QSize viewSize = ViewOf(0)->viewport()->size();
  SetSource(RandomBitmap(viewSize.width() * 2, viewSize.height() * 2, 4));
  QScrollBar* across = ViewOf(0)->horizontalScrollBar();
  across->triggerAction(QAbstractSlider::SliderToMinimum);
  form.resize(form.width() + 40, form.height());
  QCoreApplication::processEvents();
  EXPECT_EQ(across->value(), 0);
}

// --- pixel tips ----------------------------------------------------------------------------

// The tool tip for hovering at `at` in `view`'s visible part, or an empty text.
QString TipAt(TImageView* view, QPoint at) {
  // Qt hides a tip only after a while; this closes its window at once.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QStringLiteral("qtooltip_label")) window->hide();
  QWidget* viewport = view->viewport();
  QWidget* under = viewport->childAt(at);
  QWidget* target = under ? under : viewport;
  QHelpEvent hover(QEvent::ToolTip, target->mapFrom(viewport, at), viewport->mapToGlobal(at));
  QApplication::sendEvent(target, &hover);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(DesktopTest, HoveringShowsThePixelsPositionColourAndGrayLevel) {
  TBitmap picture = RandomBitmap(13, 9, 5);
  std::uint8_t* p = picture.ScanLine(2) + 3 * 3;
  p[0] = 200, p[1] = 150, p[2] = 100;  // blue, green, red
  SetSource(picture);
  TImageView* view = ViewOf(0);
  const QPoint origin = view->widget()->pos();  // where the view paints it (ScrollBarTest)
  EXPECT_EQ(TipAt(view, origin + QPoint(3, 2)),
            QStringLiteral("X = 3, Y = 2\nR = 100, G = 150, B = 200\n灰度 = 140"));
  EXPECT_EQ(TipAt(view, origin + QPoint(-1, 2)), QString());  // beside the picture
  EXPECT_EQ(TipAt(view, origin + QPoint(13, 8)), QString());
}

TEST_F(DesktopTest, AScrolledResultPageTipsThePixelUnderTheMouse) {
  const QSize viewSize = ViewOf(0)->viewport()->size();
  SetSource(RandomBitmap(viewSize.width() * 2, viewSize.height() * 2, 6));
  Click("SpeedButtonGray");
  TImageView* view = ViewOf(1);
  view->horizontalScrollBar()->setValue(17);
  view->verticalScrollBar()->setValue(23);
  const TBitmap& grey = view->Picture();
  const int level = grey.ScanLine(23 + 4)[3 * (17 + 5)];
  EXPECT_EQ(TipAt(view, QPoint(5, 4)),
            QStringLiteral("X = 22, Y = 27\nR = %1, G = %1, B = %1\n灰度 = %1").arg(level));
}

TEST_F(DesktopTest, ThePlotsHaveNoPixelTips) {
  SetSource(source);
  Click("SpeedButtonGray");
  ClickHeader("PanelTable");
  EXPECT_EQ(TipAt(Find<TImageView>("ImageTable"), QPoint(60, 40)), QString());
}

// --- the busy cursor -----------------------------------------------------------------------

// Every command that works on pictures, with each of its questions, messages and failures:
// TearDown checks that none came under the busy cursor and that none is left behind.
TEST_F(DesktopTest, NoQuestionOrMessageComesUnderTheBusyCursor) {
  SetSource(source);
  Click("SpeedButtonGray");

  ClickHeader("PanelStrech");
  dialogs.ExpectMessage(
      QStringLiteral("R1 = 0, S1 = 0, R2 = 255, S2 = 255\r\nWidth = 167,Height = 111"));
  Click("SpeedButtonConfirm");

  ClickHeader("PanelFilter");
  dialogs
      .ExpectModal([](QDialog& dialog) {
        dialog_input::Click(dialog_input::Button(dialog, "BitBtnClearMatrix"));
        dialog_input::Accept(dialog);
      })
      .ExpectInform(TemplateCaption, QStringLiteral("0 0 0 \r\n0 0 0 \r\n0 0 0 \r\n"))
      .ExpectMessage(Refusal);
  Click("SpeedButtonSetMatrix");

  ClickHeader("PanelFile");
  dialogs.ExpectSave(PathOf("missing/page.bmp")).ExpectError(QStringLiteral("page.bmp"));
  Click("SpeedButtonSaveAs");
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray + Stretched), TAnswer::No)
      .ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::No)
      .ExpectOpen(PathOf("gone.png"))
      .ExpectError(QStringLiteral("gone.png"));
  Click("SpeedButtonFileOpen");
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(Captions(), QStringList{Source});
}

}  // namespace
