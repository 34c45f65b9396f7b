// What a page's histogram figure shows, whoever draws it (the histogram window, the report).
#pragma once

#include <optional>

#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"
#include "platform/pages/PageRecord.h"

struct THistogramFigure {
  THistogram Page{};
  // The page its step read: for an equalised, stretched or filtered page.
  std::optional<THistogram> Input;
  // The grey table an equalised or stretched page was mapped through (none for an input
  // without pixels).
  std::optional<TGrayTable> Table;
};

THistogramFigure HistogramFigureOfPage(const TPageRecord& page);
