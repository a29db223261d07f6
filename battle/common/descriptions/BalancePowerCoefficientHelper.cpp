/*
 * Works out a coefficient for one mob stat from the team's power, the mission's power, the mission
 * type and the number of the try. GetCoefficient on the helper finds the row for the mission type,
 * picks a try coefficient by mission id or else by try number, and leaves the formula to the row.
 * The row takes a multiplier from the stat's threshold list and scales it by how far the target
 * power is from the base hero power. The tables are built once, on first use, and then only read.
 */
#include "battle/common/descriptions/BalancePowerCoefficientHelper.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"

namespace Shared::Battle::Common {

float StatCoefMap::GetCoeficent(float deltaPowerCoef) const {
  // Takes the first threshold not above the ratio, so the list must run from high to low. With H1
  // a ratio of 0.97 passes over 1.2, 1.0 and 0.99 and stops at 0.95, giving 1.5; 0.5 is below them
  // all and gives BaseValue.
  for (const PowerPair& pair : Map) {
    if (pair.MissionPowerAheadCoef <= deltaPowerCoef) return pair.Multiplier;
  }
  return BaseValue;
}

float MissionTypeCoefficients::GetCoefficient(int32_t targetPower, int32_t summPower, int32_t missionPower,
                                              MobStat targetStat, float tryPowerUpCoefficient) const {
  const float delta = float(summPower) / float(missionPower);
  // These stay at 1 for a stat that has no entry in the row.
  float coef = 1.0f;
  float balance = 1.0f;
  for (const StatCoefMap& stat : StatMultipliers) {
    if (stat.Stat == targetStat) {
      coef = stat.GetCoeficent(delta);
      balance = stat.BalanceCoef;
      break;
    }
  }
  // The try coefficient counts only when the team has at least the mission's power; below that it
  // is dropped.
  const float tryTerm = delta >= 1.0f ? tryPowerUpCoefficient : 0.0f;
  const float powerDelta = float(Numeric::WrapSub(targetPower, BaseHeroPower));
  // For Health in BasePVE with equal team and mission power, target power 3500 and try coefficient
  // 1: (1 + 1) * (0.44 * 1000 / 1000 + 1) - 1 = 1.88. With try coefficient 0 it is 0.44.
  return (tryTerm + coef) * (balance * powerDelta / 1000.0f + 1.0f) - 1.0f;
}

namespace {

using Pairs = std::vector<PowerPair>;

// Each pair is a power ratio and its multiplier, sorted by falling ratio as GetCoeficent needs.
const Pairs H1 = {{1.2f, 0.9f}, {1.0f, 1.0f}, {0.99f, 1.1f}, {0.95f, 1.5f}, {0.9f, 2.0f}};
const Pairs H2 = {{1.2f, 1.0f}, {1.0f, 1.1f}, {0.99f, 1.5f}, {0.95f, 2.0f}, {0.9f, 3.0f}};
const Pairs H3 = {{1.2f, 1.15f}, {1.0f, 1.3f}, {0.99f, 2.0f}, {0.95f, 3.0f}, {0.9f, 5.0f}};
const Pairs H4 = {{1.0f, 1.0f}, {0.99f, 1.1f}, {0.95f, 1.5f}, {0.9f, 2.0f}};
const Pairs H5 = {{1.25f, 0.8f}, {1.1f, 0.9f}, {1.0f, 1.0f}, {0.97f, 2.0f},
                  {0.95f, 3.0f}, {0.93f, 4.0f}, {0.9f, 5.0f}};
const Pairs D1 = {{1.2f, 0.9f}, {1.0f, 1.0f}, {0.99f, 5.0f}, {0.95f, 8.0f}, {0.9f, 10.0f}};
const Pairs D2 = {{1.2f, 1.4f}, {1.0f, 1.6f}, {0.99f, 7.0f}, {0.95f, 9.0f}, {0.9f, 11.5f}};
const Pairs D3 = {{1.2f, 2.0f}, {1.0f, 2.2f}, {0.99f, 9.0f}, {0.95f, 10.5f}, {0.9f, 13.0f}};
const Pairs D4 = {{1.1f, 0.9f}, {1.0f, 1.0f}, {0.99f, 5.0f}, {0.95f, 8.0f}, {0.9f, 10.0f}};
const Pairs S1 = {{1.0f, 1.0f}, {0.99f, 5.0f}, {0.95f, 8.0f}, {0.9f, 10.0f}};
const Pairs T1 = {{1.1f, 0.9f}, {1.0f, 1.0f}, {0.97f, 2.0f}, {0.95f, 3.0f}, {0.93f, 5.0f}, {0.9f, 7.0f}};
// With no pairs the lookup goes straight to the base value, so rows using E with base 1 get
// multiplier 1 at any ratio.
const Pairs E = {};

constexpr float BALANCE = 0.44f;

// The three stats share BALANCE; they differ in their pairs and in the base value used below the
// lowest threshold.
MissionTypeCoefficients Entry(MissionType type, int32_t basePower, const Pairs& health, float healthBase,
                              const Pairs& damage, float damageBase, const Pairs& power, float powerBase) {
  MissionTypeCoefficients entry;
  entry.MissionType = type;
  entry.BaseHeroPower = basePower;
  entry.StatMultipliers = {{MobStat::Health, BALANCE, healthBase, health},
                           {MobStat::AttackDamage, BALANCE, damageBase, damage},
                           {MobStat::AbilityPower, BALANCE, powerBase, power}};
  return entry;
}

}  // namespace

// Copies the lists above on the first call, so that call must come after they are initialised, not
// from a static initialiser in another source file.
const std::vector<MissionTypeCoefficients>& BalancePowerCoefficientHelper::Table() {
  static const std::vector<MissionTypeCoefficients> table = {
      Entry(MissionType::BasePVE, 2500, H1, 10, D1, 10, S1, 10),
      Entry(MissionType::BasePVE_2, 2500, H2, 10, D2, 10, S1, 10),
      Entry(MissionType::BasePVE_3, 2500, H3, 10, D3, 10, S1, 10),
      Entry(MissionType::AlternativePVE, 2500, H1, 10, D4, 10, S1, 10),
      Entry(MissionType::AlternativePVE_2, 2500, H1, 10, D2, 10, S1, 10),
      Entry(MissionType::AlternativePVE_3, 2500, H1, 10, D3, 10, S1, 10),
      Entry(MissionType::DailyPVE, 2500, H4, 10, S1, 10, S1, 10),
      Entry(MissionType::TowerPVE, 2500, H5, 6, T1, 7, T1, 7),
      Entry(MissionType::AsyncPVP, 2500, E, 1, E, 1, E, 1),
      Entry(MissionType::SyncPVE, 3250, E, 1, E, 1, E, 1),
      Entry(MissionType::AgregatorPVE, 2500, H1, 10, D1, 10, S1, 10),
  };
  return table;
}

const std::vector<MissionTryPowerCoefficientPair>& BalancePowerCoefficientHelper::TryCoefficients() {
  static const std::vector<MissionTryPowerCoefficientPair> pairs = [] {
    std::vector<MissionTryPowerCoefficientPair> v = {{1, 1.0f}, {2, 0.0f}};
    // Falling order is needed because the lookup takes the first FromTry not above the try. In the
    // written order {1, 1.0} would match try 2 as well, and {2, 0.0} would never be reached.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.FromTry > b.FromTry; });
    return v;
  }();
  return pairs;
}

const std::vector<MissionTryPowerCoefficientForMissionNamePair>&
BalancePowerCoefficientHelper::TryCoefficientForMissionNames() {
  // The twelve missions listed get 0, so they have no try bonus even on the first try.
  static const std::vector<MissionTryPowerCoefficientForMissionNamePair> pairs = {
      {{"9c336fed-ca0a-4746-a158-8729f23127b1", "a398f4d0-6747-4672-954c-95c512f28ebe",
        "be31e461-8645-4ddd-a130-5e74921585f2", "53c6f3b2-b747-4736-8733-4bb89e2007de",
        "3aecb188-b467-4002-95fc-4d1e5e3d2906", "614909fb-4343-4fb7-8ae7-e65eed74a8ec",
        "855afb0f-58e6-42a1-b0ac-a7d914c10881", "9e3693b9-c351-4cfb-aa58-ee44ac3753a1",
        "3a642e87-4d5d-4ecb-9505-a37941812391", "4b06dea4-cbc7-44b6-a58d-c68afe839573",
        "ccf5abbf-0ca3-42eb-8d67-691de4f4b944", "61c850d6-5099-4801-8f06-3d89bce037a6"},
       0.0f},
  };
  return pairs;
}

// Sets `coefficient` in either case. The return value matters because a listed mission can hold 0,
// the same number the caller passes as default.
bool BalancePowerCoefficientHelper::TryGetPowerUpCoefficientForMissionName(const std::string& missionName,
                                                                          float& coefficient,
                                                                          float defaultCoefficient) {
  for (const auto& pair : TryCoefficientForMissionNames()) {
    if (std::find(pair.MissionUidList.begin(), pair.MissionUidList.end(), missionName) != pair.MissionUidList.end()) {
      coefficient = pair.Coefficient;
      return true;
    }
  }
  coefficient = defaultCoefficient;
  return false;
}

// Try 1 gives 1.0, try 2 and later give 0.0, and a try below 1 gets the default.
float BalancePowerCoefficientHelper::GetPowerUpCoefficientForTryOrDefault(int32_t tryIndex, float defaultCoefficient) {
  for (const auto& pair : TryCoefficients()) {
    if (pair.FromTry <= tryIndex) return pair.Coefficient;
  }
  return defaultCoefficient;
}

float BalancePowerCoefficientHelper::GetCoefficient(const std::string& missionName, int32_t targetPower,
                                                    int32_t summPower, int32_t missionPower, MissionType missionType,
                                                    MobStat targetStat, int32_t tryIndex) {
  const auto& table = Table();
  if (table.empty()) return 1.0f;
  const auto entry = std::find_if(table.begin(), table.end(),
                                  [missionType](const MissionTypeCoefficients& e) { return e.MissionType == missionType; });
  // A mission type without a row gives 1 at once, without the formula. If a type had two rows, the
  // first would be used.
  if (entry == table.end()) return 1.0f;
  float attempt = 0.0f;
  // The mission id goes first; the try number is consulted only for missions that are not listed.
  if (!TryGetPowerUpCoefficientForMissionName(missionName, attempt, 0.0f)) {
    attempt = GetPowerUpCoefficientForTryOrDefault(tryIndex, 0.0f);
  }
  return entry->GetCoefficient(targetPower, summPower, missionPower, targetStat, attempt);
}

}  // namespace Shared::Battle::Common
