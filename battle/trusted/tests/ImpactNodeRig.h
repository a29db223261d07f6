#pragma once

// What the tests of impact nodes share: a recording of the restriction
// calls a unit receives, and a trusted world in which a caster has cast an
// ability whose compiled formulas the nodes evaluate, on a target with a
// real logic set, inside one status info.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/Impact.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/units/LogicSet.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace ImpactNodeTest {

using namespace TrustedTestNames;

// Counts from time zero, so an impact put on at 1000 for 1500 shows up as "2500".
inline std::string Ms(Time t) { return std::to_string(t.FromZero().MilliSeconds()); }
inline std::string IdText(EntityId id) { return std::to_string(id.SerializeTo()); }

// Every restriction call, as text, in order.
struct RecordingParams final : ITrustedUnitParams {
  // Grows until the test clears it; nothing here empties it between impacts.
  std::vector<std::string> Calls;
  // The impact id is left out of the text here and below, so an expected list doesn't depend on
  // which id the set hands out.
  void RestrictCasting(ID<LogicImpact>, EntityId c, Time t) override {
    Calls.push_back("cast " + IdText(c) + " " + Ms(t));
  }
  void RestrictAttacking(ID<LogicImpact>, EntityId c, Time t) override {
    Calls.push_back("attack " + IdText(c) + " " + Ms(t));
  }
  void RestrictSelfMoving(ID<LogicImpact>, Time t) override { Calls.push_back("selfmove " + Ms(t)); }
  void RestrictSelfRotating(ID<LogicImpact>) override { Calls.push_back("selfrotate"); }
  void RestrictForceMoving(ID<LogicImpact>) override { Calls.push_back("forcemove"); }
  void RestrictAffects(ID<LogicImpact>) override { Calls.push_back("affects"); }
  void RestrictTargeting(ID<LogicImpact>) override { Calls.push_back("targeting"); }
  void RestrictTakeDamage(ID<LogicImpact>) override { Calls.push_back("takedamage"); }
  void RestrictControl(ID<LogicImpact>) override { Calls.push_back("control"); }
  void Freeze(ID<LogicImpact>) override { Calls.push_back("freeze"); }
  void Hide(ID<LogicImpact>) override { Calls.push_back("hide"); }
  void CatchLethalDamage(ID<LogicImpact>) override { Calls.push_back("catch"); }
  // The caster comes first, then the animation number, then the attack flag as 0 or 1: "anim 9 4
  // 0".
  void SetAnimation(ID<LogicImpact>, EntityId c, uint8_t anim, bool attack) override {
    Calls.push_back("anim " + IdText(c) + " " + std::to_string(anim) + " " + std::to_string(int(attack)));
  }
  void SetCasting(Shared::Battle::Common::AbilityCastType type, Time t) override {
    Calls.push_back("casting " + std::to_string(int(type)) + " " + Ms(t));
  }
  void Silence(ID<LogicImpact>) override { Calls.push_back("silence"); }
  void Disarm(ID<LogicImpact>) override { Calls.push_back("disarm"); }
  void ToTheSky(ID<LogicImpact>, Time t, bool visual) override {
    Calls.push_back("sky " + Ms(t) + " " + std::to_string(int(visual)));
  }
  int32_t UnitGeneration() const override { return 0; }
};

// A formula of the test ability, compiled with the unit type and the
// "caster" and "target" constants.
inline std::unique_ptr<Shared::Battle::Common::CompiledFunctionData> Compile(const std::string& name,
                                                                             const std::string& text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* constant : {"caster", "target"}) compiler->RegisterConstant(constant);
  // The compiler knows just the type and the two constants registered above, so a formula that
  // names another constant doesn't build.
  std::unique_ptr<Quill::Core::IExpression> built = compiler->Build(text);
  EXPECT_NE(built, nullptr) << text;
  // EXPECT lets the test go on after a failed build. The empty record keeps the later formulas at
  // their own indices.
  if (!built) return std::make_unique<Shared::Battle::Common::CompiledFunctionData>();
  // The record takes the serialized form, since the expression tree itself is freed on return.
  return std::make_unique<Shared::Battle::Common::CompiledFunctionData>(
      name, Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// A trajectory a test places and turns; not pooled, it counts its
// references.
class FakeTrajectory final : public ITrajectory {
 public:
  Shared::Battle::Common::UniversalTarget From() override { return Shared::Battle::Common::UniversalTarget(); }
  Shared::Battle::Common::UniversalTarget To() override { return Shared::Battle::Common::UniversalTarget(); }
  // All the positions give the same point, so the path has no length, and it never reports
  // completion. Moving At moves the whole trajectory at once.
  Geom2d::Vector FromPosition() override { return At; }
  Geom2d::Vector ToPosition() override { return At; }
  bool IsComplete() override { return false; }
  // Handed out as the test set it, without normalizing; it is the zero vector until then.
  Geom2d::Vector Tangent() override { return Direction; }
  Geom2d::Vector Position() override { return At; }
  float CurProgressTickEnd() override { return 0.0f; }
  Geom2d::Vector PositionTickEnd() override { return At; }
  bool IsDeterministic() const override { return true; }
  void InitPostDeserialize(const Shared::Battle::IWorldView&, DeltaTime) override {}
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
  // Counts as alive just while somebody holds a reference, so a fresh one is not alive yet.
  bool IsAlive() const override { return References > 0; }
  void AddRef() override { ++References; }
  // Does not delete at zero: the object is a plain member of its provider.
  void Release() override { --References; }

  Geom2d::Vector At = Geom2d::Vector::Zero;
  Geom2d::Vector Direction = Geom2d::Vector::Zero;
  int32_t References = 0;
};

class FakeTrajectoryProvider final : public ITrajectoryProvider {
 public:
  ITrajectory* Trajectory() override { return &Path; }
  // A clone is the same object, so a test that turns Path changes it for whoever holds a clone
  // too.
  IDynamicData* Clone() override { return this; }
  void AddRef() override { ++References; }
  void Release() override { --References; }
  FakeTrajectory Path;
  int32_t References = 0;
};

// The caster (id 5, role 2) casts ability 41 (variable 0 starting at 4)
// from active slot 2; the
// target (id 6, role 3) has a logic set and records its restrictions.
// Records go in before Begin; nodes are built after it and released, with
// the rest, at the end.
class NodeRig {
 public:
  static constexpr int32_t ABILITY = 41;
  static constexpr uint8_t CAST_SLOT = 2;
  // The providers Begin puts into the cast's context, by index.
  static constexpr int32_t CASTER_PROVIDER = 3;
  // Follows from the order of the AppendDData calls in Begin; the two must change together.
  static constexpr int32_t TRAJECTORY_PROVIDER = 4;

  // Formula i is stored at index i under the name "f" plus i. With no formulas the function list
  // is present but empty.
  explicit NodeRig(const std::vector<std::string>& formulas = {}) {
    UnitType::EnsureRegistered();
    Shared::Battle::Common::BasicRangeAbilitySData ability;
    ability.Functions.emplace();
    for (size_t i = 0; i < formulas.size(); ++i) {
      ability.Functions->push_back(Compile("f" + std::to_string(i), formulas[i]));
    }
    // Variable 0 of the context starts at 4.
    ability.Variables.emplace();
    ability.Variables->push_back(std::make_unique<Shared::Battle::Common::VariableSData>());
    ability.Variables->back()->Value = 4;
    ability.Variables->back()->Name = "v";
    // A hundred seconds of life against a cooldown of one second, so the cast doesn't run out
    // during a few ticks of a test.
    ability.LifeTime = Testing::AbilityData::Rune<Shared::Battle::Common::DeltaTimeRuneStaticData>({DeltaTime(100000)});
    ability.CoolDown = Testing::AbilityData::Rune<Shared::Battle::Common::DeltaTimeRuneStaticData>({DeltaTime(1000)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    // The ability and its context need their ids first, because the entry added below refers to
    // both.
    const AlgorithmID abilityId = Data.Add(1, ability);
    Shared::Battle::Common::FatAlgorithmContextSData context;
    const AlgorithmID contextId = Data.Add(43, context);
    Data.File().AddAbility(ABILITY, 0, "nodes", abilityId, contextId);
  }
  // The null checks let this run for a rig whose Begin was not called or stopped at an assertion.
  ~NodeRig() {
    for (Impact* node : Nodes) {
      // A continuous node still running is stopped before its reference goes, while its cast,
      // status and units all exist. Other nodes are simply released.
      if (auto* continuous = dynamic_cast<ContinuousImpact*>(node); continuous != nullptr && continuous->InProgress()) {
        continuous->Stop(Now());
      }
      node->Release();
    }
    // Providers go after the nodes that were built on them.
    for (UnitProviderWrapper* p : Providers) p->Release();
    if (Status != nullptr) Status->Release();
    // The cast would otherwise live on for its long lifetime. Entries of the list that are not an
    // Ability are skipped by the cast.
    for (auto* ability : Rig.World->ServerData().mAbilities) {
      if (auto* cast = dynamic_cast<Ability*>(ability)) cast->Cancel();
    }
    // The world ticks after the cancel and before the sets are emptied, so whatever the ending
    // cast still does finds both units complete.
    Rig.Tick();
    Rig.Tick();
    for (LogicSet* set : {TargetSet, CasterSet}) {
      if (set != nullptr) set->RemoveAllImpacts();
    }
    if (Target != nullptr) {
      // Members are destroyed in reverse order, so Params dies before the world in Rig. A unit
      // must not keep a pointer to it, nor to a set released below.
      Target->LogicSetStandIn = nullptr;
      Target->ParamsStandIn = nullptr;
    }
    if (Caster != nullptr) Caster->LogicSetStandIn = nullptr;
    for (LogicSet* set : {TargetSet, CasterSet}) {
      if (set != nullptr) set->Release();
    }
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }

  // The returned id is what Build takes to find the row. The record has to be complete when passed
  // in.
  template <class T>
  AlgorithmID Add(int32_t typeId, T& record) {
    return Data.Add(typeId, record);
  }

  // Installs the data, places both units and casts; the status info has
  // `stacks` of `maxStacks` stacks (no stacking for a maximum of 0) and
  // the flag word given.
  void Begin(uint8_t maxStacks = 0, uint8_t stacks = 0, uint32_t statusFlags = 0) {
    Data.Install();
    StaticDataFactory::Instance();
    Rig.Tick();
    Caster = Rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
    Target = Rig.Spawn(EntityId(6), PlayerRole(3, 0), UnitClassType::Minion, Geom2d::Vector(3, 0));
    CasterSet = LogicSet::Construct(Caster, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    TargetSet = LogicSet::Construct(Target, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    Caster->LogicSetStandIn = CasterSet;
    Target->LogicSetStandIn = TargetSet;
    // Just the target gets the recorder, so restrictions on the caster don't show up in Params.
    Target->ParamsStandIn = &Params;
    Status = StatusInfo::Construct(ID<Algorithm>(1), AlgorithmID(141, 1), -1, DeltaTime(5000), 1, statusFlags,
                                   StatusStackableState::Construct(maxStacks, stacks, false, false, false, false));
    // The status info holds its own reference to the stack state, so the one from Construct is
    // given back here. AddStack later reaches the state through the status.
    Status->GetStackableState()->Release();
    CastAction cast(ID<Shared::Battle::Common::ICastAttempt>(1), Caster->Id(), ABILITY,
                    Shared::Battle::Common::UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)),
                    Shared::Battle::Common::AbilitySlotType::Active, Shared::Battle::Common::AbilitySlotId(CAST_SLOT),
                    0);
    EXPECT_TRUE(Rig.World->ApplyCast(cast, true, nullptr));
    // The cast just applied is the last in the world's list.
    Cast = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
    ASSERT_NE(Cast, nullptr);
    FatAlgorithmContext* context = Cast->DDataContext();
    // Guards the two index constants: with providers 0 to 2 already present, the caster lands at 3
    // and the trajectory at 4.
    ASSERT_EQ(context->DDataCount(), CASTER_PROVIDER);
    UnitProviderWrapper* caster = UnitProviderWrapper::Create(Caster);
    Providers.push_back(caster);
    context->AppendDData(caster);
    context->AppendDData(&Trajectory);
  }

  // A node of the row built in the cast's context; kept for the end.
  template <class T>
  T* Build(AlgorithmID id, IUnitImpl* affector, IUnitImpl* target) {
    // Each node gets wrappers of its own. They are kept even when the build below returns null, so
    // the destructor releases them in either case.
    UnitProviderWrapper* a = UnitProviderWrapper::Create(affector);
    UnitProviderWrapper* t = UnitProviderWrapper::Create(target);
    Providers.push_back(a);
    Providers.push_back(t);
    T* node = Rig.World->Factory().GetAlgoFactory().Build<T>(id, *Cast, Status, a, t);
    if (node != nullptr) {
      // As its holder does.
      node->SetAlgorithmId(id);
      Nodes.push_back(node);
    }
    // Null when the factory could not build the row. The caller must not release the node, as the
    // rig does that.
    return node;
  }
  // The usual pairing: the caster affects the target.
  template <class T>
  T* Build(AlgorithmID id) {
    return Build<T>(id, Caster, Target);
  }
  Time Now() const { return Rig.World->TickStart(); }
  // Changes the unit's real parameter set, not the recorder that stands in on the target, so no
  // call is recorded.
  void SetUnaffectable(TrustedTestUnit* unit, bool value) {
    auto* params = dynamic_cast<Shared::Battle::Common::UnitParamSetComponent*>(unit->Data()->UnitParams());
    ASSERT_NE(params, nullptr);
    params->SetUnaffectable(value);
  }
  // The stack count of the status info goes up by one.
  void AddStack() { Status->GetStackableState()->TryIncreaseStack(); }

  // Before the world, which may hold it until its end.
  FakeTrajectoryProvider Trajectory;
  // Declared ahead of the data, the recorder and the lists, so the world is destroyed after them.
  TrustedWorldRig Rig;
  AlgorithmData Data;
  TrustedTestUnit* Caster = nullptr;
  TrustedTestUnit* Target = nullptr;
  LogicSet* CasterSet = nullptr;
  LogicSet* TargetSet = nullptr;
  RecordingParams Params;
  Ability* Cast = nullptr;
  StatusInfo* Status = nullptr;
  // One reference per node, in build order, given back by the destructor.
  std::vector<Impact*> Nodes;
  std::vector<UnitProviderWrapper*> Providers;
};

}  // namespace ImpactNodeTest
