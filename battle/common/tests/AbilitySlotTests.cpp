// The ability slot on scripted timelines (tables of ticks, casts and the
// states they lead to), its static data and snapshot wire forms, and the
// mended faults of the slot.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/slots/SlotState.h"
#include "battle/common/slots/SlotStaticData.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"

namespace {

using namespace Shared::Battle::Common;
using namespace AbilityDataTest;
using Shared::DeltaTime;
using Shared::Time;
using S = AbilitySlotChangeState;

// Drives an ability slot through tables of times and casts, compares the state it leaves, and pins
// the bytes of its state and static data. A test changes just the settings it needs; these become
// pooled static data, the data goes into a slot, and a holder gives the slot back at the end.
// Timeline steps run in rising time order on one slot, so each starts from what the step before
// left. The wire tests write an object, compare it with bytes worked out by hand, then read it
// back.
struct SlotSetup {
  AbilitySlotType type = AbilitySlotType::Active;
  int8_t id = 0;
  int32_t globalCooldown = 0;
  std::vector<std::pair<int32_t, int32_t>> items{{7, 0}};  // ability id, active timeout
  uint16_t castCountLimit = 0;
  uint8_t castsInRound = 0;
  int32_t clipReload = 0;
  int32_t backgroundOffset = 0;
  bool autoClipReload = false;
  bool autoConsume = false;
  bool modifyClip = false;
  uint8_t rechargePoints = 0;
  uint8_t rechargePerSec = 0;
  bool removeOnCastLimit = false;
};

// Works in two steps: Init receives the number of items, then the loop fills the positions that
// count stands for. A test that keeps the result releases it itself; one that hands it to a slot
// releases just the slot.
SlotStaticData* MakeData(const SlotSetup& s, int16_t serial = 1) {
  SlotStaticData* data = Shared::ObjectPool<SlotStaticData>::Allocate();
  // The arguments go by position, with bools and integers side by side, so a swapped pair would
  // still compile. A new setting has to go in the matching place.
  data->Init(serial, s.type, AbilitySlotId(s.id), DeltaTime(s.globalCooldown), int32_t(s.items.size()), false,
             s.castCountLimit, s.castsInRound, DeltaTime(s.clipReload), DeltaTime(s.backgroundOffset), s.autoClipReload,
             s.removeOnCastLimit, s.autoConsume, s.rechargePoints, s.rechargePerSec, s.modifyClip,
             AbilitySlotId::Invalid);
  for (size_t i = 0; i < s.items.size(); ++i) {
    data->SlotItems[i] = SlotItemStaticData::Construct(s.items[i].first, DeltaTime(s.items[i].second), "");
  }
  return data;
}

// Ties the slot to a scope: the destructor releases it even when an ASSERT leaves the test early.
// The static data has gone into Construct and gets no release of its own here.
struct SlotHolder {
  AbilitySlot* slot;
  explicit SlotHolder(const SlotSetup& s) : slot(AbilitySlot::Construct(MakeData(s), nullptr)) {}
  ~SlotHolder() { slot->Release(); }
  AbilitySlot* operator->() const { return slot; }
};

// One step of a timeline: an action at a time, then the state it leaves.
struct Step {
  int32_t t;
  // Receives the step's own time, so one helper such as Cast(200) can serve at different times.
  std::function<void(AbilitySlot&, int32_t)> act;
  // End of the cooldown as an absolute time in milliseconds, not what remains of it; 0 once a tick
  // has seen it end.
  int32_t readiness;
  // A position in the item list, counted from 0, not an ability id: the combo test has ids 1 to 3
  // and sees positions 0 to 2.
  int32_t activeItem;
  bool canCast;
  int32_t total = -1;  // -1: not checked
  int32_t clip = -1;
  // Absolute end of a running clip reload. A 0 is checked and says that none runs.
  int32_t reloadComplete = -1;
};

// Tick reports through a reference, so the lambda needs a variable of its own even when nobody
// wants the answer. A given pointer is kept and written on every run, so its target must outlive
// the steps.
std::function<void(AbilitySlot&, int32_t)> TickAct(bool* activated = nullptr) {
  return [activated](AbilitySlot& slot, int32_t t) {
    bool a = false;
    slot.Tick(Time(t), false, a);
    if (activated != nullptr) *activated = a;
  };
}
// Takes the cooldown before the slot's modificator: at 0.5, Cast(100) at time 100 makes the slot
// ready at 150. CanCast is not asked first, so a table must place its casts where they make sense.
std::function<void(AbilitySlot&, int32_t)> Cast(int32_t cooldown) {
  return [cooldown](AbilitySlot& slot, int32_t t) { slot.StartCastCooldown(Time(t), DeltaTime(cooldown), false); };
}

// The checks do not stop at a failure, so one wrong state tends to show again in later steps. Look
// at the first failing step; the trace gives its index and time.
void RunSteps(AbilitySlot& slot, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    step.act(slot, step.t);
    SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(step.t));
    EXPECT_EQ(slot.CastReadiness().MilliSeconds(), step.readiness);
    EXPECT_EQ(slot.ActiveItemId().mId, step.activeItem);
    // Asked at the step's own time. A readiness equal to now no longer blocks: a cast with zero
    // cooldown at 900 leaves readiness 900 and CanCast true.
    EXPECT_EQ(slot.CanCast(Time(step.t)), step.canCast);
    // Zero is a real expectation, which is why -1 is the value that skips: a slot without a total
    // limit reports 0, and its table says so.
    if (step.total >= 0) {
      EXPECT_EQ(slot.AvailableCastCount(), step.total);
    }
    if (step.clip >= 0) {
      EXPECT_EQ(slot.AvailableCastInClipCount(), step.clip);
    }
    if (step.reloadComplete >= 0) {
      EXPECT_EQ(slot.ClipReloadComplete().MilliSeconds(), step.reloadComplete);
    }
  }
}

// The modificator scales the cast cooldown and the global cooldown but not the 300 ms window. At
// 0.5 the cast at 2000 is ready at 2100, the window closes at 2400, and the global cooldown of 500
// then runs to 2900.
TEST(AbilitySlotTimeline, ThreeItemComboAndItsMissedWindow) {
  for (float modificator : {1.0f, 0.5f}) {
    SCOPED_TRACE(modificator);
    SlotSetup setup;
    setup.globalCooldown = 1000;
    setup.items = {{1, 300}, {2, 300}, {3, 300}};
    SlotHolder slot(setup);
    slot->SetCooldownModificator(modificator);
    const int32_t cd = int32_t(200 * modificator);
    const int32_t gc = int32_t(1000 * modificator);
    // The times suit both modificators. After the cast at 100 the window is 300 to 600 at 1.0 and
    // 200 to 500 at 0.5, so the cast at 400 is in time either way. The global cooldown ends at
    // 1900 or 1300, before the cast at 2000.
    RunSteps(*slot.slot, {
                        {0, TickAct(), 0, 0, true},
                        {100, Cast(200), 100 + cd, 1, false},
                        {100 + cd, TickAct(), 0, 1, true},
                        {400, Cast(200), 400 + cd, 2, false},
                        {400 + cd, TickAct(), 0, 2, true},
                        // The last item adds the global cooldown and goes back to the first.
                        {700, Cast(200), 700 + cd + gc, 0, false},
                        {700 + cd + gc, TickAct(), 0, 0, true},
                        {2000, Cast(200), 2000 + cd, 1, false},
                        {2000 + cd, TickAct(), 0, 1, true},
                        // Item 1 not cast within its 300 ms: back to item 0 under the global cooldown.
                        {2000 + cd + 300, TickAct(), 2000 + cd + 300 + gc, 0, false},
                        {2000 + cd + 300 + gc, TickAct(), 0, 0, true},
                    });
  }
}

// With one item every cast is also the last of the list, so the global cooldown joins each time:
// 100 + 400 makes a cast at 0 ready at 500. The ticks at 499 and 500 fix the edge: the cooldown is
// over at its end time itself.
TEST(AbilitySlotTimeline, OneItemSlotAddsTheGlobalCooldownEveryCast) {
  SlotSetup setup;
  setup.globalCooldown = 400;
  SlotHolder slot(setup);
  RunSteps(*slot.slot, {
                      {0, Cast(100), 500, 0, false},
                      {499, TickAct(), 500, 0, false},
                      {500, TickAct(), 0, 0, true},
                      {600, Cast(100), 1100, 0, false},
                  });
  EXPECT_EQ(slot->LastCastLockTime(), Time(600));
  // The whole lock, 100 of cast and 400 of global cooldown, not just the value given to
  // StartCastCooldown.
  EXPECT_EQ(slot->CastCooldown(), DeltaTime(500));
}

TEST(AbilitySlotTimeline, ActivatedOnlyOnTheTickCastingBecomesPossible) {
  SlotHolder slot(SlotSetup{});
  bool activated = false;
  struct Row {
    int32_t t;
    bool cast;
    bool activated;
  };
  const Row rows[] = {{0, false, true}, {100, false, false}, {200, true, false}, {300, false, false},
                      {1200, false, true}, {1300, false, false}};
  // The flag is not reset between rows. Row 0 leaves it true and the row at 100 expects false, so
  // Tick has to write it on both outcomes.
  for (const Row& row : rows) {
    // The cast comes before the tick of its row, so the tick at 200 already sees a cooldown that
    // runs to 1200.
    if (row.cast) slot->StartCastCooldown(Time(row.t), DeltaTime(1000), false);
    slot->Tick(Time(row.t), false, activated);
    EXPECT_EQ(activated, row.activated) << row.t;
  }
}

// A cast takes one from the total and one from the clip, while a reload fills the clip and leaves
// the total alone. From 5 and 2, two casts leave 3 and 0, and the reload makes that 3 and 2.
TEST(AbilitySlotTimeline, ForegroundClipReloadAfterAutoConsume) {
  SlotSetup setup;
  setup.castCountLimit = 5;
  setup.castsInRound = 2;
  setup.autoClipReload = true;
  setup.autoConsume = true;
  setup.clipReload = 1000;
  SlotHolder slot(setup);
  slot->SetCooldownModificator(0.5f);
  EXPECT_EQ(slot->AvailableCastCount(), 5);
  EXPECT_EQ(slot->AvailableCastInClipCount(), 2);
  // At 400 the cooldown is over and CanCast is still false, which shows the reload blocking by
  // itself. The cast at 901 starts a reload to 901 + 500 = 1401, and the clip of two then gets the
  // smaller of 2 and 1.
  RunSteps(*slot.slot, {
                      {100, Cast(100), 150, 0, false, 4, 1, 0},
                      {150, TickAct(), 0, 0, true, 4, 1, 0},
                      // The clip empties: a foreground reload of 1000 x 0.5 blocks casts.
                      {300, Cast(100), 350, 0, false, 3, 0, 800},
                      {400, TickAct(), 0, 0, false, 3, 0, 800},
                      {800, TickAct(), 0, 0, true, 3, 2, 0},
                      {900, Cast(0), 900, 0, true, 2, 1, 0},
                      {901, Cast(0), 901, 0, false, 1, 0, 1401},
                      // The last reload fills only what is left in total.
                      {1401, TickAct(), 0, 0, true, 1, 1, 0},
                  });
}

// The tick at 200 finds the cooldown over and sets the wait, 200 + 500 = 700; the tick at 700
// starts the reload, 700 + 1000 = 1700. With autoClipReload left false, the offset alone brings
// the reload about.
TEST(AbilitySlotTimeline, BackgroundReloadWaitsThenRunsAndACastDropsIt) {
  SlotSetup setup;
  setup.castsInRound = 3;  // endless: only the clip counts
  setup.autoConsume = true;
  setup.clipReload = 1000;
  setup.backgroundOffset = 500;
  SlotHolder slot(setup);
  EXPECT_TRUE(slot->IsEndlessCasts());
  RunSteps(*slot.slot, {
                      {100, Cast(100), 200, 0, false, 0, 2, 0},
                      {200, TickAct(), 0, 0, true, 0, 2, 0},  // schedules the reload for 700
                      {699, TickAct(), 0, 0, true, 0, 2, 0},
                      {700, TickAct(), 0, 0, true, 0, 2, 1700},
                      // A background reload does not block casts; a cast drops it.
                      {800, Cast(0), 800, 0, true, 0, 1, 0},
                  });
  EXPECT_FALSE(slot->IsBackgroundReloading());
  // Endless reloads always fill the clip to its size.
  EXPECT_EQ(slot->ReloadClip(false), S::AvailableClipCastsCount | S::NothingHappens);
  EXPECT_EQ(slot->AvailableCastInClipCount(), 3);
}

// Asking for five out of a clip of three stops at 0 instead of being refused, unlike a slot with a
// total limit. The result names the clip alone, since there is no total to change.
TEST(AbilitySlotTimeline, EndlessCastsOnlyEmptyTheClip) {
  SlotSetup setup;
  setup.castsInRound = 3;
  SlotHolder slot(setup);
  EXPECT_EQ(slot->ConsumeCastsCount(Time(1), 5, false), S::AvailableClipCastsCount);
  EXPECT_EQ(slot->AvailableCastInClipCount(), 0);
  EXPECT_EQ(slot->AvailableCastCount(), 0);
  // No cooldown has been started, so the empty clip is what denies the cast.
  EXPECT_FALSE(slot->CanCast(Time(10)));
}

// With both limits at 0 counting is off, and attempts to change the counts report no change. The
// counts read 0 while casting is allowed, so a 0 does not mean "no casts left" until the limits
// have been looked at.
TEST(AbilitySlotTimeline, NoLimitsMeansNoCounts) {
  SlotHolder slot(SlotSetup{});
  EXPECT_FALSE(slot->UseCastLimits());
  EXPECT_TRUE(slot->CanCastByCountLimit());
  EXPECT_EQ(slot->ConsumeCastsCount(Time(1), 1, true), S::NothingHappens);
  EXPECT_EQ(slot->SetAvailableCastCount(3, false, true, true), S::NothingHappens);
  EXPECT_EQ(slot->AvailableCastCount(), 0);
  EXPECT_EQ(slot->AvailableCastInClipCount(), 0);
}

// Three casts would fit the clip of four but not the total of two. The call is refused as a whole:
// neither count moves, and nothing is consumed in part.
TEST(AbilitySlot, ConsumingMoreThanIsLeftLogsAndKeepsTheCounts) {
  SlotSetup setup;
  setup.castCountLimit = 5;
  setup.castsInRound = 4;
  SlotHolder slot(setup);
  slot->SetAvailableCastCount(2, false);
  Testing::LogCapture log;
  EXPECT_EQ(slot->ConsumeCastsCount(Time(1), 3, true), S::NothingHappens);
  EXPECT_EQ(slot->AvailableCastCount(), 2);
  EXPECT_EQ(slot->AvailableCastInClipCount(), 4);
  bool found = false;
  // Looks for the one line among whatever was logged, so other messages do not matter, but its
  // wording has to match to the letter.
  for (const auto& line : log.Lines()) {
    found |= line.Text == "Unbelievable!!! Consume slot casts trouble: [1, 0], AvailableCastCount: 2, "
                          "AvailableCastInClipCount: 4, ConsumeCount: 3";
  }
  EXPECT_TRUE(found);
}

// With the last argument true a cooldown is cut to 500 ms: 2000 started at 1000 ends at 1500, not
// 3000. The 300 is below the cap and stays, and the passive slot keeps its full 2000.
TEST(AbilitySlot, BlockedCooldownCapsAllButPassiveSlots) {
  struct Row {
    AbilitySlotType type;
    int32_t cooldown;
    int32_t readiness;
  };
  const Row rows[] = {{AbilitySlotType::Active, 2000, 1500},
                      {AbilitySlotType::Active, 300, 1300},
                      {AbilitySlotType::Special, 2000, 1500},
                      {AbilitySlotType::Passive, 2000, 3000}};
  for (const Row& row : rows) {
    SlotSetup setup;
    setup.type = row.type;
    SlotHolder slot(setup);
    slot->StartCastCooldown(Time(1000), DeltaTime(row.cooldown), true);
    EXPECT_EQ(slot->CastReadiness(), Time(row.readiness)) << int32_t(row.type) << " " << row.cooldown;
  }
}

// New flags are compared with the last ones reported, not with everything reported before:
// CastReadiness passes again once HasUpgrade has come between. A listener can therefore miss a new
// value, as with the move from 100 to 200, and should not treat its calls as a record of each
// change.
TEST(AbilitySlot, ListenerIsNotCalledTwiceForEqualFlags) {
  SlotHolder slot(SlotSetup{});
  std::vector<S> seen;
  slot->SubscribeOnActiveAbilityChanged([&](AbilitySlotType, AbilitySlotId, S state) { seen.push_back(state); });
  slot->SetCastReadiness(Time(100), true);
  slot->SetCastReadiness(Time(200), true);  // same flags again: silent
  slot->SetUpgradeFlag(true, true);
  slot->SetCastReadiness(Time(300), true);
  EXPECT_EQ(seen, (std::vector<S>{S::CastReadiness, S::HasUpgrade, S::CastReadiness}));
  EXPECT_TRUE(slot->WasChanged());
  // Without this the change to 400 would stay silent, as the last reported flags were
  // CastReadiness too.
  slot->ClearChanged();
  EXPECT_FALSE(slot->WasChanged());
  slot->SetCastReadiness(Time(400), true);  // after a collection the same flags notify again
  EXPECT_EQ(seen.size(), 4u);
}

// The modificator of 0.5 doubles the 5 points per second, so 500 ms bring 5 points and 1000 ms the
// 10 points of a charge.
TEST(AbilitySlotRecharge, AChargeEverySecondOfLogicTimeBelowTheLimit) {
  SlotSetup setup;
  setup.castCountLimit = 3;
  setup.rechargePoints = 10;
  setup.rechargePerSec = 5;
  SlotHolder slot(setup);
  slot->SetCooldownModificator(0.5f);
  // A new slot starts with its casts full, and a full slot gathers no points, so it is emptied
  // first.
  slot->SetAvailableCastCount(0, false, false, false);
  struct Row {
    int32_t t;
    int32_t total;
    float points;
  };
  // The clock starts at the slot's first tick, not at time zero.
  const Row rows[] = {{20000, 0, 0.0f}, {20500, 0, 5.0f}, {21000, 1, 0.0f}, {22000, 2, 0.0f},
                      {22500, 2, 5.0f}, {23000, 3, 0.0f}, {30000, 3, 0.0f}};
  bool activated = false;
  // The last row comes seven seconds after the final charge and still shows 0 points: time spent
  // at the limit is not saved up.
  for (const Row& row : rows) {
    slot->Tick(Time(row.t), false, activated);
    EXPECT_EQ(slot->AvailableCastCount(), row.total) << row.t;
    EXPECT_FLOAT_EQ(slot->RechargeProgressPoints(), row.points) << row.t;
  }
  EXPECT_FALSE(slot->CanRecharge());
}

// Twenty points at ten a charge make two passes with different results. Returning the flags of the
// last pass alone would lose the clip change made by the first.
TEST(AbilitySlotRecharge, SeveralChargesInOneCheckReportTheUnionOfTheirPasses) {
  SlotSetup setup;
  setup.castCountLimit = 4;
  setup.castsInRound = 1;
  setup.modifyClip = true;
  setup.rechargePoints = 10;
  setup.rechargePerSec = 10;
  SlotHolder slot(setup);
  slot->SetAvailableCastCount(0, false, false, false);
  // A clip that was already full could not change, and the clip flag expected below would have no
  // cause.
  ASSERT_EQ(slot->AvailableCastInClipCount(), 0);
  // The first charge fills the one-cast clip, the second only the total.
  EXPECT_EQ(slot->ChangeChargeProgress(20.0f, false),
            S::RechargePoints | S::AvailableCastsCount | S::AvailableClipCastsCount);
  EXPECT_EQ(slot->AvailableCastCount(), 2);
  EXPECT_EQ(slot->AvailableCastInClipCount(), 1);
}

// The percentage applies to what is missing up to the limit, not to the current charge: 3 x 10 - 2
// = 28 points, half of them 14, and 2 + 14 = 16.
TEST(AbilitySlotRecharge, ReductionsByPercentAndBySeconds) {
  SlotSetup setup;
  setup.castCountLimit = 3;
  setup.rechargePoints = 10;
  setup.rechargePerSec = 4;
  SlotHolder slot(setup);
  slot->SetAvailableCastCount(0, false, false, false);
  slot->SetChargeProgress(2.0f, false);
  // Half of the 28 points still missing: 16 points, one charge and 6 over.
  slot->ReduceChargeClipTime(50.0f, true, false);
  EXPECT_EQ(slot->AvailableCastCount(), 1);
  EXPECT_FLOAT_EQ(slot->RechargeProgressPoints(), 6.0f);
  // One second of recharge.
  slot->ReduceChargeClipTime(1.0f, false, false);
  EXPECT_EQ(slot->AvailableCastCount(), 2);
  EXPECT_FLOAT_EQ(slot->RechargeProgressPoints(), 0.0f);
  // All missing charges at once; at the limit the points drop.
  slot->ReduceTimersToZero(Time(10), false, true);
  EXPECT_EQ(slot->AvailableCastCount(), 3);
  EXPECT_FLOAT_EQ(slot->RechargeProgressPoints(), 0.0f);
}

// A percentage is taken from the time remaining, and a plain number counts as seconds. The result
// never falls before now: 5 seconds off a remaining 1000 ms stop at 1000. A cut of 0.4 ms changes
// nothing, and halving 1001 ms gives 1500, not 1501.
TEST(AbilitySlot, ReducedCooldowns) {
  struct Row {
    int32_t readiness, now;
    float reducement;
    bool percent;
    int32_t expected;
  };
  const Row rows[] = {{2000, 1000, 50.0f, true, 1500},  {2000, 1000, 0.25f, false, 1750},
                      {2000, 1000, 5.0f, false, 1000},  {2000, 1000, 100.0f, true, 1000},
                      {2000, 1000, 0.0004f, false, 2000}, {2001, 1000, 50.0f, true, 1500}};
  for (const Row& row : rows) {
    EXPECT_EQ(AbilitySlot::GetReducedCooldown(Time(row.readiness), Time(row.now), row.reducement, row.percent),
              Time(row.expected))
        << row.readiness << " " << row.reducement;
  }
  SlotHolder slot(SlotSetup{});
  EXPECT_EQ(slot->ReduceCooldown(Time(5), 50.0f, true), S::NothingHappens) << "no cooldown runs";
  slot->StartCastCooldown(Time(0), DeltaTime(1000), false);
  // At 200 the cooldown to 1000 has 800 left; half of that is 400, so readiness moves to 600.
  EXPECT_EQ(slot->ReduceTimers(Time(200), 50.0f, true, false), S::CastReadiness);
  EXPECT_EQ(slot->CastReadiness(), Time(600));
  EXPECT_EQ(slot->ReduceTimers(Time(200), 0.0f, true, true), S::NothingHappens);
}

// The reduction moves the end of the reload from 1000 to 500 and does nothing else, even though
// the clip is empty. The clip is filled by the tick that reaches the new end, so a shortened
// reload still needs a tick.
TEST(AbilitySlot, ReloadReductionCompletesAtTheNextTick) {
  SlotSetup setup;
  setup.castCountLimit = 4;
  setup.castsInRound = 2;
  setup.clipReload = 1000;
  SlotHolder slot(setup);
  // Casts are not consumed automatically in this setup, so the clip is emptied by hand. Two of the
  // four casts remain, just enough to fill the clip of two again.
  slot->ConsumeCastsCount(Time(0), 2, false);
  EXPECT_EQ(slot->StartReloadSlotClip(Time(0), false, false), S::ReloadClip);
  EXPECT_EQ(slot->StartReloadSlotClip(Time(10), false, false), S::NothingHappens) << "one runs already";
  slot->ReduceReloadClipTime(Time(0), 50.0f, true, false);
  EXPECT_EQ(slot->ClipReloadComplete(), Time(500));
  EXPECT_EQ(slot->AvailableCastInClipCount(), 0);
  bool activated = false;
  slot->Tick(Time(500), false, activated);
  EXPECT_EQ(slot->AvailableCastInClipCount(), 2);
  EXPECT_FALSE(slot->IsClipReloading());
}

// Replaces the whole state in one call and returns what changed as flags. The forced 5 is above
// the configured limit of 2, and the limit follows it to 5.
TEST(AbilitySlot, ForcedStateTakesLevelsCountsAndReload) {
  SlotSetup setup;
  setup.castCountLimit = 2;
  setup.castsInRound = 2;
  setup.rechargePoints = 10;
  SlotHolder slot(setup);
  const S state = slot->ForceSetFullSlotState(Time(50), Time(900), AbilitySlotId(0), 5, 1, 3.0f, -1, true, Time(1200),
                                              true, false);
  EXPECT_EQ(state, S::CastReadiness | S::RechargePoints | S::SlotLevel | S::HasUpgrade | S::CastsCountLimit |
                       S::AvailableCastsCount | S::AvailableClipCastsCount | S::ReloadClip);
  EXPECT_EQ(slot->CastCountLimit(), 5);
  EXPECT_TRUE(slot->IsLocked());
  // Time 2000 is past both the readiness of 900 and the reload end of 1200, so it is the level of
  // -1 that keeps the slot shut.
  EXPECT_FALSE(slot->CanCast(Time(2000)));
  EXPECT_EQ(slot->LastCastLockTime(), Time(50));
  EXPECT_TRUE(slot->IsBackgroundReloading());
}

// The flag has to be cleared on the way through the pool and not in Init, because Init also runs
// on a live slot, where the flag must stay.
TEST(AbilitySlot, APooledSlotStartsWithoutAnotherUnitsUpgradeFlag) {
  SlotSetup setup;
  AbilitySlot* first = AbilitySlot::Construct(MakeData(setup), nullptr);
  first->SetUpgradeFlag(true, false);
  // Re-initialising a live slot keeps its flag.
  first->Init(MakeData(setup, 2), nullptr);
  EXPECT_TRUE(first->HasSlotUpgrade());
  first->Release();
  AbilitySlot* second = AbilitySlot::Construct(MakeData(setup, 3), nullptr);
  // If the pool gave out a different object, the check after this one would pass without proving
  // anything.
  EXPECT_EQ(second, first) << "the pool hands the same object out again";
  EXPECT_FALSE(second->HasSlotUpgrade());
  second->Release();
}

// An ability id of -1 marks an empty item. The getters still have to answer on it, with a zero
// cooldown and a null selector.
TEST(AbilitySlot, EmptyItemCannotBeCast) {
  SlotSetup setup;
  setup.items = {{-1, 0}};
  SlotHolder slot(setup);
  EXPECT_EQ(slot->AbilityId(), -1);
  EXPECT_FALSE(slot->CanCast(Time(0)));
  EXPECT_EQ(slot->GetItem(0)->Cooldown(), DeltaTime::Zero());
  EXPECT_FALSE(slot->IsAttack());
  EXPECT_EQ(slot->TargetSelector(), nullptr);
  // Starts at a wrong value, so the -1 checked below can only have come from the call.
  int32_t index = 5;
  EXPECT_FALSE(slot->ContainsAbility(7, index));
  EXPECT_EQ(index, -1);
}

// --- Wire forms ---------------------------------------------------------------------

TEST(SlotStateWire, GoldenBytesAndTheTripBack) {
  struct Row {
    SlotState state;
    std::string hex;
  };
  // Gives every optional value, so its row shows their full order: two times, the progress byte,
  // total casts, clip casts and the reload end.
  SlotState full(AbilitySlotType::Active, AbilitySlotId(2), AbilitySlotId(1), Time(1000), Time(400), true, 0.5f, 3,
                 300, 2, Time(1500), true);
  // A replacement sets the top bit of the head: 2 | 4<<3 | 1<<9 | 1<<15 = 0x8222. Flag bit 7
  // announces its one time, and values left at zero take no bytes.
  SlotState replacement(AbilitySlotType::SummonersPower, AbilitySlotId(4), AbilitySlotId(1), Time(9000));
  // A level of -1 does not fit the five level bits, so it travels as flag bit 13, 0x2000.
  SlotState locked(AbilitySlotType::Active, AbilitySlotId(0), AbilitySlotId(0), Time(), Time(), false, 0.0f, -1, 0, 0,
                   Time(), false);
  // MAX_LEVEL likewise has a bit of its own, 14, or 0x4000. Id 63 is the largest that six bits
  // hold: 1 | 63<<3 = 0x01F9.
  SlotState maxLevel(AbilitySlotType::Active, AbilitySlotId(63), AbilitySlotId(0), Time(), Time(), false, 0.0f,
                     SlotState::MAX_LEVEL, 0, 0, Time(), false);
  const Row rows[] = {
      // head 1 | 2<<3 | 1<<9 = 0x0211; flags: level 3<<1, 6, 7, 8, 9, 10, 11, 12, 15 = 0x9FC6
      {full, "1102" "C69F" "E8030000" "90010000" "7D" "2C01" "02" "DC050000"},
      {replacement, "2282" "8000" "28230000"},
      {locked, "0100" "0020"},
      {maxLevel, "F901" "0040"},
  };
  for (const Row& row : rows) {
    const auto bytes = PlainWritten([&](auto& w) { row.state.Serialize(w); });
    EXPECT_EQ(Hex(bytes), [&] {
      std::string spaced;
      for (size_t i = 0; i < row.hex.size(); i += 2) spaced += (i ? " " : "") + row.hex.substr(i, 2);
      return spaced;
    }());
    Reader reader(bytes);
    SlotState back;
    back.Deserialize(*reader);
    EXPECT_EQ(back, row.state);
    // A byte left over would shift whatever is read next from the same stream.
    EXPECT_TRUE(reader.AtEnd());
  }
  // Progress is stored in steps of 1/250, so 0.5 becomes 125. The points come back only with the
  // charge size, here 10, which the state does not carry.
  EXPECT_EQ(full.RechargeProgressRaw, 125);
  EXPECT_FLOAT_EQ(full.RechargeProgressPoints(10.0f), 5.0f);
}

TEST(SlotStateWire, ReceivedProgressSnapshotsBackToTheSameByte) {
  // Every byte and every charge size: the points a receiver rebuilds give
  // the byte again (a plain truncation loses one now and then).
  int32_t mismatches = 0;
  // Covers the nonzero values of the one-byte rechargePoints setting; 0 is left out because the
  // size is a divisor below.
  for (int32_t points = 1; points <= 255; ++points) {
    for (int32_t raw = 0; raw < 250; ++raw) {
      SlotState received;
      received.RechargeProgressRaw = uint8_t(raw);
      const float rebuilt = received.RechargeProgressPoints(float(points));
      // Misses are counted and checked once, since 255 x 250 = 63750 separate checks could flood
      // the output.
      mismatches += SlotState::RawProgress(rebuilt / float(points)) != raw;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(SlotState::RawProgress(0.5f), 125);
  // 0.9999 is 249.975 steps and becomes 249, so an almost full charge never reads as a full one.
  EXPECT_EQ(SlotState::RawProgress(0.9999f), 249);
}

// Bits above a field are dropped: 40 & 31 = 8 for the level and 70 & 63 = 6 for the id.
TEST(SlotStateWire, LevelsBeyondFiveBitsAndIdsBeyondSixAreCut) {
  SlotState state(AbilitySlotType::Active, AbilitySlotId(70), AbilitySlotId(0), Time(), Time(), false, 0.0f, 40, 0, 0,
                  Time(), false);
  Testing::LogCapture log;
  Reader reader(PlainWritten([&](auto& w) { state.Serialize(w); }));
  SlotState back;
  back.Deserialize(*reader);
  EXPECT_EQ(back.SlotLevel, 8);
  EXPECT_EQ(back.Id1, AbilitySlotId(6));
  EXPECT_FALSE(log.Lines().empty()) << "the cut id is logged";
}

std::string Spaced(const std::string& hex) {
  std::string spaced;
  for (size_t i = 0; i < hex.size(); i += 2) spaced += (i ? " " : "") + hex.substr(i, 2);
  return spaced;
}

// An item's top bit says that a timeout follows: 7 | 0x8000 = 0x8007, then 400 in four bytes,
// while item 9 takes two bytes. The first row leaves the optional values at zero, the second sets
// them.
TEST(SlotStaticDataWire, GoldenBytesAndTheTripBack) {
  SlotSetup plain;
  plain.items = {{7, 400}, {9, 0}};
  SlotStaticData* a = MakeData(plain, -2);
  SlotSetup rich;
  rich.type = AbilitySlotType::SummonersPower;
  rich.id = 5;
  rich.globalCooldown = 1000;
  rich.castCountLimit = 6;
  rich.castsInRound = 2;
  rich.clipReload = 300;
  rich.backgroundOffset = 200;
  rich.autoClipReload = true;
  rich.autoConsume = true;
  rich.modifyClip = true;
  rich.rechargePoints = 10;
  rich.rechargePerSec = 3;
  rich.removeOnCastLimit = true;
  SlotStaticData* b = MakeData(rich, 3);
  // SlotSetup has no field for these two, so they are set on the object itself before it is
  // written.
  b->UpgradeSynonymId = AbilitySlotId(1);
  b->RemoveOnDeath = true;
  struct Row {
    SlotStaticData* data;
    std::string hex;
  };
  const Row rows[] = {
      // head: type 1, id 0, 2 items, no global cooldown, Id -2 = 0xFFFE
      {a, "0104FEFF" "0000" "00" "0000" "0780" "90010000" "0900"},
      // head: 2 | 5<<3 | 1<<9 | 1<<15 = 0x822A, Id 3; flags 0x01FF
      {b, "2A820300" "0600" "02" "FF01" "0A" "03" "01" "2C010000" "C8000000" "E8030000" "0700"},
  };
  for (const Row& row : rows) {
    const auto bytes = PlainWritten([&](auto& w) { row.data->Serialize(w); });
    EXPECT_EQ(Hex(bytes), Spaced(row.hex));
    Reader reader(bytes);
    std::vector<SlotStaticData*> back;
    SlotStaticData::Deserialize(*reader, 1, back);
    ASSERT_EQ(back.size(), 1u);
    const SlotStaticData& r = *back[0];
    EXPECT_EQ(r.Id, row.data->Id);
    EXPECT_EQ(r.SlotType, row.data->SlotType);
    EXPECT_EQ(r.SlotTypeId, row.data->SlotTypeId);
    EXPECT_EQ(r.GlobalCooldown, row.data->GlobalCooldown);
    EXPECT_EQ(r.RemoveOnDeath, row.data->RemoveOnDeath);
    EXPECT_EQ(r.RemoveOnCastLimit, row.data->RemoveOnCastLimit);
    EXPECT_EQ(r.CastCountLimit, row.data->CastCountLimit);
    EXPECT_EQ(r.CastsInRound, row.data->CastsInRound);
    EXPECT_EQ(r.ClipReloadCooldown, row.data->ClipReloadCooldown);
    EXPECT_EQ(r.StartBackgroundReloadOffset, row.data->StartBackgroundReloadOffset);
    EXPECT_EQ(r.IsAutoClipReload, row.data->IsAutoClipReload);
    EXPECT_EQ(r.IsAutoConsumeCast, row.data->IsAutoConsumeCast);
    EXPECT_EQ(r.ModifyClipCount, row.data->ModifyClipCount);
    EXPECT_EQ(r.RechargePoints, row.data->RechargePoints);
    EXPECT_EQ(r.RechargePointsPerSec, row.data->RechargePointsPerSec);
    EXPECT_EQ(r.UpgradeSynonymId, row.data->UpgradeSynonymId);
    ASSERT_EQ(r.ItemsCount(), row.data->ItemsCount());
    for (int32_t i = 0; i < r.ItemsCount(); ++i) {
      EXPECT_EQ(r.SlotItems[size_t(i)]->AbilityId, row.data->SlotItems[size_t(i)]->AbilityId);
      EXPECT_EQ(r.SlotItems[size_t(i)]->ActiveTimeout, row.data->SlotItems[size_t(i)]->ActiveTimeout);
    }
    EXPECT_TRUE(reader.AtEnd());
    // What was read back belongs to the test and is released row by row; the two sources are
    // needed until the loop ends.
    back[0]->Release();
  }
  a->Release();
  b->Release();
}

// Tries every shorter length, 0 to 18 of 19 bytes. A cut at 15 leaves the first item whole and two
// missing, so the error strikes when part of the entry has already been read.
TEST(SlotStaticDataWire, ShortInputRaisesAndLeaksNothing) {
  SlotSetup setup;
  setup.items = {{7, 400}, {9, 0}, {11, 0}};
  SlotStaticData* data = MakeData(setup);
  auto bytes = PlainWritten([&](auto& w) { data->Serialize(w); });
  data->Release();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    Reader reader(part);
    std::vector<SlotStaticData*> back;
    EXPECT_ANY_THROW(SlotStaticData::Deserialize(*reader, 1, back)) << cut;
    for (SlotStaticData* entry : back) entry->Release();
  }
}

// The record is found by its second id, 1, and the type has to match too. Reset clears the end
// time and returns true only if there was one to clear, so a caller can tell a real end from a
// repeat.
TEST(SlotSynonimRecord, ReplacementAndItsEnd) {
  SlotSynonim synonim(AbilitySlotType::Active, AbilitySlotId(2), AbilitySlotId(1), Time(500));
  EXPECT_TRUE(synonim.HasSynonim(AbilitySlotType::Active, AbilitySlotId(1)));
  EXPECT_FALSE(synonim.HasSynonim(AbilitySlotType::Passive, AbilitySlotId(1)));
  const SlotState state = synonim.GetSerializedData();
  EXPECT_TRUE(state.IsSynonim);
  EXPECT_EQ(state.Id1, AbilitySlotId(2));
  EXPECT_EQ(state.Id2, AbilitySlotId(1));
  EXPECT_EQ(state.time, Time(500));
  EXPECT_TRUE(synonim.Reset());
  EXPECT_FALSE(synonim.Reset()) << "already ended";
  EXPECT_EQ(synonim.ReplaceTillTime, Time());
}

}  // namespace
