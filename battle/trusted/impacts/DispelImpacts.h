#pragma once

// Two instantaneous impact nodes that end things on their target: a dispel
// cancels the target's qualifying statuses, whole or stack by stack, and a
// terminate ends the target itself and credits its affector with the kill.
// Both act on unaffectable units too.

#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/impacts/Impact.h"

namespace Shared::Battle::Trusted {

class ExpressionCalculator;

class Dispell final : public InstantaneousImpact {
 public:
  using SData = std::shared_ptr<const Common::DispellSData>;

  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  // Only statuses cast by this unit qualify when it is valid.
  EntityId DispellFromCasterId() const { return mDispellFromCasterId; }
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  SData mSData;
  EntityId mDispellFromCasterId = EntityId::Invalid;
  ExpressionCalculator* mFormula = nullptr;
  // The data names a caster whose unit was missing at construction: the
  // dispel has nobody to restrict itself to and dispels nothing.
  bool mCasterMissing = false;
};

class Terminate final : public InstantaneousImpact {
 public:
  using SData = std::shared_ptr<const Common::TerminateSData>;

  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  SData mSData;
};

}  // namespace Shared::Battle::Trusted
