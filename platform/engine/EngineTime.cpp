/*
 * Supplies the engine's clock: an installed one, or a headless one counting seconds from its own
 * creation.
 */
#include "platform/engine/EngineTime.h"

#include <atomic>
#include <chrono>

namespace Platform::Engine {

namespace {

long long NowNs() {
  // The steady clock does not jump when the system time is changed.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

HeadlessEngineTime& HeadlessTime() {
  // Made on first use, so headless time counts from the first request for it.
  static HeadlessEngineTime* time = new HeadlessEngineTime();
  return *time;
}

std::atomic<IEngineTime*> gTime{nullptr};

}  // namespace

HeadlessEngineTime::HeadlessEngineTime() : mStartNs(NowNs()) {}

double HeadlessEngineTime::RealtimeSinceStartup() const { return double(NowNs() - mStartNs) / 1e9; }

IEngineTime& EngineTime() {
  IEngineTime* t = gTime.load(std::memory_order_acquire);
  return t ? *t : HeadlessTime();
}

IEngineTime* SetEngineTime(IEngineTime* time) {
  IEngineTime* previous = gTime.exchange(time, std::memory_order_acq_rel);
  // Returns the headless clock in place of null.
  return previous ? previous : &HeadlessTime();
}

}  // namespace Platform::Engine
