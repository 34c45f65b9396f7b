// A lab report of the pages in the window: index.html, one self-contained page (relative
// links, no script) that shows for each page its caption, its step and every parameter in
// words, its template, its picture, its histogram figure and figures, and its command line;
// and recipe.sh, which rebuilds every result page with dipdesk-cli. Each page's files are
// pages/NAME.png, histograms/NAME.png and histograms/NAME.csv, NAME being its ReportPage's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pages/PageRecord.h"

struct TReportPage {
  std::shared_ptr<const TPageRecord> Record;
  std::string Caption;  // UTF-8
  std::string Name;     // "NN-STEM": the tab's index, two digits, and PageFileStem
};

// The source page first, then the result pages, in tab order; `captions` in the same order.
std::vector<TReportPage> ReportPages(const std::vector<std::shared_ptr<const TPageRecord>>& pages,
                                     const std::vector<std::string>& captions);

// What the report says of its source file: name and size.
struct TReportSource {
  std::string FileName;      // as the source page was read; empty when read from no file
  std::uintmax_t Bytes = 0;  // the file's size, 0 when unknown
};
TReportSource ReportSourceOf(const TPageRecord& source);

std::string ReportHtml(const TReportSource& source, const std::vector<TReportPage>& pages);

// "#!/bin/sh", "set -e", then for each result page the dipdesk-cli run line that writes
// NAME.bmp in the current folder (RebuildCommand); a comment for a page whose source was read
// from no file.
std::string ReportRecipe(const std::vector<TReportPage>& pages);
