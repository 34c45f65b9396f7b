#include "platform/services/TestProbe.h"

#include "platform/services/AccessCensus.h"

#include <unistd.h>

#include <cstdio>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

namespace {

QString NameOf(const QWidget* widget) {
  if (!widget) return {};
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                        : widget->objectName();
}

QJsonObject Describe(const QWidget* widget) {
  const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  QJsonObject entry{{"name", NameOf(widget)},
                    {"class", QString::fromLatin1(widget->metaObject()->className())},
                    {"x", area.x()},
                    {"y", area.y()},
                    {"w", area.width()},
                    {"h", area.height()},
                    {"enabled", widget->isEnabled()}};
  if (widget->isWindow()) entry["title"] = widget->windowTitle();
  for (const char* property : {"text", "plainText"})  // labels, buttons, edits; text boxes
    if (const QVariant text = widget->property(property); text.canConvert<QString>())
      entry["text"] = text.toString();
  if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
    entry["current"] = tabs->tabText(tabs->currentIndex());
  return entry;
}

// Our own widgets are T-classes (TImageView, TPanel...): named by their class when unnamed.
bool Described(const QWidget* widget) {
  return !widget->objectName().isEmpty() || widget->metaObject()->className()[0] == 'T';
}

// Every visible window, and in each the visible widgets that have a name or are ours.
QByteArray Snapshot() {
  QJsonArray windows;
  QJsonArray widgets;
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    QJsonObject entry = Describe(window);
    entry["popup"] = window->windowType() == Qt::Popup;
    windows.append(entry);
    for (const QWidget* child : window->findChildren<QWidget*>())
      if (Described(child) && child->isVisible()) widgets.append(Describe(child));
  }
  const QJsonObject state{{"windows", windows},
                          {"widgets", widgets},
                          {"active", NameOf(QApplication::activeWindow())},
                          {"modal", NameOf(QApplication::activeModalWidget())},
                          {"popup", NameOf(QApplication::activePopupWidget())},
                          {"focus", NameOf(QApplication::focusWidget())}};
  return QJsonDocument(state).toJson(QJsonDocument::Compact) + '\n';
}

// For each visible window, its controls as a screen reader finds them, and the problems.
QByteArray Census() {
  QJsonArray windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    const std::vector<TAccessibleControl> controls = AccessibleControls(window);
    QJsonArray listed;
    for (const TAccessibleControl& control : controls)
      listed.append(QJsonObject{{"name", control.Name},
                                {"role", control.Role},
                                {"expandable", control.Expandable},
                                {"expanded", control.Expanded}});
    windows.append(QJsonObject{{"window", NameOf(window)},
                               {"controls", listed},
                               {"problems", QJsonArray::fromStringList(AccessProblems(controls))}});
  }
  return QJsonDocument(QJsonObject{{"windows", windows}}).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

void InstallTestProbeWhenAsked() {
  if (qEnvironmentVariableIsEmpty("DIPDESK_TEST_PROBE")) return;
  auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
  QObject::connect(input, &QSocketNotifier::activated, input, [input] {
    char line[256];
    const ssize_t count = read(STDIN_FILENO, line, sizeof line);
    if (count <= 0) {
      input->setEnabled(false);  // the driver has gone
      return;
    }
    const QByteArray state = line[0] == 'a' ? Census() : Snapshot();
    fwrite(state.constData(), 1, static_cast<size_t>(state.size()), stdout);
    fflush(stdout);
  });
}
