// A resizeable grey-histogram chart: levels 0..255 across, counts up (linear or log), and for a
// page made through a grey table also the input page's histogram and the table itself (output
// level 0..255 on the right-hand axis), and a stretch not yet applied: its break points marked
// on the level axis and its table dashed. Reports the level under the mouse.
#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"
#include "platform/pages/PageHistogram.h"

class QPainter;

// The chart as a figure to save, copy and print: on white, the plot with its axes named and,
// where it shows more than the page's counts, a legend. No cursor, no stretch preview.
void PaintHistogramFigure(QPainter& painter, QSize size, const THistogramFigure& figure, bool log);
QImage HistogramFigureImage(const THistogramFigure& figure, QSize size, bool log);
// The same as an SVG document.
QByteArray HistogramFigureSvg(const THistogramFigure& figure, QSize size, bool log);
// Writes the figure to `path` (the file system's bytes): an SVG document when the name ends
// in .svg, in any case, else a PNG. Throws EPictureError.
void SaveHistogramFigure(const THistogramFigure& figure, QSize size, bool log,
                         const std::string& path);

// A stretch as it would be applied: break points R1, S1, R2, S2 and the table they make.
struct TStretchPreview {
  int R1, S1, R2, S2;
  TGrayTable Table;
};

class THistogramChart : public QWidget {
  Q_OBJECT
public:
  explicit THistogramChart(QWidget* parent = nullptr);

  void SetFigure(THistogramFigure figure);
  void SetLogScale(bool on);
  void SetStretchPreview(std::optional<TStretchPreview> preview);

  const THistogramFigure& Figure() const { return FFigure; }
  bool LogScale() const { return FLog; }
  const THistogram& PageHistogram() const { return FFigure.Page; }
  const std::optional<THistogram>& InputHistogram() const { return FFigure.Input; }
  const std::optional<TGrayTable>& Table() const { return FFigure.Table; }
  const std::optional<TStretchPreview>& StretchPreview() const { return FPreview; }
  // The level drawn at x, or none outside the plot area.
  std::optional<int> LevelAt(int x) const;

signals:
  // The level under the mouse; -1 when it leaves the plot area.
  void LevelHovered(int level);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QRect PlotArea() const;

  THistogramFigure FFigure;
  std::optional<TStretchPreview> FPreview;
  bool FLog = false;
  std::optional<int> FCursor;
};
