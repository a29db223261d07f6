#pragma once

// One battle of a single ability from its data files: "algorithms.bytes"
// and "resources.bytes" written with the project's blob writer into a
// temporary content folder and loaded by the folder's provider. A hero of
// the trusted world (attack speed 2, a real logic set and a real slot set
// behind its ability set) casts "surge", an attack of
//   constants  k = 0.7 at slot level 0, 1.3 at level 1 (rune values);
//   a formula  "k * 10" (function 0);
//   a start    predicate: its target within 10 of its cast anchor;
//   macro A    adds the formula's value to "hits", 3 runs, period 100 ms,
//              from 200 ms;
//   macro B    logs "surge status" and makes the stackable test status on
//              the caster (it lives 800 ms, under a root stub), once, at
//              100 ms;
//   casting    500 ms with animation 3; life 600 ms; cooldown 1000 ms at
//              level 0, 800 ms at level 1; its Done logs "surge done".
// The casts come as commands: at tick 0 too far (the predicate refuses),
// at 1 at level 1 (it runs), at 8 within the cooldown (refused), at 17 at
// level 0 and attack speed 1 (it runs). Every tick is recorded: the live
// abilities (state, hits, casting), the statuses and stubs, the cast
// events, the slot's calls, the log lines and the bytes the world sent its
// client. Shared by the end-to-end test and the determinism test.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/commands/Commands.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/RootStub.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/units/LogicSet.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace AbilityBattle {

using namespace TrustedTestNames;

inline constexpr int32_t SURGE = 41;
inline constexpr EntityId HERO{5};
inline constexpr EntityId OBSERVER{6};
inline const PlayerRole kRole(2, 0);
inline constexpr int32_t TICKS = 42;

// The ability's figures, as the data gives them.
inline constexpr int32_t CAST_MS = 500;
inline constexpr int32_t LIFE_MS = 600;
inline constexpr int32_t STATUS_MS = 800;
inline constexpr int32_t MACRO_A_OFFSET_MS = 200;
inline constexpr int32_t MACRO_A_PERIOD_MS = 100;
inline constexpr int32_t MACRO_A_RUNS = 3;
inline constexpr int32_t MACRO_B_OFFSET_MS = 100;
inline constexpr float RANGE = 10.0f;

// The casts, each pushed as a command before its tick.
struct CastCommand {
  int32_t tick;
  Geom2d::Vector at;
  int32_t level;
  float attackSpeed;
};
inline const CastCommand CASTS[] = {
    {0, Geom2d::Vector(30, 0), 1, 2.0f},
    {1, Geom2d::Vector(3, 0), 1, 2.0f},
    {8, Geom2d::Vector(3, 0), 1, 2.0f},
    {17, Geom2d::Vector(3, 0), 0, 1.0f},
};

inline std::unique_ptr<CompiledFunctionData> Formula(const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* name : {"caster", "target", "hits", "k"}) compiler->RegisterConstant(name);
  auto built = compiler->Build(text);
  if (!built) return std::make_unique<CompiledFunctionData>();
  return std::make_unique<CompiledFunctionData>(std::string(text),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

inline AlgorithmID AddLog(Testing::Trusted::AlgorithmData& data, const char* text) {
  LogMessageSData line;
  line.MessageString = text;
  line.Level = LogMessageLevel::Warning;
  return data.Add(10, line);
}

// The records of "surge".
inline void Write(Testing::Trusted::AlgorithmData& data) {
  FatAlgorithmContextSData abilityContext;
  const AlgorithmID abilityContextId = data.Add(43, abilityContext);
  // The status's context sees the ability's primal target and caster at
  // the same indices.
  FatAlgorithmContextSData statusContext;
  statusContext.ContextDDataProvidersParentContext.emplace();
  for (int32_t index : {0, 1}) {
    DDataCopySData copy;
    copy.DataStreamId = index;
    statusContext.ContextDDataProvidersParentContext->push_back(data.Add(38, copy));
  }
  const AlgorithmID statusContextId = data.Add(43, statusContext);

  BaseStatusSData status;
  status.TargetDData = 1;
  status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(STATUS_MS)});
  status.MaxStackCount = Rune<ByteRuneStaticData>({3});
  const AlgorithmID statusId = data.Add(Testing::Trusted::TestStatus::TypeId, status);
  CreateFatAlgorithmSData create;
  create.FatAlgorithmContext = statusContextId;
  create.FatAlgorithm = statusId;
  const AlgorithmID createId = data.Add(6, create);

  // Target (0) within range of the cast anchor (2).
  DistanceSData near;
  near.DataSource = 0;
  near.DataSource2 = 2;
  near.Operation = CompareOperation::Less;
  near.Value = RANGE;
  const AlgorithmID nearId = data.Add(98, near);

  VariableModifierActionSData add;
  add.ModifyData = std::make_unique<VariableModifierSData>();
  add.ModifyData->VariableId = VariableId(0);
  add.ModifyData->Operation = VariableModifyOperation::Add;
  add.ModifyData->ValueProviderId = -1;
  add.ModifyData->UnitProviderId = -1;
  add.ModifyData->FunctionId = CompiledFunctionId(0);
  add.ModifyData->SourceVariableId = VariableId::Invalid;
  const AlgorithmID addId = data.Add(11, add);

  AbilityMacroactionSData macroA;
  macroA.Actions.emplace(std::vector<AlgorithmID>{addId});
  macroA.RunCount = Rune<IntRuneStaticData>({MACRO_A_RUNS});
  macroA.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(MACRO_A_PERIOD_MS)});
  macroA.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(MACRO_A_OFFSET_MS)});
  AbilityMacroactionSData macroB;
  macroB.Actions.emplace(std::vector<AlgorithmID>{AddLog(data, "surge status"), createId});
  macroB.RunCount = Rune<IntRuneStaticData>({1});
  macroB.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  macroB.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(MACRO_B_OFFSET_MS)});
  const AlgorithmID macroAId = data.Add(12, macroA);
  const AlgorithmID macroBId = data.Add(12, macroB);

  SlotActionSetSData onDone;
  onDone.Actions.emplace(std::vector<AlgorithmID>{AddLog(data, "surge done")});
  const AlgorithmID onDoneId = data.Add(15, onDone);

  BasicRangeAbilitySData ability;
  ability.OnDoneAction = onDoneId;
  ability.ActionList.emplace(std::vector<AlgorithmID>{macroAId, macroBId});
  ability.CanStartPredicate = nearId;
  ability.Variables.emplace();
  auto hits = std::make_unique<VariableSData>();
  hits->Name = "hits";
  ability.Variables->push_back(std::move(hits));
  ability.Constants.emplace();
  auto k = std::make_unique<ConstantSData>();
  k->Name = "k";
  k->Value = Rune<FloatRuneStaticData>({0.7f, 1.3f});
  ability.Constants->push_back(std::move(k));
  ability.Functions.emplace();
  ability.Functions->push_back(Formula("k * 10"));
  ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(LIFE_MS)});
  ability.CastDuration = Rune<DeltaTimeRuneStaticData>({DeltaTime(CAST_MS)});
  ability.CastAnimation = 3;
  ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000), DeltaTime(800)});
  ability.CoolDownFuncId = CompiledFunctionId::Invalid;
  ability.Flags = 1u << uint8_t(AbilityFlags::Attack);
  data.File().AddAbility(SURGE, 0, "surge", data.Add(1, ability), abilityContextId);
}

// What one tick showed.
struct Tick {
  int32_t tick = 0;
  // Per live ability: "<state> hits <n> cast <y|n>".
  std::vector<std::string> abilities;
  // The hero's logic set holds the casting state.
  bool casting = false;
  // Per live status: "<state> on <target id>".
  std::vector<std::string> statuses;
  int32_t stubs = 0;
  int32_t castEvents = 0;
  // The slot's calls and the log lines of the tick, in order.
  std::vector<std::string> calls;
  std::vector<std::string> logs;
  // The bytes of each message the world sent in the tick, in hex.
  std::vector<std::string> messages;
};

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    text += HEX[b >> 4];
    text += HEX[b & 15];
  }
  return text;
}

// The tick as one line of the digest.
inline std::string Line(const Tick& t) {
  std::string line = std::to_string(t.tick) + (t.casting ? " casting" : "") + " stubs " + std::to_string(t.stubs) +
                     " events " + std::to_string(t.castEvents);
  for (const std::string& a : t.abilities) line += " [" + a + "]";
  for (const std::string& s : t.statuses) line += " <" + s + ">";
  for (const std::string& c : t.calls) line += " {" + c + "}";
  for (const std::string& l : t.logs) line += " |" + l;
  for (const std::string& m : t.messages) line += " #" + m;
  return line;
}

class Battle {
 public:
  explicit Battle(int32_t seed = 42) {
    UnitType::EnsureRegistered();
    Testing::Trusted::AlgorithmData data;
    Write(data);
    Testing::AbilityData::ResourcesFile resources;
    mFolder.Write(Content::ContentPaths::ALGORITHMS, data.File().Bytes());
    mFolder.Write(Content::ContentPaths::RESOURCES, resources.Bytes());
    Loaded = Content::FolderResourcesProvider(mFolder.Root()).ReloadBlobs();
    StaticDataFactory::Instance();
    InstallCastStateImpacts();
    Testing::Trusted::RigOptions options;
    options.seed = seed;
    mRig = std::make_unique<Testing::Trusted::TrustedWorldRig>(options);
    // After the world, which registers the status layer's own kinds.
    Testing::Trusted::TestStatus::Register();
    Testing::Trusted::TestStatus::Seen().clear();
    auto dashboard = std::make_unique<Testing::Trusted::CountingDashboard>();
    mDashboard = dashboard.get();
    mRig->Shared->SetDashboard(std::move(dashboard));
  }
  ~Battle() {
    if (mRig != nullptr) Finish();
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
    AlgoFactory::ResetTestRows();
  }

  bool Loaded = false;
  std::vector<Tick> Ticks;
  // The world's tick end as each cast was pushed (the start of its tick).
  std::map<int32_t, int32_t> PushedAt;
  // The statuses made, as the test status saw its root.
  std::vector<std::string> Statuses;
  // The dashboard's live counts of nodes after Finish, and their highest.
  std::map<std::string, int> Counts;
  std::map<std::string, int> Peaks;

  // Runs before each tick, after that tick's casts (a test's extra steps).
  std::function<void(int32_t tick)> BeforeTick;

  Testing::Trusted::TrustedWorldRig& Rig() { return *mRig; }
  Testing::Trusted::TrustedTestUnit* Hero() { return mHero; }

  void Play() {
    auto& rig = *mRig;
    rig.Pipe.Connect(kRole);
    rig.Tick();
    mHero = rig.Spawn(HERO, kRole, UnitClassType::Hero, Geom2d::Vector(0, 0));
    auto* observer = rig.Spawn(OBSERVER, kRole, UnitClassType::Minion, Geom2d::Vector(5, 5));
    mSet = LogicSet::Construct(mHero, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    mHero->LogicSetStandIn = mSet;
    auto* slots = mHero->Data()->AbilitiesComponent();
    (void)slots->SetSlotAbility(SURGE, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0, DeltaTime(), DeltaTime(),
                                false, false, false, 0, 0, false);
    mHero->AbilitySetStandIn.SlotCasts = [slots](AbilitySlotType type, AbilitySlotId id, Shared::Time start,
                                                 DeltaTime coolDown) { slots->StartSlotCast(type, id, start, coolDown); };
    // The tick's events, read in a minion's strategy step, which follows the
    // abilities' step.
    int32_t seen = 0;
    observer->Strategy.StepCommand = [&seen, this]() -> Commands::CommandData* {
      for (Events::CastAbilityEvent* cast : mRig->World->EventManager().Events<Events::CastAbilityEvent>()) {
        (void)cast;
        ++seen;
      }
      return nullptr;
    };
    rig.Tick();
    Testing::LogCapture log;
    rig.Pipe.Delivered.clear();
    int32_t attempt = 0;
    for (int32_t tick = 0; tick < TICKS; ++tick) {
      for (const CastCommand& cast : CASTS) {
        if (cast.tick != tick) continue;
        PushedAt[tick] = rig.World->TickEnd().MilliSeconds();
        mHero->Data()->SpeedComponent()->SetAttackSpeed(cast.attackSpeed);
        (void)slots->SetSlotLevel(AbilitySlotType::Active, AbilitySlotId(0), cast.level);
        rig.World->CommandSet().Push(Commands::TryCastAbilityCommandData::Construct(
            HERO, AbilitySlotType::Active, AbilitySlotId(0), UniversalTarget::CreatePosition(cast.at), SURGE,
            Shared::ID<ICastAttempt>(++attempt), false));
        rig.World->ProcessCommands();
      }
      if (BeforeTick) BeforeTick(tick);
      seen = 0;
      rig.Tick();
      Tick t;
      t.tick = tick;
      t.castEvents = seen;
      Observe(t);
      t.calls = mHero->AbilitySetStandIn.Calls;
      mHero->AbilitySetStandIn.Calls.clear();
      t.logs = log.Texts();
      log.Clear();
      for (const auto& delivered : rig.Pipe.Delivered) {
        for (const std::vector<uint8_t>& message : delivered.Messages) t.messages.push_back(Hex(message));
      }
      rig.Pipe.Delivered.clear();
      Ticks.push_back(std::move(t));
    }
    observer->Strategy.StepCommand = {};
    Statuses = Testing::Trusted::TestStatus::Seen();
  }

  // Ends what still runs and lets it go; reads the dashboard.
  void Finish() {
    auto& rig = *mRig;
    for (auto* ability : std::vector(rig.World->ServerData().mAbilities)) ability->Terminate();
    for (auto* stub : std::vector(rig.World->ServerData().mRootStubs)) stub->Terminate();
    rig.Tick();
    rig.Tick();
    if (mSet != nullptr) {
      mHero->LogicSetStandIn = nullptr;
      mSet->RemoveAllImpacts();
      mSet->Release();
      mSet = nullptr;
    }
    Counts = mDashboard->Now;
    Peaks = mDashboard->Peak;
    mRig.reset();
  }

 private:
  void Observe(Tick& t) {
    auto& data = mRig->World->ServerData();
    for (IListedAbility* listed : data.mAbilities) {
      auto* ability = dynamic_cast<Ability*>(listed);
      if (ability == nullptr) continue;
      int32_t hits = -1;
      ability->GetVariable("hits", hits);
      t.abilities.push_back(std::to_string(int32_t(ability->State())) + " hits " + std::to_string(hits) + " cast " +
                            (ability->CastImpactId().IsValid() ? "y" : "n"));
    }
    t.casting = mSet->LastImpactOfType(ImpactType::AbilityCast) != nullptr;
    for (IListedStatus* status : data.mStatuses) {
      auto* node = dynamic_cast<FatAlgorithm*>(status);
      t.statuses.push_back(std::to_string(node != nullptr ? int32_t(node->State()) : -1) + " on " +
                           std::to_string(status->Target().SerializeTo()));
    }
    t.stubs = int32_t(data.mRootStubs.size());
  }

  Testing::TempFolder mFolder;
  std::unique_ptr<Testing::Trusted::TrustedWorldRig> mRig;
  Testing::Trusted::CountingDashboard* mDashboard = nullptr;
  Testing::Trusted::TrustedTestUnit* mHero = nullptr;
  LogicSet* mSet = nullptr;
};

}  // namespace AbilityBattle
