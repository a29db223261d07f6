// A battle of abilities from "algorithms.bytes" replays bit for bit: a hero
// casts an ability with rune values, a compiled formula drawing from the
// world's generator, a start predicate, two scheduled macro-actions, a
// variable modifier and a log line, twice from the same data, seed and
// casts; every tick's state (live abilities, the ability's variables, the
// float bits of a formula value and of its trajectories' positions, the log
// lines and what the slot heard) is
// one line, and the digest of the lines is kept in
// tests/data/algorithms_battle.txt. The ability battle of AbilityBattle.h
// (the slot's calls, the casting state, the statuses and stubs, the log
// lines and the bytes the world sent, every tick) is kept the same way in
// tests/data/ability_battle.txt. This file also runs in the determinism
// stage, under the other compiler, optimised. Write the digests anew after
// an intended change:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordAlgorithmsBattle'
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordAbilityBattle'

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/TrajectoryDataSources.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "battle/trusted/tests/AbilityBattle.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/RecordedDigest.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// The id under which WriteData stores the ability and RunBattle casts it; the two must agree.
constexpr int32_t ABILITY = 71;
// With a cast every 20 ticks this gives three casts, at ticks 0, 20 and 40.
constexpr int32_t TICKS = 60;

// The path lies in the source tree, so the recording test writes the very file that the replay
// test reads.
std::filesystem::path DigestPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "algorithms_battle.txt";
}

// Compiles a formula's text for the ability's function list. Every name a formula uses must be
// registered before Build: "hits" and "k" are the ability's own variable and constant, and
// "caster" is the unit whose AttackDamage is read.
std::unique_ptr<CompiledFunctionData> Formula(const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* name : {"caster", "target", "hits", "k"}) compiler->RegisterConstant(name);
  compiler->RegisterFunction("random", {Quill::Core::Types::Real});
  auto built = compiler->Build(text);
  // Keeps the source text beside the serialized expression built from it.
  return std::make_unique<CompiledFunctionData>(std::string(text),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// The ability's trajectories, after its target (0), caster (1) and cast
// anchor (2): a line, a chase, an arc, and a line off the first one.
constexpr int32_t FIRST_TRAJECTORY = 3;
// Must equal the number of ids that Trajectories returns, since RunBattle reads providers 3 to 6
// by this count.
constexpr int32_t TRAJECTORIES = 4;

std::vector<AlgorithmID> Trajectories(Testing::Trusted::AlgorithmData& data) {
  TwoPointsTrajectoryDDataSourceSData line;
  line.StartProviderId = 2;
  line.EndProviderId = 0;
  line.FixedStartPosition = true;
  line.FixedEndPosition = true;
  line.TrimEnd = 0.5f;
  line.EaseCurveType = EaseCurve::End;
  line.Velocity = Number(4.0f);
  line.StartOffset = Duration(0);
  MoveToTargetTrajectoryDDataSourceSData chase;
  chase.StartProviderId = 2;
  chase.EndProviderId = 0;
  // The chase alone starts with an offset, so its beginning does not coincide with the other
  // three.
  chase.StartOffset = Duration(50);
  chase.Velocity = Number(3.0f);
  chase.Acceleration = Number(1.5f);
  chase.MaxDistance = Number(2.5f);
  ParabolicTrajectoryDDataSourceSData arc;
  arc.StartProviderId = 2;
  arc.EndProviderId = 0;
  arc.LifeTime = Duration(1200);
  arc.StartOffset = Duration(0);
  arc.Angle = Number(50.0f);
  arc.Power = Number(7.0f);
  arc.Acceleration = Number(-9.8f);
  arc.SpeedLimit = Rune<FloatRuneStaticData>({40.0f});
  arc.AdjustPower = true;
  arc.Mode = CollisionMode::NoCollisions;
  arc.FixedStartPosition = true;
  arc.FixedEndPosition = true;
  TranslatedTrajectoryDDataSourceSData side;
  side.ProviderId = 2;
  // Refers to the line by its provider id, so the line must stay first in the list.
  side.TrajectoryProviderId = FIRST_TRAJECTORY;
  side.Angle = Number(30.0f);
  side.Length = Number(2.0f);
  side.Velocity = Number(2.5f);
  side.StartOffset = Duration(0);
  // A braced list is evaluated from left to right, so the Add calls run in a fixed order under any
  // compiler. As separate function arguments they would have no such guarantee.
  return {data.Add(36, line), data.Add(29, chase), data.Add(30, arc), data.Add(34, side)};
}

// Builds the data from the leaves up: Add returns the id that the enclosing record needs, so
// predicates and actions are added before the macro-actions, and those before the ability.
void WriteData(Testing::Trusted::AlgorithmData& data) {
  FatAlgorithmContextSData context;
  context.ContextDDataProvidersCurrentContext.emplace(Trajectories(data));
  const AlgorithmID contextId = data.Add(43, context);
  VariableIsSData below;
  // True while variable 0 is below 1000. It serves twice, as the condition for drawing and as the
  // ability's start predicate.
  below.VariableId = VariableId(0);
  below.Operation = CompareOperation::Less;
  below.Value = 1000;
  const AlgorithmID belowId = data.Add(100, below);
  // hits = hits + random(k * 10)
  VariableModifierActionSData draw;
  draw.Predicate = belowId;
  draw.ModifyData = std::make_unique<VariableModifierSData>();
  draw.ModifyData->VariableId = VariableId(0);
  draw.ModifyData->Operation = VariableModifyOperation::Add;
  // The amount to add comes from function 0, so the other possible sources are set to -1 or
  // Invalid.
  draw.ModifyData->ValueProviderId = -1;
  draw.ModifyData->UnitProviderId = -1;
  draw.ModifyData->FunctionId = CompiledFunctionId(0);
  draw.ModifyData->SourceVariableId = VariableId::Invalid;
  const AlgorithmID drawId = data.Add(11, draw);
  LogMessageSData line;
  // This text reaches the tick's line through the log capture, after a "|".
  line.MessageString = "pulse";
  line.Level = LogMessageLevel::Warning;
  const AlgorithmID lineId = data.Add(10, line);
  AbilityMacroactionSData fast;
  fast.Actions.emplace(std::vector<AlgorithmID>{drawId});
  fast.RunCount = Rune<IntRuneStaticData>({-1});
  fast.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  fast.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
  AbilityMacroactionSData slow;
  slow.Actions.emplace(std::vector<AlgorithmID>{lineId});
  // Five runs, 250 apart from offset 0, fall at 0, 250, 500, 750 and 1000, within the ability's
  // lifetime of 1700.
  slow.RunCount = Rune<IntRuneStaticData>({5});
  slow.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(250)});
  slow.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  BasicRangeAbilitySData ability;
  ability.ActionList.emplace(std::vector<AlgorithmID>{data.Add(12, fast), data.Add(12, slow)});
  ability.CanStartPredicate = belowId;
  ability.Variables.emplace();
  auto hits = std::make_unique<VariableSData>();
  hits->Name = "hits";
  // The first variable in the list, and so the one that VariableId(0) means in the predicate and
  // the modifier.
  ability.Variables->push_back(std::move(hits));
  ability.Constants.emplace();
  auto k = std::make_unique<ConstantSData>();
  k->Name = "k";
  // Two rune values, like the cooldown's below; the casts in RunBattle alternate between 0 and 1
  // to match.
  k->Value = Rune<FloatRuneStaticData>({0.7f, 1.3f});
  ability.Constants->push_back(std::move(k));
  ability.Functions.emplace();
  // The order matters: this is function 0, used by the modifier, and the next is function 1,
  // evaluated by RunBattle. Swapping them would change what is added to hits.
  ability.Functions->push_back(Formula("random(k * 10)"));
  ability.Functions->push_back(Formula("hits * k / 3 + caster.AttackDamage"));
  ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(1700)});
  ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000), DeltaTime(800)});
  ability.CoolDownFuncId = CompiledFunctionId::Invalid;
  data.File().AddAbility(ABILITY, 0, "pulse", data.Add(1, ability), contextId);
}

// Plays the whole battle once and returns one line per tick. Data, world and log capture are built
// afresh, so two calls with the same seed must give equal lines.
std::vector<std::string> RunBattle(int32_t seed) {
  // Comes before WriteData, whose formulas are compiled against UnitType.
  UnitType::EnsureRegistered();
  Testing::Trusted::AlgorithmData data;
  WriteData(data);
  data.Install();
  StaticDataFactory::Instance();
  Testing::Trusted::RigOptions options;
  options.seed = seed;
  std::vector<std::string> lines;
  {
    Testing::Trusted::TrustedWorldRig rig(options);
    rig.Tick();
    auto* hero = rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
    // Capture starts after the world is set up and the hero spawned, so messages from the setup
    // stay out of the lines.
    Testing::LogCapture log;
    FloatValueEvaluatorSData value;
    // Function 1 is "hits * k / 3 + caster.AttackDamage". The division makes the result sensitive
    // to any difference in float arithmetic.
    value.FunctionId = CompiledFunctionId(1);
    value.Operation = VariableModifyOperation::Add;
    value.UnitProviderId = -1;
    value.Value = Rune<FloatRuneStaticData>({0.25f});
    for (int32_t tick = 0; tick < TICKS; ++tick) {
      if (tick % 20 == 0) {
        // The attempt ids are 1, 21 and 41, so no two casts share one. The last argument runs 0,
        // 1, 0. The result of the cast is ignored: a refused cast would show as a missing ability
        // in the line.
        CastAction cast(Shared::ID<ICastAttempt>(tick + 1), hero->Id(), ABILITY,
                        UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active,
                        AbilitySlotId(0), tick / 20 % 2);
        (void)rig.World->ApplyCast(cast, true, nullptr);
      }
      rig.Tick();
      std::string text = std::to_string(tick) + ":";
      for (auto* listed : rig.World->ServerData().mAbilities) {
        auto* ability = dynamic_cast<Ability*>(listed);
        int32_t hits = 0;
        ability->GetVariable("hits", hits);
        const float f = FloatValueEvaluator::Evaluate(&value, ability->ContextProvider());
        char bits[16];
        // Floats are written as their bits, because decimal text could round a tiny difference
        // away: 1.0f gives 3F800000. Eight digits and the terminator fit the buffer.
        std::snprintf(bits, sizeof bits, "%08X", std::bit_cast<uint32_t>(f));
        text += " [" + std::to_string(ability->AbilityId()) + " hits " + std::to_string(hits) + " f " + bits;
        for (int32_t i = FIRST_TRAJECTORY; i < FIRST_TRAJECTORY + TRAJECTORIES; ++i) {
          auto* provider = ability->Context()->GetDData<ITrajectoryProvider>(i);
          ITrajectory* trajectory = provider != nullptr ? provider->Trajectory() : nullptr;
          if (trajectory == nullptr) {
            // A missing trajectory still takes its place in the line, so the columns after it keep
            // their meaning.
            text += " -";
            continue;
          }
          const Geom2d::Vector at = trajectory->Position();
          std::snprintf(bits, sizeof bits, "%08X", std::bit_cast<uint32_t>(at.x));
          text += std::string(" ") + bits;
          std::snprintf(bits, sizeof bits, "%08X", std::bit_cast<uint32_t>(at.y));
          // A trailing "c" marks a completed trajectory, so the tick of completion is compared
          // along with the position.
          text += std::string(",") + bits + (trajectory->IsComplete() ? "c" : "");
        }
        text += "]";
      }
      for (const std::string& logged : log.Texts()) text += " |" + logged;
      // Cleared every tick, like the slot's calls below; otherwise old entries would be repeated
      // in all later lines.
      log.Clear();
      for (const std::string& call : hero->AbilitySetStandIn.Calls) text += " {" + call + "}";
      hero->AbilitySetStandIn.Calls.clear();
      lines.push_back(text);
    }
    // Walks a copy of the list, so that Terminate may change the world's own list during the loop.
    for (auto* listed : std::vector(rig.World->ServerData().mAbilities)) listed->Terminate();
    rig.Tick();
    rig.Tick();
  }
  // Runs after the block above has destroyed the rig, so the data stays installed for as long as
  // the world exists.
  Testing::Trusted::AlgorithmData::Uninstall();
  return lines;
}

// The DISABLED_ prefix makes gtest skip this unless asked, so an ordinary run does not overwrite
// the digest.
TEST(AlgorithmsDeterminism, DISABLED_RecordAlgorithmsBattle) {
  ASSERT_TRUE(Testing::WriteRecordedDigest(DigestPath(), "FNV-1a of the per-tick lines of the algorithms battle (seed 42)",
                                           Testing::LinesDigest(RunBattle(42))));
}

TEST(AlgorithmsDeterminism, TheBattleReplaysItsRecordedDigest) {
  const std::vector<std::string> first = RunBattle(42);
  const std::vector<std::string> second = RunBattle(42);
  // Compares the lines before the digest: a mismatch here shows the differing tick, while a digest
  // only tells that something differs.
  ASSERT_EQ(first, second);
  // Guards against an empty proof: if the seed never reached the lines, the replays would agree
  // without testing the generator.
  EXPECT_NE(RunBattle(43), first) << "another seed draws other numbers";
  const std::string recorded = Testing::ReadRecordedDigest(DigestPath());
  ASSERT_FALSE(recorded.empty()) << DigestPath();
  EXPECT_EQ(Testing::LinesDigest(first), recorded);
}

// --- The ability battle ----------------------------------------------------------------------

std::filesystem::path AbilityDigestPath() {
  // A file of its own, so recording one battle anew leaves the other's digest untouched.
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "ability_battle.txt";
}

// Puts the tick lines first and the statuses after them; this order is part of the digest. If the
// battle did not load, the list is empty.
std::vector<std::string> AbilityBattleLines(int32_t seed) {
  AbilityBattle::Battle battle(seed);
  std::vector<std::string> lines;
  if (!battle.Loaded) return lines;
  battle.Play();
  for (const AbilityBattle::Tick& t : battle.Ticks) lines.push_back(AbilityBattle::Line(t));
  for (const std::string& status : battle.Statuses) lines.push_back(status);
  return lines;
}

TEST(AlgorithmsDeterminism, DISABLED_RecordAbilityBattle) {
  ASSERT_TRUE(Testing::WriteRecordedDigest(
      AbilityDigestPath(), "FNV-1a of the per-tick lines (events, statuses, sent bytes) of the ability battle (seed 42)",
      Testing::LinesDigest(AbilityBattleLines(42))));
}

TEST(AlgorithmsDeterminism, TheAbilityBattleReplaysItsRecordedDigest) {
  const std::vector<std::string> first = AbilityBattleLines(42);
  // Checked before the replay, because two runs that failed to load would give equal empty lists
  // and pass the comparison.
  ASSERT_EQ(first.size(), size_t(AbilityBattle::TICKS) + 2) << "every tick and both statuses";
  EXPECT_EQ(AbilityBattleLines(42), first) << "the same event log and update bytes from the same data, seed and casts";
  const std::string recorded = Testing::ReadRecordedDigest(AbilityDigestPath());
  ASSERT_FALSE(recorded.empty()) << AbilityDigestPath();
  // The comparison above covers two runs in one process; this one ties them to the digest recorded
  // by an earlier run.
  EXPECT_EQ(Testing::LinesDigest(first), recorded);
}

}  // namespace
