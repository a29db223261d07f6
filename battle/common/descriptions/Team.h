#pragma once

#include <cstdint>

namespace Shared::Battle::Common {

// Game team numbers: the environment, then the player teams from 1.
enum class Team : int32_t {
  Unknown = -1,
  Environment = 0,
  Blue1 = 1,
  Red2 = 2,
  PvePlayer = 1,
  PveEnemy = 2,
};

}  // namespace Shared::Battle::Common
