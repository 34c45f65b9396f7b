// dipdesk-bench: Google Benchmark's own flags apply (--benchmark_filter=Median, ...).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "FloorReporter.h"
#include "ImagingBench.h"
#include "Photo.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<std::string> sizes;
  for (const TPhotoSize& size : PhotoSizes) sizes.push_back(size.Name);
  TFloorReporter reporter(RegisterImagingBenchmarks(), sizes, FloorName);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
