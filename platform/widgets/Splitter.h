// A splitter bar docked to the right beside the control it resizes, which is docked to the
// right outside it: dragging the bar left widens that control. The control never gets
// narrower than MinSize (no snapping shut). Each proposed width is first offered to CanResize,
// which may refuse it; an accepted width is applied at once.
#pragma once

#include <QPointer>
#include <QWidget>

class TSplitter : public QWidget {
  Q_OBJECT
public:
  static constexpr int MinSize = 50;

  explicit TSplitter(QWidget* parent = nullptr);
  void SetResizedControl(QWidget* control) { FControl = control; }

signals:
  void CanResize(int& newSize, bool& accept);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QPointer<QWidget> FControl;
  bool FDragging = false;
  int FStartX = 0;     // global x of the press
  int FStartSize = 0;  // the control's width at the press
};
