#pragma once

namespace Platform::Engine {

// The engine's clocks.
class IEngineTime {
 public:
  virtual ~IEngineTime() = default;
  // Real time since the engine started, in seconds; not scaled, not paused.
  virtual double RealtimeSinceStartup() const = 0;
};

// The monotonic clock since the first use of the headless engine time.
class HeadlessEngineTime final : public IEngineTime {
 public:
  HeadlessEngineTime();
  double RealtimeSinceStartup() const override;

 private:
  long long mStartNs;
};

// The engine time in use: the headless one until another is installed.
IEngineTime& EngineTime();
// Installs `time` (not owned; null restores the headless one) and returns the
// one installed before.
IEngineTime* SetEngineTime(IEngineTime* time);

}  // namespace Platform::Engine
