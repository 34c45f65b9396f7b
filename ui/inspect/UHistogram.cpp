#include "ui/inspect/UHistogram.h"

#include <functional>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "imaging/PointTable.h"
#include "imaging/Stretch.h"
#include "platform/files/FileNames.h"
#include "platform/files/PictureFile.h"
#include "platform/pages/PageHistogram.h"
#include "platform/services/BusyCursor.h"
#include "platform/services/Clipboard.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Guard.h"
#include "platform/widgets/HistogramChart.h"
#include "ui/inspect/UPointTable.h"

THistogramWindow::THistogramWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool),
      FChart(new THistogramChart(this)),
      FLog(new QCheckBox(QStringLiteral("对数刻度"), this)),
      FSummaryLabel(new QLabel(this)),
      FLegend(new QLabel(this)),
      FCursor(new QLabel(this)),
      FTableButton(new QPushButton(QStringLiteral("表格"), this)) {
  setObjectName(QStringLiteral("HistogramWindow"));
  setWindowTitle(QStringLiteral("直方图"));
  FLog->setObjectName(QStringLiteral("HistogramLog"));
  FChart->setObjectName(QStringLiteral("HistogramChart"));
  FChart->setAccessibleName(QStringLiteral("灰度直方图"));
  // Wrapped, so that the window narrows to the room beside the main window.
  for (QLabel* label : {FSummaryLabel, FLegend, FCursor}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(FLog);
  row->addWidget(FCursor, 1);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  const auto button = [this, actions](QPushButton* button, const char* name,
                                      std::function<void()> handler) {
    button->setObjectName(QString::fromLatin1(name));
    actions->addWidget(button);
    connect(button, &QPushButton::clicked, this, [handler] { Guarded(handler); });
  };
  button(new QPushButton(QStringLiteral("保存图像"), this), "HistogramSaveFigure",
         [this] { SaveFigure(); });
  button(new QPushButton(QStringLiteral("保存数据"), this), "HistogramSaveData",
         [this] { SaveData(); });
  button(new QPushButton(QStringLiteral("复制"), this), "HistogramCopy", [this] { CopyFigure(); });
  button(FTableButton, "HistogramTable", [this] { ShowPointTable(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FChart, 1);
  layout->addLayout(row);
  layout->addWidget(FSummaryLabel);
  layout->addWidget(FLegend);
  layout->addLayout(actions);
  resize(640, 420);
  connect(FLog, &QCheckBox::toggled, this,
          [this](bool on) { Guarded([this, on] { FChart->SetLogScale(on); }); });
  connect(FChart, &THistogramChart::LevelHovered, this,
          [this](int level) { Guarded([this, level] { ShowLevel(level); }); });
}

void THistogramWindow::ShowPage(std::shared_ptr<const TPageRecord> page, const QString& caption) {
  setWindowTitle(QStringLiteral("直方图 - ") + caption);
  THistogramFigure figure = HistogramFigureOfPage(*page);
  const THistogram histogram = figure.Page;
  FTableButton->setEnabled(figure.Table.has_value());
  FPage = std::move(page);
  FPageCaption = caption;
  FChart->SetFigure(std::move(figure));
  FSummary = SummarizeHistogram(histogram);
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
  // An open table follows the page, where the page has one.
  if (FPointTable && FPointTable->isVisible()) {
    if (FTableButton->isEnabled())
      ShowPointTable();
    else
      FPointTable->hide();
  }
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

void THistogramWindow::SaveFigure() {
  const std::optional<QString> path = Dialogs().SaveFileName(
      this, QStringLiteral("保存图像"), QStringLiteral("PNG 图像 (*.png);;SVG 图像 (*.svg)"));
  if (!path) return;
  const TBusyCursor busy;
  SaveHistogramFigure(FChart->Figure(), FChart->size(), FChart->LogScale(), FileNameBytes(*path));
}

void THistogramWindow::SaveData() {
  const std::optional<QString> path =
      Dialogs().SaveFileName(this, QStringLiteral("保存数据"), QStringLiteral("CSV 文件 (*.csv)"));
  if (!path) return;
  const THistogramFigure& figure = FChart->Figure();
  SaveFileBytes(FileNameBytes(*path),
                CsvText(HistogramTable(figure.Page, figure.Input, figure.Table)));
}

void THistogramWindow::CopyFigure() {
  CopyImageToClipboard(HistogramFigureImage(FChart->Figure(), FChart->size(), FChart->LogScale()));
}

TPointTableWindow* THistogramWindow::ShowPointTable() {
  const std::shared_ptr<const TPageRecord> page = FPage.lock();
  if (!page || !FChart->Table()) return nullptr;
  if (!FPointTable) FPointTable = new TPointTableWindow(this);
  FPointTable->ShowTable(FPageCaption,
                         PointOperationTable(*page->Step, GrayCountsOfPage(*page->Input)));
  FPointTable->show();
  FPointTable->raise();
  return FPointTable;
}
