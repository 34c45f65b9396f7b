#include "bench/FloorReporter.h"

#include <cstdio>
#include <utility>

std::string BenchName(const std::string& operation, const std::string& size, int threads) {
  std::string name = operation;
  name += '/';
  name += size;
  if (threads > 1) {
    name += '/';
    name += std::to_string(threads);
    name += 'T';
  }
  return name;
}

TFloorReporter::TFloorReporter(std::vector<TBenchRow> rows, std::vector<std::string> sizes,
                               std::string floor, std::vector<int> threadCounts)
    : FRows(std::move(rows)),
      FSizes(std::move(sizes)),
      FFloor(std::move(floor)),
      FThreadCounts(std::move(threadCounts)) {}

double TFloorReporter::Milliseconds(const std::string& name) const {
  const auto time = FMilliseconds.find(name);
  return time == FMilliseconds.end() ? 0 : time->second;
}

namespace {

// Google Benchmark 1.8 (Debian 13) says "skipped" where 1.7 (Debian 12) said "error_occurred".
template <class TRun>
bool Failed(const TRun& run) {
  if constexpr (requires { run.error_occurred; })
    return run.error_occurred;
  else
    return run.skipped != 0;
}

}  // namespace

void TFloorReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (Failed(run)) continue;
    // The median of the repetitions; a single run when there is only one.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (!median && !single) continue;
    const double seconds = run.GetAdjustedRealTime() *
                           benchmark::GetTimeUnitMultiplier(benchmark::kSecond) /
                           benchmark::GetTimeUnitMultiplier(run.time_unit);
    FMilliseconds[run.run_name.function_name] = seconds * 1e3;
  }
}

void TFloorReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::FILE* out = stdout;
  std::fflush(out);
  std::fprintf(
      out,
      "\nTime on one thread and ratio to the floor (a memcpy of the same 3*W*H bytes into a reused "
      "buffer, same run); target at 12MP\n\n%-34s",
      "operation");
  for (const std::string& size : FSizes) std::fprintf(out, "%20s", size.c_str());
  std::fprintf(out, "%10s\n", "target");
  for (const TBenchRow& row : FRows) {
    std::fprintf(out, "%-34s", row.Operation.c_str());
    bool met = true;
    for (const std::string& size : FSizes) {
      const double time = Milliseconds(BenchName(row.Operation, size, 1));
      const double floor = Milliseconds(BenchName(FFloor, size, 1));
      if (time == 0 || floor == 0) {
        std::fprintf(out, "%20s", "-");
        continue;
      }
      const double ratio = time / floor;
      std::fprintf(out, "%11.2f ms %6.2f", time, ratio);
      if (size == "12MP" && row.Target > 0 && ratio > row.Target) met = false;
    }
    if (row.Target > 0)
      std::fprintf(out, "%6s %-4.1f%s\n", "<=", row.Target, met ? "" : "  missed");
    else
      std::fprintf(out, "\n");
  }
  PrintThreadTable(out);
}

void TFloorReporter::PrintThreadTable(std::FILE* out) const {
  const std::string size = "24MP";
  auto name = [&](const std::string& operation, int threads) {
    return BenchName(operation, size, threads);
  };
  std::fprintf(out,
               "\nAt %s on each thread count: time, ratio to the floor on as many threads "
               "(same run), speed-up over one thread; target on 8 threads\n\n%-34s",
               size.c_str(), "operation");
  for (int threads : FThreadCounts)
    std::fprintf(out, "%20d thr%s", threads, threads == 1 ? "" : "      ");
  std::fprintf(out, "%10s\n", "target");
  for (const TBenchRow& row : FRows) {
    std::fprintf(out, "%-34s", row.Operation.c_str());
    const double single = Milliseconds(name(row.Operation, 1));
    bool met = true;
    for (int threads : FThreadCounts) {
      const double time = Milliseconds(name(row.Operation, threads));
      const double floor = Milliseconds(name(FFloor, threads));
      if (time == 0 || floor == 0) {
        std::fprintf(out, "%24s%s", "-", threads == 1 ? "" : "       ");
        continue;
      }
      std::fprintf(out, "%11.2f ms %6.2f", time, time / floor);
      if (threads != 1) std::fprintf(out, " %5.1fx", single / time);
      if (threads == 8 && row.ThreadedTarget > 0 && time / floor > row.ThreadedTarget) met = false;
    }
    if (row.ThreadedTarget > 0)
      std::fprintf(out, "%6s %-4.1f%s\n", "<=", row.ThreadedTarget, met ? "" : "  missed");
    else
      std::fprintf(out, "\n");
  }
}
