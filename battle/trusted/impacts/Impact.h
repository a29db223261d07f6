#pragma once

// The node of an ability's tree that acts on one unit (its target) on
// behalf of another (its affector) inside a status. An instantaneous impact
// acts once per application; a continuous one is started, runs and is
// stopped. An impact holds at most one logic impact at a time: the new one
// is admitted while the old one is still on the unit, and the old one ends
// right after.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/data/AlgorithmID.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/events/BattleEvents.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class ExpressionCalculator;
class FatAlgorithmContext;

class Impact : public Algorithm, public ILogicImpactOwner {
 public:
  // The construction of the kinds whose record has no fields.
  void InitConstruct(std::shared_ptr<const Common::ImpactSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  Common::AlgorithmID AlgorithmId() const { return mAlgorithmId; }
  void SetAlgorithmId(Common::AlgorithmID id) { mAlgorithmId = id; }

  // The target provider's unit (null when it is gone).
  IUnitImpl* Target() const { return mTarget != nullptr ? mTarget->Unit() : nullptr; }
  EntityId TargetId() const { return mTarget != nullptr ? mTarget->UnitId() : EntityId::Invalid; }
  IServerWorld* World() const;
  // The id stays known when the affector is gone.
  EntityId AffectorId() const { return mAffector != nullptr ? mAffector->UnitId() : EntityId::Invalid; }
  IUnitImpl* Affector() const { return mAffector != nullptr ? mAffector->Unit() : nullptr; }
  IStatusInfo* Status() const { return mStatus; }
  FatAlgorithmContext* Context() const { return mContext; }
  // The logic impact held now (named apart from its type).
  LogicImpact* CurrentLogicImpact() const { return mLogicImpact; }
  bool NeedTerminateStatus() const { return mNeedTerminateStatus; }
  bool IsRestarting() const { return mIsRestarting; }
  void SetIsRestarting(bool value) { mIsRestarting = value; }

  // ILogicImpactOwner: only the current logic impact is forgotten.
  void ImpactTerminated(LogicImpact* impact) override;
  // The status's stack count changed while the impact runs.
  virtual void ActualizeStack() {}
  // The current logic impact ended (removed by the set or by this impact).
  virtual void OnLogicImpactTerminated() {}

  // Ends the current logic impact.
  void ClearLogic();
  // Whether the impact may act on its target now; the argument has no effect.
  bool CanStartAction(bool suppressWarning) const;
  // The same for the target already looked up.
  bool CanStartActionOn(const IUnitImpl* target) const;
  bool CanModifyValueByStack(float coeff) const;
  // ((count - 1) x coeff + 1) x value in single precision, or value.
  float TryModifyValueByStack(float value, float coeff) const;
  // Asks the status to end, unless the holder is restarting the impact.
  void TrySetNeedTerminate();
  // "{0}. Type - {1}, Status target {2}" through the owning fat algorithm.
  void ContextInfo(const std::string& info, bool katastrofa, bool needTimestamp) const;
  // Whether this peer may change the target on the affector's behalf; an
  // affector gone mid-status leaves the change to the target's owner.
  bool IsModificationAllowed() const;

 protected:
  Impact() = default;
  void InitConstruct(IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProvider* affectorProvider, IUnitProvider* targetProvider);
  // Hands a new logic impact to the target's set; admitted, it replaces the
  // current one, refused, the current one stays.
  void TryApplyLogicImpact(LogicImpact* logicImpact);
  // A calculator of the formula on the impact's context; none for an
  // invalid id or without a context.
  ExpressionCalculator* CreateFormula(Common::CompiledFunctionId functionId) const;
  // The formula's value for the target; a missing or failing formula
  // reports "Formula failed".
  bool EvaluateFormula(ExpressionCalculator* formula, float& value) const;
  bool EvaluateFormula(ExpressionCalculator* formula, int32_t& value) const;
  void Collect() override;

 private:
  // Ends the given logic impact: removed through the set when admitted,
  // terminated when still constructed.
  void ClearLogic(LogicImpact* logicImpact);

  Common::AlgorithmID mAlgorithmId = Common::AlgorithmID::Invalid;
  IUnitProvider* mTarget = nullptr;
  FatAlgorithmContext* mContext = nullptr;
  IUnitProvider* mAffector = nullptr;
  IStatusInfo* mStatus = nullptr;
  LogicImpact* mLogicImpact = nullptr;
  bool mNeedTerminateStatus = false;
  bool mIsRestarting = false;
};

class InstantaneousImpact : public Impact {
 public:
  // The base answers whether the impact may act now.
  virtual bool Apply(Time time);
};

class ContinuousImpact : public Impact {
 public:
  bool InProgress() const { return mInProgress; }
  // True: new cycles start even after the status's lifetime is over.
  virtual bool AlwaysStartNewCicle() const { return false; }
  virtual bool Start(Time time, DeltaTime lifeTime);
  // Leaves progress and ends the current logic impact.
  virtual bool Stop(Time time);
  // False: the impact is stopped and its holder finished.
  virtual bool Update() { return true; }
  // Enters progress (even when the answer is false) and answers whether
  // the impact may act.
  bool Start(bool suppressWarning);

 protected:
  void Collect() override;

 private:
  bool mInProgress = false;
};

}  // namespace Shared::Battle::Trusted
