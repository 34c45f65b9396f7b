// dipdesk-report-bench: a lab report of a 24 MP photo and six result pages written on all
// cores (the pictures as PNG at the report's fast compression level, the histogram figures,
// the tables, the HTML and the recipe), into a folder on tmpfs.
#include <filesystem>

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "bench/OffscreenPlatform.h"
#include "bench/Photo.h"
#include "imaging/Presets.h"
#include "imaging/Recipe.h"
#include "platform/widgets/LabReportFiles.h"

namespace {

// The page `step` makes from `input` while `input` is active.
std::shared_ptr<const TPageRecord> Page(const std::shared_ptr<const TPageRecord>& input,
                                        TStep step) {
  auto page = std::make_shared<TPageRecord>();
  page->Picture = std::make_shared<const TBitmap>(ApplyStep(*input->Picture, step));
  page->MadeFrom = page->Input = input;
  page->Step = std::move(step);
  return page;
}

void WriteReport(benchmark::State& state) {
  auto source = std::make_shared<TPageRecord>();
  source->Picture = std::make_shared<const TBitmap>(Photo(PhotoSizes[2]));
  source->FileName = "photo.jpg";
  const auto grey = Page(source, TGrayStep{});
  const std::vector<std::shared_ptr<const TPageRecord>> records = {
      source,
      grey,
      Page(grey, TEqualizeStep{}),
      Page(grey, TStretchStep{60, 20, 190, 235}),
      Page(source, TFilterStep{TFilterType::Blur, *PresetMatrix(PresetTypeBlur, 3)}),
      Page(source, TFilterStep{TFilterType::Median, *PresetMatrix(PresetTypeMedian, 5)}),
      Page(grey, TFilterStep{TFilterType::Smooth, *PresetMatrix(PresetTypeSmooth, 7)})};
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < records.size(); ++i) captions.push_back("page " + std::to_string(i));
  const std::vector<TReportPage> pages = ReportPages(records, captions);
  const std::string folder = "/dev/shm/dipdesk-report-bench";
  for (auto _ : state) WriteLabReport(folder, {}, pages, [](int, int) {});
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  UseOffscreenPlatform();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("report: 24 MP source and 6 result pages", WriteReport)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
}
