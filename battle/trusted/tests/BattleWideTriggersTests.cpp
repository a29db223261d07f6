// The world's trigger sets and the battle-wide rules: the set's guards
// against changes while it is walked, the auto-finish of a battle nobody
// plays, the leaver's units, the periodic resource charge.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/BattleWideTriggers.h"
#include "battle/trusted/world/TriggerSet.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

const PlayerRole kEnv(0, 0);
const PlayerRole kA(2, 0);
// Shares its first number with kA and differs in the second, so the leaver test can show that one
// role's disconnect does not touch the other.
const PlayerRole kA2(2, 1);
const PlayerRole kB(3, 0);

// Counts the captured texts that contain the part. A text that contains it twice still counts
// once.
size_t CountLines(const Testing::LogCapture& log, const std::string& part) {
  size_t n = 0;
  for (const std::string& text : log.Texts()) n += text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// --- The set -------------------------------------------------------------------

struct Journal {
  // Written by the probes through a reference, so a journal has to outlive the triggers that use
  // it: their Release still adds a line.
  std::vector<std::string> lines;
};

// Deletes itself in Release, so it has to come from new and must not be touched afterwards. Its
// ticks, releases and info calls land in one journal, which lets a test compare their order as
// well as their number.
class ProbeTrigger final : public ITrigger {
 public:
  ProbeTrigger(int32_t id, Journal& journal) : mId(id), mJournal(journal) {}
  int32_t Id() const override { return mId; }
  bool IsDead() const override { return mDead; }
  bool Start() override { return true; }
  void Tick() override {
    mJournal.lines.push_back("tick " + std::to_string(mId));
    // The hook runs after the tick line is written, so whatever it provokes stands later in the
    // journal.
    if (OnTick) OnTick(*this);
  }
  // Marks the trigger and no more. The object must stay valid here, because a hook may cancel its
  // own trigger while that trigger's Tick is still running.
  void Cancel() override { mDead = true; }
  void Release() override {
    mJournal.lines.push_back("release " + std::to_string(mId));
    delete this;
  }
  void TriggerInfo(const std::string& info, bool) const override {
    mJournal.lines.push_back(info + " " + std::to_string(mId));
  }
  std::function<void(ProbeTrigger&)> OnTick;

 private:
  int32_t mId;
  Journal& mJournal;
  bool mDead = false;
};

TEST(TriggerSet, RefusesNullRepeatsAndChangesDuringItsWalk) {
  Journal journal;
  TriggerSet set;
  EXPECT_FALSE(set.Add(nullptr));
  auto* first = new ProbeTrigger(1, journal);
  auto* second = new ProbeTrigger(2, journal);
  auto* late = new ProbeTrigger(3, journal);
  auto* twin = new ProbeTrigger(1, journal);
  EXPECT_TRUE(set.Add(first));
  EXPECT_TRUE(set.Add(second));
  EXPECT_FALSE(set.Add(twin)) << "an id already present";
  // A refused Add leaves the trigger with its caller, so the twin is released here. The line this
  // writes is dropped by the clear before the tick.
  twin->Release();
  Testing::LogCapture log;
  // Both flags start as true, so finding them false later proves that the hook ran and that the
  // set refused both calls.
  bool addedInside = true;
  bool removedInside = true;
  // Runs in the middle of the set's walk. The refused add reports through the trigger's own
  // TriggerInfo and so reaches the journal, while the refused removal is looked for in the log.
  first->OnTick = [&](ProbeTrigger&) {
    addedInside = set.Add(late);
    removedInside = set.Remove(2);
  };
  second->OnTick = [](ProbeTrigger& self) { self.Cancel(); };
  journal.lines.clear();
  set.Tick();
  EXPECT_FALSE(addedInside);
  EXPECT_FALSE(removedInside);
  EXPECT_EQ(CountLines(log, "Try to remove trigger while enumeration 2"), 1u);
  // The dying trigger is ticked, released at once and gone next tick.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"tick 1", "Try to add trigger while enumeration 3", "tick 2",
                                                      "release 2"}));
  // Of the three candidates only the first is left: the second died in its tick and the late one
  // was never taken.
  EXPECT_EQ(set.Count(), 1);
  // Without this the next tick would try the add and the removal again.
  first->OnTick = nullptr;
  journal.lines.clear();
  set.Tick();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"tick 1"}));
  // Outside the walk the set takes it; removal by id.
  EXPECT_TRUE(set.Add(late));
  // Neither this id nor 7 belongs to a trigger in the set, so both removals report false.
  EXPECT_FALSE(set.Remove(std::numeric_limits<int32_t>::min()));
  EXPECT_FALSE(set.Remove(7));
  // Removal hands the trigger back alive, and the test has to release it itself.
  EXPECT_TRUE(set.Remove(3));
  late->Release();
  journal.lines.clear();
  set.Release();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"release 1"}));
  EXPECT_EQ(set.Count(), 0);
}

TEST(TriggerSet, AnEnumerationHoldsTheSetOnlyWhileItRuns) {
  Journal journal;
  TriggerSet set;
  set.Add(new ProbeTrigger(1, journal));
  set.Add(new ProbeTrigger(2, journal));
  {
    // Making the range does not hold the set yet; the hold begins when the loop starts to take
    // triggers from it.
    TriggerSet::Enumeration triggers = set.Enumerate();
    EXPECT_FALSE(set.IsEnumerating()) << "nothing taken yet";
    for (ITrigger* trigger : triggers) {
      EXPECT_TRUE(set.IsEnumerating());
      // Leaves the walk unfinished. The hold then lasts as long as the range object, which is why
      // the range lives in a block of its own.
      if (trigger->Id() == 1) break;
    }
    EXPECT_TRUE(set.IsEnumerating()) << "stopped early, still held";
  }
  EXPECT_FALSE(set.IsEnumerating()) << "dropping the range ends it";
  int32_t seen = 0;
  for (ITrigger* trigger : set.Enumerate()) seen += trigger->Id();
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(set.IsEnumerating()) << "ran to its end";
  // The range is kept in a variable, so the hold is shown to end with the search itself and not
  // with the range's destruction. The Add below succeeds while the range still exists.
  auto found = set.Enumerate();
  EXPECT_EQ(found.FirstOf<ProbeTrigger>()->Id(), 1);
  EXPECT_FALSE(set.IsEnumerating()) << "a search that stops at the first match";
  auto* extra = new ProbeTrigger(5, journal);
  EXPECT_TRUE(set.Add(extra));
}

TEST(TriggerSet, TheWorldReleasesWhatDoesNotStartAndCancelsWhatTheSetRefuses) {
  Journal journal;  // outlives the world, which releases its triggers
  TrustedWorldRig rig;
  // Its Start fails, so the world must not keep it. Cancel and Tick write lines too, so a journal
  // with a single "release" shows that neither was called.
  struct Refusing final : ITrigger {
    explicit Refusing(Journal& j) : journal(j) {}
    int32_t Id() const override { return 9; }
    bool IsDead() const override { return false; }
    bool Start() override { return false; }
    void Tick() override { journal.lines.push_back("tick"); }
    void Cancel() override { journal.lines.push_back("cancel"); }
    void Release() override {
      journal.lines.push_back("release");
      delete this;
    }
    void TriggerInfo(const std::string&, bool) const override {}
    Journal& journal;
  };
  EXPECT_FALSE(rig.World->AddTrigger(new Refusing(journal)));
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"release"}));
  journal.lines.clear();
  EXPECT_TRUE(rig.World->AddTrigger(new ProbeTrigger(4, journal)));
  // This one starts, but its id 4 is already in the set. ProbeTrigger's Cancel writes no line, so
  // the journal shows just the release.
  EXPECT_FALSE(rig.World->AddTrigger(new ProbeTrigger(4, journal)));
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"release 4"}));
  rig.Tick();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"release 4", "tick 4"}));
}

// --- Rules in a world -------------------------------------------------------------

TEST(BattleWideTriggers, TriggerIdsStartAtOneAndFollowTheWorldsSource) {
  TrustedWorldRig rig;
  // The triggers take their ids when they are built, without being added to the world. They
  // therefore stay with the test, which releases them at the end.
  auto* first = new KillDisconnectedPlayerAndSummonsTrigger(*rig.World);
  auto* second = new BattleAutoFinishTrigger(*rig.World);
  EXPECT_EQ(first->Id(), 1);
  EXPECT_EQ(second->Id(), 2);
  Testing::LogCapture log;
  first->TriggerInfo("look", false);
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"WARN look. Trigger: KillDisconnectedPlayerAndSummonsTrigger, Id: 1"}));
  first->Release();
  second->Release();
}

TEST(BattleWideTriggers, AutoFinishWaitsTheInactivityPeriodAfterTheLastConnectedCheck) {
  TrustedWorldRig rig;
  rig.Pipe.Connect(kA);
  rig.Tick();
  const Shared::Time start = rig.World->TickEnd();
  ASSERT_TRUE(rig.World->AddTrigger(new BattleAutoFinishTrigger(*rig.World)));
  // Connected until just after the check at start + 100 s.
  while (rig.World->TickEnd() < start + Shared::DeltaTime(105000)) rig.Tick();
  rig.Pipe.Disconnect(kA);
  Testing::LogCapture log;
  // Stays infinite if the battle never finishes, so the comparison fails; the 200 s bound keeps
  // the loop from running on.
  Shared::Time finishedAt = Shared::Time::Infinity();
  while (!rig.World->IsFinished() && rig.World->TickEnd() < start + Shared::DeltaTime(200000)) rig.Tick();
  if (rig.World->IsFinished()) finishedAt = rig.World->TickEnd();
  // 170 s is 70 s after the last check that found the player and about 65 s after the disconnect.
  EXPECT_EQ(finishedAt, start + Shared::DeltaTime(170000));
  for (int i = 0; i < 3; ++i) rig.Tick();
  EXPECT_EQ(CountLines(log, "Automatically finish battle due to no connected players. No winners."), 1u)
      << "later ticks do nothing";
  EXPECT_EQ(rig.Shared->StatSummary().FinishState(), Shared::Battle::Common::BattleFinishState::NoPlayers);
  EXPECT_FALSE(rig.Shared->StatSummary().TeamResults().has_value());
}

// Names one unit as both direct and root owner, a chain of a single step. It does not own the
// unit, and the owner must not be null because SpawnOwnerId reads through it.
class SpawnedBy final : public ITrustedSpawnerController {
 public:
  explicit SpawnedBy(IUnitImpl* owner) : mOwner(owner) {}
  EntityId SpawnOwnerId() const override { return mOwner->Id(); }
  IUnitImpl* SpawnOwner() const override { return mOwner; }
  IUnitImpl* GetRootSpawnOwner() const override { return mOwner; }
  bool SkinDependent() const override { return false; }
  bool RpgDependent() const override { return false; }

 private:
  IUnitImpl* mOwner;
};

TEST(BattleWideTriggers, ALeaversUnitsAndSummonsAreKilledWithoutRespawn) {
  TrustedWorldRig rig;
  rig.Pipe.Connect(kA);
  rig.Pipe.Connect(kB);
  rig.Tick();
  TrustedTestUnit* hero = rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
  TrustedTestUnit* mate = rig.Spawn(EntityId(11), kA2, UnitClassType::Hero, {0, 0});
  // Carries the environment's role, so its own role cannot link it to the leaver; only the spawn
  // owner set below does.
  TrustedTestUnit* summon = rig.Spawn(EntityId(12), kEnv, UnitClassType::Summoned, {0, 0});
  TrustedTestUnit* enemy = rig.Spawn(EntityId(20), kB, UnitClassType::Hero, {0, 0});
  SpawnedBy link(hero);
  summon->SpawnerControllerStandIn = &link;
  // Added while kA is still connected, with a tick in between, so the trigger sees the player
  // before the disconnect.
  ASSERT_TRUE(rig.World->AddTrigger(new KillDisconnectedPlayerAndSummonsTrigger(*rig.World)));
  rig.Tick();
  rig.Pipe.Disconnect(kA);
  rig.Tick();
  rig.Tick();
  EXPECT_FALSE(hero->IsAlive());
  EXPECT_FALSE(summon->IsAlive()) << "its spawn owner's role left";
  EXPECT_FALSE(hero->LastKillRespawn);
  EXPECT_TRUE(mate->IsAlive());
  EXPECT_TRUE(enemy->IsAlive());
}

TEST(BattleWideTriggers, PeriodicChargesFollowTheirParameters) {
  struct Case {
    const char* name;
    float startDelay;
    float period;
    int32_t startValue;
    int32_t periodicValue;
    // 0 is a real custom value with a row of its own, so the absence of one needs a negative mark.
    int32_t custom;  // -1: none
    std::vector<int32_t> expected;  // the resource after each second, 0..7
  };
  // In the first row 5 comes at 0 s and 1 more at 2, 4 and 6 s, which gives 5, 6, 7 and 8. The
  // start value takes the place of a periodic charge at the start delay rather than adding to it.
  // In the last row 10 replaces both amounts, so four charges make 40.
  const std::vector<Case> cases = {
      {"start value, then every 2 s", 0.0f, 2.0f, 5, 1, -1, {5, 5, 6, 6, 7, 7, 8, 8}},
      {"no periodic value: the start value only", 0.0f, 2.0f, 5, 0, -1, {5, 5, 5, 5, 5, 5, 5, 5}},
      {"no period: one charge at the start delay", 3.0f, 0.0f, 0, 1, -1, {0, 0, 0, 1, 1, 1, 1, 1}},
      {"a custom value of 0 charges nothing", 0.0f, 2.0f, 5, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"a custom value replaces every amount", 0.0f, 2.0f, 5, 1, 10, {10, 10, 20, 20, 30, 30, 40, 40}},
  };
  for (const Case& c : cases) {
    // A new world for each row, so charges from one row cannot leak into the next.
    TrustedWorldRig rig;
    rig.Tick();
    TrustedTestUnit* hero = rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
    rig.Shared->StatSummary().ConstructHeroStatictics(kA, EntityId(10), 7, 0);
    rig.Shared->StatSummary().ConstructHeroStatictics(kB, EntityId(99), 7, 0);  // gone: skipped
    Shared::Battle::Common::PeriodicValueParams params;
    params.mStartDelay = c.startDelay;
    params.mPeriod = c.period;
    params.mStartValue = c.startValue;
    params.mPeriodicValue = c.periodicValue;
    auto* trigger = new PeriodicResourceChargeTrigger(*rig.World, Shared::Battle::Common::UnitResourcesType::Gold,
                                                      params, false);
    // Set before the trigger is added, so it already applies to the charge at a start delay of 0.
    if (c.custom >= 0) trigger->SetCustomValue(c.custom);
    EXPECT_EQ(trigger->ResourceType(), Shared::Battle::Common::UnitResourcesType::Gold);
    const Shared::Time start = rig.World->TickStart();
    ASSERT_TRUE(rig.World->AddTrigger(trigger));
    std::vector<int32_t> seen;
    // Samples are taken from 50 ms past each second, so a charge due on the second is already in
    // the value.
    for (int32_t second = 0; second < 8; ++second) {
      while (rig.World->TickStart() < start + Shared::DeltaTime(second * 1000 + 50)) rig.Tick();
      // Called with an amount of 0 to read the current gold from the return value.
      seen.push_back(hero->SetResourceValue(EntityId(10), Shared::Battle::Common::UnitResourcesType::Gold, 0, true,
                                            false));
    }
    EXPECT_EQ(seen, c.expected) << c.name;
  }
}

}  // namespace
