#include "platform/files/PrintableName.h"

#include <cstddef>
#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 with `broken` set to the bytes that
// make the longest start of one (at least 1).
std::size_t SequenceAt(const std::string& bytes, std::size_t at, std::size_t& broken) {
  const auto byte = [&](std::size_t i) { return std::uint8_t(bytes[i]); };
  const std::uint8_t lead = byte(at);
  broken = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xbf;  // the allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) return 0;
    const std::uint8_t b = byte(at + i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xbf)) return 0;
    broken = i + 1;
  }
  return length;
}

}  // namespace

std::string PrintableName(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t broken = 0;
    const std::size_t length = SequenceAt(bytes, at, broken);
    if (length > 0) {
      text.append(bytes, at, length);
      at += length;
    } else {
      text += "\xef\xbf\xbd";
      at += broken;
    }
  }
  return text;
}
