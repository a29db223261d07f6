/*
 * Turns a trigger change into a time-stamped text line and a trigger type number into its display
 * name.
 */
#include "battle/trusted/scripts/ScenarioInterfaces.h"

#include <array>
#include <cstdio>

namespace Shared::Battle::Trusted {

std::string PVEDebugTriggersInfo::Change::ToString() const {
  constexpr int64_t DAY_MS = 24LL * 3600 * 1000;
  int64_t ofDay = TimeMS % DAY_MS;
  // The remainder keeps the sign of TimeMS, so times before 1970 are shifted into the day: -1
  // becomes 86399999, shown as 11:59:59.99.
  if (ofDay < 0) ofDay += DAY_MS;
  const int32_t hours = int32_t(ofDay / 3600000);
  const int32_t minutes = int32_t(ofDay / 60000 % 60);
  const int32_t seconds = int32_t(ofDay / 1000 % 60);
  const int32_t hundredths = int32_t(ofDay % 1000 / 10);
  // "hh" is the hour on the twelve-hour clock, 12 for noon and midnight.
  const int32_t clock = hours % 12 == 0 ? 12 : hours % 12;
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%02d:%02d:%02d.%02d", clock, minutes, seconds, hundredths);
  return std::string(text.data()) + ": " + Description;
}

std::string PVETriggerType::ConvertIDToType(int32_t id) {
  // The position is the id, so the entry at 9 must stay to keep SpawnerComplete at 10 and
  // ActiveHeroChange at 11.
  static const std::array<const char*, 12> NAMES = {
      "Timer",       "UnitDeath",  "AreaReached",         "DialogEnded", "PVPBattleEnd",    "StatusAdded",
      "SpawnerActivated", "UnitSpawned", "ElementHighlightEnded", "Unknown", "SpawnerComplete", "ActiveHeroChange"};
  if (id < 0 || id >= int32_t(NAMES.size())) return "Unknown";
  return NAMES[size_t(id)];
}

}  // namespace Shared::Battle::Trusted
