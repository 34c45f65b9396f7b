// The batch tool's argument, step-word and matrix-text parsing. The input is a command line,
// arguments separated by NUL bytes; a command line that parses runs its steps on a small picture.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/CliArgs.h"
#include "tests/fuzz/FuzzSupport.h"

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
    Expect(std::string_view(error.what()).find_first_of("\n\r") == std::string_view::npos,
           "a usage error is one line, whatever the arguments hold");
    Expect(error.Usage().starts_with("Usage: dipdesk-cli "), "a usage error comes with the usage");
    return 0;
  }
  if (!command.Text.empty()) return 0;
  Expect(!command.Steps.empty() && !command.Jobs.empty(), "a command has steps and pictures");
  Expect(command.Threads >= 1 && command.Threads <= command.Jobs.size(),
         "between one thread and one a picture");
  try {
    TBitmap result = picture;
    for (const TStep& step : command.Steps) result = ApplyStep(result, step);
    Expect(!result.Empty(), "steps on a picture give a picture");
  } catch (const std::runtime_error&) {
    // The refused all-zero template.
  }
  return 0;
}
