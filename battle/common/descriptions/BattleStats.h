#pragma once

// The per-player and per-team tallies of a battle: kills, deaths and damage
// against heroes and against creeps, and for a player the name, account,
// idle times and kills per unit description.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/HeroProgress.h"
#include "battle/common/descriptions/PlayerData.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

struct StatsPart {
  int32_t Frags = 0;
  int32_t Deaths = 0;
  // The sum of positive amounts.
  int32_t Damage = 0;

  void AddFrag();
  void AddDeath();
  // Zero and negative amounts (healing) are ignored.
  void AddDamage(int32_t hpValue);
  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(Frags);
    dst.Add(Deaths);
    dst.Add(Damage);
    return true;
  }
};

class BattleStats : public Serializer::IDataStruct {
 public:
  StatsPart Hero;
  StatsPart Creep;

  // The hero tally, then the creep tally.
  bool Serialize(Serializer::IBinarySerializer& dst) override { return SerializeStats(dst); }

 protected:
  virtual bool SerializeStats(Serializer::IBinarySerializer& dst) {
    dst.Add(Hero);
    dst.Add(Creep);
    return true;
  }
};

class BattleTeamStats final : public BattleStats {};

class BattlePlayerStats final : public BattleStats {
 public:
  // Null until a name is given; the wire keeps null apart from empty.
  std::optional<std::string> Name;
  Common::AccountType AccountType = Common::AccountType::Base;
  // UNIX times at which the player went idle and came back.
  std::vector<int64_t> BeginAfkTimes;
  std::vector<int64_t> EndAfkTimes;
  int32_t AfkSeconds = 0;
  Common::FragsData FragsData;

  void AddKill(int16_t descId) { FragsData.AddKill(descId); }

 protected:
  bool SerializeStats(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Battle::Common
