#include "ui/main/ExplainController.h"

#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include "platform/pages/PageCommand.h"
#include "platform/services/Clipboard.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Guard.h"
#include "platform/services/InterfaceScale.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TabSheet.h"
#include "platform/widgets/ToolWindow.h"
#include "ui/inspect/UHistogram.h"
#include "ui/inspect/UInspect.h"
#include "ui/main/UMain.h"

namespace {

// Events on a widget go first to `handler`, which is true for those it took.
class TEventWatcher : public QObject {
public:
  TEventWatcher(QWidget* widget, std::function<bool(QEvent*)> handler)
      : QObject(widget), FHandler(std::move(handler)) {
    widget->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override { return FHandler(event); }

private:
  std::function<bool(QEvent*)> FHandler;
};

}  // namespace

TExplainController::TExplainController(TForm1& form, QTabWidget* pages, TImageView* histogramPlot,
                                       std::array<QSpinBox*, 4> breakPoints)
    : QObject(&form), FForm(form), FPages(pages), FBreakPoints(breakPoints) {
  auto* source = static_cast<TTabSheet*>(pages->widget(0));
  ExplainPageView(source, form.ImageOfPage(source));
  new TEventWatcher(histogramPlot->widget(), [this](QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    Guarded([this] { ShowHistogramWindow(); });
    return true;
  });
  QTabBar* tabs = pages->tabBar();
  tabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs, &QTabBar::customContextMenuRequested, this, [this, pages, tabs](const QPoint& at) {
    const int index = tabs->tabAt(at);
    if (index < 0) return;
    Guarded([&] {
      ShowPageMenu(static_cast<TTabSheet*>(pages->widget(index)), tabs->mapToGlobal(at),
                   std::nullopt);
    });
  });
  // The editor's text: the spin box says nothing of a text that is not a number.
  for (QSpinBox* point : breakPoints)
    connect(point->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { Guarded([this] { PreviewBreakPoints(); }); });
  connect(&form, &TForm1::PageAdded, this, &TExplainController::ExplainPageView);
  connect(&form, &TForm1::PageChanged, this, &TExplainController::HistogramWindowFollow);
  ConnectShortcuts();
}

// The tool windows' keys, and the active page as a dipdesk-cli command.
void TExplainController::ConnectShortcuts() {
  connect(new QShortcut(Qt::Key_I, &FForm), &QShortcut::activated, this,
          [this] { Guarded([this] { ShowInspector(); }); });
  connect(new QShortcut(Qt::Key_H, &FForm), &QShortcut::activated, this,
          [this] { Guarded([this] { ShowHistogramWindow(); }); });
  // F6 into the inspector's text and back. The window's keys also work in its tool windows.
  connect(new QShortcut(Qt::Key_F6, &FForm), &QShortcut::activated, this, [this] {
    if (!FInspector || !FInspector->isVisible()) return;
    if (QApplication::activeWindow() == FInspector)
      FForm.activateWindow();
    else
      FInspector->FocusText();
  });
  connect(new QShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_C, &FForm), &QShortcut::activated, this,
          [this] { Guarded([this] { CopyPageCommand(FForm.ActivePage()); }); });
}

void TExplainController::ExplainPageView(TTabSheet* page, TImageView* view) {
  const auto caption = [this, page] { return FForm.CaptionOfPage(page); };
  connect(view, &TImageView::PixelHovered, this, [this, page, caption](QPoint pixel) {
    if (FInspector && FInspector->isVisible())
      Guarded([&] { FInspector->Follow(FForm.RecordOfPage(page), caption(), pixel); });
  });
  connect(view, &TImageView::PixelClicked, this, [this, page, caption](QPoint pixel) {
    if (FInspector && FInspector->isVisible())
      Guarded([&] { FInspector->Pin(FForm.RecordOfPage(page), caption(), pixel); });
  });
  // After a pin click the arrow keys nudge the pinned pixel; without a pin they scroll.
  new TEventWatcher(view, [this](QEvent* event) {
    return event->type() == QEvent::KeyPress && FInspector && FInspector->isVisible() &&
           FInspector->Pinned() && FInspector->NudgeByArrowKey(*static_cast<QKeyEvent*>(event));
  });
  connect(view, &TImageView::PixelMenuRequested, this,
          [this, page](QPoint pixel, QPoint globalPos) {
            Guarded([&] { ShowPageMenu(page, globalPos, pixel); });
          });
}

void TExplainController::ShowPageMenu(TTabSheet* page, const QPoint& globalPos,
                                      std::optional<QPoint> pixel) {
  QMenu menu(&FForm);
  const QString caption = FForm.CaptionOfPage(page);
  menu.setAccessibleName(caption + QStringLiteral(" 的菜单"));
  if (pixel)
    connect(menu.addAction(QStringLiteral("检查此像素 (%1, %2)").arg(pixel->x()).arg(pixel->y())),
            &QAction::triggered, this, [this, page, caption, pixel] {
              Guarded([&] { ShowInspector()->Pin(FForm.RecordOfPage(page), caption, *pixel); });
            });
  else
    connect(menu.addAction(QStringLiteral("像素检查器\tI")), &QAction::triggered, this,
            [this] { Guarded([this] { ShowInspector(); }); });
  connect(menu.addAction(QStringLiteral("直方图窗口\tH")), &QAction::triggered, this,
          [this] { Guarded([this] { ShowHistogramWindow(); }); });
  connect(menu.addAction(QStringLiteral("复制为命令\tCtrl+Shift+C")), &QAction::triggered, this,
          [this, page] { Guarded([&] { CopyPageCommand(page); }); });
  emit PageMenuOpening(&menu, page);
  if (pixel) AddScaleMenu(menu);
  menu.exec(globalPos);
}

void TExplainController::AddScaleMenu(QMenu& menu) {
  QMenu* scales = menu.addMenu(QStringLiteral("界面缩放"));
  const double kept = KeptScale();
  for (const double scale : OfferedScales) {
    QAction* choice = scales->addAction(QStringLiteral("%1×").arg(scale));
    choice->setCheckable(true);
    choice->setChecked(scale == kept);
    connect(choice, &QAction::triggered, this, [scale] {
      Guarded([scale] {
        KeepScale(scale);
        ShowMessage(QStringLiteral("界面缩放 %1× 将在下次启动时应用").arg(scale));
      });
    });
  }
}

TInspectorWindow* TExplainController::ShowInspector() {
  if (!FInspector) {
    FInspector = new TInspectorWindow(&FForm, [this](const TPageRecord& record) {
      for (TTabSheet* page : FForm.PagesInTabOrder())
        if (FForm.RecordOfPage(page).get() == &record) return FForm.CaptionOfPage(page);
      return QString();
    });
    KeepToolWindow(FInspector, &FForm, FPages);
    connect(FInspector, &TInspectorWindow::PixelShown, this, &TExplainController::MarkInspected);
  }
  FInspector->show();
  FInspector->raise();
  return FInspector;
}

void TExplainController::MarkInspected(const std::shared_ptr<const TPageRecord>& page,
                                       QPoint pixel) {
  std::vector<QRect> marks;
  if (page) {
    marks.push_back(QRect(pixel, QSize(1, 1)));
    // A pixel of the border band is copied: the template reads only inside the band.
    const TBitmap& picture = *page->Picture;
    if (const auto* filter = page->Step ? std::get_if<TFilterStep>(&*page->Step) : nullptr) {
      const int reach = filter->Matrix.Size() / 2;
      const QRect block(pixel - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1));
      if (QRect(0, 0, picture.Width(), picture.Height()).contains(block)) marks.push_back(block);
    }
    for (int i = 0; i < FPages->count(); ++i) {
      auto* tab = static_cast<TTabSheet*>(FPages->widget(i));
      if (FForm.RecordOfPage(tab) == page) FPages->setCurrentWidget(tab);
    }
  }
  FForm.ImageOfPage(static_cast<TTabSheet*>(FPages->widget(0)))->SetMarks(std::move(marks));
}

THistogramWindow* TExplainController::ShowHistogramWindow() {
  if (!FHistogramWindow) {
    FHistogramWindow = new THistogramWindow(&FForm);
    KeepToolWindow(FHistogramWindow, &FForm, FPages);
  }
  FHistogramWindow->show();
  FHistogramWindow->raise();
  HistogramWindowFollow();
  PreviewBreakPoints();
  return FHistogramWindow;
}

void TExplainController::PreviewBreakPoints() {
  if (!FHistogramWindow || !FHistogramWindow->isVisible()) return;
  const auto [r1, s1, r2, s2] = FBreakPoints;
  const bool numbers =
      std::all_of(FBreakPoints.begin(), FBreakPoints.end(),
                  [](const QSpinBox* point) { return point->hasAcceptableInput(); });
  FHistogramWindow->PreviewStretch(
      numbers ? std::optional<TStretchStep>({r1->value(), s1->value(), r2->value(), s2->value()})
              : std::nullopt);
}

void TExplainController::HistogramWindowFollow() {
  if (!FHistogramWindow || !FHistogramWindow->isVisible()) return;
  TTabSheet* page = FForm.ActivePage();
  FHistogramWindow->ShowPage(FForm.RecordOfPage(page), FForm.CaptionOfPage(page));
}

void TExplainController::CopyPageCommand(TTabSheet* page) {
  // Written as the window's save writes it, named after the page.
  const std::optional<std::string> command =
      RebuildCommand(*FForm.RecordOfPage(page), FForm.FileStemOfPage(page) + ".bmp");
  if (!command) {
    ShowMessage(FForm.RecordOfPage(page)->Step
                    ? QStringLiteral("源图不是从文件读入的，没有可复制的命令")
                    : QStringLiteral("源图就是读入的文件，没有可复制的步骤"));
    return;
  }
  CopyToClipboard(QString::fromStdString(*command));
}
