#include "ui/inspect/UPointTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/services/Clipboard.h"
#include "platform/services/Guard.h"

TPointTableWindow::TPointTableWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool), FCaption(new QLabel(this)), FGrid(new QTableWidget(this)) {
  setObjectName(QStringLiteral("PointTableWindow"));
  setWindowTitle(QStringLiteral("变换表"));
  FCaption->setTextFormat(Qt::PlainText);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->verticalHeader()->hide();
  auto* copy = new QPushButton(QStringLiteral("复制"), this);
  copy->setObjectName(QStringLiteral("PointTableCopy"));
  copy->setToolTip(QStringLiteral("整张表以 CSV 格式复制"));
  auto* top = new QHBoxLayout;
  top->addWidget(FCaption, 1);
  top->addWidget(copy);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(FGrid, 1);
  resize(560, 600);
  connect(copy, &QPushButton::clicked, this, [this] {
    Guarded([this] { CopyToClipboard(QString::fromStdString(CsvText(FTable))); });
  });
}

void TPointTableWindow::ShowTable(const QString& caption, TTextTable table) {
  FTable = std::move(table);
  setWindowTitle(QStringLiteral("变换表 - ") + caption);
  FCaption->setText(caption);
  FGrid->clear();
  FGrid->setColumnCount(int(FTable.Header.size()));
  FGrid->setRowCount(int(FTable.Rows.size()));
  QStringList header;
  for (const std::string& name : FTable.Header) header << QString::fromStdString(name);
  FGrid->setHorizontalHeaderLabels(header);
  for (int r = 0; r < int(FTable.Rows.size()); ++r)
    for (int c = 0; c < int(FTable.Rows[r].size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(FTable.Rows[r][c]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      FGrid->setItem(r, c, item);
    }
  FGrid->resizeColumnsToContents();
}
