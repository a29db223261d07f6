#pragma once

// The logic impacts that the developer cheats put on a unit: one impact
// that carries every parameter change the cheats made to that unit, and an
// invulnerability of its own kind, so that the toggle finds and removes
// exactly what it added. The unit is caster and target; neither has an
// owner.

#include <cstdint>
#include <vector>

#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"

namespace Shared::Battle::Trusted {

class CheatRPGParamImpact final : public LogicImpact {
 public:
  struct Param {
    float Value = 0.0f;
    Common::RpgParameter RpgParameter = Common::RpgParameter::MAX;
    bool IsPercent = false;
    bool operator==(const Param&) const = default;
  };

  // From the pool, for that unit (its caster and target).
  static CheatRPGParamImpact* Construct(ITrustedUnit* unit);
  // Appends the other impact's params in their order.
  void FillFrom(const CheatRPGParamImpact& other);
  // The same parameter may come several times; each entry applies.
  void AddParam(Common::RpgParameter parameter, float value, bool isPercent);
  const std::vector<Param>& Params() const { return mParams; }

  void Apply() override;
  // The base fields, an int32 count, then per param the float value, the
  // percent flag and the parameter as int32. A read replaces the list.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  std::vector<Param> mParams;
};

class GodModeInvulnerabilityImpact final : public InvulnerabilityImpact {
 public:
  // From the pool: the target's invulnerability, cast by the target itself.
  static GodModeInvulnerabilityImpact* Construct(ITrustedUnit* target);
};

}  // namespace Shared::Battle::Trusted
