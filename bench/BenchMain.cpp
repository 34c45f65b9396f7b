// dipdesk-bench: Google Benchmark's own flags apply (--benchmark_filter=Median, ...).
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/FloorReporter.h"
#include "bench/ImagingBench.h"
#include "bench/Photo.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<std::string> sizes;
  for (const TPhotoSize& size : PhotoSizes) sizes.push_back(size.Name);
  std::vector<TBenchRow> rows = RegisterImagingBenchmarks();
  TFloorReporter reporter(std::move(rows), sizes, FloorName, BenchThreadCounts());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
