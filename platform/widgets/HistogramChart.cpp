#include "platform/widgets/HistogramChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include "platform/files/BitmapImage.h"
#include "platform/files/PictureFile.h"

namespace {

constexpr int LeftMargin = 64, RightMargin = 44, TopMargin = 10, BottomMargin = 28;
// A figure names its axes below and left of the chart's margins, and keeps its top number in.
constexpr int AxisTitleRoom = 18, FigureTopRoom = 8;
const QColor PageColour(40, 40, 40), InputColour(80, 140, 220), TableColour(210, 40, 40),
    PreviewColour(230, 120, 0);

// The layers of the chart in `area`, shared by the window's chart and the saved figure.
class TPlot {
public:
  TPlot(QPainter& painter, QRect area, const THistogramFigure& figure, bool log)
      : FPainter(painter),
        FArea(area),
        FFigure(figure),
        FLog(log),
        FMaximum(std::max(figure.Page.Maximum, figure.Input ? figure.Input->Maximum : 0)) {}

  double LevelX(double level) const { return FArea.left() + level * FArea.width() / 256; }
  double CountY(double height) const { return FArea.bottom() + 1 - height * FArea.height(); }

  // The counts: the input page's as an outline behind, the page's as filled columns; then the
  // grey table.
  void DrawCounts() {
    if (FFigure.Input) {
      QPainterPath outline(QPointF(LevelX(0), CountY(0)));
      for (int g = 0; g < 256; ++g) {
        const double y = CountY(Height(FFigure.Input->Count[g]));
        outline.lineTo(LevelX(g), y);
        outline.lineTo(LevelX(g + 1), y);
      }
      outline.lineTo(LevelX(256), CountY(0));
      FPainter.setPen(QPen(InputColour, 1.5));
      FPainter.drawPath(outline);
    }
    for (int g = 0; g < 256; ++g) {
      const double h = Height(FFigure.Page.Count[g]);
      if (h <= 0) continue;
      FPainter.fillRect(QRectF(QPointF(LevelX(g), CountY(h)), QPointF(LevelX(g + 1), CountY(0))),
                        PageColour);
    }
    if (FFigure.Table) DrawTable(*FFigure.Table, QPen(TableColour, 2));
  }

  void DrawTable(const TGrayTable& table, const QPen& pen) {
    QPainterPath curve;
    for (int g = 0; g < 256; ++g) {
      const QPointF point(LevelX(g + 0.5), CountY(table[g] / 255.0));
      if (g == 0)
        curve.moveTo(point);
      else
        curve.lineTo(point);
    }
    FPainter.setPen(pen);
    FPainter.drawPath(curve);
  }

  // The frame, the levels below it, the counts left of it and, with a table shown in
  // `tableColour`, its output levels right of it.
  void DrawAxes(std::optional<QColor> tableColour) {
    QPainter& painter = FPainter;
    painter.setPen(Qt::black);
    painter.drawRect(FArea.adjusted(0, 0, -1, -1));
    const QFontMetrics metrics = painter.fontMetrics();
    for (int level : {0, 32, 64, 96, 128, 160, 192, 224, 255}) {
      const int x = int(LevelX(level + 0.5));
      painter.drawLine(x, FArea.bottom(), x, FArea.bottom() + 4);
      const QString text = QString::number(level);
      painter.drawText(x - metrics.horizontalAdvance(text) / 2,
                       FArea.bottom() + 6 + metrics.ascent(), text);
    }
    std::vector<std::int32_t> marks;
    if (FLog) {
      for (std::int64_t mark = 1; mark <= FMaximum; mark *= 10) marks.push_back(std::int32_t(mark));
    } else if (FMaximum > 0) {
      marks = {0, FMaximum / 4, FMaximum / 2, FMaximum - FMaximum / 4, FMaximum};
    }
    for (std::int32_t mark : marks) {
      const int y = int(CountY(Height(mark)));
      painter.drawLine(FArea.left() - 4, y, FArea.left(), y);
      const QString text = QString::number(mark);
      painter.drawText(FArea.left() - 6 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2,
                       text);
    }
    if (tableColour) {
      painter.setPen(*tableColour);
      for (int level : {0, 128, 255}) {
        const int y = int(CountY(level / 255.0));
        painter.drawLine(FArea.right(), y, FArea.right() + 4, y);
        painter.drawText(FArea.right() + 6, y + metrics.ascent() / 2, QString::number(level));
      }
    }
  }

private:
  // The height 0..1 of a count against the largest count shown.
  double Height(std::int32_t count) const {
    if (FMaximum == 0 || count == 0) return 0;
    if (FLog) return std::log1p(double(count)) / std::log1p(double(FMaximum));
    return double(count) / double(FMaximum);
  }

  QPainter& FPainter;
  QRect FArea;
  const THistogramFigure& FFigure;
  bool FLog;
  std::int32_t FMaximum;
};

// What each colour of the figure is, top left in the plot.
void DrawLegend(QPainter& painter, QRect area, const THistogramFigure& figure) {
  std::vector<std::pair<QColor, QString>> entries = {{PageColour, QStringLiteral("本页")}};
  if (figure.Input) entries.push_back({InputColour, QStringLiteral("输入页")});
  if (figure.Table) entries.push_back({TableColour, QStringLiteral("变换表 table[g]（右轴）")});
  const QFontMetrics metrics = painter.fontMetrics();
  const int line = metrics.height() + 2;
  int width = 0;
  for (const auto& entry : entries)
    width = std::max(width, metrics.horizontalAdvance(entry.second));
  const QRect box(area.left() + 8, area.top() + 8, width + 40, line * int(entries.size()) + 8);
  painter.fillRect(box, Qt::white);
  painter.setPen(Qt::gray);
  painter.drawRect(box);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int y = box.top() + 4 + line * int(i) + line / 2;
    painter.setPen(QPen(entries[i].first, 3));
    painter.drawLine(box.left() + 6, y, box.left() + 26, y);
    painter.setPen(Qt::black);
    painter.drawText(box.left() + 32, y + metrics.ascent() / 2 - 1, entries[i].second);
  }
}

}  // namespace

void PaintHistogramFigure(QPainter& painter, QSize size, const THistogramFigure& figure, bool log) {
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  // Pixels, not points: the same figure on any screen and in any file.
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  const QRect area(
      LeftMargin + AxisTitleRoom, TopMargin + FigureTopRoom,
      std::max(1, size.width() - LeftMargin - AxisTitleRoom - RightMargin),
      std::max(1, size.height() - TopMargin - FigureTopRoom - BottomMargin - AxisTitleRoom));
  TPlot plot(painter, area, figure, log);
  plot.DrawCounts();
  plot.DrawAxes(figure.Table ? std::optional<QColor>(TableColour) : std::nullopt);
  painter.setPen(Qt::black);
  const QFontMetrics metrics = painter.fontMetrics();
  const QString levels = QStringLiteral("灰度级 g");
  painter.drawText(area.center().x() - metrics.horizontalAdvance(levels) / 2,
                   size.height() - metrics.descent() - 2, levels);
  const QString counts = log ? QStringLiteral("像素数（对数刻度）") : QStringLiteral("像素数");
  painter.save();
  painter.translate(metrics.ascent() + 2,
                    area.center().y() + metrics.horizontalAdvance(counts) / 2);
  painter.rotate(-90);
  painter.drawText(0, 0, counts);
  painter.restore();
  if (figure.Input || figure.Table) DrawLegend(painter, area, figure);
}

QImage HistogramFigureImage(const THistogramFigure& figure, QSize size, bool log) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  PaintHistogramFigure(painter, size, figure, log);
  return image;
}

QByteArray HistogramFigureSvg(const THistogramFigure& figure, QSize size, bool log) {
  QByteArray svg;
  QBuffer buffer(&svg);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setTitle(QStringLiteral("直方图"));
  {
    QPainter painter(&generator);
    PaintHistogramFigure(painter, size, figure, log);
  }
  return svg;
}

void SaveHistogramFigure(const THistogramFigure& figure, QSize size, bool log,
                         const std::string& path) {
  if (QString::fromStdString(path).endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    const QByteArray svg = HistogramFigureSvg(figure, size, log);
    SaveFileBytes(path, std::string_view(svg.constData(), std::size_t(svg.size())));
  } else {
    SavePicture(FromQImage(HistogramFigureImage(figure, size, log)), path, {TPictureFormat::Png});
  }
}

THistogramChart::THistogramChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(240, 120);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void THistogramChart::SetFigure(THistogramFigure figure) {
  FFigure = std::move(figure);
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

void THistogramChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = PlotArea();
  TPlot plot(painter, area, FFigure, FLog);
  plot.DrawCounts();
  if (FPreview) {
    plot.DrawTable(FPreview->Table, QPen(PreviewColour, 2, Qt::DashLine));
    painter.setPen(QPen(PreviewColour, 1, Qt::DashLine));
    const QFontMetrics metrics = painter.fontMetrics();
    for (const auto& [level, name] :
         {std::pair{FPreview->R1, "R1"}, std::pair{FPreview->R2, "R2"}}) {
      const int x = int(plot.LevelX(level + 0.5));
      painter.drawLine(x, area.top(), x, area.bottom());
      painter.drawText(x + 3, area.top() + metrics.ascent(), QString::fromLatin1(name));
    }
  }
  plot.DrawAxes(FFigure.Table ? std::optional<QColor>(TableColour)
                : FPreview    ? std::optional<QColor>(PreviewColour)
                              : std::nullopt);
  if (FCursor) {
    painter.setPen(QPen(QColor(0, 150, 0), 1, Qt::DashLine));
    const int x = int(plot.LevelX(*FCursor + 0.5));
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
