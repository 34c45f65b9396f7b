#include "CliArgs.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "Convolve.h"
#include "Equalize.h"
#include "Gray.h"
#include "Histogram.h"
#include "Median.h"
#include "Presets.h"
#include "Stretch.h"

const char* const Usage =
    "usage:\n"
    "  dipdesk-cli gray IN OUT\n"
    "  dipdesk-cli equalize IN OUT\n"
    "  dipdesk-cli stretch R1 S1 R2 S2 IN OUT\n"
    "  dipdesk-cli filter (blur|smooth|median) (3|5|7) IN OUT\n"
    "  dipdesk-cli filter (blur|smooth|median) --matrix \"1 2 1; 2 4 2; 1 2 1\" IN OUT\n"
    "  dipdesk-cli histogram IN OUT\n"
    "  dipdesk-cli --help | --version\n"
    "IN is any picture file the program opens; OUT is written as a 24-bit BMP file.\n"
    "R1 S1 R2 S2 are grey levels 0..255. A matrix lists its rows, separated by ';', of\n"
    "integers separated by blanks; it is square and 3, 5 or 7 wide.\n";

namespace {

// A 32-bit signed decimal integer with an optional sign.
int ParseInt(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range)
    throw EUsageError("\"" + std::string(text) + "\" is outside the 32-bit integer range");
  if (error != std::errc() || end != digits.data() + digits.size())
    throw EUsageError("\"" + std::string(text) + "\" is not an integer");
  return value;
}

int ParseLevel(std::string_view text) {
  const int level = ParseInt(text);
  if (level < 0 || level > 255)
    throw EUsageError("\"" + std::string(text) + "\" is not a grey level 0..255");
  return level;
}

bool IsSide(int n) { return n == 3 || n == 5 || n == 7; }

std::string_view PresetType(std::string_view name) {
  if (name == "blur") return PresetTypeBlur;
  if (name == "smooth") return PresetTypeSmooth;
  if (name == "median") return PresetTypeMedian;
  throw EUsageError("unknown filter \"" + std::string(name) + "\" (blur, smooth or median)");
}

}  // namespace

TMatrix<int> ParseMatrix(std::string_view text) {
  std::vector<std::vector<int>> rows;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::vector<int>& row = rows.emplace_back();
    const std::string_view rowText = text.substr(start, end - start);
    for (std::size_t i = 0; i < rowText.size();) {
      const std::size_t tokenStart = rowText.find_first_not_of(" \t\r\n", i);
      if (tokenStart == std::string_view::npos) break;
      const std::size_t tokenEnd = std::min(rowText.find_first_of(" \t\r\n", tokenStart), rowText.size());
      row.push_back(ParseInt(rowText.substr(tokenStart, tokenEnd - tokenStart)));
      i = tokenEnd;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  const int n = int(rows.size());
  for (const auto& row : rows)
    if (int(row.size()) != n || !IsSide(n))
      throw EUsageError("the matrix \"" + std::string(text) +
                        "\" is not square and 3, 5 or 7 wide");
  TMatrix<int> matrix(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) matrix.SetAt(r, c, rows[r][c]);
  return matrix;
}

TCommand ParseCommand(const std::vector<std::string>& args) {
  if (args.empty()) throw EUsageError("no operation given");
  const std::string& op = args[0];
  const auto expect = [&](std::size_t count) {
    if (args.size() != count)
      throw EUsageError(op + " takes " + std::to_string(count - 1) + " arguments");
  };
  // IN and OUT are always the last two arguments.
  const auto command = [&](TOperation operation) {
    return TCommand{std::move(operation), args[args.size() - 2], args.back()};
  };

  if (op == "gray") {
    expect(3);
    return command(MakeGrayBitmap);
  }
  if (op == "equalize") {
    expect(3);
    return command(EqualizeBitmap);
  }
  if (op == "histogram") {
    expect(3);
    return command([](const TBitmap& source) {
      TBitmap plot(HistogramPlotWidth, HistogramPlotHeight);
      DrawHistogram(source, plot);
      return plot;
    });
  }
  if (op == "stretch") {
    expect(7);
    const TGrayTable table = BuildStretchTable(ParseLevel(args[1]), ParseLevel(args[2]),
                                               ParseLevel(args[3]), ParseLevel(args[4]));
    return command([table](const TBitmap& source) { return StretchBitmap(source, table); });
  }
  if (op == "filter") {
    if (args.size() < 3) throw EUsageError("filter needs a type and a size or --matrix");
    const std::string_view type = PresetType(args[1]);
    const bool typed = args[2] == "--matrix";
    expect(typed ? 6 : 5);
    std::optional<TMatrix<int>> matrix;
    if (typed) {
      matrix = ParseMatrix(args[3]);
    } else {
      const int side = ParseInt(args[2]);
      if (!IsSide(side)) throw EUsageError("the template size must be 3, 5 or 7");
      matrix = PresetMatrix(type, side);
    }
    if (type == PresetTypeMedian)
      return command([m = *matrix](const TBitmap& source) { return MedianBitmap(source, m); });
    // blur and smooth are both the weighted average; they differ only in their presets.
    return command([m = *matrix](const TBitmap& source) {
      std::optional<TBitmap> result = ConvolveBitmap(source, m);
      if (!result) throw std::runtime_error("所选矩阵元素不能全为零！");
      return std::move(*result);
    });
  }
  throw EUsageError("unknown operation \"" + op + "\"");
}

