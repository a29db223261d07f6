#pragma once

// The pooled element of BufferedPoolTests.cpp, whose printed name the pool's
// overflow log lines carry ("... in BufferedPool<BufferedPoolTestsNs::Blob*>"):
// declared in a header, the name stays the same when the test file is
// compiled inside a batch's namespace.

#include <atomic>

namespace BufferedPoolTestsNs {

// The blobs alive.
inline std::atomic<int> gAlive{0};

struct Blob {
  Blob() { gAlive.fetch_add(1); }
  ~Blob() { gAlive.fetch_sub(1); }
  std::atomic<int> mUsers{0};
};

}  // namespace BufferedPoolTestsNs
