// dipdesk-python-bench: a call of the Python module from an interpreter embedded here, beside
// the same operation in C++ (ApplyStep on the bitmap) plus one copy of the picture on as many
// threads, at 640 x 480 and 24 MP. A closing table gives each call's ratio to that and the
// targets: at most 1.2 at 640 x 480, and gray under 2 ms there. Real time, median of three
// repetitions; Google Benchmark's flags apply.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>
#include <pybind11/numpy.h>

#include "bench/Photo.h"
#include "imaging/Recipe.h"
#include "imaging/RowBands.h"

namespace py = pybind11;

namespace {

constexpr TPhotoSize Sizes[] = {{"640x480", 640, 480}, {"24MP", 6000, 4000}};

struct TCall {
  const char* Name;  // the benchmark's and the table's
  const char* Code;  // the Python call on the picture `a`
  const char* Step;  // the same step's word for ApplyStep
};
constexpr TCall Calls[] = {
    {"gray", "dipdesk.gray(a)", "gray"},
    {"equalize", "dipdesk.equalize(a)", "equalize"},
    {"median 3", "dipdesk.filter(a, 'median', 3)", "filter:median:3"},
    {"smooth 7", "dipdesk.filter(a, 'smooth', 7)", "filter:smooth:7"},
};

// The photo as the (H, W, 3) RGB array a notebook would hand over.
py::array PhotoArray(const TBitmap& photo) {
  py::array_t<std::uint8_t> array({photo.Height(), photo.Width(), 3});
  std::uint8_t* out = array.mutable_data();
  const std::uint8_t* in = photo.Bits();
  for (std::size_t i = 0; i < photo.ByteCount(); i += 3) {
    out[i] = in[i + 2];
    out[i + 1] = in[i + 1];
    out[i + 2] = in[i];
  }
  return array;
}

void Register(const std::string& name, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); })
      ->UseRealTime()
      ->Repetitions(3)
      ->ReportAggregatesOnly(true);
}

void RegisterBenchmarks(py::module_& dipdesk) {
  for (const TPhotoSize& size : Sizes) {
    const TBitmap& photo = Photo(size);
    py::dict scope;
    scope["dipdesk"] = dipdesk;
    scope["a"] = PhotoArray(photo);
    for (const TCall& call : Calls) {
      const std::string suffix = std::string(call.Name) + "/" + size.Name;
      py::object compiled = py::eval(std::string("lambda: ") + call.Code, scope);
      Register("Python " + suffix, [compiled](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(compiled().ptr());
      });
      const TStep step = ParseStepWord(call.Step);
      Register("C++ " + suffix, [&photo, step](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(ApplyStep(photo, step));
      });
    }
    // The one copy: the picture into a reused buffer, cut into bands as the module copies it.
    Register(std::string("copy/") + size.Name, [&photo](benchmark::State& state) {
      TBitmap copy(photo.Width(), photo.Height());
      for (auto _ : state) {
        ForEachRowBand(photo.Height(), std::size_t(photo.Width()), [&](int first, int end) {
          std::memcpy(copy.ScanLine(first), photo.ScanLine(first),
                      photo.RowBytes() * std::size_t(end - first));
        });
        benchmark::DoNotOptimize(copy.Bits());
      }
    });
  }
}

// The console's lines, then the table of ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        FMilliseconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
  }

  void Finalize() override {
    std::printf("\n%-10s %-8s %10s %10s %10s %7s  %s\n", "call", "size", "Python ms", "C++ ms",
                "copy ms", "ratio", "target");
    for (const TPhotoSize& size : Sizes)
      for (const TCall& call : Calls) {
        const std::string suffix = std::string(call.Name) + "/" + size.Name;
        const double python = FMilliseconds["Python " + suffix],
                     cpp = FMilliseconds["C++ " + suffix],
                     copy = FMilliseconds[std::string("copy/") + size.Name];
        if (python == 0) continue;  // not run (--benchmark_filter)
        const bool small = size.Width == 640;
        std::printf("%-10s %-8s %10.3f %10.3f %10.3f %7.2f  %s\n", call.Name, size.Name, python,
                    cpp, copy, python / (cpp + copy),
                    !small                             ? "-"
                    : std::string(call.Name) == "gray" ? "<= 1.2, under 2 ms"
                                                       : "<= 1.2");
      }
  }

private:
  std::map<std::string, double> FMilliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const py::scoped_interpreter interpreter;
  py::module_::import("sys").attr("path").attr("insert")(0, DIPDESK_PYTHON_MODULE_DIR);
  py::module_ dipdesk = py::module_::import("dipdesk");
  RegisterBenchmarks(dipdesk);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  benchmark::ClearRegisteredBenchmarks();  // their Python objects go while the interpreter lives
  return 0;
}
