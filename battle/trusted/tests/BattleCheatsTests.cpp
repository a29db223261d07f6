// Developer cheats: a cheat command line builds its cheat only where the
// battle allows cheats, runs in the cheats step and answers the sender; bad
// arguments build nothing and are answered as failed.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/impacts/CheatImpacts.h"
#include "battle/trusted/scripts/BattleWideTriggers.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/BattleCheats.h"
#include "battle/trusted/world/UnitImpl.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace battle_cheats {

using namespace TrustedTestNames;
using Shared::Battle::Common::Commands::CheatCommandData;
using Status = CheatResponse::CHEAT_EXECUTION_STATUS;

// Drives cheat command lines through a test world and checks what they change and what the sender
// is told. A line travels as a command into the world's command set, the commands step builds a
// cheat from it, the cheats step runs that cheat, and the response is picked up from the shared
// transport as it is sent. The two steps are called directly, so most tests pass no logic time
// between a line and its check. Tests that need other options, or that end the battle, build their
// own world. The last ones use the world's own units and compare serialized bytes.
const PlayerRole kA(2, 0);
// Shares its first number with kA, and the win test finds both roles in team 1, while kB is in
// team 2. That makes this role the teammate for checks of team-wide effects, such as gold given to
// the ally as well as to the sender's hero.
const PlayerRole kA2(2, 1);
const PlayerRole kB(3, 0);

// One cheat response flattened into plain values, so that a test can still read it after the
// message itself is gone. The receiver comes from the transport and the other four fields from the
// response.
struct Answer {
  PlayerRole Receiver;
  // EntityId::Invalid when the line was refused or when the cheat concerns no single unit, as with
  // stopspawners; otherwise the unit acted on, such as 10 after "/cmd killentity 10".
  EntityId Affected;
  int32_t Sequence;
  Status Result;
  std::string Line;
};

// Watches a rig's shared transport for cheat responses.
struct AnswerLog {
  // The observer keeps a pointer to this log, so the log must stay at its address while the rig
  // sends messages: do not copy or move it after construction. It also takes over the rig's one
  // Observe slot, which means a second log on the same rig would silence the first.
  explicit AnswerLog(TrustedWorldRig& rig) {
    rig.SharedPipe.Observe = [this](PlayerRole receiver, const LogicMessage& message) {
      // The observer is handed other logic messages too; the cast drops whatever is not a cheat
      // response, so the size of Answers is a count of answers alone.
      if (const auto* answer = dynamic_cast<const CheatResponse*>(&message)) {
        Answers.push_back(
            {receiver, answer->Target(), answer->SequenceID(), answer->Status(), answer->ChatCommand()});
      }
    };
  }
  std::vector<Answer> Answers;
};

// Sends one line as the sender's cheat command through the command and
// cheats steps; the sequence ids count from 1000.
struct CheatSender {
  explicit CheatSender(TrustedWorldRig& r) : rig(r) {}
  // Runs no tick, so rig.World->TickEnd() is the same before and after the call, and events raised
  // by the cheat are still in the event manager for the test to read. The caster and the role are
  // independent arguments, which lets a test name a unit that does not belong to the sending role.
  void Send(const std::string& line, EntityId caster = EntityId(5), PlayerRole role = kA) {
    // The sequence advances for a refused line as well: two refused lines are answered with 1000
    // and 1001.
    rig.World->CommandSet().Push(
        CheatCommandData::Construct(EntityId::Invalid, Shared::Time(0), role, caster, line, sequence++));
    // Commands must come first: this step turns the queued line into a cheat, and the next one
    // runs what was built. In the opposite order the cheat would still be waiting when the test
    // looks at the world.
    rig.World->ProcessCommands();
    rig.World->ProcessCheats();
  }
  TrustedWorldRig& rig;
  int32_t sequence = 1000;
};

// A world with cheats on and one unit of each kind the cheats tell apart. Ids 5 and 6 are heroes
// of the sender's team, 10 is the opposing hero, 20 and 22 are that side's minion and tower, and
// 21 is neutral.
class Cheats : public ::testing::Test {
 protected:
  // Hero and minion are spawned with the same spawner, so the respawn test can tell from that
  // spawner's RevivedUnit which of them was brought back. The hero is also registered in the
  // controlled hero set of kA, which lines with "self" use to find the sender's hero.
  Cheats() : rig(true), answers(rig), sender(rig) {
    rig.Factory->SetCheatsAllowed(true);
    hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0), rig.Script->Spawners[0]);
    ally = rig.Spawn(EntityId(6), kA2, UnitClassType::Hero, Geom2d::Vector(1, 0));
    enemy = rig.Spawn(EntityId(10), kB, UnitClassType::Hero, Geom2d::Vector(5, 0));
    minion = rig.Spawn(EntityId(20), kB, UnitClassType::Minion, Geom2d::Vector(6, 0), rig.Script->Spawners[0]);
    neutral = rig.Spawn(EntityId(21), PlayerRole(0, 0), UnitClassType::Neutral, Geom2d::Vector(7, 0));
    tower = rig.Spawn(EntityId(22), kB, UnitClassType::Tower, Geom2d::Vector(8, 0));
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(hero);
    rig.Shared->StatSummary().ConstructHeroStatictics(kA, EntityId(5), 7, 0);
    rig.Shared->StatSummary().ConstructHeroStatictics(kA2, EntityId(6), 7, 0);
    rig.Shared->StatSummary().ConstructHeroStatictics(kB, EntityId(10), 7, 0);
  }
  void Send(const std::string& line, EntityId caster = EntityId(5)) { sender.Send(line, caster); }
  // Reads the gold by adding zero to it: with the first flag true the value is a change and the
  // call returns the new total, whereas false stores the value as it is. Passing false here would
  // wipe the gold being read.
  static int32_t Resource(TrustedTestUnit* unit) {
    return unit->SetResourceValue(unit->Id(), Shared::Battle::Common::UnitResourcesType::Gold, 0, true, false);
  }
  // Needs at least one answer, since back() of an empty vector is undefined. Tests of cheats that
  // stay silent look at the size of Answers instead.
  const Answer& Last() const { return answers.Answers.back(); }

  // Must stay the first member. Members are constructed in declaration order, and both the log and
  // the sender take a reference to the rig in their constructors.
  TrustedWorldRig rig;
  AnswerLog answers;
  CheatSender sender;
  TrustedTestUnit* hero = nullptr;
  TrustedTestUnit* ally = nullptr;
  TrustedTestUnit* enemy = nullptr;
  TrustedTestUnit* minion = nullptr;
  TrustedTestUnit* neutral = nullptr;
  TrustedTestUnit* tower = nullptr;
};

TEST(CheatSetting, IsOffByDefaultAndThenEveryCheatIsAnsweredAsFailed) {
  TrustedWorldRig rig(true);
  EXPECT_FALSE(rig.Factory->CheatsAllowed());
  AnswerLog answers(rig);
  CheatSender sender(rig);
  rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
  Testing::LogCapture log;
  sender.Send("/cmd win");
  sender.Send("/cmd stopspawners true");
  // Refusal is not silence: the sender gets a failed answer for each line, in order and with that
  // line's sequence id, so a client can match it to what it sent.
  ASSERT_EQ(answers.Answers.size(), 2u);
  for (const Answer& answer : answers.Answers) {
    EXPECT_EQ(answer.Result, Status::STATUS_FAILED) << answer.Line;
    EXPECT_EQ(answer.Receiver, kA);
  }
  EXPECT_EQ(answers.Answers[0].Sequence, 1000);
  EXPECT_EQ(answers.Answers[1].Sequence, 1001);
  EXPECT_FALSE(rig.World->IsFinished());
  EXPECT_FALSE(rig.Shared->mPauseSpawners);
  EXPECT_TRUE(TrustedTest::Logged(log, "Cheats are off in this battle, refused: /cmd win"));
}

// With cheats off a battle may still take a few words from a player about
// its own unit: any other word, and the same word naming a unit of another
// role, stays refused.
TEST(CheatSetting, OwnUnitWordsRunWithCheatsOffOnlyForTheSendersOwnUnit) {
  TrustedWorldRig rig(true);
  rig.Factory->AllowOwnUnitCheat("autopilot");
  rig.Factory->AllowOwnUnitCheat("change_hero_strategy_lock");
  ASSERT_FALSE(rig.Factory->CheatsAllowed());
  AnswerLog answers(rig);
  CheatSender sender(rig);
  TrustedTestUnit* hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
  TrustedTestUnit* enemy = rig.Spawn(EntityId(10), kB, UnitClassType::Hero, Geom2d::Vector(5, 0));
  // Raised beforehand so that the refused "false" has something to clear. Had the flag started out
  // false, a wrongly accepted line would leave the same state as a refused one.
  rig.Shared->mActivateHeroStrategyLocked = true;
  Testing::LogCapture log;

  // The word is on the allowed list and the role is the usual sender; the line fails because
  // caster 10 belongs to kB. The next line repeats this with a word whose flag is shared by the
  // whole battle, showing that the caster is checked even where no unit is changed.
  sender.Send("/cmd autopilot false", EntityId(10), kA);
  EXPECT_TRUE(enemy->Strategy.Enabled()) << "another role's hero";
  sender.Send("/cmd change_hero_strategy_lock false", EntityId(10), kA);
  EXPECT_TRUE(rig.Shared->mActivateHeroStrategyLocked) << "named through another role's hero";
  sender.Send("/cmd win", EntityId(5), kA);
  EXPECT_FALSE(rig.World->IsFinished()) << "a word not allowed";
  ASSERT_EQ(answers.Answers.size(), 3u);
  for (const Answer& answer : answers.Answers) EXPECT_EQ(answer.Result, Status::STATUS_FAILED) << answer.Line;
  EXPECT_TRUE(TrustedTest::Logged(log, "Cheats are off in this battle, refused: /cmd autopilot false"));

  sender.Send("/cmd change_hero_strategy_lock false", EntityId(5), kA);
  EXPECT_FALSE(rig.Shared->mActivateHeroStrategyLocked);
  sender.Send("/cmd autopilot false", EntityId(5), kA);
  EXPECT_FALSE(hero->Strategy.Enabled());
  EXPECT_TRUE(enemy->Strategy.Enabled());
  // Three refusals plus the lock make four. The autopilot cheat sends no answer when it runs,
  // although the same word was answered as failed when it was refused above.
  ASSERT_EQ(answers.Answers.size(), 4u) << "the lock answers, the autopilot does not";
  EXPECT_EQ(answers.Answers[3].Result, Status::STATUS_OK);
}

TEST_F(Cheats, BadArgumentsBuildNoCheatAndAreAnsweredAsFailed) {
  struct Case {
    std::string line;
    // Null where the test asks for the failed answer alone and leaves the log open.
    const char* logged;
  };
  // Some rows mark limits that are easy to loosen by accident. 99999999999 does not fit 32 bits
  // and 1e40 does not fit a float. A gold amount of 0 is refused though negative ones are taken,
  // while progress takes 0 but not -1. The classes of stopai are one word split at commas, so
  // "Minion Tower" is one word too many and "Minion," leaves an empty class name. The resource
  // word of restick is case-sensitive, unlike the class names of stopai.
  const std::vector<Case> cases = {
      {"/cmd nosuchcheat", "Unknown cheat command /cmd nosuchcheat"},
      {"/cmd WIN", "Unknown cheat command"},
      {"/cmd win 1 2", nullptr},
      {"/cmd autopilot", nullptr},
      {"/cmd autopilot yes", nullptr},
      {"/cmd autopilot true false", nullptr},
      {"/cmd change_hero_strategy_lock 1", nullptr},
      {"/cmd stopspawners", nullptr},
      {"/cmd stopstrategies maybe", nullptr},
      {"/cmd gold", nullptr},
      {"/cmd gold self", nullptr},
      {"/cmd gold self 0", nullptr},
      {"/cmd gold self ten", nullptr},
      {"/cmd gold self 99999999999", nullptr},
      {"/cmd gold friends 10", nullptr},
      {"/cmd progress self -1", nullptr},
      {"/cmd progress self", nullptr},
      {"/cmd progress", nullptr},
      {"/cmd timescale", nullptr},
      {"/cmd timescale fast 200", "Unknown subcommand \"fast\""},
      {"/cmd timescale disp", nullptr},
      {"/cmd timescale disp -5", nullptr},
      {"/cmd timescale disp 2.5", nullptr},
      {"/cmd killentity", nullptr},
      {"/cmd killentity abc", "Invalid cheat command args abc"},
      {"/cmd respawn", nullptr},
      {"/cmd respawn someone", "Invalid cheat command args /cmd respawn someone"},
      {"/cmd rpg_param", nullptr},
      {"/cmd rpg_param armor", nullptr},
      {"/cmd rpg_param armor 1 2 3", nullptr},
      {"/cmd rpg_param bogus 5", nullptr},
      {"/cmd rpg_param armor ten", nullptr},
      {"/cmd rpg_param armor nan", nullptr},
      {"/cmd rpg_param armor inf", nullptr},
      {"/cmd rpg_param armor 1e40", nullptr},
      {"/cmd rpg_param armor %", nullptr},
      {"/cmd stopai true", nullptr},
      {"/cmd stopai yes Minion", nullptr},
      {"/cmd stopai true Minion Tower", nullptr},
      {"/cmd stopai true Wizard", "Exception happened: Requested value 'Wizard' was not found in UnitClassType"},
      {"/cmd stopai true Minion,", "Exception happened"},
      {"/cmd restick gold", nullptr},
      {"/cmd restick mana 5", nullptr},
      {"/cmd restick Gold 5", nullptr},
      {"/cmd restick gold five", nullptr},
      {"/cmd surrender", nullptr},
      {"/cmd surrender now", nullptr},
  };
  for (const Case& c : cases) {
    // The rows share one world, so the log is emptied to make the count of one belong to this line
    // alone.
    answers.Answers.clear();
    Testing::LogCapture log;
    Send(c.line);
    ASSERT_EQ(answers.Answers.size(), 1u) << c.line;
    EXPECT_EQ(Last().Result, Status::STATUS_FAILED) << c.line;
    EXPECT_EQ(Last().Affected, EntityId::Invalid) << c.line;
    EXPECT_EQ(Last().Line, c.line);
    if (c.logged != nullptr) {
      EXPECT_TRUE(TrustedTest::Logged(log, c.logged)) << c.line;
    }
  }
  // Checked after the whole table: the rows include malformed forms of win, stopspawners, gold and
  // timescale, and a row that slipped through would have left its mark in one of these values.
  EXPECT_FALSE(rig.World->IsFinished());
  EXPECT_FALSE(rig.Shared->mPauseSpawners);
  EXPECT_EQ(Resource(hero), 0);
  EXPECT_FLOAT_EQ(rig.World->TrajectoryTimeScale(), 1.0f);
}

TEST_F(Cheats, WinFinishesTheBattleForTheSendersTeamOrTheNamedOne) {
  struct Case {
    std::string line;
    Shared::Battle::Common::Team winner;
    std::vector<PlayerRole> roles;
  };
  // Without an argument, or with one that is no number, the sender's team wins; a number names the
  // team, and a leading plus sign is accepted.
  const std::vector<Case> cases = {
      {"/cmd win", Shared::Battle::Common::Team(1), {kA, kA2}},
      {"/cmd win 2", Shared::Battle::Common::Team(2), {kB}},
      {"/cmd win +2", Shared::Battle::Common::Team(2), {kB}},
      {"/cmd win someone", Shared::Battle::Common::Team(1), {kA, kA2}},
  };
  for (const Case& c : cases) {
    // A win ends the battle for good, so each row gets a new world and the fixture's own one stays
    // untouched.
    TrustedWorldRig own(true);
    own.Factory->SetCheatsAllowed(true);
    AnswerLog log(own);
    CheatSender s(own);
    own.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
    s.Send(c.line);
    ASSERT_TRUE(own.World->IsFinished()) << c.line;
    EXPECT_EQ(own.Shared->StatSummary().FinishState(), Shared::Battle::Common::BattleFinishState::Cheat);
    const auto& results = own.Shared->StatSummary().TeamResults();
    ASSERT_TRUE(results.has_value());
    // The results hold the winning team and no entry for the losing one.
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].TeamID, c.winner) << c.line;
    EXPECT_EQ((*results)[0].Result, Shared::Battle::Common::PlayerResultType::Win);
    std::vector<PlayerRole> roles;
    for (const auto& pair : (*results)[0].resultByRole) roles.push_back(pair.Role);
    // Only unit 5 was spawned here, yet kA2 is listed for team 1 and kB for team 2: the roles come
    // from the battle's teams and not from the heroes present. The comparison covers their order
    // too.
    EXPECT_EQ(roles, c.roles) << c.line;
    ASSERT_FALSE(log.Answers.empty());
    EXPECT_EQ(log.Answers.back().Result, Status::STATUS_OK) << c.line;
  }
}

TEST_F(Cheats, WinForATeamTheBattleDoesNotHaveIsAFailure) {
  // A number that matches no team fails, whereas a word such as "someone" falls back to the
  // sender's team. A mistyped number therefore never hands the sender a win.
  for (const std::string line : {"/cmd win 7", "/cmd win -3"}) {
    answers.Answers.clear();
    Testing::LogCapture log;
    Send(line);
    EXPECT_FALSE(rig.World->IsFinished()) << line;
    ASSERT_EQ(answers.Answers.size(), 1u);
    EXPECT_EQ(Last().Result, Status::STATUS_FAILED);
    EXPECT_TRUE(TrustedTest::Logged(log, "the battle has no team")) << line;
  }
}

TEST_F(Cheats, GoldAddsToEachLivingHeroOfTheTeamAndNegativeAmountsTake) {
  Send("/cmd gold self 100");
  // The amount is given in full to both heroes and not divided between them: 100 each here, and
  // 100 - 50 = 50 each after the negative amount below.
  EXPECT_EQ(Resource(hero), 100);
  EXPECT_EQ(Resource(ally), 100);
  EXPECT_EQ(Resource(enemy), 0);
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
  Send("/cmd gold  self  -50");  // blank arguments: no team, refused
  EXPECT_EQ(Last().Result, Status::STATUS_FAILED);
  Send("/cmd gold self -50");
  EXPECT_EQ(Resource(hero), 50);
  EXPECT_EQ(Resource(ally), 50);
  Send("/cmd gold enemy 7");
  EXPECT_EQ(Resource(enemy), 7);
  EXPECT_EQ(Resource(hero), 50);
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
  // A team whose heroes are gone gets nothing: a failure.
  rig.World->UnitRepository().Find(EntityId(10))->MarkForDestroy();
  // Marking and removing are separate steps, and the gold line is sent only after the hero has
  // really left the world.
  rig.World->DestroyEntities();
  Send("/cmd gold enemy 7");
  EXPECT_EQ(Last().Result, Status::STATUS_FAILED);
}

TEST(CheatGoldAlone, AnEnemyInABattleWithoutOneIsRefused) {
  RigOptions options;
  options.sharedTransport = true;
  // One team in place of the default setup, so "enemy" is a valid word that matches nobody. The
  // line must be answered as failed and must not reach for a second team.
  options.teams = {{Shared::Battle::Common::ClientId(1)}};
  TrustedWorldRig rig(options);
  rig.Factory->SetCheatsAllowed(true);
  AnswerLog answers(rig);
  CheatSender sender(rig);
  rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
  sender.Send("/cmd gold enemy 10");
  ASSERT_EQ(answers.Answers.size(), 1u);
  EXPECT_EQ(answers.Answers[0].Result, Status::STATUS_FAILED);
}

TEST(CheatProgress, SetsTheTeamsExperienceToAShareOfTheMaximum) {
  struct Case {
    std::string line;
    int32_t expected;
  };
  // The number is a percentage of the maximum set below as 1000: 33 gives 330, and 250 is held at
  // the full 1000. The last row is the largest 32-bit value, whose product with 1000 would
  // overflow 32 bits if it were multiplied before being limited.
  const std::vector<Case> cases = {
      {"/cmd progress self 50", 500},
      {"/cmd progress self 250", 1000},
      {"/cmd progress self 0", 0},
      {"/cmd progress self 33", 330},
      {"/cmd progress self 2147483647", 1000},
  };
  for (const Case& c : cases) {
    RigOptions options;
    options.sharedTransport = true;
    options.map = [](Shared::Battle::Common::MapData& map) {
      map.mMissionConstants.mHeroProgress.mMaximumExperience = 1000;
    };
    TrustedWorldRig rig(options);
    rig.Factory->SetCheatsAllowed(true);
    AnswerLog answers(rig);
    CheatSender sender(rig);
    TrustedTestUnit* hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
    TrustedTestUnit* enemy = rig.Spawn(EntityId(10), kB, UnitClassType::Hero, Geom2d::Vector(0, 0));
    rig.Shared->StatSummary().ConstructHeroStatictics(kA, EntityId(5), 7, 0);
    rig.Shared->StatSummary().ConstructHeroStatictics(kB, EntityId(10), 7, 0);
    // Both heroes start at 77, which no row expects. For the sender's hero this shows that the
    // cheat stores the value and does not add to it, since "self 0" must end at 0; for the enemy
    // it shows that the other team is left alone.
    hero->SetResourceValue(hero->Id(), Shared::Battle::Common::UnitResourcesType::Experience, 77, false, false);
    enemy->SetResourceValue(enemy->Id(), Shared::Battle::Common::UnitResourcesType::Experience, 77, false, false);
    sender.Send(c.line);
    EXPECT_EQ(hero->SetResourceValue(hero->Id(), Shared::Battle::Common::UnitResourcesType::Experience, 0, true, false),
              c.expected)
        << c.line;
    EXPECT_EQ(enemy->SetResourceValue(enemy->Id(), Shared::Battle::Common::UnitResourcesType::Experience, 0, true,
                                      false),
              77);
    ASSERT_EQ(answers.Answers.size(), 1u);
    EXPECT_EQ(answers.Answers[0].Result, Status::STATUS_OK) << c.line;
  }
}

TEST_F(Cheats, TimeScaleSetsTheTrajectoryScaleForDispOnly) {
  struct Case {
    std::string line;
    Status result;
    float scale;
  };
  // The scale is 100 divided by the number: 200 gives 0.5 and 1 gives 100, while 1000000 would
  // give 0.0001 and is held at 0.01. The rows run in order on one world, so rows two and three
  // expect the 0.5 left by the first: "total" is accepted without touching this scale, and 0 is
  // refused.
  const std::vector<Case> cases = {
      {"/cmd timescale disp 200", Status::STATUS_OK, 0.5f},
      {"/cmd timescale total 400", Status::STATUS_OK, 0.5f},
      {"/cmd timescale disp 0", Status::STATUS_FAILED, 0.5f},
      {"/cmd timescale disp 1", Status::STATUS_OK, 100.0f},
      {"/cmd timescale disp 1000000", Status::STATUS_OK, 0.01f},
      {"/cmd timescale disp 100", Status::STATUS_OK, 1.0f},
  };
  for (const Case& c : cases) {
    Send(c.line);
    EXPECT_EQ(Last().Result, c.result) << c.line;
    EXPECT_FLOAT_EQ(rig.World->TrajectoryTimeScale(), c.scale) << c.line;
  }
}

TEST_F(Cheats, FlagCheatsSetTheWorldsPausesAndLocks) {
  Send("/cmd stopspawners true");
  EXPECT_TRUE(rig.Shared->mPauseSpawners);
  Send("/cmd stopspawners FALSE");
  EXPECT_FALSE(rig.Shared->mPauseSpawners);
  Send("/cmd stopstrategies True");
  EXPECT_TRUE(rig.Shared->mPauseAllStrategies);
  Send("/cmd change_hero_strategy_lock true");
  EXPECT_TRUE(rig.Shared->mActivateHeroStrategyLocked);
  Send("/cmd quests");
  // Five lines and five answers, the quests line included. None of these cheats concerns a unit,
  // so the affected id stays invalid. The mixed spellings above show that true and false are read
  // without regard to case.
  ASSERT_EQ(answers.Answers.size(), 5u);
  for (const Answer& answer : answers.Answers) {
    EXPECT_EQ(answer.Result, Status::STATUS_OK) << answer.Line;
    EXPECT_EQ(answer.Affected, EntityId::Invalid);
    EXPECT_EQ(answer.Receiver, kA);
  }
}

TEST_F(Cheats, AutopilotSwitchesTheCasterHerosStrategyWithoutAnAnswer) {
  Send("/cmd autopilot false");
  EXPECT_FALSE(hero->Strategy.Enabled());
  Send("/cmd autopilot true");
  EXPECT_TRUE(hero->Strategy.Enabled());
  // A caster that is no hero keeps its strategy.
  Send("/cmd autopilot false", EntityId(20));
  EXPECT_TRUE(minion->Strategy.Enabled());
  // Silence covers the minion's line as well: a caster of the wrong class is passed over without a
  // failed answer, unlike a malformed argument, which is refused while the cheat is being built.
  EXPECT_TRUE(answers.Answers.empty());
}

TEST_F(Cheats, StopAiPausesOneUnitOrEveryUnitOfTheClasses) {
  Send("/cmd stopai true Minion");
  EXPECT_TRUE(minion->Strategy.Paused());
  EXPECT_FALSE(hero->Strategy.Paused());
  EXPECT_FALSE(tower->Strategy.Paused());
  Send("/cmd stopai true tower,NEUTRAL");
  EXPECT_TRUE(tower->Strategy.Paused());
  EXPECT_TRUE(neutral->Strategy.Paused());
  Send("/cmd stopai false minion,tower,neutral");
  EXPECT_FALSE(minion->Strategy.Paused());
  EXPECT_FALSE(tower->Strategy.Paused());
  // A number names one unit by id, and a word names classes. The minion was released by the line
  // before, so its unpaused state shows that id 10 reached the enemy hero alone.
  Send("/cmd stopai true 10");
  EXPECT_TRUE(enemy->Strategy.Paused());
  EXPECT_FALSE(minion->Strategy.Paused());
  // An id that no unit has changes nothing and, like the working lines above, is not answered.
  Send("/cmd stopai true 999");
  EXPECT_TRUE(answers.Answers.empty());
}

TEST_F(Cheats, KillAllUnitsKillsMinionsAndNeutralsAsTheCasters) {
  Send("/cmd killallunits");
  EXPECT_FALSE(minion->Data()->IsUnitAlive());
  EXPECT_FALSE(neutral->Data()->IsUnitAlive());
  EXPECT_TRUE(hero->Data()->IsUnitAlive());
  EXPECT_TRUE(tower->Data()->IsUnitAlive());
  EXPECT_FALSE(minion->LastKillRespawn);
  std::vector<EntityId> killed;
  // The events are still here because no tick has run since the line was sent. Each names the
  // caster, unit 5, as the killer, with ability -1 and an invalid slot, so code that handles kills
  // must cope with a kill that no ability caused.
  for (Events::KillingEvent* evt : rig.World->EventManager().Events<Events::KillingEvent>()) {
    killed.push_back(evt->TargetId());
    EXPECT_EQ(evt->AffectorId(), EntityId(5));
    EXPECT_TRUE(evt->IsWorldOwnerInitiated());
    EXPECT_EQ(evt->AbilityId(), -1);
    EXPECT_EQ(evt->SlotType(), Shared::Battle::Common::AbilitySlotType::Invalid);
  }
  // The vectors are compared in order: 20 before 21. The order of the kills is part of the
  // battle's repeatable behaviour, so it should not come to depend on an unordered container.
  EXPECT_EQ(killed, (std::vector<EntityId>{EntityId(20), EntityId(21)}));
  ASSERT_EQ(answers.Answers.size(), 1u);
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
  // Corpses are not killed again: no second kill to count.
  minion->Data()->ClassTypeComponent()->UnitDied();
  neutral->Data()->ClassTypeComponent()->UnitDied();
  // Drops the two events of the first run; otherwise they would be counted as kills by the second.
  rig.World->EventManager().Clear(false);
  Send("/cmd killallunits");
  int32_t again = 0;
  for ([[maybe_unused]] Events::KillingEvent* evt : rig.World->EventManager().Events<Events::KillingEvent>()) ++again;
  EXPECT_EQ(again, 0);
  // Naming a corpse by id fails too: the cheat wants a living unit and not merely a known id.
  Send("/cmd killentity 20");
  EXPECT_EQ(Last().Result, Status::STATUS_FAILED);
}

TEST_F(Cheats, KillEntityKillsTheSendersHeroWithRespawnOrAnIdWithout) {
  Send("/cmd killentity 10");
  EXPECT_FALSE(enemy->Data()->IsUnitAlive());
  // The respawn flag follows from how the unit was named. An id kills without respawn, while
  // "self" passes true, so the sender's hero may come back.
  EXPECT_FALSE(enemy->LastKillRespawn);
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
  EXPECT_EQ(Last().Affected, EntityId(10));
  Send("/cmd killentity self");
  EXPECT_FALSE(hero->Data()->IsUnitAlive());
  EXPECT_TRUE(hero->LastKillRespawn);
  EXPECT_EQ(Last().Affected, EntityId(5));
  // No unit of that id: nothing died, so no success.
  Testing::LogCapture log;
  Send("/cmd killentity 4242");
  EXPECT_EQ(Last().Result, Status::STATUS_FAILED);
  EXPECT_TRUE(TrustedTest::Logged(log, "no living unit 4242"));
}

TEST_F(Cheats, KillEntitySelfWithoutAHeroSetIsRefused) {
  Testing::LogCapture log;
  // Both the caster and the role differ from the defaults: unit 10 exists, but no team has role
  // (5, 0), so there is no hero set in which to look up "self". The caster must not be killed in
  // place of the missing hero.
  sender.Send("/cmd killentity self", EntityId(10), PlayerRole(5, 0));
  // The role is none of the battle's: refused before anything is built.
  EXPECT_TRUE(enemy->Data()->IsUnitAlive());
  EXPECT_TRUE(TrustedTest::Logged(log, "Failed to get ControlledHeroSet for playerRole"));
  ASSERT_EQ(answers.Answers.size(), 1u);
  EXPECT_EQ(Last().Result, Status::STATUS_FAILED);
}

TEST_F(Cheats, RespawnRevivesADeadUnitAtTheTicksEndAndLeavesTheLivingAlone) {
  TestSpawnPoint* spawner = rig.Script->Spawners[0];
  Send("/cmd respawn self");
  // The hero shares this spawner, so a null pointer shows that the living hero was not handed over
  // for revival.
  EXPECT_EQ(spawner->RevivedUnit, nullptr);
  EXPECT_TRUE(answers.Answers.empty()) << "a living hero: nothing and no answer";
  // Death takes two calls: KillMe deals the kill, and UnitDied then brings the class component to
  // the dead state that respawn looks for.
  minion->KillMe(false);
  minion->Data()->ClassTypeComponent()->UnitDied();
  Send("/cmd respawn 20");
  EXPECT_EQ(spawner->RevivedUnit, minion);
  // Comparing with TickEnd now is valid because sending a line does not advance the clock.
  EXPECT_EQ(spawner->ReviveTime, rig.World->TickEnd());
  ASSERT_EQ(answers.Answers.size(), 1u);
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
  EXPECT_EQ(Last().Affected, EntityId(20));
  Send("/cmd respawn 4242");
  EXPECT_EQ(answers.Answers.size(), 1u) << "no unit: no answer";
}

TEST(CheatRespawnArgs, TagsAndLevelUpFollowTheWords) {
  TrustedWorldRig rig(true);
  struct Case {
    std::vector<std::string> args;
    std::string mainTag;
    std::string subTag;
    bool levelUp;
  };
  // Word 2 is the main tag, trimmed and capitalised. For "spider" word 3 is the subtag and word 4
  // the flag; for "roshan" there is no subtag, so word 3 is already the flag. Any non-zero number
  // raises it: 5 gives true, while 0, "x" or a missing word gives false.
  const std::vector<Case> cases = {
      {{"/cmd", "respawn", "spider", "boss", "1"}, "Spider", "boss", true},
      {{"/cmd", "respawn", "spider", "boss", "0"}, "Spider", "boss", false},
      {{"/cmd", "respawn", "spider", "boss"}, "Spider", "boss", false},
      {{"/cmd", "respawn", "spider"}, "Spider", "", false},
      {{"/cmd", "respawn", " roshan ", "5"}, "Roshan", "", true},
      {{"/cmd", "respawn", "roshan", "x"}, "Roshan", "", false},
      {{"/cmd", "respawn", "roshan"}, "Roshan", "", false},
  };
  const AbstractCheatConstructor* constructor = FindCheatConstructor(CheatRespawn::Name);
  ASSERT_NE(constructor, nullptr);
  // Used here without being queued, so the test holds the reference and must release it at the
  // end. The text "x" plays no part, since the constructor is given the split words separately.
  CheatCommandData* data = CheatCommandData::Construct(EntityId::Invalid, Shared::Time(0), kA, EntityId(5), "x", 1);
  for (const Case& c : cases) {
    std::unique_ptr<AbstractCheat> cheat = constructor->Construct(*data, c.args, *rig.World);
    auto* respawn = dynamic_cast<CheatRespawn*>(cheat.get());
    ASSERT_NE(respawn, nullptr) << c.args[2];
    EXPECT_EQ(respawn->MainTag(), c.mainTag);
    EXPECT_EQ(respawn->SubTag(), c.subTag);
    EXPECT_EQ(respawn->ForceLevelUp(), c.levelUp) << c.args.size();
    // Tags describe a kind of unit and not a particular one, so there is no id to report.
    EXPECT_EQ(respawn->AffectedEntityId(), EntityId::Invalid);
  }
  data->Release();
}

// A map spawner with one group whose preset carries a tag.
class TaggedSpawner final : public ISpawnPoint, public IUnitSpawner, public ISpawnPointExt {
 public:
  class Group final : public ISpawnGroupState, public ISpawnGroup {
   public:
    int32_t GroupIndex() const override { return 0; }
    bool Enable() const override { return Enabled; }
    const std::string& Name() const override { return mName; }
    // True when all the tags occur in the preset's text, so "Spider" and "boss" both match "Spider
    // Boss" while "queen" rules it out. An empty list of tags matches.
    bool ContainsPreset(const std::vector<std::string>& tags) const override {
      for (const std::string& tag : tags) {
        if (!Shared::Battle::Common::UnitTagHelper::ContainsSubstring(PresetTag, tag, true)) return false;
      }
      return true;
    }
    const std::vector<Geom2d::Vector>* WayPoints() const override { return nullptr; }
    bool Enabled = false;
    std::string PresetTag;

   private:
    std::string mName = "nest";
  };

  explicit TaggedSpawner(int32_t id, std::string presetTag) : mId(id) { mGroup.PresetTag = std::move(presetTag); }
  // ISpawnPoint
  Type SpawnPointType() const override { return Type::Monster; }
  Shared::ID<Shared::Battle::Common::SpawnPointData> IdData() const override {
    return Shared::ID<Shared::Battle::Common::SpawnPointData>(mId);
  }
  PlayerRole Role() const override { return PlayerRole::InvalidRole; }
  const std::string& Name() const override { return mName; }
  int32_t Id() const override { return mId; }
  Geom2d::Vector Position() const override { return {}; }
  bool Enable() const override { return Enabled; }
  void SetEnable(bool enable) override { Enabled = enable; }
  bool IsDead() const override { return false; }
  void Tick() override {}
  void PushCorpse(EntityId) override {}
  bool UpdateReviveTime(IUnitImpl*, Shared::Time) override { return false; }
  // Records what the cheat asked for in place of scheduling a spawn. The count matters because a
  // second request at the same time with the same flag would otherwise look like the first.
  bool UpdateStartSpawnDelayTime(Shared::Time time, bool forceLevelUp) override {
    DelayFrom = time;
    LevelUp = forceLevelUp;
    ++Restarts;
    return true;
  }
  void FinishBattle() override {}
  void ReadyToDie() override {}
  // The object deletes itself, so it has to be created with new and handed to the world. Test code
  // must not delete it or put it on the stack.
  void Release() override { delete this; }
  // IUnitSpawner
  Shared::Battle::Common::HeroSpawnSubType SubType() const override { return {}; }
  ISpawnGroupState* GetGroupsState(const std::string&) override { return &mGroup; }
  bool IsGroupEnabled(const std::string&) const override { return mGroup.Enabled; }
  void RestoreSpawn(const std::string&) override {}
  const std::vector<Geom2d::Vector>* GetWayPoints(const std::string&) const override { return nullptr; }
  // Writes the request down as text, for example "nest on", with " wait" added when the active
  // wave should finish first. The exact comparison in the test therefore also checks that no wait
  // was asked for.
  void SetGroupEnabledState(const std::string& groupName, bool enable, bool waitActiveWaveComplete) override {
    EnabledGroups.push_back(groupName + (enable ? " on" : " off") + (waitActiveWaveComplete ? " wait" : ""));
    mGroup.Enabled = enable;
  }
  UnitSpawnedEvent& UnitSpawned() override { return mSpawned; }
  SpawnerActivatedEvent& SpawnerActivated() override { return mActivated; }
  SpawnerCompleteEvent& SpawnerComplete() override { return mComplete; }
  // ISpawnPointExt
  void FillWayPoints(std::optional<GroupWayPoints>&) override {}
  // Null tells the cheat to go on to the next spawner; the group's address tells it to stop here.
  ISpawnGroupState* GetPresetGroup(const std::vector<std::string>& tags) override {
    return mGroup.ContainsPreset(tags) ? &mGroup : nullptr;
  }

  bool Enabled = false;
  Shared::Time DelayFrom;
  bool LevelUp = false;
  int32_t Restarts = 0;
  std::vector<std::string> EnabledGroups;

 private:
  int32_t mId;
  std::string mName = "tagged";
  Group mGroup;
  UnitSpawnedEvent mSpawned;
  SpawnerActivatedEvent mActivated;
  SpawnerCompleteEvent mComplete;
};

TEST_F(Cheats, RespawnByTagEnablesTheFirstSpawnerWithAMatchingGroup) {
  // Added before the spider spawner, so the search has to pass a spawner without a matching group
  // before it reaches the right one.
  auto* other = new TaggedSpawner(50, "Roshan");
  auto* spiders = new TaggedSpawner(51, "Spider Boss");
  rig.World->AddSpawner(other);
  rig.World->AddSpawner(spiders);
  // No unit carries the tag: the level-up flag is dropped.
  Send("/cmd respawn spider boss 1");
  EXPECT_EQ(other->Restarts, 0);
  EXPECT_TRUE(spiders->Enabled);
  EXPECT_EQ(spiders->EnabledGroups, std::vector<std::string>{"nest on"});
  EXPECT_EQ(spiders->DelayFrom, rig.World->TickEnd());
  EXPECT_FALSE(spiders->LevelUp);
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
  // A dead unit with the tags keeps the flag.
  minion->SetTag("big spider boss");
  minion->KillMe(false);
  minion->Data()->ClassTypeComponent()->UnitDied();
  Send("/cmd respawn spider boss 1");
  EXPECT_TRUE(spiders->LevelUp);
  // One restart from the first line and one from this one; the two lines below must leave the
  // count at 2.
  EXPECT_EQ(spiders->Restarts, 2);
  // A living one first: answered, nothing restarted.
  minion->SetTag("");
  neutral->SetTag("SPIDER boss");
  Send("/cmd respawn spider boss 1");
  EXPECT_EQ(spiders->Restarts, 2);
  // Three answers for three lines: finding a living unit counts as handled even though nothing was
  // restarted.
  EXPECT_EQ(answers.Answers.size(), 3u);
  // No spawner has the group: nothing, no answer.
  Send("/cmd respawn spider queen");
  EXPECT_EQ(answers.Answers.size(), 3u);
}

TEST_F(Cheats, ToggleBlockCooldownTogglesTheCastersAbilitySet) {
  Send("/cmd toggle_block_cd");
  EXPECT_EQ(hero->AbilitySetStandIn.CooldownToggles, 1);
  EXPECT_EQ(Last().Affected, EntityId(5));
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
}

TEST_F(Cheats, DebugListenersAnswerAsTheirSetDoes) {
  Send("/cmd unsubscribe");
  Send("/cmd resetdps");
  EXPECT_TRUE(answers.Answers.empty());
  // Another role of the same team subscribes first to learn what this world replies to a
  // subscription. The test then holds whether or not subscribing succeeds, as long as the cheat
  // passes the same reply on. Using kA here would leave the sender already subscribed.
  const bool expected = rig.World->SubscribeListener(kA2);
  Send("/cmd subscribe");
  ASSERT_EQ(answers.Answers.size(), 1u);
  EXPECT_EQ(Last().Result, expected ? Status::STATUS_OK : Status::STATUS_FAILED);
}

TEST_F(Cheats, ResourceTickReplacesThePeriodicChargeOfItsResource) {
  Shared::Battle::Common::PeriodicValueParams params;
  // The tests run 20 ticks to a second, so a period of 1 means one charge in 20 ticks, here of 3
  // gold.
  params.mPeriod = 1.0f;
  params.mStartValue = 0;
  params.mPeriodicValue = 3;
  auto* gold = new PeriodicResourceChargeTrigger(*rig.World, Shared::Battle::Common::UnitResourcesType::Gold, params,
                                                 false);
  ASSERT_TRUE(rig.World->AddTrigger(gold));
  Send("/cmd restick exp 5");
  EXPECT_EQ(Last().Result, Status::STATUS_FAILED) << "no experience charge";
  Send("/cmd restick gold 0");
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
  // Sixty ticks are three periods, in which the unchanged charge would have paid 9 gold.
  for (int32_t i = 0; i < 60; ++i) rig.Tick();
  EXPECT_EQ(Resource(hero), 0) << "0 stops the charges";
  Send("/cmd restick gold 10");
  for (int32_t i = 0; i < 20; ++i) rig.Tick();
  EXPECT_EQ(Resource(hero), 10);
  Send("/cmd restick gold -1");
  for (int32_t i = 0; i < 20; ++i) rig.Tick();
  // 10 from the period at the custom amount plus 3 from the period after -1. A negative number
  // removes the custom amount and does not take gold away, while 0 is a real amount that pays
  // nothing.
  EXPECT_EQ(Resource(hero), 13) << "back to the battle data's amount";
}

// The surrender vote as a trigger of the battle-wide set.
class VoteTrigger final : public ITrigger, public ISurrenderVoteControl {
 public:
  // The count lives in the test because the world owns the trigger and may release it. The integer
  // must outlive any call to StartVote.
  explicit VoteTrigger(int32_t* votes) : mVotes(votes) {}
  int32_t Id() const override { return 77; }
  bool IsDead() const override { return false; }
  bool Start() override { return true; }
  void Tick() override {}
  void Cancel() override {}
  void Release() override { delete this; }
  void TriggerInfo(const std::string&, bool) const override {}
  void StartVote() override { ++*mVotes; }

 private:
  int32_t* mVotes;
};

TEST_F(Cheats, SurrenderStartsTheVoteOrFailsWithoutOne) {
  Send("/cmd surrender start");
  // The line is well formed, but no trigger in the world offers a vote yet, so the cheat fails
  // when it runs and not when it is parsed.
  EXPECT_EQ(Last().Result, Status::STATUS_FAILED);
  int32_t votes = 0;
  ASSERT_TRUE(rig.World->AddTrigger(new VoteTrigger(&votes)));
  Send("/cmd surrender start");
  EXPECT_EQ(votes, 1);
  EXPECT_EQ(Last().Result, Status::STATUS_OK);
}

TEST_F(Cheats, OneCheatsErrorEndsOnlyThatCheat) {
  // A resource charge that raises: the error is logged and the next cheat
  // of the queue still runs.
  class Raising final : public ITrigger, public IResourceChargeControl {
   public:
    int32_t Id() const override { return 78; }
    bool IsDead() const override { return false; }
    bool Start() override { return true; }
    void Tick() override {}
    void Cancel() override {}
    void Release() override { delete this; }
    void TriggerInfo(const std::string&, bool) const override {}
    // Must be Gold: restick picks the trigger by this value, and with another resource the line
    // would fail for want of a charge and never reach the throw.
    Shared::Battle::Common::UnitResourcesType ResourceType() const override {
      return Shared::Battle::Common::UnitResourcesType::Gold;
    }
    void SetCustomValue(int32_t) override { throw std::runtime_error("broken charge"); }
  };
  ASSERT_TRUE(rig.World->AddTrigger(new Raising()));
  Testing::LogCapture log;
  // Both commands are queued before the steps run, so they share one pass of the cheats step.
  // Sending them through the sender would give each its own pass and could not show that the
  // second survives the first one's exception.
  rig.World->CommandSet().Push(
      CheatCommandData::Construct(EntityId::Invalid, Shared::Time(0), kA, EntityId(5), "/cmd restick gold 4", 1));
  rig.World->CommandSet().Push(
      CheatCommandData::Construct(EntityId::Invalid, Shared::Time(0), kA, EntityId(5), "/cmd stopspawners true", 2));
  rig.World->ProcessCommands();
  rig.World->ProcessCheats();
  EXPECT_TRUE(TrustedTest::Logged(log, "Error during process cheat command /cmd restick gold 4, exception broken charge"));
  EXPECT_TRUE(rig.Shared->mPauseSpawners);
}

// --- the cheats' impacts on the world's own units -------------------------------------------------

RigOptions RealUnits() {
  // The shared transport is what the answer log listens to; without it these tests would have no
  // answers to read.
  RigOptions options;
  options.realUnits = true;
  options.sharedTransport = true;
  return options;
}

// The same log and sender as above, but over a unit of the world itself, so a cheat's impacts land
// in a real logic set and change real defence values. One tick is run before the test body starts.
struct RealCheats : ::testing::Test {
  RealCheats() : rig(RealUnits()), answers(rig), sender(rig) {
    rig.Factory->SetCheatsAllowed(true);
    hero = rig.SpawnUnit(EntityId(5), kA, 7, Geom2d::Vector(0, 0));
    rig.Tick();
  }
  // Returns borrowed pointers that are good until the next line is sent: "rpg_param Clear" removes
  // the impact, which is why the test calls this again after sending. The cast leaves out other
  // parameter impacts the hero may have cast on itself.
  std::vector<CheatRPGParamImpact*> CheatImpacts() const {
    std::vector<CheatRPGParamImpact*> found;
    for (LogicImpact* impact : hero->LogicSet()->ImpactsByCaster(ImpactType::RpgParameterModifier, hero->Id())) {
      if (auto* cheat = dynamic_cast<CheatRPGParamImpact*>(impact)) found.push_back(cheat);
    }
    return found;
  }
  // Counts and does not merely test for presence, so a second toggle that added another impact
  // would show up as 2 and not pass for the first one.
  int32_t GodModes() const {
    int32_t n = 0;
    for (LogicImpact* impact : hero->LogicSet()->ImpactsByCaster(ImpactType::Invulnerability, hero->Id())) {
      n += dynamic_cast<GodModeInvulnerabilityImpact*>(impact) != nullptr ? 1 : 0;
    }
    return n;
  }
  TrustedWorldRig rig;
  AnswerLog answers;
  CheatSender sender;
  IUnitImpl* hero = nullptr;
};

TEST_F(RealCheats, RpgParamsAccumulateInOneImpactAndClearRemovesIt) {
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(hero->LogicSet(), nullptr);
  const float armor = hero->TrustedUnitDefense()->Armor();
  // Armor is a share of the damage taken away.
  sender.Send("/cmd rpg_param armor 0.25");
  sender.Send("/cmd rpg_param ARMOR 0.25");
  std::vector<CheatRPGParamImpact*> impacts = CheatImpacts();
  // Two lines, one impact: the second finds the existing impact and appends to its list. The
  // parameters are kept separately and not summed, so 0.25 appears twice while the armour rises by
  // 0.5.
  ASSERT_EQ(impacts.size(), 1u);
  using Param = CheatRPGParamImpact::Param;
  const std::vector<Param> twice = {{0.25f, Shared::Battle::Common::RpgParameter::Armor, false},
                                    {0.25f, Shared::Battle::Common::RpgParameter::Armor, false}};
  EXPECT_EQ(impacts[0]->Params(), twice);
  EXPECT_FLOAT_EQ(hero->TrustedUnitDefense()->Armor(), armor + 0.5f);
  sender.Send("/cmd rpg_param armor %15%");
  impacts = CheatImpacts();
  ASSERT_EQ(impacts.size(), 1u);
  ASSERT_EQ(impacts[0]->Params().size(), 3u);
  // The percent signs are dropped from "%15%" and the flag is set, leaving the value 15 and not
  // 0.15.
  EXPECT_EQ(impacts[0]->Params()[2], (Param{15.0f, Shared::Battle::Common::RpgParameter::Armor, true}));
  sender.Send("/cmd rpg_param Clear");
  EXPECT_TRUE(CheatImpacts().empty());
  // The value read before the first line has to come back, so removing the impact must undo the
  // flat changes and the percentage together.
  EXPECT_FLOAT_EQ(hero->TrustedUnitDefense()->Armor(), armor);
  ASSERT_EQ(answers.Answers.size(), 4u);
  for (const Answer& answer : answers.Answers) {
    EXPECT_EQ(answer.Result, Status::STATUS_OK) << answer.Line;
    EXPECT_EQ(answer.Affected, EntityId(5));
  }
}

TEST_F(RealCheats, ToggleInvulnerabilityAddsAndRemovesTheGodMode) {
  sender.Send("/cmd toggle_invulnerability");
  EXPECT_EQ(GodModes(), 1);
  sender.Send("/cmd toggle_invulnerability");
  EXPECT_EQ(GodModes(), 0);
  ASSERT_EQ(answers.Answers.size(), 2u);
  EXPECT_EQ(answers.Answers[1].Result, Status::STATUS_OK);
  EXPECT_EQ(answers.Answers[1].Affected, EntityId(5));
}

TEST(CheatImpactBytes, RpgParamsWriteInFieldOrderAndABadCountReadsNothing) {
  CheatRPGParamImpact* impact = CheatRPGParamImpact::Construct(nullptr);
  impact->AddParam(Shared::Battle::Common::RpgParameter::Armor, 1.5f, true);
  ::Serializer::DataWriter writer(::Serializer::TrivialFactory::Instance());
  ASSERT_TRUE(impact->Serialize(writer));
  const std::vector<uint8_t> bytes = writer.ToArray();
  // The base fields come first; the tail is ours: count 1, 1.5f, true, 1.
  const std::vector<uint8_t> tail = {1, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F, 1, 1, 0, 0, 0};
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - std::ptrdiff_t(tail.size()), bytes.end()), tail);

  CheatRPGParamImpact* read = CheatRPGParamImpact::Construct(nullptr);
  // Gives the target an entry of its own, so the comparison below also proves that reading
  // replaces the list and does not append to it.
  read->AddParam(Shared::Battle::Common::RpgParameter::Speed, 9.0f, false);
  ::Serializer::DataReader reader;
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  ASSERT_TRUE(read->Serialize(reader));
  EXPECT_EQ(read->Params(), impact->Params());

  std::vector<uint8_t> huge(bytes.begin(), bytes.end() - std::ptrdiff_t(tail.size()));
  // The bytes FF FF FF 7F are the count 2147483647, with no entries behind it. The base fields
  // before it are kept intact so that reading gets as far as the count. A reader that sized its
  // list from this number first would ask for a huge allocation.
  for (const int b : {0xFF, 0xFF, 0xFF, 0x7F}) huge.push_back(uint8_t(b));
  ::Serializer::DataReader bad;
  bad.Reader.Reset(huge, 0, int32_t(huge.size()));
  EXPECT_FALSE(read->Serialize(bad));
  // The list held one entry from the successful read above, so a failed read has to leave it empty
  // and not keep old values.
  EXPECT_TRUE(read->Params().empty());
  impact->Release();
  read->Release();
}

// --- determinism ---------------------------------------------------------------------------------

std::vector<std::vector<std::vector<uint8_t>>> RunCheatBattle(bool allowed) {
  RigOptions options;
  options.realUnits = true;
  TrustedWorldRig rig(options);
  rig.Factory->SetCheatsAllowed(allowed);
  rig.Pipe.Connect(kA);
  rig.SpawnUnit(EntityId(5), kA, 7, Geom2d::Vector(0, 0));
  rig.SpawnUnit(EntityId(20), kB, 8, Geom2d::Vector(3, 0));
  rig.SpawnUnit(EntityId(21), kB, 8, Geom2d::Vector(4, 0));
  rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(rig.World->FindUnitImpl(EntityId(5)));
  // The order matters: unit 21 is killed by id before killallunits runs, invulnerability is
  // switched on and later off again, and win comes last because it ends the battle.
  const std::vector<std::string> lines = {"/cmd rpg_param armor 10", "/cmd toggle_invulnerability",
                                          "/cmd killentity 21",      "/cmd timescale disp 200",
                                          "/cmd killallunits",       "/cmd rpg_param speed 5%",
                                          "/cmd toggle_invulnerability", "/cmd win"};
  int32_t sequence = 1000;
  for (const std::string& line : lines) {
    rig.World->CommandSet().Push(
        CheatCommandData::Construct(EntityId::Invalid, Shared::Time(0), kA, EntityId(5), line, sequence++));
    // Full ticks here and not the two bare steps, since the messages being compared are produced
    // by the whole logic step. The second tick lets effects that show up a tick later reach the
    // pipe before the next line.
    rig.Tick();
    rig.Tick();
  }
  std::vector<std::vector<std::vector<uint8_t>>> ticks;
  for (const auto& tick : rig.Pipe.Delivered) ticks.push_back(tick.Messages);
  return ticks;
}

TEST(CheatDeterminism, TheSameCheatsGiveTheSameBytes) {
  const auto first = RunCheatBattle(true);
  const auto second = RunCheatBattle(true);
  // An assertion that stops the test, because the loop below indexes both results with the first
  // one's size.
  ASSERT_EQ(first.size(), second.size());
  for (size_t tick = 0; tick < first.size(); ++tick) EXPECT_EQ(first[tick], second[tick]) << "tick " << tick;
  // Guards against an empty success: if the cheats left no trace in the delivered bytes, the two
  // runs above would be equal whatever the cheats did.
  EXPECT_NE(RunCheatBattle(false), first) << "refused cheats change nothing but their answers";
}

}  // namespace battle_cheats
