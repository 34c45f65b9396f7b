#include "platform/services/AccessCensus.h"

#include <algorithm>
#include <map>

#include <QAccessible>
#include <QMetaEnum>
#include <QWidget>

namespace {

// The roles of things a user works; labels, panes and groupings count only if they take the
// keyboard.
bool IsControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::ScrollBar:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::Table:
    case QAccessible::Cell:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Graphic:
    case QAccessible::Canvas:
    case QAccessible::Chart:
    case QAccessible::MenuItem:
    case QAccessible::PopupMenu:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown: return true;
    default: return false;
  }
}

QString PathOf(QAccessibleInterface* node) {
  QStringList names;
  for (QObject* object = node->object(); object; object = object->parent())
    names.prepend(object->objectName().isEmpty()
                      ? QString::fromLatin1(object->metaObject()->className())
                      : object->objectName());
  return names.join(u'/');
}

void Walk(QAccessibleInterface* node, std::vector<TAccessibleControl>& controls, int depth) {
  if (!node || !node->isValid() || depth > 64) return;
  const QAccessible::State state = node->state();
  if (state.invisible) return;
  if (IsControl(node->role()) || state.focusable)
    controls.push_back(
        {node->text(QAccessible::Name),
         QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
         PathOf(node), bool(state.expandable), bool(state.expanded)});
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), controls, depth + 1);
}

}  // namespace

std::vector<TAccessibleControl> AccessibleControls(QWidget* window) {
  std::vector<TAccessibleControl> controls;
  Walk(QAccessible::queryAccessibleInterface(window), controls, 0);
  return controls;
}

QStringList AccessProblems(const std::vector<TAccessibleControl>& controls) {
  QStringList problems;
  std::map<std::pair<QString, QString>, int> seen;
  for (const TAccessibleControl& control : controls) {
    if (control.Name.trimmed().isEmpty())
      problems << QStringLiteral("unnamed %1 %2").arg(control.Role, control.Path);
    else if (++seen[{control.Name, control.Role}] == 2)
      problems << QStringLiteral("two %1 named \"%2\", one %3")
                      .arg(control.Role, control.Name, control.Path);
  }
  return problems;
}
