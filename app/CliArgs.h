// The batch tool's command line, apart from main() so that tests and the fuzz targets can
// call it. Every argument is checked before any file is touched; the result is the work to do.
// Names are kept as the raw bytes of their arguments.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Matrix.h"
#include "imaging/Recipe.h"
#include "platform/files/PictureFile.h"

// Bad arguments: exit 2. what() is one line; Usage() is the usage of the command it concerns.
class EUsageError : public std::runtime_error {
public:
  EUsageError(const std::string& message, std::string usage = {})
      : std::runtime_error(message), FUsage(std::move(usage)) {}
  const std::string& Usage() const { return FUsage; }

private:
  std::string FUsage;
};

// "1 2 1; 2 4 2; 1 2 1": rows separated by ';', elements by blanks; square, 3, 5 or 7 wide.
TMatrix<int> ParseMatrix(std::string_view text);

// One picture to make. "-" is standard input as In, standard output as Out.
struct TJob {
  std::string In, Out;
  TPictureEncoding Encoding;
};

struct TCommand {
  std::string Text;  // --help or --version: printed on standard output, nothing else is done
  std::vector<TStep> Steps;  // applied in order
  std::vector<TJob> Jobs;
  std::string OutputFolder;  // -o DIR, made when missing; empty without -o
  unsigned Threads = 1;      // at most one a job
  bool Quiet = false;        // no progress bar, no notes on what a picture lost
  bool Strip = false;        // no EXIF or ICC profile copied into the results
};

// `args` are the arguments after the program's name. Throws EUsageError.
TCommand ParseCommand(const std::vector<std::string>& args);
