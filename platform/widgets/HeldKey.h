// One key held down in a window, as a state: Held(true) when it goes down without Ctrl, Alt or
// Meta (auto-repeats aside), Held(false) when it comes up or the window loses the keyboard.
// The key's presses and releases go nowhere else in that window while it is watched.
#pragma once

#include <QObject>

class QWidget;

class THeldKey : public QObject {
  Q_OBJECT
public:
  THeldKey(QWidget* window, Qt::Key key);

signals:
  void Held(bool down);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Set(bool down);

  QWidget* FWindow;
  Qt::Key FKey;
  bool FDown = false;
};
