#pragma once

// What carries an ability's effect from its caster to the units it reaches.
// A target dispatch moves along a trajectory from its context, stops at
// level walls when it is material, and (for the logic kinds) runs its
// action lists on the units it hits: one fixed unit at the end of its life,
// or (MultiTargetDispatches.h) every unit entering an area. A free dispatch
// runs its lists on one unit at once and ends. The world starts and ticks
// them in its dispatch lists.
//
// A dispatch never holds a unit by address: its targets are kept by entity
// id and found in the world when they are hit, so a unit that left the
// world is hit as no unit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/common/descriptions/Team.h"
#include "battle/common/movement/IMovement.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/entities/FatAlgorithms.h"

namespace Shared::Battle::Trusted {

class Trajectory;
class FunctionParamsContextHolder;
namespace Predicates {
class BasePredicate;
}

namespace Actions {

class DispatchResourceMacroaction;

// Kind 16: run per hit target (or per lost target of an area).
class TDispatchMacroaction : public ActionSet<Action> {
 public:
  void InitConstruct(std::shared_ptr<const Common::TDispatchMacroactionSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    mRecord = std::move(staticData);
    ActionSet<Action>::InitConstruct(mRecord.get(), contextProvider);
  }

 protected:
  void Collect() override {
    ActionSet<Action>::Collect();
    mRecord.reset();
  }

 private:
  std::shared_ptr<const Common::TDispatchMacroactionSData> mRecord;
};

// Kind 17: run once per period of a continuous dispatch.
class TDispatchTickMacroaction final : public TDispatchMacroaction {};

// Kind 13: the list of a free dispatch.
class FDispatchMacroaction final : public ActionSet<Action> {
 public:
  void InitConstruct(std::shared_ptr<const Common::FDispatchMacroactionSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    mRecord = std::move(staticData);
    ActionSet<Action>::InitConstruct(mRecord.get(), contextProvider);
  }

 protected:
  void Collect() override {
    ActionSet<Action>::Collect();
    mRecord.reset();
  }

 private:
  std::shared_ptr<const Common::FDispatchMacroactionSData> mRecord;
};

}  // namespace Actions

// The base of every target dispatch: trajectory, current position, level
// collision and completion.
class TDispatch : public FatAlgorithm, public virtual IListedTDispatch {
 public:
  static constexpr int32_t UseCaseNumber = FatAlgorithm::UseCaseNumber;

  void InitConstruct(std::shared_ptr<const Common::TDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& provider) override;

  // Whether the trajectory (not the node's own lifetime) decides the end.
  virtual bool LiveByTrajectory() const { return false; }
  virtual bool IsFailed();
  bool TryRemoveFromTargets(EntityId unitId) override {
    (void)unitId;
    return false;
  }
  bool IsLifeComplete() const override;

  // A geometric predicate that manages the dispatch's own trajectory marks it.
  void SetMutableTrajectoty(ITrajectory* trajectory);

  UniversalTargetProviderWrapper* CurrentPosition() const { return mCurrentPosition; }
  ITrajectory* GetTrajectory() const { return mTrajectory; }
  bool IsMutableTrajectory() const { return mIsMutableTrajectory; }
  Common::CollisionMask CollisionMask() const { return mCollisionMask; }
  Actions::DispatchResourceMacroaction* DispatchResources() const { return mDispatchResources; }


 protected:
  void Collect() override;
  bool CanStart() override;
  void Setup() override;
  void Update() override;
  void OnFailCancelDone(bool done) override;

  const Common::TDispatchSData* StaticData() const { return mStaticData.get(); }
  Common::Team CasterTeam() const;
  void CheckDone();
  void CheckMoveCollision();

 private:
  std::shared_ptr<const Common::TDispatchSData> mStaticData;
  UniversalTargetProviderWrapper* mCurrentPosition = nullptr;
  Actions::DispatchResourceMacroaction* mDispatchResources = nullptr;
  ITrajectory* mTrajectory = nullptr;
  // The same trajectory as the engine's own kind (failure, life), or null.
  Trajectory* mOwnTrajectory = nullptr;
  bool mIsMutableTrajectory = false;
  Common::CollisionMask mCollisionMask = Common::CollisionMask::None;
  Geom2d::Vector mLastPosition = Geom2d::Vector::Zero;
  bool mIsFailed = false;
};

// Kind 149: moves and shows its resources, hits nobody.
class VisualTDispatch final : public TDispatch {
 public:
  void InitConstruct(std::shared_ptr<const Common::TDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool LiveByTrajectory() const override { return true; }

 protected:
  void Collect() override;
};

// When a lingering dispatch ticks: every period from its start plus an
// offset, the first tick as soon as that moment is reached. Saturating: an
// endless offset or period never wraps into a near tick.
class DispatchTicks {
 public:
  void Start(Time start, DeltaTime period, DeltaTime offset) {
    mPeriod = period;
    mPrevTickTime = Time::CropInfinity(start, offset) - period;
  }
  // Whether a tick is due by `now`; takes it when it is.
  bool TakeDue(Time now) {
    const Time due = Time::CropInfinity(mPrevTickTime, mPeriod);
    if (due == Time::Infinity() || now < due) return false;
    mPrevTickTime = due;
    return true;
  }
  void Clear() {
    mPeriod = DeltaTime::Zero();
    mPrevTickTime = Time::Zero();
  }

 private:
  DeltaTime mPeriod;
  Time mPrevTickTime;
};

// A target dispatch that runs its action lists on the units it hits.
class LogicTDispatch : public TDispatch {
 public:
  static constexpr int32_t mUseCaseMain = TDispatch::UseCaseNumber + 1;
  static constexpr int32_t UseCaseNumber = mUseCaseMain;

  void InitConstruct(std::shared_ptr<const Common::LogicTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& provider) override;

  // The unit hit now (null: none), and its shape centre as a target.
  void SetCurrentTarget(IUnitImpl* unit);
  UnitProviderWrapper* CurrentTarget() const { return mCurrentTargetWrapper; }
  UniversalTargetProviderWrapper* CurrentTargetShapeCenter() const { return mCurrentTargeUTWrapper; }
  using ActionList = Shared::List<Actions::TDispatchMacroaction*>;
  // The per-target lists in record order (null where none was built).
  ActionList* MainActions() const { return mActions; }

 protected:
  void Collect() override;
  void Update() override;
  virtual void InvokeTickActions() {}
  // The units to hit in this update, in order (nulls allowed: a hit with
  // no unit). Each is handed to OnTargetEnumerated before its actions run,
  // and OnFinishTargetEnumeration follows the last.
  virtual void NewTargets(std::vector<IUnitImpl*>& targets) = 0;
  virtual void OnTargetEnumerated(IUnitImpl* unit) { (void)unit; }
  virtual void OnFinishTargetEnumeration() {}

  // Runs every entry (nulls skipped) with `unit` as the current target,
  // while alive unless `aliveOnly` is false; an empty list changes nothing.
  template <class TList>
  void InvokeActions(TList* actions, IUnitImpl* unit, bool aliveOnly) {
    if (actions == nullptr || actions->empty()) return;
    SetCurrentTarget(unit);
    for (size_t i = 0; i < actions->size(); ++i) {
      if ((IsAlive() || !aliveOnly) && (*actions)[i] != nullptr) (*actions)[i]->InvokeActions();
    }
  }
  // Builds one list entry per id, nulls kept so that positions match the record.
  template <class TAction>
  Shared::List<TAction*>* BuildActions(const std::optional<std::vector<AlgorithmID>>& ids) {
    auto* list = Shared::Lists<TAction*>::Allocate();
    IServerWorld* world = World();
    if (!ids || world == nullptr) return list;
    for (const AlgorithmID& id : *ids) list->push_back(AlgoFactoryOf(*world).Build<TAction>(id, *this));
    return list;
  }
  template <class TAction>
  static void ReleaseActions(Shared::List<TAction*>*& list) {
    if (list == nullptr) return;
    for (TAction* action : *list) {
      if (action != nullptr) action->Release();
    }
    Shared::Lists<TAction*>::Free(list);
    list = nullptr;
  }


 private:
  UnitProviderWrapper* mCurrentTargetWrapper = nullptr;
  UniversalTargetProviderWrapper* mCurrentTargeUTWrapper = nullptr;
  ActionList* mActions = nullptr;
  // Pushes the record's function parameters into the context; may be null.
  FunctionParamsContextHolder* mFunctionParamsHolder = nullptr;
  std::vector<IUnitImpl*> mHitScratch;
};

namespace TDispatches {

// Aimed at one unit (or at a point: no unit), hit once when its life ends.
class FixedTargetTDispatch : public LogicTDispatch {
 public:
  static constexpr int32_t UseCaseNumber = LogicTDispatch::UseCaseNumber;

  void InitConstruct(std::shared_ptr<const Common::FixedTargetTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& provider) override;

  EntityId TargetId() const { return mTargetId; }
  // The target as the world has it now; null when there is none or it left.
  IUnitImpl* Target() const;

 protected:
  void Collect() override;
  bool CanStart() override;
  void NewTargets(std::vector<IUnitImpl*>& targets) override;

 private:
  EntityId mTargetId = EntityId::Invalid;
  bool mNotIgnoreUntargetable = false;
};

// Kind 145: hits in its first update and is done.
class InstantaneousFixedTargetTDispatch final : public FixedTargetTDispatch {
 public:
  void InitConstruct(std::shared_ptr<const Common::FixedTargetTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool IsLifeComplete() const override { return true; }
};

// Kind 148: lives by its trajectory and hits when it completes.
class TargetChaseTDispatch final : public FixedTargetTDispatch {
 public:
  void InitConstruct(std::shared_ptr<const Common::FixedTargetTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool LiveByTrajectory() const override { return true; }
};

// Kind 143: lives and ticks; hits at the end of its life.
class ContiniousFixedTargetTDispatch final : public FixedTargetTDispatch {
 public:
  static constexpr int32_t mUseCaseTick = FixedTargetTDispatch::UseCaseNumber + 1;
  static constexpr int32_t UseCaseNumber = mUseCaseTick;

  void InitConstruct(std::shared_ptr<const Common::ContiniousFixedTargetTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool LiveByTrajectory() const override { return mLiveByTrajectory; }
  Shared::List<Actions::TDispatchTickMacroaction*>* TickActions() const { return mTickActions; }

 protected:
  void Collect() override;
  void InvokeTickActions() override;

 private:
  bool mLiveByTrajectory = false;
  Shared::List<Actions::TDispatchTickMacroaction*>* mTickActions = nullptr;
  DispatchTicks mTicks;
};

}  // namespace TDispatches

// Kind 27: runs its lists once on a unit of its creator's context.
class FDispatch final : public FatAlgorithm, public virtual IListedFDispatch {
 public:
  static constexpr int32_t mUseCaseMain = FatAlgorithm::UseCaseNumber + 1;

  void InitConstruct(std::shared_ptr<const Common::FDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& provider) override;

  IUnitProviderDData* Target() const { return mTarget; }
  Shared::List<Actions::FDispatchMacroaction*>* MacroActions() const { return mActions; }


 protected:
  void Collect() override;
  bool CanStart() override;
  void Update() override;

 private:
  std::shared_ptr<const Common::FDispatchSData> mStaticData;
  // The target by id: a unit that leaves the world is no target.
  UnitProviderWrapper* mTarget = nullptr;
  Predicates::BasePredicate* mPredicate = nullptr;
  Shared::List<Actions::FDispatchMacroaction*>* mActions = nullptr;
  bool mCounted = false;
};

// The factory rows of the dispatch kinds and their action sets.
void RegisterDispatchKinds();

}  // namespace Shared::Battle::Trusted
