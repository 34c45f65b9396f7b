#include "imaging/Recipe.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "imaging/ShellEscape.h"
#include "imaging/Stretch.h"

namespace {

struct TFilterName {
  TFilterType Type;
  std::string_view Word, TypeText;
};

constexpr TFilterName FilterNames[] = {
    {TFilterType::Blur, "blur", PresetTypeBlur},
    {TFilterType::Smooth, "smooth", PresetTypeSmooth},
    {TFilterType::Median, "median", PresetTypeMedian},
};

const TFilterName& NameOf(TFilterType type) {
  for (const TFilterName& name : FilterNames)
    if (name.Type == type) return name;
  throw std::logic_error("unknown filter type");
}

[[noreturn]] void Refuse(std::string_view word, const std::string& why) {
  throw std::invalid_argument("step " + ShellEscaped(word) + ": " + why);
}

// "'text' is not what", built by appends: gcc 12 warns falsely on chained operator+.
std::string IsNot(std::string_view text, std::string_view what) {
  std::string message = ShellEscaped(text);
  message += " is not ";
  message += what;
  return message;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// A decimal 32-bit integer, optionally signed; nothing for anything else.
std::optional<int> ParseInt(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

TStretchStep ParseStretch(std::string_view word, std::string_view values) {
  const std::vector<std::string_view> parts = Split(values, ',');
  if (parts.size() != 4) Refuse(word, "a stretch takes four grey levels R1,S1,R2,S2");
  int levels[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<int> level = ParseInt(parts[i]);
    if (!level || *level < 0 || *level > 255) Refuse(word, IsNot(parts[i], "a grey level 0..255"));
    levels[i] = *level;
  }
  return {levels[0], levels[1], levels[2], levels[3]};
}

TMatrix<int> ParseTemplate(std::string_view word, std::string_view text) {
  const std::vector<std::string_view> rows = Split(text, '/');
  const int n = int(rows.size());
  if (n != 3 && n != 5 && n != 7) Refuse(word, "a template has 3, 5 or 7 rows");
  TMatrix<int> matrix(n);
  for (int r = 0; r < n; ++r) {
    const std::vector<std::string_view> cells = Split(rows[r], ',');
    if (int(cells.size()) != n) Refuse(word, "a template is square");
    for (int c = 0; c < n; ++c) {
      const std::optional<int> value = ParseInt(cells[c]);
      if (!value) Refuse(word, IsNot(cells[c], "a 32-bit integer"));
      matrix.SetAt(r, c, *value);
    }
  }
  return matrix;
}

TFilterStep ParseFilter(std::string_view word, std::string_view rest) {
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos)
    Refuse(word, "a filter is filter:TYPE:SIZE or filter:TYPE:ROW/ROW/...");
  const std::string_view typeWord = rest.substr(0, colon), templ = rest.substr(colon + 1);
  for (const TFilterName& name : FilterNames) {
    if (name.Word != typeWord) continue;
    // A template of one cell is no template: a single number names a preset's size.
    if (templ.find_first_of(",/") != std::string_view::npos)
      return {name.Type, ParseTemplate(word, templ)};
    const std::optional<int> side = ParseInt(templ);
    if (!side || (*side != 3 && *side != 5 && *side != 7))
      Refuse(word, "a preset size is 3, 5 or 7");
    return {name.Type, *PresetMatrix(name.TypeText, *side)};
  }
  Refuse(word, "the filter type is blur, smooth or median");
}

bool SameMatrix(const TMatrix<int>& a, const TMatrix<int>& b) {
  if (a.Size() != b.Size()) return false;
  for (int r = 0; r < a.Size(); ++r)
    for (int c = 0; c < a.Size(); ++c)
      if (a.At(r, c) != b.At(r, c)) return false;
  return true;
}

}  // namespace

std::string_view FilterTypeStepWord(TFilterType type) { return NameOf(type).Word; }

std::string_view FilterTypeText(TFilterType type) { return NameOf(type).TypeText; }

bool IsPresetTemplate(const TFilterStep& step) {
  const std::optional<TMatrix<int>> preset =
      PresetMatrix(NameOf(step.Type).TypeText, step.Matrix.Size());
  return preset && SameMatrix(*preset, step.Matrix);
}

std::optional<TFilterType> FilterTypeOfText(std::string_view typeText) {
  for (const TFilterName& name : FilterNames)
    if (name.TypeText == typeText) return name.Type;
  return {};
}

std::optional<TBitmap> TemplateFilterBitmap(const TBitmap& source, TFilterType type,
                                            const TMatrix<int>& matrix) {
  if (type == TFilterType::Median) return MedianBitmap(source, matrix);
  return ConvolveBitmap(source, matrix);
}

TBitmap ApplyStep(const TBitmap& input, const TStep& step) {
  struct TApply {
    const TBitmap& Input;
    TBitmap operator()(TGrayStep) const { return MakeGrayBitmap(Input); }
    TBitmap operator()(TEqualizeStep) const { return EqualizeBitmap(Input); }
    TBitmap operator()(const TStretchStep& s) const {
      return StretchBitmap(Input, BuildStretchTable(s.R1, s.S1, s.R2, s.S2));
    }
    TBitmap operator()(const TFilterStep& s) const {
      std::optional<TBitmap> result = TemplateFilterBitmap(Input, s.Type, s.Matrix);
      if (!result) throw std::runtime_error(std::string(AllZeroTemplateRefusal));
      return std::move(*result);
    }
    TBitmap operator()(THistogramStep) const {
      TBitmap plot(HistogramPlotWidth, HistogramPlotHeight);
      DrawHistogram(Input, plot);
      return plot;
    }
  };
  return std::visit(TApply{input}, step);
}

TStep ParseStepWord(std::string_view word) {
  if (word == "gray") return TGrayStep{};
  if (word == "equalize") return TEqualizeStep{};
  if (word == "histogram") return THistogramStep{};
  if (word.starts_with("stretch:")) return ParseStretch(word, word.substr(8));
  if (word.starts_with("filter:")) return ParseFilter(word, word.substr(7));
  Refuse(word,
         "not gray, equalize, stretch:R1,S1,R2,S2, filter:TYPE:SIZE, "
         "filter:TYPE:ROW/ROW/... or histogram");
}

std::string StepWord(const TStep& step) {
  struct TWord {
    std::string operator()(TGrayStep) const { return "gray"; }
    std::string operator()(TEqualizeStep) const { return "equalize"; }
    std::string operator()(THistogramStep) const { return "histogram"; }
    std::string operator()(const TStretchStep& s) const {
      return "stretch:" + std::to_string(s.R1) + ',' + std::to_string(s.S1) + ',' +
             std::to_string(s.R2) + ',' + std::to_string(s.S2);
    }
    std::string operator()(const TFilterStep& s) const {
      const TFilterName& name = NameOf(s.Type);
      std::string word = "filter:" + std::string(name.Word) + ':';
      const int n = s.Matrix.Size();
      if (IsPresetTemplate(s)) return word + std::to_string(n);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          word += std::to_string(s.Matrix.At(r, c)) + (c + 1 < n ? "," : r + 1 < n ? "/" : "");
      return word;
    }
  };
  return std::visit(TWord{}, step);
}
