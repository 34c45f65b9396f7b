#include "platform/services/StrToInt.h"

#include <limits>

int StrToInt(const QString& text) {
  const QString trimmed = text.trimmed();
  bool ok = false;
  // Decimal only: QString::toLongLong with base 10 accepts an optional sign and digits. It
  // stops reading at a NUL character and takes the digits before it, so such a text is
  // refused first: "12", NUL, "3" is no integer, not 12.
  const qlonglong value = trimmed.contains(QChar(u'\0')) ? 0 : trimmed.toLongLong(&ok, 10);
  if (!ok || trimmed.isEmpty() || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    throw EConvertError(QStringLiteral("“%1”不是有效的整数").arg(text).toStdString());
  return static_cast<int>(value);
}
