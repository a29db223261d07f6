#pragma once

// The instantaneous impact through which abilities and statuses damage and
// heal units: a formula evaluated for the target at each application,
// scaled by the status's stacks, then a heal or the damage road through the
// affector's attack and the target's defense, the events of the change and
// the clients' message.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/impacts/Impact.h"

namespace Shared::Battle::Trusted {

class ExpressionCalculator;

class ChangeHP final : public InstantaneousImpact {
 public:
  using SData = std::shared_ptr<const Common::ChangeHPSData>;

  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& contextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool IsMode(Common::ChangeHPMode mode) const;
  // True: applied or nothing to do; false: refused or failed.
  bool Apply(Time time) override;
  // The damage road for the positive amount; the signed health delta.
  int32_t ProcessDamageTarget(const CausePtr& cause, float changeValue, bool& catchedLetalDamage,
                              bool& absorbByShield, bool& isCritical);
  void SendChangeHpBluePrint(IUnitImpl* caster, EntityId casterId, IUnitImpl* target, bool isCritical,
                             Common::ChangeHPMode mode, int32_t deltaHP);
  void CheckSelfDamage(float changeHp);

 protected:
  void Collect() override;

 private:
  // The damage road with the target, its defense and the affector looked up.
  int32_t ProcessDamage(IUnitImpl* target, ITrustedUnitDefense* defense, IUnitImpl* affector, const CausePtr& cause,
                        float changeValue, bool& catchedLetalDamage, bool& absorbByShield, bool& isCritical);
  // The warning of a unit damaging itself (its own affector).
  void CheckSelfDamage(IUnitImpl* target, float changeHp);

  float mModifyValueByStatusStack = 0.0f;
  bool mRestrictNotyfy = false;
  bool mAllowCriticalHit = false;
  ExpressionCalculator* mFormula = nullptr;
  Common::ChangeHPType mChangeType = Common::ChangeHPType::None;
  Common::ChangeHPMode mChangeMode = Common::ChangeHPMode::None;
  // The formula was evaluated once; when it is one constant, its amount is
  // kept and the formula is not run again.
  bool mFormulaChecked = false;
  bool mAmountKnown = false;
  float mKnownAmount = 0.0f;
};

}  // namespace Shared::Battle::Trusted
