/*
 * Decides when an impact acts. Construction builds the impact and the predicate and evaluates the
 * timing parameters, and StartInit sets the first due time. Update then compares the world's tick
 * start with the due time, moves that time on, checks the predicate and either applies an
 * instantaneous impact or starts and stops a continuous one. QuietUntil foretells when Update next
 * has work, so a change to the conditions in one has to be matched in the other.
 */
#include "battle/trusted/impacts/ImpactHolder.h"

#include <typeinfo>

#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/impacts/AbilitySlotImpacts.h"
#include "battle/trusted/impacts/ChangeHP.h"
#include "battle/trusted/impacts/CrowdControlImpacts.h"
#include "battle/trusted/impacts/DispelImpacts.h"
#include "battle/trusted/impacts/Impact.h"
#include "battle/trusted/impacts/Summon.h"
#include "battle/trusted/impacts/ValueImpacts.h"

namespace Shared::Battle::Trusted {

namespace {

IServerWorld* WorldOf(IFatAlgorithmContextProvider& provider) {
  FatAlgorithmContext* context = provider.DDataContext();
  return context != nullptr ? context->World() : nullptr;
}

template <class T>
T* BuildImpact(AlgorithmID id, IFatAlgorithmContextProvider& provider, IStatusInfo* status,
               IUnitProviderDData* affector, IUnitProviderDData* target) {
  IServerWorld* world = WorldOf(provider);
  if (world == nullptr) return nullptr;
  T* impact = world->Factory().GetAlgoFactory().Build<T>(id, provider, status, affector, target);
  // Impact::Collect resets the id to Invalid, so each impact built is given its id here. Without a
  // world nothing is built and the holder runs with a null impact.
  if (impact != nullptr) impact->SetAlgorithmId(id);
  return impact;
}

template <class... Kinds>
bool IsOneOf(const std::type_info& type) {
  // typeid compares the exact dynamic type: a class derived from a listed kind does not match and
  // so is updated on every tick.
  return ((type == typeid(Kinds)) || ...);
}

// The kinds known to do nothing between their holder's cycles: no work on
// the per-tick update and no request to end the status. Any other kind
// (one not listed, or added later) has its holder updated on every tick.
bool RestsBetweenCycles(const Impact* impact) {
  // The null check has to come first, as typeid on a dereferenced null pointer throws.
  if (impact == nullptr) return true;
  const std::type_info& type = typeid(*impact);
  return IsOneOf<AbilitySlotPlain, AbilitySlotByFormula, AbilitySignalAndComplete, AbilitySlotInsert,
                 AbilitySlotReplace, AbilitySelectedSlotReplace, ResetAbilitySlotsReplacement, ChangeHP, Dispell,
                 Terminate, Summon, SetValueInstantaneous, VariableModifierImpact, AddItem>(type) ||
         IsOneOf<Stun, Root, Silence, Disarm, Stasis, Knockup, Hide, Invisibility, Invulnerability, Unaffectable,
                 Uncontrollable, Untargetable, CatchLethalDamage, Immunity, PlayAnimation, DamageModify, HealModify,
                 ModifyValueContinuous, RpgParameterModifier>(type);
}

template <class T>
void Free(T*& node) {
  if (node == nullptr) return;
  T* held = node;
  node = nullptr;
  held->Release();
}

}  // namespace

// --- base ------------------------------------------------------------------------------------

void ImpactHolder::InitConstruct(const Common::ImpactHolderSData* staticData,
                                 IFatAlgorithmContextProvider& fatAlgorithmContextProvider) {
  mStaticData = staticData;
  mWorld = WorldOf(fatAlgorithmContextProvider);
  if (mWorld != nullptr && staticData != nullptr) {
    mPredicate =
        mWorld->Factory().GetAlgoFactory().Build<Predicates::BasePredicate>(staticData->Predicate,
                                                                            fatAlgorithmContextProvider);
  }
  // Noted once so that PredicateHolds can skip the evaluation on later cycles. A predicate that
  // could not be built counts as not holding, and the impact then does not act.
  mPredicateAlwaysHolds = mPredicate != nullptr && typeid(*mPredicate) == typeid(Predicates::True);
  StartInit();
}

void ImpactHolder::StartInit() {
  mTicksCount = 0;
  mFinished = false;
}

bool ImpactHolder::CanStartCycle() const {
  if (mStaticData != nullptr && mStaticData->OneTime && mTicksCount >= 1) return false;
  return !mFinished;
}

Time ImpactHolder::Now() const { return mWorld != nullptr ? mWorld->TickStart() : Time::Zero(); }

bool ImpactHolder::PredicateHolds() const {
  return mPredicateAlwaysHolds || (mPredicate != nullptr && mPredicate->Evaluate());
}

void ImpactHolder::Finish() { mFinished = true; }

void ImpactHolder::Collect() {
  Algorithm::Collect();
  Free(mPredicate);
  mTicksCount = 0;
  mFinished = false;
  mImpactRests = false;
  mPredicateAlwaysHolds = false;
  // This points into the record the derived holder owns, so it is cleared here before the derived
  // Collect resets that record.
  mStaticData = nullptr;
  mWorld = nullptr;
}

// --- instantaneous -------------------------------------------------------------------------

void InstantaneousImpactHolder::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                              IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                              IUnitProviderDData* targetProvider) {
  mRecord = std::move(staticData);
  mContext = fatAlgorithmContextProvider.DDataContext();
  if (mRecord != nullptr) {
    mImpact = BuildImpact<InstantaneousImpact>(mRecord->Impact, fatAlgorithmContextProvider, status, affectorProvider,
                                               targetProvider);
    // The period has to be known before the base construction below, because StartInit works out
    // the first due time from it.
    mPeriod = RuneParameterTrusted::Evaluate(mRecord->Period, fatAlgorithmContextProvider, 0);
  }
  mImpactRests = RestsBetweenCycles(mImpact);
  ImpactHolder::InitConstruct(mRecord.get(), fatAlgorithmContextProvider);
}

// Update acts only once the period is due, and only while cycles may start.
bool InstantaneousImpactHolder::QuietUntil(Time& until) const {
  if (!mImpactRests) return false;
  // With no further cycle possible there is nothing to wait for, hence infinity; otherwise it is
  // the same due time that Update tests.
  until = CanStartCycle() ? mPrevTickTime + mPeriod : Time::Infinity();
  return true;
}

void InstantaneousImpactHolder::StartInit() {
  ImpactHolder::StartInit();
  // Update adds the period back. With a tick start of 10, an offset of 1 and a period of 2, the
  // previous time becomes 9, so applications fall due at 11, 13, 15.
  const DeltaTime offset = mStaticData != nullptr ? mStaticData->Offset : DeltaTime::Zero();
  // The first application falls due at tick start + offset.
  mPrevTickTime = (Now() + offset) - mPeriod;
}

bool InstantaneousImpactHolder::NeedTerminateStatus() const { return mImpact != nullptr && mImpact->NeedTerminateStatus(); }

LogicImpact* InstantaneousImpactHolder::GetImpact() {
  return mImpact != nullptr ? mImpact->CurrentLogicImpact() : nullptr;
}

void InstantaneousImpactHolder::Restart() {
  if (mImpact != nullptr) mImpact->SetIsRestarting(true);
  // StartInit has to follow Finish, as it clears the finished flag and the cycle count. The
  // restarting flag spans both so that the impact cannot ask the status to end meanwhile.
  Finish();
  StartInit();
  if (mImpact != nullptr) mImpact->SetIsRestarting(false);
}

void InstantaneousImpactHolder::Update(bool canStartNewCicle, int32_t impactIndex) {
  (void)canStartNewCicle;
  const Time now = Now();
  if (now < mPrevTickTime + mPeriod || !TryStartNewCycle()) return;
  // Advanced by the period and not set to now, so late ticks do not shift the schedule. Each call
  // applies at most once: if two periods have passed, the second application comes with the next
  // Update.
  mPrevTickTime += mPeriod;
  if (PredicateHolds() && mImpact != nullptr) {
    // The context's cause is swapped for one that names this impact and cycle, counted from 0, and
    // put back after ClearLogic, so ending the logic impact still runs under the new cause.
    CausePtr remembered = mContext != nullptr ? mContext->Cause() : nullptr;
    if (mContext != nullptr && mWorld != nullptr) {
      mContext->SetCause(ImpactInvokeCause::Construct(remembered, impactIndex, mTicksCount, *mWorld));
    }
    mImpact->Apply(mPrevTickTime);
    // What the application put on the unit ends with it.
    mImpact->ClearLogic();
    if (mContext != nullptr) mContext->SetCause(std::move(remembered));
  }
  // A cycle whose predicate failed is counted as well, so it uses up the single cycle of a OneTime
  // record.
  ++mTicksCount;
}

void InstantaneousImpactHolder::ActualizeStack() {
  if (!NeedRestartOnChangeStack()) return;
  // Makes the next application due at once, without the offset. The count goes back to 0 so that a
  // OneTime record can apply again, but a finished holder stays finished.
  mPrevTickTime = Now() - mPeriod;
  mTicksCount = 0;
}

void InstantaneousImpactHolder::Collect() {
  ImpactHolder::Collect();
  Free(mImpact);
  mRecord.reset();
  mContext = nullptr;
  mPeriod = DeltaTime::Zero();
  mPrevTickTime = Time::Zero();
}

// --- continuous ------------------------------------------------------------------------------

void ContinuousImpactHolder::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                           IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                           IUnitProviderDData* targetProvider) {
  mRecord = std::move(staticData);
  mStatus = status;
  if (mRecord != nullptr) {
    mImpactActiveTime = RuneParameterTrusted::Evaluate(mRecord->ImpactActiveTime, fatAlgorithmContextProvider, 0);
    mImpact = BuildImpact<ContinuousImpact>(mRecord->Impact, fatAlgorithmContextProvider, status, affectorProvider,
                                            targetProvider);
    const DeltaTime period = RuneParameterTrusted::Evaluate(mRecord->ImpactPeriod, fatAlgorithmContextProvider, 0);
    // The record's period covers a whole cycle, running time included: a period of 5 with an
    // active time of 3 leaves 2 idle. A OneTime record has no second cycle and keeps an idle time
    // of zero.
    if (!mRecord->OneTime) mImpactIdleTime = period - mImpactActiveTime;
  }
  mImpactRests = RestsBetweenCycles(mImpact);
  ImpactHolder::InitConstruct(mRecord.get(), fatAlgorithmContextProvider);
}

// A running impact is stopped at the next tick time; a stopped one starts
// again then, if cycles may start. Nothing else of Update acts for the
// kinds that rest.
bool ContinuousImpactHolder::QuietUntil(Time& until) const {
  if (mImpact == nullptr) {
    until = Time::Infinity();
    return true;
  }
  if (!mImpactRests) return false;
  // A running impact still has its stop ahead even when no new cycle may start, so its next tick
  // time counts in both cases.
  until = mImpact->InProgress() || CanStartCycle() ? mNextTickTime : Time::Infinity();
  return true;
}

void ContinuousImpactHolder::StartInit() {
  ImpactHolder::StartInit();
  const DeltaTime offset = mStaticData != nullptr ? mStaticData->Offset : DeltaTime::Zero();
  mNextTickTime = Now() + offset;
}

bool ContinuousImpactHolder::NeedTerminateStatus() const { return mImpact != nullptr && mImpact->NeedTerminateStatus(); }

LogicImpact* ContinuousImpactHolder::GetImpact() {
  return mImpact != nullptr ? mImpact->CurrentLogicImpact() : nullptr;
}

void ContinuousImpactHolder::Restart() {
  if (mImpact != nullptr) mImpact->SetIsRestarting(true);
  Finish();
  StartInit();
  if (mImpact != nullptr) mImpact->SetIsRestarting(false);
}

void ContinuousImpactHolder::Update(bool canStartNewCicle, int32_t impactIndex) {
  (void)impactIndex;
  if (mImpact == nullptr) return;
  const Time now = Now();
  // Finish stops the impact and bars further cycles, so the checks below find it out of progress.
  if (mImpact->InProgress() && !mImpact->Update()) Finish();
  if (mImpact->InProgress() && now >= mNextTickTime) {
    // The next start is counted from the planned stop, not from now. Active 3 and idle 2 from a
    // start due at 10 give a stop at 13 and a start at 15. With no idle time, this same call can
    // go on to start the next cycle.
    mNextTickTime = Time::CropInfinity(mNextTickTime, mImpactIdleTime);
    mImpact->Stop(now);
  }
  if (mImpact->InProgress()) return;
  if (now < mNextTickTime) return;
  // Tested only here, so a running impact is still updated and stopped when new cycles are barred.
  if (!canStartNewCicle && !mImpact->AlwaysStartNewCicle()) return;
  if (!TryStartNewCycle()) return;
  mNextTickTime = Time::CropInfinity(mNextTickTime, mImpactActiveTime);
  if (PredicateHolds()) {
    // An endless active time gives no length to pass on, so the status's lifetime is used when
    // there is a status.
    const DeltaTime lifeTime = mImpactActiveTime.IsInfinity() && mStatus != nullptr ? mStatus->LifeTime()
                                                                                     : mImpactActiveTime;
    mImpact->Start(now, lifeTime);
  }
  ++mTicksCount;
}

void ContinuousImpactHolder::Finish() {
  // The impact is stopped before the holder is marked finished, so its logic impact does not stay
  // on the unit. One already stopped is skipped, as Stop asserts progress.
  if (mImpact != nullptr && mImpact->InProgress()) mImpact->Stop(Now());
  ImpactHolder::Finish();
}

void ContinuousImpactHolder::ActualizeStack() {
  if (mImpact == nullptr) return;
  if (NeedRestartOnChangeStack()) {
    // A restart stops the impact and lets the next Update start it afresh, so the check below then
    // skips ActualizeStack. Without a restart, the running impact adjusts itself in place.
    if (mImpact->InProgress()) mImpact->Stop(Now());
    mNextTickTime = Now();
    mTicksCount = 0;
  }
  if (mImpact->InProgress()) mImpact->ActualizeStack();
}

void ContinuousImpactHolder::Collect() {
  ImpactHolder::Collect();
  Free(mImpact);
  mRecord.reset();
  mStatus = nullptr;
  mImpactActiveTime = DeltaTime::Zero();
  mImpactIdleTime = DeltaTime::Zero();
  mNextTickTime = Time::Zero();
}

}  // namespace Shared::Battle::Trusted
