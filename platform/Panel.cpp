#include "Panel.h"

#include <QMouseEvent>

TPanel::TPanel(QWidget* parent) : QLabel(parent) {}

void TPanel::mousePressEvent(QMouseEvent* event) { FPressed = event->button() == Qt::LeftButton; }

// A click is a left press and release both inside the panel.
void TPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  FPressed = false;
  if (click) emit Click();
}

void TPanel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  emit Resize();
}
