// The batch tool's command line, apart from main() so that tests and the fuzz targets can
// call it. Every argument is checked before any file is touched; the result is the work to do.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Bitmap.h"
#include "Matrix.h"

extern const char* const Usage;

// Bad arguments: exit 2.
class EUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// "1 2 1; 2 4 2; 1 2 1": rows separated by ';', elements by blanks; square, 3, 5 or 7 wide.
TMatrix<int> ParseMatrix(std::string_view text);

using TOperation = std::function<TBitmap(const TBitmap&)>;

struct TCommand {
  TOperation Operation;
  std::string In, Out;
};

// `args` are the arguments after the program's name (--help and --version excepted). Throws
// EUsageError. The operation throws std::runtime_error for a refused template.
TCommand ParseCommand(const std::vector<std::string>& args);
