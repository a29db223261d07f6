#pragma once

// What a battle hands back to the application core when it is left: the
// exit reason and the local player's outcome, read by the battle results,
// the mission finish requests and the statistics. The battle state machine
// names the reason as its own (BattleStateMachine::ExitReason) and the
// missions sub-service the meta mission kind (MissionsSubService::MissionType).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Client::Battle {

// The meta mission kind remembered between a mission's start reply and its
// result report.
enum class MetaMissionType : int32_t {
  None = 0,
  Story = 1,
  Daily = 2,
  Tower = 3,
  AsyncPVP = 4,
  SyncPVE = 5,
  Halloween = 6,
  Aggregator = 7,
};

enum class ExitReason : int32_t {
  Manual = 0,
  BattleFinished = 1,
  ServerFatalError = 2,
  ConnectTimeout = 3,
  ApplicationQuit = 4,
  UserInactive = 5,
  Unknown = 6,
  BattleFailed = 7,
};

// Kills per unit description for one hero.
struct FragsData {
  std::map<int16_t, int32_t> Frags;
};

struct PlayerFinishBattleInfo {
  struct HpData {
    // The health fraction at the battle's end; negative values are not counted.
    float Hps = 0;
    int32_t TotalDamage = 0;
    int32_t TotalHeal = 0;
  };

  std::string MissionUid;
  MetaMissionType MissionType = MetaMissionType::None;
  bool IsWin = false;
  int32_t Stars = 0;
  std::optional<std::vector<int16_t>> HeroDescIds;
  std::optional<std::vector<HpData>> HeroHps;
  std::map<int16_t, FragsData> HeroFrags;
  std::vector<int16_t> SyncHeroDescIds;
  std::vector<int16_t> SyncUnitSkinIds;
  std::vector<std::string> SyncPlayerNames;
  int32_t OwnHeroOutputDamagePercent = 0;
  int32_t CharacterSwapCount = 0;
};

}  // namespace Client::Battle
