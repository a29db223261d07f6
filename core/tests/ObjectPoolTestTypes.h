#pragma once

// The pooled item of ObjectPoolTests.cpp, whose printed name its pool names
// and log lines carry ("Shared::ObjectPool<ObjectPoolTestsNs::Item>"):
// declared in a header, the name stays the same when the test file is
// compiled inside a batch's namespace.

#include <atomic>

#include "core/pools/Collectable.h"

namespace ObjectPoolTestsNs {

// The items (and the test's shared items) alive.
inline std::atomic<int> gAlive{0};

class Item : public Shared::Collectable {
 public:
  Item() { gAlive.fetch_add(1); }
  ~Item() override { gAlive.fetch_sub(1); }
  int mPayload = 0;
  int mCollects = 0;
  int mRestores = 0;

 protected:
  void Collect() override {
    ++mCollects;
    mPayload = 0;
  }
  void Restore() override { ++mRestores; }
};

}  // namespace ObjectPoolTestsNs
