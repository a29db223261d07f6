// The algorithms and causes fuzz targets' corpora and past crashes through
// their bodies, and data of every engine kind written here, whole, cut and
// flipped: every ability cast, every node back in its pool; causes and
// lifetimes read whole write back the same bytes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "fuzz/bodies/AlgorithmsFuzz.h"
#include "serializer/binary/DataWriter.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::Trusted::Fuzz::RunAlgorithms;
using Shared::Battle::Trusted::Fuzz::RunCauses;
using namespace Testing;

// An ability whose context builds trajectories and targets from its own
// providers (target 0, caster 1, cast anchor 2), that sends an area over a
// circle anchored on its point and creates a killing trigger.
void AddAreaAbility(Testing::Trusted::AlgorithmData& data, AlgorithmID plainContext, AlgorithmID lineId) {
  // The first provider this context adds itself. With 0 to 2 taken by target, caster and cast
  // anchor, it gets index 3.
  PointTrajectoryDDataSourceSData point;
  point.ProviderId = 0;
  point.FixedPosition = true;
  point.LifeTime = Duration(300);
  TwoPointsTrajectoryDDataSourceSData line;
  // Runs from the cast anchor (2) to the target (0), and becomes provider 4 itself.
  line.StartProviderId = 2;
  line.EndProviderId = 0;
  line.Velocity = Number(6.0f);
  line.StartOffset = Duration(0);
  line.TrimEnd = 0.5f;
  TranslatedTrajectoryDDataSourceSData side;
  side.ProviderId = 2;
  // Follows the line above, which is provider 4. The universal target further down refers to the
  // same index.
  side.TrajectoryProviderId = 4;
  side.Angle = Number(90.0f);
  side.Length = Number(2.0f);
  side.Velocity = Number(4.0f);
  side.StartOffset = Duration(0);
  TimeByFormulaDDataSourceSData time;
  time.DeltaTime = Duration(250);
  UniversalTargetConstructorDDataSourceSData ahead;
  ahead.UniversalTargetProviderId = 0;
  ahead.TrajectoryProviderId = 4;
  ahead.Angle = Number(0.0f);
  ahead.Offset = Number(1.0f);
  ahead.ProjectToGround = true;
  ahead.ProjectDistance = Number(3.0f);
  ahead.TryHoldUnit = true;
  SpawnOwnerDDataSourceSData owner;
  owner.UnitProviderDDataId = 1;
  FatAlgorithmContextSData root;
  root.ContextDDataProvidersCurrentContext.emplace(std::vector<AlgorithmID>{
      data.Add(32, point), data.Add(36, line), data.Add(34, side), data.Add(40, time), data.Add(37, ahead),
      data.Add(39, owner)});
  const AlgorithmID rootId = data.Add(43, root);
  // The dispatch's context sees the point at its index 0.
  DDataCopySData copy;
  // Provider 3 of the ability's context is the point. It is the only entry in the area's context,
  // which is why the circle and the area both use trajectory 0.
  copy.DataStreamId = 3;
  FatAlgorithmContextSData areaContext;
  areaContext.ContextDDataProvidersParentContext.emplace(std::vector<AlgorithmID>{data.Add(38, copy)});
  const AlgorithmID areaContextId = data.Add(43, areaContext);
  CircleGeomPredicateSData circle;
  circle.TrajectoryProviderId = 0;
  circle.Dx = Rune<FloatRuneStaticData>({1.0f});
  circle.Dy = Rune<FloatRuneStaticData>({0.0f});
  circle.FlipMirror = true;
  circle.Radius = std::make_unique<ValueEvolutionSData>(true);
  circle.Radius->Value = Number(2.0f);
  circle.Radius->PositiveEvolution = Rune<BoolRuneStaticData>({true});
  circle.Radius->Velocity = Rune<FloatRuneStaticData>({1.0f});
  circle.Radius->Acceleration = Rune<FloatRuneStaticData>({0.0f});
  PredicateSData truth;
  const AlgorithmID trueId = data.Add(118, truth);
  TDispatchMacroactionSData hits;
  // What each hit runs: the log line shared with the first ability.
  hits.Actions.emplace(std::vector<AlgorithmID>{lineId});
  InstantaneousMultiTargetTDispatchSData area;
  area.TrajectoryProviderId = 0;
  area.ActionList = std::vector<AlgorithmID>{data.Add(16, hits)};
  area.PriorityPredicates = std::vector<AlgorithmID>{trueId};
  area.GeomPredicate = data.Add(102, circle);
  area.MaxUnitsCount = Rune<IntRuneStaticData>({3});
  // The dispatch pushes a default parameter of the ability each tick.
  area.FunctionParamsData = std::make_unique<FunctionParamsContextHolderSData>();
  area.FunctionParamsData->ParamsData.emplace();
  auto param = std::make_unique<FunctionParamCalculatorSData>();
  // Refers to the ability's first function parameter, the "t" declared further down.
  param->ParamId = 0;
  param->UnitProviderId = -1;
  param->FunctionId = CompiledFunctionId::Invalid;
  param->IsDefault = true;
  area.FunctionParamsData->ParamsData->push_back(std::move(param));
  // Sends the area from the ability's action list. It gets a context of its own, since the indices
  // used inside the area count from there.
  CreateFatAlgorithmSData send;
  send.Predicate = trueId;
  send.FatAlgorithm = data.Add(146, area);
  send.FatAlgorithmContext = areaContextId;
  AbilityMacroactionSData macro;
  // Runs the sending action once, with no delay.
  macro.Actions.emplace(std::vector<AlgorithmID>{data.Add(7, send)});
  macro.RunCount = Rune<IntRuneStaticData>({1});
  macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  ActionSetSData fired;
  fired.Actions.emplace(std::vector<AlgorithmID>{lineId});
  // The kill trigger logs the same line when it fires. It is created through the ability's trigger
  // set, not its action list, and lives in the plain context because it uses no providers of its
  // own.
  LogicEventTriggerSData kill;
  kill.Actions = data.Add(14, fired);
  kill.Predicate = trueId;
  CreateFatAlgorithmSData watch;
  watch.Predicate = trueId;
  watch.FatAlgorithm = data.Add(154, kill);
  watch.FatAlgorithmContext = plainContext;
  ActionSetSData triggers;
  triggers.Actions.emplace(std::vector<AlgorithmID>{data.Add(8, watch)});
  BasicRangeAbilitySData ability;
  ability.ActionList.emplace(std::vector<AlgorithmID>{data.Add(12, macro)});
  ability.FunctionParams.emplace();
  ability.FunctionParams->push_back(std::make_unique<FunctionParamSData>());
  ability.FunctionParams->back()->Name = "t";
  ability.Triggers = data.Add(18, triggers);
  ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(400)});
  ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  ability.CoolDownFuncId = CompiledFunctionId::Invalid;
  // Comes last because it needs the ids of both the finished ability record and its context. That
  // context is the rich one built at the top, not the plain one passed in.
  data.File().AddAbility(3, 3, "area", data.Add(1, ability), rootId);
}

// Three abilities: a scheduled macro-action with a guarded variable modifier
// and a status creator, a log line and a canceller; a skill shot with an
// And of an ally test and a distance.
std::vector<uint8_t> EveryKind() {
  Testing::Trusted::AlgorithmData data;
  FatAlgorithmContextSData context;
  const AlgorithmID contextId = data.Add(43, context);
  Predicate2SData ally;
  // Both sources name provider 1, so the ally test compares one unit with itself.
  ally.DataSource = 1;
  ally.DataSource2 = 1;
  const AlgorithmID allyId = data.Add(130, ally);
  DistanceSData distance;
  distance.DataSource = 0;
  distance.DataSource2 = 2;
  distance.Operation = CompareOperation::Less;
  distance.Value = 100.0f;
  const AlgorithmID distanceId = data.Add(98, distance);
  DoublePredicateSData both;
  // The And of the ally test and the distance limit of 100 between providers 0 and 2. It guards
  // both the variable modifier and the start of the ability.
  both.Predicate1 = allyId;
  both.Predicate2 = distanceId;
  const AlgorithmID bothId = data.Add(97, both);
  VariableModifierActionSData count;
  count.Predicate = bothId;
  count.ModifyData = std::make_unique<VariableModifierSData>();
  // Variable 0 is the single variable the ability declares below.
  count.ModifyData->VariableId = VariableId(0);
  count.ModifyData->Operation = VariableModifyOperation::Add;
  count.ModifyData->Value = 1;
  count.ModifyData->ValueProviderId = -1;
  count.ModifyData->FunctionId = CompiledFunctionId::Invalid;
  count.ModifyData->SourceVariableId = VariableId::Invalid;
  const AlgorithmID countId = data.Add(11, count);
  BaseStatusSData status;
  status.TargetDData = 1;
  // With a period of 100 the macro-action creates this status at 0, 100 and 200. Each lives for
  // 300, so the third arrives while the first two may still run, one above the stack limit of 2.
  status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(300)});
  status.MaxStackCount = Rune<ByteRuneStaticData>({2});
  const AlgorithmID statusId = data.Add(141, status);
  CreateFatAlgorithmSData create;
  create.FatAlgorithm = statusId;
  create.FatAlgorithmContext = contextId;
  const AlgorithmID createId = data.Add(6, create);
  LogMessageSData line;
  line.MessageString = "tick";
  const AlgorithmID lineId = data.Add(10, line);
  AbilityMacroactionSData macro;
  // Only the first action carries the guard; the status creator and the log line have no predicate
  // set.
  macro.Actions.emplace(std::vector<AlgorithmID>{countId, createId, lineId});
  macro.RunCount = Rune<IntRuneStaticData>({3});
  macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
  macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  const AlgorithmID macroId = data.Add(12, macro);
  BasicRangeAbilitySData basic;
  basic.ActionList.emplace(std::vector<AlgorithmID>{macroId});
  basic.Variables.emplace();
  basic.Variables->push_back(std::make_unique<VariableSData>());
  // Long enough for all three runs of the macro-action, the last of which falls at 200.
  basic.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(400)});
  basic.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  basic.CoolDownFuncId = CompiledFunctionId::Invalid;
  basic.CanStartPredicate = bothId;
  data.File().AddAbility(1, 1, "basic", data.Add(1, basic), contextId);
  SkillShotAbilitySData shot;
  shot.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(200)});
  shot.Range = Rune<FloatRuneStaticData>({5.0f});
  shot.CoolDownFuncId = CompiledFunctionId::Invalid;
  data.File().AddAbility(2, 2, "shot", data.Add(3, shot), contextId);
  // Adds the third ability to the same data, reusing the empty context and the log line by id.
  AddAreaAbility(data, contextId, lineId);
  return data.File().Bytes();
}

TEST(AlgorithmsFuzz, SeedsAndDataOfEveryKindCastCleanly) {
  Testing::LogCapture quiet;
  const auto files = FilesOf(FuzzDir() / "corpus" / "algorithms");
  // Without this check, a missing or misplaced corpus would leave the loop with nothing to do and
  // the test would pass.
  ASSERT_GE(files.size(), 2u);
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(RunAlgorithms(bytes.data(), bytes.size())) << file;
  }
  const std::vector<uint8_t> every = EveryKind();
  EXPECT_TRUE(RunAlgorithms(every.data(), every.size()));
  // Cut and flipped at a coarse stride: each run builds a world.
  const size_t stride = every.size() / 12 + 1;
  Testing::CutAndFlipped(every, Testing::CutAndFlip().Cut(stride, false).Flip(0, stride).Xor({0x5A}),
                         [&](const uint8_t* data, size_t size) {
                           const bool clean = RunAlgorithms(data, size);
                           // Clears the captured log after each run so that it does not grow over
                           // the whole series.
                           quiet.Clear();
                           return clean;
                         });
}

// Makes three cause seeds and two lifetime seeds, each a selector byte followed by what the writer
// produced. It also registers the sync models, and WritesBackItself relies on that having
// happened.
std::vector<std::vector<uint8_t>> CauseSeeds() {
  RegisterCauseModels();
  TrajectoryWire::RegisterSyncModels();
  auto factory = P2PSyncModels::ConstructModelFactory();
  std::vector<std::vector<uint8_t>> seeds;
  const CausePtr causes[] = {
      std::make_shared<CauseStack>(std::make_shared<EntityIDCause>(EntityId(3)), std::make_shared<EventCause>(2, nullptr)),
      std::make_shared<ImpactInvokeCause>(std::make_shared<FatIDCause>(FatAlgorithmId(6)), 7, 8),
      std::make_shared<FatAlgorithmCause>(nullptr, FatAlgorithmId(9)),
  };
  for (const CausePtr& cause : causes) {
    Serializer::DataWriter writer(*factory);
    // The writer wants a unique_ptr, so the cause is lent to it and taken back right after.
    // Otherwise it would be deleted here and again by its shared_ptr.
    std::unique_ptr<ICause> lent(const_cast<ICause*>(cause.get()));
    writer.Add(lent);
    (void)lent.release();
    // The selector: 0 marks a cause, 1 a lifetime. WritesBackItself looks at its lowest bit.
    std::vector<uint8_t> seed{0};
    const auto bytes = writer.ToArray();
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  }
  // One finite and one infinite length, so both forms of a lifetime are written.
  for (DeltaTime length : {DeltaTime(1500), DeltaTime::Infinity()}) {
    LifeTimeProvider* life = LifeTimeProvider::Construct();
    life->SetLifeTime(length);
    Serializer::DataWriter writer(*factory);
    TrajectoryWire::AddLife(writer, life);
    life->Release();
    std::vector<uint8_t> seed{1};
    const auto bytes = writer.ToArray();
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  }
  return seeds;
}

// Reads a seed and writes it again, and is true only if the same bytes come out. The seed must not
// be empty, as its first byte picks the kind.
bool WritesBackItself(const std::vector<uint8_t>& seed) {
  auto factory = P2PSyncModels::ConstructModelFactory();
  Serializer::DataReader reader(*factory, nullptr);
  // Starts at 1 to step over the selector, which is not part of the written value.
  reader.Reader.Reset(seed.data(), int32_t(seed.size()), 1, int32_t(seed.size()));
  Serializer::DataWriter writer(*factory);
  if (seed[0] & 1) {
    LifeTimeProvider* life = nullptr;
    // The write is tried only if the read succeeded. The lifetime is released in either case,
    // before the result is looked at.
    const bool ok = TrajectoryWire::AddLife(reader, life) && TrajectoryWire::AddLife(writer, life);
    if (life != nullptr) life->Release();
    if (!ok) return false;
  } else {
    std::unique_ptr<ICause> cause;
    if (!reader.Add(cause) || !writer.Add(cause)) return false;
  }
  // Compares everything after the selector, so bytes left unread at the end of a seed count as a
  // difference too.
  return writer.ToArray() == std::vector<uint8_t>(seed.begin() + 1, seed.end());
}

TEST(CausesFuzz, CausesAndLifetimesWriteBackWhatTheyRead) {
  Testing::LogCapture quiet;
  // Has to come first: this call registers the models that the factory in WritesBackItself is
  // built from.
  std::vector<std::vector<uint8_t>> inputs = CauseSeeds();
  for (const auto& file : FilesOf(FuzzDir() / "corpus" / "causes")) inputs.push_back(ReadFile(file));
  // Past crash inputs join the seeds, so they too must be read whole and come back unchanged.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "causes")) inputs.push_back(ReadFile(file));
  for (const auto& seed : inputs) {
    EXPECT_TRUE(RunCauses(seed.data(), seed.size()));
    // A seed as the writer made it comes back byte for byte.
    EXPECT_TRUE(WritesBackItself(seed));
    // Uses a step of 1 where the algorithms test uses a coarse one, since these runs do not each
    // build a world. Damaged inputs only have to pass through the body; they need not write back
    // the same.
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(1, false).Flip(1),
                           [](const uint8_t* data, size_t size) { return RunCauses(data, size); });
    quiet.Clear();
  }
}

TEST(AlgorithmsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  // No minimum number of files is asked for here, unlike with the corpus, so an empty folder
  // passes.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "algorithms")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(RunAlgorithms(bytes.data(), bytes.size())) << file;
  }
}

// Writes the seeds above into the corpora (run by hand when they change).
TEST(AlgorithmsFuzz, DISABLED_WriteSeeds) {
  // Stores the data the seeds test also builds in memory, so after a change to EveryKind the file
  // holds the old form until this is run again.
  Testing::WriteFile(FuzzDir() / "corpus" / "algorithms" / "every_kind.bytes", EveryKind());
  const auto seeds = CauseSeeds();
  for (size_t i = 0; i < seeds.size(); ++i) {
    // The number is the position in CauseSeeds: 0 to 2 are causes, 3 and 4 lifetimes. Reordering
    // the seeds there changes which file holds which.
    Testing::WriteFile(FuzzDir() / "corpus" / "causes" / ("seed_" + std::to_string(i) + ".bin"), seeds[i]);
  }
}

}  // namespace
