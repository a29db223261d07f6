#pragma once

// A runner of manual drivers that the owner steps from its one thread, for
// tests and benchmarks that tick transports themselves. Without a clock every
// Tick is due, so each running logic ticks once per call; with one, a logic
// ticks when its period has passed on that clock.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"

namespace Testing::Net {

class ManualRunner final : public Shared::IPeriodicLogicRunner {
 public:
  ManualRunner() = default;
  explicit ManualRunner(const Shared::IDateTimeProvider& clock) : mClock(&clock) {}
  // Stops nothing: a logic still running may be gone already (its owner
  // came after the runner); StopAll stops those that are not.
  ~ManualRunner() override = default;

  std::shared_ptr<Shared::ILogicDriverCtl> Run(Shared::IPeriodicLogic* logic, Shared::DeltaTime period) override {
    auto driver = std::make_shared<Shared::PeriodicLogicManualDriver>(period);
    if (!driver->Start(logic, &Shared::Log::StaticLogger())) return nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    mDrivers.push_back(driver);
    return driver;
  }
  // One step of every running logic; ended ones are forgotten. A logic whose
  // tick throws is stopped by its driver and counted in Thrown. False once
  // no logic runs.
  bool Tick() {
    std::vector<std::shared_ptr<Shared::PeriodicLogicManualDriver>> drivers;
    {
      std::lock_guard<std::mutex> lock(mLock);
      drivers = mDrivers;
    }
    bool running = false;
    for (auto& driver : drivers) {
      bool stepped = false;
      try {
        stepped = mClock != nullptr ? driver->Tick(mClock->Now()) : driver->Tick();
      } catch (const std::exception&) {
        ++mThrown;
      }
      if (stepped) {
        running = true;
      } else {
        Forget(driver.get());
      }
    }
    return running;
  }
  void StopAll() {
    std::vector<std::shared_ptr<Shared::PeriodicLogicManualDriver>> drivers;
    {
      std::lock_guard<std::mutex> lock(mLock);
      drivers.swap(mDrivers);
    }
    for (auto& driver : drivers) driver->StopAndTick();
  }
  size_t Running() {
    std::lock_guard<std::mutex> lock(mLock);
    return mDrivers.size();
  }
  // Ticks that threw.
  int Thrown() const { return mThrown; }

 private:
  void Forget(Shared::PeriodicLogicManualDriver* driver) {
    std::lock_guard<std::mutex> lock(mLock);
    for (size_t i = 0; i < mDrivers.size(); ++i) {
      if (mDrivers[i].get() == driver) {
        mDrivers.erase(mDrivers.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  const Shared::IDateTimeProvider* mClock = nullptr;
  std::mutex mLock;
  std::vector<std::shared_ptr<Shared::PeriodicLogicManualDriver>> mDrivers;
  int mThrown = 0;
};

}  // namespace Testing::Net
