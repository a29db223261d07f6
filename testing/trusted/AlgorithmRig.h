#pragma once

// Test support of the algorithm engine: an "algorithms.bytes" written from
// records built in code and installed as the thread's data, value records
// holding one rune value, a trusted world to build contexts and nodes in,
// and a fat algorithm kind of the tests' own (under the row of statuses,
// which the engine does not fill) whose updates a test scripts. No test
// framework here.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/debug/IDashboard.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/algorithms/RootStub.h"
#include "battle/trusted/algorithms/TrajectoryDataSources.h"
#include "battle/trusted/entities/FatAlgorithms.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Testing::Trusted {

using Shared::Battle::Common::AlgorithmID;
using Shared::Battle::Trusted::AlgoFactory;
using Shared::Battle::Trusted::FatAlgorithm;
using Shared::Battle::Trusted::FatAlgorithmContext;
using Shared::Battle::Trusted::IFatAlgorithmContextProvider;
using Shared::Battle::Trusted::StaticDataFactory;

// Records by type id, written as one file and installed on demand.
class AlgorithmData {
 public:
  // The record under its type id's data table; its id.
  template <class T>
  AlgorithmID Add(int32_t typeId, T& record) {
    const auto* row = Shared::Battle::Common::StaticDataTypes::Instance().Find(typeId);
    return mFile.Add(typeId, row != nullptr ? row->DataTypeId : 0, record);
  }
  Testing::AbilityData::AlgorithmsFile& File() { return mFile; }
  // Installs the file as the algorithms data of every thread.
  void Install() {
    StaticDataFactory::SetDataProvider(
        std::make_shared<const Shared::Battle::Common::BlobDataProvider>(mFile.Bytes()));
  }
  static void Uninstall() {
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
  }

 private:
  Testing::AbilityData::AlgorithmsFile mFile;
};

// Value evaluators of one rune value: no formula, no unit.
inline std::unique_ptr<Shared::Battle::Common::FloatValueEvaluatorSData> Number(float value) {
  auto record = std::make_unique<Shared::Battle::Common::FloatValueEvaluatorSData>();
  record->FunctionId = Shared::Battle::Common::CompiledFunctionId::Invalid;
  record->Value = Testing::AbilityData::Rune<Shared::Battle::Common::FloatRuneStaticData>({value});
  return record;
}
inline std::unique_ptr<Shared::Battle::Common::DeltaTimeValueEvaluatorSData> Duration(Shared::DeltaTime value) {
  auto record = std::make_unique<Shared::Battle::Common::DeltaTimeValueEvaluatorSData>();
  record->FunctionId = Shared::Battle::Common::CompiledFunctionId::Invalid;
  record->Value = Testing::AbilityData::Rune<Shared::Battle::Common::DeltaTimeRuneStaticData>({value});
  return record;
}
inline std::unique_ptr<Shared::Battle::Common::DeltaTimeValueEvaluatorSData> Duration(int32_t ms) {
  return Duration(Shared::DeltaTime(ms));
}

// The holder of an instant impact that acts once, at once, changing health
// (physical, direct) by the ability's compiled function `formula`; its id.
inline AlgorithmID AddInstantHealthChange(AlgorithmData& data, Shared::Battle::Common::CompiledFunctionId formula,
                                          AlgorithmID predicate) {
  using namespace Shared::Battle::Common;
  ChangeHPSData change;
  change.FormulaId = formula;
  change.ChangeMode = ChangeHPMode::Physical;
  change.ChangeType = ChangeHPType::Direct;
  InstantaneousImpactHolderSData holder;
  holder.Impact = data.Add(87, change);
  holder.Predicate = predicate;
  holder.Offset = Shared::DeltaTime(0);
  holder.OneTime = true;
  holder.Period = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({Shared::DeltaTime(0)});
  return data.Add(77, holder);
}

// A dashboard that keeps the live counts the engine's nodes report ("Ability",
// "TDispatch", "Status", "Trigger", ...): each one now and at its highest.
class CountingDashboard final : public Shared::Battle::Common::IDashboard {
 public:
  bool IsActive() const override { return true; }
  void Clear() override {
    Now.clear();
    Peak.clear();
  }
  void SetParam(std::string_view, int) override {}
  void IncParam(std::string_view, int) override {}
  void AvgParam(std::string_view, double) override {}
  void TrueAvgParam(std::string_view, double, double) override {}
  void MinMaxParam(std::string_view, int) override {}
  void MinMaxParam(std::string_view, double) override {}
  void SetMaxParam(std::string_view name, int delta) override {
    int& now = Now[std::string(name)];
    now += delta;
    int& peak = Peak[std::string(name)];
    if (now > peak) peak = now;
  }
  Shared::Battle::Common::EventHistoryCollector& Event(std::string_view) override {
    return Shared::Battle::Common::VoidEventHistoryCollector::Instance();
  }
  std::map<std::string, int> Now;
  std::map<std::string, int> Peak;
};

// A trusted world and algorithm data to build contexts and nodes in. What
// it builds is released, and the data uninstalled, when it goes (before the
// world).
class AlgorithmWorld {
 public:
  AlgorithmWorld() = default;
  AlgorithmWorld(const AlgorithmWorld&) = delete;
  AlgorithmWorld& operator=(const AlgorithmWorld&) = delete;
  ~AlgorithmWorld() {
    ReleaseAll();
    AlgorithmData::Uninstall();
  }

  // Installs the data as it stands; the thread's records start anew.
  void Install() {
    Data.Install();
    StaticDataFactory::Instance();
  }
  // A root context of record `rootId` offering `providers` in order; it
  // takes them over.
  FatAlgorithmContext& Root(AlgorithmID rootId, const std::vector<Shared::Battle::Trusted::IDynamicData*>& providers = {}) {
    FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, rootId, *Rig.World);
    mContexts.push_back(context);
    for (Shared::Battle::Trusted::IDynamicData* provider : providers) {
      context->AppendDData(provider);
      provider->Release();
    }
    return *context;
  }
  // Providers for Root: a target, a trajectory (its reference goes with it)
  // and a unit.
  static Shared::Battle::Trusted::IDynamicData* TargetProvider(const Shared::Battle::Common::UniversalTarget& target) {
    auto* wrapper = Shared::Battle::Trusted::UniversalTargetProviderWrapper::Create();
    wrapper->SetTarget(target);
    // Through references: no null test for g++ to think uninitialised.
    Shared::Battle::Trusted::IUniversalTargetProvider& provider = *wrapper;
    return &static_cast<Shared::Battle::Trusted::IDynamicData&>(provider);
  }
  static Shared::Battle::Trusted::IDynamicData* TrajectoryProvider(Shared::Battle::Trusted::TrajectoryObject* trajectory) {
    return static_cast<Shared::Battle::Trusted::ITrajectoryProvider*>(
        Shared::Battle::Trusted::TrajectoryProviderWrapper::Create(trajectory));
  }
  static Shared::Battle::Trusted::IDynamicData* UnitProvider(Shared::Battle::Trusted::IUnitImpl* unit) {
    return static_cast<Shared::Battle::Trusted::IUnitProviderDData*>(
        Shared::Battle::Trusted::UnitProviderWrapper::Create(unit));
  }
  // The node of record `id` built in `context`, released with the world;
  // null when the factory builds nothing.
  template <class T>
  T* Build(AlgorithmID id, IFatAlgorithmContextProvider& context) {
    T* node = Shared::Battle::Trusted::AlgoFactoryOf(*Rig.World).Build<T>(id, context);
    if (node != nullptr) mNodes.push_back(node);
    return node;
  }

  // Releases the nodes, then the contexts, built so far.
  void ReleaseAll() {
    for (Shared::Battle::Trusted::Algorithm* node : mNodes) node->Release();
    mNodes.clear();
    for (FatAlgorithmContext* context : mContexts) context->Release();
    mContexts.clear();
  }

  TrustedWorldRig Rig;
  AlgorithmData Data;

 private:
  std::vector<FatAlgorithmContext*> mContexts;
  std::vector<Shared::Battle::Trusted::Algorithm*> mNodes;
};

// A trajectory offered to a context by a test, which owns both.
class TrajectorySource final : public Shared::Battle::Trusted::ITrajectoryProvider {
 public:
  explicit TrajectorySource(Shared::Battle::Trusted::ITrajectory* trajectory) : mTrajectory(trajectory) {}
  Shared::Battle::Trusted::ITrajectory* Trajectory() override { return mTrajectory; }
  Shared::Battle::Trusted::IDynamicData* Clone() override { return this; }
  void AddRef() override {}
  void Release() override {}

 private:
  Shared::Battle::Trusted::ITrajectory* mTrajectory;
};

// Every run of the action lists it is put on, as "<tag><tick start ms>:<the
// dispatch's current target id or none>", into Runs or the list given.
class DispatchWatch final
    : public Shared::Battle::Trusted::Actions::IAlgorithmConstructor<Shared::Battle::Trusted::Actions::Action> {
 public:
  DispatchWatch(Shared::Battle::Trusted::LogicTDispatch& dispatch, std::string tag,
                Shared::Battle::Trusted::IServerWorld& world)
      : mDispatch(dispatch), mTag(std::move(tag)), mWorld(world), mRuns(Runs) {}
  DispatchWatch(Shared::Battle::Trusted::LogicTDispatch& dispatch, std::string tag,
                Shared::Battle::Trusted::IServerWorld& world, std::vector<std::string>& runs)
      : mDispatch(dispatch), mTag(std::move(tag)), mWorld(world), mRuns(runs) {}
  Shared::Battle::Trusted::Actions::Action* CreateAction(AlgorithmID) override {
    return new Shared::Battle::Trusted::Actions::DebugAction([this] {
      const auto id = mDispatch.CurrentTarget()->UnitId();
      mRuns.push_back(mTag + std::to_string(mWorld.TickStart().MilliSeconds()) + ":" +
                      (id.IsValid() ? std::to_string(id.mId) : std::string("none")));
    });
  }
  // Watches every set of the list.
  template <class TList>
  void On(TList* list) {
    if (list == nullptr) return;
    for (auto* set : *list) {
      if (set != nullptr) set->SetExternalAlgorithmConstructor(this);
    }
  }
  std::vector<std::string> Runs;

 private:
  Shared::Battle::Trusted::LogicTDispatch& mDispatch;
  std::string mTag;
  Shared::Battle::Trusted::IServerWorld& mWorld;
  std::vector<std::string>& mRuns;
};

// A fat algorithm whose updates and endings a test scripts; built under
// type id 141.
class TestFat final : public FatAlgorithm {
 public:
  static constexpr int32_t TypeId = 141;
  // Every event of every test node, in order: "<tag>.<event>".
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static std::function<void(TestFat&)>& OnUpdate() {
    static std::function<void(TestFat&)> onUpdate;
    return onUpdate;
  }
  static void Register() {
    using namespace Shared::Battle::Trusted::AlgoRows;
    AlgoFactory::Register(TypeId, "BaseStatus", NodeMaker<TestFat, Shared::Battle::Common::FatAlgorithmSData>());
  }

  void InitConstruct(std::shared_ptr<const Shared::Battle::Common::FatAlgorithmSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    mRecord = std::move(staticData);
    FatAlgorithm::InitConstruct(mRecord.get(), contextProvider);
  }
  std::string Tag() const { return std::to_string(FatId().mId); }
  int32_t Updates = 0;
  bool RefuseStart = false;

  using FatAlgorithm::MakeDead;

 protected:
  bool CanStart() override { return !RefuseStart; }
  void Update() override {
    ++Updates;
    Log().push_back(Tag() + ".update");
    if (OnUpdate()) OnUpdate()(*this);
  }
  void OnFailCancelDone(bool done) override { Log().push_back(Tag() + (done ? ".done" : ".ended")); }
  void Collect() override {
    FatAlgorithm::Collect();
    mRecord.reset();
    Updates = 0;
    RefuseStart = false;
  }

 private:
  std::shared_ptr<const Shared::Battle::Common::FatAlgorithmSData> mRecord;
};

// A status that lives for its Ttl on the unit of its TargetDData and notes
// what its root answers when it is made; built under type id 141 (the row of
// statuses, which the engine does not fill).
class TestStatus final : public FatAlgorithm, public virtual Shared::Battle::Trusted::IListedStatus {
 public:
  static constexpr int32_t TypeId = 141;
  static void Register() {
    using namespace Shared::Battle::Trusted::AlgoRows;
    AlgoFactory::Register(TypeId, "BaseStatus", NodeMaker<TestStatus, Shared::Battle::Common::BaseStatusSData>());
  }
  // "ability <id> caster <id> hits <hits> stub <yes|no>" for every status
  // made, in order.
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }

  void InitConstruct(std::shared_ptr<const Shared::Battle::Common::BaseStatusSData> staticData,
                     IFatAlgorithmContextProvider& provider) {
    mRecord = std::move(staticData);
    FatAlgorithm::InitConstruct(mRecord.get(), provider);
    if (!mRecord || Context() == nullptr) return;
    SetLifeTime(Shared::Battle::Common::ValueOf(mRecord->Ttl, nullptr, 0));
    auto* target = Context()->GetDData<Shared::Battle::Trusted::IUnitProvider>(mRecord->TargetDData);
    mTarget = target != nullptr ? target->UnitId() : Shared::Battle::Common::EntityId::Invalid;
    int32_t hits = -1;
    GetVariable("hits", hits);
    Shared::Battle::Trusted::IUnitProviderDData* caster = Context()->Caster();
    Seen().push_back("ability " + std::to_string(Context()->AbilityId()) + " caster " +
                     std::to_string(caster != nullptr ? caster->UnitId().SerializeTo() : -1) + " hits " +
                     std::to_string(hits) + " stub " +
                     (dynamic_cast<Shared::Battle::Trusted::RootStub*>(Context()->CachedRoot()) != nullptr ? "yes"
                                                                                                          : "no"));
  }
  Shared::Battle::Common::EntityId Target() const override { return mTarget; }
  void SetStatusId(AlgorithmID) override {}
  bool IsAlive() const override { return FatAlgorithm::IsAlive(); }
  std::string Name() const override { return FatAlgorithm::Name(); }

 protected:
  void Update() override {
    if (IsLifeComplete()) Done();
  }
  void Collect() override {
    FatAlgorithm::Collect();
    mRecord.reset();
    mTarget = Shared::Battle::Common::EntityId::Invalid;
  }

 private:
  std::shared_ptr<const Shared::Battle::Common::BaseStatusSData> mRecord;
  Shared::Battle::Common::EntityId mTarget = Shared::Battle::Common::EntityId::Invalid;
};

}  // namespace Testing::Trusted
