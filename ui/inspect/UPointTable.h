// The grey table of an equalised or stretched page, one row a grey level (PointTable.h), in a
// tool window of the histogram window; "复制" copies it as CSV.
#pragma once

#include <QWidget>

#include "imaging/PointTable.h"

class QLabel;
class QTableWidget;

class TPointTableWindow : public QWidget {
  Q_OBJECT
public:
  explicit TPointTableWindow(QWidget* owner);

  void ShowTable(const QString& caption, TTextTable table);
  const TTextTable& Table() const { return FTable; }
  const QTableWidget& Grid() const { return *FGrid; }

private:
  QLabel* FCaption;
  QTableWidget* FGrid;
  TTextTable FTable;
};
