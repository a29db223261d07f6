/*
 * Reads bytes into a set that already holds one hero: a refused read must leave its written form
 * unchanged, and an accepted one must write bytes that read back and write out identically.
 */
#include "fuzz/bodies/PlayerDataSetFuzz.h"

#include <exception>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "fuzz/bodies/DescriptionsFuzzSupport.h"

namespace Shared::Battle::Common::Fuzz {

bool RunPlayerDataSet(const uint8_t* data, size_t size) {
  PlayerDataSet set;
  // Without an entry here, a refused read that emptied the set would go unnoticed.
  set.Add(PlayerRole(2, 0), PlayerData::CreatePlayerData({}, "Keep"));
  const std::vector<uint8_t> before = Write(set);
  if (!Read(set, Bytes(data, size))) return Write(set) == before;
  const std::vector<uint8_t> written = Write(set);
  PlayerDataSet again;
  if (!Read(again, written) || Write(again) != written) return false;
  (void)set.GetInfo(nullptr);
  for (const auto& [role, hero] : set.GetHeroes()) {
    if (!hero) return false;
    (void)set.GetTeamHeroes(role);
    (void)hero->HeroItemId();
  }
  return true;
}

}  // namespace Shared::Battle::Common::Fuzz
