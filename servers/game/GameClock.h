#pragma once

// The server's clock as the game's rules read it, in Unix seconds. Rules
// that count time (the daily renewal, building grade-ups, a mine's
// production) take one, so that a test steps time instead of waiting.

#include <cstdint>
#include <functional>

namespace Servers::Game {

using GameClock = std::function<int64_t()>;

// The system's clock.
GameClock SystemClock();

// `time` divided by `period`, rounded down (also for times before 0).
int64_t FloorDiv(int64_t time, int64_t period);

}  // namespace Servers::Game
