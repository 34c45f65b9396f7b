// The batch tool's argument and matrix-text parsing. The input is a command line, arguments
// separated by NUL bytes; a command line that parses runs its operation on a small picture.
#include <cstdint>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "FuzzSupport.h"

namespace {

TBitmap SmallPicture() {
  TBitmap picture(9, 8);  // room for a 7 x 7 interior
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < picture.ByteCount(); ++i) {
    state = state * 1103515245 + 12345;
    picture.Bits()[i] = std::uint8_t(state >> 16);
  }
  return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TBitmap picture = SmallPicture();
  std::vector<std::string> args;
  const std::string line(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(line.find('\0', start), line.size());
    args.push_back(line.substr(start, end - start));
    if (end == line.size()) break;
    start = end + 1;
  }

  TCommand command;
  try {
    command = ParseCommand(args);
  } catch (const EUsageError& error) {
    Expect(*error.what() != 0, "a usage error has a message");
    return 0;
  }
  try {
    const TBitmap result = command.Operation(picture);
    Expect(!result.Empty(), "an operation on a picture gives a picture");
  } catch (const std::runtime_error&) {
    // The refused all-zero template.
  }
  return 0;
}
