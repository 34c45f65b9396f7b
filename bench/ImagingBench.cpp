// Every operation as the program calls it, the result's allocation included, on one photo
// per size and one thread; at 24 MP also on 8 threads and on every core, each beside the floor
// on as many threads. Real time (page faults count), median of three repetitions.
#include "bench/ImagingBench.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/Photo.h"
#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "imaging/RowBands.h"
#include "imaging/Stretch.h"

namespace {

struct TOperation {
  TBenchRow Row;
  std::function<void(const TBitmap&)> Run;
};

TMatrix<int> Preset(std::string_view type, int side) { return *PresetMatrix(type, side); }

// A typed template with negative weights (so the divisor is n*n), zeros and a heavy centre.
TMatrix<int> TypedTemplate(int side) {
  TMatrix<int> matrix(side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) matrix.SetAt(r, c, (r * 7 + c * 3) % 5 - 1);
  matrix.SetAt(side / 2, side / 2, 2 * side * side);
  return matrix;
}

TMatrix<int> AllOnes(int side) {
  TMatrix<int> matrix(side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) matrix.SetAt(r, c, 1);
  return matrix;
}

std::vector<TOperation> Operations() {
  std::vector<TOperation> operations;
  auto add = [&](std::string name, double target, double threadedTarget,
                 std::function<void(const TBitmap&)> run) {
    operations.push_back({{std::move(name), target, threadedTarget}, std::move(run)});
  };
  add("MakeGrayBitmap", 1.5, 1.3,
      [](const TBitmap& photo) { benchmark::DoNotOptimize(MakeGrayBitmap(photo)); });
  add("CountGrayLevels", 1.5, 1.0,
      [](const TBitmap& photo) { benchmark::DoNotOptimize(CountGrayLevels(photo)); });
  add("DrawHistogram", 1.5, 1.5, [](const TBitmap& photo) {
    TBitmap plot(HistogramPlotWidth, HistogramPlotHeight);
    DrawHistogram(photo, plot);
    benchmark::DoNotOptimize(plot);
  });
  add("EqualizeBitmap", 3.0, 1.6,
      [](const TBitmap& photo) { benchmark::DoNotOptimize(EqualizeBitmap(photo)); });
  add("StretchBitmap", 1.5, 1.3, [](const TBitmap& photo) {
    benchmark::DoNotOptimize(StretchBitmap(photo, BuildStretchTable(100, 50, 200, 220)));
  });
  // On one thread at 12 MP by side; on 8 threads by template and side.
  const double convolveTargets[] = {8, 16, 30}, smoothTargets[] = {1.5, 2.5, 8},
               typedTargets[] = {3, 6, 10};
  for (int i = 0; i < 3; ++i) {
    const int side = 3 + 2 * i;
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    struct {
      const char* Name;
      TMatrix<int> Matrix;
      double ThreadedTarget;
    } templates[] = {{"blur", Preset(PresetTypeBlur, side), 1.5},
                     {"smooth", Preset(PresetTypeSmooth, side), smoothTargets[i]},
                     {"typed", TypedTemplate(side), typedTargets[i]}};
    for (auto& [name, matrix, threadedTarget] : templates)
      add("ConvolveBitmap " + size + " " + name, convolveTargets[i], threadedTarget,
          [matrix = matrix](const TBitmap& photo) {
            benchmark::DoNotOptimize(ConvolveBitmap(photo, matrix));
          });
  }
  auto median = [&](std::string name, double target, double threadedTarget, TMatrix<int> matrix) {
    add("MedianBitmap " + name, target, threadedTarget,
        [matrix = std::move(matrix)](const TBitmap& photo) {
          benchmark::DoNotOptimize(MedianBitmap(photo, matrix));
        });
  };
  median("3x3 full", 2.0, 1.5, Preset(PresetTypeMedian, 3));
  median("5x5 diamond", 6.0, 1.8, Preset(PresetTypeMedian, 5));
  median("7x7 cross", 6.0, 1.8, Preset(PresetTypeMedian, 7));
  median("5x5 full (typed)", 20.0, 3.0, AllOnes(5));
  median("7x7 full (typed)", 40.0, 9.0, AllOnes(7));
  return operations;
}

// The memcpy floor in the operations' own bands, so on `threads` threads it pays what they pay
// to start and wait for the bands.
void CopyInBands(const TBitmap& photo, std::uint8_t* copy) {
  ForEachRowBand(photo.Height(), std::size_t(photo.Width()), [&](int first, int end) {
    std::memcpy(copy + photo.RowBytes() * std::size_t(first), photo.ScanLine(first),
                photo.RowBytes() * std::size_t(end - first));
  });
}

}  // namespace

std::vector<int> BenchThreadCounts() {
  std::vector<int> counts = {1, 8};
  if (ThreadCount() != 1 && ThreadCount() != 8) counts.push_back(ThreadCount());
  return counts;
}

std::vector<TBenchRow> RegisterImagingBenchmarks() {
  const std::vector<TOperation> operations = Operations();
  const std::vector<int> threadCounts = BenchThreadCounts();
  auto configure = [](benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  };
  for (const TPhotoSize& size : PhotoSizes)
    for (int threads : threadCounts) {
      if (threads > 1 && &size != &PhotoSizes[2]) continue;  // more threads at 24 MP only
      configure(benchmark::RegisterBenchmark(
          BenchName(FloorName, size.Name, threads).c_str(),
          [size, threads](benchmark::State& state) {
            SetThreadCount(threads);
            const TBitmap& photo = Photo(size);
            std::vector<std::uint8_t> buffer(photo.ByteCount(), 1);  // reused, already touched
            for (auto _ : state) {
              CopyInBands(photo, buffer.data());
              benchmark::ClobberMemory();
            }
          }));
      for (const TOperation& operation : operations)
        configure(benchmark::RegisterBenchmark(
            BenchName(operation.Row.Operation, size.Name, threads).c_str(),
            [size, threads, run = operation.Run](benchmark::State& state) {
              SetThreadCount(threads);
              const TBitmap& photo = Photo(size);
              for (auto _ : state) run(photo);
            }));
    }
  // Where threads start to pay: grey on small pictures, on one thread and on every core.
  for (int pixels = 1 << 15; pixels <= 1 << 20; pixels *= 2)
    for (int threads : {1, ThreadCount()})
      configure(benchmark::RegisterBenchmark(
          BenchName("Threshold grey", std::to_string(pixels / 1024) + "Kpx", threads).c_str(),
          [pixels, threads](benchmark::State& state) {
            SetThreadCount(threads);
            SetMinThreadedPixels(0);
            const TBitmap& part = Photo(TPhotoSize{"", 1024, pixels / 1024});
            for (auto _ : state) benchmark::DoNotOptimize(MakeGrayBitmap(part));
            SetMinThreadedPixels(DefaultMinThreadedPixels);
          }));
  std::vector<TBenchRow> rows{{FloorName, 0, 0}};
  for (const TOperation& operation : operations) rows.push_back(operation.Row);
  return rows;
}
