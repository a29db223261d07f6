// The world snapshot built from a trusted world, the AI resources and the
// template bot over it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::Trusted::Strategy;
using namespace Shared::Battle::Common::Commands;

// The cast is to a reference, so a world whose AI resources are of another type ends the test with
// std::bad_cast instead of handing back null. The resources belong to the rig's world and must not
// be used after the rig is gone.
Ai::Resources& AiOf(TrustedWorldRig& rig) { return dynamic_cast<Ai::Resources&>(*rig.World->AiTrustedResources()); }

// Keeps the snapshot's order, so a position in the result is the unit index that GetUnit takes on
// both the world and the state.
std::vector<int32_t> Ids(const Ai::AiStateData& data) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < data.world->GetUnitsCount(); ++i) ids.push_back(data.world->GetUnit(i).id.SerializeTo());
  return ids;
}

// Takes the place of the world's command writer: pushed commands are kept in push order and none
// is carried out, so a test that wants a move to happen applies it itself. The pointers stay
// usable only while the recorder lives.
class Recorder final : public CommandWriter {
 public:
  ~Recorder() override {
    // Each pushed command is released once, here. A test that reads Commands must not release them
    // as well.
    for (CommandData* cmd : Commands) cmd->Release();
  }
  void Push(CommandData* cmd) override { Commands.push_back(cmd); }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (CommandData* cmd : Commands) types.push_back(cmd->Type());
    return types;
  }
  std::vector<CommandData*> Commands;
};

TEST(AiSnapshot, UnitsByTypeThenRepositoryOrderAndKeptByEntityId) {
  TrustedWorldRig rig;
  // The spawn order mixes the types on purpose: the expected 12, 10, 13, 11 is tower, minions,
  // hero, with minions 10 and 13 in the order they were spawned.
  rig.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(1, 0));
  rig.Spawn(EntityId(11), PlayerRole(2, 0), UnitClassType::Hero, Vector(2, 0));
  rig.Spawn(EntityId(12), PlayerRole(3, 0), UnitClassType::Tower, Vector(3, 0));
  rig.Spawn(EntityId(13), PlayerRole(3, 0), UnitClassType::Minion, Vector(4, 0));
  // Past time 0, which the table route does not take.
  rig.Tick();
  rig.Tick();
  Ai::Resources& ai = AiOf(rig);
  const Ai::AiStateData first = ai.GetData();
  EXPECT_EQ(Ids(first), (std::vector<int32_t>{12, 10, 13, 11}));
  // Kept as a number because it is needed after the next tick, when it tells GetActualizer which
  // snapshot the old indexes came from.
  const int32_t firstTime = first.state->time;
  EXPECT_EQ(firstTime, rig.World->TickStart().MilliSeconds());
  // The address is kept to show below that the next snapshot uses the same Unit object for entity
  // 12 instead of making a new one.
  const Ai::Unit* tower = &first.world->GetUnit(0);
  EXPECT_EQ(tower->unitType, Ai::UnitType::Tower);
  // A team id in the snapshot is a mask with one bit set, not the role's team number: team 3
  // becomes 8 and team 2 becomes 4.
  EXPECT_EQ(tower->team.id, 1 << 3);
  EXPECT_EQ(first.world->GetUnit(1).team.id, 1 << 2);
  // State and world share their indexes: index 3 is hero 11 in both, spawned at (2, 0).
  EXPECT_EQ(first.state->GetUnit(3).Position(), Vector(2, 0));
  EXPECT_EQ(first.state->GetUnit(3).Helth(), rig.World->FindUnitImpl(EntityId(11))->Health());

  rig.Spawn(EntityId(14), PlayerRole(3, 0), UnitClassType::Tower, Vector(5, 0));
  rig.Tick();
  const Ai::AiStateData& second = ai.GetData();
  // Tower 14 goes in behind tower 12, so everything after index 0 moves up by one: minion 10 from
  // 1 to 2, hero 11 from 3 to 4. The actualizer checks below rest on these shifts.
  EXPECT_EQ(Ids(second), (std::vector<int32_t>{12, 14, 10, 13, 11}));
  EXPECT_EQ(&second.world->GetUnit(0), tower);

  // A bot that ran last tick is re-indexed by the old-to-new table, one
  // that skipped ticks by its recorded entity ids.
  Ai::ListGrowable<EntityId> oldIds;
  // The ids as the first snapshot had them, so that position i names the unit a bot remembered as
  // index i.
  for (int32_t id : {12, 10, 13, 11}) oldIds.Add(EntityId(id));
  const Ai::Actualizer byTable = ai.GetActualizer(firstTime, oldIds);
  ASSERT_NE(byTable.indexesMap, nullptr);
  EXPECT_EQ(byTable.ActualizeIndex(3), 4);
  EXPECT_EQ(byTable.ActualizeIndex(1), 2);
  // With a time other than that of the snapshot before, there is no table to use. Old index 3 is
  // looked up as oldIds[3], entity 11, which now stands at 4, the same answer as by the table.
  const Ai::Actualizer byIds = ai.GetActualizer(7, oldIds);
  ASSERT_EQ(byIds.indexesMap, nullptr);
  EXPECT_EQ(byIds.ActualizeIndex(3), 4);

  // The id list bots copy changes its version only when its ids change.
  const uint32_t version = ai.UnitIdsVersion();
  EXPECT_NE(version, 0u);
  // A tick without a spawn rebuilds the snapshot but leaves the ids alone, so a bot can compare
  // one number to learn that its copy of the list still holds.
  rig.Tick();
  EXPECT_EQ(ai.UnitIdsVersion(), version);
  rig.Spawn(EntityId(15), PlayerRole(2, 0), UnitClassType::Minion, Vector(6, 0));
  rig.Tick();
  EXPECT_NE(ai.UnitIdsVersion(), version);
  std::vector<int32_t> ids;
  for (const EntityId id : ai.UnitIds()) ids.push_back(id.SerializeTo());
  // Minion 15 lands behind minion 13 and ahead of hero 11, so a spawn can shift indexes in the
  // middle of the list, not just add one at the end.
  EXPECT_EQ(ids, (std::vector<int32_t>{12, 14, 10, 13, 15, 11}));
}

// Bots read a unit's visibility for their own team, which has a unit in the
// snapshot: those teams' bits are there (every unit here is in plain sight),
// a team with no unit yet gets its bits once one of its units is in.
TEST(AiSnapshot, VisibilityHoldsTheTeamsWithAUnitInTheSnapshot) {
  TrustedWorldRig rig;
  rig.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(1, 0));
  rig.Spawn(EntityId(11), PlayerRole(3, 0), UnitClassType::Minion, Vector(2, 0));
  rig.Tick();
  rig.Tick();
  Ai::Resources& ai = AiOf(rig);
  // Reads the snapshot anew on each call, as the bits asked for before and after a tick come from
  // different snapshots.
  const auto visibilities = [&ai] {
    const Ai::AiStateData& data = ai.GetData();
    std::vector<int32_t> bits;
    for (int32_t i = 0; i < data.world->GetUnitsCount(); ++i) bits.push_back(data.state->GetUnit(i).Visibility());
    return bits;
  };
  // Teams 2 and 3 give bits 4 + 8, the same for both units. Once team 0 has a unit its bit 1 joins
  // them on every unit, the older ones included.
  EXPECT_EQ(visibilities(), (std::vector<int32_t>{0b1100, 0b1100}));
  rig.Spawn(EntityId(12), PlayerRole(0, 0), UnitClassType::Minion, Vector(3, 0));
  rig.Tick();
  EXPECT_EQ(visibilities(), (std::vector<int32_t>{0b1101, 0b1101, 0b1101}));
  const Ai::AiStateData& data = ai.GetData();
  for (int32_t i = 0; i < data.world->GetUnitsCount(); ++i) {
    // IsVisible takes the team's mask, so the loop runs over 1, 4 and 8 and not over the team
    // numbers 0, 2 and 3.
    for (const int32_t team : {1 << 0, 1 << 2, 1 << 3}) {
      EXPECT_TRUE(data.state->GetUnit(i).IsVisible(team)) << i << " " << team;
    }
  }
}

// A snapshot nobody read is not built again on the next tick; the first
// read of that tick builds it then, from the world as it is, and the tick
// after a read builds as usual.
TEST(AiSnapshot, ATickAfterAnUnreadSnapshotBuildsOnlyWhenRead) {
  TrustedWorldRig rig;
  rig.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(1, 0));
  Ai::Resources& ai = AiOf(rig);
  rig.Tick();
  EXPECT_FALSE(ai.IsStale()) << "built: the snapshot of the start counts as read";
  rig.Tick();
  EXPECT_TRUE(ai.IsStale()) << "the last snapshot was not read";
  rig.Tick();
  EXPECT_TRUE(ai.IsStale());
  // Spawned after the tick and before the read. Finding 11 in the ids below proves that the
  // snapshot is built at the read and not left over from the tick.
  rig.Spawn(EntityId(11), PlayerRole(3, 0), UnitClassType::Minion, Vector(2, 0));
  const Ai::AiStateData& data = ai.GetData();
  EXPECT_FALSE(ai.IsStale());
  EXPECT_EQ(Ids(data), (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(data.state->time, rig.World->TickStart().MilliSeconds());
  rig.Tick();
  EXPECT_FALSE(ai.IsStale()) << "read last tick: built";
  EXPECT_EQ(ai.GetData().state->time, rig.World->TickStart().MilliSeconds());
}

TEST(AiSnapshot, EventsHealthChangesFirstAndAbsentUnitsAsMinusOne) {
  TrustedWorldRig rig;
  rig.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(1, 0));
  rig.Spawn(EntityId(11), PlayerRole(3, 0), UnitClassType::Minion, Vector(2, 0));
  using namespace Shared::Battle::Trusted::Events;
  using Shared::Battle::Common::AbilitySlotId;
  using Shared::Battle::Common::AbilitySlotType;
  // Raised from inside the tick, so that the events are on the bus when that tick's snapshot is
  // built. The status event goes first to show that the snapshot reorders them.
  rig.Script->OnTick = [&] {
    EventManager& bus = rig.World->EventManager();
    bus.Rise(ApplyStatusEvent::Construct(EntityId(10), EntityId(11), AbilitySlotType::Active, AbilitySlotId(0), 1,
                                         nullptr));
    // No unit has the id 99, so the affector cannot be given an index. The event is still kept,
    // with -1 in that place, and readers must check for it before they index a unit.
    bus.Rise(ChangeHPEvent::Construct(EntityId(11), EntityId(99), AbilitySlotType::Active, AbilitySlotId(0), 1,
                                      nullptr, -7, {}, {}, true, false, false));
  };
  rig.Tick();
  const Ai::AiStateData& data = AiOf(rig).GetData();
  ASSERT_EQ(data.state->GetEventCount(), 2);
  EXPECT_EQ(data.state->GetEvent(0).affectorIndex, -1);
  EXPECT_EQ(data.state->GetEvent(0).targetIndex, 1);
  EXPECT_EQ(data.state->GetEvent(0).hpChange, -7);
  // Both Construct calls take the target first and the affector second: the status went from 11,
  // at index 1, to 10, at index 0. It changes no health, hence the 0 below.
  EXPECT_EQ(data.state->GetEvent(1).affectorIndex, 1);
  EXPECT_EQ(data.state->GetEvent(1).targetIndex, 0);
  EXPECT_EQ(data.state->GetEvent(1).hpChange, 0);
  // Without this the next tick would raise both events again. With it the count falls to 0, as a
  // snapshot holds no events of earlier ticks.
  rig.Script->OnTick = nullptr;
  rig.Tick();
  EXPECT_EQ(AiOf(rig).GetData().state->GetEventCount(), 0);
}

// A team is one bit of an int32_t, so 31 is the last that fits. It takes the sign bit, which makes
// that id negative: test masks with & and against 0, not with > 0.
TEST(AiSnapshot, TeamsAboveThirtyOneAreRefused) {
  EXPECT_THROW(Ai::Team(32), Shared::InvalidOperationException);
  EXPECT_EQ(Ai::Team(31).id, int32_t(0x80000000u));
  EXPECT_EQ(Ai::AiConsts::ConvertUnitTypeMask(UnitClassType(255)), 0x1F);
  // The conversion is no plain shift: 4 lands on bit 0, while 256 and 512 land on bits 5 and 6,
  // giving 1 + 32 + 64 = 97. The low eight type bits above fold into just five.
  EXPECT_EQ(Ai::AiConsts::ConvertUnitTypeMask(UnitClassType(256 | 512 | 4)), (1 << 5) | (1 << 6) | 1);
}

// The caller owns the template while RigOptions takes a bare pointer to it, so the tests declare
// it before the rig and it outlives the world that uses it.
std::unique_ptr<AiTemplateDescData> WalkerTemplate(int32_t id, bool looped) {
  auto t = std::make_unique<AiTemplateDescData>();
  t->templateId = id;
  t->name = "walker";
  t->movementType = AiTemplateDescData::MovementType::MoveByWaypoints;
  t->wpSize = 0.1f;
  t->loopedWp = looped;
  return t;
}

TEST(AiResources, StrategiesByTypeAndTemplate) {
  auto first = WalkerTemplate(5, false);
  auto later = WalkerTemplate(5, true);
  RigOptions options;
  options.aiTemplates = {first.get(), later.get()};
  TrustedWorldRig rig(options);
  IUnitImpl* unit = rig.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(0, 0));
  Ai::Resources& ai = AiOf(rig);
  // Two templates share the id 5 and the one listed later wins, without an error.
  EXPECT_EQ(ai.strategyTemplates.at(5), later.get());
  // An id without a template gives null, not some default bot, so callers have to check the
  // result. NOP below needs no template and gets a strategy even so.
  EXPECT_EQ(ai.BuildStrategy(StrategyType::TemplateStrategy, unit, *rig.World, nullptr, 6), nullptr);
  EXPECT_NE(ai.BuildStrategy(StrategyType::NOP, unit, *rig.World, nullptr, 0), nullptr);
  EXPECT_NE(dynamic_cast<Ai::StrategyTemplateBot*>(
                ai.BuildStrategy(StrategyType::TemplateStrategy, unit, *rig.World, nullptr, 5).get()),
            nullptr);

  // A battle whose data carries no templates makes no template bots.
  TrustedWorldRig bare;
  IUnitImpl* lone = bare.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(0, 0));
  Ai::Resources& none = AiOf(bare);
  EXPECT_TRUE(none.strategyTemplates.empty());
  // Id 5 was found in the first rig and is not found here: templates belong to one world's
  // resources and are not shared between worlds.
  for (int32_t id : {0, 5}) {
    EXPECT_EQ(none.BuildStrategy(StrategyType::TemplateStrategy, lone, *bare.World, nullptr, id), nullptr);
  }
}

TEST(AiTemplateBot, WalksCustomWaypointsAndReportsThemInOrder) {
  auto walker = WalkerTemplate(5, false);
  RigOptions options;
  options.aiTemplates = {walker.get()};
  TrustedWorldRig rig(options);
  IUnitImpl* unit = rig.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(0, 0));
  // The first waypoint is where the unit already stands, so it is reached at once and the very
  // first tick has a report to send ahead of the move to the second.
  Shared::Battle::Common::MapObjectData a(Vector(0, 0));
  Shared::Battle::Common::MapObjectData b(Vector(1, 0));
  const std::vector<const Shared::Battle::Common::IMapObjectData*> points{&a, &b};
  std::unique_ptr<Ai::AiConfiguration> config = Ai::AiConfiguration::TeplateWithCustomWP(&points);
  rig.Tick();
  std::unique_ptr<Strategy> bot =
      AiOf(rig).BuildStrategy(StrategyType::TemplateStrategy, unit, *rig.World, config.get(), 5);
  config.reset();  // the bot keeps its own copy of the waypoints
  ASSERT_NE(bot, nullptr);
  std::vector<int32_t> reports;
  std::vector<int32_t> types;
  for (int32_t tick = 0; tick < 40; ++tick) {
    rig.Tick();
    // A new recorder each tick keeps the ticks' commands apart and releases them at the end of the
    // loop body, after they were read.
    Recorder recorder;
    bot->OnNewTick(*rig.World);
    // Only this call is given the writer, so every command of the tick comes from it, after
    // OnNewTick has brought the bot up to the new snapshot.
    bot->ProcessStep(*rig.World, recorder);
    for (CommandData* cmd : recorder.Commands) {
      types.push_back(cmd->Type());
      if (auto* wp = dynamic_cast<SendWpReachedCommandData*>(cmd)) reports.push_back(wp->WpIndex());
      // Nothing else carries the command out. Without this the unit would stay at the origin and
      // waypoint 1 would never be reported.
      if (auto* move = dynamic_cast<MoveToCommandData*>(cmd)) {
        unit->Move(move->Duration(), move->Delta(), move->Direction(), false, false);
      }
    }
  }
  ASSERT_GE(types.size(), 2u);
  // The waypoint report comes before the move of the same tick.
  EXPECT_EQ(types[0], CommandType::SendWpReached);
  EXPECT_EQ(types[1], CommandType::Move);
  // Three reports are the least that show the whole pattern: 0, then 1, then 1 again while the
  // unit stands at the end.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports[0], 0);
  EXPECT_EQ(reports[1], 1);
  EXPECT_EQ(reports.back(), 1);  // the end of an unlooped path, every tick
  EXPECT_NEAR(unit->Position().x, 1.0f, 0.1f);
}

// The world's own strategy step drives a bot the world installed as a real
// unit's base strategy: its moves and waypoint reports go through the
// world's command step like a player's, and a pause of every strategy
// still re-indexes the bot but sends nothing.
TEST(AiTemplateBot, TheWorldsStrategyStepDrivesABotOnARealUnit) {
  auto walker = WalkerTemplate(5, false);
  RigOptions options;
  options.realUnits = true;
  options.aiTemplates = {walker.get()};
  options.describe = [](std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>>& units) {
    units[1]->SpeedBase = std::make_unique<Shared::Battle::Common::FloatGrowParameter>(4.0f, 0.0f, 0.0f);
  };
  TrustedWorldRig rig(options);
  rig.Tick();
  IUnitImpl* unit = rig.SpawnUnit(EntityId(10), PlayerRole(3, 0), 8, Vector(0, 0));
  ASSERT_NE(unit, nullptr);
  Shared::Battle::Common::MapObjectData a(Vector(0, 0));
  Shared::Battle::Common::MapObjectData b(Vector(2, 0));
  const std::vector<const Shared::Battle::Common::IMapObjectData*> points{&a, &b};
  std::unique_ptr<Ai::AiConfiguration> config = Ai::AiConfiguration::TeplateWithCustomWP(&points);
  // From here on the world runs the bot within its own tick. The configuration is only lent for
  // the call and is destroyed on the next line, before the bot's first step.
  rig.World->SetStrategy(StrategyType::TemplateStrategy, 5, config.get(), nullptr, unit);
  config.reset();
  std::vector<int32_t> reports;
  // Runs as the script's tick and so reads events the world raised one tick earlier. Every count
  // of reports below has to allow for that delay.
  auto readReports = [&] {
    for (auto* evt : rig.World->EventManager().Events<Shared::Battle::Trusted::Events::WpReachedEvent>()) {
      reports.push_back(evt->WpIndex);
    }
  };
  rig.Script->OnTick = readReports;
  for (int32_t tick = 0; tick < 20; ++tick) rig.Tick();
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports[0], 0);
  EXPECT_EQ(reports[1], 1);
  EXPECT_NEAR(unit->Position().x, 2.0f, 0.1f);
  EXPECT_NEAR(unit->Position().y, 0.0f, 1e-4f);

  // Paused: nothing new (the first paused tick reads the last live tick's
  // report, which the world raised after that tick's event freeze).
  rig.World->PauseStrategies(true);
  reports.clear();
  for (int32_t tick = 0; tick < 3; ++tick) rig.Tick();
  EXPECT_EQ(reports, (std::vector<int32_t>{1}));
  rig.World->PauseStrategies(false);
  reports.clear();
  rig.Tick();
  rig.Tick();
  rig.Tick();
  // Three live ticks show two reports: the first follows a paused tick and finds none, the second
  // and third read those of the ticks before them. The third tick's own report is still unread
  // here.
  EXPECT_EQ(reports, (std::vector<int32_t>{1, 1}));  // the end of an unlooped path, every tick

  // An unknown template leaves the unit without a base strategy.
  rig.World->SetStrategy(StrategyType::TemplateStrategy, 77, nullptr, nullptr, unit);
  reports.clear();
  for (int32_t tick = 0; tick < 3; ++tick) rig.Tick();
  // The single 1 is that unread report of the last live tick. The two ticks after it add nothing,
  // so the old bot was removed and not kept when the new template was not found.
  EXPECT_EQ(reports, (std::vector<int32_t>{1}));
}

// A default template and no configuration give the bot no waypoints. It is still built, but must
// stay silent: not even a waypoint report goes out.
TEST(AiTemplateBot, AnEmptyStandingTemplateSendsNothing) {
  AiTemplateDescData still;
  still.templateId = 1;
  RigOptions options;
  options.aiTemplates = {&still};
  TrustedWorldRig rig(options);
  IUnitImpl* unit = rig.Spawn(EntityId(10), PlayerRole(2, 0), UnitClassType::Minion, Vector(0, 0));
  std::unique_ptr<Strategy> bot = AiOf(rig).BuildStrategy(StrategyType::TemplateStrategy, unit, *rig.World, nullptr, 1);
  for (int32_t tick = 0; tick < 3; ++tick) {
    rig.Tick();
    Recorder recorder;
    bot->OnNewTick(*rig.World);
    bot->ProcessStep(*rig.World, recorder);
    EXPECT_TRUE(recorder.Commands.empty());
  }
}

TEST(AiConfigurationRecord, WireFormAndReader) {
  Shared::Battle::Common::MapObjectData a(Vector(1, 2));
  // An empty list and no list are different things: a pointer to an empty list sets CustomWp to an
  // empty value, a null pointer leaves it unset.
  const std::vector<const Shared::Battle::Common::IMapObjectData*> none;
  EXPECT_TRUE(Ai::AiConfiguration("n", &none).CustomWp.has_value());
  EXPECT_TRUE(Ai::AiConfiguration("n", &none).CustomWp->empty());
  EXPECT_FALSE(Ai::AiConfiguration("n", nullptr).CustomWp.has_value());
  const std::vector<const Shared::Battle::Common::IMapObjectData*> one{&a};
  auto config = Ai::AiConfiguration::TeplateWithCustomWP(&one);
  EXPECT_EQ(config->mName, "TeplateWithCustomWP");
  Ai::AiConfiguration::RegisterReader();
  // The created record is a temporary that dies with this statement, so the pointer from Of is
  // only compared with null and never kept.
  EXPECT_NE(Ai::AiConfiguration::Of(Shared::Battle::Common::AiConfiguration::Create().get()), nullptr);
}

}  // namespace
