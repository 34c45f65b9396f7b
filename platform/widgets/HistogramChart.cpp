#include "platform/widgets/HistogramChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int LeftMargin = 64, RightMargin = 44, TopMargin = 10, BottomMargin = 28;
const QColor PageColour(40, 40, 40), InputColour(80, 140, 220), TableColour(210, 40, 40),
    PreviewColour(230, 120, 0);

}  // namespace

THistogramChart::THistogramChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(360, 200);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void THistogramChart::SetHistograms(const THistogram& page, std::optional<THistogram> input,
                                    std::optional<TGrayTable> table) {
  FPage = page;
  FInput = std::move(input);
  FTable = std::move(table);
  FMaximum = std::max(FPage.Maximum, FInput ? FInput->Maximum : 0);
  update();
}

void THistogramChart::SetStretchPreview(std::optional<TStretchPreview> preview) {
  FPreview = std::move(preview);
  update();
}

void THistogramChart::SetLogScale(bool on) {
  FLog = on;
  update();
}

QRect THistogramChart::PlotArea() const {
  return QRect(LeftMargin, TopMargin, std::max(1, width() - LeftMargin - RightMargin),
               std::max(1, height() - TopMargin - BottomMargin));
}

std::optional<int> THistogramChart::LevelAt(int x) const {
  const QRect area = PlotArea();
  if (x < area.left() || x > area.right()) return std::nullopt;
  return std::clamp(int(std::int64_t(x - area.left()) * 256 / area.width()), 0, 255);
}

double THistogramChart::Height(std::int32_t count) const {
  if (FMaximum == 0 || count == 0) return 0;
  if (FLog) return std::log1p(double(count)) / std::log1p(double(FMaximum));
  return double(count) / double(FMaximum);
}

void THistogramChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = PlotArea();
  const auto levelX = [&area](double level) { return area.left() + level * area.width() / 256; };
  const auto countY = [&area](double height) { return area.bottom() + 1 - height * area.height(); };

  // The counts: the input page's as an outline behind, the page's as filled columns.
  if (FInput) {
    QPainterPath outline(QPointF(levelX(0), countY(0)));
    for (int g = 0; g < 256; ++g) {
      const double y = countY(Height(FInput->Count[g]));
      outline.lineTo(levelX(g), y);
      outline.lineTo(levelX(g + 1), y);
    }
    outline.lineTo(levelX(256), countY(0));
    painter.setPen(QPen(InputColour, 1.5));
    painter.drawPath(outline);
  }
  for (int g = 0; g < 256; ++g) {
    const double h = Height(FPage.Count[g]);
    if (h <= 0) continue;
    painter.fillRect(QRectF(QPointF(levelX(g), countY(h)), QPointF(levelX(g + 1), countY(0))),
                     PageColour);
  }
  const auto drawTable = [&](const TGrayTable& table, const QPen& pen) {
    QPainterPath curve;
    for (int g = 0; g < 256; ++g) {
      const QPointF point(levelX(g + 0.5), countY(table[g] / 255.0));
      if (g == 0)
        curve.moveTo(point);
      else
        curve.lineTo(point);
    }
    painter.setPen(pen);
    painter.drawPath(curve);
  };
  if (FTable) drawTable(*FTable, QPen(TableColour, 2));
  if (FPreview) {
    drawTable(FPreview->Table, QPen(PreviewColour, 2, Qt::DashLine));
    painter.setPen(QPen(PreviewColour, 1, Qt::DashLine));
    const QFontMetrics metrics = painter.fontMetrics();
    for (const auto& [level, name] :
         {std::pair{FPreview->R1, "R1"}, std::pair{FPreview->R2, "R2"}}) {
      const int x = int(levelX(level + 0.5));
      painter.drawLine(x, area.top(), x, area.bottom());
      painter.drawText(x + 3, area.top() + metrics.ascent(), QString::fromLatin1(name));
    }
  }

  // Axes and their numbers.
  painter.setPen(Qt::black);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  const QFontMetrics metrics = painter.fontMetrics();
  for (int level : {0, 32, 64, 96, 128, 160, 192, 224, 255}) {
    const int x = int(levelX(level + 0.5));
    painter.drawLine(x, area.bottom(), x, area.bottom() + 4);
    const QString text = QString::number(level);
    painter.drawText(x - metrics.horizontalAdvance(text) / 2, area.bottom() + 6 + metrics.ascent(),
                     text);
  }
  std::vector<std::int32_t> marks;
  if (FLog) {
    for (std::int64_t mark = 1; mark <= FMaximum; mark *= 10) marks.push_back(std::int32_t(mark));
  } else if (FMaximum > 0) {
    marks = {0, FMaximum / 4, FMaximum / 2, FMaximum - FMaximum / 4, FMaximum};
  }
  for (std::int32_t mark : marks) {
    const int y = int(countY(Height(mark)));
    painter.drawLine(area.left() - 4, y, area.left(), y);
    const QString text = QString::number(mark);
    painter.drawText(area.left() - 6 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2,
                     text);
  }
  if (FTable || FPreview) {
    painter.setPen(FTable ? TableColour : PreviewColour);
    for (int level : {0, 128, 255}) {
      const int y = int(countY(level / 255.0));
      painter.drawLine(area.right(), y, area.right() + 4, y);
      painter.drawText(area.right() + 6, y + metrics.ascent() / 2, QString::number(level));
    }
  }
  if (FCursor) {
    painter.setPen(QPen(QColor(0, 150, 0), 1, Qt::DashLine));
    const int x = int(levelX(*FCursor + 0.5));
    painter.drawLine(x, area.top(), x, area.bottom());
  }
}

void THistogramChart::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<int> level = LevelAt(event->position().toPoint().x());
  if (level == FCursor) return;
  FCursor = level;
  update();
  emit LevelHovered(level.value_or(-1));
}

void THistogramChart::leaveEvent(QEvent*) {
  if (!FCursor) return;
  FCursor.reset();
  update();
  emit LevelHovered(-1);
}
