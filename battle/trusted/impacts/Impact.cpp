/*
 * Binds an ability node to its target and to the logic impact it holds there. TryApplyLogicImpact
 * offers a new one to the target's set and ClearLogic takes it back; the end comes back through
 * ImpactTerminated, so changes to mLogicImpact have to allow for that call. Construction takes a
 * reference on the status and Collect gives it back. Continuous impacts must also alternate Start
 * and Stop, which asserts on mInProgress check.
 */
#include "battle/trusted/impacts/Impact.h"

#include <cmath>

#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/UnitImplInfoStr.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

IServerWorld* Impact::World() const { return mContext != nullptr ? mContext->World() : nullptr; }

void Impact::InitConstruct(IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                           IUnitProvider* affectorProvider, IUnitProvider* targetProvider) {
  mContext = fatAlgorithmContextProvider.DDataContext();
  mTarget = targetProvider;
  mAffector = affectorProvider;
  mStatus = status;
  // Only the status gets a reference here; the context and both providers are kept as plain
  // pointers until Collect clears them.
  if (mStatus != nullptr) mStatus->AddRef();
  mNeedTerminateStatus = false;
}

void Impact::InitConstruct(std::shared_ptr<const Common::ImpactSData> staticData,
                           IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                           IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  (void)staticData;
  InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
}

void Impact::TryApplyLogicImpact(LogicImpact* logicImpact) {
  if (logicImpact == nullptr) {
    Log::e("Try set null logic impact");
    return;
  }
  IUnitImpl* target = Target();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  const ID<LogicImpact> id = set != nullptr ? set->TryApplyImpact(logicImpact) : ID<LogicImpact>::Invalid;
  if (id.IsValid()) {
    // The old one ends before the field takes the new one, so its ImpactTerminated still matches
    // and reaches OnLogicImpactTerminated. With the assignment first, that call would be ignored.
    ClearLogic(mLogicImpact);
    mLogicImpact = logicImpact;
  } else {
    // Without a set nobody ended it: it ends here.
    ClearLogic(logicImpact);
  }
}

void Impact::ClearLogic() { ClearLogic(mLogicImpact); }

void Impact::ClearLogic(LogicImpact* logicImpact) {
  if (logicImpact == nullptr) return;
  if (logicImpact->IsInForce()) {
    // The set ends it (or asks the unit's owner to), which tells this
    // impact through ImpactTerminated.
    ITrustedUnit* target = logicImpact->Target();
    IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
    if (set == nullptr || !set->RemoveImpact(logicImpact->Id())) {
      // Not on any set any more: ended here so that it never lingers.
      if (!logicImpact->IsTerminated()) logicImpact->Terminate();
    }
  } else if (!logicImpact->IsTerminated()) {
    logicImpact->Terminate();
  }
  // For the ways out that brought no callback; after ImpactTerminated the field is already null. A
  // refused newcomer does not match, which keeps the current one.
  if (mLogicImpact == logicImpact) mLogicImpact = nullptr;
}

void Impact::ImpactTerminated(LogicImpact* impact) {
  // The end of a logic impact that is not the current one must not clear the field, or the current
  // one would be lost.
  if (impact == nullptr || impact != mLogicImpact) return;
  mLogicImpact = nullptr;
  OnLogicImpactTerminated();
}

bool Impact::CanStartAction(bool suppressWarning) const {
  (void)suppressWarning;
  return CanStartActionOn(Target());
}

bool Impact::CanStartActionOn(const IUnitImpl* target) const {
  const auto* params = target != nullptr ? target->UnitParams() : nullptr;
  // An unaffectable target is open only to a status tagged ApplyOnUnaffectable. A missing target
  // or missing params does not block, so true is no proof that there is a unit.
  if (params != nullptr && params->Unaffectable()) {
    return mStatus != nullptr && mStatus->HasTag(StatusFlags::ApplyOnUnaffectable);
  }
  return true;
}

// A coefficient that is not a number fails too, because the comparison is a negated >=. The stack
// count must not be 0, which keeps count - 1 in TryModifyValueByStack from going negative.
bool Impact::CanModifyValueByStack(float coeff) const {
  // The coefficient first: most impacts have none, and then the status's
  // stack state is not read at all.
  if (!(std::fabs(coeff) >= 0.00001f)) return false;
  const IStatusStackableState* state = mStatus != nullptr ? mStatus->StackableState() : nullptr;
  return state != nullptr && state->IsStackable() && state->CurStackCount() != 0;
}

float Impact::TryModifyValueByStack(float value, float coeff) const {
  if (!CanModifyValueByStack(coeff)) return value;
  const uint8_t count = mStatus->StackableState()->CurStackCount();
  // One stack leaves the value as it is and each further one adds coeff times the value: value 10,
  // coeff 0.5 and 3 stacks give (2 x 0.5 + 1) x 10 = 20.
  return (static_cast<float>(count - 1) * coeff + 1.0f) * value;
}

void Impact::TrySetNeedTerminate() {
  // The holder's restart stops the impact only to run it again, so a request made during that stop
  // must not end the status.
  if (!mIsRestarting) mNeedTerminateStatus = true;
}

void Impact::ContextInfo(const std::string& info, bool katastrofa, bool needTimestamp) const {
  const std::string text = info + ". Type - " + TypeNameOfObject(*this) + ", Status target " +
                           UnitImplInfoStrHelper::UnitImplInfoStr(Target());
  FatAlgorithm* owner = mContext != nullptr ? mContext->GetOwner() : nullptr;
  if (owner != nullptr) {
    owner->ContextInfo(text, katastrofa, needTimestamp);
  } else if (katastrofa) {
    Log::e("{0}", text);
  } else {
    Log::w("{0}", text);
  }
}

bool Impact::IsModificationAllowed() const {
  IServerWorld* world = World();
  IUnitImpl* target = Target();
  if (world == nullptr || target == nullptr) return false;
  IUnitImpl* affector = Affector();
  return world->IsModificationAllowed(affector != nullptr ? affector->Role() : target->Role(), target->Role());
}

ExpressionCalculator* Impact::CreateFormula(Common::CompiledFunctionId functionId) const {
  if (!functionId.IsValid() || mContext == nullptr) return nullptr;
  return ExpressionCalculator::Create(*mContext, functionId);
}

bool Impact::EvaluateFormula(ExpressionCalculator* formula, float& value) const {
  if (formula != nullptr && formula->Evaluate(Target(), value)) return true;
  ContextInfo("Formula failed", true, false);
  return false;
}

bool Impact::EvaluateFormula(ExpressionCalculator* formula, int32_t& value) const {
  if (formula != nullptr && formula->Evaluate(Target(), value)) return true;
  ContextInfo("Formula failed", true, false);
  return false;
}

void Impact::Collect() {
  Algorithm::Collect();
  // A logic impact left here is reported and ended while target, context and status are still set,
  // since ending it can call back into this impact.
  if (mLogicImpact != nullptr) {
    IUnitImpl* target = Target();
    const std::string tag = target != nullptr ? target->Tag() : "???";
    const std::string descId = target != nullptr ? std::to_string(target->DescriptionId()) : "???";
    Log::e("Collect undestroyed impact: state {0}, {1}, target: [{2}, {3}]",
           std::string(LogicImpact::StateName(mLogicImpact->State())), mLogicImpact->ToString(), tag, descId);
    ClearLogic();
  }
  mContext = nullptr;
  mAffector = nullptr;
  mTarget = nullptr;
  if (mStatus != nullptr) {
    IStatusInfo* status = mStatus;
    mStatus = nullptr;
    status->Release();
  }
  mNeedTerminateStatus = false;
  mIsRestarting = false;
  mAlgorithmId = Common::AlgorithmID::Invalid;
}

bool InstantaneousImpact::Apply(Time time) {
  (void)time;
  return CanStartAction(false);
}

bool ContinuousImpact::Start(Time time, DeltaTime lifeTime) {
  (void)time;
  (void)lifeTime;
  return Start(false);
}

bool ContinuousImpact::Start(bool suppressWarning) {
  DBG::Diagnostics::Assert(!mInProgress, "ContinuousImpact.Start: already in progress");
  // Set before the check, so a refused start still counts as in progress and needs its Stop before
  // another Start.
  mInProgress = true;
  return CanStartAction(suppressWarning);
}

bool ContinuousImpact::Stop(Time time) {
  (void)time;
  DBG::Diagnostics::Assert(mInProgress, "ContinuousImpact.Stop: not in progress");
  // Progress ends first, so an override of OnLogicImpactTerminated reached from ClearLogic sees
  // InProgress() false and can tell a stop from a removal by the set.
  mInProgress = false;
  ClearLogic();
  return true;
}

void ContinuousImpact::Collect() {
  Impact::Collect();
  mInProgress = false;
}

}  // namespace Shared::Battle::Trusted
