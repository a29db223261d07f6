/*
 * Finds the units inside an area on each look, reports those that left and hands out the newcomers
 * in ranked order up to a limit. NewTargets does the selecting, but a unit becomes a known target
 * only when OnTargetEnumerated enters it in mCurTargets; the tick stored there is how the next
 * look tells who has left. InitConstruct reads the settings and must come before LateConstruct,
 * which builds the area and the priority predicates and decides from those settings whether
 * sorting is needed. The derived kinds change when the dispatch ends and add actions for ticks and
 * lost targets.
 */
#include "battle/trusted/algorithms/MultiTargetDispatches.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/GeomPredicates.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace TDispatches {

namespace {

// -1, 0 or 1, with NaN after every number and equal to itself.
int32_t CompareRank(float a, float b) {
  // A plain < is false both ways for NaN, so NaN would tie with every number and the sort would
  // lose a consistent order.
  const bool aNan = std::isnan(a);
  const bool bNan = std::isnan(b);
  if (aNan || bNan) return aNan == bNan ? 0 : (aNan ? 1 : -1);
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
void ReleaseHeld(T*& field) {
  if (field == nullptr) return;
  T* held = field;
  // Cleared before Release, so that anything Release sets off finds the field already null.
  field = nullptr;
  held->Release();
}

}  // namespace

// --- Keys and ranks --------------------------------------------------------------------------

MultiTargetTDispatch::TargetKey::TargetKey(IUnitImpl* unit) {
  // A null unit leaves the key at its defaults.
  if (unit == nullptr) return;
  mUnitId = unit->Id();
  const ITrustedUnitParams* params = unit->TrustedUnitParams();
  mGeneration = params != nullptr ? params->UnitGeneration() : 0;
  // The hash mixes both parts of the key: id 12 with generation 3 gives 12 ^ 3 = 15.
  mHash = static_cast<int32_t>(static_cast<uint32_t>(mUnitId.mId) ^ static_cast<uint32_t>(mGeneration));
}

MultiTargetTDispatch::NewTargetInfo::NewTargetInfo(IUnitImpl* unit, int32_t predicatePriority, float functionSortValue,
                                                   FunctionSortType functionSortType, float distance,
                                                   DistanceSortType distanceSortType)
    : mUnit(unit), mPredicatePriority(predicatePriority) {
  // Lower ranks come first, so any mode other than Minimum negates the value: 3 and 7 become -3
  // and -7, and 7 leads. NaN stays NaN and comes last either way.
  mFunctionPriority = functionSortType == FunctionSortType::Minimum ? functionSortValue : -functionSortValue;
  switch (distanceSortType) {
    // Distance 500 becomes 0.005 here and 0.995 under Farthest, where a unit at 2000 gets 0.98 and
    // so goes ahead. Near 1 a float has steps of about 0.00000006, so under Farthest distances a
    // few thousandths apart can tie.
    case DistanceSortType::Nearest: mDistancePriority = distance * 0.00001f; break;
    case DistanceSortType::Farthest: mDistancePriority = 1.0f - distance * 0.00001f; break;
    // Here `distance` is not a length but the random number NewTargets drew for the unit, used as
    // the rank unchanged.
    case DistanceSortType::Random: mDistancePriority = distance; break;
    case DistanceSortType::Ignore: mDistancePriority = 0.0f; break;
    default:
      Log::e("Incorrect DistanceSortType {0}", static_cast<int32_t>(distanceSortType));
      mDistancePriority = 0.0f;
      break;
  }
}

// Later ranks count only when the earlier ones tie: priority 0 with function rank 9 still precedes
// priority 1 with function rank 2. Without a sort expression every function rank is zero, so
// distance decides within a priority.
bool MultiTargetTDispatch::NewTargetInfo::operator<(const NewTargetInfo& other) const {
  if (mPredicatePriority != other.mPredicatePriority) return mPredicatePriority < other.mPredicatePriority;
  const int32_t byFunction = CompareRank(mFunctionPriority, other.mFunctionPriority);
  if (byFunction != 0) return byFunction < 0;
  return CompareRank(mDistancePriority, other.mDistancePriority) < 0;
}

void MultiTargetTDispatch::NewTargetInfo::StableSort(std::vector<NewTargetInfo>& list,
                                                      std::vector<NewTargetInfo>& scratch) {
  // std::stable_sort takes a fresh buffer on every call; this is a
  // bottom-up merge sort over runs of 8 sorted by insertion, merging
  // between the list and the scratch buffer (both keep their capacity).
  constexpr size_t RUN_LENGTH = 8;
  const size_t n = list.size();
  for (size_t start = 0; start < n; start += RUN_LENGTH) {
    const size_t end = std::min(n, start + RUN_LENGTH);
    for (size_t i = start + 1; i < end; ++i) {
      // The strict comparison stops at an equal neighbour, so equal entries keep their order
      // within a run.
      for (size_t j = i; j > start && list[j] < list[j - 1]; --j) std::swap(list[j], list[j - 1]);
    }
  }
  // Twenty entries start as runs of 8, 8 and 4. Width 8 merges the first two into 16 and copies
  // the 4, which has an empty partner; width 16 merges those into 20, and width 32 ends the loop.
  for (size_t width = RUN_LENGTH; width < n; width *= 2) {
    scratch.clear();
    for (size_t start = 0; start < n; start += 2 * width) {
      const size_t middle = std::min(n, start + width);
      const size_t end = std::min(n, start + 2 * width);
      // std::merge takes from the first run on ties: stable.
      std::merge(list.begin() + std::ptrdiff_t(start), list.begin() + std::ptrdiff_t(middle),
                 list.begin() + std::ptrdiff_t(middle), list.begin() + std::ptrdiff_t(end), std::back_inserter(scratch));
    }
    // The swap leaves the result of each pass in `list`, where the next pass and the caller read
    // it.
    list.swap(scratch);
  }
}

// --- MultiTargetTDispatch --------------------------------------------------------------------

void MultiTargetTDispatch::InitConstruct(std::shared_ptr<const Common::MultiTargetTDispatchSData> staticData,
                                         IFatAlgorithmContextProvider& contextProvider) {
  // Taken before the move, which leaves staticData empty. The reads below rely on the base keeping
  // the record alive.
  const Common::MultiTargetTDispatchSData* record = staticData.get();
  LogicTDispatch::InitConstruct(std::move(staticData), contextProvider);
  // Created ahead of the record check, so the slot exists even without a record.
  mNoTargetsSlot = CreateSlotSignalPair(Common::SlotSignalName::NoTargets, this, ActionCustom, true, false);
  FatAlgorithmContext* context = Context();
  if (record == nullptr) return;
  if (context != nullptr && record->OnNoTargetsAction.IsValid()) {
    mNoTargetsSlot->InitActions(*context, record->OnNoTargetsAction);
  }
  mMaxUnitsCount = RuneParameterTrusted::Evaluate(record->MaxUnitsCount, *this, 0);
  mTargetUnitsFound = 0;
  mNotIgnoreUnaffectableAndFlying = record->NotIgnoreUnaffectableAndFlying;
  mTargetsDistanceSortType = record->TargetsDistanceSort;
  mTargetsSortFunctionType = record->TargetsSortFunctionType;
  if (context != nullptr && record->TargetsSortFunctionId.IsValid()) {
    mTargetsSortExpression = ExpressionCalculator::Create(*context, record->TargetsSortFunctionId);
  }
}

void MultiTargetTDispatch::LateConstruct(IFatAlgorithmContextProvider& provider) {
  LogicTDispatch::LateConstruct(provider);
  const auto* record = static_cast<const Common::MultiTargetTDispatchSData*>(StaticData());
  IServerWorld* world = World();
  if (record == nullptr || world == nullptr) return;
  AlgoFactory& factory = AlgoFactoryOf(*world);
  if (record->PriorityPredicates) {
    for (const AlgorithmID& id : *record->PriorityPredicates) {
      // A null result is stored as well, because the index in this list is the priority and must
      // match the place in the record; NewTargets skips the nulls.
      mPriorityPredicates.push_back(factory.Build<Predicates::BasePredicate>(id, *this));
    }
  }
  // With at most one predicate, distance ignored and no expression, all newcomers rank equal and a
  // stable sort would change nothing, so the area's order is kept without sorting.
  mArrangeTargets = mPriorityPredicates.size() > 1 || mTargetsDistanceSortType != DistanceSortType::Ignore ||
                    mTargetsSortExpression != nullptr;
  mGeomPredicate = factory.Build<Predicates::GeomPredicates::BaseGeomPredicate>(record->GeomPredicate, *this);
  if (mGeomPredicate == nullptr) {
    // No area: nobody can ever be inside.
    if (IsActive()) FailConstruct("MultiTargetTDispatch without geometric predicate");
    return;
  }
  // OnFailCancelDone clears this display record again when the dispatch ends.
  mGeomPredicate->CreateLogicInformer(ID<IAlgorithmId>::Invalid);
}

float MultiTargetTDispatch::SortValue(IUnitImpl* unit) {
  if (mTargetsSortExpression == nullptr) return 0.0f;
  float value = 0.0f;
  // A failed evaluation is reported but does not exclude the unit; it competes with the value 0.
  if (!mTargetsSortExpression->Evaluate(unit, value)) {
    ContextInfo("Fail evaluate targets sort expression", true, false);
    return 0.0f;
  }
  return value;
}

// Works in three steps: walk the units inside, stamping known targets and collecting newcomers;
// report known targets whose stamp is old; then sort and cut the newcomers. Only the chosen units
// reach `targets`, and they are not entered in mCurTargets here.
void MultiTargetTDispatch::NewTargets(std::vector<IUnitImpl*>& targets) {
  IServerWorld* world = World();
  if (world == nullptr || mGeomPredicate == nullptr) return;
  const ID<Common::LogicTick> tick = world->TickId();
  mInside.clear();
  // The flag is inverted: while it is off, the area is asked to leave corpses out and the loop
  // below also drops unaffectable and flying units.
  mGeomPredicate->EnumerateUnits(!mNotIgnoreUnaffectableAndFlying, mInside);
  bool haveOrigin = false;
  Geom2d::Vector origin;
  for (IUnitImpl* unit : mInside) {
    if (unit == nullptr) continue;
    const Battle::IUnitParams* params = unit->UnitParams();
    if (!mNotIgnoreUnaffectableAndFlying && params != nullptr && (params->Unaffectable() || params->InTheSky())) {
      continue;
    }
    // Evaluate takes no unit, so the one being tested has to be the current target before the
    // predicates run.
    SetCurrentTarget(unit);
    // The first predicate that holds gives the priority: if the second and third of three hold, it
    // is 1. When none holds, or the list is empty, it stays -1 and the unit is skipped.
    int32_t priority = -1;
    for (size_t i = 0; i < mPriorityPredicates.size(); ++i) {
      if (mPriorityPredicates[i] != nullptr && mPriorityPredicates[i]->Evaluate()) {
        priority = static_cast<int32_t>(i);
        break;
      }
    }
    // This comes before the stamping below, so a known target that no longer meets any predicate
    // counts as lost even while it stands inside the area.
    if (priority < 0) continue;
    const TargetKey key(unit);
    // A known target only has its tick refreshed; it is not handed out again and uses up no more
    // of the limit.
    if (ID<Common::LogicTick>* seen = mCurTargets.TryGet(key)) {
      *seen = tick;
      continue;
    }
    // Unless re-entering is on, a target once lost is not taken again while its key stays in
    // mPrevTargets.
    if (!mUseReEnterTargets && mPrevTargets.ContainsKey(key)) continue;
    const float sortValue = SortValue(unit);
    float distance = 0.0f;
    switch (mTargetsDistanceSortType) {
      case DistanceSortType::Nearest:
      case DistanceSortType::Farthest:
        // The origin is worked out at most once per look, and only when a newcomer needs it.
        if (!haveOrigin) {
          origin = CurrentPosition()->Target().Position(*world);
          haveOrigin = true;
        }
        distance = (unit->Position() - origin).Magnitude();
        break;
      case DistanceSortType::Random: {
        // One number is drawn per newcomer that passed the checks above. Moving the draw ahead of
        // them would change how many numbers are taken from the world's generator.
        Common::IRandomShared* random = world->Random();
        distance = random != nullptr ? static_cast<float>(random->NextDouble()) : 0.0f;
        break;
      }
      default: break;
    }
    mTargetsToAdd.emplace_back(unit, priority, sortValue, mTargetsSortFunctionType, distance,
                               mTargetsDistanceSortType);
  }
  mInside.clear();
  SetCurrentTarget(nullptr);

  // Who was inside before and was not seen now is lost.
  for (const auto& entry : mCurTargets) {
    // Keys are gathered first and removed afterwards, so the map does not change while it is being
    // walked.
    if (entry.second != tick) mTargetsToRemove.push_back(entry.first);
  }
  for (const TargetKey& key : mTargetsToRemove) {
    IUnitImpl* unit = world->FindUnitImpl(key.UnitId());
    // A unit the world no longer has gets no OnTargetLost call, but its key is still moved out of
    // the current targets below.
    if (unit != nullptr) {
      SetCurrentTarget(unit);
      OnTargetLost(unit);
      SetCurrentTarget(nullptr);
    }
    mCurTargets.Remove(key);
    if (!mUseReEnterTargets) {
      mPrevTargets.Set(key, true);
      mPrevTargetsIds.Set(key.UnitId(), true);
    }
  }
  mTargetsToRemove.clear();

  if (mArrangeTargets) NewTargetInfo::StableSort(mTargetsToAdd, mSortScratch);
  int32_t n = static_cast<int32_t>(mTargetsToAdd.size());
  // With a maximum of 5, 3 already found and 4 newcomers, n becomes 2. The other two are not
  // remembered and compete again on the next look. A maximum of zero or less puts no cap on the
  // look.
  if (mMaxUnitsCount > 0) n = std::min(n, mMaxUnitsCount - mTargetUnitsFound);
  n = std::max(n, 0);
  // Counts units handed out over the whole life of the dispatch; losing a target does not free its
  // place.
  mTargetUnitsFound += n;
  for (int32_t i = 0; i < n; ++i) targets.push_back(mTargetsToAdd[static_cast<size_t>(i)].Unit());
  mTargetsToAdd.clear();
}

void MultiTargetTDispatch::OnTargetEnumerated(IUnitImpl* unit) {
  SetCurrentTarget(unit);
  IServerWorld* world = World();
  // Stamped with the current tick, so the unit is reported lost only if a look in a later tick
  // fails to see it.
  if (unit != nullptr && world != nullptr) mCurTargets.Set(TargetKey(unit), world->TickId());
}

void MultiTargetTDispatch::OnFinishTargetEnumeration() {
  SetCurrentTarget(nullptr);
  // A maximum of 5 ends the dispatch once five units are found. Zero ends it after the first
  // enumeration, since 0 >= 0, and a negative maximum never ends it here.
  if (mMaxUnitsCount >= 0 && mTargetUnitsFound >= mMaxUnitsCount) Done();
}

// Matches by id alone, whatever the generation. The removal neither calls OnTargetLost nor records
// the unit in mPrevTargets, so if it is still inside, the next look can take it as a newcomer and
// count it towards the limit again.
bool MultiTargetTDispatch::TryRemoveFromTargets(EntityId unitId) {
  if (!IsAlive()) return false;
  for (const auto& entry : mCurTargets) {
    if (entry.first.UnitId() == unitId) {
      // Copied because `entry` refers into the map that Remove changes; returning at once also
      // avoids continuing the walk after the removal.
      const TargetKey key = entry.first;
      mCurTargets.Remove(key);
      return true;
    }
  }
  return false;
}

void MultiTargetTDispatch::NoTargetsInvoke() { InvokeSlot(mNoTargetsSlot); }

void MultiTargetTDispatch::OnFailCancelDone(bool done) {
  // Judged at the end of the dispatch, however it ends: the slot fires only if no unit was handed
  // out during its whole life.
  if (mTargetUnitsFound == 0) NoTargetsInvoke();
  if (mGeomPredicate != nullptr) mGeomPredicate->CLearLogicInformer();
  LogicTDispatch::OnFailCancelDone(done);
}

void MultiTargetTDispatch::Collect() {
  LogicTDispatch::Collect();
  // The slot went with the fat algorithm's own.
  mNoTargetsSlot = nullptr;
  mTargetsDistanceSortType = DistanceSortType::Ignore;
  mMaxUnitsCount = 0;
  mTargetUnitsFound = 0;
  mUseReEnterTargets = false;
  mNotIgnoreUnaffectableAndFlying = false;
  mArrangeTargets = false;
  mPrevTargets.Clear();
  mPrevTargetsIds.Clear();
  mCurTargets.Clear();
  mTargetsToAdd.clear();
  mTargetsToRemove.clear();
  mInside.clear();
  // The nodes built in LateConstruct are held by this dispatch, so their references are given back
  // here before the object can be used again.
  ReleaseHeld(mGeomPredicate);
  for (Predicates::BasePredicate*& predicate : mPriorityPredicates) ReleaseHeld(predicate);
  mPriorityPredicates.clear();
  Shared::Collectable::Free(mTargetsSortExpression);
  mTargetsSortFunctionType = FunctionSortType::Minimum;
}

// --- Kinds -----------------------------------------------------------------------------------

void InstantaneousMultiTargetTDispatch::Update() {
  MultiTargetTDispatch::Update();
  // Ends after a single update whether or not it found anybody; an empty look still reaches the
  // no-targets slot through OnFailCancelDone.
  Done();
}

void SkillShotTDispatch::InitConstruct(std::shared_ptr<const Common::MultiTargetTDispatchSData> staticData,
                                       IFatAlgorithmContextProvider& contextProvider) {
  MultiTargetTDispatch::InitConstruct(std::move(staticData), contextProvider);
  if (FatAlgorithmContext* context = Context()) {
    RegisterDData(*context, GetLifeTimeProvider(), "F00E6806-8A77-4254-B6F4-AF4A7260D5D4", "TDispatch Life Time", 0);
  }
}

void ContiniousMultiTargetTDispatch::InitConstruct(
    std::shared_ptr<const Common::ContiniousMultiTargetTDispatchSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  const Common::ContiniousMultiTargetTDispatchSData* record = staticData.get();
  MultiTargetTDispatch::InitConstruct(std::move(staticData), contextProvider);
  if (record == nullptr) return;
  mLiveByTrajectory = record->LiveByTrajectory;
  // With LiveByTrajectory the record's LifeTime is not evaluated and the life stays as the base
  // set it.
  if (!mLiveByTrajectory) SetLifeTime(RuneParameterTrusted::Evaluate(record->LifeTime, *this, 0));
  mUseReEnterTargets = record->UseReEnterTargets;
  mLostTargetsOnTerminate = record->LostTargetsOnTerminate;
  mTickOnlyForTargets = record->TickOnlyForTargets;
  mTickActions = BuildActions<Actions::TDispatchTickMacroaction>(record->TickActionsList);
  mTargetLostActions = BuildActions<Actions::TDispatchMacroaction>(record->TargetLostActionsList);
  const DeltaTime period = RuneParameterTrusted::Evaluate(record->TickTime, *this, 0);
  // The schedule counts from the dispatch's own start time, with the record's offset for the first
  // tick.
  mTicks.Start(StartTime(), period, RuneParameterTrusted::Evaluate(record->TickTimeStartOffset, *this, 0));
  if (FatAlgorithmContext* context = Context()) {
    RegisterDData(*context, GetLifeTimeProvider(), "B7B7C725-85D7-44E0-A3F8-C3F90101DDDF", "TDispatch Life Time", 0);
  }
}

void ContiniousMultiTargetTDispatch::TickActions(IUnitImpl* unit, bool aliveOnly) {
  InvokeActions(mTickActions, unit, aliveOnly);
}

void ContiniousMultiTargetTDispatch::InvokeTickActions() {
  IServerWorld* world = World();
  if (world == nullptr || !mTicks.TakeDue(world->TickStart())) return;
  // In this mode the actions run once per due tick with no unit, however many targets are inside;
  // otherwise they run for the targets one by one.
  if (!mTickOnlyForTargets) {
    TickActions(nullptr, true);
    return;
  }
  if (mTickActions == nullptr || mTickActions->empty()) return;
  ProcessTargets(
      [this](IUnitImpl* unit, bool aliveOnly) {
        TickActions(unit, aliveOnly);
        // Cleared after each unit, so the last one does not remain the current target when the
        // pass is over.
        SetCurrentTarget(nullptr);
      },
      true);
}

void ContiniousMultiTargetTDispatch::OnTargetLost(IUnitImpl* unit) {
  // NewTargets calls this with the lost unit already set as the current target and its key still
  // in mCurTargets.
  if (IsAlive()) InvokeActions(mTargetLostActions, unit, true);
}

void ContiniousMultiTargetTDispatch::OnFailCancelDone(bool done) {
  // Runs ahead of the base's ending, so the lost actions come before the no-targets slot and the
  // clearing of the display record.
  if (mLostTargetsOnTerminate && mTargetLostActions != nullptr && !mTargetLostActions->empty()) {
    ProcessTargets([this](IUnitImpl* unit, bool aliveOnly) { InvokeActions(mTargetLostActions, unit, aliveOnly); },
                   false);
  }
  MultiTargetTDispatch::OnFailCancelDone(done);
}

void ContiniousMultiTargetTDispatch::Collect() {
  // The base also resets mUseReEnterTargets, although this class is the one that sets it.
  MultiTargetTDispatch::Collect();
  mLiveByTrajectory = false;
  mLostTargetsOnTerminate = false;
  mTickOnlyForTargets = false;
  mTicks.Clear();
  ReleaseActions(mTickActions);
  ReleaseActions(mTargetLostActions);
}

}  // namespace TDispatches

void RegisterMultiTargetDispatchKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(144, "TDispatches.ContiniousMultiTargetTDispatch",
                        NodeMaker<TDispatches::ContiniousMultiTargetTDispatch, C::ContiniousMultiTargetTDispatchSData>());
  AlgoFactory::Register(146, "TDispatches.InstantaneousMultiTargetTDispatch",
                        NodeMaker<TDispatches::InstantaneousMultiTargetTDispatch,
                                  C::InstantaneousMultiTargetTDispatchSData, TDispatches::MultiTargetTDispatch>());
  AlgoFactory::Register(147, "TDispatches.SkillShotTDispatch",
                        NodeMaker<TDispatches::SkillShotTDispatch, C::SkillShotTDispatchSData>());
  // Registered along with the dispatches because LateConstruct builds its area node through the
  // same factory.
  Predicates::GeomPredicates::RegisterGeomPredicateKinds();
}

}  // namespace Shared::Battle::Trusted
