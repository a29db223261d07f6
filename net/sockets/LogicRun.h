#pragma once

// A transport's periodic worker run on a threaded driver of its own or on
// a runner: the worker is kept alive until its driver is done with it (a
// runner may call it after the transport is gone), and the own driver is
// joined when the run is destroyed.

#include <memory>
#include <mutex>

#include "core/logic/PeriodicLogicThreadedDriver.h"

namespace Transport::Sockets {

class LogicRun {
 public:
  LogicRun() = default;
  LogicRun(const LogicRun&) = delete;
  LogicRun& operator=(const LogicRun&) = delete;
  // Stops and, on an own driver, joins its thread (never from that thread).
  ~LogicRun() { Reset(); }

  // On `runner` when given, else on a threaded driver of its own.
  bool Start(std::shared_ptr<Shared::IPeriodicLogic> logic, Shared::DeltaTime period,
             Shared::IPeriodicLogicRunner* runner, Shared::ILevelLogger* log, int32_t stackKb = 128,
             Shared::PeriodicLogicThreadedDriver::OnTickDelay onTickDelay = {}) {
    auto retained = std::make_shared<Retaining>(std::move(logic));
    std::lock_guard<std::mutex> lock(mLock);
    if (runner != nullptr) {
      mCtl = runner->Run(retained.get(), period);
      if (mCtl) retained->Keep(retained);
      return mCtl != nullptr;
    }
    mDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(period, stackKb, std::move(onTickDelay));
    mOwn = retained;
    return mDriver->Start(retained.get(), log);
  }
  // Asks the driver to stop; from any thread, also the driver's own.
  void Stop() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mCtl) mCtl->Stop();
    if (mDriver) mDriver->Stop();
  }
  bool IsOnOwnThread() const { return mDriver != nullptr; }
  void Reset() {
    std::unique_ptr<Shared::PeriodicLogicThreadedDriver> driver;
    {
      std::lock_guard<std::mutex> lock(mLock);
      if (mCtl) mCtl->Stop();
      mCtl.reset();
      driver = std::move(mDriver);
    }
    driver.reset();
    mOwn.reset();
  }

 private:
  class Retaining final : public Shared::IPeriodicLogic {
   public:
    explicit Retaining(std::shared_ptr<Shared::IPeriodicLogic> logic) : mLogic(std::move(logic)) {}
    void Keep(std::shared_ptr<Retaining> self) { mSelf = std::move(self); }
    bool LogicStarted(Shared::ILogicDriverCtl* driver) override { return mLogic->LogicStarted(driver); }
    void LogicTick() override { mLogic->LogicTick(); }
    void LogicStopped() override {
      mLogic->LogicStopped();
      std::shared_ptr<Retaining> self = std::move(mSelf);
      mSelf = nullptr;
    }

   private:
    std::shared_ptr<Shared::IPeriodicLogic> mLogic;
    std::shared_ptr<Retaining> mSelf;
  };

  std::mutex mLock;
  std::shared_ptr<Shared::ILogicDriverCtl> mCtl;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mDriver;
  std::shared_ptr<Retaining> mOwn;
};

}  // namespace Transport::Sockets
