// The histogram window: a resizeable tool window of the main window for the active page: its
// grey histogram on axes 0..255 and counts (linear or log), the figures of SummarizeHistogram,
// the level, count and cumulative fraction under the cursor, and for an equalised or
// stretched page the input page's histogram and the page's grey table on the same axis, for a
// filtered page the input page's histogram; and the stretch "转换" would apply, previewed.
// It saves and copies its figure and its numbers, and shows the grey table of a point
// operation.
#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"
#include "imaging/Recipe.h"
#include "platform/pages/PageRecord.h"

class QCheckBox;
class QLabel;
class QPushButton;
class THistogramChart;
class TPointTableWindow;

class THistogramWindow : public QWidget {
  Q_OBJECT
public:
  explicit THistogramWindow(QWidget* owner);

  void ShowPage(std::shared_ptr<const TPageRecord> page, const QString& caption);
  // The stretch through these break points (0..255) drawn over the page's histogram; none
  // clears it.
  void PreviewStretch(std::optional<TStretchStep> points);

  const THistogramChart& Chart() const { return *FChart; }
  const THistogramSummary& Summary() const { return FSummary; }
  QString SummaryText() const;
  QString CursorText() const;
  QString LegendText() const;

  // "保存图像": the figure at the chart's size, PNG or SVG by the name's extension.
  void SaveFigure();
  // "保存数据": the histogram as CSV (HistogramTable).
  void SaveData();
  // "复制": the figure on the clipboard as a picture.
  void CopyFigure();
  // "表格": the equalised or stretched page's grey table, row by row.
  TPointTableWindow* ShowPointTable();

private:
  void ShowLevel(int level);
  void UpdateLegend();

  THistogramChart* FChart;
  QCheckBox* FLog;
  QLabel* FSummaryLabel;
  QLabel* FLegend;
  QLabel* FCursor;
  QPushButton* FTableButton;
  TPointTableWindow* FPointTable = nullptr;
  THistogramSummary FSummary;
  // The page shown, not kept: a closed page's picture goes with it.
  std::weak_ptr<const TPageRecord> FPage;
  QString FPageCaption;
};
