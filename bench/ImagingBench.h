#pragma once

#include <vector>

#include "FloorReporter.h"

inline constexpr const char* FloorName = "memcpy floor";

// Registers every operation at every photo size, each size's floor first; returns the rows of
// the summary table in order.
std::vector<TBenchRow> RegisterImagingBenchmarks();
