#pragma once

// What the peer bots share: which of the hero's slots to attack with, how
// to aim it, the stand-face-and-cast of an attack and the respawn request
// of a dead hero.

#include "battle/common/data/UniversalTarget.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Peer::BotActions {

bool IsInvulnerable(const Battle::IUnit& unit);

// The first of active slots 0, 3 that can cast at `tickStart`, else slot 4
// (null when the hero has none).
Common::IAbilitySlotInfo* ChooseSlot(const Trusted::IUnitImpl& hero, Time tickStart);

// The aim of the slot's target selector at `targetUnit` for `hero`: the
// offset to it when the selector takes a position, the unit itself
// otherwise; none without a selector or when the unit is out of the
// ability's reach.
Common::UniversalTarget BuildTarget(Trusted::IUnitImpl& hero, const Battle::IUnit& targetUnit,
                                    const Common::IAbilitySlotInfo& slotInfo, Trusted::IServerWorld& world);

// Stands the hero facing `target`, then casts `slot` (when it can cast) at
// whom its selector aims: the hero itself or the target.
void Attack(Trusted::IUnitImpl& hero, const Battle::IUnit& target, Common::IAbilitySlotInfo* slot,
            Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet);

// With the hero dead, asks once for its respawn (`isWaitRespawn` remembers
// the request) and says true; with it alive, forgets the request and says
// false.
bool AskRespawnWhenDead(const Trusted::IUnitImpl& hero, bool& isWaitRespawn, Trusted::CommandWriter& commandSet);

}  // namespace Shared::Battle::Peer::BotActions
