#include "platform/widgets/Panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A panel as a screen reader sees it: its caption as its name; a section header a button that
// is expanded or collapsed.
class TPanelAccessible : public QAccessibleWidget {
public:
  explicit TPanelAccessible(TPanel* panel) : QAccessibleWidget(panel) {}

  QAccessible::Role role() const override {
    return Panel()->SectionHeader() ? QAccessible::Button : QAccessible::StaticText;
  }
  QString text(QAccessible::Text kind) const override {
    const QString text = QAccessibleWidget::text(kind);
    return kind == QAccessible::Name && text.isEmpty() ? Panel()->text() : text;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (Panel()->SectionHeader()) {
      state.expandable = true;
      state.expanded = Panel()->Expanded();
      state.collapsed = !Panel()->Expanded();
    }
    return state;
  }

private:
  const TPanel* Panel() const { return static_cast<const TPanel*>(object()); }
};

QAccessibleInterface* PanelAccessible(const QString& className, QObject* object) {
  return className == QLatin1String("TPanel") ? new TPanelAccessible(static_cast<TPanel*>(object))
                                              : nullptr;
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QLabel(parent) {
  [[maybe_unused]] static const bool installed =
      (QAccessible::installFactory(PanelAccessible), true);
}

void TPanel::SetSectionHeader(bool expanded) {
  const bool changed = FSectionHeader && FExpanded != expanded;
  FSectionHeader = true;
  FExpanded = expanded;
  if (!changed) return;
  QAccessible::State states;
  states.expanded = true;
  states.collapsed = true;
  QAccessibleStateChangeEvent event(this, states);
  QAccessible::updateAccessibility(&event);
}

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
