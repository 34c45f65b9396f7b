// The numbers behind a page's histogram and a point operation's grey table, one row a grey
// level 0..255 under a header row, as the histogram window shows, saves and copies them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"
#include "imaging/Recipe.h"

struct TTextTable {
  std::vector<std::string> Header;
  std::vector<std::vector<std::string>> Rows;
};

// g and the page's count[g]; with an input page, its count[g] too, and with a grey table (an
// equalised or stretched page) the input's cumulative fraction, summed in single precision as
// equalisation sums it, and table[g].
TTextTable HistogramTable(const THistogram& page, const std::optional<THistogram>& input,
                          const std::optional<TGrayTable>& table);

// The grey table of an equalise or stretch step from the histogram of the page it read, each
// figure written as the pixel inspector writes it: equalised g, count[g], cumulative[g],
// cumulative[g]·255 + 0.5 and table[g]; stretched g, the run it falls in (1..3) and table[g].
// No rows for any other step and for an input without pixels.
TTextTable PointOperationTable(const TStep& step, const THistogram& input);

// The table as CSV (UTF-8): fields separated by commas, each line ending in "\n". No field
// holds a comma, a quote or a line end.
std::string CsvText(const TTextTable& table);
