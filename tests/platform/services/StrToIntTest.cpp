// StrToInt, the template grid's conversion: 32-bit decimal integers and nothing else.
#include <climits>

#include <QString>
#include <gtest/gtest.h>

#include "platform/services/StrToInt.h"

namespace {

TEST(StrToInt, ReadsADecimalIntegerWithSignAndBlanks) {
  const struct {
    QString Text;
    int Value;
  } cases[] = {
      {QStringLiteral("0"), 0},
      {QStringLiteral("-1"), -1},
      {QStringLiteral(" +7 "), 7},
      {QStringLiteral("\t12\n"), 12},
      {QStringLiteral("007"), 7},
      {QStringLiteral("-2147483648"), INT_MIN},
      {QStringLiteral("2147483647"), INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.Text), c.Value) << c.Text.toStdString();
}

TEST(StrToInt, RefusesEveryOtherTextAndNamesIt) {
  const QString texts[] = {
      QString(),
      QStringLiteral(" "),
      QStringLiteral("2147483648"),
      QStringLiteral("-2147483649"),
      QStringLiteral("1.5"),
      QStringLiteral("0x10"),
      QStringLiteral("1e3"),
      QStringLiteral("1 2"),
      QStringLiteral("+-1"),
      QStringLiteral("１２"),  // full-width digits
      // Found by fuzzing: Qt's conversion stopped at the NUL and read 12.
      QStringLiteral("12") + QChar(u'\0') + QStringLiteral("3"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& error) {
      EXPECT_STREQ(
          error.what(),
          (QStringLiteral("“") + text + QStringLiteral("”不是有效的整数")).toStdString().c_str());
    }
  }
}

}  // namespace
