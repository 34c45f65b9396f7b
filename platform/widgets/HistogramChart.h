// A resizeable grey-histogram chart: levels 0..255 across, counts up (linear or log), and for a
// page made through a grey table also the input page's histogram and the table itself (output
// level 0..255 on the right-hand axis), and a stretch not yet applied: its break points marked
// on the level axis and its table dashed. Reports the level under the mouse.
#pragma once

#include <optional>

#include <QWidget>

#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"

// A stretch as it would be applied: break points R1, S1, R2, S2 and the table they make.
struct TStretchPreview {
  int R1, S1, R2, S2;
  TGrayTable Table;
};

class THistogramChart : public QWidget {
  Q_OBJECT
public:
  explicit THistogramChart(QWidget* parent = nullptr);

  void SetHistograms(const THistogram& page, std::optional<THistogram> input,
                     std::optional<TGrayTable> table);
  void SetLogScale(bool on);
  void SetStretchPreview(std::optional<TStretchPreview> preview);

  const THistogram& PageHistogram() const { return FPage; }
  const std::optional<THistogram>& InputHistogram() const { return FInput; }
  const std::optional<TGrayTable>& Table() const { return FTable; }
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
  // The height 0..1 of a count against the largest count shown.
  double Height(std::int32_t count) const;

  THistogram FPage{};
  std::optional<THistogram> FInput;
  std::optional<TGrayTable> FTable;
  std::optional<TStretchPreview> FPreview;
  std::int32_t FMaximum = 0;
  bool FLog = false;
  std::optional<int> FCursor;
};
