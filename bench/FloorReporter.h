// Console output of Google Benchmark, then one table: each operation's time at every size and
// its ratio to the memcpy floor measured at the same size in the same run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

struct TBenchRow {
  std::string Operation;  // benchmarks are named "<Operation>/<size>"
  double Target;          // the ratio to reach at 12 MP; 0 for the floor itself
};

class TFloorReporter : public benchmark::ConsoleReporter {
public:
  TFloorReporter(std::vector<TBenchRow> rows, std::vector<std::string> sizes, std::string floor);

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

private:
  std::vector<TBenchRow> FRows;
  std::vector<std::string> FSizes;
  std::string FFloor;
  std::map<std::string, double> FMilliseconds;  // by benchmark name, the median of repetitions
};
