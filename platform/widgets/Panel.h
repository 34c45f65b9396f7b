// A panel: a frame with an optional centred caption (the QLabel text) that reports a click
// and every change of its size, as the forms' section headers and contents need. A panel that
// takes the focus (its focus policy) shows a dotted focus mark and is clicked by Space or Enter.
// A section header is a button to a screen reader, expanded while its section is open.
#pragma once

#include <QLabel>

class TPanel : public QLabel {
  Q_OBJECT
public:
  explicit TPanel(QWidget* parent = nullptr);

  void SetSectionHeader(bool expanded);
  bool SectionHeader() const { return FSectionHeader; }
  bool Expanded() const { return FExpanded; }

signals:
  void Click();
  void Resize();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  bool FPressed = false;
  bool FSectionHeader = false;
  bool FExpanded = false;
};
