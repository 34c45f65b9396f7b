// StrToInt, the conversion of the template grid's cells, against a plain reading of its
// contract: blanks around an optional sign and decimal digits whose value fits 32 bits.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <QString>

#include "platform/services/StrToInt.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::optional<int> Reference(const QString& text) {
  const QString trimmed = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
    negative = trimmed[i++] == u'-';
  if (i == trimmed.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < trimmed.size(); ++i) {
    if (trimmed[i] < u'0' || trimmed[i] > u'9') return std::nullopt;
    value = value * 10 + (trimmed[i].unicode() - u'0');
    if (value > std::int64_t(1) << 31) return std::nullopt;
  }
  value = negative ? -value : value;
  if (value > INT32_MAX) return std::nullopt;
  return int(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<int> expected = Reference(text);
  try {
    const int value = StrToInt(text);
    Expect(expected == value, "StrToInt accepted a text the reference reads otherwise");
  } catch (const EConvertError& error) {
    Expect(!expected, "StrToInt refused an integer");
    // what() ends at a NUL character of the text, as every C string does.
    const std::string message =
        (QStringLiteral("“") + text + QStringLiteral("”不是有效的整数")).toStdString();
    Expect(std::strcmp(error.what(), message.c_str()) == 0, "the conversion error names the text");
  }
  return 0;
}
