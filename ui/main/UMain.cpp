#include "ui/main/UMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>

#include "platform/services/BusyJob.h"
#include "platform/services/Guard.h"
#include "platform/services/SpareBlock.h"
#include "platform/widgets/ButtonTabs.h"
#include "platform/widgets/ClassicColours.h"
#include "platform/widgets/Docking.h"
#include "platform/widgets/ImageView.h"
#include "ui/main/CompareController.h"
#include "ui/main/ExplainController.h"
#include "ui/main/FullScreenController.h"
#include "ui/main/ReportController.h"
#include "ui_UMain.h"

namespace {

// The window's outer size on the desktop it was designed for is 697 x 476 with its frame:
// a 4-pixel sizing border on every side and a 19-pixel caption. Qt sizes the inside of a
// window, so the form states 689 x 449 and the window manager adds its own frame.
//
// Colours (the desktop's classic scheme): money green RGB(192,220,192), button face (silver)
// RGB(192,192,192), active caption RGB(0,0,128), inactive caption text RGB(192,192,192).
// Every text colour is the scheme's too (ClassicColours.h), whatever the platform's theme;
// disabled text is RGB(72,72,72), not the scheme's 128, which reads at only 2.1:1 on silver.
//
// Font: the design font is absent on Linux; WenQuanYi Micro Hei (installed with the
// program's dependencies) has both Latin and CJK glyphs and stays readable at 8 points.

// The spinners are spin boxes: each one's editor is the edit bound to it. Both are named by
// the spinner's label for a screen reader.
void NameEdit(QSpinBox* upDown, const char* editName, const QLabel* label) {
  auto* edit = upDown->findChild<QLineEdit*>();
  edit->setObjectName(QString::fromLatin1(editName));
  upDown->setAccessibleName(label->text());
  edit->setAccessibleName(label->text());
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
  ui->setupUi(this);
  UseClassicColours(this);
  NameEdit(ui->UpDownR1, "EditR1", ui->Label1);
  NameEdit(ui->UpDownS1, "EditS1", ui->Label2);
  NameEdit(ui->UpDownR2, "EditR2", ui->Label3);
  NameEdit(ui->UpDownS2, "EditS2", ui->Label4);
  // The pictures by what they show.
  ui->ImageSource->SetAccessibleName(ui->PageControlImage->tabText(0));
  ui->PageControlImage->setAccessibleName(QStringLiteral("图片页"));
  ui->ImageTable->SetAccessibleName(QStringLiteral("灰度直方图"));
  ui->ImageLine->SetAccessibleName(QStringLiteral("拉伸变换曲线"));
  ui->Splitter->SetResizedControl(ui->PanelOperation);
  UseButtonTabs(ui->PageControlImage);
  ApplyDockingAndAnchors(this);

  FSections = {{{ui->PanelFile, ui->PanelFileContext},
                {ui->PanelTranslate, ui->PanelTranslateContext},
                {ui->PanelStrech, ui->PanelStrechContext},
                {ui->PanelTable, ui->PanelTableContext},
                {ui->PanelFilter, ui->PanelFilterContext}}};
  FOpenSection = 0;
  for (int i = 0; i < FSectionCount; ++i) {
    FSections[i].Content->raise();
    FSections[i].Content->setVisible(i == 0);
    FSections[i].Header->SetSectionHeader(i == 0);
  }
  Dock(FSections[0].Content, TAlign::Client);

  ui->ImageSource->SetPageView(true);
  // Every tab's whole caption as its tool tip: a long one is cut on the tab.
  ui->PageControlImage->setTabToolTip(0, ui->PageControlImage->tabText(0));
  setAcceptDrops(true);
  ConnectHandlers();
  ConnectShortcuts();
  FExplaining = new TExplainController(*this, ui->PageControlImage, ui->ImageTable,
                                       {ui->UpDownR1, ui->UpDownS1, ui->UpDownR2, ui->UpDownS2});
  // Owned by the window, as its children.
  new TCompareController(*this);
  new TFullScreenController(*this, ui->PageControlImage);
  new TReportController(*this, *FExplaining);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    FitInto(room.size());
    move(room.center() - rect().center());
  }
}

TForm1::~TForm1() = default;

// A screen smaller than the window, as a projector's at a large interface scale, gets the window
// shrunk into it, its frame too, and the picture column at least half of it.
void TForm1::FitInto(QSize room) {
  const QSize frame(8, 32);  // the most a window manager's frame takes, before it is known
  const QSize fits = room - frame;
  if (width() <= fits.width() && height() <= fits.height()) return;
  resize(size().boundedTo(fits));
  const int panel = width() / 2 - ui->Splitter->width();  // the rest, at least half, the picture's
  if (ui->PanelOperation->width() > panel)
    ui->PanelOperation->resize(panel, ui->PanelOperation->height());
  Realign(this);
}

void TForm1::ConnectHandlers() {
  const auto onClick = [this](QAbstractButton* button, void (TForm1::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  };
  onClick(ui->SpeedButtonFileOpen, &TForm1::SpeedButtonFileOpenClick);
  onClick(ui->SpeedButtonSaveAs, &TForm1::SpeedButtonSaveAsClick);
  onClick(ui->SpeedButtonClose, &TForm1::SpeedButtonCloseClick);
  onClick(ui->SpeedButtonGray, &TForm1::SpeedButtonGrayClick);
  onClick(ui->SpeedButtonEquil, &TForm1::SpeedButtonEquilClick);
  onClick(ui->SpeedButtonConfirm, &TForm1::SpeedButtonConfirmClick);
  onClick(ui->SpeedButtonSaveTable, &TForm1::SpeedButtonSaveTableClick);
  onClick(ui->SpeedButtonSetMatrix, &TForm1::SpeedButtonSetMatrixClick);
  // SpeedButton1 ("取消") has no action.

  for (const TSectionPair& section : FSections) {
    TPanel* header = section.Header;
    connect(header, &TPanel::Click, this,
            [this, header] { Guarded([this, header] { HeadPanelClick(header); }); });
  }
  connect(ui->Splitter, &TSplitter::CanResize, this, [this](int& newSize, bool& accept) {
    Guarded([&] { SplitterCanResize(newSize, accept); });
  });
  connect(ui->PanelTableContext, &TPanel::Resize, this,
          [this] { Guarded([this] { PanelTableContextResize(); }); });
  connect(ui->PageControlImage, &QTabWidget::currentChanged, this,
          [this] { Guarded([this] { PageControlImageChange(); }); });
  // Queued, so after the page is painted: the memory of the next result of the active page's
  // size made ready off this thread.
  connect(
      this, &TForm1::PageChanged, this,
      [this] {
        const TBitmap& shown = *RecordOfPage(ActivePage())->Picture;
        PrepareSpareBlock(shown.Width(), shown.Height());
      },
      Qt::QueuedConnection);
}

// The standard keys of the file commands do what their buttons do, and only while the button
// can be pressed; the zoom keys zoom the pages; the Quit keys ask to close the window, with its
// questions.
void TForm1::ConnectShortcuts() {
  const auto pressing = [this](QKeySequence::StandardKey key, QAbstractButton* button) {
    connect(new QShortcut(key, this), &QShortcut::activated, button, &QAbstractButton::click);
    button->setToolTip(QKeySequence(key).toString(QKeySequence::NativeText));
  };
  pressing(QKeySequence::Open, ui->SpeedButtonFileOpen);
  pressing(QKeySequence::Save, ui->SpeedButtonSaveAs);
  pressing(QKeySequence::Close, ui->SpeedButtonClose);

  // Ctrl+1 to Ctrl+5 open the sections; so do Space and Enter on a header with the focus.
  for (int i = 0; i < FSectionCount; ++i) {
    const QKeySequence key(Qt::CTRL | Qt::Key(Qt::Key_1 + i));
    connect(new QShortcut(key, this), &QShortcut::activated, this,
            [this, i] { Guarded([this, i] { OpenSection(i); }); });
    FSections[i].Header->setToolTip(key.toString(QKeySequence::NativeText));
    FSections[i].Header->setFocusPolicy(Qt::TabFocus);
  }

  // The zoom keys work on the active page's view, and with it on every page.
  const auto zooming = [this](QList<QKeySequence> keys, void (TImageView::*zoom)()) {
    auto* shortcut = new QShortcut(this);
    shortcut->setKeys(keys);
    connect(shortcut, &QShortcut::activated, this,
            [this, zoom] { (ImageOfPage(ActivePage())->*zoom)(); });
  };
  zooming({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
          &TImageView::ZoomIn);
  zooming({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, &TImageView::ZoomOut);
  zooming({QKeySequence(Qt::CTRL | Qt::Key_0)}, &TImageView::ZoomActualSize);
  zooming({QKeySequence(Qt::CTRL | Qt::Key_9)}, &TImageView::ZoomToFit);

  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  // Some platforms (the offscreen one among them) have no Quit keys of their own.
  if (quitKeys.isEmpty()) quitKeys = {QKeySequence(Qt::CTRL | Qt::Key_Q)};
  auto* quit = new QShortcut(this);
  quit->setKeys(quitKeys);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
}

void TForm1::HeadPanelClick(QObject* sender) {
  for (int i = 0; i < FSectionCount; ++i)
    if (FSections[i].Header == sender) OpenSection(i);
}

void TForm1::OpenSection(int index) {
  if (index == FOpenSection) return;
  FSections[FOpenSection].Content->hide();
  FSections[FOpenSection].Header->SetSectionHeader(false);
  FOpenSection = index;
  FSections[index].Header->SetSectionHeader(true);
  for (int j = 0; j <= index; ++j) {
    FSections[j].Header->raise();
    Dock(FSections[j].Header, TAlign::Top);
  }
  for (int j = FSectionCount - 1; j > index; --j) {
    FSections[j].Header->raise();
    Dock(FSections[j].Header, TAlign::Bottom);
  }
  TPanel* content = FSections[index].Content;
  content->show();
  content->raise();
  Dock(content, TAlign::Client);
}

void TForm1::SplitterCanResize(int& newSize, bool& accept) {
  if (newSize > 300) accept = false;
}

void TForm1::PanelTableContextResize() {
  ui->PanelTableDrawer->move(ui->PanelTableContext->width() / 2 - ui->PanelTableDrawer->width() / 2,
                             ui->PanelTableDrawer->y());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The questions about unsaved pages never start inside an operation; the user asks again.
  if (BusyJobRunning()) {
    event->ignore();
    return;
  }
  bool canClose = false;
  Guarded([&] {
    bool answer = true;
    FormCloseQuery(answer);
    canClose = answer;
  });
  if (canClose)
    event->accept();
  else
    event->ignore();
}
