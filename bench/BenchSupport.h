#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace BenchSupport {

// Heap allocation counter of the benchmark executables: every operator new
// of the process is counted.
uint64_t Allocations();
// The same for the calling thread alone.
uint64_t ThreadAllocations();

// A comparison printed after the run: every benchmark whose name contains
// `ours` is set against the one whose name has `peer` in that place.
struct RatioPair {
  std::string ours;
  std::string peer;
};

// Runs the registered benchmarks with the console reporter, then prints
// "ours / peer" of the fastest run of each pair (below 1: ours is faster).
// Single-threaded runs compare CPU time, multi-threaded ones real time.
int RunWithRatios(int argc, char** argv, const std::string& title, const std::vector<RatioPair>& pairs);

}  // namespace BenchSupport
