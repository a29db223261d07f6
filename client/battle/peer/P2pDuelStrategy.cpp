#include "client/battle/peer/P2pDuelStrategy.h"

#include "battle/common/commands/Commands.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "client/battle/peer/P2pBotActions.h"

namespace Shared::Battle::Peer {

namespace Common = Shared::Battle::Common;
using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Common::UnitClassMask;
using Common::UnitClassType;
using Common::Commands::MoveToCommandData;

namespace {

// Units with a body to hit: not glyphs, corpses or supervisors.
bool IsUnitClass(Common::UnitClassValue classType) {
  return (int32_t(classType.Value()) & int32_t(UnitClassMask::Unit)) != 0;
}

// Whether `target` is within the reach of `slot`: the attack range of its
// selector from where it casts to the target's body, or 9 units between
// centres for a slot without one.
bool IsInReach(const Trusted::IUnitImpl& hero, const Battle::IUnit& target, const Common::IAbilitySlotInfo* slot,
               Trusted::IServerWorld& world) {
  const Common::ITargetSelectorData* selector = slot != nullptr ? slot->TargetSelector() : nullptr;
  const Common::ITargetSelectorGeomData* geom = selector != nullptr ? selector->GeomData() : nullptr;
  const float range = geom != nullptr ? geom->AttackRange() : 0.0f;
  if (range > 0.001f) {
    return Common::UnitBodyDistance(world.GeometryManager(),
                                    Common::TargetSelectorLogic::CastPosition(*selector, &hero), &target) <= range;
  }
  return Geom2d::Vector::Distance2(hero.Position(), target.Position()) < P2pDuelStrategy::DEFAULT_REACH2;
}

}  // namespace

void P2pDuelStrategy::ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet) {
  if (mControlledUnit == nullptr) return;
  Trusted::IUnitImpl& hero = *mControlledUnit;
  if (BotActions::AskRespawnWhenDead(hero, mIsWaitRespawn, commandSet)) return;
  const Common::BattleTopology* topology = world.Topology();
  if (topology == nullptr) return;
  const Common::PlayerRole role = hero.Role();
  const Geom2d::Vector p = hero.Position();

  // The nearest enemy to hit and the nearest enemy hero to walk to; the
  // first of equals in repository order.
  Trusted::IUnitImpl* target = nullptr;
  float targetDistance2 = 0.0f;
  Trusted::IUnitImpl* enemyHero = nullptr;
  float enemyHeroDistance2 = 0.0f;
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit == nullptr || unit == mControlledUnit || !IsUnitClass(unit->ClassType()) || !unit->IsAlive()) continue;
    if (!Common::BattleTopology::IsEnemy(role, unit->Role())) continue;
    const float distance2 = Geom2d::Vector::Distance2(p, unit->Position());
    if (unit->ClassType().Value() == UnitClassType::Hero && (enemyHero == nullptr || distance2 < enemyHeroDistance2)) {
      enemyHero = unit;
      enemyHeroDistance2 = distance2;
    }
    if (BotActions::IsInvulnerable(*unit)) continue;
    if (target == nullptr || distance2 < targetDistance2) {
      target = unit;
      targetDistance2 = distance2;
    }
  }

  Common::IAbilitySlotInfo* slot = BotActions::ChooseSlot(hero, world.TickStart());
  // While nothing can cast, the reach is the basic attack's, the one ready
  // soonest.
  const Common::IAbilitySlotInfo* reachSlot = slot;
  const Battle::IAbilitySet* set = hero.AbilitySet();
  if ((slot == nullptr || !slot->CanCast(world.TickStart())) && set != nullptr) {
    if (const Common::IAbilitySlotInfo* basic = set->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(int8_t(0)))) {
      reachSlot = basic;
    }
  }
  if (target != nullptr && IsInReach(hero, *target, reachSlot, world)) {
    mUniqueUnits.insert(target->Id());
    BotActions::Attack(hero, *target, slot, world, commandSet);
    return;
  }

  const Trusted::IUnitImpl* goal = enemyHero != nullptr ? enemyHero : target;
  if (goal == nullptr) return;
  // A hero not to be hit yet (just spawned, protected) is waited for in
  // reach, not walked into.
  if (IsInReach(hero, *goal, reachSlot, world)) {
    BotActions::Attack(hero, *goal, nullptr, world, commandSet);
    return;
  }
  const Geom2d::Vector toGoal = goal->Position() - p;
  if (toGoal.Magnitude2() <= 0.0f) return;
  const TimeSpan tickSpan = world.TickSpan();
  const float step = hero.Speed() * float(tickSpan.Length().Seconds());
  commandSet.Push(MoveToCommandData::Construct(hero.Id(), tickSpan, toGoal.Normalized() * step,
                                               Geom2d::Rotation(toGoal), false, false));
}

}  // namespace Shared::Battle::Peer
