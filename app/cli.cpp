// dipdesk-cli: the program's operations on picture files, for batch work, scripts and pipes.
// Exit status: 0 done; 1 a file could not be read or written, or the template was refused (one
// line on stderr for each); 2 bad arguments (one line and the usage on stderr).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/Batch.h"
#include "app/CliArgs.h"
#include "imaging/ShellEscape.h"
#include "platform/files/InputFile.h"

int main(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);  // the names' bytes as given
  TCommand command;
  try {
    command = ParseCommand(args);
  } catch (const EUsageError& error) {
    std::cerr << "dipdesk-cli: " << error.what() << "\n" << error.Usage();
    return 2;
  }
  if (!command.Text.empty()) {
    std::cout << command.Text;
    return 0;
  }

  if (!command.OutputFolder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(command.OutputFolder, error);
    if (error) {
      std::cerr << "dipdesk-cli: Cannot make the folder " << ShellEscaped(command.OutputFolder)
                << ": " << error.message() << "\n";
      return 1;
    }
  }
  return RunJobs(command, stderr) == 0 ? 0 : 1;
}
