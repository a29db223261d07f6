// Kill statistics, idle time and the battle result the host reports: the
// tracker's counters, the kill trigger in a running world (summons credited
// to their hero, same-team kills dropped, hero deaths told to everyone) and
// the result's bytes worked out by hand from the serializer's rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "core/time/DateTimeProviders.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Bytes = std::vector<uint8_t>;

// The tests book kA's kills under Team::Blue1 and kB's under Team::Red2. kA2 only appears as a
// second winner beside kA when the battle is finished.
const PlayerRole kA(2, 0);
const PlayerRole kA2(2, 1);
const PlayerRole kB(3, 0);

// Whole seconds since the Unix epoch become ticks on top of the epoch's own ticks, so a clock set
// to UnixAt(1020) is stamped as exactly 1020 by the tracker.
Shared::DateTime UnixAt(int64_t seconds) {
  return Shared::DateTime(Shared::DateTime::UnixEpochTicks + seconds * Shared::SystemTimeSpan::TicksPerSecond,
                          Shared::DateTimeKind::Utc);
}

// Counts log texts, not occurrences: a text that holds the part twice still adds one.
size_t CountLines(const Testing::LogCapture& log, const std::string& part) {
  size_t n = 0;
  for (const std::string& text : log.Texts()) n += text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// --- Idle time ---------------------------------------------------------------

TEST(AfkTime, IntervalsCountOnceAndStayInsideTheBattle) {
  struct Case {
    const char* name;
    std::vector<int64_t> begins;
    std::vector<int64_t> ends;
    // start and end bound the battle in the same seconds as the stamps. Idle time outside them
    // must not count.
    int64_t start;
    int64_t end;
    int32_t expected;
    // How many log lines must report a begin without an end of its own.
    size_t errors;
  };
  // Worked rows: begins 100 and 300 with one end at 200 give 100..200 plus 300..1000, so 100 + 700
  // = 800. With begins 100 and 150 and no end, time runs once from 100 to 400, which is 300. A
  // begin at 900 in a battle ending at 800 would be -100 and is held at 0. An interval 50..200 in
  // a battle starting at 100 keeps 100..200.
  const std::vector<Case> cases = {
      {"two intervals, the last open", {100, 300}, {200}, 0, 1000, 800, 0},
      {"unsorted stamps", {300, 100}, {200}, 0, 1000, 800, 0},
      {"overlap ending at one end counts once", {100, 150}, {200}, 0, 1000, 100, 0},
      {"two open begins: the first is reported", {100, 150}, {}, 0, 400, 300, 1},
      {"a stamp past the game-time end gives 0, not less", {900}, {}, 0, 800, 0, 0},
      {"an interval before the start is cut", {50}, {200}, 100, 1000, 100, 0},
      {"an end of 0 counts as no end", {100}, {0}, 0, 400, 300, 0},
      {"never more than the battle", {0, 10, 20}, {5000, 6000}, 0, 1000, 1000, 0},
      {"no intervals", {}, {}, 0, 1000, 0, 0},
      {"an end before the start of the battle", {100}, {}, 500, 400, 0, 0},
  };
  for (const Case& c : cases) {
    // A capture for each case keeps one case's report out of the next case's count.
    Testing::LogCapture log;
    EXPECT_EQ(BattleStatisticsTracker::CalculateAfkTime(c.begins, c.ends, c.start, c.end), c.expected) << c.name;
    // The text pins the index and the count, so it matches only a report about the first of two
    // begins. A 0 means that this text is absent, not that the log is empty.
    EXPECT_EQ(CountLines(log, "Afk time is incorrect i=0 count=2)"), c.errors) << c.name;
  }
}

// --- The tracker and the kill trigger in a world -------------------------------

class SpawnerLink final : public ITrustedSpawnerController {
 public:
  // Keeps plain pointers and owns neither unit; both may be null.
  SpawnerLink(IUnitImpl* owner, IUnitImpl* root) : mOwner(owner), mRoot(root) {}
  // The id follows the owner pointer, so a link without an owner answers Invalid instead of
  // dereferencing null.
  EntityId SpawnOwnerId() const override { return mOwner != nullptr ? mOwner->Id() : EntityId::Invalid; }
  IUnitImpl* SpawnOwner() const override { return mOwner; }
  // The root is given separately from the direct owner, so a test can let the two disagree and see
  // which one decides the credit.
  IUnitImpl* GetRootSpawnOwner() const override { return mRoot; }
  bool SkinDependent() const override { return false; }
  bool RpgDependent() const override { return false; }

 private:
  IUnitImpl* mOwner;
  IUnitImpl* mRoot;
};

// A small world with a fixed cast: heroes 10 and 20 on opposite sides, creeps 30 and 50 on B's
// side and summon 40 on A's. Tests raise kills, run a tick and then read the counters from Tracker
// and the messages from Rig.
class KillStatistics : public ::testing::Test {
 protected:
  KillStatistics() : Tracker(Topology(), &Clock), Rig(Options()) {
    HeroA = Rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
    HeroB = Rig.Spawn(EntityId(20), kB, UnitClassType::Hero, {1, 0});
    CreepB = Rig.Spawn(EntityId(30), kB, UnitClassType::Minion, {2, 0});
    Summon = Rig.Spawn(EntityId(40), kA, UnitClassType::Summoned, {3, 0});
    CreepB2 = Rig.Spawn(EntityId(50), kB, UnitClassType::Minion, {4, 0});
    // The summon holds the address of the Link member. A test that assigns a new value to Link
    // therefore changes the summon's owner without touching the unit again.
    Summon->SpawnerControllerStandIn = &Link;
    // The trigger carries kills from the event manager to the tracker. The check is EXPECT because
    // gtest's ASSERT macros return from the function and cannot be used in a constructor.
    EXPECT_TRUE(Rig.World->AddTrigger(new StatisticsKillingTrigger(*Rig.World)));
  }

  const Shared::Battle::Common::BattleTopology& Topology() { return mTopology; }
  // Hands the fixture's own tracker to the world, so the counters the trigger changes are the ones
  // the tests read.
  RigOptions Options() {
    RigOptions options;
    options.tracker = &Tracker;
    return options;
  }
  // Only raises the event; the counters are checked after Rig.Tick(). The victim comes first:
  // Kill(20, 10) means that 10 kills 20.
  void Kill(EntityId target, EntityId affector) {
    Rig.World->EventManager().Rise(Events::KillingEvent::Construct(
        target, affector, Shared::Battle::Common::AbilitySlotType::Invalid,
        Shared::Battle::Common::AbilitySlotId::Invalid, -1, nullptr, true, nullptr));
  }
  // The KillUnit messages of the last delivered tick, as "killer>target".
  std::vector<std::string> KillMessages() {
    std::vector<std::string> out;
    for (const auto& tick : Rig.Pipe.Delivered) {
      for (size_t i = 0; i < tick.Messages.size(); ++i) {
        // Other traffic passes through the same pipe. Whatever does not turn out to be a KillUnit
        // gives a null cast below and is skipped.
        auto message = Testing::Battle::TryReadModel<Shared::Battle::Common::LogicMessage>(tick.Messages[i]);
        auto kill = message.template TryCast<Shared::Battle::Common::KillUnit>();
        if (kill == nullptr) continue;
        // Messages and Receivers run in parallel, so one index serves both. Hero 10 killing hero
        // 20, told to everyone, reads "all 10>20 desc 7>7".
        out.push_back(tick.Receivers[i] + " " + std::to_string(kill->SlayerUnitId().mId) + ">" +
                      std::to_string(kill->KilledUnitID().mId) + " desc " +
                      std::to_string(kill->DescriptionIdSlayer()) + ">" + std::to_string(kill->DescriptionIdKilled()));
      }
    }
    return out;
  }
  // Counts the fake kills among the events readable right now, with each true flag adding 1. The
  // answer depends on how many ticks have run since the event was raised.
  int32_t FakeKillsReadable() {
    int32_t fakes = 0;
    for (Events::KillingEvent* evt : Rig.World->EventManager().Events<Events::KillingEvent>()) fakes += evt->IsFake();
    return fakes;
  }

  // Members are built in the order they are declared: Tracker takes the topology and the clock,
  // and Rig takes the tracker. Moving Rig or Tracker up would hand out objects that do not exist
  // yet. Destruction runs backwards, so Rig goes before the tracker it points to.
  Shared::Battle::Common::BattleTopology mTopology{true, true, {{ClientId(1), ClientId(2)}, {ClientId(3)}}};
  // Starts at 1000 s and is moved by the tests through SetTime, which makes each stamp an exact
  // number.
  Shared::ThreadSafeDateTime Clock{UnixAt(1000)};
  BattleStatisticsTracker Tracker;
  TrustedWorldRig Rig;
  TrustedTestUnit* HeroA = nullptr;
  TrustedTestUnit* HeroB = nullptr;
  TrustedTestUnit* CreepB = nullptr;
  TrustedTestUnit* Summon = nullptr;
  TrustedTestUnit* CreepB2 = nullptr;
  // Starts without owner or root; tests about summons assign their own link before the kill.
  SpawnerLink Link{nullptr, nullptr};
};

TEST_F(KillStatistics, HeroAndCreepKillsGoToTheirCounters) {
  Kill(EntityId(20), EntityId(10));  // hero A kills hero B
  Kill(EntityId(10), EntityId(30));  // a creep of B kills hero A
  Kill(EntityId(30), EntityId(10));  // hero A kills the creep
  Kill(EntityId(50), EntityId(20));  // hero B kills its own creep: not counted
  Rig.Tick();

  const auto& a = Tracker.GetOrCreateHero(EntityId(10));
  // Frags are filed by what was killed, deaths by what did the killing. Hero A dies to a creep, so
  // its death lands in Creep.Deaths and Hero.Deaths stays 0.
  EXPECT_EQ(a.Hero.Frags, 1);
  EXPECT_EQ(a.Creep.Frags, 1);
  EXPECT_EQ(a.Hero.Deaths, 0);
  EXPECT_EQ(a.Creep.Deaths, 1) << "killed by a creep";
  ASSERT_TRUE(a.FragsData.Data.has_value());
  EXPECT_EQ(a.FragsData.Data->At(7), 1) << "one hero of description 7";
  EXPECT_EQ(a.FragsData.Data->At(8), 1) << "one creep of description 8";
  const auto& b = Tracker.GetOrCreateHero(EntityId(20));
  EXPECT_EQ(b.Hero.Deaths, 1);
  EXPECT_EQ(b.Creep.Frags, 0) << "the own creep";
  // The per-description table is created by the first counted kill. Hero B's only kill was
  // dropped, so there is no table at all, not an empty one.
  EXPECT_FALSE(b.FragsData.Data.has_value());

  const auto& teamA = Tracker.GetOrCreateTeam(Team::Blue1);
  EXPECT_EQ(teamA.Hero.Frags, 1);
  EXPECT_EQ(teamA.Creep.Frags, 1);
  const auto& teamB = Tracker.GetOrCreateTeam(Team::Red2);
  EXPECT_EQ(teamB.Hero.Frags, 1) << "the creep's kill of a hero counts for its team";
  // Team deaths count fallen heroes only. Creep 30 also died to hero A, yet this stays 1 and the
  // creep part below stays 0.
  EXPECT_EQ(teamB.Hero.Deaths, 1);
  EXPECT_EQ(teamB.Creep.Deaths, 0);
  EXPECT_EQ(Tracker.GetOrCreateTeam(Team::Blue1).Creep.Deaths, 1);

  // Both hero deaths are told to every client, nothing else.
  EXPECT_EQ(KillMessages(), (std::vector<std::string>{"all 10>20 desc 7>7", "all 30>10 desc 8>7"}));
  EXPECT_EQ(FakeKillsReadable(), 0);
}

// A unit's healing is what it gives itself and its side; health it gives
// an enemy is not its healing.
TEST_F(KillStatistics, HealingCountsOnlyWhatAUnitGivesItselfAndItsSide) {
  // The amounts differ in size so that a wrong sum shows its cause: 10 + 5 = 15, while healing the
  // creep would give 115 and healing the enemy hero 1015.
  Tracker.AddChangeHPEvent(HeroA, HeroA, 10, false);
  Tracker.AddChangeHPEvent(HeroA, Summon, 5, false);
  Tracker.AddChangeHPEvent(HeroA, CreepB, 100, false);
  Tracker.AddChangeHPEvent(HeroA, HeroB, 1000, false);
  const auto* tally = Tracker.UnitTallies().TryGet(EntityId(10));
  ASSERT_NE(tally, nullptr);
  EXPECT_EQ(tally->Healing, 15);
}

// Casts count per ability in the order first cast, past the abilities a
// tally keeps in place as well as within them.
TEST_F(KillStatistics, CastsCountPerAbilityInTheOrderFirstCast) {
  // Ten different abilities in fifteen casts. 46 is the tenth to appear and is cast twice, so a
  // repeat is also looked up at the far end of the list; 12 is repeated after later abilities have
  // been added.
  const std::vector<int32_t> casts = {7, 3, 7, 12, 3, 7, 40, 41, 42, 43, 44, 45, 46, 12, 46};
  for (const int32_t ability : casts) Tracker.AddCastEvent(HeroA, ability);
  const auto* tally = Tracker.UnitTallies().TryGet(EntityId(10));
  ASSERT_NE(tally, nullptr);
  std::vector<std::pair<int32_t, int32_t>> seen(tally->Casts.begin(), tally->Casts.end());
  const std::vector<std::pair<int32_t, int32_t>> expected = {{7, 3},  {3, 2},  {12, 2}, {40, 1}, {41, 1},
                                                             {42, 1}, {43, 1}, {44, 1}, {45, 1}, {46, 2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(KillStatistics, ASummonsKillIsCreditedToItsHeroWithAFakeEvent) {
  Link = SpawnerLink(HeroA, HeroA);
  Kill(EntityId(20), EntityId(40));
  Rig.Tick();
  EXPECT_EQ(Tracker.GetOrCreateHero(EntityId(10)).Hero.Frags, 1);
  // The death follows the credited killer: it is filed as a kill by a hero, although the summon
  // struck.
  EXPECT_EQ(Tracker.GetOrCreateHero(EntityId(20)).Hero.Deaths, 1) << "a hero killed it";
  EXPECT_EQ(KillMessages(), (std::vector<std::string>{"all 10>20 desc 7>7"}));
  // The fake event waits for the next tick, which does not count it again.
  EXPECT_EQ(FakeKillsReadable(), 1);
  // By now the fake event can be read by the trigger. Counting it too would raise the hero's frags
  // to 2.
  Rig.Tick();
  EXPECT_EQ(Tracker.GetOrCreateHero(EntityId(10)).Hero.Frags, 1);
}

TEST_F(KillStatistics, ASummonWithoutAHeroAtItsRootKeepsItsKill) {
  struct Case {
    const char* name;
    IUnitImpl* owner;
    IUnitImpl* root;
  };
  // The direct owner is hero A both times, so only the root can explain why the hero gets nothing.
  for (const Case& c : {Case{"the root is a creep", HeroA, CreepB}, Case{"no root", HeroA, nullptr}}) {
    Link = SpawnerLink(c.owner, c.root);
    Kill(EntityId(30), EntityId(40));
    Rig.Tick();
    EXPECT_EQ(Tracker.GetOrCreateHero(EntityId(10)).Creep.Frags, 0) << c.name;
  }
  // One kill from each pass. Creep 30 can be the victim twice because the raised event does not
  // take it out of the world.
  EXPECT_EQ(Tracker.GetOrCreateTeam(Team::Blue1).Creep.Frags, 2) << "the summon's team counts both";
  Rig.Tick();
  EXPECT_EQ(FakeKillsReadable(), 0);
}

TEST_F(KillStatistics, KillsOfUnknownUnitsAreReportedAndSkipped) {
  Testing::LogCapture log;
  // One kill lacks its killer and the other its victim, so each lookup fails on its own. Nothing
  // is announced even though the first names a real hero as victim, and hero A gets no frag for
  // the second.
  Kill(EntityId(20), EntityId(99));
  Kill(EntityId(98), EntityId(10));
  Rig.Tick();
  EXPECT_EQ(CountLines(log, "Assertion failed: Killer is null, Id: 99"), 1u);
  EXPECT_EQ(CountLines(log, "Assertion failed: Target is null, Id: 98"), 1u);
  EXPECT_EQ(Tracker.GetOrCreateHero(EntityId(10)).Hero.Frags, 0);
  EXPECT_TRUE(KillMessages().empty());
}

TEST_F(KillStatistics, IdleStampsAreTheHostsWallClock) {
  Tracker.StartBattle();
  Clock.SetTime(UnixAt(1020));
  Tracker.TrackBeginAfkEvent(ClientId(1), HeroA);
  Clock.SetTime(UnixAt(1030));
  Tracker.TrackEndAfkEvent(ClientId(1), HeroA);
  // An end without a unit is accepted and leaves no stamp: the list below still holds 1030 alone.
  Tracker.TrackEndAfkEvent(ClientId(1), nullptr);
  EXPECT_EQ(Tracker.GetOrCreateHero(EntityId(10)).BeginAfkTimes, (std::vector<int64_t>{1020}));
  EXPECT_EQ(Tracker.GetOrCreateHero(EntityId(10)).EndAfkTimes, (std::vector<int64_t>{1030}));
  // The start was read once in StartBattle and does not move with the clock.
  EXPECT_EQ(Tracker.StartBattleTime(), UnixAt(1000));
}

// --- The result ----------------------------------------------------------------

Bytes Le(uint64_t v, int width) {
  Bytes out;
  // Lowest byte first: Le(0x1122, 8) gives 0x22, 0x11 and six zeros. The width must not exceed 8,
  // since shifting a 64-bit value by 64 or more is undefined.
  for (int i = 0; i < width; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

// A braced part such as {0x02} is a vector holding that one byte, not a vector of two elements, so
// single bytes and Le() fields can be mixed freely.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The base constructor has already built the world and its trigger, so this one can play a whole
// battle: start at 1000 s, one hero kill, idle from 1020 s to 1030 s, then the finish. Each test
// only prepares the result.
class BattleResultOfTracker : public KillStatistics {
 protected:
  BattleResultOfTracker() {
    // Hero A (description 7) and hero B (7), both in the summary; only A's
    // player has data in the battle description.
    HeroEntryA = Summary.ConstructHeroStatictics(kA, EntityId(10), 7, 3);
    HeroEntryB = Summary.ConstructHeroStatictics(kB, EntityId(20), 7, 0);
    Summary.GetSummaryTeam(Team::Blue1);
    Summary.GetSummaryTeam(Team::Red2);
    auto players = std::make_unique<Shared::Battle::Common::PlayerDataSet>();
    // The name, the account type and the 77 given here come back in the result's bytes, the last
    // as the group.
    players->Add(kA, std::make_unique<Shared::Battle::Common::PlayerData>(
                         int16_t(1), std::optional<std::string>("Ann"), Shared::Battle::Common::AccountType::Premium,
                         std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>>{}, 77, 1, std::nullopt, 0,
                         0, 0, 0, std::nullopt, std::nullopt));
    Description = std::make_unique<Shared::Protocol::BattleDescription>(
        std::make_unique<Shared::Battle::Common::BattleTopology>(), kA, ClientId(1), "m",
        Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::Common,
        std::move(players), 0x1122, nullptr, false);
    Tracker.StartBattle();  // at 1000 s
    Kill(EntityId(20), EntityId(10));
    Rig.Tick();
    Clock.SetTime(UnixAt(1020));
    Tracker.TrackBeginAfkEvent(ClientId(1), HeroA);
    Clock.SetTime(UnixAt(1030));
    Tracker.TrackEndAfkEvent(ClientId(1), HeroA);
    // kA2 wins with its team but has no hero entry in the summary, so it gets no player result.
    Summary.FinishBattle(std::vector<TeamResult>{TeamResult(Team::Blue1, PlayerResultType::Win, {kA, kA2}),
                                                 TeamResult(Team::Red2, PlayerResultType::DefeatHeroDeath, {kB})},
                         BattleFinishState::Normal);
  }

  Shared::Battle::Common::StatisticsSummary Summary;
  Shared::Battle::Common::SummaryHeroStatisticsInfo* HeroEntryA = nullptr;
  Shared::Battle::Common::SummaryHeroStatisticsInfo* HeroEntryB = nullptr;
  std::unique_ptr<Shared::Protocol::BattleDescription> Description;
};

TEST_F(BattleResultOfTracker, WritesTheExpectedBytesAndReadsBackByteEqual) {
  // Marks the player as still connected at the end; otherwise the outcome would be DefeatLeave and
  // the bytes would differ.
  HeroEntryA->SetIsActive(true);
  auto result = Tracker.PrepareBattleResult(*Description, BattleMode::SyncPVP, Summary, 60000);
  ASSERT_NE(result, nullptr);
  // Lengths are written as the count plus one: the three letters of "Ann" give 0x04, followed by
  // two bytes per letter, and one idle stamp gives 0x02. The kill table is written as all keys,
  // then all values, each with its own length.
  const Bytes stats = Concat({
      Le(1, 4), Le(0, 4), Le(0, 4),  // hero part: one frag
      Le(0, 4), Le(0, 4), Le(0, 4),  // creep part
      {0x04, 'A', 0, 'n', 0, 'n', 0},  // name
      {0x02},                          // premium
      {0x02}, Le(1020, 8),             // idle begins
      {0x02}, Le(1030, 8),             // idle ends
      Le(10, 4),                       // idle seconds
      {0x02, 0x07, 0x00},              // kills: description 7 ...
      {0x02}, Le(1, 4),                // ... once
  });
  // In the two team rows the middle of the three leading bytes is the team. Six counters follow,
  // hero frags first and hero deaths second, so the single kill shows as 1, 0 for team 1 and 0, 1
  // for team 2.
  const Bytes expected = Concat({
      Le(0x1122, 8), {0x01},           // battle id, SyncPVP
      {0x00}, Le(0, 4),                // no host, basket Common
      {0x02},                          // one player result (B has no player data)
      {0x01, 0x01}, Le(1, 8), {0x01},  // team 1, client 1, Win
      Le(7, 2), Le(77, 4),             // hero, group
      {0x01}, stats,                   // statistics
      Le(3, 2), {0x00},                // skin, finish Normal
      {0x03},                          // two team results
      {0x01, 0x01, 0x01}, Le(1, 4), Le(0, 4), Le(0, 4), Le(0, 4), Le(0, 4), Le(0, 4),
      {0x01, 0x02, 0x01}, Le(0, 4), Le(1, 4), Le(0, 4), Le(0, 4), Le(0, 4), Le(0, 4),
      Le(1000, 8), Le(60000, 8),       // start, duration
      {0x01, 0x00, 0x00, 0x00},        // winner team 1, not fake, competition, finish
  });
  EXPECT_EQ(ProtocolTesting::FieldsOf(*result), expected);
  bool ok = false;
  // Reads the bytes written by hand, not the tracker's output, so a mistake shared by writer and
  // reader cannot cancel itself out.
  auto read = ProtocolTesting::ReadFields<Shared::Meta::BattleResult>(expected, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ProtocolTesting::FieldsOf(*read), expected);
}

TEST_F(BattleResultOfTracker, OutcomesAndIdleTimeFollowTheModeAndTheConnection) {
  struct Case {
    const char* name;
    BattleMode mode;
    bool active;
    PlayerResultType expected;
    int32_t afk;
  };
  // The stamps are the same in all three cases. Leaving early overrides the team's win but keeps
  // the 10 idle seconds, while the asynchronous mode drops the seconds and keeps the win.
  for (const Case& c : {Case{"connected at the end, sync PvP", BattleMode::SyncPVP, true, PlayerResultType::Win, 10},
                        Case{"left before the end", BattleMode::SyncPVP, false, PlayerResultType::DefeatLeave, 10},
                        Case{"asynchronous battles report no idle time", BattleMode::AsyncPVE, true,
                             PlayerResultType::Win, 0}}) {
    // The entry belongs to Summary, so the change reaches the next call. Preparing a result does
    // not use up the tracker's data, which is why one battle serves all cases.
    HeroEntryA->SetIsActive(c.active);
    auto result = Tracker.PrepareBattleResult(*Description, c.mode, Summary, 60000);
    ASSERT_TRUE(result->PlayerResults().has_value());
    ASSERT_EQ(result->PlayerResults()->size(), 1u) << c.name;
    const auto& player = *(*result->PlayerResults())[0];
    EXPECT_EQ(player.ResultType(), c.expected) << c.name;
    EXPECT_EQ(player.ExtraData()->AfkSeconds, c.afk) << c.name;
    EXPECT_EQ(result->GetBattleMode(), c.mode);
    // The team's victory stands even when its player left and is marked as defeated.
    EXPECT_EQ(result->WinnerTeamId(), Team::Blue1);
    EXPECT_EQ(result->Duration(), 60000);
  }
}

TEST_F(BattleResultOfTracker, IdleTimeEndsWithTheGameTimeOfTheBattle) {
  HeroEntryA->SetIsActive(true);
  // The battle lasted 25 s of game time: the interval from 20 s to 30 s
  // counts 5 s.
  auto result = Tracker.PrepareBattleResult(*Description, BattleMode::SyncPVP, Summary, 25000);
  EXPECT_EQ((*result->PlayerResults())[0]->ExtraData()->AfkSeconds, 5);
  // A negative duration puts the end at 995 s, before the start at 1000 s, and the idle time is
  // held at 0 instead of going negative.
  auto negative = Tracker.PrepareBattleResult(*Description, BattleMode::SyncPVP, Summary, -5000);
  EXPECT_EQ((*negative->PlayerResults())[0]->ExtraData()->AfkSeconds, 0);
}

// Passes when the calls return. The null units show that the stub does not need a real unit for
// any of them.
TEST(StatisticsTrackerStub, RecordsNothing) {
  StatisticsTrackerStub stub;
  stub.StartBattle();
  stub.AddKillEvent(nullptr, nullptr);
  stub.TrackBeginAfkEvent(ClientId(1), nullptr);
  stub.TrackEndAfkEvent(ClientId(1), nullptr);
  SUCCEED();
}

}  // namespace
