#pragma once

// What two peers' trusted worlds hold differently: the units one lacks and,
// for the units of both, their whole state and health. `where` names the
// second peer in each line.

#include <string>
#include <vector>

#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "testing/battle/TestWorld.h"

namespace PeerTesting {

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
  }
  if (a.UnitRepository().Count() != b.UnitRepository().Count()) {
    out.push_back(where + " holds " + std::to_string(b.UnitRepository().Count()) + " units, " + baseName + " " +
                  std::to_string(a.UnitRepository().Count()));
  }
}

}  // namespace PeerTesting
