#pragma once

// The long-lived node of an algorithm tree: a life state machine, a context
// with its dynamic data, a lifetime, named slot signals through which nodes
// are wired to each other and run their action sets, and the children that
// must finish before the node may die. Abilities, root stubs, triggers,
// dispatches and statuses are fat algorithms; the world ticks each of them
// once per abilities step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/slots/SlotSignals.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/LifeTimeProvider.h"
#include "battle/trusted/entities/FatAlgorithms.h"

namespace Shared::Battle::Trusted {

namespace Actions {
class SlotActionSet;
}

using Common::FatAlgorithmId;
using Common::FatAlgorithmSData;

enum class LifeState : int32_t { NewBorn = 0, Setup = 1, Alive = 2, ReadyToDie = 3, AtDeathDoor = 4, Dead = 5 };

// A slot signal of a fat algorithm that can also run a slot action set.
class SlotSignalInfo final : public Common::SlotSignalData {
 public:
  SlotSignalInfo() = default;
  // A default signal lives outside the pools (marked collected); any other
  // comes from the pool.
  static SlotSignalInfo* CreateSlotSignalInfo(Common::SlotSignalUnit* unit, std::string name, Common::SlotAction worker,
                                              bool oneTimeMode, bool isDefault);

  void InitActions(FatAlgorithmContext& context, AlgorithmID slotActionSet);
  Actions::SlotActionSet* CustomAction() const { return mCustomAction; }

  void ConnectOwnSignals() override;
  bool ConnectIfRequired(Common::FatAlgorithmId fatId, Common::SlotSignalUnit* ssu) override;
  void InvokeActions(Common::Signal* sender) override;
  bool Destroy() override;

 protected:
  void Collect() override;

 private:
  Actions::SlotActionSet* mCustomAction = nullptr;
};

class FatAlgorithm : public Algorithm,
                     public virtual IListedAlgorithm,
                     public IFatAlgorithmContextProvider,
                     public IDynamicData,
                     public Common::ISSUnitOwner,
                     public Common::ISlotSignalAction {
 public:
  // The use cases at which a fat algorithm runs configured actions.
  static constexpr int32_t mUseCaseStart = 0;
  static constexpr int32_t mUseCaseDone = 1;
  static constexpr int32_t mUseCaseFail = 2;
  static constexpr int32_t mUseCaseCancel = 3;
  static constexpr int32_t mUseCaseFinish = 4;
  static constexpr int32_t UseCaseNumber = 4;

  // The action numbers of the built-in slots.
  static constexpr int32_t ActionFail = 0;
  static constexpr int32_t ActionCancel = 1;
  static constexpr int32_t ActionDone = 2;
  static constexpr int32_t ActionFinish = 3;
  static constexpr int32_t ActionFinishCollector = 4;
  static constexpr int32_t ActionCustom = 5;

  FatAlgorithm(const FatAlgorithm&) = delete;
  FatAlgorithm& operator=(const FatAlgorithm&) = delete;
  ~FatAlgorithm() override;

  // Context, lifetime, id and slots from the record; `contextProvider`'s
  // context is the one made for this node.
  void InitConstruct(const FatAlgorithmSData* staticData, IFatAlgorithmContextProvider& contextProvider);
  // The part that binds context, lifetime and instance id.
  void Construct(IFatAlgorithmContextProvider& contextProvider);
  // After registration with the parent: connects the node's input slots.
  virtual void LateConstruct(IFatAlgorithmContextProvider& parentContextProvider);

  // IListedAlgorithm
  bool Start() override;
  void Tick() override;
  bool IsDead() const override { return mLifeState == LifeState::Dead; }
  bool IsAlive() const override { return mLifeState == LifeState::Alive; }
  bool CanInvokeSlots() const override { return mLifeState < LifeState::AtDeathDoor; }
  void Done() override { EndWith(mDoneSlot); }
  void Failed() { EndWith(mFailSlot); }
  void Cancel() override { EndWith(mCancelSlot); }
  // Cancels the whole subtree, deepest first.
  void Terminate() override;
  void TryInvokeCustomSlot(const std::string& signal) override;
  // The name of its name id, or its class's simple name without one.
  std::string Name() const override;

  bool IsNewBorn() const { return mLifeState == LifeState::NewBorn; }
  bool AtDeathDoor() const { return mLifeState == LifeState::AtDeathDoor; }
  bool IsDieingOrDead() const { return mLifeState >= LifeState::AtDeathDoor; }
  bool IsActive() const { return mLifeState < LifeState::ReadyToDie; }
  LifeState State() const { return mLifeState; }

  // Another named slot on the node's unit.
  SlotSignalInfo* CreateSlotSignalPair(std::string name, Common::ISlotSignalAction* worker, int32_t actionId,
                                       bool oneTimeMode, bool isDefault);
  Common::SlotSignalUnit& SlotUnit() { return mSlotSignalUnit; }

  // Children.
  void OnCreateFatChild(FatAlgorithm* child);
  int32_t ChieldsCount() const { return static_cast<int32_t>(mChildren.size()); }
  FatAlgorithm* Child(int32_t index) const { return mChildren[static_cast<size_t>(index)]; }
  // Depth first: every descendant of that fat id, appended to `list`.
  void FillChilds(std::vector<FatAlgorithm*>& list, FatAlgorithmId fatId) const;
  void TerminateChieldren();
  int32_t SlotsLeftBeforeFinish() const { return mSlotsLeftBeforeFinish; }

  // Lifetime.
  void SetLifeTime(DeltaTime lifeTime) { mLifeTimeProvider->SetLifeTime(lifeTime); }
  Time StartTime() const { return mLifeTimeProvider->Start(); }
  DeltaTime LifeTime() const { return mLifeTimeProvider->LifeTime(); }
  DeltaTime Age() const { return mLifeTimeProvider->Age(); }
  virtual bool IsLifeComplete() const { return mLifeTimeProvider->IsComplete(); }
  LifeTimeProvider* GetLifeTimeProvider() const { return mLifeTimeProvider; }

  // Whether the root's variables hold an integer of that name.
  virtual bool GetVariable(const std::string& variableName, int32_t& value) const;

  FatAlgorithmContext* Context() const { return mFatAlgorithmContext; }
  FatAlgorithmContext* DDataContext() override { return mFatAlgorithmContext; }
  IFatAlgorithmContextProvider& ContextProvider() { return *this; }
  FatAlgorithmId FatId() const { return mFatId; }
  ID<IAlgorithmId> InstanceId() const { return mInstanceId; }
  uint16_t NameId() const { return mNameId; }
  IServerWorld* World() const { return mFatAlgorithmContext != nullptr ? mFatAlgorithmContext->World() : nullptr; }

  // Reporting: one line "Katastrofa!!!" (error) or "Attention!" (warning)
  // with the node, its ability, caster, primal target and variables.
  void FailConstruct(const std::string& info);
  void ContextInfo(const std::string& info, bool katastrofa, bool needTimestamp = false) const;
  std::string ContextInfoText(const std::string& info, bool katastrofa, bool needTimestamp) const;
  void SetDashboardValue(const char* tag, bool add) const;

  // IDynamicData: a fat algorithm is never copied.
  IDynamicData* Clone() override { return nullptr; }
  void AddRef() override { Algorithm::AddRef(); }
  void Release() override { Algorithm::Release(); }

  // ISlotSignalAction: the worker of the built-in and custom slots.
  void Invoke(int32_t actionId, Common::Slot* receiver, Common::Signal* sender) override;

 protected:
  FatAlgorithm();
  void Collect() override;

  virtual bool CanStart() { return true; }
  virtual void InitStartTime();
  virtual void Setup() { TryMakeSetup(); }
  virtual void Update() = 0;
  virtual void OnFailCancelDone(bool done) { (void)done; }

  void SetNameId(uint16_t nameId) { mNameId = nameId; }
  bool TryMakeSetup();
  bool TryMakeAlive();
  void ProcessAlive();
  // NewBorn, Setup or Alive to ReadyToDie without firing anything.
  bool ReadyToDie();
  void ProcessReadyToDie();
  void MakeDead();
  void StartSlot() { InvokeSlot(mStartSlot); }
  void InvokeSlot(SlotSignalInfo* slot);

 private:
  void EndWith(SlotSignalInfo* slot);
  void OnDone();
  void OnFail();
  void OnCancel();
  void FinishCollector(Common::Slot* receiver, Common::Signal* sender);
  void RunActions(SlotSignalInfo* slot, Common::Signal* sender);

  ID<IAlgorithmId> mInstanceId = ID<IAlgorithmId>::Invalid;
  uint16_t mNameId = 0;
  FatAlgorithmContext* mFatAlgorithmContext = nullptr;
  LifeState mLifeState = LifeState::Dead;
  FatAlgorithmId mFatId = FatAlgorithmId::Invalid;
  std::vector<FatAlgorithm*> mChildren;
  Common::SlotSignalUnit mSlotSignalUnit;
  SlotSignalInfo* mFinishCollector = nullptr;
  SlotSignalInfo* mStartSlot = nullptr;
  SlotSignalInfo* mDoneSlot = nullptr;
  SlotSignalInfo* mFailSlot = nullptr;
  SlotSignalInfo* mCancelSlot = nullptr;
  SlotSignalInfo* mFinishSlot = nullptr;
  int32_t mSlotsLeftBeforeFinish = 0;
  LifeTimeProvider* mLifeTimeProvider = nullptr;
};

}  // namespace Shared::Battle::Trusted
