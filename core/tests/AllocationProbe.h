#pragma once

// Records the heap requests made on the calling thread while a scope lives,
// through the global operator new and delete that the test executable
// replaces (AllocationProbeOperators.h, included by one source file of each
// test executable that uses the probe). Works under the sanitizers: the
// replacements allocate with malloc, which they intercept.

#include <cstddef>
#include <cstdint>

namespace AllocationProbe {

class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // The largest single request, the sum of all requests and their number.
  size_t Largest() const;
  uint64_t Total() const;
  uint64_t Count() const;
};

}  // namespace AllocationProbe
