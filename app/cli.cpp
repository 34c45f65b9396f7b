// dipdesk-cli: the program's operations on picture files, for batch work, scripts and pipes.
// Exit status: 0 done; 1 a file could not be read or written, or the template was refused (one
// line on stderr for each); 2 bad arguments (one line and the usage on stderr).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <QCoreApplication>

#include <unistd.h>

#include "app/Batch.h"
#include "app/CliArgs.h"
#include "imaging/ShellEscape.h"

int main(int argc, char** argv) {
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
  // Qt's image plugins need an application object; a core one needs no display.
  QCoreApplication application(argc, argv);
  // The decoders' silence points file descriptor 2 elsewhere while a picture is read
  // (PictureFile.cpp); our own lines go to a copy of it, so no thread's decode hides them.
  std::FILE* messages = fdopen(dup(STDERR_FILENO), "w");
  if (!messages) messages = stderr;
  return RunJobs(command, messages) == 0 ? 0 : 1;
}
