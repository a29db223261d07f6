#pragma once

// The leaves of algorithm trees and the sets that run them. An action does
// one thing when invoked, guarded by its own predicate; an action set keeps
// an ordered list of actions (built on its first run) and runs them in
// record order. The slot action set is the list of one slot signal of a
// fat algorithm, and names the signals the slot listens to.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "core/TypeName.h"
#include "core/pools/Lists.h"

namespace Shared::Battle::Trusted {

class FatAlgorithm;
class VariableModifier;
namespace Predicates {
class BasePredicate;
}

// The world's algorithm factory.
AlgoFactory& AlgoFactoryOf(IServerWorld& world);

namespace Actions {

using Common::ActionSData;
using Common::ActionSetSData;

class Action : public Algorithm {
 public:
  void InitConstruct(const ActionSData* staticData, IFatAlgorithmContextProvider& contextProvider);
  // True when the action did its work.
  virtual bool Invoke() { return EvaluatePredicate(); }

  // Builds the predicate on first use; no predicate holds.
  bool EvaluatePredicate();
  void ReleasePredicate();
  IServerWorld* World() const { return mWorld; }
  IFatAlgorithmContextProvider* ParentContextProvider() const { return mParentContextProvider; }

 protected:
  void Collect() override;

 private:
  AlgorithmID mPredicateId = AlgorithmID::Invalid;
  Predicates::BasePredicate* mPredicate = nullptr;
  IServerWorld* mWorld = nullptr;
  IFatAlgorithmContextProvider* mParentContextProvider = nullptr;
};

template <class TAction>
class IAlgorithmConstructor {
 public:
  virtual ~IAlgorithmConstructor() = default;
  virtual TAction* CreateAction(AlgorithmID actionId) = 0;
};

// What the sets share, whatever their action type.
class ActionSetBase : public Algorithm {
 public:
  IFatAlgorithmContextProvider* ContextProvider() const { return mContextProvider; }

 protected:
  // "Can't create action of type [{0}, {1}]. Ability '{2}', Context owner '{3}'"
  void ReportMissingAction(const std::string& actionType, AlgorithmID id) const;

  IFatAlgorithmContextProvider* mContextProvider = nullptr;
};

template <class TAction>
class ActionSet : public ActionSetBase, public IAlgorithmConstructor<TAction> {
 public:
  void InitConstruct(const ActionSetSData* staticData, IFatAlgorithmContextProvider& contextProvider) {
    mStaticData = staticData;
    mContextProvider = &contextProvider;
    mAlgorithmConstructor = this;
  }
  void SetExternalAlgorithmConstructor(IAlgorithmConstructor<TAction>* constructor) {
    if (constructor != nullptr) mAlgorithmConstructor = constructor;
  }

  TAction* CreateAction(AlgorithmID actionId) override {
    if (mContextProvider == nullptr) return nullptr;
    FatAlgorithmContext* context = mContextProvider->DDataContext();
    if (context == nullptr || context->World() == nullptr) return nullptr;
    return AlgoFactoryOf(*context->World()).template Build<TAction>(actionId, *mContextProvider);
  }
  virtual void InvokeActions() {
    FillActions();
    ProcessActions();
  }
  virtual void ProcessActions() { InvokeActionsInternal(); }

  int32_t ActionsCount() const { return mActions != nullptr ? static_cast<int32_t>(mActions->size()) : 0; }
  TAction* ActionAt(int32_t index) const { return (*mActions)[static_cast<size_t>(index)]; }

 protected:
  void FillActions() {
    if (mActions != nullptr) return;
    mActions = Shared::Lists<TAction*>::Allocate();
    if (mStaticData == nullptr || !mStaticData->Actions) return;
    for (const AlgorithmID& id : *mStaticData->Actions) {
      TAction* action = mAlgorithmConstructor != nullptr ? mAlgorithmConstructor->CreateAction(id) : nullptr;
      if (action != nullptr) {
        mActions->push_back(action);
      } else {
        ReportMissingAction(Shared::TypeName<TAction>(), id);
      }
    }
  }
  void InvokeActionsInternal() {
    if (mActions == nullptr) return;
    const size_t count = mActions->size();
    for (size_t i = 0; i < count && i < mActions->size(); ++i) (void)(*mActions)[i]->Invoke();
  }
  // Actions added by hand (debug sets).
  void AppendAction(TAction* action) {
    if (mActions == nullptr) mActions = Shared::Lists<TAction*>::Allocate();
    mActions->push_back(action);
  }
  void Collect() override {
    if (mActions != nullptr) {
      for (TAction* action : *mActions) action->Release();
      Shared::Lists<TAction*>::Free(mActions);
    }
    mActions = nullptr;
    mStaticData = nullptr;
    mContextProvider = nullptr;
    mAlgorithmConstructor = nullptr;
  }

  const ActionSetSData* mStaticData = nullptr;
  Shared::List<TAction*>* mActions = nullptr;
  IAlgorithmConstructor<TAction>* mAlgorithmConstructor = nullptr;
};

// Kind 14: the list of a trigger algorithm.
class SimpleActionSet final : public ActionSet<Action> {
 public:
  void InitConstruct(std::shared_ptr<const ActionSetSData> staticData, IFatAlgorithmContextProvider& contextProvider) {
    mRecord = std::move(staticData);
    ActionSet<Action>::InitConstruct(mRecord.get(), contextProvider);
  }

 protected:
  void Collect() override {
    ActionSet<Action>::Collect();
    mRecord.reset();
  }

 private:
  std::shared_ptr<const ActionSetSData> mRecord;
};

// Kind 15: the list of one slot signal.
class SlotActionSet : public ActionSet<Action> {
 public:
  using SlotInfo = Common::SlotActionSetSData::SlotInfo;
  void InitConstruct(std::shared_ptr<const Common::SlotActionSetSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    mSData = std::move(staticData);
    ActionSet<Action>::InitConstruct(mSData.get(), contextProvider);
  }
  // The owner's signals the slot listens to.
  const std::optional<std::vector<std::optional<std::string>>>* InputOwnSignals() const {
    return mSData ? &mSData->OwnListeningSignals : nullptr;
  }
  // The children's signals (fat id, slot name) the slot listens to.
  const std::optional<std::vector<std::unique_ptr<SlotInfo>>>* InputFatChildsSignals() const {
    return mSData ? &mSData->Slots : nullptr;
  }

 protected:
  void Collect() override {
    ActionSet<Action>::Collect();
    mSData.reset();
  }

 private:
  std::shared_ptr<const Common::SlotActionSetSData> mSData;
};

// A slot action set filled by hand (self-tests); made directly.
class DebugSlotActionSet final : public SlotActionSet {
 public:
  DebugSlotActionSet() { MakeFakeCollected(); }
  ~DebugSlotActionSet() override;
  // Asserts "Can't add action" for null; takes the action over.
  void AddAction(Action* action);
  void Release() override;
};

// Runs a callback (self-tests); made directly.
class DebugAction final : public Action {
 public:
  explicit DebugAction(std::function<void()> callback = {}) {
    MakeFakeCollected();
    Add(std::move(callback));
  }
  void Add(std::function<void()> callback);
  bool Invoke() override;
  void Release() override { delete this; }

 private:
  std::vector<std::function<void()>> mAction;
};

// Kind 4: cancels the owner's descendants of one fat id, and optionally the
// owner.
class CancelFatAlgorithm final : public Action {
 public:
  void InitConstruct(std::shared_ptr<const Common::CancelFatAlgorithmSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Invoke() override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::CancelFatAlgorithmSData> mStaticData;
  FatAlgorithm* mOwner = nullptr;
};

// Kind 9: fires the owner's slots of a name.
class InvokeSlot final : public Action {
 public:
  void InitConstruct(std::shared_ptr<const Common::InvokeSlotSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Invoke() override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::InvokeSlotSData> mStaticData;
  FatAlgorithm* mOwner = nullptr;
};

// Kind 10: writes a log line.
class LogMessage final : public Action {
 public:
  void InitConstruct(std::shared_ptr<const Common::LogMessageSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Invoke() override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::LogMessageSData> mStaticData;
};

// Kind 11: applies a variable modification.
class VariableModifierAction final : public Action {
 public:
  void InitConstruct(std::shared_ptr<const Common::VariableModifierActionSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Invoke() override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::VariableModifierActionSData> mStaticData;
  VariableModifier* mVariableModifier = nullptr;
};

// The base of the creators: makes the new node's context under the
// provider it was built with, and is the provider the new node is built
// with (its context is the new one, held only during the call).
class CreateFatAlgorithm : public Action, public IFatAlgorithmContextProvider {
 public:
  // Creations nested inside one another on this thread beyond this (a
  // start that creates its own kind) stop with an error line.
  static constexpr int32_t MAX_NESTED_CREATIONS = 32;

  void InitConstruct(std::shared_ptr<const Common::CreateFatAlgorithmSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Invoke() override;

  FatAlgorithmContext* DDataContext() override { return mContext; }
  IFatAlgorithmContextProvider& ContextProvider() { return *this; }
  void ClearContext() { mContext = nullptr; }

 protected:
  // The owner is not dying and the predicate holds.
  bool CanCreate();
  // The new node's context under the provider.
  bool CreateContext(IFatAlgorithmContextProvider& parentProvider);
  // The node of `id` built with this action as its provider; the context
  // is the node's from here on (released when no node was built).
  FatAlgorithm* BuildInContext(AlgorithmID id);
  // A built node that is not to run: ended, finished and released.
  static void Discard(FatAlgorithm* node);
  // The new node: built under the new context's parent, handed to `add`;
  // the context then belongs to the node.
  template <class TListed>
  bool CreateAndAdd(bool (IServerWorld::*add)(TListed*));
  void Collect() override;

  std::shared_ptr<const Common::CreateFatAlgorithmSData> mStaticData;
  FatAlgorithmContext* mContext = nullptr;
};

// Kind 7: a target dispatch handed to the world.
class CreateTDispatch final : public CreateFatAlgorithm {
 public:
  bool Invoke() override;
};

// Kind 5: a free dispatch handed to the world.
class CreateFDispatch final : public CreateFatAlgorithm {
 public:
  bool Invoke() override;
};

// Kind 8: a trigger handed to the world's trigger set.
class CreateTrigger final : public CreateFatAlgorithm {
 public:
  bool Invoke() override;
};

// Kind 18: an action set whose members are trigger creators only (an
// ability's triggers on its first update, a status's when it activates
// them).
class TriggerMacroaction final : public ActionSet<CreateTrigger> {
 public:
  void InitConstruct(std::shared_ptr<const ActionSetSData> staticData, IFatAlgorithmContextProvider& contextProvider) {
    mRecord = std::move(staticData);
    ActionSet<CreateTrigger>::InitConstruct(mRecord.get(), contextProvider);
  }

 protected:
  void Collect() override {
    ActionSet<CreateTrigger>::Collect();
    mRecord.reset();
  }

 private:
  std::shared_ptr<const ActionSetSData> mRecord;
};

// Kind 6: creates a status on its target, or prolongs the one there; a
// stackable status is built under a root stub, so that it outlives the
// cast.
class CreateStatus final : public CreateFatAlgorithm {
 public:
  bool Invoke() override;

 protected:
  void Collect() override;

 private:
  void TryCreateStatus();

  std::shared_ptr<const Common::BaseStatusSData> mStatusSData;
};

// Kind 12: runs its list on a schedule (start offset, period, run count),
// spending casts of the ability's slot per run and capping runs per tick.
class AbilityMacroaction final : public ActionSet<Action> {
 public:
  static constexpr int32_t mMaxRunCicles = 50;

  void InitConstruct(std::shared_ptr<const Common::AbilityMacroactionSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void ProcessActions() override;
  // The start offset divided by the attack speed; the first due time again.
  void SpeedupOffset(float attackSpeed);

  DeltaTime Period() const { return mPeriod; }
  DeltaTime StartOffset() const { return mStartOffset; }
  Time GetNextCycleTime() const { return mPrevTickTime + mPeriod; }
  int32_t GetRunsLeft() const { return mRunCount - mRuns; }
  int32_t GetRunsPassed() const { return mRuns; }
  bool TryStartNewCycle() const { return mRunCount < 0 || mRuns < mRunCount; }
  bool IsForcedSinglePerTick() const { return mForceSingleRunPerTick; }

 protected:
  void Collect() override;

 private:
  void PrecalcStartTimer();
  bool ConsumeSlotCast();
  bool EvaluateRunPredicate();

  std::shared_ptr<const Common::AbilityMacroactionSData> mRecord;
  int32_t mRunCount = 0;
  Predicates::BasePredicate* mPredicate = nullptr;
  DeltaTime mPeriod;
  DeltaTime mStartOffset;
  Time mPrevTickTime;
  const Battle::IWorldView* mWorldView = nullptr;
  int32_t mRuns = 0;
  bool mForceSingleRunPerTick = true;
  int32_t mConsumeSlotCastCount = 0;
};

}  // namespace Actions
}  // namespace Shared::Battle::Trusted
