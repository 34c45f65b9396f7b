#include "app/CliArgs.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include "imaging/RowBands.h"
#include "imaging/ShellEscape.h"

namespace {

const char* const Program = "dipdesk-cli";

struct TCommandText {
  std::string_view Name, Usage, Description;
};

// Each command's usage lines (after "dipdesk-cli "), shown by its --help and after a usage error.
constexpr TCommandText Commands[] = {
    {"gray", "gray IN OUT\ngray -o DIR IN...", "Every pixel becomes its grey level."},
    {"equalize", "equalize IN OUT\nequalize -o DIR IN...", "Equalises the grey histogram."},
    {"stretch", "stretch R1 S1 R2 S2 IN OUT\nstretch R1 S1 R2 S2 -o DIR IN...",
     "Stretches grey levels through (R1,S1), (R2,S2)."},
    {"filter",
     "filter (blur|smooth|median) (3|5|7) IN OUT\n"
     "filter (blur|smooth|median) --matrix \"1 2 1; 2 4 2; 1 2 1\" IN OUT\n"
     "filter (blur|smooth|median) (3|5|7 | --matrix ROWS) -o DIR IN...",
     "A preset or typed template: average or median."},
    {"histogram", "histogram IN OUT\nhistogram -o DIR IN...",
     "The 127 x 87 plot of the grey histogram."},
    {"run", "run IN OUT STEP...\nrun -o DIR IN... -- STEP...",
     "The steps in order, in one process."},
};

const char* const FilesHelp =
    "IN is any picture file the program opens, or - for standard input. OUT is\n"
    "written in the format of its extension: .bmp (24-bit BMP, as the window\n"
    "saves), .png, .tif or .tiff, .webp (lossless), .ppm, .jpg or .jpeg (see\n"
    "--quality); - is standard output, BMP unless --format. With -o DIR, each IN\n"
    "gives DIR/NAME, NAME being IN's file name, its extension replaced by FMT\n"
    "under --format FMT; one bad file does not stop the others.\n";

const char* const StepsHelp =
    "\nA STEP is one of: gray, equalize, stretch:R1,S1,R2,S2, filter:TYPE:SIZE\n"
    "(a preset), filter:TYPE:ROW/ROW/... (a typed template, elements separated by\n"
    "commas: filter:blur:0,-1,0/-1,5,-1/0,-1,0), and histogram as the last step.\n";

// GNU's form, which help2man reads: name, package and version, then copyright and licence.
const char* const VersionText =
    "dipdesk-cli (dipdesk) " DIPDESK_VERSION
    "\n"
    "Copyright (C) 2026 the dipdesk developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

const char* const ExitHelp =
    "\nExit status: 0 done; 1 a file could not be read or written, or the template\n"
    "was refused; 2 bad arguments.\n";

// GNU's form, which help2man reads: "Usage: dipdesk-cli LINE", then "  or:  dipdesk-cli LINE".
std::string UsageLines(std::string_view lines, bool first) {
  std::string text;
  for (std::size_t start = 0; start < lines.size(); first = false) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    text += first ? "Usage: " : "  or:  ";
    text += Program;
    text += ' ';
    text += lines.substr(start, end - start);
    text += '\n';
    start = end + 1;
  }
  return text;
}

// The usage of one command, or of all when `name` is none of them.
std::string UsageOf(std::string_view name) {
  for (const TCommandText& command : Commands)
    if (command.Name == name) return UsageLines(command.Usage, true);
  std::string text;
  for (const TCommandText& command : Commands) text += UsageLines(command.Usage, text.empty());
  return text + UsageLines("COMMAND --help\n--help | --version", false);
}

// CLI11's help with our usage lines in place of its one generated line, and first, where
// help2man looks for them.
class TUsageFormatter : public CLI::Formatter {
public:
  std::string make_description(const CLI::App*) const override { return {}; }
  std::string make_usage(const CLI::App* app, std::string) const override {
    return UsageOf(app->get_name()) + "\n" + app->get_description() + "\n";
  }
};

// A 32-bit signed decimal integer with an optional sign.
int ParseInt(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range)
    throw EUsageError(ShellEscaped(text) + " is outside the 32-bit integer range");
  if (error != std::errc() || end != digits.data() + digits.size())
    throw EUsageError(ShellEscaped(text) + " is not an integer");
  return value;
}

// An integer from `least` to `most`; CLI11's own range check would show the text unquoted.
CLI::Validator IntegerIn(int least, int most, const std::string& what) {
  const std::string range = std::to_string(least) + ".." + std::to_string(most);
  return CLI::Validator(
      [=](const std::string& text) -> std::string {
        try {
          if (const int value = ParseInt(text); value >= least && value <= most) return {};
        } catch (const EUsageError&) {
        }
        return ShellEscaped(text) + " is not " + what + " " + range;
      },
      range);
}

const CLI::Validator FilterTypeWord(
    [](const std::string& text) -> std::string {
      if (text == "blur" || text == "smooth" || text == "median") return {};
      return "unknown filter " + ShellEscaped(text) + " (blur, smooth or median)";
    },
    "blur|smooth|median");

const CLI::Validator PictureFormatName(
    [](const std::string& text) -> std::string {
      if (PictureFormatOfName(text)) return {};
      return ShellEscaped(text) + " is not bmp, png, tif, tiff, webp, ppm, jpg or jpeg";
    },
    "");

// The options every command takes, and where they go.
struct TOptions {
  std::string OutputFolder, Format;
  int Quality = TPictureEncoding().JpegQuality;
  int Compression = DefaultPngCompression;
  unsigned Jobs = unsigned(ThreadCount());  // the cores this process may run on
  bool Quiet = false;
  bool Strip = false;
  std::vector<std::string> Files;  // the positional arguments after the command's own
};

CLI::App* AddCommand(CLI::App& app, const TCommandText& text, TOptions& options) {
  CLI::App* command = app.add_subcommand(std::string(text.Name), std::string(text.Description));
  command->add_option("-o,--output-dir", options.OutputFolder, "write DIR/NAME for each input IN")
      ->type_name("DIR");
  command->add_option("--format", options.Format, "bmp, png, tif, tiff, webp, ppm, jpg or jpeg")
      ->type_name("FMT")
      ->check(PictureFormatName);
  command->add_option("--quality", options.Quality, "JPEG quality 0..100")
      ->type_name("Q")
      ->check(IntegerIn(0, 100, "a JPEG quality"))
      ->capture_default_str();
  command->add_option("--compression", options.Compression, "PNG compression 0..9")
      ->type_name("N")
      ->check(IntegerIn(0, 9, "a PNG compression level"))
      ->capture_default_str();
  command->add_flag("--strip", options.Strip, "copy no EXIF or ICC profile into the results");
  command->add_option("-j,--jobs", options.Jobs, "pictures at once with -o (default: the cores)")
      ->type_name("N")
      ->check(IntegerIn(1, 1 << 16, "a number of pictures"));
  command->add_flag("-q,--quiet", options.Quiet, "no progress bar, no notes on what was lost");
  command->footer(std::string(FilesHelp) + (text.Name == "run" ? StepsHelp : ""));
  return command;
}

TCommand PrintOnly(std::string text) {
  TCommand command;
  command.Text = std::move(text);
  return command;
}

TStep ParseStep(const std::string& word) {
  try {
    return ParseStepWord(word);
  } catch (const std::invalid_argument& error) {
    throw EUsageError(error.what());
  }
}

// filter TYPE SIZE is the step filter:TYPE:SIZE, SIZE taken from the front of `files`; a typed
// template replaces the preset's.
TStep FilterStep(const std::string& type, bool typed, const std::string& matrixText,
                 std::vector<std::string>& files) {
  int side = 3;
  if (!typed) {
    if (files.empty()) throw EUsageError("give SIZE or --matrix ROWS");
    side = ParseInt(files.front());
    if (side != 3 && side != 5 && side != 7)
      throw EUsageError("the template size must be 3, 5 or 7");
    files.erase(files.begin());
  }
  TStep step = ParseStep("filter:" + type + ":" + std::to_string(side));
  if (typed) std::get<TFilterStep>(step).Matrix = ParseMatrix(matrixText);
  return step;
}

// run's steps: `words` when given (those after "--" with -o DIR), else what follows IN OUT in
// `files`, which keeps IN OUT.
std::vector<TStep> RunSteps(std::vector<std::string>& files,
                            const std::vector<std::string>* words) {
  std::vector<std::string> taken;
  if (!words) {
    if (files.size() < 2) throw EUsageError("give IN OUT and the steps");
    taken.assign(files.begin() + 2, files.end());
    files.resize(2);
    words = &taken;
  }
  if (words->empty()) throw EUsageError("run needs at least one step");
  std::vector<TStep> steps;
  for (const std::string& word : *words) steps.push_back(ParseStep(word));
  for (std::size_t i = 0; i + 1 < steps.size(); ++i)
    if (std::holds_alternative<THistogramStep>(steps[i]))
      throw EUsageError("histogram can only be the last step");
  return steps;
}

// ".../a.png" gives "a.png", and "a.bmp" when `format` is "bmp".
std::string OutputName(const std::string& in, const std::string& format) {
  std::string name = in.substr(in.find_last_of('/') + 1);
  if (format.empty()) return name;
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string extension = format;
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return name + '.' + extension;
}

TPictureEncoding EncodingOf(const std::string& out, const TOptions& options) {
  TPictureEncoding encoding;
  encoding.JpegQuality = options.Quality;
  encoding.PngCompression = options.Compression;
  if (!options.Format.empty()) {
    encoding.Format = *PictureFormatOfName(options.Format);
  } else if (out != "-") {
    const std::size_t dot = out.find_last_of("./");
    const std::optional<TPictureFormat> format = dot != std::string::npos && out[dot] == '.'
                                                     ? PictureFormatOfName(out.substr(dot + 1))
                                                     : std::nullopt;
    if (!format)
      throw EUsageError(ShellEscaped(out) +
                        " does not end in .bmp, .png, .tif, .tiff, .webp, .ppm, .jpg or .jpeg "
                        "(--format FMT chooses the format)");
    encoding.Format = *format;
  }
  return encoding;
}

// A folder among the inputs of -o DIR is refused before anything is read: it has no file name
// to give its output, and the shell gives its pictures (DIR/*.jpg). Alone as IN it is a file
// that cannot be opened, as for the Python module.
void RefuseFolder(const std::string& in) {
  struct stat info = {};
  if (in != "-" && stat(in.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw EUsageError(ShellEscaped(in) + " is a folder");
}

std::vector<TJob> JobsOf(const std::vector<std::string>& files, const TOptions& options) {
  std::vector<TJob> jobs;
  if (options.OutputFolder.empty()) {
    if (files.size() != 2) throw EUsageError("give IN and OUT, or -o DIR and the inputs");
    jobs.push_back({files[0], files[1], EncodingOf(files[1], options)});
    return jobs;
  }
  if (files.empty()) throw EUsageError("-o DIR needs at least one input");
  std::set<std::string> outs;
  for (const std::string& in : files) {
    if (in == "-") throw EUsageError("- (standard input) has no file name for -o DIR");
    RefuseFolder(in);
    std::string out = options.OutputFolder;
    if (!out.ends_with('/')) out += '/';
    out += OutputName(in, options.Format);
    if (!outs.insert(out).second)
      throw EUsageError("two inputs would both be written to " + ShellEscaped(out));
    jobs.push_back({in, out, EncodingOf(out, options)});
  }
  return jobs;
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
      const std::size_t tokenEnd =
          std::min(rowText.find_first_of(" \t\r\n", tokenStart), rowText.size());
      row.push_back(ParseInt(rowText.substr(tokenStart, tokenEnd - tokenStart)));
      i = tokenEnd;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  const int n = int(rows.size());
  for (const auto& row : rows)
    if (int(row.size()) != n || (n != 3 && n != 5 && n != 7))
      throw EUsageError("the matrix " + ShellEscaped(text) + " is not square and 3, 5 or 7 wide");
  TMatrix<int> matrix(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) matrix.SetAt(r, c, rows[r][c]);
  return matrix;
}

TCommand ParseCommand(const std::vector<std::string>& args) {
  CLI::App app("dipdesk-cli runs the operations of dipdesk on picture files.", Program);
  app.formatter(std::make_shared<TUsageFormatter>());
  app.set_version_flag("--version", VersionText);
  // Unknown options are said by us, quoted as every argument in a message is.
  app.allow_extras();
  app.require_subcommand(1);
  app.footer(std::string(FilesHelp) + StepsHelp + ExitHelp);

  TOptions options;
  int levels[4] = {};
  std::string filterType, matrixText;
  CLI::Option* matrixOption = nullptr;
  for (const TCommandText& text : Commands) {
    CLI::App* command = AddCommand(app, text, options);
    // Positionals are filled in the order they are added: the command's own come first.
    if (text.Name == "stretch")
      for (int k = 0; k < 4; ++k)
        command
            ->add_option(std::string(k % 2 ? "S" : "R") + char('1' + k / 2), levels[k],
                         k % 2 ? "a grey level out, 0..255" : "a grey level in, 0..255")
            ->required()
            ->check(IntegerIn(0, 255, "a grey level"));
    if (text.Name == "filter") {
      command->add_option("TYPE", filterType, "blur, smooth or median")
          ->required()
          ->check(FilterTypeWord);
      matrixOption =
          command->add_option("--matrix", matrixText, "a typed template: \"1 2 1; 2 4 2; 1 2 1\"")
              ->type_name("ROWS");
    }
    command->add_option("FILES", options.Files,
                        text.Name == "filter" ? "SIZE unless --matrix, then IN OUT or inputs"
                        : text.Name == "run"  ? "IN OUT STEP..., or inputs -- STEP... with -o"
                                              : "IN OUT, or the inputs with -o DIR");
  }

  // CLI11 would say "A subcommand is required" for these.
  if (args.empty()) throw EUsageError("no operation given", UsageOf(""));
  if (!args[0].starts_with('-') &&
      std::none_of(std::begin(Commands), std::end(Commands),
                   [&](const TCommandText& command) { return command.Name == args[0]; }))
    throw EUsageError("unknown operation " + ShellEscaped(args[0]), UsageOf(""));

  // "--" ends the options: what follows it are files, or with run -o DIR the steps. CLI11
  // would hand them back to the command's parent once FILES has one, so they bypass CLI11.
  const auto mark = std::find(args.begin(), args.end(), "--");
  const std::vector<std::string> afterMark(mark == args.end() ? mark : mark + 1, args.end());
  std::vector<std::string> reversed(std::make_reverse_iterator(mark), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return PrintOnly(app.help());
  } catch (const CLI::CallForVersion& version) {
    return PrintOnly(std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    throw EUsageError(error.what(), UsageOf(chosen.empty() ? "" : chosen[0]->get_name()));
  }
  if (const std::vector<std::string> extras = app.remaining(true); !extras.empty()) {
    std::string message = extras.size() == 1 ? "The following argument was not expected:"
                                             : "The following arguments were not expected:";
    for (const std::string& extra : extras) {
      message += ' ';
      message += ShellEscaped(extra);
    }
    throw EUsageError(message, UsageOf(app.get_subcommands()[0]->get_name()));
  }

  const std::string name = app.get_subcommands()[0]->get_name();
  const bool typed = matrixOption->count() > 0;
  try {
    TCommand command;
    std::vector<std::string>& files = options.Files;
    if (name == "gray") command.Steps = {TGrayStep{}};
    if (name == "equalize") command.Steps = {TEqualizeStep{}};
    if (name == "histogram") command.Steps = {THistogramStep{}};
    if (name == "stretch")
      command.Steps = {TStretchStep{levels[0], levels[1], levels[2], levels[3]}};
    // With run -o DIR, the steps follow "--"; elsewhere what follows it are files.
    const bool stepsAfterMark = name == "run" && !options.OutputFolder.empty();
    if (stepsAfterMark && mark == args.end()) throw EUsageError("with -o DIR, the steps follow --");
    if (!stepsAfterMark) files.insert(files.end(), afterMark.begin(), afterMark.end());
    if (name == "filter") command.Steps = {FilterStep(filterType, typed, matrixText, files)};
    if (name == "run") command.Steps = RunSteps(files, stepsAfterMark ? &afterMark : nullptr);
    command.Jobs = JobsOf(files, options);
    command.OutputFolder = options.OutputFolder;
    command.Threads = std::min<unsigned>(options.Jobs, unsigned(command.Jobs.size()));
    command.Quiet = options.Quiet;
    command.Strip = options.Strip;
    return command;
  } catch (const EUsageError& error) {
    throw EUsageError(error.what(), UsageOf(name));
  }
}
