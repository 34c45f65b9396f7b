#pragma once

#include <stdexcept>

#include <QString>

// A text that is not a 32-bit signed decimal integer. what() names the text.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Decimal text with an optional sign and surrounding blanks -> int; throws EConvertError.
int StrToInt(const QString& text);
