// A resizeable grey-histogram chart: levels 0..255 across, counts up (linear or log), and for a
// page made through a grey table also the input page's histogram and the table itself (output
// level 0..255 on the right-hand axis). Reports the level under the mouse.
#pragma once

#include <optional>

#include <QWidget>

#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"

class THistogramChart : public QWidget {
  Q_OBJECT
public:
  explicit THistogramChart(QWidget* parent = nullptr);

  void SetHistograms(const THistogram& page, std::optional<THistogram> input,
                     std::optional<TGrayTable> table);
  void SetLogScale(bool on);

  const THistogram& PageHistogram() const { return FPage; }
  const std::optional<THistogram>& InputHistogram() const { return FInput; }
  const std::optional<TGrayTable>& Table() const { return FTable; }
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
  std::int32_t FMaximum = 0;
  bool FLog = false;
  std::optional<int> FCursor;
};
