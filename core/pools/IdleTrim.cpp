#include "core/pools/IdleTrim.h"

#include <mutex>
#include <vector>

namespace Shared::Pooling {

namespace {
struct Steps {
  std::mutex mLock;
  std::vector<void (*)()> mSteps;
};
// Never destroyed: pools may register or trim while the process ends.
Steps& AllSteps() {
  static Steps* steps = new Steps();
  return *steps;
}
}  // namespace

void IdleTrim::Register(void (*trim)()) {
  if (trim == nullptr) return;
  Steps& steps = AllSteps();
  std::lock_guard<std::mutex> lock(steps.mLock);
  for (auto* known : steps.mSteps) {
    if (known == trim) return;
  }
  steps.mSteps.push_back(trim);
}

void IdleTrim::TrimAll() {
  std::vector<void (*)()> copy;
  {
    Steps& steps = AllSteps();
    std::lock_guard<std::mutex> lock(steps.mLock);
    copy = steps.mSteps;
  }
  // Outside the lock: a step may make a pool that registers.
  for (auto* step : copy) step();
  sRuns.fetch_add(1, std::memory_order_relaxed);
}

bool IdleTrimWatch::Observe(int32_t count) {
  if (count > mPeak) mPeak = count;
  if (mPeak < MinPeak || count > mPeak / 4) return false;
  mPeak = count;
  IdleTrim::TrimAll();
  return true;
}

}  // namespace Shared::Pooling
