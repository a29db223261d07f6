/*
 * Pins the rules by which battle roles and teams are numbered, looked up, written to bytes and
 * printed. A role is a pair of team id and slot, and a topology hands out the team ids by
 * position, so most expected values follow from which special teams are switched on and how many
 * clients each player team holds. Lookups that miss give an invalid role, an invalid client or the
 * void team, and tests compare the void team by address. A log capture is set up before the code
 * under test wherever assertion or error lines are counted, and is cleared between steps so that
 * each check sees its own lines.
 */
#include <gtest/gtest.h>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/LogCapture.h"

using namespace DescriptionsTest;
using SerializerTest::Hex;
using Testing::LogCapture;

namespace {

// Copies the enumerable into a vector so that order and content can be compared in one check. The
// pointer is dereferenced without a test, so it must not be null.
std::vector<PlayerRole> Roles(RoleEnumerable* list) {
  std::vector<PlayerRole> roles;
  for (const PlayerRole& r : *list) roles.push_back(r);
  return roles;
}

ClientId C(int64_t v) { return ClientId(v); }

}  // namespace

TEST(PlayerRoles, ByteFormAndAsserts) {
  LogCapture log;
  // Team id 8 trips the assertion, but the role still keeps the value. The invalid pair (-1, -1)
  // below must pass without a log line.
  const PlayerRole eight(8, 0);
  EXPECT_EQ(eight.TeamId(), 8);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Assertion failed: team id should fit into bit mask (0-8 range)"});
  log.Clear();
  const PlayerRole invalid(-1, -1);
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_EQ(invalid, PlayerRole::InvalidRole);
  EXPECT_EQ(PlayerRole::InvalidRole.ConvertTo(), 255);
  // The team goes into the high four bits and the slot into the low four: (2, 3) gives 0x23. The
  // invalid role comes out as 255, with both halves full.
  EXPECT_EQ(PlayerRole(2, 3).ConvertTo(), 0x23);
  PlayerRole split;
  // ConvertFrom only splits the byte, so 255 becomes (15, 15) and not the invalid role.
  split.ConvertFrom(255);
  EXPECT_EQ(split, PlayerRole(15, 15));
  EXPECT_EQ(PlayerRole::InvalidRole.ToString(), "[role(invalid)]");
  EXPECT_EQ(PlayerRole(2, 1).ToString(), "[role(2;1)]");
  EXPECT_EQ(PlayerRole(2, 1).GetHashCode(), 2 * 65536 + 1);
  EXPECT_TRUE(PlayerRole(2, 1).IsSameTeam(PlayerRole(2, 0)));
  // Drops the lines logged so far, so that the count below covers the writes alone.
  log.Clear();

  // Read maps 255 to the invalid role; the record form does not.
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  PlayerRole::Write(PlayerRole::InvalidRole, writer);
  PlayerRole record = PlayerRole::InvalidRole;
  writer.Add(record);
  // Slot 16 does not fit into four bits: one line is logged and the slot is cut to 0, so the byte
  // is 0x10 and reads back as (1, 0).
  PlayerRole::Write(PlayerRole(1, 16), writer);
  EXPECT_EQ(Hex(writer.ToArray()), "FF FF 10");
  EXPECT_EQ(log.Count(), 1u);
  Reader reader(writer.ToArray(), Serializer::TrivialFactory::Instance());
  // Reads must follow the order of the writes. The first two bytes are both FF, and only the way
  // they are read tells the invalid role from (15, 15).
  EXPECT_EQ(PlayerRole::Read(*reader), PlayerRole::InvalidRole);
  PlayerRole asRecord;
  reader->Add(asRecord);
  EXPECT_EQ(asRecord, PlayerRole(15, 15));
  EXPECT_EQ(PlayerRole::Read(*reader), PlayerRole(1, 0));
}

TEST(Topology, NumberingAndLookups) {
  // The environment takes id 0, god id 1, and the player teams follow as 2 and 3. Both special
  // teams bring one role each, so the players count is 1 + 1 + 2 + 1 = 5.
  BattleTopology topology(true, true, {{C(100), C(101)}, {C(200)}});
  EXPECT_EQ(topology.Environment().TeamId(), 0);
  EXPECT_EQ(topology.God().TeamId(), 1);
  EXPECT_EQ(topology.GetPlayerTeamAt(0).TeamId(), 2);
  EXPECT_EQ(topology.GetPlayerTeamAt(1).TeamId(), 3);
  EXPECT_EQ(topology.TeamCount(), 4);
  EXPECT_EQ(topology.GetPlayersCount(), 5);
  EXPECT_EQ(Roles(topology.AllRoles()), (std::vector<PlayerRole>{PlayerRole(0, 0), PlayerRole(1, 0), PlayerRole(2, 0),
                                                                  PlayerRole(2, 1), PlayerRole(3, 0)}));
  EXPECT_EQ(Roles(topology.AllPlayerRoles()),
            (std::vector<PlayerRole>{PlayerRole(2, 0), PlayerRole(2, 1), PlayerRole(3, 0)}));
  // A role's index is its position in AllRoles: (2, 1) comes after one environment role, one god
  // role and one teammate, which gives 3.
  for (int32_t i = 0; i < 5; ++i) {
    const PlayerRole roles[] = {PlayerRole(0, 0), PlayerRole(1, 0), PlayerRole(2, 0), PlayerRole(2, 1),
                                PlayerRole(3, 0)};
    EXPECT_EQ(topology.GetRoleIndex(roles[i]), i);
  }
  EXPECT_EQ(topology.GetRoleIndex(PlayerRole(3, 1)), -1);
  EXPECT_EQ(topology.FindPlayer(PlayerRole(3, 0)), C(200));
  EXPECT_EQ(topology.FindPlayer(PlayerRole(5, 0)), ClientId::Invalid);
  EXPECT_EQ(topology.FindPlayer(C(101)), PlayerRole(2, 1));
  EXPECT_EQ(topology.FindPlayer(C(7)), PlayerRole::InvalidRole);
  EXPECT_EQ(&topology.FindTeam(C(200)), &topology.GetPlayerTeamAt(1));
  // The team lookup goes by team id alone: slot 9 does not exist in team 3, yet the team is found.
  // GetRoleIndex does check the slot and gives -1 for (3, 1).
  EXPECT_EQ(&topology.FindTeam(PlayerRole(3, 9)), &topology.GetPlayerTeamAt(1));
  EXPECT_EQ(&topology.FindTeam(PlayerRole(1, 0)), &topology.God());
  EXPECT_EQ(&topology.FindTeam(PlayerRole(4, 0)), &topology.VoidTeam());
  EXPECT_EQ(&topology.GetPlayerTeamAt(-1), &topology.VoidTeam());
  EXPECT_FALSE(topology.Environment().HasRole(PlayerRole(0, 1)));
  EXPECT_TRUE(topology.Environment().HasRole(PlayerRole(0, 0)));
  // God's single slot is held by the invalid client id, so searching that team for it succeeds
  // with (1, 0).
  EXPECT_EQ(topology.God().FindPlayer(ClientId::Invalid), PlayerRole(1, 0));
  EXPECT_EQ(topology.God().FindPlayer(C(100)), PlayerRole::InvalidRole);
  EXPECT_TRUE(BattleTopology::IsEnemy(PlayerRole(2, 0), PlayerRole(3, 0)));
  EXPECT_TRUE(BattleTopology::IsAlly(PlayerRole(2, 0), PlayerRole(2, 1)));
  std::vector<ClientId> clients;
  for (ClientId id : *topology.God().AllClients()) clients.push_back(id);
  EXPECT_EQ(clients, std::vector<ClientId>{ClientId::Invalid});
  EXPECT_EQ(topology.VoidTeam().FirstRole(), PlayerRole::InvalidRole);

  // A special team that is off takes no id, and later teams move down. A player team can therefore
  // have id 1, or 0 when both are off, so a fixed id must not be assumed.
  BattleTopology onlyGod(false, true, {{C(1)}});
  EXPECT_EQ(onlyGod.God().TeamId(), 0);
  EXPECT_EQ(onlyGod.GetPlayerTeamAt(0).TeamId(), 1);
  BattleTopology none(false, false, {{C(1)}});
  EXPECT_EQ(none.GetPlayerTeamAt(0).TeamId(), 0);
  EXPECT_EQ(none.GetRoleIndex(PlayerRole(0, 0)), 0);
  BattleTopology empty;
  EXPECT_EQ(empty.TeamCount(), 0);
  EXPECT_TRUE(empty.Environment().IsVoid());
  EXPECT_EQ(empty.GetPlayersCount(), 0);
}

TEST(Topology, TeamEqualityIsByIdAndOwner) {
  // Both topologies have the same content, so the unequal result below comes from the owner alone.
  BattleTopology a(true, false, {{C(1)}});
  BattleTopology b(true, false, {{C(1)}});
  EXPECT_TRUE(a.GetPlayerTeamAt(0).Equals(&a.GetPlayerTeamAt(0)));
  EXPECT_FALSE(a.GetPlayerTeamAt(0).Equals(&b.GetPlayerTeamAt(0)));
  EXPECT_FALSE(a.GetPlayerTeamAt(0).Equals(nullptr));
  EXPECT_TRUE(BattleTeam::AreEqual(nullptr, nullptr));
  EXPECT_FALSE(BattleTeam::AreEqual(&a.Environment(), nullptr));
  // The void team and an absent extra team: equal as teams, of other classes.
  EXPECT_TRUE(a.VoidTeam().Equals(&a.God()));
  EXPECT_FALSE(a.VoidTeam().EqualsObject(&a.God()));
  EXPECT_EQ(a.GetPlayerTeamAt(0).GetHashCode(), a.GetPlayerTeamAt(0).GetHashCode());
}

TEST(Topology, RecordAndTextForms) {
  BattleTopology topology(true, true, {{C(100), C(101)}, {C(-5)}});
  topology.SetMobHpCoef(0.5f);
  topology.SetMobAdCoef(1.25f);
  topology.SetMobApCoef(2);
  topology.EventUnitId = 77;
  topology.EventUnitSkinId = 2;
  topology.EventStrategyType = StrategyType::TemplateStrategy;
  topology.EventStrategyTemplateId = 6632;
  const auto bytes = Write(topology, Serializer::TrivialFactory::Instance());
  EXPECT_EQ(Hex({bytes.begin(), bytes.begin() + 12}), "01 00 00 00 00 00 02 01 00 00 00 00");
  BattleTopology read;
  Reader reader(bytes, Serializer::TrivialFactory::Instance());
  ASSERT_TRUE(read.Serialize(*reader));
  EXPECT_EQ(read.PlayerTeamCount(), 2);
  EXPECT_EQ(read.GetPlayerTeamAt(0).Players(), (std::vector<ClientId>{C(100), C(101)}));
  // Teams must point at the topology that was read into, since team equality depends on the owner.
  EXPECT_EQ(read.GetPlayerTeamAt(0).Owner(), &read);
  EXPECT_EQ(read.Environment().Owner(), &read);
  EXPECT_EQ(read.GetMobAdCoef(), 1.25f);
  EXPECT_EQ(read.EventStrategyTemplateId, 6632);
  EXPECT_EQ(read.GetRoleIndex(PlayerRole(3, 0)), 4);
  // Writing the copy again also covers fields not checked one by one, such as EventUnitId.
  EXPECT_EQ(Write(read, Serializer::TrivialFactory::Instance()), bytes);
  // The text counts player teams from 1, not by team id: Team#1 here has id 2. Each client id is
  // followed by a space, the last one too.
  EXPECT_EQ(topology.ToString(),
            "BattleTopology:\nEnvironment: on\nGod: on\nMonsters coef's hp:'0.5' ad:'1.25' ap:'2'\n"
            "\nTeam#1: 100 101 \nTeam#2: -5 ");

  // A read that fails leaves the topology as it was.
  auto cut = bytes;
  // The cut record ends before all fields are read, so the read throws, and the two teams read
  // earlier must still be there.
  cut.resize(20);
  Reader shortReader(cut, Serializer::TrivialFactory::Instance());
  EXPECT_THROW(read.Serialize(*shortReader), std::exception);
  EXPECT_EQ(read.PlayerTeamCount(), 2);
  auto badType = bytes;
  badType[0] = 9;
  Reader badReader(badType, Serializer::TrivialFactory::Instance());
  EXPECT_THROW(read.Serialize(*badReader), Shared::InvalidDataException);
  EXPECT_EQ(read.GetPlayersCount(), 5);
}

TEST(Topology, GameTeamNumbers) {
  LogCapture log;
  BattleTopology topology(true, true, {{C(1)}, {C(2)}});
  EXPECT_EQ(TeamExt::GetTeamId(topology.GetPlayerTeamAt(0)), Team::Blue1);
  EXPECT_EQ(TeamExt::GetTeamId(topology.GetPlayerTeamAt(1)), Team::Red2);
  EXPECT_EQ(TeamExt::GetTeamId(topology.Environment()), Team::Environment);
  // God has no game team number and maps to Unknown. The way back from Unknown gives the void
  // team, so the mapping does not round-trip for god.
  EXPECT_EQ(TeamExt::GetTeamId(topology.God()), Team::Unknown);
  EXPECT_EQ(TeamExt::GetTeamId(topology, PlayerRole(3, 0)), Team::Red2);
  EXPECT_EQ(&TeamExt::FindTeam(topology, Team::Environment), &topology.Environment());
  EXPECT_EQ(&TeamExt::FindTeam(topology, Team::Red2), &topology.GetPlayerTeamAt(1));
  EXPECT_EQ(&TeamExt::FindTeam(topology, Team::Unknown), &topology.VoidTeam());
  EXPECT_EQ(TeamExt::GetOpponentTeam(Team::Blue1), Team::Red2);
  EXPECT_EQ(TeamExt::GetOpponentTeam(Team::Red2), Team::Blue1);
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_EQ(TeamExt::GetOpponentTeam(Team::Environment), Team::Unknown);
  // Stops the test here if no line was logged, because the next check indexes the first one.
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
}

TEST(Topology, BattlesWithoutALiveOpponent) {
  const ClientId me = C(42);
  // With true the player sits in the second team, with false in the first. Slot 0 of the player's
  // side is the real client; the other slots get made-up negative ids, -12 and -13 here, while the
  // opposing side counts from -21.
  auto pvp = BattleTopologyExt::AsyncPVPTopology(me, 3, true);
  EXPECT_EQ(pvp->GetPlayerTeamAt(0).Players(), (std::vector<ClientId>{C(-21), C(-22), C(-23)}));
  EXPECT_EQ(pvp->GetPlayerTeamAt(1).Players(), (std::vector<ClientId>{me, C(-12), C(-13)}));
  EXPECT_EQ(pvp->TeamCount(), 4);
  auto left = BattleTopologyExt::AsyncTopology(me, MissionType::AsyncPVP, 2, false);
  EXPECT_EQ(left->GetPlayerTeamAt(0).Players(), (std::vector<ClientId>{me, C(-12)}));
  // For this mission type the size of 3 does not fill the player's team: it holds the player
  // alone, and the other team holds one invalid client.
  auto pve = BattleTopologyExt::AsyncTopology(me, MissionType::BasePVE, 3, false);
  EXPECT_EQ(pve->GetPlayerTeamAt(0).Players(), std::vector<ClientId>{me});
  EXPECT_EQ(pve->GetPlayerTeamAt(1).Players(), std::vector<ClientId>{ClientId::Invalid});
  // Slots count from zero: slot 0 of the opposing side is -21, so slot 4 is -25. Slot 5 is refused
  // with an exception, as is a team size of 6.
  EXPECT_EQ(BattleTopologyExt::GetAsyncPlayerID(false, 4), C(-25));
  EXPECT_THROW(BattleTopologyExt::GetAsyncPlayerID(true, 5), Shared::ArgumentException);
  EXPECT_THROW(BattleTopologyExt::AsyncPVPTopology(me, 6, true), Shared::ArgumentException);
  EXPECT_EQ(BattleTopologyExt::GetAllyCount(MissionType::TowerPVE), 3);
  EXPECT_EQ(BattleTopologyExt::GetAllyCount(MissionType::DailyPVE), 1);
  // Mission types cast from the raw numbers 5 and -1 give one ally and do not throw.
  EXPECT_EQ(BattleTopologyExt::GetAllyCount(MissionType(5)), 1);
  EXPECT_EQ(BattleTopologyExt::GetAllyCount(MissionType(-1)), 1);
  EXPECT_EQ(BattleTopologyExt::GetEnemyCount(MissionType::AsyncPVP), 3);
  EXPECT_EQ(BattleTopologyExt::GetEnemyCount(MissionType::SyncPVE), 0);
  EXPECT_TRUE(BattleTypeHelper::IsPVPScenario(MissionType::AsyncPVP));
  EXPECT_FALSE(BattleTypeHelper::IsPVPScenario(MissionType::SyncPVE));
}
