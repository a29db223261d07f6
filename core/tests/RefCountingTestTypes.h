#pragma once

// The counted object of RefCountingTests.cpp, whose printed name its usage
// errors carry ("... of type RefCountingTestsNs::Counted usage"): declared
// in a header, the name stays the same when the test file is compiled
// inside a batch's namespace.

#include <atomic>
#include <vector>

#include "core/refcount/RefCounting.h"

namespace RefCountingTestsNs {

class Counted final : public Shared::MultiRefImpl {
 public:
  explicit Counted(bool noInit) : MultiRefImpl(noInit) {}
  using MultiRefImpl::AssertNoUsage;
  using MultiRefImpl::Revive;
  bool CounterRevive() { return mRefCounter.Revive(); }
  std::atomic<int> mReleased{0};
  std::vector<ErrorType> mErrors;
  bool mRecordOnly = true;

 protected:
  void OnReleased() override { mReleased.fetch_add(1); }
  void OnRefCountError(ErrorType error) override {
    mErrors.push_back(error);
    if (!mRecordOnly) MultiRefImpl::OnRefCountError(error);
  }
};

}  // namespace RefCountingTestsNs
