#include "platform/widgets/Panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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

void TPanel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!event->isAutoRepeat()) emit Click();
      return;
    default: QLabel::keyPressEvent(event);
  }
}

// The classic focus mark: a dotted rectangle just inside the frame, in the text's colour.
void TPanel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
  painter.drawRect(contentsRect().adjusted(2, 2, -3, -3));
}
