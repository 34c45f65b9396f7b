#include "FloorReporter.h"

#include <cstdio>
#include <utility>

TFloorReporter::TFloorReporter(std::vector<TBenchRow> rows, std::vector<std::string> sizes,
                               std::string floor)
    : FRows(std::move(rows)), FSizes(std::move(sizes)), FFloor(std::move(floor)) {}

void TFloorReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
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
  std::fprintf(out,
               "\nTime and ratio to the floor (a memcpy of the same 3*W*H bytes into a reused "
               "buffer, same run); target at 12MP\n\n%-34s",
               "operation");
  for (const std::string& size : FSizes) std::fprintf(out, "%20s", size.c_str());
  std::fprintf(out, "%10s\n", "target");
  for (const TBenchRow& row : FRows) {
    std::fprintf(out, "%-34s", row.Operation.c_str());
    bool met = true;
    for (const std::string& size : FSizes) {
      const auto time = FMilliseconds.find(row.Operation + "/" + size);
      const auto floor = FMilliseconds.find(FFloor + "/" + size);
      if (time == FMilliseconds.end() || floor == FMilliseconds.end()) {
        std::fprintf(out, "%20s", "-");
        continue;
      }
      const double ratio = time->second / floor->second;
      std::fprintf(out, "%11.2f ms %6.2f", time->second, ratio);
      if (size == "12MP" && row.Target > 0 && ratio > row.Target) met = false;
    }
    if (row.Target > 0)
      std::fprintf(out, "%6s %-4.1f%s\n", "<=", row.Target, met ? "" : "  missed");
    else
      std::fprintf(out, "\n");
  }
}
