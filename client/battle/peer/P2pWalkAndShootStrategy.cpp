/*
 * Turns one bot step into at most one action: a respawn wait, an attack, a walk command or
 * nothing. One pass over the units finds the nearest enemy and notes whether an enemy stands
 * behind. Only when none is in reach does a second pass look for allies lagging behind. Ids of
 * attacked targets pile up in a set, whose size is the unit count reported.
 */
#include "client/battle/peer/P2pWalkAndShootStrategy.h"

#include "battle/common/commands/Commands.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "client/battle/peer/P2pBotActions.h"

namespace Shared::Battle::Peer {

namespace Common = Shared::Battle::Common;
using Common::UnitClassType;
using Common::UniversalTarget;
using Common::Commands::MoveToCommandData;

namespace {

// Heroes fall to the default, so an enemy hero is neither attacked nor counted as standing behind.
bool IsBotTargetClass(Common::UnitClassValue classType) {
  switch (classType.Value()) {
    case UnitClassType::Minion:
    case UnitClassType::Neutral:
    case UnitClassType::Summoned:
    case UnitClassType::Boss:
      return true;
    default:
      return false;
  }
}

}  // namespace

void P2pWalkAndShootStrategy::ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet) {
  if (mControlledUnit == nullptr) return;
  Trusted::IUnitImpl& hero = *mControlledUnit;
  if (BotActions::AskRespawnWhenDead(hero, mIsWaitRespawn, commandSet)) return;
  const Common::BattleTopology* topology = world.Topology();
  const Common::PlayerRole role = hero.Role();
  const Geom2d::Vector p = hero.Position();
  const TimeSpan tickSpan = world.TickSpan();

  Trusted::IUnitImpl* target = nullptr;
  float targetDistance2 = 0.0f;
  bool isEnemyBehind = false;
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit == nullptr || !IsBotTargetClass(unit->ClassType()) || !unit->IsAlive()) continue;
    if (BotActions::IsInvulnerable(*unit)) continue;
    // Without a topology nobody counts as an enemy, and the hero just walks.
    if (topology == nullptr || !Common::BattleTopology::IsEnemy(role, unit->Role())) continue;
    const Geom2d::Vector at = unit->Position();
    const float distance2 = Geom2d::Vector::Distance2(p, at);
    if (target == nullptr || distance2 < targetDistance2) {
      target = unit;
      targetDistance2 = distance2;
    }
    // Noted at whatever distance, not only for the nearest enemy; an equal x is not behind.
    if (at.x < p.x) isEnemyBehind = true;
  }

  // Strict: 8 units give 64 and an attack, exactly 9 give 81 and none.
  if (target != nullptr && targetDistance2 < ATTACK_DISTANCE2) {
    mUniqueUnits.insert(target->Id());
    BotActions::Attack(hero, *target, BotActions::ChooseSlot(hero, world.TickStart()), world, commandSet);
    return;
  }

  bool isAllyFarBehind = false;
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit == nullptr || unit == mControlledUnit || unit->ClassType().Value() != UnitClassType::Hero) continue;
    if (!unit->IsAlive() || !Common::BattleTopology::IsAlly(role, unit->Role())) continue;
    // Only x counts: hero at 30 and ally at 17 give 13, so the bot waits; an ally at 18 gives 12
    // and it walks.
    if (p.x - unit->Position().x > WAIT_DISTANCE) {
      isAllyFarBehind = true;
      break;
    }
  }
  const float step = hero.Speed() * float(tickSpan.Length().Seconds()) * STEP_FACTOR;
  // An enemy behind outranks a lagging ally: the hero turns back even when it would otherwise
  // wait.
  if (isEnemyBehind) {
    commandSet.Push(MoveToCommandData::Construct(hero.Id(), tickSpan, Geom2d::Vector(-step, 0.0f),
                                                 Geom2d::Rotation::Identity, false, false));
  } else if (!isAllyFarBehind) {
    commandSet.Push(MoveToCommandData::Construct(hero.Id(), tickSpan, Geom2d::Vector(step, 0.0f),
                                                 Geom2d::Rotation::Identity, false, false));
  }
}

UniversalTarget P2pWalkAndShootStrategy::BuildTarget(const Battle::IUnit& targetUnit,
                                                     const Common::IAbilitySlotInfo& slotInfo,
                                                     Trusted::IServerWorld& world) const {
  if (mControlledUnit == nullptr) return UniversalTarget::None;
  return BotActions::BuildTarget(*mControlledUnit, targetUnit, slotInfo, world);
}

}  // namespace Shared::Battle::Peer
