/*
 * Turns a peer bot's choice of enemy into commands pushed to the caller's writer. ChooseSlot picks
 * a slot, Attack turns the hero and has BuildTarget aim that slot, and a cast follows only from a
 * valid aim. Nothing is remembered here between ticks: the respawn flag belongs to the caller, who
 * must pass the same one each tick.
 */
#include "client/battle/peer/P2pBotActions.h"

#include "battle/common/commands/Commands.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"

namespace Shared::Battle::Peer::BotActions {

namespace Common = Shared::Battle::Common;
using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Common::UniversalTarget;
using Common::Commands::MoveToCommandData;
using Common::Commands::RespawnCommandData;
using Common::Commands::TryCastAbilityCommandData;

bool IsInvulnerable(const Battle::IUnit& unit) {
  const Battle::IUnitParams* params = unit.UnitParams();
  // A unit without params counts as one that can be hit.
  return params != nullptr && params->Invulnerable();
}

Common::IAbilitySlotInfo* ChooseSlot(const Trusted::IUnitImpl& hero, Time tickStart) {
  const Battle::IAbilitySet* set = hero.AbilitySet();
  if (set == nullptr) return nullptr;
  // The order is the preference: with 0 unable to cast and 3 able, 3 is returned; with both able,
  // 0 is.
  for (const int8_t id : {int8_t(0), int8_t(3)}) {
    Common::IAbilitySlotInfo* slot = set->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(id));
    if (slot != nullptr && slot->CanCast(tickStart)) return slot;
  }
  // Slot 4 comes back without a CanCast check, so callers must test it before relying on a cast.
  return set->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(int8_t(4)));
}

UniversalTarget BuildTarget(Trusted::IUnitImpl& hero, const Battle::IUnit& targetUnit,
                            const Common::IAbilitySlotInfo& slotInfo, Trusted::IServerWorld& world) {
  const Common::ITargetSelectorData* selector = slotInfo.TargetSelector();
  if (selector == nullptr) return UniversalTarget::None;
  const Common::TargetSelectorProcessor processor = Common::TargetSelectorLogic::Construct(selector);
  Common::TargetSelectorParams params;
  if (processor.AllowTargetAsPosition()) {
    // With the hero at (2, 3) and the target at (5, 7) the offset is (3, 4). This path returns
    // before the range check below.
    return processor.AimTo(world, &hero, targetUnit.Position() - hero.Position(), params, false);
  }
  // A unit out of the ability's reach is not aimed at: the aim would fail
  // with an error line, every tick the bot stands there.
  const float range = selector->GeomData() != nullptr ? selector->GeomData()->AttackRange() : 0.0f;
  // A range of zero, or no geometry, skips the check. With range 5, a body distance of 5 is still
  // aimed at and 5.1 is not.
  if (range > 0.001f &&
      Common::UnitBodyDistance(world.GeometryManager(), Common::TargetSelectorLogic::CastPosition(*selector, &hero),
                               &targetUnit) > range) {
    return UniversalTarget::None;
  }
  return processor.AimTo(world, &hero, &targetUnit, params, false);
}

void Attack(Trusted::IUnitImpl& hero, const Battle::IUnit& target, Common::IAbilitySlotInfo* slot,
            Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet) {
  // An enemy standing exactly on the hero gives no direction, and the hero
  // keeps its own.
  const Geom2d::Vector toTarget = target.Position() - hero.Position();
  const Geom2d::Rotation facing = toTarget.Magnitude2() > 0.0f ? Geom2d::Rotation(toTarget) : hero.Direction();
  // Pushed before the slot is looked at, so a null slot still makes the hero stand and face the
  // target; the duel bot uses this to wait.
  commandSet.Push(
      MoveToCommandData::Construct(hero.Id(), world.TickSpan(), Geom2d::Vector(0.0f, 0.0f), facing, false, false));
  if (slot == nullptr || !slot->CanCast(world.TickStart())) return;
  UniversalTarget aim = UniversalTarget::None;
  const Common::ITargetSelectorData* selector = slot->TargetSelector();
  const Common::ITargetSelectorUnitData* unitData = selector != nullptr ? selector->UnitData() : nullptr;
  // Without unit data, or for a side not listed, the aim stays None and nothing is cast.
  if (unitData != nullptr) {
    switch (unitData->Side()) {
      case Common::UnitSide::Self:
        aim = BuildTarget(hero, hero, *slot, world);
        break;
      case Common::UnitSide::Enemy:
      case Common::UnitSide::All:
        aim = BuildTarget(hero, target, *slot, world);
        break;
      default:
        break;
    }
  }
  if (!aim.IsValid()) return;
  // The id is drawn after the aim has passed, so a failed aim uses none up.
  IDSource<Common::ICastAttempt>* castIds = world.CastIdSource();
  const ID<Common::ICastAttempt> castId(castIds != nullptr ? castIds->GenNewId() : 0);
  commandSet.Push(TryCastAbilityCommandData::Construct(hero.Id(), AbilitySlotType::Active, slot->SlotTypeId(), aim,
                                                       slot->AbilityId(), castId, true));
}

bool AskRespawnWhenDead(const Trusted::IUnitImpl& hero, bool& isWaitRespawn, Trusted::CommandWriter& commandSet) {
  if (hero.IsAlive()) {
    isWaitRespawn = false;
    return false;
  }
  // Over two dead ticks the first pushes the request and the second pushes nothing, yet both
  // return true.
  if (!isWaitRespawn) {
    commandSet.Push(RespawnCommandData::Construct(hero.Id()));
    isWaitRespawn = true;
  }
  return true;
}

}  // namespace Shared::Battle::Peer::BotActions
