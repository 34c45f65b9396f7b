// What a screen reader finds in a window: every control Qt's accessibility interfaces give it,
// with its name, role and states, as the tests check them (no unnamed control, no two of one
// name and role).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

struct TAccessibleControl {
  QString Name;
  QString Role;  // the role's name, as QAccessible::Role spells it
  QString Path;  // the widgets' object names down to it, for a message
  bool Expandable, Expanded;
};

// The controls of `window` and of what lies in it, a depth-first walk of its interfaces.
std::vector<TAccessibleControl> AccessibleControls(QWidget* window);

// One line for each unnamed control and each name and role shared by two controls; empty when
// a screen reader can tell every control apart.
QStringList AccessProblems(const std::vector<TAccessibleControl>& controls);
