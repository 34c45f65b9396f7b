#include "StrToInt.h"

#include <limits>

int StrToInt(const QString& text) {
  const QString trimmed = text.trimmed();
  bool ok = false;
  // Decimal only: QString::toLongLong with base 10 accepts an optional sign and digits.
  const qlonglong value = trimmed.toLongLong(&ok, 10);
  if (!ok || trimmed.isEmpty() || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    throw EConvertError(QStringLiteral("“%1”不是有效的整数").arg(text).toStdString());
  return static_cast<int>(value);
}
