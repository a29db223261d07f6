/*
 * Puts status effects on a unit by building logic impacts and handing them to it. InitConstruct
 * gives a node its context and data, Start passes the base class's gate and then builds a new
 * logic impact for that run, and Collect clears the node's own fields so that the next use
 * inherits nothing. The data is held through a shared pointer, so it outlives any raw pointer or
 * view taken from it during a run. A polymorph departs from this path: its impact is built at the
 * start but may wait in the node until a later update finds it admissible.
 */
#include "battle/trusted/impacts/CrowdControlImpacts.h"

#include <span>
#include <utility>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StrategiesForced.h"

namespace Shared::Battle::Trusted {

// --- restrictions and protection states without data ---------------------------------

bool Stun::Start(Time time, DeltaTime lifeTime) {
  // The base start is the gate: when it refuses, nothing has been constructed yet, so there is no
  // logic impact to clean up. The other starts that return early here keep the same order.
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // A stun uses the general total restriction, so its type and its animation have to be passed in.
  // Time and lifetime go along, which tells the impact the span it covers.
  TryApplyLogicImpact(TotalRestrictionImpact::Construct(ImpactType::Stun, AffectorId(), Target(), time, lifeTime,
                                                        Common::AnimationHelper::ID_STUN, false, this));
  return true;
}

bool Root::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(RootImpact::Construct(AffectorId(), Target(), time, lifeTime, this));
  return true;
}

bool Silence::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(SilenceImpact::Construct(AffectorId(), Target(), time, lifeTime, this));
  return true;
}

bool Disarm::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(DisarmImpact::Construct(AffectorId(), Target(), time, lifeTime, this));
  return true;
}

bool Stasis::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(StasisImpact::Construct(AffectorId(), Target(), time, lifeTime, this));
  return true;
}

bool Knockup::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // The type is an argument because the knock impact's class alone does not say which kind of
  // knock this is.
  TryApplyLogicImpact(KnockImpact::Construct(ImpactType::Knockup, AffectorId(), Target(), time, lifeTime, this));
  return true;
}

bool Hide::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(HideImpact::Construct(AffectorId(), Target(), time, lifeTime, this));
  return true;
}

bool Invisibility::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // Unlike the restrictions above, this impact is given neither the time nor the lifetime, so it
  // learns nothing here about when it should end.
  TryApplyLogicImpact(InvisibilityImpact::Construct(AffectorId(), Target(), this));
  return true;
}

bool Invulnerability::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(InvulnerabilityImpact::Construct(AffectorId(), Target(), this));
  return true;
}

bool Unaffectable::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(UnaffectableImpact::Construct(AffectorId(), Target(), this));
  return true;
}

bool Uncontrollable::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(UncontrollableImpact::Construct(AffectorId(), Target(), this));
  return true;
}

bool Untargetable::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(UntargetableImpact::Construct(AffectorId(), Target(), this));
  return true;
}

bool CatchLethalDamage::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  TryApplyLogicImpact(CatchLethalDamageImpact::Construct(AffectorId(), Target(), this));
  return true;
}

// --- polymorph ---------------------------------------------------------------------------

void Polymorph::InitConstruct(std::shared_ptr<const Common::PolymorphSData> staticData,
                              IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                              IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  // The base takes the context, the status and both unit providers; the node itself adds only the
  // data.
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
}

bool Polymorph::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // Each cycle brings a shape of its own: whatever the last one left waiting
  // goes, and the new one is tried afresh.
  DropPending();
  // Must be cleared before TryApply, which returns at once while the flag is set; a restarted node
  // would otherwise never apply its new shape.
  mIsApplied = false;
  // Built now even if it cannot be applied yet, so it keeps this start's values. Started at 10 s
  // for 4 s and admitted only at 12 s, it still carries 10 s and 4 s.
  mImpact = PolymorphImpact::Construct(World(), AffectorId(), Target(), mSData, time, lifeTime, this);
  TryApply();
  // A blocked polymorph also counts as started; that keeps the node running, so that Update can
  // try again.
  return true;
}

bool Polymorph::Stop(Time time) {
  // A waiting shape has to go with the stop, or a later TryApply could still put it on the unit. A
  // shape already handed over is no longer in mImpact and is not touched here.
  DropPending();
  return ContinuousImpact::Stop(time);
}

bool Polymorph::Update() {
  // Costs one test once the shape is applied, since TryApply then leaves at its first line.
  TryApply();
  return true;
}

// Asks the unit's set for its verdict before giving the impact away, because after the hand-over
// the node has nothing left to retry with. Without a target or a logic set the impact simply keeps
// waiting.
void Polymorph::TryApply() {
  if (mIsApplied || mImpact == nullptr) return;
  IUnitImpl* target = Target();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  if (set == nullptr) return;
  const InteractionRule rule = set->CanApplyImpact(mImpact);
  // Two verdicts let the shape through, the plain one and the one reserved for polymorphs. Any
  // other leaves mImpact in place for the next update.
  if (rule != InteractionRule::Apply && rule != InteractionRule::PolymorphSpecial) return;
  // The field is emptied and the flag set before the hand-over, so that a call coming back into
  // this node during it can neither apply the impact twice nor drop it as pending.
  LogicImpact* impact = mImpact;
  mImpact = nullptr;
  mIsApplied = true;
  TryApplyLogicImpact(impact);
}

void Polymorph::DropPending() {
  if (mImpact == nullptr) return;
  // Never handed over: it ends here and undoes nothing.
  PolymorphImpact* impact = mImpact;
  // Cleared before the termination, so that nothing reached from Terminate finds the dying impact
  // still pending.
  mImpact = nullptr;
  impact->Terminate();
}

void Polymorph::Collect() {
  // The pending impact was constructed with a pointer to this node, so it must end before the
  // node's state is cleared.
  DropPending();
  ContinuousImpact::Collect();
  mSData.reset();
  mIsApplied = false;
}

// --- immunities ------------------------------------------------------------------------

void Immunity::InitConstruct(std::shared_ptr<const Common::ImmunitySData> staticData,
                             IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                             IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
}

bool Immunity::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // An absent list fails the start, while a list that is present but empty passes and gives an
  // impact built from an empty span.
  if (mSData == nullptr || !mSData->ImpactTypes.has_value()) return false;
  // Only a view: the numbers stay in mSData, which keeps them alive throughout the call.
  const std::span<const int32_t> types(*mSData->ImpactTypes);
  TryApplyLogicImpact(ImmunityImpact::Construct(AffectorId(), Target(), types, mSData->Dispell, this));
  return true;
}

void Immunity::Collect() {
  ContinuousImpact::Collect();
  mSData.reset();
}

void StatusImmunity::InitConstruct(std::shared_ptr<const Common::StatusImmunitySData> staticData,
                                   IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                                   IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
}

bool StatusImmunity::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // Missing data does not fail this start, as it does for Immunity: the impact is then built with
  // null parameters, no dispel and a block limit of 0.
  const Common::StatusCheckParamsData* params = mSData != nullptr ? mSData->ImmunityParams.get() : nullptr;
  const bool dispell = mSData != nullptr && mSData->Dispell;
  const int32_t blockLimit = mSData != nullptr ? mSData->BlockLimit : 0;
  TryApplyLogicImpact(
      StatusImmunityImpact::Construct(Status(), AffectorId(), Target(), params, dispell, blockLimit, this));
  return true;
}

void StatusImmunity::Collect() {
  ContinuousImpact::Collect();
  mSData.reset();
}

// --- shield ------------------------------------------------------------------------------

void Shield::InitConstruct(std::shared_ptr<const Common::ShieldSData> staticData,
                           IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                           IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  // Needs the base call above to have run, since the formula is created on this node's context.
  // Without data or context mExpression stays null, and every Start then reports a failed formula.
  if (staticData != nullptr && Context() != nullptr) {
    mExpression = ExpressionCalculator::Create(*Context(), staticData->ShieldFormulaId);
  }
}

bool Shield::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // Evaluated against the target at each start, so a repeated start can give a different amount
  // from the same formula.
  if (mExpression == nullptr || !mExpression->Evaluate(Target(), mValue)) {
    ContextInfo("Formula failed", true, false);
    return false;
  }
  // An amount of zero or less is a valid start without a shield: a result of -5 leaves Value() at
  // -5, applies nothing and still returns true.
  if (mValue > 0.0f) TryApplyLogicImpact(ShieldImpact::Construct(AffectorId(), Target(), mValue, this));
  return true;
}

void Shield::Collect() {
  ContinuousImpact::Collect();
  if (mExpression != nullptr) {
    // The field is nulled before the release, so the node never holds a pointer to an expression
    // it has given back.
    ExpressionCalculator* expression = mExpression;
    mExpression = nullptr;
    expression->Release();
  }
  mValue = 0.0f;
}

// --- custom animation ----------------------------------------------------------------------

void PlayAnimation::InitConstruct(std::shared_ptr<const Common::PlayAnimationSData> staticData,
                                  IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                                  IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  // Only the animation number is kept, so the node does not need to hold on to the data. Missing
  // data gives 0.
  mAnimation = staticData != nullptr ? staticData->Animation : uint8_t(0);
}

// Returns true whatever the base start answers, and also when there is no animation to play.
bool PlayAnimation::Start(Time time, DeltaTime lifeTime) {
  (void)time;
  (void)lifeTime;
  // The unaffectable check does not hold an animation back.
  (void)ContinuousImpact::Start(true);
  if (mAnimation != 0) TryApplyLogicImpact(CustomAnimImpact::Construct(AffectorId(), Target(), mAnimation, false, this));
  return true;
}

void PlayAnimation::Collect() {
  ContinuousImpact::Collect();
  mAnimation = 0;
}

// --- forced behaviours -------------------------------------------------------------------

void ControllerSlaveBehaviour::InitConstruct(std::shared_ptr<const Common::ControllerSlaveStrategySData> staticData,
                                             IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                             IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                             IUnitProviderDData* targetProvider) {
  // The raw pointer must be taken before the move on the next line, which empties staticData. The
  // record itself does not move, so the pointer stays good for as long as mSData holds it.
  Behaviour::InitConstruct(staticData.get(), fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
}

void ControllerSlaveBehaviour::Collect() {
  // The base goes first, while the record whose raw pointer it received is still held.
  Behaviour::Collect();
  mSData.reset();
}

bool Charm::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  const float distance = mSData != nullptr ? mSData->Distance : 0.0f;
  const bool ignoreUnitSize = mSData != nullptr && mSData->IgnoreUnitSize;
  // A new strategy is made at each start, around the controller of that moment. Without data the
  // distance is 0 and unit size is not ignored.
  CreateAndApplyLogicImpact(ImpactType::Charm, std::make_shared<CharmStrategy>(Controller(), distance, ignoreUnitSize));
  return true;
}

bool Fear::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // A feared unit keeps the data's distance from its controller.
  const float distance = mSData != nullptr ? mSData->Distance : 0.0f;
  const bool ignoreUnitSize = mSData != nullptr && mSData->IgnoreUnitSize;
  CreateAndApplyLogicImpact(ImpactType::Fear, std::make_shared<FearStrategy>(Controller(), distance, ignoreUnitSize));
  return true;
}

bool Taunt::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // Needs only the controller; nothing is read from mSData, so missing data changes nothing.
  CreateAndApplyLogicImpact(ImpactType::Taunt, std::make_shared<TauntStrategy>(Controller()));
  return true;
}

void Panic::InitConstruct(std::shared_ptr<const Common::PanicStrategySData> staticData,
                          IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                          IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Behaviour::InitConstruct(staticData.get(), fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  mOrigin = Geom2d::Vector::Zero;
  FatAlgorithmContext* context = Context();
  // The else below belongs to this outer test. An id of -1 takes the target's position, whereas an
  // id of 3 whose provider yields no trajectory keeps the zero origin set above.
  if (mSData != nullptr && mSData->OriginProviderId >= 0 && context != nullptr) {
    ITrajectoryProvider* provider = context->GetDData<ITrajectoryProvider>(mSData->OriginProviderId);
    ITrajectory* trajectory = provider != nullptr ? provider->Trajectory() : nullptr;
    if (trajectory != nullptr) mOrigin = trajectory->Position();
  } else if (IUnitImpl* target = Target()) {
    // Where the target stands now, not where it will stand at the start.
    mOrigin = target->Position();
  }
}

bool Panic::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  const float radius = mSData != nullptr ? mSData->MovingZoneRadius : 0.0f;
  const float step = mSData != nullptr ? mSData->StepDistance : 0.0f;
  // Every start reuses the origin stored at construction, even if the target has moved since;
  // without data the radius and the step are 0.
  CreateAndApplyLogicImpact(ImpactType::Panic, std::make_shared<PanicStrategy>(Controller(), mOrigin, radius, step));
  return true;
}

void Panic::Collect() {
  Behaviour::Collect();
  mSData.reset();
  // Reset so that Origin() does not report the previous use's point.
  mOrigin = Geom2d::Vector::Zero;
}

}  // namespace Shared::Battle::Trusted
