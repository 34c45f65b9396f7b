// Explaining results: the pixel inspector follows the mouse over any page's picture and pins a
// clicked pixel; the histogram window follows the active page; a page's context menu (on its
// tab or its picture) opens them and copies the page as a dipdesk-cli command.
#include <functional>

#include <QMenu>
#include <QTabBar>

#include "platform/pages/PageCommand.h"
#include "platform/services/Clipboard.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Guard.h"
#include "platform/widgets/ImageView.h"
#include "ui/inspect/UHistogram.h"
#include "ui/inspect/UInspect.h"
#include "ui/main/UMain.h"
#include "ui_UMain.h"

namespace {

// Where a copied command writes its page.
constexpr std::string_view CommandOutFile = "out.bmp";

// A double click on a widget runs `handler`.
class TDoubleClickWatcher : public QObject {
public:
  TDoubleClickWatcher(QWidget* widget, std::function<void()> handler)
      : QObject(widget), FHandler(std::move(handler)) {
    widget->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    Guarded(FHandler);
    return true;
  }

private:
  std::function<void()> FHandler;
};

}  // namespace

void TForm1::ConnectExplaining() {
  ExplainPageView(ui->TabSheetSource, ui->ImageSource);
  new TDoubleClickWatcher(ui->ImageTable->widget(), [this] { ShowHistogramWindow(); });
  QTabBar* tabs = ui->PageControlImage->tabBar();
  tabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs, &QTabBar::customContextMenuRequested, this, [this, tabs](const QPoint& at) {
    const int index = tabs->tabAt(at);
    if (index < 0) return;
    Guarded([&] {
      ShowPageMenu(static_cast<TTabSheet*>(ui->PageControlImage->widget(index)),
                   tabs->mapToGlobal(at), std::nullopt);
    });
  });
}

void TForm1::ExplainPageView(TTabSheet* page, TImageView* view) {
  const auto caption = [this, page] { return CaptionOfPage(page); };
  connect(view, &TImageView::PixelHovered, this, [this, page, caption](QPoint pixel) {
    if (FInspector && FInspector->isVisible())
      Guarded([&] { FInspector->Follow(RecordOfPage(page), caption(), pixel); });
  });
  connect(view, &TImageView::PixelClicked, this, [this, page, caption](QPoint pixel) {
    if (FInspector && FInspector->isVisible())
      Guarded([&] { FInspector->Pin(RecordOfPage(page), caption(), pixel); });
  });
  connect(view, &TImageView::PixelMenuRequested, this,
          [this, page](QPoint pixel, QPoint globalPos) {
            Guarded([&] { ShowPageMenu(page, globalPos, pixel); });
          });
}

void TForm1::ShowPageMenu(TTabSheet* page, const QPoint& globalPos, std::optional<QPoint> pixel) {
  QMenu menu(this);
  const QString caption = CaptionOfPage(page);
  if (pixel)
    connect(menu.addAction(QStringLiteral("检查此像素 (%1, %2)").arg(pixel->x()).arg(pixel->y())),
            &QAction::triggered, this, [this, page, caption, pixel] {
              Guarded([&] { ShowInspector()->Pin(RecordOfPage(page), caption, *pixel); });
            });
  else
    connect(menu.addAction(QStringLiteral("像素检查器\tI")), &QAction::triggered, this,
            [this] { Guarded([this] { ShowInspector(); }); });
  connect(menu.addAction(QStringLiteral("直方图窗口\tH")), &QAction::triggered, this,
          [this] { Guarded([this] { ShowHistogramWindow(); }); });
  connect(menu.addAction(QStringLiteral("复制为命令\tCtrl+Shift+C")), &QAction::triggered, this,
          [this, page] { Guarded([&] { CopyPageCommand(page); }); });
  menu.exec(globalPos);
}

TInspectorWindow* TForm1::ShowInspector() {
  if (!FInspector) FInspector = new TInspectorWindow(this);
  FInspector->show();
  FInspector->raise();
  return FInspector;
}

THistogramWindow* TForm1::ShowHistogramWindow() {
  if (!FHistogramWindow) FHistogramWindow = new THistogramWindow(this);
  FHistogramWindow->show();
  FHistogramWindow->raise();
  HistogramWindowFollow();
  return FHistogramWindow;
}

void TForm1::HistogramWindowFollow() {
  if (!FHistogramWindow || !FHistogramWindow->isVisible()) return;
  TTabSheet* page = ActivePage();
  FHistogramWindow->ShowPage(RecordOfPage(page), CaptionOfPage(page));
}

void TForm1::CopyPageCommand(TTabSheet* page) {
  const std::optional<std::string> command = RebuildCommand(*RecordOfPage(page), CommandOutFile);
  if (!command) {
    ShowMessage(RecordOfPage(page)->Step ? QStringLiteral("源图不是从文件读入的，没有可复制的命令")
                                         : QStringLiteral("源图就是读入的文件，没有可复制的步骤"));
    return;
  }
  CopyToClipboard(QString::fromStdString(*command));
}
