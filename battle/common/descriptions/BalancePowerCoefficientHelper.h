#pragma once

// The scaling of the enemies' health, attack damage and ability power in an
// asynchronous PvE battle, from the mission's type, the heroes' power
// against the mission's, the attempt number and the mission's uid, out of
// tables built once. All arithmetic is 32-bit float in the order written.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"

namespace Shared::Battle::Common {

enum class MobStat : int32_t { Health = 0, AttackDamage = 1, AbilityPower = 2 };

struct PowerPair {
  float MissionPowerAheadCoef = 0.0f;
  float Multiplier = 0.0f;
};

struct StatCoefMap {
  MobStat Stat = MobStat::Health;
  float BalanceCoef = 0.0f;
  // Below every threshold.
  float BaseValue = 0.0f;
  // Highest threshold first.
  std::vector<PowerPair> Map;

  // The multiplier of the first pair whose threshold is at most the ratio.
  float GetCoeficent(float deltaPowerCoef) const;
};

struct MissionTypeCoefficients {
  Common::MissionType MissionType = Common::MissionType::BasePVE;
  int32_t BaseHeroPower = 0;
  std::vector<StatCoefMap> StatMultipliers;

  float GetCoefficient(int32_t targetPower, int32_t summPower, int32_t missionPower, MobStat targetStat,
                       float tryPowerUpCoefficient) const;
};

struct MissionTryPowerCoefficientPair {
  int32_t FromTry = 0;
  float Coefficient = 0.0f;
};

struct MissionTryPowerCoefficientForMissionNamePair {
  std::vector<std::string> MissionUidList;
  float Coefficient = 0.0f;
};

class BalancePowerCoefficientHelper {
 public:
  static const std::vector<MissionTypeCoefficients>& Table();
  // Highest FromTry first.
  static const std::vector<MissionTryPowerCoefficientPair>& TryCoefficients();
  static const std::vector<MissionTryPowerCoefficientForMissionNamePair>& TryCoefficientForMissionNames();

  // 1 for a mission type without an entry.
  static float GetCoefficient(const std::string& missionName, int32_t targetPower, int32_t summPower,
                              int32_t missionPower, MissionType missionType, MobStat targetStat, int32_t tryIndex);
  static bool TryGetPowerUpCoefficientForMissionName(const std::string& missionName, float& coefficient,
                                                     float defaultCoefficient);
  static float GetPowerUpCoefficientForTryOrDefault(int32_t tryIndex, float defaultCoefficient);
};

}  // namespace Shared::Battle::Common
