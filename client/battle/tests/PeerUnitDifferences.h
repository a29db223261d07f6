#pragma once

// What two peers' trusted worlds hold differently: the units one lacks and,
// for the units of both, their whole state and health, and every ability
// slot's state byte for byte (cooldown, last cast, charges, clip), whether
// or not the slot is one the unit's full state carries. `where` names the
// second peer in each line.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStructFactory.h"
#include "testing/battle/TestWorld.h"

namespace PeerTesting {

// Every slot of the unit in slot type and id order, each as its slot state
// writes it.
inline std::vector<uint8_t> SlotStates(Shared::Battle::Trusted::UnitImpl& unit) {
  using namespace Shared::Battle::Common;
  ::Serializer::DataWriter writer(::Serializer::TrivialFactory::Instance());
  const Shared::Battle::IAbilitySet* set = unit.Data()->AbilitySet();
  if (set == nullptr) return writer.ToArray();
  for (const AbilitySlotType type : {AbilitySlotType::Active, AbilitySlotType::SummonersPower, AbilitySlotType::Passive,
                                     AbilitySlotType::WinLoose, AbilitySlotType::Special}) {
    const Shared::Battle::IAbilitySet::SlotIds* ids = set->GetSlotTypeIds(type);
    if (ids == nullptr) continue;
    for (const AbilitySlotId id : *ids) {
      const auto* slot = dynamic_cast<const AbilitySlot*>(set->GetSlotInfo(type, id, false));
      if (slot != nullptr) slot->GetSlotState().Serialize(writer);
    }
  }
  return writer.ToArray();
}

inline void AddUnitDifferences(Shared::Battle::Trusted::TrustedLogic& a, Shared::Battle::Trusted::TrustedLogic& b,
                               const std::string& where, const std::string& baseName,
                               std::vector<std::string>& out) {
  using Shared::Battle::Trusted::IUnitImpl;
  using Shared::Battle::Trusted::UnitImpl;
  for (IUnitImpl* unit : a.UnitRepository().All()) {
    IUnitImpl* other = b.FindUnitImpl(unit->Id());
    const std::string name = "unit " + unit->Id().ToString() + " on " + where;
    if (other == nullptr) {
      out.push_back(name + " is missing");
      continue;
    }
    auto* ra = dynamic_cast<UnitImpl*>(unit->Unit());
    auto* rb = dynamic_cast<UnitImpl*>(other->Unit());
    if (ra == nullptr || rb == nullptr) {
      out.push_back(name + " is no world unit");
      continue;
    }
    if (Testing::Battle::FullState(*ra->Data()) != Testing::Battle::FullState(*rb->Data()) ||
        ra->Health() != rb->Health()) {
      out.push_back(name + " differs");
    }
    if (SlotStates(*ra) != SlotStates(*rb)) out.push_back(name + " differs in its ability slots");
  }
  if (a.UnitRepository().Count() != b.UnitRepository().Count()) {
    out.push_back(where + " holds " + std::to_string(b.UnitRepository().Count()) + " units, " + baseName + " " +
                  std::to_string(a.UnitRepository().Count()));
  }
}

}  // namespace PeerTesting
