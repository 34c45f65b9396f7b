#include "platform/widgets/ImageView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QTimer>
#include <QToolTip>

#include "imaging/Gray.h"
#include "imaging/ScaledView.h"

namespace {

constexpr double FirstGridZoom = 8;
constexpr double FirstValueZoom = 32;
constexpr int WheelStep = 120;  // one notch of a mouse wheel, in eighths of a degree

// WCAG's relative luminance of an sRGB colour.
double Luminance(int red, int green, int blue) {
  const auto linear = [](int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

// Black or white, whichever stands out more on the colour.
QColor TextColourOn(int red, int green, int blue) {
  return Luminance(red, green, blue) > 0.179 ? Qt::black : Qt::white;
}

}  // namespace

// The picture at its scaled size inside the scroll area: a widget point is a scaled pixel.
class TPictureCanvas : public QWidget {
public:
  explicit TPictureCanvas(TImageView* view) : QWidget(view), FView(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every exposed pixel is painted
  }

  // The first scaled column (row) that shows picture column (row) `line`.
  int ScaledStart(int line, int size, int scaled) const {
    return int((std::int64_t(line) * scaled + size - 1) / size);
  }
  QRect ScaledRect(QPoint pixel) const {
    const TBitmap& picture = FView->Shown();
    const int left = ScaledStart(pixel.x(), picture.Width(), width());
    const int top = ScaledStart(pixel.y(), picture.Height(), height());
    return QRect(QPoint(left, top),
                 QPoint(ScaledStart(pixel.x() + 1, picture.Width(), width()) - 1,
                        ScaledStart(pixel.y() + 1, picture.Height(), height()) - 1));
  }
  std::optional<QPoint> PixelAt(QPoint at) const {
    const TBitmap& picture = FView->Shown();
    if (picture.Empty() || !rect().contains(at)) return std::nullopt;
    return QPoint(ScaledSpan(at.x(), picture.Width(), width()).First,
                  ScaledSpan(at.y(), picture.Height(), height()).First);
  }

protected:
  // The part in sight scaled into an image of its own, the grid and the values drawn on it,
  // then the image onto the widget in one go.
  void paintEvent(QPaintEvent* event) override {
    const TBitmap& picture = FView->Shown();
    const QRect exposed = event->rect() & rect();
    if (picture.Empty() || exposed.isEmpty()) return;
    QImage part(exposed.size(), QImage::Format_RGB32);
    ScalePart(picture,
              {width(), height(), exposed.x(), exposed.y(), exposed.width(), exposed.height()},
              reinterpret_cast<std::uint32_t*>(part.bits()), part.bytesPerLine() / 4);
    const double zoom = double(width()) / picture.Width();
    if (zoom >= FirstGridZoom) PaintGrid(part, exposed);
    if (zoom >= FirstValueZoom) PaintValues(part, exposed);
    PaintMarks(part, exposed);
    QPainter(this).drawImage(exposed.topLeft(), part);
  }

public:
  // The four lines of a mark's frame: one widget pixel wide, just outside its pixels.
  std::array<QRect, 4> FrameLines(QRect mark) const {
    const QRect frame(ScaledRect(mark.topLeft()).topLeft() - QPoint(1, 1),
                      ScaledRect(mark.bottomRight()).bottomRight() + QPoint(1, 1));
    return {QRect(frame.topLeft(), QSize(frame.width(), 1)),
            QRect(frame.bottomLeft(), QSize(frame.width(), 1)),
            QRect(frame.topLeft(), QSize(1, frame.height())),
            QRect(frame.topRight(), QSize(1, frame.height()))};
  }

protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && FView->PageView()) {
      ShowPixelTip(static_cast<QHelpEvent*>(event));
      return true;
    }
    return QWidget::event(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    const std::optional<QPoint> pixel = PixelAt(event->position().toPoint());
    if (FView->PageView() && pixel) emit FView->PixelHovered(*pixel);
    event->ignore();
  }
  // Over the picture the wheel comes here first; what it does not zoom scrolls the view.
  void wheelEvent(QWheelEvent* event) override {
    if (!FView->WheelZoom(event, mapTo(FView->viewport(), event->position()))) event->ignore();
  }
  void mousePressEvent(QMouseEvent* event) override {
    const std::optional<QPoint> pixel = PixelAt(event->position().toPoint());
    if (FView->PageView() && pixel && event->button() == Qt::LeftButton)
      emit FView->PixelClicked(*pixel);
    event->ignore();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    const std::optional<QPoint> pixel = PixelAt(event->pos());
    if (!FView->PageView() || !pixel) return event->ignore();
    emit FView->PixelMenuRequested(*pixel, event->globalPos());
  }

private:
  // The picture pixels whose scaled rectangles meet `area`.
  QRect PixelsIn(QRect area) const {
    return QRect(*PixelAt(area.topLeft()), *PixelAt(area.bottomRight()));
  }

  // A line along the first scaled column and row of every pixel, halfway to mid grey, so it
  // shows on dark and light pixels alike.
  static void GrayOut(std::uint32_t& word) { word = 0xff404040u + ((word & 0xfefefeu) >> 1); }
  void PaintGrid(QImage& part, QRect exposed) const {
    const QRect pixels = PixelsIn(exposed);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      const int row = ScaledRect({0, y}).top() - exposed.top();
      if (row < 0) continue;
      auto* words = reinterpret_cast<std::uint32_t*>(part.scanLine(row));
      for (int x = 0; x < part.width(); ++x) GrayOut(words[x]);
    }
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      const int column = ScaledRect({x, 0}).left() - exposed.left();
      if (column < 0) continue;
      for (int row = 0; row < part.height(); ++row)
        GrayOut(reinterpret_cast<std::uint32_t*>(part.scanLine(row))[column]);
    }
  }

  // The grey level of a grey picture's pixel, else its red, green and blue, one a line,
  // centred in the pixel in black or white, whichever reads on it. The 256 numbers are laid
  // out once for each text size.
  void PaintValues(QImage& part, QRect exposed) {
    const TBitmap& picture = FView->Shown();
    if (!FView->FGrayPicture) FView->FGrayPicture = IsGrayBitmap(picture);
    const bool grey = *FView->FGrayPicture;
    const QRect pixels = PixelsIn(exposed);
    const int cell = ScaledRect(pixels.topLeft()).width();
    QPainter painter(&part);
    painter.translate(-exposed.topLeft());
    QFont font = this->font();  // the view's, not the image's default
    font.setPixelSize(std::max(1, cell / 4));
    painter.setFont(font);
    if (FNumbersFont != font) {
      FNumbersFont = font;
      for (int v = 0; v < 256; ++v) {
        FNumbers[v] = QStaticText(QString::number(v));
        FNumbers[v].setTextFormat(Qt::PlainText);
        FNumbers[v].prepare(QTransform(), font);
      }
    }
    const double textHeight = QFontMetricsF(font).height();
    const auto number = [&](int value, QRectF box) {
      const QStaticText& text = FNumbers[value];
      painter.drawStaticText(QPointF(box.x() + (box.width() - text.size().width()) / 2,
                                     box.y() + (box.height() - textHeight) / 2),
                             text);
    };
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
      for (int x = pixels.left(); x <= pixels.right(); ++x) {
        const std::uint8_t* p = picture.ScanLine(y) + 3 * x;
        painter.setPen(TextColourOn(p[2], p[1], p[0]));
        const QRect box = ScaledRect({x, y});
        if (grey) {
          number(p[0], box);
          continue;
        }
        const int third = box.height() / 3;
        for (int channel = 0; channel < 3; ++channel)
          number(p[2 - channel],
                 QRect(box.left(), box.top() + (box.height() - 3 * third) / 2 + channel * third,
                       box.width(), third));
      }
  }

  // Each mark's frame in black or white, whichever stands out on the picture pixels it lies on
  // and in.
  void PaintMarks(QImage& part, QRect exposed) const {
    const TBitmap& picture = FView->Shown();
    QPainter painter(&part);
    painter.translate(-exposed.topLeft());
    for (const QRect& mark : FView->Marks()) {
      const QRect under =
          mark.adjusted(-1, -1, 1, 1) & QRect(0, 0, picture.Width(), picture.Height());
      if (under.isEmpty()) continue;
      std::array<std::int64_t, 3> sum{};
      for (int y = under.top(); y <= under.bottom(); ++y)
        for (int x = under.left(); x <= under.right(); ++x)
          for (int c = 0; c < 3; ++c) sum[c] += picture.ScanLine(y)[3 * x + c];
      const std::int64_t count = std::int64_t(under.width()) * under.height();
      const QColor colour =
          TextColourOn(int(sum[2] / count), int(sum[1] / count), int(sum[0] / count));
      for (const QRect& line : FrameLines(mark)) painter.fillRect(line, colour);
    }
  }

  // Position, red, green, blue and GrayLevel, one a line; the zoom factor when not 1:1.
  void ShowPixelTip(QHelpEvent* help) {
    const std::optional<QPoint> pixel = PixelAt(help->pos());
    if (!pixel) {
      QToolTip::hideText();
      return;
    }
    const std::uint8_t* p = FView->Shown().ScanLine(pixel->y()) + 3 * pixel->x();
    QString tip = QStringLiteral("X = %1, Y = %2\nR = %3, G = %4, B = %5\n灰度 = %6")
                      .arg(pixel->x())
                      .arg(pixel->y())
                      .arg(p[2])
                      .arg(p[1])
                      .arg(p[0])
                      .arg(GrayLevelOf(p));
    if (FView->Zoom() != 1)
      tip += QStringLiteral("\n缩放 = ") + TImageView::ZoomText(FView->Zoom());
    // Tied to this one pixel: moving on brings the next pixel's tip.
    QToolTip::showText(help->globalPos(), tip, this, ScaledRect(*pixel));
  }

  TImageView* FView;
  QFont FNumbersFont;
  std::array<QStaticText, 256> FNumbers;
};

TImageView::TImageView(QWidget* parent)
    : QScrollArea(parent),
      FPicture(std::make_shared<const TBitmap>()),
      FCornerLabel(new QLabel(this)),
      FZoomShownTimer(new QTimer(this)) {
  // Only the picture is drawn; around it the parent's background shows, as before scrolling.
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  setAlignment(Qt::AlignCenter);
  setFocusPolicy(Qt::ClickFocus);  // arrow keys scroll after a click; no stop on the tab chain
  setWidget(new TPictureCanvas(this));
  widget()->resize(0, 0);

  // The zoom factor, for a moment after it changes, dark on light whatever the theme.
  QPalette labelColours = FCornerLabel->palette();
  labelColours.setColor(QPalette::Window, QColor(255, 255, 225));
  labelColours.setColor(QPalette::WindowText, Qt::black);
  FCornerLabel->setPalette(labelColours);
  FCornerLabel->setAutoFillBackground(true);
  FCornerLabel->setMargin(2);
  FCornerLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  FCornerLabel->hide();
  FZoomShownTimer->setSingleShot(true);
  FZoomShownTimer->setInterval(1200);
  connect(FZoomShownTimer, &QTimer::timeout, this, &TImageView::UpdateCornerLabel);

  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QScrollBar::rangeChanged, this, &TImageView::PlaceRegion);
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (!FPlacing) TakeRegion();
    });
  }
  JoinRegion(std::make_shared<TViewRegion>());
}

void TImageView::SetPicture(TBitmap picture) {
  SetPicture(std::make_shared<const TBitmap>(std::move(picture)));
}

void TImageView::SetPicture(std::shared_ptr<const TBitmap> picture) {
  FPicture = std::move(picture);
  FGrayPicture.reset();
  ApplyRegion();
  widget()->update();
}

void TImageView::ShowInstead(std::shared_ptr<const TBitmap> other, const QString& note) {
  FInstead = std::move(other);
  FNote = note;
  FGrayPicture.reset();
  ApplyRegion();
  widget()->update();
  UpdateCornerLabel();
}

void TImageView::SetAccessibleName(const QString& name) {
  setAccessibleName(name);
  horizontalScrollBar()->setAccessibleName(name + QStringLiteral("：横向滚动"));
  verticalScrollBar()->setAccessibleName(name + QStringLiteral("：纵向滚动"));
}

void TImageView::SetCaption(const QString& caption) {
  FCaption = caption;
  UpdateCornerLabel();
}

void TImageView::SetPageView(bool on) {
  FPageView = on;
  widget()->setMouseTracking(on);
}

const std::vector<double>& TImageView::ZoomSteps() {
  static const std::vector<double> steps = {
      1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 1, 2,
      3,        4,        6,        8,        12,      16,      24,      32,      48,      64};
  return steps;
}

QString TImageView::ZoomText(double zoom) {
  const double percent = zoom * 100;
  return (percent >= 10 ? QString::number(qRound(percent)) : QString::number(percent, 'f', 1)) +
         QLatin1Char('%');
}

std::optional<double> TImageView::NextZoomStep(double zoom, bool in) {
  const std::vector<double>& steps = ZoomSteps();
  if (in) {
    const auto next = std::upper_bound(steps.begin(), steps.end(), zoom * (1 + 1e-9));
    if (next != steps.end()) return *next;
  } else {
    const auto next = std::lower_bound(steps.begin(), steps.end(), zoom * (1 - 1e-9));
    if (next != steps.begin()) return *(next - 1);
  }
  return std::nullopt;
}

void TImageView::ZoomIn() {
  if (const std::optional<double> zoom = NextZoomStep(Zoom(), true)) ZoomTo(*zoom, std::nullopt);
}

void TImageView::ZoomOut() {
  if (const std::optional<double> zoom = NextZoomStep(Zoom(), false)) ZoomTo(*zoom, std::nullopt);
}

void TImageView::ZoomActualSize() { ZoomTo(1, std::nullopt); }

void TImageView::ZoomAbout(double zoom, QPointF anchor) { ZoomTo(zoom, anchor); }

void TImageView::ZoomTo(double zoom, std::optional<QPointF> anchor) {
  zoom = std::min(zoom, ZoomLimit());
  if (Shown().Empty() || zoom == Zoom()) return;
  TViewRegion& region = *FRegion;
  // About the middle the centre stays; about another point that point stays.
  if (anchor) {
    const QPointF canvas = *anchor - QPointF(widget()->pos());
    const QPointF picture(canvas.x() * Shown().Width() / widget()->width(),
                          canvas.y() * Shown().Height() / widget()->height());
    const QSize scaled = ScaledSize(zoom);
    const QPointF offset = Middle() - *anchor;
    region.Centre = picture + QPointF(offset.x() * Shown().Width() / scaled.width(),
                                      offset.y() * Shown().Height() / scaled.height());
    region.Centred = false;
  } else if (!region.Centred) {
    region.Centre = CentreShown();
  }
  region.Zoom = zoom;
  ApplyRegion();
  if (!region.Centred) region.Centre = CentreShown();  // as far as the edges let it go
  emit region.Changed(this);
}

QPointF TImageView::Middle() const {
  return QPointF(viewport()->width() / 2 + 0.5, viewport()->height() / 2 + 0.5);
}

void TImageView::ZoomToFit() {
  if (Shown().Empty()) return;
  const QSize room = maximumViewportSize();
  FRegion->Zoom = std::min({double(room.width()) / Shown().Width(),
                            double(room.height()) / Shown().Height(), ZoomLimit()});
  FRegion->Centred = true;
  emit FRegion->Changed(nullptr);
}

void TImageView::ShowFromStart() {
  FRegion->Zoom = 1;
  FRegion->Centred = true;
  emit FRegion->Changed(nullptr);
}

void TImageView::SetMarks(std::vector<QRect> marks) {
  std::vector<QRect> before = std::exchange(FRegion->Marks, std::move(marks));
  emit FRegion->MarksChanged(before);
}

void TImageView::ShareRegionWith(const TImageView& other) { JoinRegion(other.FRegion); }

void TImageView::JoinRegion(std::shared_ptr<TViewRegion> region) {
  if (FRegion) FRegion->disconnect(this);
  FRegion = std::move(region);
  connect(FRegion.get(), &TViewRegion::Changed, this, [this](const QObject* by) {
    if (by != this) ApplyRegion();
  });
  // Only the frames' lines are painted again, the old and the new.
  connect(FRegion.get(), &TViewRegion::MarksChanged, this,
          [this](const std::vector<QRect>& before) {
            const auto* canvas = static_cast<const TPictureCanvas*>(widget());
            for (const std::vector<QRect>* marks : {&before, &std::as_const(FRegion->Marks)})
              for (const QRect& mark : *marks)
                for (const QRect& line : canvas->FrameLines(mark)) widget()->update(line);
          });
  ApplyRegion();
}

std::optional<QPoint> TImageView::PixelAt(QPoint at) const {
  return static_cast<const TPictureCanvas*>(widget())->PixelAt(at - widget()->pos());
}

// The largest step whose canvas Qt can still size.
double TImageView::ZoomLimit() const {
  const int side = std::max({Shown().Width(), Shown().Height(), 1});
  return std::min(ZoomSteps().back(), double(QWIDGETSIZE_MAX) / side);
}

QSize TImageView::ScaledSize(double zoom) const {
  if (Shown().Empty()) return QSize(0, 0);
  const auto scaled = [zoom](int size) { return std::max(1, int(std::floor(size * zoom + 0.5))); };
  return QSize(scaled(Shown().Width()), scaled(Shown().Height()));
}

void TImageView::ApplyRegion() {
  const double zoom = std::min(FRegion->Zoom, ZoomLimit());
  const bool wasPlacing = std::exchange(FPlacing, true);
  widget()->resize(ScaledSize(zoom));
  FPlacing = wasPlacing;
  PlaceRegion();
  if (zoom != FShownZoom) {
    FShownZoom = zoom;
    ShowZoomFactor();
  }
}

void TImageView::PlaceRegion() {
  const bool wasPlacing = std::exchange(FPlacing, true);
  QScrollBar* across = horizontalScrollBar();
  QScrollBar* down = verticalScrollBar();
  if (FRegion->Centred) {
    for (QScrollBar* bar : {across, down}) bar->setValue((bar->minimum() + bar->maximum()) / 2);
  } else if (!Shown().Empty()) {
    // The pixel at the middle point shows the centre: the same pixel in views of any size.
    const QSizeF scale(double(widget()->width()) / Shown().Width(),
                       double(widget()->height()) / Shown().Height());
    const QPointF middle = Middle();
    across->setValue(int(std::floor(FRegion->Centre.x() * scale.width() - middle.x() + 0.5)));
    down->setValue(int(std::floor(FRegion->Centre.y() * scale.height() - middle.y() + 0.5)));
  }
  FPlacing = wasPlacing;
}

QPointF TImageView::CentreShown() const {
  const TBitmap& picture = Shown();
  const auto centre = [](const QScrollBar* bar, double middle, int size, int scaled) {
    if (bar->maximum() <= bar->minimum()) return size / 2.0;
    return (bar->value() + middle) * size / scaled;
  };
  const QPointF middle = Middle();
  return QPointF(centre(horizontalScrollBar(), middle.x(), picture.Width(), widget()->width()),
                 centre(verticalScrollBar(), middle.y(), picture.Height(), widget()->height()));
}

void TImageView::TakeRegion() {
  if (Shown().Empty()) return;
  FRegion->Centre = CentreShown();
  FRegion->Centred = false;
  emit FRegion->Changed(this);
}

void TImageView::ShowZoomFactor() {
  if (!FPageView || !isVisible()) return;
  FZoomShownTimer->start();
  UpdateCornerLabel();
}

void TImageView::UpdateCornerLabel() {
  const QString text = !FNote.isEmpty()              ? FNote
                       : FZoomShownTimer->isActive() ? ZoomText(FShownZoom)
                                                     : FCaption;
  FCornerLabel->setText(text);
  FCornerLabel->setVisible(!text.isEmpty());
  FCornerLabel->adjustSize();
  FCornerLabel->move(viewport()->geometry().topLeft() + QPoint(4, 4));
  FCornerLabel->raise();
}

void TImageView::wheelEvent(QWheelEvent* event) {
  if (!WheelZoom(event, event->position())) QScrollArea::wheelEvent(event);
}

bool TImageView::WheelZoom(QWheelEvent* event, QPointF at) {
  if (!FPageView || !(event->modifiers() & Qt::ControlModifier)) return false;
  FWheelRest += event->angleDelta().y();
  for (; std::abs(FWheelRest) >= WheelStep; FWheelRest -= FWheelRest > 0 ? WheelStep : -WheelStep)
    if (const std::optional<double> zoom = NextZoomStep(Zoom(), FWheelRest > 0))
      ZoomTo(*zoom, QPointF(std::floor(at.x()) + 0.5, std::floor(at.y()) + 0.5));
  event->accept();
  return true;
}

void TImageView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (FPageView && event->button() == Qt::MiddleButton) return ZoomToFit();
  QScrollArea::mouseDoubleClickEvent(event);
}

void TImageView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  PlaceRegion();
}

void TImageView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  ApplyRegion();
}
