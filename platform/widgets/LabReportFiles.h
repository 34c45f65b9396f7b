// Writes a lab report (LabReport.h) into a folder, made when missing: index.html, recipe.sh,
// and for each page pages/NAME.png (lossless, the page's pixels, at a fast compression level),
// histograms/NAME.png (the histogram figure) and histograms/NAME.csv (HistogramTable). The
// files are made on all the cores the process may use, the pictures' encoding most of the
// work. May run on any thread: it reads the pages' pictures and touches no widget.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pages/LabReport.h"

// The size of each page's histogram figure in the report.
inline constexpr int ReportFigureWidth = 640, ReportFigureHeight = 360;

// `progress` is called with the files written so far and all there are to write, from the
// thread that wrote the last one. Throws EPictureError for a file that cannot be written.
void WriteLabReport(const std::string& folder, const TReportSource& source,
                    const std::vector<TReportPage>& pages,
                    const std::function<void(int done, int total)>& progress);
