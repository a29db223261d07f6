#pragma once

// Impact-driven protections of a unit: shields that absorb damage oldest
// first (a used-up shield ends its impact) and status immunities that block
// statuses newest first (an immunity out of blocks ends its impact). Both
// keep their entries in unit parameters the logic set knows, so an ended
// impact's entries leave with it.

#include <cstdint>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/units/UnitHealthComponent.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/RpgParamHolders.h"
#include "core/collections/HashDictionary.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted {

class IServerWorld;
class IUnitImpl;
class LogicSet;

class RpgParamShieldHolder;

// The shields of a unit in application order (a push appends), their sum
// handed straight to the holder's ParameterChanged(total).
using ShieldList = UnitParamRunningSum<RpgParamShieldHolder>;

class RpgParamShieldHolder final : public IModifyAbleParam {
 public:
  RpgParamShieldHolder();

  void Init(Common::UnitHealthComponent* core, IUnitLogicSet* logicSet, IWrappersFactoryTrusted& wrappersFactory);
  void FillParameters(UnitParameterList& list) { list.push_back(&mShields); }
  void AddShield(ID<LogicImpact> impactId, float value) { mShields.Push(impactId, value); }
  // Lowers totalDamage by what the shields take and returns that amount.
  int32_t TryToBreakShields(int32_t& totalDamage);
  void Modify(ID<LogicImpact> impactId, float value) override;
  void UpdateValue(bool force) { mShields.UpdateValue(force); }
  void Clear();
  // The total shown: its ceiling.
  void UpdateShieldModifier(float total);
  // The sum of the unsuppressed shields.
  float Total() const { return mTotal; }
  // The shields' sum changed (or an update was forced).
  void ParameterChanged(float total);

 private:
  // A used-up shield's impact leaves the unit.
  void RemoveUsedUp(ID<LogicImpact> impactId);

  Common::UnitHealthComponent* mCore = nullptr;
  IUnitLogicSet* mLogicSet = nullptr;
  // The same set when it is the unit's own kind, which lets the shields
  // take a used-up entry out themselves.
  LogicSet* mSet = nullptr;
  // Null when peers need not hear of Modify: the holder changes its own
  // entries then.
  IModifyAbleParam* mSelfWrapper = nullptr;
  ShieldList mShields{this};
  float mTotal = 0.0f;
  // Ids of the shields a hit used up; kept for reuse.
  std::vector<ID<LogicImpact>> mUsedUp;
};

class StatusImmunityHolder final : public Shared::Collectable, public ITrustedUnitParamsProvider {
 public:
  StatusImmunityHolder();
  static StatusImmunityHolder* Construct(IUnitLogicSet* logicSet, IUnitImpl* owner, IServerWorld* world);
  void Init(IUnitLogicSet* logicSet, IUnitImpl* owner, IServerWorld* world);

  void FillParameters(UnitParameterList& list) override { list.push_back(&mImmunityParams); }
  // blockCount <= 0 blocks without limit. A second count under one impact
  // id is logged and the first kept.
  void SetStatusImmunity(ID<LogicImpact> impactId, const Common::StatusCheckParamsData* immunityParams,
                         int32_t blockCount);
  bool CanApplyStatus(Common::PlayerRole casterRole, const Common::BaseStatusSData& statusData);
  bool IsImmune(Common::PlayerRole casterRole, const Common::BaseStatusSData& statusData,
                const Common::StatusCheckParamsData& immunityParams) const;
  bool TryDecreaseBlockCounts(ID<LogicImpact> impactId);
  void RemoveBlockCounts(ID<LogicImpact> impactId);
  int32_t BlockCount(ID<LogicImpact> impactId) const;

 protected:
  void Collect() override;

 private:
  IUnitLogicSet* mLogicSet = nullptr;
  IUnitImpl* mOwner = nullptr;
  IServerWorld* mWorld = nullptr;
  UnitParameter<const Common::StatusCheckParamsData*> mImmunityParams;
  bool mHasBlockCounts = false;
  HashDictionary<ID<LogicImpact>, int32_t> mImpactBlockCounts;
};

}  // namespace Shared::Battle::Trusted
