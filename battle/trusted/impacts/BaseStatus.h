#pragma once

// A lasting effect an ability puts on one unit: a fat algorithm that keeps
// its impact holders running on the target for a lifetime (shortened by
// tenacity for control from enemies), stacks and prolongs by the four rules
// of its flag word, sits in the target's status set so that dispels, death
// and revival find it, and raises an apply event at set-up and at every
// prolongation. Its description (StatusInfo) and stacking state are shared
// by reference with its holders, events and the other peers.
//
// Units are held by id through providers: a caster or target that leaves
// the world mid-status is simply no longer found.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "core/pools/Lists.h"

namespace Shared::Battle::Trusted {

class IImpactHolder;
class StatusSchedule;
class UnitProviderWrapper;
namespace Actions {
class TriggerMacroaction;
class UnitResourceMacroaction;
}  // namespace Actions

class BaseStatus : public FatAlgorithm,
                   public virtual IListedStatus,
                   public IStatusControl,
                   private ILifeEndWatcher {
 public:
  using StatusInfo = Trusted::StatusInfo;
  using StatusStackableState = Trusted::StatusStackableState;

  static constexpr int32_t mUseCaseTrigger = FatAlgorithm::UseCaseNumber + 1;
  static constexpr int32_t UseCaseNumber = mUseCaseTrigger;

  // The keys of what a status offers its own context.
  static constexpr const char* TargetKey = "BFEC5721-DCB0-4380-BA22-DD22542790F4";
  static constexpr const char* LifeTimeKey = "F56DFA0D-F0B8-4C58-A16E-DD94AB8E9AC9";

  BaseStatus() = default;

  void InitConstruct(std::shared_ptr<const Common::BaseStatusSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) override;

  // A status whose construction failed goes to its end at once.
  bool Start() override;

  // IListedStatus
  EntityId Target() const override;
  void SetStatusId(Common::AlgorithmID algorithmId) override;

  // IStatusControl
  IStatusInfo* Info() const override { return mStatusInfo; }
  EntityId AffectorId() const override;
  PlayerRole AffectorRole() const override { return mAffectorRole; }
  uint16_t NameId() const override { return FatAlgorithm::NameId(); }
  bool HasTags(uint32_t tags) const override { return (Flags() & tags) != 0; }
  bool HasTag(StatusFlags tag) const override { return (Flags() & (1u << uint32_t(tag))) != 0; }
  Common::AlgorithmID AlgorithmId() const override;
  int32_t SharedStatusId() const override;
  StatusId GetStatusId() const override;
  bool IsAlwaysAlive() const override { return HasTag(StatusFlags::AlwaysAlive); }
  bool IsUndispellable() const override { return HasTag(StatusFlags::Undispellable); }
  bool IsStackable() const override { return mStackableState != nullptr && mStackableState->IsStackable(); }
  uint8_t CurStackCount() const override {
    return mStackableState != nullptr ? mStackableState->CurStackCount() : 0;
  }
  using FatAlgorithm::GetVariable;
  bool GetVariable(const std::string& name, float& value) const override;
  // The end kept beside the status (its life tells it when the end moves).
  bool IsLifeComplete() const override;
  void Prolongate() override;
  void DecreaseStackCount(int32_t count) override;
  void TryInvokeCustomSlot(const std::string& signal) override { FatAlgorithm::TryInvokeCustomSlot(signal); }
  void Cancel() override { FatAlgorithm::Cancel(); }
  void RestartStatusEffects() override;

  // Explicit resolution of what two bases name alike.
  bool IsAlive() const override { return FatAlgorithm::IsAlive(); }
  std::string Name() const override { return FatAlgorithm::Name(); }

  bool IsControl() const { return HasTag(StatusFlags::Control); }
  bool IsMove() const { return HasTag(StatusFlags::Move); }
  bool IsNoAggro() const { return HasTag(StatusFlags::NoAggro); }
  bool IsApplyOnUnaffectable() const { return HasTag(StatusFlags::ApplyOnUnaffectable); }
  bool IsIgnoreStatusImmunity() const { return HasTag(StatusFlags::IgnoreStatusImmunity); }
  IUnitImpl* Affector() const;
  IUnitImpl* TargetUnit() const;
  StatusStackableState* StackableState() const { return mStackableState; }
  StatusInfo* GetStatusInfo() const { return mStatusInfo; }
  const Common::BaseStatusSData* StaticData() const { return mStaticData.get(); }
  // The key the target's status set holds it under; invalid unregistered.
  StatusId StatusInstanceId() const { return mStatusInstanceId; }
  int32_t HoldersCount() const { return mImpactsHolders != nullptr ? int32_t(mImpactsHolders->size()) : 0; }
  IImpactHolder* Holder(int32_t index) const { return (*mImpactsHolders)[size_t(index)]; }

 protected:
  void Collect() override;
  bool CanStart() override;
  void Setup() override;
  void Update() override;
  void OnFailCancelDone(bool done) override;

  // The duration through the tenacity rule, then the status's lifetime
  // (the info's too).
  void SetStatusLifeTime(DeltaTime duration);
  DeltaTime ApplyTenacity(DeltaTime duration) const;
  // Null holders are reported and not added.
  void AddImpactHolder(IImpactHolder* holder);
  void RemoveImpactHolder(IImpactHolder* holder);
  void ActualizeHoldersStack();
  IUnitProviderDData* AffectorProvider() const;
  IUnitProviderDData* TargetProvider() const;
  IServerWorld* StatusWorld() const { return mWorld; }

 private:
  friend class StatusSchedule;

  // ILifeEndWatcher: a resting status has its world's pass compare the new end.
  void LifeEndMoved() override;
  // The tick start from which the world's pass must visit it again; the
  // earliest time for a status that is not resting.
  Time RestUntil() const {
    if (!mQuiet || !FatAlgorithm::IsAlive()) return Time(INT32_MIN);
    return mQuietUntil < mLifeEnd ? mQuietUntil : mLifeEnd;
  }

  uint32_t Flags() const { return mStaticData != nullptr ? mStaticData->Flags : 0; }
  bool SelectLifeTime(DeltaTime& duration);
  // The end of the lifetime under the stack rule: true when it ends.
  bool DoneStack();
  void RestartLifeTime();
  void UpdateResourceState();
  void RaiseApplyEvent();
  // After an update: whether the coming ticks may skip the update until
  // the earliest time a holder's cycle is due.
  // `timed`: the update ran only the holders that were due (the others'
  // due times still stand unless the status was woken meanwhile).
  void UpdateQuiet(bool timed);
  void Wake();

  // What the world's pass and an update woken by the clock read, side by
  // side at the head of the status's own fields.
  IServerWorld* mWorld = nullptr;
  Shared::List<IImpactHolder*>* mImpactsHolders = nullptr;
  Actions::UnitResourceMacroaction* mResources = nullptr;
  // Until mQuietUntil an update would change nothing but the lifetime's end.
  bool mQuiet = false;
  // While quiet, each holder's own due time (for statuses of at most
  // TIMED_HOLDERS holders), so that an update the clock wakes runs only the
  // due holders; forgotten by any wake.
  bool mHolderDueKnown = false;
  bool mTriggersActivated = false;
  // A plain status whose holders are all plain impact holders.
  bool mPlainHolders = true;
  Time mQuietUntil = Time::Zero();
  // The life's end as the life last told it.
  Time mLifeEnd = Time::Zero();
  static constexpr size_t TIMED_HOLDERS = 4;
  Time mHolderDue[TIMED_HOLDERS] = {};
  // While the due times are known: the holders as the list held them then
  // (the list is unchanged until a wake), so that a clock-woken update
  // reads neither the list nor the holders that are not due.
  uint8_t mHolderCount = 0;
  IImpactHolder* mHolderAt[TIMED_HOLDERS] = {};
  // Its row in the world's pass that skips it while it rests (a hint: the
  // row moves when statuses before it leave).
  uint32_t mScheduleRow = 0;

  std::shared_ptr<const Common::BaseStatusSData> mStaticData;
  UnitProviderWrapper* mAffector = nullptr;
  UnitProviderWrapper* mTarget = nullptr;
  Actions::TriggerMacroaction* mTriggers = nullptr;
  StatusStackableState* mStackableState = nullptr;
  StatusInfo* mStatusInfo = nullptr;
  StatusId mStatusInstanceId = StatusId::Invalid;
  // Kept from construction: the set entry is removed with the role it was
  // added with, even once the affector has left.
  PlayerRole mAffectorRole = PlayerRole::InvalidRole;
  bool mCounted = false;
  // The world's pass that skips it while it rests.
  StatusSchedule* mSchedule = nullptr;
};

// Rows 141 and 142 of the algorithm factory (kept by its test reset), and
// the casting-state impacts of abilities; once.
void RegisterStatusKinds();
// Abilities put their casters into the casting state with AbilityCast and
// play their cast animation with CustomAnimImpact.
void InstallCastStateImpacts();

}  // namespace Shared::Battle::Trusted
