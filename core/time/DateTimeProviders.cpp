/*
 * Implements the shared clock instances and the high-resolution UTC read. A trial read during
 * static initialisation fixes whether the precise clock is used. Later calls try that clock first
 * and fall back to the ordinary UTC time.
 */
#include "core/time/DateTimeProviders.h"

#include <time.h>

#include "core/diag/LogFront.h"

namespace Shared {

UtcNowDateTimeProvider& UtcNowDateTimeProvider::Instance() {
  static UtcNowDateTimeProvider instance;
  return instance;
}

NowDateTimeProvider& NowDateTimeProvider::Instance() {
  static NowDateTimeProvider instance;
  return instance;
}

HighResDateTimeProvider& HighResDateTimeProvider::Instance() {
  static HighResDateTimeProvider instance;
  return instance;
}

namespace {

bool ReadPrecise(DateTime& out) {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
  // Whole 100-ns ticks are kept: 1234 ns adds 12.
  const int64_t ticks = DateTime::UnixEpochTicks + int64_t(ts.tv_sec) * SystemTimeSpan::TicksPerSecond +
                        int64_t(ts.tv_nsec) / 100;
  out = DateTime(ticks, DateTimeKind::Utc);
  return true;
}

bool ProbePrecise() {
  DateTime probe;
  return ReadPrecise(probe);
}

// Decided once, before main; nothing else is shared.
const bool PRECISE_AVAILABLE = ProbePrecise();
std::atomic<bool> sWarned{false};

}  // namespace

bool HighResDateTime::IsAvailable() { return PRECISE_AVAILABLE; }

DateTime HighResDateTime::UtcNow() {
  DateTime now;
  if (PRECISE_AVAILABLE && ReadPrecise(now)) return now;
  // A failed read after a successful probe falls back silently. The exchange lets one of several
  // racing threads log.
  if (!PRECISE_AVAILABLE && !sWarned.exchange(true, std::memory_order_relaxed)) {
    LogFront::w("HighResoulutionDateTime is not supported!");
  }
  return DateTime::UtcNow();
}

}  // namespace Shared
