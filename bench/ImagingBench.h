#pragma once

#include <vector>

#include "bench/FloorReporter.h"

inline constexpr const char* FloorName = "memcpy floor";

// 1, 8 and every core, once each.
std::vector<int> BenchThreadCounts();

// Registers every operation at every photo size on one thread and at 24 MP on each of
// BenchThreadCounts(), each floor first; returns the rows of the summary tables in order.
std::vector<TBenchRow> RegisterImagingBenchmarks();
