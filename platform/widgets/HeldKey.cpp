#include "platform/widgets/HeldKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

THeldKey::THeldKey(QWidget* window, Qt::Key key) : QObject(window), FWindow(window), FKey(key) {
  // The key goes to whichever control has the focus, so it is watched on its way there.
  qApp->installEventFilter(this);
}

bool THeldKey::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWindow && event->type() == QEvent::WindowDeactivate) Set(false);
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!widget || widget->window() != FWindow || key->key() != FKey) return false;
  if (event->type() == QEvent::KeyPress &&
      key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  if (!key->isAutoRepeat()) Set(event->type() == QEvent::KeyPress);
  return true;
}

void THeldKey::Set(bool down) {
  if (down == FDown) return;
  FDown = down;
  emit Held(down);
}
