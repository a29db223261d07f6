#pragma once

// Event-driven rules: a trigger watches one event type of the world's bus
// and, for every event of the tick that passes its criteria, publishes the
// event's units (and for health changes the amount), puts the event's
// cause on its context and runs its actions. It lives while the owner of
// its parent context is alive and cancels itself once that owner is not.
// An event whose cause it already accepted within 10 s of game time is
// dropped; events without a cause always pass.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/sync/CauseHistory.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/entities/FatAlgorithms.h"
#include "battle/trusted/events/BattleEvents.h"

namespace Shared::Battle::Trusted {

namespace Predicates {
class BasePredicate;
}

class TriggerAlgorithm : public FatAlgorithm, public ITrigger {
 public:
  static constexpr int32_t mUseCaseTrigger = FatAlgorithm::UseCaseNumber + 1;
  static constexpr int32_t UseCaseNumber = mUseCaseTrigger;

  void InitConstruct(const Common::TriggerSData* staticData, IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) override;

  // ITrigger, through the fat algorithm.
  int32_t Id() const override { return mTriggerId.mId; }
  bool IsDead() const override { return FatAlgorithm::IsDead(); }
  bool Start() override { return FatAlgorithm::Start(); }
  void Tick() override { FatAlgorithm::Tick(); }
  void Cancel() override { FatAlgorithm::Cancel(); }
  void Release() override { FatAlgorithm::Release(); }

  // "{0}. Trigger: {1}, Id: {2}" through the context report, timestamped.
  void TriggerInfo(const std::string& info, bool error) const override;
  bool ChekhPredicate();
  virtual const Common::TriggerSData* TriggerSData() const = 0;

 protected:
  void Update() override;
  virtual void CheckEvents() = 0;
  void InvokeActions();
  void Collect() override;

 private:
  ID<ITrigger> mTriggerId = ID<ITrigger>::Invalid;
  Actions::SimpleActionSet* mActions = nullptr;
  Predicates::BasePredicate* mPredicate = nullptr;
  bool mCounted = false;
};

// The units of one evaluation, each looked up once.
struct TriggerUnits {
  IServerWorld* World = nullptr;
  EntityId CasterId = EntityId::Invalid;
  EntityId AffectorId = EntityId::Invalid;
  EntityId TargetId = EntityId::Invalid;
  IUnitImpl* Caster = nullptr;
  IUnitImpl* Affector();
  IUnitImpl* Target();

 private:
  IUnitImpl* Find(EntityId id, IUnitImpl*& slot, bool& looked);
  IUnitImpl* mAffector = nullptr;
  IUnitImpl* mTarget = nullptr;
  bool mAffectorLooked = false;
  bool mTargetLooked = false;
};

template <class T>
class BaseEventTrigger : public TriggerAlgorithm {
 public:
  static constexpr DeltaTime CAUSE_WINDOW = DeltaTime(10000);

  void InitConstruct(std::shared_ptr<const Common::BaseEventTriggerSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  const Common::TriggerSData* TriggerSData() const override { return mStaticData.get(); }
  UnitProviderWrapper* EventAffector() const { return mEventAffector; }
  UnitProviderWrapper* EventTarget() const { return mEventTarget; }

 protected:
  void CheckEvents() override;
  virtual bool PrepareData(T& evt);
  virtual bool EvaluateCriteria(T& evt, TriggerUnits& units);
  void ProcessEvent(T& evt);
  void Collect() override;

  const Common::BaseEventTriggerSData* Record() const { return mStaticData.get(); }
  bool mNeedCheckUnitEquality = true;

 private:
  std::shared_ptr<const Common::BaseEventTriggerSData> mStaticData;
  UnitProviderWrapper* mEventAffector = nullptr;
  UnitProviderWrapper* mEventTarget = nullptr;
  Common::CauseHistory<EntityId> mCauseHistory{CAUSE_WINDOW};
};

template <class T>
class LogicEventTrigger : public BaseEventTrigger<T> {
 protected:
  bool EvaluateCriteria(T& evt, TriggerUnits& units) override;
  void Collect() override;
  const Common::LogicEventTriggerSData* LogicRecord() const {
    return static_cast<const Common::LogicEventTriggerSData*>(this->Record());
  }

  bool mNeedCheckAbility = true;
  bool mAbilityNotFound = false;
  std::optional<std::vector<int32_t>> mAbilityIds;
  bool mNeedCheckStatus = true;

 private:
  bool CheckAbilityFlags(int32_t abilityId);
  bool CheckAbility(int32_t abilityId);
  bool CheckStatus(const T& evt);
};

// Kind 150.
class AbilitySlotActivateTrigger final : public LogicEventTrigger<Events::AbilitySlotActivateEvent> {
 public:
  AbilitySlotActivateTrigger() { mNeedCheckStatus = false; }

 protected:
  void Collect() override {
    LogicEventTrigger::Collect();
    mNeedCheckStatus = false;
  }
};
// Kind 151.
class ApplyStatusTrigger final : public LogicEventTrigger<Events::ApplyStatusEvent> {};
// Kind 152: not for its own ability cast by its own caster.
class CastAbilityTrigger final : public LogicEventTrigger<Events::CastAbilityEvent> {
 public:
  CastAbilityTrigger() { mNeedCheckStatus = false; }

 protected:
  bool EvaluateCriteria(Events::CastAbilityEvent& evt, TriggerUnits& units) override;
  void Collect() override {
    LogicEventTrigger::Collect();
    mNeedCheckStatus = false;
  }
};
// Kind 153: publishes the amount healed (the negated change).
class ChangeHPTrigger final : public LogicEventTrigger<Events::ChangeHPEvent> {
 public:
  class ChangeHPEventValue final : public Shared::MultyRefCollectable, public Common::IDynamicData {
   public:
    int32_t Value() const { return mValue; }
    void SetValue(int32_t value) { mValue = value; }
    IDynamicData* Clone() override;
    void AddRef() override { Shared::MultyRefCollectable::AddRef(); }
    void Release() override { Shared::MultyRefCollectable::Release(); }

   protected:
    void Collect() override { mValue = 0; }

   private:
    int32_t mValue = 0;
  };

  void InitConstruct(std::shared_ptr<const Common::ChangeHPTriggerSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  ChangeHPEventValue* EventValue() const { return mEventValue; }

 protected:
  bool PrepareData(Events::ChangeHPEvent& evt) override;
  bool EvaluateCriteria(Events::ChangeHPEvent& evt, TriggerUnits& units) override;
  void Collect() override;

 private:
  ChangeHPEventValue* mEventValue = nullptr;
};
// Kind 154: a fake kill only when the record compares units.
class KillingTrigger final : public LogicEventTrigger<Events::KillingEvent> {
 protected:
  bool EvaluateCriteria(Events::KillingEvent& evt, TriggerUnits& units) override;
};
// Kind 155.
class LethalDamageTrigger final : public LogicEventTrigger<Events::LethalDamageEvent> {};
// Kind 156.
class LevelUpTrigger final : public BaseEventTrigger<Events::LevelUpEvent> {};
// Kind 158.
class ActiveHeroChangeTrigger final : public BaseEventTrigger<Events::ActiveHeroChangeEvent> {};

// The factory rows of the trigger kinds.
void RegisterTriggerKinds();

}  // namespace Shared::Battle::Trusted
