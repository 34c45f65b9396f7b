#include "ui/main/FullScreenController.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>

#include "platform/services/Guard.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TabSheet.h"
#include "ui/main/UMain.h"

namespace {

constexpr int CaptionShownMs = 2000, CaptionFadeMs = 400;

}  // namespace

TFullScreenController::TFullScreenController(TForm1& form, QTabWidget* pages)
    : QObject(&form), FForm(form), FPages(pages) {
  connect(new QShortcut(Qt::Key_F11, &form), &QShortcut::activated, this,
          [this] { Guarded([this] { SetFullScreen(!FullScreen()); }); });
  const auto stageKey = [this](QKeySequence key, auto action) {
    auto* shortcut = new QShortcut(key, &FForm);
    shortcut->setEnabled(false);
    connect(shortcut, &QShortcut::activated, this, [action] { Guarded(action); });
    FStageKeys.append(shortcut);
  };
  stageKey(QKeySequence(Qt::Key_Escape), [this] { SetFullScreen(false); });
  const auto step = [this](int by) {
    FPages->setCurrentIndex((FPages->currentIndex() + by + FPages->count()) % FPages->count());
  };
  stageKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), [step] { step(1); });
  stageKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [step] { step(-1); });
  connect(&form, &TForm1::PageChanged, this, [this](TTabSheet* page) {
    if (FullScreen()) ShowPage(page);
  });
}

void TFullScreenController::SetFullScreen(bool on) {
  if (on == FullScreen()) return;
  for (QShortcut* key : FStageKeys) key->setEnabled(on);
  if (!on) {
    PutPanelBack();
    qApp->removeEventFilter(this);
    delete FStage;
    FStage = nullptr;
    FForm.setWindowState(FWindowStates);
    return;
  }
  FWindowStates = FForm.windowState();
  FStage = new QWidget(&FForm);
  FStage->setObjectName(QStringLiteral("FullScreenStage"));
  QPalette black = FStage->palette();
  black.setColor(QPalette::Window, Qt::black);
  FStage->setPalette(black);
  FStage->setAutoFillBackground(true);
  FCaption = new QLabel(FStage);
  FCaption->setObjectName(QStringLiteral("FullScreenCaption"));
  FCaption->setTextFormat(Qt::PlainText);
  FCaption->setAlignment(Qt::AlignCenter);
  FCaption->setMargin(3);
  QPalette caption = FCaption->palette();
  caption.setColor(QPalette::Window, QColor(40, 40, 40));
  caption.setColor(QPalette::WindowText, Qt::white);
  FCaption->setPalette(caption);
  FCaption->setAutoFillBackground(true);
  FCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
  FCaptionOpacity = new QGraphicsOpacityEffect(FCaption);
  FCaption->setGraphicsEffect(FCaptionOpacity);
  FCaptionFade = new QPropertyAnimation(FCaptionOpacity, "opacity", FCaption);
  FCaptionFade->setDuration(CaptionFadeMs);
  FCaptionFade->setEndValue(0.0);
  FCaptionShown = new QTimer(FStage);
  FCaptionShown->setSingleShot(true);
  FCaptionShown->setInterval(CaptionShownMs);
  connect(FCaptionShown, &QTimer::timeout, FCaptionFade, [this] { FCaptionFade->start(); });
  FStage->setGeometry(FForm.rect());
  FStage->show();
  FStage->raise();
  // The stage follows the window's size; a mouse move anywhere on it brings the caption back.
  qApp->installEventFilter(this);
  ShowPage(FForm.ActivePage());
  FForm.setWindowState(FWindowStates | Qt::WindowFullScreen);
}

void TFullScreenController::ShowPage(TTabSheet* page) {
  PutPanelBack();
  QWidget* panel = FForm.ImageOfPage(page)->parentWidget();
  FPanel = panel;
  FPanelPage = panel->parentWidget();
  // A page closed while full screen takes its panel with it; the next active page comes on, once
  // the tabs know it.
  connect(FPanelPage, &QObject::destroyed, panel, [this, panel] {
    FPanel = nullptr;
    delete panel;
    QTimer::singleShot(0, this, [this] {
      if (FullScreen()) Guarded([this] { ShowPage(FForm.ActivePage()); });
    });
  });
  const QRect place = panel->geometry();
  FPanelMargins = QMargins(place.left(), place.top(), FPanelPage->width() - 1 - place.right(),
                           FPanelPage->height() - 1 - place.bottom());
  panel->setParent(FStage);
  panel->show();
  FCaption->setText(FForm.CaptionOfPage(page));
  PlacePanel();
  FCaption->raise();
  ShowCaption();
  FForm.ImageOfPage(page)->setFocus();
}

void TFullScreenController::PutPanelBack() {
  QWidget* panel = FPanel;
  FPanel = nullptr;  // no longer kept filling the stage
  if (!panel) return;
  disconnect(FPanelPage, &QObject::destroyed, panel, nullptr);
  // Anchored to every side of its page: the same distances to them as before, whatever the
  // page's size is now.
  panel->setParent(FPanelPage);
  panel->setGeometry(FPanelPage->rect() - FPanelMargins);
  panel->show();
}

void TFullScreenController::PlacePanel() {
  if (FPanel && FPanel->geometry() != FStage->rect()) FPanel->setGeometry(FStage->rect());
  // Centred, clear of the view's own corner note.
  const QSize caption = FCaption->sizeHint() + QSize(24, 0);
  FCaption->setGeometry((FStage->width() - caption.width()) / 2, 0, caption.width(),
                        caption.height());
}

void TFullScreenController::ShowCaption() {
  FCaptionFade->stop();
  FCaptionOpacity->setOpacity(1);
  FCaptionShown->start();
}

bool TFullScreenController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FForm && event->type() == QEvent::Resize) {
    FStage->setGeometry(FForm.rect());
    PlacePanel();
  } else if (watched == FPanel &&
             (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    // The panel's anchoring to its page may move it while its page resizes: it fills the stage.
    PlacePanel();
  } else if (event->type() == QEvent::MouseMove) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && FStage->isAncestorOf(widget)) ShowCaption();
  }
  return false;
}
