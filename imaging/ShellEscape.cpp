#include "imaging/ShellEscape.h"

#include <string>
#include <vector>

namespace {

// One character of the text: shown as it is, or as an escape in $'...' (its letter after
// the backslash: "n", "377").
struct TUnit {
  std::string_view Bytes;
  std::string Escape;
};

// The escape of a byte that cannot be shown as it is: C's letter or three octal digits.
std::string EscapeOf(unsigned char byte) {
  switch (byte) {
    case '\a': return "a";
    case '\b': return "b";
    case '\t': return "t";
    case '\n': return "n";
    case '\v': return "v";
    case '\f': return "f";
    case '\r': return "r";
    default:
      return {char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7))};
  }
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t SequenceLength(std::string_view text, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || text.size() < length) return 0;
  code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3f);
  }
  constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < Smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// Controls, the line and paragraph separators and the noncharacters show as their bytes.
bool Printable(char32_t code) {
  if (code < 0xa0) return false;
  if (code == 0x2028 || code == 0x2029) return false;
  if (code >= 0xfdd0 && code <= 0xfdef) return false;
  return (code & 0xfffe) != 0xfffe;
}

std::vector<TUnit> UnitsOf(std::string_view text) {
  std::vector<TUnit> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      units.push_back({text.substr(i, 1), {}});
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = byte < 0x80 ? 0 : SequenceLength(text.substr(i), code);
    if (length > 0 && Printable(code)) {
      units.push_back({text.substr(i, length), {}});
      i += length;
      continue;
    }
    // A character that cannot be shown gives each of its bytes as an escape.
    const std::size_t end = i + (length > 0 ? length : 1);
    for (; i < end; ++i) units.push_back({text.substr(i, 1), EscapeOf(text[i])});
  }
  return units;
}

// Whether a character may stand inside double quotes as it is in sh: an apostrophe among
// such characters is quoted "it's", as ls does.
bool DoubleQuotable(const TUnit& unit, std::size_t position, std::size_t count) {
  if (!unit.Escape.empty()) return false;
  if (unit.Bytes.size() > 1) return true;
  switch (unit.Bytes[0]) {
    case '{':
    case '}': return count == 1;
    case '#':
    case '~': return position == 0;
    case '!':
    case '"':
    case '$':
    case '&':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|': return false;
    default: return true;
  }
}

}  // namespace

std::string ShellEscaped(std::string_view bytes) {
  const std::vector<TUnit> units = UnitsOf(bytes);
  bool apostrophe = false, doubleQuotable = true;
  for (std::size_t i = 0; i < units.size(); ++i) {
    apostrophe = apostrophe || units[i].Bytes == "'";
    doubleQuotable = doubleQuotable && DoubleQuotable(units[i], i, units.size());
  }
  if (apostrophe && doubleQuotable) return '"' + std::string(bytes) + '"';

  std::string text = "'";
  bool inEscape = false;  // inside $'...'
  for (const TUnit& unit : units) {
    if (!unit.Escape.empty()) {
      if (!inEscape) text += "'$'";
      text += '\\' + unit.Escape;
      inEscape = true;
    } else if (unit.Bytes == "'") {
      text += "'\\''";  // closes the quote (or the $'...') and opens a plain one
      inEscape = false;
    } else {
      if (inEscape) text += "''";
      text += unit.Bytes;
      inEscape = false;
    }
  }
  return text + "'";
}
