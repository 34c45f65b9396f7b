#include "platform/pages/PageCommand.h"

#include <filesystem>
#include <vector>

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::optional<std::string> RebuildCommand(const TPageRecord& page, std::string_view outFile) {
  std::vector<const TStep*> steps;
  const TPageRecord* at = &page;
  for (; at->Step; at = at->Input.get()) steps.push_back(&*at->Step);
  if (steps.empty() || at->FileName.empty()) return std::nullopt;
  const std::string source = std::filesystem::absolute(at->FileName).string();
  std::string command = "dipdesk-cli run " + ShellQuoted(source) + ' ' + ShellQuoted(outFile);
  // Step words need no quoting (Recipe.h).
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) command += ' ' + StepWord(**step);
  return command;
}
