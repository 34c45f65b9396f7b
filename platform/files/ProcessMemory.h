// How much more memory this process may take before the system, its memory cgroup or its
// address-space limit (ulimit -v) says no: what the batch tool keeps its pictures within.
#pragma once

#include <cstdint>
#include <string>

// The least of: the system's available memory (MemAvailable); for each memory cgroup the
// process is in and each above it (cgroup v1 and v2), its limit less its use, page cache it
// can drop counted as free; the address-space limit less the address space in use. `root` is
// where /proc and /sys are found ("" for this system's own).
std::int64_t MemoryTheProcessMayTake(const std::string& root = "");
