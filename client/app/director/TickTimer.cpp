/*
 * Measures elapsed clock ticks per name and hands each result out once. The public methods look
 * the name up, read the clock and pass that reading to the entry, which goes from running to
 * paused and back and finally to collected. Only StartTimer creates entries; for an unknown name
 * the others do nothing or answer -1.
 */
#include "client/app/director/TickTimer.h"

namespace Client::Core {

std::string TickTimer::GetIdentifierForType(TimerType type) {
  switch (type) {
    case TimerType::AppLoading:
      return "AppLoading";
    case TimerType::BattleLoading:
      return "BattleLoading";
  }
  return "";
}

TickTimer::TickTimer() : mClock(&Shared::NowDateTimeProvider::Instance()) {}
TickTimer::TickTimer(const Shared::IDateTimeProvider& clock) : mClock(&clock) {}

int64_t TickTimer::Now() const { return mClock->Now().Ticks(); }

void TickTimer::InternalTimer::Start(int64_t now, bool force) {
  if (_isActive && !force) return;
  _startTime = now;
  _intervals.clear();
  _isActive = true;
  _isTimeCollected = false;
}

void TickTimer::InternalTimer::Pause(int64_t now) {
  if (!_isActive) return;
  _intervals[_startTime] = now - _startTime;
  _isActive = false;
}

void TickTimer::InternalTimer::Resume(int64_t now) {
  // For a timer that isn't running, an empty list means never started or already collected; only
  // Start gets it going again.
  if (_isActive || _intervals.empty()) return;
  _startTime = now;
  _isActive = true;
}

int32_t TickTimer::InternalTimer::Collect(int64_t now, bool forceOnWorking) {
  if (_startTime == -1 || _isTimeCollected) return -1;
  if (_isActive && !forceOnWorking) return -1;
  int64_t sum = 0;
  for (const auto& [start, length] : _intervals) sum += length;
  if (_isActive) sum += now - _startTime;
  _isTimeCollected = true;
  _intervals.clear();
  // 10,000 ticks make a millisecond and the rest is dropped: intervals of 30,000 and 25,000 ticks
  // give 5.
  return static_cast<int32_t>(sum / 10000);
}

void TickTimer::StartTimer(std::string_view identifier, bool force) {
  if (identifier.empty()) return;
  auto it = _timers.find(identifier);
  if (it == _timers.end()) it = _timers.emplace(std::string(identifier), InternalTimer{}).first;
  it->second.Start(Now(), force);
}

void TickTimer::PauseTimer(std::string_view identifier) {
  if (identifier.empty()) return;
  if (auto it = _timers.find(identifier); it != _timers.end()) it->second.Pause(Now());
}

void TickTimer::ResumeTimer(std::string_view identifier) {
  if (identifier.empty()) return;
  if (auto it = _timers.find(identifier); it != _timers.end()) it->second.Resume(Now());
}

// Stopping is pausing, so a stopped timer can still be resumed until its time is collected.
void TickTimer::StopTimer(std::string_view identifier) { PauseTimer(identifier); }

int32_t TickTimer::GetTime(std::string_view identifier) { return GetTime(identifier, false); }

int32_t TickTimer::GetTime(std::string_view identifier, bool forceOnWorking) {
  if (identifier.empty()) return -1;
  auto it = _timers.find(identifier);
  if (it == _timers.end()) return -1;
  return it->second.Collect(Now(), forceOnWorking);
}

}  // namespace Client::Core
