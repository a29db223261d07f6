// The debug trigger set and its triggers: subscriptions through the world's
// debug support, the controlled hero's panel with its last enemy target,
// and the damage-per-second counters.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/common/debug/DebugChannel.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/DebugTriggers.h"
#include "battle/trusted/world/TriggerSet.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"
#include "testing/trusted/OneFlagStatusInfo.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Events::ApplyStatusEvent;
using Events::ChangeHPEvent;
using Lines = std::vector<std::string>;

// kA and kA2 share team 2 and kB is in team 3, so one set of roles gives the tests a teammate and
// an enemy.
const PlayerRole kA(2, 0);
const PlayerRole kA2(2, 1);
const PlayerRole kB(3, 0);

// Gives "team:player", so kA reads "2:0" in every recorded line. The error log in the last test
// writes the same role as "role(2;0)", so the two forms are not interchangeable in expectations.
std::string Short(PlayerRole role) {
  return std::to_string(role.TeamId()) + ":" + std::to_string(role.PlayerIdInTeam());
}

// Every debug message as a line, "flush <role>" for each flush.
class DebugRecorder final : public Shared::Battle::Common::IMessageConsumer<DebugRecord> {
 public:
  // The message type is found by trying the casts in turn. A type that matches none is still
  // recorded, as "other", so an unexpected message breaks an exact comparison instead of
  // vanishing.
  void ProcessMessage(PlayerRole role, DebugRecord message) override {
    std::string line = Short(role) + " ";
    if (auto* text = dynamic_cast<XDebug::SetTextMessage*>(message.get())) {
      line += "text " + text->ID + " " + text->TextPath + "=" + text->Text;
    } else if (auto* make = dynamic_cast<XDebug::InstantiateTemplateMessage*>(message.get())) {
      // The duration is cut to a whole number, which keeps the expected text short: the panel's
      // line ends in plain "-1".
      line += "make " + make->GUID + " " + make->Path + " " + std::to_string(int32_t(make->Duration));
    } else if (auto* gone = dynamic_cast<XDebug::DestroyInstance*>(message.get())) {
      line += "destroy " + gone->GUID;
    } else {
      line += "other";
    }
    Calls.push_back(line);
  }
  void Flush(PlayerRole role) override { Calls.push_back("flush " + Short(role)); }
  void FlushAll() override { Calls.push_back("flush all"); }
  // Swapping hands over the lines and leaves Calls empty, so a check sees just what arrived since
  // the previous Take. Tests also call it without using the result, to drop the setup's messages.
  Lines Take() {
    Lines out;
    out.swap(Calls);
    return out;
  }
  Lines Calls;
};

// A trigger of the set that is no debug trigger.
class PlainTrigger final : public ITrigger {
 public:
  explicit PlainTrigger(int32_t id) : mId(id) {}
  int32_t Id() const override { return mId; }
  bool IsDead() const override { return false; }
  bool Start() override { return true; }
  void Tick() override {}
  void Cancel() override {}
  // The object deletes itself, so it must come from new and must not be touched after Release.
  void Release() override { delete this; }
  void TriggerInfo(const std::string&, bool) const override {}

 private:
  int32_t mId;
};

// A status description with one flag, for service statuses.
class FlagStatusInfo final : public Testing::Trusted::OneFlagStatusInfo {
 public:
  FlagStatusInfo() : OneFlagStatusInfo(StatusFlags::NoAggro) {}
};

// The shared fixture: a world whose debug channel feeds the recorder, with three connected roles
// and a queue of events. Damage and Status only queue; nothing happens until the next rig.Tick().
struct DebugWorld {
  explicit DebugWorld(bool realUnits = false) : rig(Options(realUnits)) {
    rig.World->XDebug().AddConsumer(&recorder);
    rig.Pipe.Connect(kA);
    rig.Pipe.Connect(kA2);
    rig.Pipe.Connect(kB);
    rig.Tick();
    // The callback holds this, so a DebugWorld must stay where it was built. Events go out in the
    // order they were queued, and clearing the queue afterwards keeps them from being raised again
    // in later ticks.
    rig.Script->OnTick = [this] {
      for (auto& raise : pending) raise(rig.World->EventManager());
      pending.clear();
    };
  }
  // A destructor's body runs before the members are destroyed, so the world still exists here and
  // the recorder leaves its channel while both are alive.
  ~DebugWorld() { rig.World->XDebug().RemoveConsumer(&recorder); }
  // Static because the constructor calls it while initialising rig, before the fixture is
  // complete.
  static RigOptions Options(bool realUnits) {
    RigOptions options;
    options.realUnits = realUnits;
    return options;
  }
  // Makes hero the role's controlled hero, which the triggers look up. The role needs a hero set
  // in the client database: the connected roles have one, while PlayerRole(5, 0) in the last test
  // has none.
  void Control(PlayerRole role, IUnitImpl* hero) {
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(role)->Registrate(hero);
  }
  // Raised in the next tick's script step, before the bus freezes.
  void Damage(EntityId target, EntityId affector, int32_t amount) {
    // Copies its arguments, since the lambda runs in a later tick when the parameters no longer
    // exist.
    pending.push_back([=](EventManager& bus) {
      // The amount is given as positive damage and raised as a negative health change: 300 becomes
      // -300.
      bus.Rise(ChangeHPEvent::Construct(target, affector, AbilitySlotType::Active, AbilitySlotId(0), 1, nullptr,
                                        -amount, ChangeHPType::Direct, ChangeHPMode::None, true, false, false));
    });
  }
  // With service set, the event carries a status description flagged NoAggro; otherwise it carries
  // a null one. The panel trigger must ignore the first kind when it looks for the hero's target.
  void Status(EntityId target, EntityId affector, bool service) {
    pending.push_back([=](EventManager& bus) {
      FlagStatusInfo* status = nullptr;
      if (service) status = Shared::ObjectPool<FlagStatusInfo>::Allocate();
      bus.Rise(ApplyStatusEvent::Construct(target, affector, AbilitySlotType::Active, AbilitySlotId(0), 1, status));
      // Gives back the reference taken from the pool, once the event has been built and raised
      // with it.
      if (status != nullptr) status->Release();
    });
  }
  // The debug texts of one label for the role since the last take.
  Lines Texts(const std::string& label) {
    Lines out;
    for (const std::string& line : recorder.Calls) {
      // The space before the label and the "=" after it make the match exact: "Data/Health" does
      // not match "TargetData/Health". The result keeps the role and the tail, for example "2:0
      // Data/Health=100/100 (100%)". Unlike Take, this leaves the recorder as it is.
      const size_t at = line.find(" " + label + "=");
      if (at != std::string::npos) out.push_back(line.substr(0, line.find(' ')) + line.substr(at));
    }
    return out;
  }

  DebugRecorder recorder;  // outlives the world's sender
  TrustedWorldRig rig;
  // Filled by Damage and Status, emptied in the script step of the next tick.
  std::vector<std::function<void(EventManager&)>> pending;
};

// --- The set --------------------------------------------------------------------

TEST(TriggerDebugSet, SubscriptionsWalkTheSetUntilATriggerThatIsNoDebugTrigger) {
  DebugWorld w;
  TrustedLogic& world = *w.rig.World;
  EXPECT_TRUE(world.SubscribeListener(kA)) << "an empty set";
  EXPECT_TRUE(world.ResetDpsCounter(kA)) << "no counter to reset";
  auto* hero = new DebugControlledHeroDataTrigger(world);
  ASSERT_TRUE(world.AddDebugTrigger(hero));
  // Placed between two debug triggers, so the test can see both what was reached before the walk
  // stopped and what was not.
  ASSERT_TRUE(world.AddDebugTrigger(new PlainTrigger(100)));
  auto* dps = new DebugDPSCalculationTrigger(world);
  ASSERT_TRUE(world.AddDebugTrigger(dps));
  // A failed walk is not rolled back: the result is false, yet the hero trigger stays subscribed.
  EXPECT_FALSE(world.SubscribeListener(kA));
  EXPECT_TRUE(hero->IsActive()) << "the trigger before the plain one is subscribed";
  EXPECT_FALSE(dps->IsActive()) << "the walk stopped before it";
  // Unsubscribing stops at the same place, but by then the hero trigger has already let the role
  // go.
  EXPECT_FALSE(world.UnsubscribeListener(kA));
  EXPECT_FALSE(hero->IsActive());
  EXPECT_FALSE(world.ResetDpsCounter(kB)) << "the counter refuses a role without current hero";
  // A null trigger is refused and not counted, so the set still holds the three added above.
  EXPECT_FALSE(world.AddDebugTrigger(nullptr));
  EXPECT_EQ(world.DebugTriggers().Count(), 3);
}

TEST(DebugEventTrigger, RolesSubscribeOnceAndTheTriggerIsActiveWhileAnyRemains) {
  DebugWorld w;
  auto* trigger = new DebugControlledHeroDataTrigger(*w.rig.World);
  ASSERT_TRUE(w.rig.World->AddDebugTrigger(trigger));
  w.recorder.Take();
  EXPECT_TRUE(trigger->SubscribePlayerRole(kA));
  // The false result means that the subscriber list did not change, not that nothing was sent: the
  // panel is still created again for the role.
  EXPECT_FALSE(trigger->SubscribePlayerRole(kA)) << "already subscribed";
  EXPECT_TRUE(trigger->SubscribePlayerRole(kB));
  // The panel is asked for again on the repeated subscription.
  EXPECT_EQ(w.recorder.Take(),
            (Lines{"2:0 make ControlledHeroData DebugGUI/ControlledHeroDebugData -1", "flush 2:0",
                   "2:0 make ControlledHeroData DebugGUI/ControlledHeroDebugData -1", "flush 2:0",
                   "3:0 make ControlledHeroData DebugGUI/ControlledHeroDebugData -1", "flush 3:0"}));
  std::vector<PlayerRole> seen;
  trigger->EnumerateSubscribers([&](PlayerRole role) { seen.push_back(role); });
  // Subscribers are listed in order of subscription, and the repeated call left no second kA.
  EXPECT_EQ(seen, (std::vector<PlayerRole>{kA, kB}));
  EXPECT_FALSE(trigger->UnsubscribePlayerRole(kA2)) << "never subscribed";
  EXPECT_TRUE(trigger->UnsubscribePlayerRole(kA));
  EXPECT_TRUE(trigger->IsActive());
  EXPECT_TRUE(trigger->UnsubscribePlayerRole(kB));
  EXPECT_FALSE(trigger->IsActive());
  // This trigger accepts a reset for a role that is no longer subscribed and has no hero. The
  // damage trigger refuses such a role, as the last test shows.
  EXPECT_TRUE(trigger->ResetSubscription(kA));
}

// --- The controlled hero's panel ---------------------------------------------------

TEST(DebugControlledHeroDataTrigger, SendsTheHerosValuesAndItsLastEnemyTargetsEachTick) {
  DebugWorld w;
  TrustedTestUnit* hero = w.rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
  TrustedTestUnit* mate = w.rig.Spawn(EntityId(11), kA2, UnitClassType::Hero, {0, 0});
  TrustedTestUnit* enemy = w.rig.Spawn(EntityId(20), kB, UnitClassType::Hero, {0, 0});
  TrustedTestUnit* other = w.rig.Spawn(EntityId(21), kB, UnitClassType::Minion, {0, 0});
  w.Control(kA, hero);
  (void)mate;
  (void)other;
  auto* trigger = new DebugControlledHeroDataTrigger(*w.rig.World);
  ASSERT_TRUE(w.rig.World->AddDebugTrigger(trigger));
  ASSERT_TRUE(w.rig.World->SubscribeListener(kA));
  // The panel created for kB by this call is dropped by the Take below; in the ticks that follow
  // no line for 3:0 may appear.
  ASSERT_TRUE(w.rig.World->SubscribeListener(kB)) << "kB has no hero: skipped";
  w.recorder.Take();
  w.rig.Tick();
  // Sixteen lines in the order they are sent. The stats from Regeneration to CooldownReduction
  // carry the distinct values 1 to 13, so two swapped stats would show. With 0/0 health no
  // percentage is added.
  const Lines heroValues = {
      "2:0 text ControlledHeroData Data/Health=0/0",
      "2:0 text ControlledHeroData Data/Shield=0",
      "2:0 text ControlledHeroData Data/Regeneration=1",
      "2:0 text ControlledHeroData Data/Armor=2",
      "2:0 text ControlledHeroData Data/MagicResistance=3",
      "2:0 text ControlledHeroData Data/AttackDamage=8",
      "2:0 text ControlledHeroData Data/CritChance=11",
      "2:0 text ControlledHeroData Data/CritDamage=12",
      "2:0 text ControlledHeroData Data/ArmorPenetration=10",
      "2:0 text ControlledHeroData Data/LifeSteal=4",
      "2:0 text ControlledHeroData Data/SpellVamp=5",
      "2:0 text ControlledHeroData Data/AbilityPower=7",
      "2:0 text ControlledHeroData Data/MagicPenetration=9",
      "2:0 text ControlledHeroData Data/CooldownReduction=13",
      "2:0 text ControlledHeroData Data/Tenacity=6",
      "2:0 text ControlledHeroData Data/Name=test unit (10)",
  };
  Lines expected = heroValues;
  expected.push_back("flush 2:0");
  EXPECT_EQ(w.recorder.Take(), expected) << "no target yet; a test unit has no speed component";

  // A teammate, a service status, a missing affector: passed over; the
  // first real enemy status wins.
  w.Status(EntityId(11), EntityId(10), false);
  w.Status(EntityId(20), EntityId(10), true);
  w.Status(EntityId(20), EntityId(99), false);
  // Unit 21 is the first acceptable target. The next status, on unit 20, is just as valid and
  // shows that a later one in the same tick does not replace it.
  w.Status(EntityId(21), EntityId(10), false);
  w.Status(EntityId(20), EntityId(10), false);
  w.rig.Tick();
  Lines withTarget = w.recorder.Take();
  // The hero's 16 lines, the target's 16 and one flush make 33. It is an ASSERT because the checks
  // below index into the list.
  ASSERT_EQ(withTarget.size(), heroValues.size() * 2 + 1);
  // The target's block starts at index 16 and ends with its name at index 31.
  EXPECT_EQ(withTarget[heroValues.size()], "2:0 text ControlledHeroData TargetData/Health=0/0");
  EXPECT_EQ(withTarget[heroValues.size() * 2 - 1], "2:0 text ControlledHeroData TargetData/Name=test unit (21)");
  EXPECT_EQ(withTarget.back(), "flush 2:0");

  // The target is remembered while it exists.
  w.rig.Tick();
  EXPECT_EQ(w.recorder.Take().size(), heroValues.size() * 2 + 1);
  other->MarkForDestroy();
  // The output of this tick is dropped unchecked. From the next one the target's block must be
  // missing, which leaves 16 + 1 = 17 lines.
  w.rig.Tick();
  w.recorder.Take();
  w.rig.Tick();
  EXPECT_EQ(w.recorder.Take().size(), heroValues.size() + 1) << "the remembered target is gone";
  (void)enemy;
}

TEST(DebugControlledHeroDataTrigger, ShowsTheLifeShareOfARealUnit) {
  DebugWorld w(true);
  IUnitImpl* hero = w.rig.SpawnUnit(EntityId(10), kA, 7, {0, 0});
  w.Control(kA, hero);
  ASSERT_TRUE(w.rig.World->AddDebugTrigger(new DebugControlledHeroDataTrigger(*w.rig.World)));
  ASSERT_TRUE(w.rig.World->SubscribeListener(kA));
  w.recorder.Take();
  w.rig.Tick();
  // A real unit has a maximum above zero, so the share of life is added: 100 of 100 gives 100%.
  EXPECT_EQ(w.Texts("Data/Health"), (Lines{"2:0 Data/Health=100/100 (100%)"}));
  EXPECT_EQ(w.Texts("Data/Name"), (Lines{"2:0 Data/Name=Unit7 (10)"}));
}

// --- Damage per second ---------------------------------------------------------------

TEST(DebugDPSCalculationTrigger, ShowsTheHighestRatesAndOnlyWhenAMaximumRises) {
  DebugWorld w;
  TrustedTestUnit* hero = w.rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
  w.rig.Spawn(EntityId(20), kB, UnitClassType::Hero, {0, 0});
  w.Control(kA, hero);
  auto* dps = new DebugDPSCalculationTrigger(*w.rig.World);
  ASSERT_TRUE(w.rig.World->AddDebugTrigger(dps));
  ASSERT_TRUE(w.rig.World->SubscribeListener(kA));
  // Subscribing alone creates no counters for the hero, so there is nothing to reset until damage
  // has been processed in a tick.
  EXPECT_FALSE(w.rig.World->ResetDpsCounter(kA)) << "no counters for the hero yet";
  // 300 damage out in the last 3 s, another 300 seven seconds before.
  w.Damage(EntityId(20), EntityId(10), 300);
  w.rig.Tick();
  w.recorder.Take();
  // One tick fewer than seven seconds, because the tick that raises the second hit completes them.
  // The first hit is then outside the 3 s window but inside the 10 s one.
  for (int i = 0; i < 7000 / TrustedWorldRig::TICK_MS - 1; ++i) w.rig.Tick();
  w.Damage(EntityId(20), EntityId(10), 300);
  w.Damage(EntityId(10), EntityId(20), 30);
  // Outgoing: 300 / 3 = 100.0 and (300 + 300) / 10 = 60.0. Incoming: 30 / 3 = 10.0 and 30 / 10 =
  // 3.0. The short outgoing maximum stays at 100.0, but the others rose, so both lines are sent.
  w.rig.Tick();
  // The first record alone had already shown 100.0/30.0.
  EXPECT_EQ(w.recorder.Take(), (Lines{"2:0 text ControlledHeroData Data/DPS=100.0/60.0",
                                      "2:0 text ControlledHeroData Data/iDPS=10.0/3.0"}));
  EXPECT_EQ(dps->FindHeroDps(EntityId(10))->MaxShortOutgoingDps, 100.0f);
  // Ticks without damage recalculate nothing; once the records aged out, a
  // lower rate changes no maximum and sends nothing.
  for (int i = 0; i < 11000 / TrustedWorldRig::TICK_MS; ++i) w.rig.Tick();
  // This gives 3 / 3 = 1.0 and 3 / 10 = 0.3, below the kept maxima of 100.0 and 60.0.
  w.Damage(EntityId(20), EntityId(10), 3);
  w.rig.Tick();
  EXPECT_EQ(dps->DamageRecords(), 1u);
  EXPECT_TRUE(w.recorder.Take().empty());
  // After a reset the next positive rate is shown.
  EXPECT_TRUE(w.rig.World->ResetDpsCounter(kA));
  EXPECT_TRUE(w.recorder.Take().empty()) << "the reset itself sends nothing";
  // The reset cleared the maxima but not the records, so the previous hit of 3 still counts: 6 / 3
  // = 2.0 and 6 / 10 = 0.6.
  w.Damage(EntityId(20), EntityId(10), 3);
  w.rig.Tick();
  EXPECT_EQ(w.recorder.Take(), (Lines{"2:0 text ControlledHeroData Data/DPS=2.0/0.6",
                                      "2:0 text ControlledHeroData Data/iDPS=0.0/0.0"}));
}

TEST(DebugDPSCalculationTrigger, RecordsOlderThanTheLongWindowAreForgotten) {
  DebugWorld w;
  TrustedTestUnit* hero = w.rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
  w.Control(kA, hero);
  auto* dps = new DebugDPSCalculationTrigger(*w.rig.World);
  ASSERT_TRUE(w.rig.World->AddDebugTrigger(dps));
  ASSERT_TRUE(w.rig.World->SubscribeListener(kA));
  w.Damage(EntityId(20), EntityId(10), 100);
  w.Damage(EntityId(20), EntityId(10), 0);  // no change: not recorded
  w.rig.Tick();
  EXPECT_EQ(dps->DamageRecords(), 1u);
  // The record's age reaches exactly 10 s here, and the limit is inclusive. One more tick drops
  // it, although no new damage arrives.
  for (int i = 0; i < 10000 / TrustedWorldRig::TICK_MS; ++i) w.rig.Tick();
  EXPECT_EQ(dps->DamageRecords(), 1u) << "exactly 10 s old: kept";
  w.rig.Tick();
  EXPECT_EQ(dps->DamageRecords(), 0u);
}

TEST(DebugDPSCalculationTrigger, UnsubscribingClearsEveryRecordButOnlyTheLeaversMaxima) {
  DebugWorld w;
  TrustedTestUnit* heroA = w.rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
  TrustedTestUnit* heroB = w.rig.Spawn(EntityId(20), kB, UnitClassType::Hero, {0, 0});
  w.Control(kA, heroA);
  w.Control(kB, heroB);
  auto* dps = new DebugDPSCalculationTrigger(*w.rig.World);
  ASSERT_TRUE(w.rig.World->AddDebugTrigger(dps));
  ASSERT_TRUE(w.rig.World->SubscribeListener(kA));
  ASSERT_TRUE(w.rig.World->SubscribeListener(kB));
  // One hit feeds both heroes: it is outgoing for unit 10 and incoming for unit 20, where 300 / 3
  // gives the 100.0 checked below.
  w.Damage(EntityId(20), EntityId(10), 300);
  w.rig.Tick();
  ASSERT_NE(dps->FindHeroDps(EntityId(10)), nullptr);
  ASSERT_NE(dps->FindHeroDps(EntityId(20)), nullptr);
  // The records are shared by the subscribers, so kA's leaving empties them for kB too. The maxima
  // are kept per hero, and kB's survive.
  EXPECT_TRUE(w.rig.World->UnsubscribeListener(kA));
  EXPECT_EQ(dps->DamageRecords(), 0u);
  EXPECT_EQ(dps->FindHeroDps(EntityId(10)), nullptr);
  ASSERT_NE(dps->FindHeroDps(EntityId(20)), nullptr);
  EXPECT_EQ(dps->FindHeroDps(EntityId(20))->MaxShortIncomingDps, 100.0f);
  EXPECT_TRUE(dps->IsActive());
}

TEST(DebugDPSCalculationTrigger, RolesWithoutClientOrHeroAreRefusedWithTheirErrors) {
  DebugWorld w;
  auto* dps = new DebugDPSCalculationTrigger(*w.rig.World);
  ASSERT_TRUE(w.rig.World->AddDebugTrigger(dps));
  Testing::LogCapture log;
  // PlayerRole(5, 0) was never connected and has no hero set, while kA has a set with no hero in
  // it. The two cases log different errors, and the order of these calls is the order of the
  // expected log.
  EXPECT_FALSE(dps->ResetSubscription(PlayerRole(5, 0)));
  EXPECT_FALSE(dps->ResetSubscription(kA));
  EXPECT_FALSE(dps->UnsubscribePlayerRole(PlayerRole(5, 0)));
  EXPECT_EQ(log.Formatted(), (Lines{"ERROR Cant find controlled heroSet for player [role(5;0)]",
                                    "ERROR Controlled hero not set for player role [role(2;0)]",
                                    "ERROR Cant find controlled heroSet for player [role(5;0)]"}));
  // A subscribed role without hero: skipped in the tick, nothing sent.
  ASSERT_TRUE(dps->SubscribePlayerRole(kA));
  w.recorder.Take();
  w.Damage(EntityId(20), EntityId(10), 300);
  w.rig.Tick();
  EXPECT_TRUE(w.recorder.Take().empty());
}

}  // namespace
