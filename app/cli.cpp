// dipdesk-cli: the program's operations on picture files, for batch work and scripts.
// Exit status: 0 done; 1 a file could not be read or written, or the template was refused (one
// line on stderr); 2 bad arguments (one line and the usage on stderr).
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>

#include "CliArgs.h"
#include "PictureFile.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << Usage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "dipdesk-cli " DIPDESK_VERSION "\n";
    return 0;
  }
  const TCommand command = ParseCommand(args);
  SavePicture(command.Operation(LoadPicture(command.In)), command.Out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's image plugins need an application object; a core one needs no display.
  std::vector<std::string> args;  // UTF-8, as LoadPicture and SavePicture take names
  for (int i = 1; i < argc; ++i) args.push_back(QFile::decodeName(argv[i]).toStdString());
  QCoreApplication application(argc, argv);
  try {
    return Run(args);
  } catch (const EUsageError& error) {
    std::cerr << "dipdesk-cli: " << error.what() << "\n" << Usage;
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "dipdesk-cli: not enough memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "dipdesk-cli: " << error.what() << "\n";
    return 1;
  }
}
