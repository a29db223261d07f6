#pragma once

#include <cstdint>

namespace Shared::Battle::Common {

// Which world an object belongs to: the trusted simulation or the client's.
enum class WorldType : uint8_t { Trusted = 0, Untrusted = 1 };

enum class EntityType : uint8_t { Unit = 0, Dispatch = 1 };

// Master: turns its changes into events (trusted world); Slave: applies the
// events it receives (client world).
enum class ChangeableComponentMode : int32_t { Unknown = 0, Master = 1, Slave = 2, Mixed = 3 };

// The kinds of battle a world runs and the scenes that script it; one byte
// each wherever they are stored.
enum class BattleMode : uint8_t { SyncPVP = 1, AsyncPVP = 2, AsyncPVE = 4 };
enum class BattleScriptType : uint8_t {
  Basic_1x1 = 0,
  Basic_3x3 = 1,
  Basic_5x5 = 2,
  BattleScene_PVE_1 = 3,
  BattleScene_PVE_2 = 4,
  PerfTest = 5,
  BattleScene_BalancePolygon = 6,
  BattleScene_Spotlights_Scene = 7,
  Invalid = 8,
};

}  // namespace Shared::Battle::Common
