// Console output of Google Benchmark, then two tables: each operation's time on one thread at
// every size and its ratio to the memcpy floor measured at the same size in the same run; and
// at 24 MP on every thread count, each beside the floor on as many threads, with the speed-up.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

struct TBenchRow {
  std::string Operation;  // benchmarks are named "<Operation>/<size>"
  double Target;          // the ratio to reach at 12 MP; 0 for the floor itself
  double ThreadedTarget;  // the ratio to reach at 24 MP on 8 threads
};

// "<Operation>/<size>" on one thread, "<Operation>/<size>/<threads>T" on more.
std::string BenchName(const std::string& operation, const std::string& size, int threads);

class TFloorReporter : public benchmark::ConsoleReporter {
public:
  TFloorReporter(std::vector<TBenchRow> rows, std::vector<std::string> sizes, std::string floor,
                 std::vector<int> threadCounts);

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

private:
  void PrintThreadTable(std::FILE* out) const;
  // The median time of a benchmark, or 0 when it did not run.
  double Milliseconds(const std::string& name) const;

  std::vector<TBenchRow> FRows;
  std::vector<std::string> FSizes;
  std::string FFloor;
  std::vector<int> FThreadCounts;
  std::map<std::string, double> FMilliseconds;  // by benchmark name, the median of repetitions
};
