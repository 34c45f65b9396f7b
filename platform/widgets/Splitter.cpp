#include "platform/widgets/Splitter.h"

#include <algorithm>

#include <QMouseEvent>

#include "platform/widgets/Docking.h"

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) { setCursor(Qt::SplitHCursor); }

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FControl) return;
  FDragging = true;
  FStartX = int(event->globalPosition().x());
  FStartSize = FControl->width();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!FDragging || !FControl) return;
  const int room = parentWidget()->contentsRect().width() - width() - MinSize;
  int newSize = FStartSize + FStartX - int(event->globalPosition().x());
  newSize = std::max(MinSize, std::min(newSize, std::max(MinSize, room)));
  if (newSize == FControl->width()) return;
  bool accept = true;
  emit CanResize(newSize, accept);
  if (!accept) return;
  FControl->resize(newSize, FControl->height());
  Realign(parentWidget());
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FDragging = false;
}
