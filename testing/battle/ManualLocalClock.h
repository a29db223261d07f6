#pragma once

// A local clock that moves only when a test moves it; read from any thread.

#include <atomic>

#include "client/battle/server/AsyncServerBattle.h"

namespace Testing::Battle {

class ManualLocalClock final : public Mixed::ILocalClock {
 public:
  explicit ManualLocalClock(double startMs = 1000.0) : mNow(startMs) {}
  double NowMs() const override { return mNow.load(); }
  void Set(double ms) { mNow.store(ms); }
  void Advance(double ms) { mNow.store(mNow.load() + ms); }

 private:
  std::atomic<double> mNow;
};

}  // namespace Testing::Battle
