#pragma once

// Dispatches that hit every unit entering an area: a geometric predicate
// says who is inside now, priority predicates filter and rank them, and
// each unit is hit once when it enters (up to a cap over the dispatch's
// life). A unit that leaves is lost and, unless re-entry is allowed, may
// not be hit again; a revived unit (a new generation) is a new unit.
//
// Targets are keyed by (unit id, generation) and found in the world by id
// whenever they are acted on; the current targets are visited in the
// insertion order of their dictionary, the same on every peer. Ranking is
// a stable sort with a total order (NaN after every number), and the
// random distance order draws once per candidate, in candidate order.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/trusted/algorithms/Dispatches.h"
#include "core/collections/HashDictionary.h"

namespace Shared::Battle::Trusted {

class ExpressionCalculator;
namespace Predicates::GeomPredicates {
class BaseGeomPredicate;
}

namespace TDispatches {

using Common::DistanceSortType;
using Common::FunctionSortType;

class MultiTargetTDispatch : public LogicTDispatch {
 public:
  static constexpr int32_t mUseCaseNoTargets = LogicTDispatch::UseCaseNumber + 1;
  static constexpr int32_t UseCaseNumber = mUseCaseNoTargets;

  // A unit as this dispatch met it: equal when the id and the generation are.
  class TargetKey {
   public:
    TargetKey() = default;
    explicit TargetKey(IUnitImpl* unit);
    EntityId UnitId() const { return mUnitId; }
    int32_t Generation() const { return mGeneration; }
    int32_t Hash() const { return mHash; }
    bool operator==(const TargetKey& other) const {
      return mUnitId == other.mUnitId && mGeneration == other.mGeneration;
    }

   private:
    EntityId mUnitId = EntityId::Invalid;
    int32_t mGeneration = 0;
    int32_t mHash = 0;
  };
  template <class T>
  struct EqualityComparer {
    size_t operator()(const T& key) const { return static_cast<uint32_t>(key.Hash()); }
  };

  // A candidate with its ranks; ordered by predicate priority, then the
  // formula rank, then the distance rank, each ascending.
  class NewTargetInfo {
   public:
    NewTargetInfo(IUnitImpl* unit, int32_t predicatePriority, float functionSortValue, FunctionSortType functionSortType,
                  float distance, DistanceSortType distanceSortType);
    IUnitImpl* Unit() const { return mUnit; }
    int32_t PredicatePriority() const { return mPredicatePriority; }
    float FunctionPriority() const { return mFunctionPriority; }
    float DistancePriority() const { return mDistancePriority; }
    // A total order: a NaN rank sorts after every number.
    bool operator<(const NewTargetInfo& other) const;
    // Sorts `list` stably (equal ranks keep their order, so every peer
    // hands out the same units), with `scratch` as the merge buffer: once
    // both have grown to the largest list, nothing is allocated.
    static void StableSort(std::vector<NewTargetInfo>& list, std::vector<NewTargetInfo>& scratch);

   private:
    IUnitImpl* mUnit = nullptr;
    int32_t mPredicatePriority = 0;
    float mFunctionPriority = 0.0f;
    float mDistancePriority = 0.0f;
  };

  void InitConstruct(std::shared_ptr<const Common::MultiTargetTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& provider) override;

  // A destroyed unit leaves the current targets without lost-target actions.
  bool TryRemoveFromTargets(EntityId unitId) override;
  bool IsPrevTarget(EntityId id) const { return mPrevTargetsIds.ContainsKey(id); }
  // Each current target the world still has, in dictionary order.
  template <class F>
  void ProcessTargets(F&& processor, bool aliveOnly);
  void NoTargetsInvoke();

  int32_t MaxUnitsCount() const { return mMaxUnitsCount; }
  int32_t TargetUnitsFound() const { return mTargetUnitsFound; }
  int32_t CurrentTargetsCount() const { return mCurTargets.Count(); }
  Predicates::GeomPredicates::BaseGeomPredicate* GeomPredicate() const { return mGeomPredicate; }

 protected:
  virtual void OnTargetLost(IUnitImpl* unit) { (void)unit; }
  void NewTargets(std::vector<IUnitImpl*>& targets) override;
  void OnTargetEnumerated(IUnitImpl* unit) override;
  void OnFinishTargetEnumeration() override;
  void OnFailCancelDone(bool done) override;
  void Collect() override;

  bool mUseReEnterTargets = false;

 private:
  // The formula rank of a candidate: 0 without a formula or when it fails.
  float SortValue(IUnitImpl* unit);

  std::vector<Predicates::BasePredicate*> mPriorityPredicates;
  Predicates::GeomPredicates::BaseGeomPredicate* mGeomPredicate = nullptr;
  int32_t mMaxUnitsCount = 0;
  int32_t mTargetUnitsFound = 0;
  bool mNotIgnoreUnaffectableAndFlying = false;
  bool mArrangeTargets = false;
  DistanceSortType mTargetsDistanceSortType = DistanceSortType::Ignore;
  ExpressionCalculator* mTargetsSortExpression = nullptr;
  FunctionSortType mTargetsSortFunctionType = FunctionSortType::Minimum;
  Shared::HashDictionary<TargetKey, bool, EqualityComparer<TargetKey>> mPrevTargets;
  Shared::HashDictionary<EntityId, bool> mPrevTargetsIds;
  Shared::HashDictionary<TargetKey, ID<Common::LogicTick>, EqualityComparer<TargetKey>> mCurTargets;
  std::vector<NewTargetInfo> mTargetsToAdd;
  std::vector<NewTargetInfo> mSortScratch;
  std::vector<TargetKey> mTargetsToRemove;
  std::vector<IUnitImpl*> mInside;
  std::vector<EntityId> mProcessScratch;
  SlotSignalInfo* mNoTargetsSlot = nullptr;
};

// Kind 146: one look in the first update, then done.
class InstantaneousMultiTargetTDispatch final : public MultiTargetTDispatch {
 protected:
  void Update() override;
};

// Kind 147: lives by its trajectory and hits what it passes.
class SkillShotTDispatch final : public MultiTargetTDispatch {
 public:
  void InitConstruct(std::shared_ptr<const Common::MultiTargetTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool LiveByTrajectory() const override { return true; }
};

// Kind 144: a lingering area with ticks and lost-target actions.
class ContiniousMultiTargetTDispatch final : public MultiTargetTDispatch {
 public:
  static constexpr int32_t mUseCaseTargetLost = MultiTargetTDispatch::UseCaseNumber + 1;
  static constexpr int32_t mUseCaseTick = mUseCaseTargetLost + 1;
  static constexpr int32_t UseCaseNumber = mUseCaseTick;

  void InitConstruct(std::shared_ptr<const Common::ContiniousMultiTargetTDispatchSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool LiveByTrajectory() const override { return mLiveByTrajectory; }
  Shared::List<Actions::TDispatchTickMacroaction*>* TickActionsList() const { return mTickActions; }
  Shared::List<Actions::TDispatchMacroaction*>* TargetLostActions() const { return mTargetLostActions; }

 protected:
  void InvokeTickActions() override;
  void OnTargetLost(IUnitImpl* unit) override;
  void OnFailCancelDone(bool done) override;
  void Collect() override;

 private:
  void TickActions(IUnitImpl* unit, bool aliveOnly);

  bool mLiveByTrajectory = false;
  bool mLostTargetsOnTerminate = false;
  bool mTickOnlyForTargets = false;
  Shared::List<Actions::TDispatchMacroaction*>* mTargetLostActions = nullptr;
  Shared::List<Actions::TDispatchTickMacroaction*>* mTickActions = nullptr;
  DispatchTicks mTicks;
};

template <class F>
void MultiTargetTDispatch::ProcessTargets(F&& processor, bool aliveOnly) {
  IServerWorld* world = World();
  if (world == nullptr) return;
  // A snapshot: actions may change the targets while they run.
  mProcessScratch.clear();
  for (const auto& entry : mCurTargets) mProcessScratch.push_back(entry.first.UnitId());
  for (const EntityId id : mProcessScratch) {
    if (IUnitImpl* unit = world->FindUnitImpl(id)) processor(unit, aliveOnly);
  }
  mProcessScratch.clear();
}

}  // namespace TDispatches

// The factory rows of the many-target kinds.
void RegisterMultiTargetDispatchKinds();

}  // namespace Shared::Battle::Trusted
