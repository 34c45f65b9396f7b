#include "ui/inspect/UHistogram.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "imaging/Explain.h"
#include "imaging/Stretch.h"
#include "platform/services/Guard.h"
#include "platform/widgets/HistogramChart.h"

THistogramWindow::THistogramWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool),
      FChart(new THistogramChart(this)),
      FLog(new QCheckBox(QStringLiteral("对数刻度"), this)),
      FSummaryLabel(new QLabel(this)),
      FLegend(new QLabel(this)),
      FCursor(new QLabel(this)) {
  setObjectName(QStringLiteral("HistogramWindow"));
  setWindowTitle(QStringLiteral("直方图"));
  FLog->setObjectName(QStringLiteral("HistogramLog"));
  // Wrapped, so that the window narrows to the room beside the main window.
  for (QLabel* label : {FSummaryLabel, FLegend, FCursor}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(FLog);
  row->addWidget(FCursor, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FChart, 1);
  layout->addLayout(row);
  layout->addWidget(FSummaryLabel);
  layout->addWidget(FLegend);
  resize(640, 400);
  connect(FLog, &QCheckBox::toggled, this,
          [this](bool on) { Guarded([this, on] { FChart->SetLogScale(on); }); });
  connect(FChart, &THistogramChart::LevelHovered, this,
          [this](int level) { Guarded([this, level] { ShowLevel(level); }); });
}

void THistogramWindow::ShowPage(std::shared_ptr<const TPageRecord> page, const QString& caption) {
  setWindowTitle(QStringLiteral("直方图 - ") + caption);
  const THistogram histogram = CountGrayLevels(*page->Picture);
  std::optional<THistogram> input;
  std::optional<TGrayTable> table;
  // A page made through a grey table shows its input beside it, and so does a filtered one.
  if (page->Step && (std::holds_alternative<TEqualizeStep>(*page->Step) ||
                     std::holds_alternative<TStretchStep>(*page->Step))) {
    THistogram counted = CountGrayLevels(*page->Input->Picture);
    table = StepGrayTable(*page->Step, counted);
    if (table) input = counted;
  } else if (page->Step && std::holds_alternative<TFilterStep>(*page->Step)) {
    input = CountGrayLevels(*page->Input->Picture);
  }
  FSummary = SummarizeHistogram(histogram);
  FChart->SetHistograms(histogram, input, table);
  const THistogramSummary& s = FSummary;
  FSummaryLabel->setText(
      QStringLiteral("像素 %1   平均 %2   中位数 %3   众数 %4   最小 %5   最大 %6   标准差 %7")
          .arg(s.Pixels)
          .arg(s.Mean, 0, 'f', 3)
          .arg(s.Median)
          .arg(s.Mode)
          .arg(s.Minimum)
          .arg(s.Maximum)
          .arg(s.StandardDeviation, 0, 'f', 3));
  UpdateLegend();
  ShowLevel(-1);
}

void THistogramWindow::PreviewStretch(std::optional<TStretchStep> points) {
  FChart->SetStretchPreview(
      points ? std::optional<TStretchPreview>(
                   {points->R1, points->S1, points->R2, points->S2,
                    BuildStretchTable(points->R1, points->S1, points->R2, points->S2)})
             : std::nullopt);
  UpdateLegend();
}

void THistogramWindow::UpdateLegend() {
  QString legend = FChart->Table() ? QStringLiteral(
                                         "黑色柱：本页   蓝色线：输入页   "
                                         "红色线：变换表 table[g]（右侧纵轴 0..255）")
                   : FChart->InputHistogram() ? QStringLiteral("黑色柱：本页   蓝色线：输入页")
                                              : QStringLiteral("黑色柱：本页");
  if (const std::optional<TStretchPreview>& preview = FChart->StretchPreview())
    legend +=
        QStringLiteral("\n橙色虚线：“转换”将做的线性拉伸，(R1,S1) = (%1,%2)，(R2,S2) = (%3,%4)")
            .arg(preview->R1)
            .arg(preview->S1)
            .arg(preview->R2)
            .arg(preview->S2);
  FLegend->setText(legend);
}

QString THistogramWindow::LegendText() const { return FLegend->text(); }

QString THistogramWindow::SummaryText() const { return FSummaryLabel->text(); }
QString THistogramWindow::CursorText() const { return FCursor->text(); }

void THistogramWindow::ShowLevel(int level) {
  if (level < 0) {
    FCursor->setText(QStringLiteral("把鼠标移到图上读数"));
    return;
  }
  const std::int64_t atOrBelow = FSummary.AtOrBelow[level];
  QString text =
      QStringLiteral("灰度 %1：计数 %2，累计 %3 / %4 = %5")
          .arg(level)
          .arg(FChart->PageHistogram().Count[level])
          .arg(atOrBelow)
          .arg(FSummary.Pixels)
          .arg(FSummary.Pixels ? double(atOrBelow) / double(FSummary.Pixels) : 0.0, 0, 'f', 4);
  if (FChart->InputHistogram())
    text += QStringLiteral("；输入页计数 %1").arg(FChart->InputHistogram()->Count[level]);
  if (FChart->Table())
    text += QStringLiteral("，table[%1] = %2").arg(level).arg((*FChart->Table())[level]);
  FCursor->setText(text);
}
