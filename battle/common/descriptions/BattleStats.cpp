/*
 * Counts kills, deaths and damage with Numeric::WrapAdd, and streams a player's record as the
 * shared tallies followed by the player's own fields.
 */
#include "battle/common/descriptions/BattleStats.h"

#include "core/Numeric.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/ListTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;

void StatsPart::AddFrag() { Frags = Numeric::WrapAdd(Frags, 1); }
void StatsPart::AddDeath() { Deaths = Numeric::WrapAdd(Deaths, 1); }
void StatsPart::AddDamage(int32_t hpValue) {
  if (hpValue > 0) Damage = Numeric::WrapAdd(Damage, hpValue);
}

bool BattlePlayerStats::SerializeStats(Serializer::IBinarySerializer& dst) {
  // The base tallies go first. The same sequence serves reading and writing, so moving a line
  // changes the wire layout for both.
  BattleStats::SerializeStats(dst);
  dst.Add(Name);
  EnumTypesExtensions::AddEnumByte(dst, AccountType);
  Serializer::Extensions::ListTypesExtensions::AddList(dst, BeginAfkTimes);
  Serializer::Extensions::ListTypesExtensions::AddList(dst, EndAfkTimes);
  dst.Add(AfkSeconds);
  dst.Add(FragsData);
  return true;
}

}  // namespace Shared::Battle::Common
