// The register of the battle's roles and each role's controllable heroes.

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/ClientDB.h"
#include "testing/LogCapture.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedTestUnit.h"

namespace {

using namespace TrustedTestNames;

// Makes heroes (description 7) and minions (description 8) on demand in a trusted world and keeps
// them until teardown. Each test builds its own register or hero set over them.
class Heroes : public ::testing::Test {
 protected:
  Heroes() {
    Testing::Battle::EnsureBattleModels();
    std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>> units;
    units.push_back(Testing::Battle::Description(7, UnitClassType::Hero));
    units.push_back(Testing::Battle::Description(8, UnitClassType::Minion));
    mDescriptions = Testing::Battle::MakeDescriptions(std::move(units));
    mWorld.mDescriptions = mDescriptions.get();
    mWorld.mTopology = &mTopology;
  }
  ~Heroes() override {
    // The units were built on a pointer to mWorld, so they go here, before the members are
    // destroyed.
    for (TrustedTestUnit* unit : mUnits) {
      unit->Destroy();
      unit->Release();
    }
  }
  TrustedTestUnit* Make(int32_t id, PlayerRole role, UnitClassType classType = UnitClassType::Hero) {
    UnitDataStatic* record = UnitDataStatic::Construct(role, classType, classType == UnitClassType::Hero ? 7 : 8, 0);
    auto* data = new Shared::Battle::Common::UnitData(EntityId(id), *record, mWorld,
                                                      Shared::Battle::Common::EmptyWrappersFactory::Instance());
    record->Release();
    data->HealthComponent()->SetMaxHealth(100);
    data->HealthComponent()->ChangeHp(100, 0);
    auto* unit = new TrustedTestUnit(data, &mWorld, nullptr, nullptr, false);
    // The unit goes on using its data, so this reference is dropped only once the unit has been
    // built on it.
    data->Release();
    mUnits.push_back(unit);
    return unit;
  }
  // Changes health and nothing else. No hero set is told, so a test calls InformAboutDeath or
  // InformAboutRevive itself.
  static void Kill(TrustedTestUnit* unit) { unit->Data()->HealthComponent()->Kill(0); }
  static void Revive(TrustedTestUnit* unit) { unit->Data()->HealthComponent()->Revive(50, 0); }

  std::unique_ptr<Shared::Battle::Common::Descriptions> mDescriptions;
  // Clients 10 and 11 hold roles (2;0) and (3;0); ClientId(-5) makes (2;1) a role without a
  // player.
  BattleTopology mTopology{true, true, {{ClientId(10), ClientId(-5)}, {ClientId(11)}}};
  Testing::Battle::TestWorld mWorld{WorldType::Trusted};
  std::vector<TrustedTestUnit*> mUnits;
  PlayerRole mRole{2, 0};
};

using Change = std::tuple<PlayerRole, IUnitImpl*, IUnitImpl*>;

TEST_F(Heroes, RecordsCoverEveryRoleAndTheBotsAreTheRolesWithoutAPlayer) {
  ClientDB db(mWorld, mTopology);
  struct Case {
    PlayerRole role;
    bool bot;
  };
  // Three roles come from the topology; (0;0) and (1;0) have records too, though no client is
  // listed for them.
  ASSERT_EQ(db.Clients().size(), 5u);
  for (const Case c : {Case{PlayerRole(0, 0), true}, Case{PlayerRole(1, 0), true}, Case{PlayerRole(2, 0), false},
                       Case{PlayerRole(2, 1), true}, Case{PlayerRole(3, 0), false}}) {
    ASSERT_NE(db.Find(c.role), nullptr) << c.role.ToString();
    EXPECT_EQ(db.Find(c.role)->IsPlayerBot(), c.bot) << c.role.ToString();
    EXPECT_FALSE(db.IsConnected(c.role));
  }
  EXPECT_EQ(db.Find(PlayerRole(4, 0)), nullptr);
}

TEST_F(Heroes, CommandBlocksAdvanceAConnectedRolesTimeAndRefusedRefreshesAnswerTheTickEnd) {
  Testing::LogCapture log;
  ClientDB db(mWorld, mTopology);
  db.Connect(mRole, Shared::Time(1000));
  // Each block's duration is added to the time given at the connect: 1000 + 50 + 50 + 30 = 1130.
  EXPECT_EQ(db.ProcessCommandBlock(mRole, Shared::DeltaTime(50)), Shared::Time(1050));
  EXPECT_EQ(db.ProcessCommandBlock(mRole, Shared::DeltaTime(50)), Shared::Time(1100));
  EXPECT_EQ(db.ProcessCommandBlock(mRole, Shared::DeltaTime(30)), Shared::Time(1130));
  db.Disconnect(mRole, Shared::Time(1200));
  // A refused refresh answers with the end of the world's tick, for a disconnected role and for an
  // unknown one alike; the two differ in what is logged.
  EXPECT_EQ(db.ProcessCommandBlock(mRole, Shared::DeltaTime(50)), mWorld.TickEnd());
  EXPECT_TRUE(TrustedTest::Logged(log, "Attempt to refresh disconnected role [role(2;0)]"));
  EXPECT_EQ(db.ProcessCommandBlock(PlayerRole(5, 0), Shared::DeltaTime(50)), mWorld.TickEnd());
  EXPECT_TRUE(TrustedTest::Logged(log, "Can't refresh player role [role(5;0)]"));
  // The clock starts again from 2000, not from the 1130 reached before, while the time of the
  // earlier disconnect stays on record.
  db.Connect(mRole, Shared::Time(2000));
  EXPECT_EQ(db.ProcessCommandBlock(mRole, Shared::DeltaTime(50)), Shared::Time(2050)) << "restarts at the connect";
  EXPECT_EQ(db.Find(mRole)->DisconnectedTime(), Shared::Time(1200));
}

TEST_F(Heroes, RepeatedConnectsAndDisconnectsAssertAndConnectResetsTheAfkState) {
  Testing::LogCapture log;
  ClientDB db(mWorld, mTopology);
  db.Connect(mRole, Shared::Time(0));
  db.SetAfkState(mRole, AfkState::Afk);
  EXPECT_EQ(db.Find(mRole)->LastAfkState(), AfkState::Afk);
  // A repeated connect is logged but still carried out, which is why the AFK state goes back to
  // Active.
  db.Connect(mRole, Shared::Time(10));
  EXPECT_TRUE(TrustedTest::Logged(log, "Multiple reconnection for role [role(2;0)]"));
  EXPECT_EQ(db.Find(mRole)->LastAfkState(), AfkState::Active);
  db.Disconnect(mRole, Shared::Time(20));
  db.Disconnect(mRole, Shared::Time(30));
  EXPECT_TRUE(TrustedTest::Logged(log, "Multiple disconnection for role [role(2;0)]"));
  // The repeated disconnect also takes effect: it overwrites the time, 30 in place of 20.
  EXPECT_EQ(db.Find(mRole)->DisconnectedTime(), Shared::Time(30));
  db.SetAfkState(PlayerRole(6, 0), AfkState::Afk);
  EXPECT_TRUE(TrustedTest::Logged(log, "Can't refresh player role [role(6;0)]"));
  EXPECT_EQ(db.ConnectedClientCount(), 0);
}

TEST_F(Heroes, RegisteringMakesTheFirstHeroCurrentAndTellsOfEveryLaterOne) {
  ClientDB db(mWorld, mTopology);
  std::vector<Change> changes;
  db.SubscribeOnActiveHeroChanged([&](PlayerRole r, IUnitImpl* p, IUnitImpl* n) { changes.emplace_back(r, p, n); });
  ControllableHeroes& set = *db.GetPlayerRoleControlledHeroSet(mRole);
  TrustedTestUnit* a = Make(6, mRole);
  TrustedTestUnit* b = Make(10, mRole);
  set.Registrate(a);
  set.Registrate(b);
  // The second registration notifies as well, with the same hero as previous and new because A
  // stays current. A subscriber must therefore expect calls in which nothing changed.
  EXPECT_EQ(changes, (std::vector<Change>{{mRole, nullptr, a}, {mRole, a, a}}));
  EXPECT_EQ(set.CurrentHeroId(), EntityId(6));
  EXPECT_EQ(set.ListControllableUnits(), (std::vector<EntityId>{EntityId(6), EntityId(10)}));
  // Both heroes are controllable, but the role controls just the current one.
  EXPECT_TRUE(db.IsControlByPlayer(mRole, EntityId(6)));
  EXPECT_FALSE(db.IsControlByPlayer(mRole, EntityId(10)));
  Testing::LogCapture log;
  set.Registrate(Make(14, mRole, UnitClassType::Minion));
  EXPECT_EQ(set.Enumerate().size(), 2u) << "a non-hero is not added";
}

TEST_F(Heroes, DeathPassesControlToTheNextLivingHeroAndARevivalTakesItBack) {
  ClientDB db(mWorld, mTopology);
  ControllableHeroes& set = *db.GetPlayerRoleControlledHeroSet(mRole);
  TrustedTestUnit* a = Make(6, mRole);
  TrustedTestUnit* b = Make(10, mRole);
  TrustedTestUnit* c = Make(14, mRole);
  for (auto* h : {a, b, c}) set.Registrate(h);
  // The set isn't told of this death, yet it must pass over B below, so it has to look at the
  // candidate's health itself.
  Kill(b);
  Kill(a);
  set.InformAboutDeath(a);
  EXPECT_EQ(set.CurrentHero(), c) << "B is dead, so C";
  Kill(c);
  set.InformAboutDeath(c);
  EXPECT_EQ(set.CurrentHero(), c) << "nobody alive: the dead hero stays";
  Revive(b);
  set.InformAboutRevive(b);
  // The current hero C is dead, so the first hero to revive takes over. A comes back later and
  // gets nothing, since B lives.
  EXPECT_EQ(set.CurrentHero(), b);
  Revive(a);
  set.InformAboutRevive(a);
  EXPECT_EQ(set.CurrentHero(), b) << "the current hero lives";
  Testing::LogCapture log;
  set.InformAboutDeath(Make(18, PlayerRole(3, 0)));
  EXPECT_EQ(set.CurrentHero(), b) << "another role's hero";
}

TEST_F(Heroes, AssumeControlByIndexChoosesLivingHeroesAndFallsBackToTheFirstOutOfRange) {
  ControllableHeroes set(mRole);
  EXPECT_FALSE(set.AssumeControl(0)) << "empty";
  TrustedTestUnit* a = Make(6, mRole);
  TrustedTestUnit* b = Make(10, mRole);
  TrustedTestUnit* c = Make(14, mRole);
  for (auto* h : {a, b, c}) set.Registrate(h);
  EXPECT_TRUE(set.AssumeControl(2));
  EXPECT_EQ(set.CurrentId(), 2);
  Kill(b);
  EXPECT_FALSE(set.AssumeControl(1)) << "a dead hero";
  EXPECT_EQ(set.CurrentId(), 2);
  Testing::LogCapture log;
  // With three heroes the valid indexes are 0 to 2, and 5 is turned into 0. The current index was
  // 2, so that is a change and answers true; asking for 0 again answers false.
  EXPECT_TRUE(set.AssumeControl(5));
  EXPECT_EQ(set.CurrentId(), 0);
  EXPECT_FALSE(set.AssumeControl(0)) << "already current";
  // The casts pick the overload that takes a unit. C is in the set; the other unit has the right
  // role but was not registered, so it is refused.
  EXPECT_TRUE(set.AssumeControl(static_cast<IUnitImpl*>(c)));
  EXPECT_FALSE(set.AssumeControl(static_cast<IUnitImpl*>(Make(30, mRole))));
}

TEST_F(Heroes, TheFilteredWriterKeepsMovesAndCastsLocalAndRecordsTheRest) {
  using namespace Shared::Battle::Common::Commands;
  Shared::Battle::Common::CommandQueue<CommandData*> local, recorded;
  // The order of the arguments matters: the recorded queue comes first, the local one second.
  CommandQueueWriterFiltered filtered(recorded, local);
  auto* move = MoveToCommandData::Construct(EntityId(1), Shared::DeltaTime(50), Geom2d::Vector(1, 0),
                                            Geom2d::Rotation::Identity, false, false, false);
  auto* respawn = RespawnCommandData::Construct(EntityId(1));
  filtered.Push(move);
  filtered.Push(respawn);
  ASSERT_EQ(local.Count(), 1);
  ASSERT_EQ(recorded.Count(), 1);
  // The queue holds the very object that was pushed, not a copy.
  EXPECT_EQ(local[0], move);
  EXPECT_EQ(recorded[0], respawn);
  move->Release();
  respawn->Release();
}

}  // namespace
