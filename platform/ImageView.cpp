#include "ImageView.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "BitmapImage.h"

namespace {

// "X = x, Y = y", then "R = .., G = .., B = ..", then "灰度 = " and GrayLevel, one a line.
QString PixelTip(const TBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return QStringLiteral("X = %1, Y = %2\nR = %3, G = %4, B = %5\n灰度 = %6")
      .arg(x)
      .arg(y)
      .arg(p[2])
      .arg(p[1])
      .arg(p[0])
      .arg(GrayLevelOf(p));
}

// The picture at its own size inside the scroll area, so a widget point is a pixel position.
class TPictureCanvas : public QWidget {
public:
  explicit TPictureCanvas(TImageView* view) : FView(view) {}

protected:
  void paintEvent(QPaintEvent* event) override {
    const TBitmap& picture = FView->Picture();
    if (picture.Empty()) return;
    // Wrapped, not copied; the raster engine converts only the exposed part.
    const QImage shown = WrapAsQImage(picture);
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), shown, event->rect());
  }

  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !FView->PixelTips()) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPoint pixel = help->pos();
    const TBitmap& picture = FView->Picture();
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= picture.Width() ||
        pixel.y() >= picture.Height()) {
      QToolTip::hideText();
      return true;
    }
    // Tied to this one pixel: moving on brings the next pixel's tip.
    QToolTip::showText(help->globalPos(), PixelTip(picture, pixel.x(), pixel.y()), this,
                       QRect(pixel, QSize(1, 1)));
    return true;
  }

private:
  TImageView* FView;
};

}  // namespace

TImageView::TImageView(QWidget* parent) : QScrollArea(parent) {
  // Only the picture is drawn; around it the parent's background shows, as before scrolling.
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  setAlignment(Qt::AlignCenter);
  setFocusPolicy(Qt::ClickFocus);  // arrow keys scroll after a click; no stop on the tab chain
  setWidget(new TPictureCanvas(this));
  widget()->resize(0, 0);

  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QScrollBar::rangeChanged, this, &TImageView::CentreWhileUntouched);
    connect(bar, &QScrollBar::actionTriggered, this, [this] { FUntouched = false; });
  }
}

void TImageView::SetPicture(std::shared_ptr<const TBitmap> picture) {
  FPicture = std::move(picture);
  FUntouched = true;
  widget()->resize(FPicture->Width(), FPicture->Height());
  CentreWhileUntouched();
  widget()->update();
}

void TImageView::SetPicture(TBitmap picture) {
  SetPicture(std::make_shared<const TBitmap>(std::move(picture)));
}

void TImageView::CentreWhileUntouched() {
  if (!FUntouched) return;
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
}
