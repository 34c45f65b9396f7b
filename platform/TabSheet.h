// A page of a tab control with an integer Tag for the form's own bookkeeping.
#pragma once

#include <QWidget>

class TTabSheet : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;

  int Tag = 0;
};
