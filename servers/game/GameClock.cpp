/*
 * Supplies the system's time and the downward division that rounds and seasons are counted with.
 */
#include "servers/game/GameClock.h"

#include "core/time/DateTime.h"
#include "core/time/UnixTime.h"

namespace Servers::Game {

GameClock SystemClock() {
  return [] { return int64_t(Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow())); };
}

int64_t FloorDiv(int64_t time, int64_t period) {
  if (period <= 0) return 0;
  const int64_t q = time / period;
  // Division truncates towards zero: -1 by 86400 gives 0, corrected to -1.
  return (time % period != 0 && time < 0) ? q - 1 : q;
}

}  // namespace Servers::Game
