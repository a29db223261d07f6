#pragma once

#include <cstdint>

// Heap allocation counter of the benchmark executables: every operator new
// of the process is counted.
namespace BenchSupport {
uint64_t Allocations();
}
