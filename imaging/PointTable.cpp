#include "imaging/PointTable.h"

#include <numeric>

#include "imaging/Equalize.h"
#include "imaging/ExplainText.h"
#include "imaging/Stretch.h"

namespace {

std::int32_t PixelCount(const THistogram& histogram) {
  return std::accumulate(histogram.Count.begin(), histogram.Count.end(), std::int32_t(0));
}

}  // namespace

TTextTable HistogramTable(const THistogram& page, const std::optional<THistogram>& input,
                          const std::optional<TGrayTable>& table) {
  TTextTable text{{"g", "本页 count[g]"}, {}};
  if (input) text.Header.push_back("输入页 count[g]");
  // A table exists only for an input with pixels (StepGrayTable).
  std::array<float, 256> cumulative{};
  if (input && table) {
    text.Header.push_back("输入页 cumulative[g]");
    text.Header.push_back("table[g]");
    cumulative = CumulativeFractions(*input, PixelCount(*input));
  }
  for (int g = 0; g < 256; ++g) {
    std::vector<std::string> row = {std::to_string(g), std::to_string(page.Count[g])};
    if (input) row.push_back(std::to_string(input->Count[g]));
    if (input && table) {
      row.push_back(CumulativeText(cumulative[g]));
      row.push_back(std::to_string((*table)[g]));
    }
    text.Rows.push_back(std::move(row));
  }
  return text;
}

TTextTable PointOperationTable(const TStep& step, const THistogram& input) {
  if (const auto* s = std::get_if<TStretchStep>(&step)) {
    TTextTable text{{"g", "段", "table[g]"}, {}};
    for (int g = 0; g < 256; ++g) {
      const TStretchEntry entry = StretchEntry(g, s->R1, s->S1, s->R2, s->S2);
      text.Rows.push_back(
          {std::to_string(g), std::to_string(entry.Run), std::to_string(entry.Value)});
    }
    return text;
  }
  TTextTable text{{"g", "count[g]", "cumulative[g]", "cumulative[g]·255 + 0.5", "table[g]"}, {}};
  const std::int32_t total = PixelCount(input);
  if (!std::holds_alternative<TEqualizeStep>(step) || total == 0) return text;
  const std::array<float, 256> cumulative = CumulativeFractions(input, total);
  for (int g = 0; g < 256; ++g)
    text.Rows.push_back({std::to_string(g), std::to_string(input.Count[g]),
                         CumulativeText(cumulative[g]), ScaledText(ScaledFraction(cumulative[g])),
                         std::to_string(EqualizeEntry(cumulative[g]))});
  return text;
}

std::string CsvText(const TTextTable& table) {
  std::string csv;
  const auto line = [&csv](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) csv += ',';
      csv += fields[i];
    }
    csv += '\n';
  };
  line(table.Header);
  for (const std::vector<std::string>& row : table.Rows) line(row);
  return csv;
}
