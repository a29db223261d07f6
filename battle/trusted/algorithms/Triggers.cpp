/*
 * Matches the battle's events against a trigger's record and runs its action set for those that
 * pass. Update polls the event manager for one event type while the parent context's owner lives.
 * Each event then goes through criteria, the filling of shared data wrappers, the cause history
 * and a predicate before the actions run. The wrappers are registered in the trigger's context
 * once and refilled per event, so they describe just the event being handled. LogicEventTrigger
 * adds ability, slot and status filters, and the concrete kinds add their own tests. Collect drops
 * what InitConstruct and later lookups gathered.
 */
#include "battle/trusted/algorithms/Triggers.h"

#include <algorithm>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/events/EventManager.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

namespace {

using Common::TriggerCheckAntagonism;
using Common::TriggerCheckFlag;
using Common::TriggerSummonOwnershipFlag;

// The field is cleared before Release runs, so code reached from Release that looks at the field
// again finds null and cannot release the same object twice.
template <class T>
void ReleaseHeld(T*& field) {
  if (field == nullptr) return;
  T* held = field;
  field = nullptr;
  held->Release();
}

using Common::CheckFlag;

// Compares ids alone, so it works for units that can no longer be found in the world.
bool CheckUnitsEquality(TriggerCheckFlag flag, EntityId id1, EntityId id2) {
  if (flag == TriggerCheckFlag::Ignore) return true;
  return CheckFlag(flag, id1 == id2);
}

// A relation asked for but missing one of its units fails, whichever relation it is: Neutral with
// no caster is false, not true. Ignore passes before the units are looked at.
bool CheckAntagonism(TriggerCheckAntagonism flag, IUnitImpl* first, IUnitImpl* second) {
  if (flag == TriggerCheckAntagonism::Ignore) return true;
  if (first == nullptr || second == nullptr) return false;
  switch (flag) {
    case TriggerCheckAntagonism::Enemy: return Common::BattleTopology::IsEnemy(first->Role(), second->Role());
    case TriggerCheckAntagonism::Ally: return Common::BattleTopology::IsAlly(first->Role(), second->Role());
    case TriggerCheckAntagonism::Neutral: return Common::BattleTopology::IsNeutral(first->Role(), second->Role());
    default: return false;
  }
}

// An Unknown mask accepts even a missing unit; with a real mask a missing unit is refused.
bool CheckUnitClassType(Common::UnitClassType mask, IUnitImpl* unit) {
  if (mask == Common::UnitClassType::Unknown) return true;
  if (unit == nullptr) return false;
  return Common::UnitClassValue(mask).Matches(unit->ClassType(), false);
}

// Ownership is read from the owned unit's spawner controller, so a unit without one belongs to
// nobody and the answer is false.
bool OwnedBy(IUnitImpl* owned, IUnitImpl* owner) {
  if (owned == nullptr || owner == nullptr) return false;
  const ITrustedSpawnerController* spawner = owned->TrustedSpawnerController();
  return spawner != nullptr && spawner->SpawnOwnerId() == owner->Id();
}

// The first unit is needed only for its id, which the event carries.
template <class FirstId, class First, class Second>
bool CheckSummonOwnership(TriggerSummonOwnershipFlag flag, FirstId&& firstId, First&& first, Second&& second) {
  // The ids and units come in as callables, so a lookup happens only in the case that needs it.
  // FirstIsOwner compares the second unit's spawn owner with the first id, which works even if the
  // first unit is gone; SecondIsOwner needs both units present. Other flag values set no
  // condition.
  switch (flag) {
    case TriggerSummonOwnershipFlag::FirstIsOwner: {
      IUnitImpl* owned = second();
      if (owned == nullptr) return false;
      const ITrustedSpawnerController* spawner = owned->TrustedSpawnerController();
      return spawner != nullptr && spawner->SpawnOwnerId() == firstId();
    }
    case TriggerSummonOwnershipFlag::SecondIsOwner: return OwnedBy(first(), second());
    default: return true;
  }
}

// The constexpr branch keeps evt.Cause() from being compiled for the other event types, which
// therefore need no such method. They yield a null cause.
template <class T>
CausePtr CauseOf(const T& evt) {
  if constexpr (std::is_same_v<T, Events::KillingEvent>) {
    return evt.Cause();
  } else {
    (void)evt;
    return nullptr;
  }
}

}  // namespace

// --- TriggerUnits ----------------------------------------------------------------------------

IUnitImpl* TriggerUnits::Find(EntityId id, IUnitImpl*& slot, bool& looked) {
  // The looked flag is kept apart from the slot because null is a valid result: a unit that was
  // not found is remembered as such and not searched for again during the same event.
  if (!looked) {
    looked = true;
    slot = World != nullptr && id.IsValid() ? World->FindUnitImpl(id) : nullptr;
  }
  return slot;
}

IUnitImpl* TriggerUnits::Affector() { return Find(AffectorId, mAffector, mAffectorLooked); }
IUnitImpl* TriggerUnits::Target() { return Find(TargetId, mTarget, mTargetLooked); }

// --- TriggerAlgorithm ------------------------------------------------------------------------

void TriggerAlgorithm::InitConstruct(const Common::TriggerSData* staticData,
                                     IFatAlgorithmContextProvider& contextProvider) {
  // The base goes first, as World and Context are asked for right after it. Without a world the
  // trigger gets no id and no actions.
  FatAlgorithm::InitConstruct(staticData, contextProvider);
  IServerWorld* world = World();
  if (world != nullptr) mTriggerId = ID<ITrigger>(world->TriggerIdSource().GenNewId());
  if (FatAlgorithmContext* context = Context()) context->SetForceCloneDataSources();
  if (staticData != nullptr && staticData->Actions.IsValid() && world != nullptr) {
    mActions = AlgoFactoryOf(*world).Build<Actions::SimpleActionSet>(staticData->Actions, *this);
    DBG::Diagnostics::Assert(mActions != nullptr);
  }
  SetDashboardValue("Trigger", true);
  // Remembers that the dashboard was told about this trigger, so that Collect takes it back once
  // and does nothing for an object that never got this far.
  mCounted = true;
}

// The predicate is built here and not in InitConstruct: derived classes register their event data
// in the context only after TriggerAlgorithm::InitConstruct has returned, and a predicate may want
// to find that data.
void TriggerAlgorithm::LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) {
  FatAlgorithm::LateConstruct(parentContextProvider);
  const Common::TriggerSData* record = TriggerSData();
  IServerWorld* world = World();
  if (record != nullptr && record->Predicate.IsValid() && world != nullptr) {
    mPredicate = AlgoFactoryOf(*world).Build<Predicates::BasePredicate>(record->Predicate, *this);
  }
}

void TriggerAlgorithm::Update() {
  FatAlgorithmContext* context = Context();
  // The trigger lives as long as the algorithm that owns the parent context. A missing context,
  // parent or owner counts the same as a dead owner and cancels the trigger.
  FatAlgorithmContext* parent = context != nullptr ? context->Parent() : nullptr;
  FatAlgorithm* owner = parent != nullptr ? parent->GetOwner() : nullptr;
  if (owner != nullptr && owner->IsAlive()) {
    CheckEvents();
  } else {
    Cancel();
  }
}

// No predicate means no: a trigger whose record names none, or whose predicate could not be built,
// does not run its actions.
bool TriggerAlgorithm::ChekhPredicate() { return mPredicate != nullptr && mPredicate->Evaluate(); }

void TriggerAlgorithm::InvokeActions() {
  // The predicate is evaluated anew for each event, after ProcessEvent has filled the wrappers and
  // set the cause, so it judges the current event.
  if (mActions != nullptr && ChekhPredicate()) mActions->InvokeActions();
}

void TriggerAlgorithm::TriggerInfo(const std::string& info, bool error) const {
  // typeid on the object itself gives the concrete trigger class, not TriggerAlgorithm.
  ContextInfo(info + ". Trigger: " + Shared::TypeNameOf(typeid(*this)) + ", Id: " + std::to_string(mTriggerId.mId),
              error, true);
}

void TriggerAlgorithm::Collect() {
  if (mCounted) SetDashboardValue("Trigger", false);
  mCounted = false;
  FatAlgorithm::Collect();
  mTriggerId = ID<ITrigger>::Invalid;
  ReleaseHeld(mActions);
  ReleaseHeld(mPredicate);
}

// --- BaseEventTrigger ------------------------------------------------------------------------

template <class T>
void BaseEventTrigger<T>::InitConstruct(std::shared_ptr<const Common::BaseEventTriggerSData> staticData,
                                        IFatAlgorithmContextProvider& contextProvider) {
  // The record is stored before the base call because the base receives only a raw pointer; the
  // shared pointer held here keeps that pointer valid until Collect. After the move the parameter
  // is empty, so the member is used from here on.
  mStaticData = std::move(staticData);
  TriggerAlgorithm::InitConstruct(mStaticData.get(), contextProvider);
  mEventAffector = UnitProviderWrapper::Create();
  mEventTarget = UnitProviderWrapper::Create();
  if (mStaticData != nullptr) {
    // True when at least one of the three identity checks is in use, for example AffectorIsCaster
    // set and the other two on Ignore. KillingTrigger reads it to decide about fake kills.
    mNeedCheckUnitEquality = mStaticData->AffectorIsCaster != TriggerCheckFlag::Ignore ||
                             mStaticData->TargetIsCaster != TriggerCheckFlag::Ignore ||
                             mStaticData->AffectorIsTarget != TriggerCheckFlag::Ignore;
  }
  if (FatAlgorithmContext* context = this->Context()) {
    // The wrappers are registered while still empty; PrepareData puts the units in later. The key
    // strings are how data is told apart in the context, so the two must stay different.
    RegisterDData(*context, static_cast<IUnitProviderDData*>(mEventAffector), "5BC1E494-88CB-44E6-9A8A-CC43A3EFABE7",
                  "Logic Event: Affector UnitData", 0);
    RegisterDData(*context, static_cast<IUnitProviderDData*>(mEventTarget), "D71887B7-4FB0-40FF-8135-D8967D2F9F26",
                  "Logic Event: Target UnitData", 0);
  }
  mCauseHistory.Clear();
}

template <class T>
void BaseEventTrigger<T>::CheckEvents() {
  IServerWorld* world = this->World();
  if (world == nullptr) return;
  mCauseHistory.ClumpsOldCauses(world->GameTime());
  // Handling an event can end this trigger through its own actions, hence the check after each
  // one: the remaining events are then left alone.
  for (T* evt : world->EventManager().template Events<T>()) {
    if (evt != nullptr) ProcessEvent(*evt);
    if (!this->IsAlive()) break;
  }
}

template <class T>
void BaseEventTrigger<T>::ProcessEvent(T& evt) {
  IServerWorld* world = this->World();
  FatAlgorithmContext* context = this->Context();
  if (world == nullptr || context == nullptr) return;
  TriggerUnits units;
  units.World = world;
  IUnitProviderDData* caster = context->Caster();
  // Without a caster the id is Invalid and the unit null, so relation and class checks that
  // involve the caster fail instead of reading through null.
  units.CasterId = caster != nullptr ? caster->UnitId() : EntityId::Invalid;
  units.Caster = caster != nullptr ? caster->Unit() : nullptr;
  units.AffectorId = evt.AffectorId();
  units.TargetId = evt.TargetId();
  // The order matters. Criteria come first and reject most cheaply, PrepareData then overwrites
  // the shared wrappers, and the cause is recorded last, so an event refused earlier leaves no
  // entry in the history.
  if (!EvaluateCriteria(evt, units)) return;
  if (!PrepareData(evt)) return;
  const CausePtr cause = CauseOf(evt);
  if (!mCauseHistory.TryAddCause(cause, evt.TargetId(), world->GameTime())) return;
  // Kept so that both values can be put back after the actions. Without that, the second event of
  // a pass would build its cause on top of the first one's and inherit its owner flag.
  const CausePtr keptCause = context->Cause();
  const bool keptOwner = context->IsWorldOwnerInitiated();
  // Joins two lines of origin: this trigger acting under the context's own cause, and the cause
  // the event brought, which is null for all but killing events.
  context->SetCause(CauseStack::Construct(FatAlgorithmCause::Construct(keptCause, this->FatId(), *world), cause, *world));
  context->SetWorldOwnerInitiated(evt.IsWorldOwnerInitiated());
  this->InvokeActions();
  context->SetCause(keptCause);
  context->SetWorldOwnerInitiated(keptOwner);
}

template <class T>
bool BaseEventTrigger<T>::EvaluateCriteria(T& evt, TriggerUnits& units) {
  (void)evt;
  const Common::BaseEventTriggerSData* r = mStaticData.get();
  // A trigger without a record matches nothing. Derived criteria call this version before they
  // read their own record.
  if (r == nullptr) return false;
  // The id comparisons stand first because they need no search in the world.
  if (!CheckUnitsEquality(r->AffectorIsCaster, units.AffectorId, units.CasterId)) return false;
  if (!CheckUnitsEquality(r->TargetIsCaster, units.TargetId, units.CasterId)) return false;
  if (!CheckUnitsEquality(r->AffectorIsTarget, units.AffectorId, units.TargetId)) return false;
  // Ignore is tested here although CheckAntagonism tests it too: the arguments are evaluated
  // before the call, so units.Affector() would otherwise search the world for a check that is not
  // wanted.
  if (r->AffectorToCasterAntagonism != TriggerCheckAntagonism::Ignore &&
      !CheckAntagonism(r->AffectorToCasterAntagonism, units.Affector(), units.Caster)) {
    return false;
  }
  if (r->TargetToCasterAntagonism != TriggerCheckAntagonism::Ignore &&
      !CheckAntagonism(r->TargetToCasterAntagonism, units.Target(), units.Caster)) {
    return false;
  }
  if (r->AffectorToTargetAntagonism != TriggerCheckAntagonism::Ignore &&
      !CheckAntagonism(r->AffectorToTargetAntagonism, units.Affector(), units.Target())) {
    return false;
  }
  if (r->CasterClassType != Common::UnitClassType::Unknown && !CheckUnitClassType(r->CasterClassType, units.Caster)) {
    return false;
  }
  if (r->AffectorClassType != Common::UnitClassType::Unknown &&
      !CheckUnitClassType(r->AffectorClassType, units.Affector())) {
    return false;
  }
  if (r->TargetClassType != Common::UnitClassType::Unknown && !CheckUnitClassType(r->TargetClassType, units.Target())) {
    return false;
  }
  // Passed as callables to put off the lookups until CheckSummonOwnership knows that its flag
  // needs them.
  const auto caster = [&] { return units.Caster; };
  const auto affector = [&] { return units.Affector(); };
  const auto target = [&] { return units.Target(); };
  if (!CheckSummonOwnership(r->Affector_vs_Caster_Ownership, [&] { return units.AffectorId; }, affector, caster)) {
    return false;
  }
  if (!CheckSummonOwnership(r->Target_vs_Caster_Ownership, [&] { return units.TargetId; }, target, caster)) {
    return false;
  }
  return CheckSummonOwnership(r->Affector_vs_Target_Ownership, [&] { return units.AffectorId; }, affector, target);
}

template <class T>
bool BaseEventTrigger<T>::PrepareData(T& evt) {
  // Both units must be found in the world, even if the criteria passed on ids alone; otherwise the
  // event is dropped and the actions do not run.
  IServerWorld* world = this->World();
  if (world == nullptr) return false;
  IUnitImpl* target = world->FindUnitImpl(evt.TargetId());
  if (target == nullptr) return false;
  mEventTarget->SetUnit(target);
  IUnitImpl* affector = world->FindUnitImpl(evt.AffectorId());
  if (affector == nullptr) return false;
  mEventAffector->SetUnit(affector);
  return true;
}

template <class T>
void BaseEventTrigger<T>::Collect() {
  TriggerAlgorithm::Collect();
  mStaticData.reset();
  // InitConstruct writes this flag only when it has a record, so it is set back here for the next
  // use of the object.
  mNeedCheckUnitEquality = true;
  ReleaseHeld(mEventTarget);
  ReleaseHeld(mEventAffector);
  mCauseHistory.Clear();
}

// --- LogicEventTrigger -----------------------------------------------------------------------

template <class T>
bool LogicEventTrigger<T>::CheckAbilityFlags(int32_t abilityId) {
  const Common::LogicEventTriggerSData* r = LogicRecord();
  // With all three flags on Ignore the event passes even without an ability. As soon as one is
  // set, a negative id or an ability with no known flags is refused.
  const bool any = r->AbilityIsAttack != TriggerCheckFlag::Ignore ||
                   r->AbilityIsLastInCombo != TriggerCheckFlag::Ignore ||
                   r->AbilityIsPassive != TriggerCheckFlag::Ignore;
  if (!any) return true;
  if (abilityId < 0) return false;
  uint32_t flags = 0;
  if (!StaticDataFactory::Instance().GetAbilityFlags(abilityId, flags)) return false;
  // The enum value is a bit position, not a mask. With flags 5, a flag numbered 2 tests 4 and is
  // set, while one numbered 1 tests 2 and is not.
  const auto bit = [flags](Common::AbilityFlags flag) { return (flags & (1u << uint32_t(flag))) != 0; };
  return CheckFlag(r->AbilityIsAttack, bit(Common::AbilityFlags::Attack)) &&
         CheckFlag(r->AbilityIsLastInCombo, bit(Common::AbilityFlags::LastInCombo)) &&
         CheckFlag(r->AbilityIsPassive, bit(Common::AbilityFlags::Passive));
}

template <class T>
bool LogicEventTrigger<T>::CheckAbility(int32_t abilityId) {
  // Cleared once the record turns out to name no abilities, so later events skip the check until
  // Collect sets it again.
  if (!mNeedCheckAbility) return true;
  const Common::LogicEventTriggerSData* r = LogicRecord();
  if (!r->HasAbilityNames()) {
    mNeedCheckAbility = false;
    return true;
  }
  if (abilityId < 0 || mAbilityNotFound) return false;
  // Names are turned into ids at the first event that gets here and kept for the following ones.
  // The optional tells "not resolved yet" from a resolved list.
  if (!mAbilityIds) {
    mAbilityIds.emplace();
    mAbilityIds->reserve(r->AbilityNames->size());
    for (uint16_t nameId : *r->AbilityNames) {
      const int32_t id = StaticDataFactory::Instance().GetAbilityId(nameId);
      if (id < 0) {
        const std::string* name = Common::ResourcesHelper::Instance().GetName(nameId);
        DBG::Diagnostics::Assert(false, "Ability {0} not found", name != nullptr ? *name : std::to_string(nameId));
        // One unknown name shuts the filter for good: later events are refused above, before the
        // half-filled list could be searched. Only Collect clears this.
        mAbilityNotFound = true;
        return false;
      }
      mAbilityIds->push_back(id);
    }
  }
  return std::find(mAbilityIds->begin(), mAbilityIds->end(), abilityId) != mAbilityIds->end();
}

template <class T>
bool LogicEventTrigger<T>::CheckStatus(const T& evt) {
  if (!mNeedCheckStatus) return true;
  const Common::LogicEventTriggerSData* r = LogicRecord();
  // Nothing to filter by, so events without a status pass too, and the answer is remembered for
  // the following events.
  if (!r->HasStatusNames() && r->StatusTags == 0) {
    mNeedCheckStatus = false;
    return true;
  }
  IStatusInfo* status = evt.Status();
  if (status == nullptr) return false;
  // Tags and names are alternatives: a tag match is enough, and the name is consulted only when
  // the tags did not decide.
  if (r->StatusTags != 0 && status->HasTags(r->StatusTags)) return true;
  // Name id 0 counts as having no name and cannot match.
  if (status->NameId() == 0) return false;
  return r->HasStatusName(status->NameId());
}

template <class T>
bool LogicEventTrigger<T>::EvaluateCriteria(T& evt, TriggerUnits& units) {
  if (!BaseEventTrigger<T>::EvaluateCriteria(evt, units)) return false;
  const Common::LogicEventTriggerSData* r = LogicRecord();
  if (r == nullptr) return false;
  if (!CheckAbilityFlags(evt.AbilityId())) return false;
  // The list of slot type ids narrows a chosen slot type and is not read without one: with
  // SlotType Invalid, a list holding 3 rejects nothing. A missing or empty list accepts every id
  // of the chosen type.
  if (r->SlotType != Common::AbilitySlotType::Invalid) {
    if (evt.SlotType() != r->SlotType) return false;
    if (r->SlotTypeIds && !r->SlotTypeIds->empty() &&
        std::find(r->SlotTypeIds->begin(), r->SlotTypeIds->end(), evt.SlotTypeId()) == r->SlotTypeIds->end()) {
      return false;
    }
  }
  if (!CheckAbility(evt.AbilityId())) return false;
  return CheckStatus(evt);
}

template <class T>
void LogicEventTrigger<T>::Collect() {
  BaseEventTrigger<T>::Collect();
  // The answers and ids remembered above belong to one record, so they must be forgotten before
  // the object serves another.
  mNeedCheckAbility = true;
  mAbilityNotFound = false;
  mNeedCheckStatus = true;
  mAbilityIds.reset();
}

// --- Kinds -----------------------------------------------------------------------------------

bool CastAbilityTrigger::EvaluateCriteria(Events::CastAbilityEvent& evt, TriggerUnits& units) {
  FatAlgorithmContext* context = Context();
  // Skips the caster's own cast of the ability this context belongs to, so that the trigger does
  // not answer that cast. The same ability from another unit, or another ability from the caster,
  // still goes through the normal criteria.
  if (context != nullptr && evt.AbilityId() == context->AbilityId() && evt.AffectorId() == units.CasterId) {
    return false;
  }
  return LogicEventTrigger::EvaluateCriteria(evt, units);
}

Common::IDynamicData* ChangeHPTrigger::ChangeHPEventValue::Clone() {
  // The copy keeps the value of the moment, whereas the registered original is overwritten by the
  // next matching event.
  auto* copy = Shared::ObjectPool<ChangeHPEventValue>::Allocate();
  copy->mValue = mValue;
  return copy;
}

void ChangeHPTrigger::InitConstruct(std::shared_ptr<const Common::ChangeHPTriggerSData> staticData,
                                    IFatAlgorithmContextProvider& contextProvider) {
  LogicEventTrigger::InitConstruct(std::move(staticData), contextProvider);
  mEventValue = Shared::ObjectPool<ChangeHPEventValue>::Allocate();
  // Objects come from a pool, so the value is set explicitly before anyone can read it through the
  // context.
  mEventValue->SetValue(0);
  if (FatAlgorithmContext* context = Context()) {
    RegisterDData(*context, static_cast<Common::IDynamicData*>(mEventValue), "6A1ECCFC-86E4-4F92-8BB0-43D17D6ED9F9",
                  "ChangeHP Event: Value", 0);
  }
}

// Publishes the change with its sign turned: a ChangeHP of -25 is offered as 25, and one of 40 as
// -40. The units are prepared first, so an event that fails there leaves the earlier value in
// place.
bool ChangeHPTrigger::PrepareData(Events::ChangeHPEvent& evt) {
  if (!LogicEventTrigger::PrepareData(evt)) return false;
  // Negated in 32 bits without overflow: INT32_MIN stays itself.
  mEventValue->SetValue(static_cast<int32_t>(0u - static_cast<uint32_t>(evt.ChangeHP())));
  return true;
}

// The common criteria run first and have already refused a missing record, which is why it is read
// here without a null check.
bool ChangeHPTrigger::EvaluateCriteria(Events::ChangeHPEvent& evt, TriggerUnits& units) {
  if (!LogicEventTrigger::EvaluateCriteria(evt, units)) return false;
  const auto* r = static_cast<const Common::ChangeHPTriggerSData*>(Record());
  if (!r->AcceptsType(Common::ChangeHPType(uint8_t(evt.ChangeType())))) return false;
  if (!r->AcceptsMode(Common::ChangeHPMode(uint8_t(evt.ChangeMode())))) return false;
  if (!CheckFlag(r->IsDamage, evt.IsDamage())) return false;
  if (!CheckFlag(r->IsCritical, evt.IsCritical())) return false;
  if (!CheckFlag(r->IsAbsorbByShield, evt.IsAbsorbByShield())) return false;
  // A change of 0 that met every other condition still needs CatchZero; any other amount passes
  // whatever CatchZero says.
  return r->CatchZero || evt.ChangeHP() != 0;
}

void ChangeHPTrigger::Collect() {
  LogicEventTrigger::Collect();
  ReleaseHeld(mEventValue);
}

bool KillingTrigger::EvaluateCriteria(Events::KillingEvent& evt, TriggerUnits& units) {
  // Fake kills are considered only by triggers that tie affector, target or caster to one another
  // by id. A trigger with those three checks on Ignore sees real kills only.
  if (evt.IsFake() && !mNeedCheckUnitEquality) return false;
  return LogicEventTrigger::EvaluateCriteria(evt, units);
}

// The template bodies live in this source file, so each event type used elsewhere needs its line
// here or linking fails. LevelUpEvent and ActiveHeroChangeEvent appear only with the base
// template, as their triggers use no ability, slot or status filters.
template class BaseEventTrigger<Events::AbilitySlotActivateEvent>;
template class BaseEventTrigger<Events::ApplyStatusEvent>;
template class BaseEventTrigger<Events::CastAbilityEvent>;
template class BaseEventTrigger<Events::ChangeHPEvent>;
template class BaseEventTrigger<Events::KillingEvent>;
template class BaseEventTrigger<Events::LethalDamageEvent>;
template class BaseEventTrigger<Events::LevelUpEvent>;
template class BaseEventTrigger<Events::ActiveHeroChangeEvent>;
template class LogicEventTrigger<Events::AbilitySlotActivateEvent>;
template class LogicEventTrigger<Events::ApplyStatusEvent>;
template class LogicEventTrigger<Events::CastAbilityEvent>;
template class LogicEventTrigger<Events::ChangeHPEvent>;
template class LogicEventTrigger<Events::KillingEvent>;
template class LogicEventTrigger<Events::LethalDamageEvent>;

// --- Factory rows ----------------------------------------------------------------------------

void RegisterTriggerKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  // The number identifies the kind and must be unique among the rows. They run from 150 to 156 and
  // continue at 158.
  AlgoFactory::Register(150, "AbilitySlotActivateTrigger",
                        NodeMaker<AbilitySlotActivateTrigger, C::LogicEventTriggerSData,
                                  BaseEventTrigger<Events::AbilitySlotActivateEvent>>());
  AlgoFactory::Register(151, "ApplyStatusTrigger",
                        NodeMaker<ApplyStatusTrigger, C::LogicEventTriggerSData,
                                  BaseEventTrigger<Events::ApplyStatusEvent>>());
  AlgoFactory::Register(152, "CastAbilityTrigger",
                        NodeMaker<CastAbilityTrigger, C::LogicEventTriggerSData,
                                  BaseEventTrigger<Events::CastAbilityEvent>>());
  // This row names no base template, unlike its neighbours: ChangeHPTrigger has an InitConstruct
  // of its own that takes its larger record and registers the event value.
  AlgoFactory::Register(153, "ChangeHPTrigger", NodeMaker<ChangeHPTrigger, C::ChangeHPTriggerSData>());
  AlgoFactory::Register(154, "KillingTrigger",
                        NodeMaker<KillingTrigger, C::LogicEventTriggerSData, BaseEventTrigger<Events::KillingEvent>>());
  AlgoFactory::Register(155, "LethalDamageTrigger",
                        NodeMaker<LethalDamageTrigger, C::LogicEventTriggerSData,
                                  BaseEventTrigger<Events::LethalDamageEvent>>());
  // Uses the plain base record, so ability, slot and status conditions cannot be set for this
  // kind.
  AlgoFactory::Register(156, "LevelUpTrigger",
                        NodeMaker<LevelUpTrigger, C::BaseEventTriggerSData, BaseEventTrigger<Events::LevelUpEvent>>());
  AlgoFactory::Register(158, "ActiveHeroChangeTrigger",
                        NodeMaker<ActiveHeroChangeTrigger, C::BaseEventTriggerSData,
                                  BaseEventTrigger<Events::ActiveHeroChangeEvent>>());
}

}  // namespace Shared::Battle::Trusted
