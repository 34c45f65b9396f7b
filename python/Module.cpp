// The dipdesk Python module: the program's operations, explanations and picture files on numpy
// arrays. Every operation goes through the batch tool's step words (Recipe.h), so a call gives
// the bytes of `dipdesk-cli run` and says what it says when it refuses.
#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Arrays.h"
#include "imaging/Explain.h"
#include "imaging/ExplainText.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Recipe.h"
#include "imaging/ShellEscape.h"
#include "platform/files/PictureFile.h"

namespace py = pybind11;

namespace {

// The decimal text of an integer argument (Python's int or anything with __index__, such as
// numpy's integers), for the step words' own parser to judge.
std::string IntegerText(const py::handle& value, const char* what) {
  if (!PyIndex_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error(std::string(what) + " is an integer, not " +
                         std::string(py::str(py::type::of(value).attr("__name__"))));
  const py::object integer = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!integer) throw py::error_already_set();
  return py::str(integer);
}

// As dipdesk-cli run reads its steps.
std::vector<TStep> StepsOfWords(const std::vector<std::string>& words) {
  std::vector<TStep> steps;
  for (const std::string& word : words) steps.push_back(ParseStepWord(word));
  for (std::size_t i = 0; i + 1 < steps.size(); ++i)
    if (std::holds_alternative<THistogramStep>(steps[i]))
      throw py::value_error("histogram can only be the last step");
  return steps;
}

// `steps` (at least one) applied in order to `source`; the refused template is a ValueError.
TBitmap Applied(const TBitmap& source, const std::vector<TStep>& steps) {
  TBitmap result;
  const TBitmap* input = &source;
  for (const TStep& step : steps) {
    try {
      result = ApplyStep(*input, step);
    } catch (const std::runtime_error& error) {
      throw py::value_error(error.what());  // AllZeroTemplateRefusal
    }
    input = &result;
  }
  return result;
}

py::array RunSteps(const py::object& picture, const std::vector<TStep>& steps) {
  const TArrayView view = ViewOfPictureArray(picture);
  TBitmap result;
  if (std::holds_alternative<TGrayStep>(steps.front()) && view.PackedRows()) {
    // The grey page has R = G = B, so the steps after it see the library's order: the array
    // is read where it is, without a copy.
    {
      const py::gil_scoped_release release;
      result = MakeGrayBitmapOfRgb(view.Data, view.Width, view.Height, view.RowStride);
      if (steps.size() > 1) result = Applied(result, {steps.begin() + 1, steps.end()});
    }
    // The result array is made with the GIL held again.
    return ArrayOfBitmap(std::move(result));
  }
  // The filters treat the channels alike and so run on the array's order; every other step
  // leaves a grey picture (the histogram plot too), whose order does not matter.
  const bool filtersOnly = std::all_of(steps.begin(), steps.end(), [](const TStep& step) {
    return std::holds_alternative<TFilterStep>(step);
  });
  {
    const py::gil_scoped_release release;
    const TInputBitmap input(view, filtersOnly ? TChannelOrder::AsGiven : TChannelOrder::Library);
    result = Applied(*input, steps);
  }
  return ArrayOfBitmap(std::move(result));
}

py::array RunWord(const py::object& picture, const std::string& word) {
  return RunSteps(picture, {ParseStepWord(word)});
}

// filter:KIND:SIZE for a size, filter:KIND:ROW/ROW/... for a template of rows of integers.
std::string FilterWord(const std::string& kind, const py::object& sizeOrTemplate) {
  const std::string word = "filter:" + kind + ":";
  if (py::isinstance<py::str>(sizeOrTemplate))
    throw py::type_error("the template is a size 3, 5 or 7, or rows of integers");
  if (!py::isinstance<py::sequence>(sizeOrTemplate))
    return word + IntegerText(sizeOrTemplate, "the size");
  std::string rows;
  // Rows and cells are owned while they are read: an array's are made as they are asked for.
  for (const auto& rowItem : py::reinterpret_borrow<py::sequence>(sizeOrTemplate)) {
    const py::object row = rowItem;
    if (py::isinstance<py::str>(row) || !py::isinstance<py::sequence>(row))
      throw py::type_error("a template's row is a sequence of integers");
    if (!rows.empty()) rows += '/';
    bool first = true;
    for (const auto& cellItem : py::reinterpret_borrow<py::sequence>(row)) {
      const py::object cell = cellItem;
      if (!first) rows += ',';
      rows += IntegerText(cell, "a template's cell");
      first = false;
    }
  }
  // One cell would read as a preset's size.
  if (rows.find_first_of(",/") == std::string::npos)
    throw py::value_error("step " + ShellEscaped(word + rows) + ": a template has 3, 5 or 7 rows");
  return word + rows;
}

// One grey level of gray_level(), 0..255, as dipdesk-cli says it.
int LevelOf(const py::object& value) {
  const std::string text = IntegerText(value, "a grey level");
  long long level = -1;  // kept by from_chars for a number out of its range
  std::from_chars(text.data(), text.data() + text.size(), level);
  if (level < 0 || level > 255)
    throw py::value_error(ShellEscaped(text) + " is not a grey level 0..255");
  return int(level);
}

// The file system's bytes of a str, bytes or os.PathLike name.
std::string PathOf(const py::object& path) {
  return py::bytes(py::module_::import("os").attr("fsencode")(path));
}

py::array Read(const py::object& path) {
  const std::string name = PathOf(path);
  TBitmap bitmap;
  {
    const py::gil_scoped_release release;
    bitmap = LoadPicture(name);
    ExchangeRedAndBlue(bitmap);
  }
  return ArrayOfBitmap(std::move(bitmap));
}

void Write(const py::object& path, const py::object& picture, int quality) {
  const std::string name = PathOf(path);
  const std::size_t dot = name.find_last_of("./");
  const std::optional<TPictureFormat> format = dot != std::string::npos && name[dot] == '.'
                                                   ? PictureFormatOfName(name.substr(dot + 1))
                                                   : std::nullopt;
  if (!format)
    throw py::value_error(ShellEscaped(name) +
                          " does not end in .bmp, .png, .tif, .tiff, .webp, .ppm, .jpg or .jpeg");
  if (quality < 0 || quality > 100)
    throw py::value_error(ShellEscaped(std::to_string(quality)) + " is not a JPEG quality 0..100");
  const TArrayView view = ViewOfPictureArray(picture);
  const py::gil_scoped_release release;
  SavePicture(*TInputBitmap(view, TChannelOrder::Library), name, {*format, quality});
}

py::array Histogram(const py::object& picture) {
  const TArrayView view = ViewOfPictureArray(picture);
  THistogram histogram;
  {
    const py::gil_scoped_release release;
    histogram = CountGrayLevels(*TInputBitmap(view, TChannelOrder::Library));
  }
  py::array_t<std::int64_t> counts(256);
  std::copy(histogram.Count.begin(), histogram.Count.end(), counts.mutable_data());
  return counts;
}

// --- explanations -------------------------------------------------------------------------

// Throws IndexError unless 0 <= x < width and 0 <= y < height of the picture; every step that makes
// a page keeps its input's size.
void CheckPixel(const TArrayView& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.Width || y >= page.Height)
    throw py::index_error("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") is outside the " + std::to_string(page.Width) + "x" +
                          std::to_string(page.Height) + " picture");
}

// The steps' page and, when there are steps, the explanation of its pixel (x, y).
struct TExplained {
  TBitmap Page;
  std::optional<TPixelExplanation> Explanation;
};

TExplained Explained(const std::vector<std::string>& words, const py::object& picture, int x,
                     int y) {
  const std::vector<TStep> steps = StepsOfWords(words);
  const TArrayView view = ViewOfPictureArray(picture);
  CheckPixel(view, x, y);
  const py::gil_scoped_release release;
  const TInputBitmap source(view, TChannelOrder::Library);
  if (steps.empty()) return {*source, std::nullopt};
  const std::vector<TStep> before(steps.begin(), steps.end() - 1);
  const auto input =
      std::make_shared<const TBitmap>(before.empty() ? *source : Applied(*source, before));
  TBitmap page = Applied(*input, {steps.back()});
  const TStepExplainer explainer(input, steps.back());
  return {std::move(page), explainer.At(x, y)};
}

template <class T>
py::list Grid(const std::vector<T>& cells, int n) {
  py::list rows;
  for (int r = 0; r < n; ++r) {
    py::list row;
    for (int c = 0; c < n; ++c) row.append(cells[std::size_t(r) * n + c]);
    rows.append(row);
  }
  return rows;
}

py::list MatrixRows(const TMatrix<int>& matrix) {
  const int n = matrix.Size();
  std::vector<int> cells;
  for (int cell = 0; cell < n * n; ++cell) cells.push_back(matrix.At(cell / n, cell % n));
  return Grid(cells, n);
}

py::dict LevelDict(const TGrayLevelSum& level) {
  return py::dict(py::arg("red") = level.Red, py::arg("green") = level.Green,
                  py::arg("blue") = level.Blue, py::arg("sum") = level.Sum,
                  py::arg("gray") = level.Gray);
}

// The channels in the order red, green, blue, by name, from the library's blue, green, red.
template <class T, class F>
py::dict ChannelDicts(const std::array<T, 3>& channels, F dictOf) {
  return py::dict(py::arg("red") = dictOf(channels[2]), py::arg("green") = dictOf(channels[1]),
                  py::arg("blue") = dictOf(channels[0]));
}

struct TReasonDict {
  py::dict operator()(const TGrayPixel& p) const {
    return py::dict(py::arg("kind") = "gray", py::arg("source") = LevelDict(p.Source));
  }
  py::dict operator()(const TEqualizePixel& p) const {
    return py::dict(py::arg("kind") = "equalize", py::arg("input") = LevelDict(p.Input),
                    py::arg("count") = p.Count, py::arg("total") = p.Total,
                    py::arg("cumulative") = double(p.Cumulative), py::arg("scaled") = p.Scaled,
                    py::arg("entry") = p.Entry);
  }
  py::dict operator()(const TStretchPixel& p) const {
    const TStretchEntry& e = p.Entry;
    return py::dict(
        py::arg("kind") = "stretch", py::arg("input") = LevelDict(p.Input),
        py::arg("break_points") = py::make_tuple(p.Step.R1, p.Step.S1, p.Step.R2, p.Step.S2),
        py::arg("entry") =
            py::dict(py::arg("level") = e.Level, py::arg("run") = e.Run, py::arg("base") = e.Base,
                     py::arg("numerator") = e.Numerator, py::arg("divisor") = e.Divisor,
                     py::arg("quotient") = e.Quotient, py::arg("value") = e.Value));
  }
  py::dict operator()(const TWeightedPixel& p) const {
    const int n = p.Matrix.Size();
    const TConvolveDivisor& d = p.Divisor;
    return py::dict(
        py::arg("kind") = "weighted", py::arg("template") = MatrixRows(p.Matrix),
        py::arg("divisor") = d.Divisor,
        py::arg("divisor_rule") = d.AnyNegative ? "n*n, a weight is negative" : "weight sum",
        py::arg("weight_sum") = d.WeightSum,
        py::arg("channels") = ChannelDicts(p.Channels, [n](const TWeightedChannel& c) {
          return py::dict(py::arg("values") = Grid(c.Values, n),
                          py::arg("products") = Grid(c.Products, n), py::arg("sum") = c.Sum,
                          py::arg("quotient") = c.Quotient, py::arg("value") = c.Value,
                          py::arg("wrapped") = c.Quotient != c.Value);
        }));
  }
  py::dict operator()(const TMedianPixel& p) const {
    const int n = p.Matrix.Size();
    return py::dict(py::arg("kind") = "median", py::arg("template") = MatrixRows(p.Matrix),
                    py::arg("channels") = ChannelDicts(p.Channels, [n](const TMedianChannel& c) {
                      return py::dict(py::arg("values") = Grid(c.Values, n),
                                      py::arg("samples") = py::cast(c.Samples),
                                      py::arg("sorted") = py::cast(c.Sorted),
                                      py::arg("value") = c.Value);
                    }));
  }
  py::dict operator()(const TBorderPixel& p) const {
    return py::dict(py::arg("kind") = "border", py::arg("reach") = p.Reach,
                    py::arg("interior") = p.Width > 2 * p.Reach && p.Height > 2 * p.Reach);
  }
};

py::dict Explain(const std::vector<std::string>& words, const py::object& picture, int x, int y) {
  const TExplained explained = Explained(words, picture, x, y);
  const std::uint8_t* pixel = explained.Page.ScanLine(y) + 3 * x;
  py::dict result = explained.Explanation ? std::visit(TReasonDict{}, explained.Explanation->Reason)
                                          : py::dict(py::arg("kind") = "source");
  result["step"] = words.empty() ? py::none() : py::object(py::str(words.back()));
  result["x"] = x;
  result["y"] = y;
  result["result"] = py::make_tuple(pixel[2], pixel[1], pixel[0]);
  return result;
}

std::string ExplainText(const std::vector<std::string>& words, const py::object& picture, int x,
                        int y, const std::optional<std::string>& channel) {
  std::optional<int> shown;
  if (channel) {
    const char* const names[3] = {"blue", "green", "red"};
    for (int c = 0; c < 3; ++c)
      if (*channel == names[c]) shown = c;
    if (!shown) throw py::value_error("the channel is \"red\", \"green\" or \"blue\"");
  }
  const TExplained explained = Explained(words, picture, x, y);
  return DescribePagePixel(explained.Page, x, y, explained.Explanation, shown);
}

const char* const ModuleDoc =
    R"(The operations of dipdesk on numpy arrays: the very bytes of the desktop
program and of dipdesk-cli, and the numbers its pixel inspector shows.

Pictures are numpy.uint8 arrays of shape (H, W, 3) in RGB order, as PIL,
imageio and matplotlib give them, C-contiguous or not. Every operation returns
a new array and leaves its argument as it was.

    import dipdesk
    photo = dipdesk.read("photo.jpg")
    flat = dipdesk.equalize(photo)
    dipdesk.write("flat.png", flat)
    print(dipdesk.explain_text(["equalize"], photo, 10, 20))

Operations: gray, equalize, stretch, filter, run (the step words of
dipdesk-cli run), histogram, gray_level. Explanations: explain (a dict of the
figures), explain_text (the inspector's text). Files: read, write.

Every grey level is GrayLevel = (R*9798 + G*19235 + B*3735) >> 15.

Errors: TypeError for an argument of the wrong type (an array not of dtype
uint8, a float for an integer), ValueError for a wrong value (a shape other
than (H, W, 3), a level outside 0..255, a template that is not 3, 5 or 7 wide
and square, the all-zero template), IndexError for a pixel outside the picture,
OSError for a file that cannot be read or written; the messages are those of
dipdesk-cli.

The operations release the GIL and spread a large picture's rows over the
cores the process may use, or over DIPDESK_THREADS of them when that
environment variable holds a positive number (read at the first operation).)";

}  // namespace

PYBIND11_MODULE(dipdesk, module) {
  module.doc() = ModuleDoc;
  // Each docstring starts with its own call line, in Python's words.
  py::options options;
  options.disable_function_signatures();
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const EPictureError& fault) {
      PyErr_SetString(PyExc_OSError, fault.what());
    }
  });

  module.def(
      "gray", [](const py::object& a) { return RunSteps(a, {TGrayStep{}}); }, py::arg("a"),
      "gray(a) -> array\n\nEvery pixel becomes its grey level in all three channels "
      "(step word \"gray\").");
  module.def(
      "equalize", [](const py::object& a) { return RunSteps(a, {TEqualizeStep{}}); }, py::arg("a"),
      "equalize(a) -> array\n\nHistogram equalisation of the grey levels: each pixel's level g "
      "becomes\ntable[g] = int(cumulative[g] * 255 + 0.5), cumulative[g] the single-precision "
      "running\nsum of count[i] / pixels for i <= g; the result is grey (step word "
      "\"equalize\").");
  module.def(
      "stretch",
      [](const py::object& a, const py::object& r1, const py::object& s1, const py::object& r2,
         const py::object& s2) {
        return RunWord(a, "stretch:" + IntegerText(r1, "R1") + "," + IntegerText(s1, "S1") + "," +
                              IntegerText(r2, "R2") + "," + IntegerText(s2, "S2"));
      },
      py::arg("a"), py::arg("r1"), py::arg("s1"), py::arg("r2"), py::arg("s2"),
      "stretch(a, r1, s1, r2, s2) -> array\n\nThe two-break-point linear stretch of the grey "
      "levels through (0,0), (r1,s1),\n(r2,s2), (255,255), each level 0..255; the result is grey "
      "(step word\n\"stretch:R1,S1,R2,S2\").");
  module.def(
      "filter",
      [](const py::object& a, const std::string& kind, const py::object& sizeOrTemplate) {
        return RunWord(a, FilterWord(kind, sizeOrTemplate));
      },
      py::arg("a"), py::arg("kind"), py::arg("size_or_template"),
      "filter(a, kind, size) -> array\nfilter(a, kind, template) -> array\n\n"
      "A template filter. kind is \"blur\" or \"smooth\" (the weighted average) or\n"
      "\"median\". With a size 3, 5 or 7 the template is that preset of the program's\n"
      "template dialog; else it is a typed template: rows of integers, a nested\n"
      "list or an integer array, square and 3, 5 or 7 wide.\n\n"
      "Weighted average: sum(w * v) / divisor, truncated toward zero, its low 8 bits\n"
      "kept; the divisor is n*n when a weight is negative, else the sum of the\n"
      "weights; the all-zero template is refused. Median: the middle of the sorted\n"
      "samples (w * v) mod 256 of the non-zero cells. The border band of n // 2\n"
      "pixels is a copy of the source. Step words \"filter:KIND:SIZE\",\n"
      "\"filter:KIND:ROW/ROW/...\".");
  module.def(
      "run",
      [](const py::object& a, const std::vector<std::string>& steps) {
        if (steps.empty()) throw py::value_error("run needs at least one step");
        return RunSteps(a, StepsOfWords(steps));
      },
      py::arg("a"), py::arg("steps"),
      "run(a, steps) -> array\n\nThe steps in order, as dipdesk-cli run IN OUT STEP... makes "
      "them: a list of\nstep words, \"gray\", \"equalize\", \"stretch:R1,S1,R2,S2\", "
      "\"filter:TYPE:SIZE\",\n\"filter:TYPE:ROW/ROW/...\" (cells separated by commas) and, as "
      "the last step\nonly, \"histogram\": the 127 x 87 histogram plot.\n\n"
      "    dipdesk.run(a, [\"gray\", \"stretch:60,20,190,235\", \"filter:median:5\"])");
  module.def("histogram", &Histogram, py::arg("a"),
             "histogram(a) -> numpy.ndarray\n\nThe 256 counts of the picture's grey levels "
             "(int64).");
  module.def(
      "gray_level",
      [](const py::object& r, const py::object& g, const py::object& b) {
        return GrayLevel(LevelOf(r), LevelOf(g), LevelOf(b));
      },
      py::arg("r"), py::arg("g"), py::arg("b"),
      "gray_level(r, g, b) -> int\n\nThe grey level of one colour, each channel 0..255:\n"
      "(r*9798 + g*19235 + b*3735) >> 15.");
  module.def("explain", &Explain, py::arg("steps"), py::arg("a"), py::arg("x"), py::arg("y"),
             R"(explain(steps, a, x, y) -> dict

What the program's pixel inspector shows for pixel (x, y) (column, row) of the
result of the step words `steps` on `a`: how the last step computed it from
the picture the steps before it made. Plain Python values; always "kind",
"step" (the last step word), "x", "y" and "result" (R, G, B). By kind:

  "source" (no steps): the pixel as read.
  "gray": "source", the pixel's grey level and its terms (red, green,
      blue, sum = R*9798 + G*19235 + B*3735, gray = sum >> 15).
  "equalize": "input" (as "source"), "count" of its level, "total" pixels,
      "cumulative" (the single-precision fraction), "scaled"
      (cumulative * 255 + 0.5) and the table "entry".
  "stretch": "input", "break_points" (R1, S1, R2, S2) and the table "entry":
      level, run (1, 2, 3), base, numerator, divisor, quotient, value.
  "weighted": "template", "divisor", "divisor_rule", "weight_sum" and
      "channels" (red, green, blue): the neighbourhood "values", "products",
      "sum", "quotient" (truncated toward zero), "value" (its low 8 bits) and
      "wrapped" (quotient != value).
  "median": "template" and "channels": "values", "samples" ((w * v) mod 256
      of the non-zero cells), "sorted" (entry len // 2 is taken) and "value".
  "border": a pixel of the border band, copied from the source: "reach"
      (n // 2) and "interior" (whether the picture has computed pixels).)");
  module.def("explain_text", &ExplainText, py::arg("steps"), py::arg("a"), py::arg("x"),
             py::arg("y"), py::arg("channel") = py::none(),
             "explain_text(steps, a, x, y, channel=None) -> str\n\nThe pixel inspector's "
             "text for the same pixel (in Chinese, as the window shows\nit); channel \"red\", "
             "\"green\" or \"blue\" shows a filter's figures for that\nchannel alone.");
  module.def("read", &Read, py::arg("path"),
             "read(path) -> array\n\nA picture file, read as the program and dipdesk-cli read it "
             "(BMP, PNG, JPEG,\nGIF, TIFF, WebP, ...; EXIF orientation applied), as an (H, W, 3) "
             "RGB array.\nOSError when it cannot be read.");
  module.def("write", &Write, py::arg("path"), py::arg("a"), py::arg("quality") = 90,
             "write(path, a, quality=90)\n\nWrites a picture as dipdesk-cli does, in the format "
             "of the name's extension:\n.bmp (24-bit BMP, the window's bytes), .png, .tif or "
             ".tiff, .webp (lossless),\n.ppm, .jpg or .jpeg (of that quality, 0..100). A new file "
             "replaces an old one\nonly once it is whole. OSError when it cannot be written.");
}
