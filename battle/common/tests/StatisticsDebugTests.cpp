// The statistics summary (kills and team frags, delta and full models in
// creation order, results per team and role) and the debug channel (one
// blueprint per flush, the GUI payload on the wire, the do-nothing
// substitutes, logic info shapes).

#include <gtest/gtest.h>

#include "battle/common/debug/IDashboard.h"
#include "battle/common/debug/DebugChannel.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/common/tests/TickSupport.h"
#include "testing/LogCapture.h"

using namespace TickTest;

namespace {

// Clients 11 and 12 share a team and client 22 is their opponent. Summary is declared after
// Topology and Side, so it is destroyed first, while the world it was given still exists.
struct Statistics : ::testing::Test {
  Statistics() : Topology(true, true, {{ClientId(11), ClientId(12)}, {ClientId(22)}}) {
    EnsureBattleModels();
    Side.World.mTopology = &Topology;
    Blue = Topology.FindPlayer(ClientId(11));
    Blue2 = Topology.FindPlayer(ClientId(12));
    Red = Topology.FindPlayer(ClientId(22));
    Summary.SetWorld(&Side.World);
  }
  // Spawns the entity through the source side, then builds the unit over the same id. The local
  // reference to the static data is released as soon as the entity has been constructed from it.
  IUnit* Unit(int32_t id, PlayerRole role, UnitClassType type) {
    UnitDataStatic* data = UnitDataStatic::Construct(role, type, 8, 0);
    Side.Source.Construct(EntityId(id), *data, Side.World);
    data->Release();
    return Side.Units.Construct(EntityId(id));
  }
  // Goes from player to team to team entry, so a test names a player and reads the team's
  // counters. The tests that use it call StartBattle first.
  SummaryTeamStatisticsInfo* TeamOf(PlayerRole role) { return Summary.GetSummaryTeam(TeamExt::GetTeamId(Topology, role)); }

  BattleTopology Topology;
  EntityTest::WorldSide Side{WorldType::Trusted};
  StatisticsSummary Summary;
  PlayerRole Blue, Blue2, Red;
};

TEST_F(Statistics, KillsCountForHeroesAndTheirTeams) {
  Summary.StartBattle();
  IUnit* hero = Unit(1, Blue, UnitClassType::Hero);
  IUnit* enemyHero = Unit(2, Red, UnitClassType::Hero);
  IUnit* creep = Unit(3, Red, UnitClassType::Minion);
  IUnit* tower = Unit(4, Red, UnitClassType::Tower);
  SummaryHeroStatisticsInfo* mine = Summary.ConstructHeroStatictics(Blue, hero->Id(), 8, 1);
  SummaryHeroStatisticsInfo* theirs = Summary.ConstructHeroStatictics(Red, enemyHero->Id(), 9, 2);
  // Creating entries may leave change marks. Clearing them here makes the IsChanged check below
  // speak for the creep kill alone.
  Summary.ClearChanged();

  Summary.AddKillEvent(hero, creep);
  EXPECT_EQ(mine->FragsCreep(), 1);
  EXPECT_EQ(TeamOf(Blue)->FragsHero(), 0) << "a creep kill changes no team entry";
  EXPECT_FALSE(TeamOf(Blue)->IsChanged());

  // The killer is a tower, yet the hero's death goes under KilledByCreep: what is not a hero
  // counts there. The hero frag still goes to Red's team, though no hero earned it.
  Summary.AddKillEvent(tower, hero);
  EXPECT_EQ(mine->KilledByCreep(), 1);
  EXPECT_EQ(TeamOf(Red)->FragsHero(), 1) << "the tower's team counts the hero kill";

  // One hero kill touches three entries: the killer's frags, the victim's deaths and the killer's
  // team.
  Summary.AddKillEvent(hero, enemyHero);
  EXPECT_EQ(mine->FragsHero(), 1);
  EXPECT_EQ(theirs->KilledByHero(), 1);
  EXPECT_EQ(theirs->DeathCount(), 1);
  EXPECT_EQ(TeamOf(Blue)->FragsHero(), 1);
}

TEST_F(Statistics, CountersWrapAtTheirWidth) {
  IUnit* hero = Unit(1, Blue, UnitClassType::Hero);
  IUnit* enemyHero = Unit(2, Red, UnitClassType::Hero);
  SummaryHeroStatisticsInfo* mine = Summary.ConstructHeroStatictics(Blue, hero->Id(), 8, 1);
  // The count runs from 0 to 255 and the 256th kill brings it back to 0, so the counter is one
  // byte wide and does not stop at its maximum.
  for (int32_t i = 0; i < 256; ++i) Summary.AddKillEvent(hero, enemyHero);
  EXPECT_EQ(mine->FragsHero(), 0);
}

TEST_F(Statistics, DeltasHoldTheChangedEntriesAndFullModelsEveryOneInCreationOrder) {
  Summary.StartBattle();
  IUnit* second = Unit(9, Blue2, UnitClassType::Hero);
  IUnit* first = Unit(5, Blue, UnitClassType::Hero);
  IUnit* creep = Unit(6, Red, UnitClassType::Minion);
  // The unit with id 9 gets its entry before the one with id 5, so creation order differs from id
  // order and the check on the full model can tell them apart.
  Summary.ConstructHeroStatictics(Blue2, second->Id(), 8, 1);
  Summary.ConstructHeroStatictics(Blue, first->Id(), 8, 1);
  Summary.ClearChanged();
  // With no marks a delta is null, not an empty model, so a caller must test for it before use.
  EXPECT_EQ(Summary.SerializeSummary(false), nullptr) << "nothing changed";
  // A creep kill marks the hero's entry and no team, which gives a delta with one player and no
  // team array.
  Summary.AddKillEvent(first, creep);
  auto delta = Summary.SerializeSummary(false);
  ASSERT_NE(delta, nullptr);
  ASSERT_TRUE(delta->summaryPlayers.has_value());
  ASSERT_EQ(delta->summaryPlayers->size(), 1u);
  EXPECT_EQ((*delta->summaryPlayers)[0]->UnitId, first->Id());
  EXPECT_FALSE(delta->summaryTeams.has_value()) << "an array with no model stays null";
  auto full = Summary.SerializeSummary(true);
  ASSERT_EQ(full->summaryPlayers->size(), 2u);
  EXPECT_EQ((*full->summaryPlayers)[0]->UnitId, second->Id()) << "creation order";
  ASSERT_TRUE(full->summaryTeams.has_value());
  // The creep killed above is not in the team models either: their FragsCreep stays 0.
  for (const auto& team : *full->summaryTeams) EXPECT_EQ(team->FragsCreep, 0);
  // The marks outlive both calls, so whoever sends a delta has to call ClearChanged afterwards, or
  // the same entries go out again.
  EXPECT_TRUE(Summary.HasChanged()) << "serializing clears no mark";
}

TEST_F(Statistics, AClientSummaryFollowsTheMessages) {
  Summary.StartBattle();
  IUnit* hero = Unit(1, Blue, UnitClassType::Hero);
  IUnit* creep = Unit(3, Red, UnitClassType::Minion);
  Summary.ConstructHeroStatictics(Blue, hero->Id(), 8, 1);
  Summary.AddKillEvent(hero, creep);
  StatisticsMessage* message = StatisticsMessage::Construct(Summary.SerializeSummary(true));
  // The bytes are a separate copy, so the message can be released before they are read back.
  const auto bytes = WriteModel(message);
  message->Release();
  EXPECT_EQ(bytes[0], 31);
  auto read = ReadModel<LogicMessage>(bytes);
  auto* received = dynamic_cast<StatisticsMessage*>(read.get());
  ASSERT_NE(received, nullptr);
  StatisticsSummary client;
  // This summary has no world and no entries of its own; the hero entry and its role come entirely
  // from the message.
  client.Deserialize(nullptr, received->Statistics());
  ASSERT_EQ(client.EnumHeroesSummary().size(), 1u);
  EXPECT_EQ(client.EnumHeroesSummary()[0]->FragsCreep(), 1);
  EXPECT_EQ(client.EnumHeroesSummary()[0]->Role, Blue);
  // The first read marked the new entry. After the clear, the same message is applied again, and a
  // mark would now mean that equal values count as a change.
  client.ClearChanged();
  client.Deserialize(nullptr, received->Statistics());
  EXPECT_FALSE(client.HasChanged()) << "equal values mark nothing";
  // A message without statistics is accepted. Nothing is checked after it; the call just has to
  // return.
  client.Deserialize(nullptr, nullptr);
}

// The summary written into a pooled message's kept model carries the bytes
// of the model built afresh, through a full summary and the smaller deltas
// after it (items and lists left over from the larger one are not sent).
TEST_F(Statistics, AKeptMessageModelWritesTheBytesOfAFreshOne) {
  Summary.StartBattle();
  IUnit* first = Unit(5, Blue, UnitClassType::Hero);
  IUnit* second = Unit(9, Red, UnitClassType::Hero);
  IUnit* creep = Unit(6, Red, UnitClassType::Minion);
  Summary.ConstructHeroStatictics(Blue, first->Id(), 8, 1);
  Summary.ConstructHeroStatictics(Red, second->Id(), 9, 2);
  Summary.AddKillEvent(first, second);
  // The reference bytes: a new model from SerializeSummary, wrapped in a message and written out.
  auto fresh = [&](bool full) {
    StatisticsMessage* m = StatisticsMessage::Construct(Summary.SerializeSummary(full));
    const auto bytes = WriteModel(m);
    m->Release();
    return bytes;
  };
  // The same summary, written straight into the message's own model. Releasing the message after
  // each use lets the pool hand it out again with the previous, perhaps larger, content still in
  // its model.
  auto kept = [&](bool full) {
    StatisticsMessage* m = StatisticsMessage::ConstructSummary(Summary, full);
    EXPECT_NE(m, nullptr);
    // EXPECT_NE does not end the lambda, so the null case returns an empty byte vector of the same
    // type and the comparison fails without a null dereference.
    if (m == nullptr) return decltype(fresh(full)){};
    const auto bytes = WriteModel(m);
    m->Release();
    return bytes;
  };
  for (int32_t round = 0; round < 2; ++round) {
    // Neither form clears marks, so both sides of each comparison see the same state, and the
    // delta on the next line still finds the changes.
    EXPECT_EQ(kept(true), fresh(true)) << "full, round " << round;
    EXPECT_EQ(kept(false), fresh(false)) << "every record changed, round " << round;
    Summary.ClearChanged();
    // With nothing changed there is no message at all, so there is nothing to release here.
    EXPECT_EQ(StatisticsMessage::ConstructSummary(Summary, false), nullptr) << "nothing changed";
    Summary.AddKillEvent(first, creep);
    EXPECT_EQ(kept(false), fresh(false)) << "one hero, no team, round " << round;
    Summary.ClearChanged();
    // Marks entries again after the clear, so the next round's delta has content when the pooled
    // model was last used for a single hero.
    Summary.AddKillEvent(second, first);
  }
}

TEST_F(Statistics, ResultsPerTeamAndRole) {
  EXPECT_EQ(Summary.WinnerTeam(), Team::Unknown);
  EXPECT_EQ(Summary.GetResultForRole(Blue), PlayerResultType::Unknown);
  const Team blue = TeamExt::GetTeamId(Topology, Blue);
  const Team red = TeamExt::GetTeamId(Topology, Red);
  TeamResult win(blue, PlayerResultType::Win, {Blue, Blue2});
  // A personal result replaces the team's for that one player: Blue2 reads DefeatLeave while the
  // team's own result stays Win.
  win.SetPersonalResult(Blue2, PlayerResultType::DefeatLeave);
  TeamResult loss(red, PlayerResultType::DefeatHeroDeath, {Red});
  Summary.FinishBattle(std::vector<TeamResult>{win, loss}, BattleFinishState::Normal);
  EXPECT_EQ(Summary.WinnerTeam(), blue);
  EXPECT_EQ(Summary.GetResultForTeam(red), PlayerResultType::DefeatHeroDeath);
  // A team that is not among the results gives Unknown rather than an error, and so does a role
  // that belongs to none of them, as below.
  EXPECT_EQ(Summary.GetResultForTeam(Team::Environment), PlayerResultType::Unknown);
  EXPECT_EQ(Summary.GetResultForRole(Blue2), PlayerResultType::DefeatLeave);
  EXPECT_EQ(Summary.GetResultForRole(PlayerRole(5, 5)), PlayerResultType::Unknown);
  IUnit* hero = Unit(1, Blue, UnitClassType::Hero);
  // The hero entry is created after the battle was finished, and SetActiveAtFinishBattle still
  // finds it by its role.
  Summary.ConstructHeroStatictics(Blue, hero->Id(), 8, 1);
  Summary.SetActiveAtFinishBattle(Blue);
  EXPECT_TRUE(Summary.EnumHeroesSummary()[0]->IsActive());
}

TEST_F(Statistics, InvalidEntriesAreRefusedWithAnAssertion) {
  Testing::LogCapture log;
  EXPECT_EQ(Summary.ConstructHeroStatictics(PlayerRole::InvalidRole, EntityId(1), 1, 1), nullptr);
  EXPECT_EQ(Summary.GetSummaryHero(EntityId::Invalid), nullptr);
  // A lower bound, because a refused call may log more than one line.
  EXPECT_GE(log.Lines().size(), 2u);
}

// --- Debug channel --------------------------------------------------------------

TEST(DebugChannel, AFlushSendsOneBlueprintWithTheQueuedMessagesInOrder) {
  EnsureBattleModels();
  std::vector<std::pair<PlayerRole, std::vector<uint8_t>>> sent;
  // The callback owns the message it is given: it takes the bytes first and then releases it.
  GUIDebugSendMessageConsumer consumer([&](PlayerRole role, LogicMessage* message) {
    sent.emplace_back(role, WriteModel(message));
    message->Release();
  });
  Sender sender;
  sender.AddConsumer(&consumer);
  const PlayerRole role(1, 0);
  sender.InstantiateTemplate(role, "g1", "DebugGUI/ControlledHeroDebugData", Geom3d::Vector3(1, 2, 3), -1);
  // Queued between two messages for the first role, to show that each role has its own queue: this
  // text must not appear in the first flush.
  sender.SetText(PlayerRole(2, 0), "g2", "label", "other role");
  sender.SetText(role, "g1", "Label", "hp 10");
  sender.RemoveAllEntitiesProperty(role, "aggro");
  sender.Flush(role);
  sender.Flush(role);
  ASSERT_EQ(sent.size(), 1u) << "a second flush sends nothing";
  EXPECT_EQ(sent[0].first, role);
  // The second role's text is still waiting.
  EXPECT_EQ(consumer.PendingRoles(), 1);
  auto read = ReadModel<LogicMessage>(sent[0].second);
  auto* blueprint = dynamic_cast<DebugUniversalBlueprint*>(read.get());
  ASSERT_NE(blueprint, nullptr);
  EXPECT_EQ(blueprint->Type(), DebugBlueprintType::GUI);
  auto* handler = dynamic_cast<GUIDebugDataHandler*>(blueprint->SafeHandler());
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(handler->Data().size(), 3u);
  auto* instantiate = dynamic_cast<XDebug::InstantiateTemplateMessage*>(handler->Data()[0].get());
  ASSERT_NE(instantiate, nullptr);
  EXPECT_EQ(instantiate->Path, "DebugGUI/ControlledHeroDebugData");
  EXPECT_EQ(instantiate->Duration, -1.0f);
  auto* text = dynamic_cast<XDebug::SetTextMessage*>(handler->Data()[1].get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text, "hp 10");
  auto* remove = dynamic_cast<XDebug::RemoveEntityProperty*>(handler->Data()[2].get());
  ASSERT_NE(remove, nullptr);
  // There is no separate message for "all": the request travels as RemoveEntityProperty with the
  // invalid id.
  EXPECT_EQ(remove->ID, EntityId::Invalid) << "every entity";
  // Sends what is left for the second role. The first role's queue is empty, so the total rises
  // from 1 to 2.
  sender.FlushAll();
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(consumer.PendingRoles(), 0);
}

TEST(DebugChannel, AnUnknownPayloadTypeIsLoggedAndLeftUnread) {
  EnsureBattleModels();
  Testing::LogCapture log;
  const std::vector<uint8_t> bytes = {0x58, 0x1B, 5, 0, 0, 0, 1, 0, 0, 0};  // 7000, target 5, type UnitKilled
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  // Ten bytes in all: two for the message id, four for the target and four for the type, with no
  // payload after them.
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  Serializer::ModelRef<LogicMessage> read;
  // The read succeeds although the payload type has no constructor. The blueprint exists with a
  // null handler, so a receiver has to check SafeHandler before using it.
  EXPECT_TRUE(reader.Add(read));
  auto* blueprint = dynamic_cast<DebugUniversalBlueprint*>(read.get());
  ASSERT_NE(blueprint, nullptr);
  EXPECT_EQ(blueprint->SafeHandler(), nullptr);
  bool logged = false;
  for (const std::string& line : log.Texts()) logged |= line == "Cant find type constructor for type 1";
  EXPECT_TRUE(logged);
}

TEST(DebugChannel, TheSubstitutesDoNothing) {
  DummyDashboard dashboard;
  EXPECT_FALSE(dashboard.IsActive());
  EventHistoryCollector& a = dashboard.Event("a");
  // The name is ignored: both calls return the same collector.
  EXPECT_EQ(&a, &dashboard.Event("b"));
  a.SetTimeSliceLength(2.0f);
  a.AddEventNow();
  a.AddEvent(1.0f);
  // The length set through the dashboard's collector is read back from the static instance, so
  // this value is shared beyond the one dashboard.
  EXPECT_EQ(VoidEventHistoryCollector::Instance().TimeSliceLength(), 2.0f);
  DummyLogicInfoVisualizer visualizer;
  EXPECT_FALSE(visualizer.IsEnabled());
  // The visualizer acts as its own presenter, so callers get a usable reference even when it is
  // disabled.
  EXPECT_EQ(&visualizer.Presenter(), static_cast<ILogicInfoPresenter*>(&visualizer));
}

TEST(DebugChannel, LogicShapesTakeTheirIdsAndTypes) {
  IDSourceImpl<ILogicInfo> ids(0, 1);
  CircleLogicGeometry circle(ids, LogicInfoId::Invalid);
  // The torus is owned by the circle, so the circle must take its id first. Both draw from one
  // source, which keeps their ids apart.
  TorusSectorLogicGeometry torus(ids, circle.Id());
  EXPECT_EQ(circle.InfoType(), LogicInfoType::CircleGeometry);
  EXPECT_EQ(torus.InfoType(), LogicInfoType::TorusSectorGeometry);
  EXPECT_NE(circle.Id(), torus.Id());
  EXPECT_EQ(torus.OwnerId(), circle.Id());
  // A shape built without an id source still knows its type.
  EXPECT_EQ(RectLogicGeometry().InfoType(), LogicInfoType::RectGeometry);
  EXPECT_EQ(HollowRectLogicGeometry().InfoType(), LogicInfoType::HollowRectGeometry);
}

}  // namespace
