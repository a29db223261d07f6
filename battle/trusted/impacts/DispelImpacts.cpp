/*
 * Carries out two one-shot effects on a unit: removing statuses and killing. InitConstruct
 * resolves what can be settled early, such as the caster and the stack formula, and Apply then
 * works from those stored results. In a dispel, true also covers having nothing to act on, while
 * false means that it was not allowed or could not be worked out. Collect resets the stored
 * results, which would otherwise steer the next use.
 */
#include "battle/trusted/impacts/DispelImpacts.h"

#include <string>
#include <utility>

#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"

namespace Shared::Battle::Trusted {

namespace {

// Rebuilds the id from its serialized form; a node without a status yields the invalid id.
StatusId StatusIdOf(const IStatusInfo* status) {
  return status != nullptr ? StatusId(status->StatusId().SerializeTo()) : StatusId::Invalid;
}

}  // namespace

// --- dispel ----------------------------------------------------------------------------------

void Dispell::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                            IStatusInfo* status, IUnitProviderDData* affectorProvider,
                            IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  if (mSData == nullptr) return;
  FatAlgorithmContext* context = Context();
  // A negative id, such as -1, means no restriction to one caster and leaves mDispellFromCasterId
  // invalid; 0 is already a real provider id.
  if (mSData->FromCasterId >= 0) {
    IUnitProvider* caster = context != nullptr ? context->GetDData<IUnitProvider>(mSData->FromCasterId) : nullptr;
    if (caster != nullptr) {
      mDispellFromCasterId = caster->UnitId();
    } else {
      // The invalid id alone cannot tell a missing caster from no restriction, so the flag records
      // the difference for Apply.
      mCasterMissing = true;
      ContextInfo("Wrong usage target provider " + std::to_string(mSData->FromCasterId), true, false);
    }
  }
  mFormula = CreateFormula(mSData->DecreaseStacksFunctionId);
}

bool Dispell::Apply(Time time) {
  (void)time;
  if (!IsModificationAllowed()) return false;
  IUnitImpl* target = Target();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  // Nothing to dispel counts as success, and this is tested before the missing caster, which
  // counts as failure.
  if (mSData == nullptr || mSData->StatusParams == nullptr || set == nullptr) return true;
  // Without its caster the dispel would reach every caster's statuses.
  if (mCasterMissing) return false;
  if (!mSData->DecreaseStacks) {
    set->CancelStatus(*mSData->StatusParams, mDispellFromCasterId, StatusIdOf(Status()), mSData->Signal.value_or(""));
    return true;
  }
  // One stack is taken unless a formula says otherwise. A result of 3 asks for 3, a result of 0 is
  // passed on as it is, and -2 is logged and fails the dispel.
  int32_t count = 1;
  if (mFormula != nullptr) {
    if (!EvaluateFormula(mFormula, count)) return false;
    if (count < 0) {
      ContextInfo("Decrease stack count is negative", true, false);
      return false;
    }
  }
  set->DecreaseStatusStacks(*mSData->StatusParams, mDispellFromCasterId, StatusIdOf(Status()), count);
  return true;
}

void Dispell::Collect() {
  InstantaneousImpact::Collect();
  mSData.reset();
  mDispellFromCasterId = EntityId::Invalid;
  Collectable::Free(mFormula);
  // Left set, this would make the node's next dispel fail even with its caster present.
  mCasterMissing = false;
}

// --- terminate -------------------------------------------------------------------------------

void Terminate::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                              IStatusInfo* status, IUnitProviderDData* affectorProvider,
                              IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
}

bool Terminate::Apply(Time time) {
  (void)time;
  IUnitImpl* target = Target();
  if (target == nullptr || mSData == nullptr) return true;
  // A unit already dead was killed by someone else: no second kill.
  const bool wasAlive = target->IsAlive();
  TryApplyLogicImpact(TerminateImpact::Construct(AffectorId(), target, mSData->DeathAnimationId,
                                                 mSData->Signal.value_or(""), this));
  // Only the change from alive to dead raises the event. A unit still alive here withstood the
  // termination, so there is no kill to credit.
  if (!wasAlive || target->IsAlive()) return true;
  IServerWorld* world = World();
  FatAlgorithmContext* context = Context();
  if (world == nullptr || context == nullptr) return true;
  // Ties the killing to the target's existence cause; it is built once the death is certain and
  // then moved into the event.
  CausePtr cause =
      EventCause::Construct(int32_t(Events::TEventType::Killing), target->P2PSyncInfo().ExistenceCause, *world);
  world->EventManagerSyncP2p().RiseEvent(Events::KillingEvent::Construct(
      target->Id(), AffectorId(), context->SlotType(), context->SlotTypeId(), context->AbilityId(), Status(),
      context->IsWorldOwnerInitiated(), std::move(cause)));
  return true;
}

void Terminate::Collect() {
  InstantaneousImpact::Collect();
  mSData.reset();
}

}  // namespace Shared::Battle::Trusted
