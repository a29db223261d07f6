#pragma once

// Named load-time measurements ("AppLoading", "BattleLoading") that can be
// paused and resumed: the measured time is the sum of the intervals during
// which the timer ran. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/time/DateTimeProviders.h"

namespace Client::Core {

class TickTimer {
 public:
  enum class TimerType : int32_t { AppLoading = 1, BattleLoading = 2 };
  static std::string GetIdentifierForType(TimerType type);

  // The device's local clock unless another is given (not owned).
  TickTimer();
  explicit TickTimer(const Shared::IDateTimeProvider& clock);

  void StartTimer(std::string_view identifier, bool force);
  void PauseTimer(std::string_view identifier);
  void ResumeTimer(std::string_view identifier);
  void StopTimer(std::string_view identifier);
  // The measured milliseconds once (then -1); -1 for an empty, unknown,
  // never started, running or already collected timer.
  int32_t GetTime(std::string_view identifier);
  // With `forceOnWorking` a running timer gives its sum plus the running interval.
  int32_t GetTime(std::string_view identifier, bool forceOnWorking);

  class InternalTimer {
   public:
    void Start(int64_t now, bool force);
    void Pause(int64_t now);
    void Resume(int64_t now);
    int32_t Collect(int64_t now, bool forceOnWorking);

   private:
    bool _isActive = false;
    int64_t _startTime = -1;
    std::map<int64_t, int64_t> _intervals;
    bool _isTimeCollected = false;
  };

 private:
  int64_t Now() const;
  const Shared::IDateTimeProvider* mClock;
  std::map<std::string, InternalTimer, std::less<>> _timers;
};

}  // namespace Client::Core
