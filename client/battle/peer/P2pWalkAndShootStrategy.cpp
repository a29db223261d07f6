#include "client/battle/peer/P2pWalkAndShootStrategy.h"

#include "battle/common/commands/Commands.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/TrustedRepositories.h"

namespace Shared::Battle::Peer {

namespace Common = Shared::Battle::Common;
using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Common::UnitClassType;
using Common::UniversalTarget;
using Common::Commands::MoveToCommandData;
using Common::Commands::RespawnCommandData;
using Common::Commands::TryCastAbilityCommandData;

namespace {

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

bool IsInvulnerable(const Battle::IUnit& unit) {
  const Battle::IUnitParams* params = unit.UnitParams();
  return params != nullptr && params->Invulnerable();
}

}  // namespace

void P2pWalkAndShootStrategy::ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet) {
  if (mControlledUnit == nullptr) return;
  Trusted::IUnitImpl& hero = *mControlledUnit;
  if (!hero.IsAlive()) {
    if (!mIsWaitRespawn) {
      commandSet.Push(RespawnCommandData::Construct(hero.Id()));
      mIsWaitRespawn = true;
    }
    return;
  }
  mIsWaitRespawn = false;
  const Common::BattleTopology* topology = world.Topology();
  const Common::PlayerRole role = hero.Role();
  const Geom2d::Vector p = hero.Position();
  const TimeSpan tickSpan = world.TickSpan();

  Trusted::IUnitImpl* target = nullptr;
  float targetDistance2 = 0.0f;
  bool isEnemyBehind = false;
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit == nullptr || !IsBotTargetClass(unit->ClassType()) || !unit->IsAlive() || IsInvulnerable(*unit)) {
      continue;
    }
    if (topology == nullptr || !Common::BattleTopology::IsEnemy(role, unit->Role())) continue;
    const Geom2d::Vector at = unit->Position();
    const float distance2 = Geom2d::Vector::Distance2(p, at);
    if (target == nullptr || distance2 < targetDistance2) {
      target = unit;
      targetDistance2 = distance2;
    }
    if (at.x < p.x) isEnemyBehind = true;
  }

  if (target != nullptr && targetDistance2 < ATTACK_DISTANCE2) {
    mUniqueUnits.insert(target->Id());
    // Stand and face the target; an enemy standing exactly on the hero
    // gives no direction, and the hero keeps its own.
    const Geom2d::Vector toTarget = target->Position() - p;
    const Geom2d::Rotation facing = toTarget.Magnitude2() > 0.0f ? Geom2d::Rotation(toTarget) : hero.Direction();
    commandSet.Push(MoveToCommandData::Construct(hero.Id(), tickSpan, Geom2d::Vector(0.0f, 0.0f), facing, false, false));
    Common::IAbilitySlotInfo* slot = ChooseSlot(world.TickStart());
    if (slot == nullptr || !slot->CanCast(world.TickStart())) return;
    UniversalTarget aim = UniversalTarget::None;
    const Common::ITargetSelectorData* selector = slot->TargetSelector();
    const Common::ITargetSelectorUnitData* unitData = selector != nullptr ? selector->UnitData() : nullptr;
    if (unitData != nullptr) {
      switch (unitData->Side()) {
        case Common::UnitSide::Self:
          aim = BuildTarget(hero, *slot, world);
          break;
        case Common::UnitSide::Enemy:
        case Common::UnitSide::All:
          aim = BuildTarget(*target, *slot, world);
          break;
        default:
          break;
      }
    }
    if (!aim.IsValid()) return;
    IDSource<Common::ICastAttempt>* castIds = world.CastIdSource();
    const ID<Common::ICastAttempt> castId(castIds != nullptr ? castIds->GenNewId() : 0);
    commandSet.Push(TryCastAbilityCommandData::Construct(hero.Id(), AbilitySlotType::Active, slot->SlotTypeId(), aim,
                                                         slot->AbilityId(), castId, true));
    return;
  }

  bool isAllyFarBehind = false;
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit == nullptr || unit == mControlledUnit || unit->ClassType().Value() != UnitClassType::Hero) continue;
    if (!unit->IsAlive() || !Common::BattleTopology::IsAlly(role, unit->Role())) continue;
    if (p.x - unit->Position().x > WAIT_DISTANCE) {
      isAllyFarBehind = true;
      break;
    }
  }
  const float step = hero.Speed() * float(tickSpan.Length().Seconds()) * STEP_FACTOR;
  if (isEnemyBehind) {
    commandSet.Push(MoveToCommandData::Construct(hero.Id(), tickSpan, Geom2d::Vector(-step, 0.0f),
                                                 Geom2d::Rotation::Identity, false, false));
  } else if (!isAllyFarBehind) {
    commandSet.Push(MoveToCommandData::Construct(hero.Id(), tickSpan, Geom2d::Vector(step, 0.0f),
                                                 Geom2d::Rotation::Identity, false, false));
  }
}

Common::IAbilitySlotInfo* P2pWalkAndShootStrategy::ChooseSlot(Time tickStart) const {
  const Battle::IAbilitySet* set = mControlledUnit->AbilitySet();
  if (set == nullptr) return nullptr;
  for (const int8_t id : {int8_t(0), int8_t(3)}) {
    Common::IAbilitySlotInfo* slot = set->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(id));
    if (slot != nullptr && slot->CanCast(tickStart)) return slot;
  }
  return set->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(int8_t(4)));
}

UniversalTarget P2pWalkAndShootStrategy::BuildTarget(const Battle::IUnit& targetUnit,
                                                     const Common::IAbilitySlotInfo& slotInfo,
                                                     Trusted::IServerWorld& world) const {
  const Common::ITargetSelectorData* selector = slotInfo.TargetSelector();
  if (selector == nullptr || mControlledUnit == nullptr) return UniversalTarget::None;
  const Common::TargetSelectorProcessor processor = Common::TargetSelectorLogic::Construct(selector);
  Common::TargetSelectorParams params;
  if (processor.AllowTargetAsPosition()) {
    return processor.AimTo(world, mControlledUnit, targetUnit.Position() - mControlledUnit->Position(), params, false);
  }
  // A unit out of the ability's reach is not aimed at: the aim would fail
  // with an error line, every tick the bot stands there.
  const float range = selector->GeomData() != nullptr ? selector->GeomData()->AttackRange() : 0.0f;
  if (range > 0.001f &&
      Common::UnitBodyDistance(world.GeometryManager(), Common::TargetSelectorLogic::CastPosition(*selector, mControlledUnit),
                               &targetUnit) > range) {
    return UniversalTarget::None;
  }
  return processor.AimTo(world, mControlledUnit, &targetUnit, params, false);
}

}  // namespace Shared::Battle::Peer
