#include "platform/services/InterfaceScale.h"

#include <string_view>

#include <QSettings>

namespace {

const QString ScaleKey = QStringLiteral("Interface/scale");

// Usable before the application object has its names.
QSettings UserSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("dipdesk"),
                   QStringLiteral("dipdesk"));
}

}  // namespace

std::optional<double> ParseScale(const QString& text) {
  bool number = false;
  const double scale = text.toDouble(&number);
  if (!number || !(scale >= SmallestScale && scale <= LargestScale)) return std::nullopt;
  return scale;
}

double KeptScale() {
  return ParseScale(UserSettings().value(ScaleKey).toString()).value_or(SmallestScale);
}

void KeepScale(double scale) { UserSettings().setValue(ScaleKey, QString::number(scale)); }

bool UseInterfaceScale(int argc, char* argv[]) {
  std::optional<double> scale = KeptScale();
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view argument = argv[i];
    QString value;
    if (argument == "--scale" && i + 1 < argc)
      value = QString::fromLocal8Bit(argv[++i]);
    else if (argument.starts_with("--scale="))
      value = QString::fromLocal8Bit(argv[i] + 8);
    else
      continue;
    scale = ParseScale(value);
    if (!scale) return false;
  }
  if (*scale != 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(*scale));
  return true;
}
