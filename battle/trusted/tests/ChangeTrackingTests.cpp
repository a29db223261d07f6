// Per-player change tracking of trusted entities: what each role's update
// of a tick carries (full states, deltas or nothing), over a unit of the
// shared entity model.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/trusted/entities/TrustedSynchronizer.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// One role's update of a tick: the full-state block and the events.
class TestQueue final : public IComponentsEventsQueue {
 public:
  // The flag is what IsFullSerialize answers for the queue's whole life; the default is the
  // ordinary mode, in which a role can get deltas.
  explicit TestQueue(bool full = false) : mFull(full), mWriter(Serializer::TrivialFactory::Instance()) {}
  // Take replaces the message it releases, so one message is held here whether or not the queue
  // was ever emptied.
  ~TestQueue() override { mMessage->Release(); }
  bool IsFullSerialize() const override { return mFull; }
  Serializer::IBinarySerializer& FullWriter() override { return mWriter; }
  void Enqueue(EntityId entityId, ComponentId componentId, EventUnion* eventData) override {
    mMessage->AddChangeEvent(entityId, componentId, eventData);
  }
  // What the tick put in: full-state bytes and event count; then empty.
  std::pair<std::vector<uint8_t>, int32_t> Take() {
    auto out = std::make_pair(mWriter.ToArray(), mMessage->EventsCount());
    mWriter.Reset();
    mMessage->Release();
    // Without a new message, the next Enqueue and the destructor would work on one already
    // released.
    mMessage = EntitiesUpdateMessage::Construct();
    return out;
  }
  // Shows the events without emptying the queue. Don't keep the reference across Take, which
  // releases the message.
  const EntitiesUpdateMessage& Message() const { return *mMessage; }

 private:
  bool mFull;
  Serializer::DataWriter mWriter;
  EntitiesUpdateMessage* mMessage = EntitiesUpdateMessage::Construct();
};

// One hero of role (2;0) with full health in a world at tick 10, and the synchronizer under test.
// A test changes the unit, broadcasts to the queue of each role it wants served, then calls
// NextTick; leaving a role out for a tick makes a gap for that role.
class ChangeTracking : public ::testing::Test {
 protected:
  ChangeTracking() {
    Testing::Battle::EnsureBattleModels();
    std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>> units;
    units.push_back(Testing::Battle::Description(7, UnitClassType::Hero));
    mDescriptions = Testing::Battle::MakeDescriptions(std::move(units));
    // The world gets plain pointers, so the descriptions and the topology must outlive it. They
    // are declared before mSide and are therefore destroyed after it.
    mSide.World.mDescriptions = mDescriptions.get();
    mSide.World.mTopology = &mTopology;
    mSide.World.mTick = 10;
    UnitDataStatic* data = UnitDataStatic::Construct(mOwnerRole, UnitClassType::Hero, 7, 0);
    mUnit = mSide.Spawn(EntityId(21), *data);
    data->Release();
    mUnit->Data()->HealthComponent()->SetMaxHealth(500);
    // Brings health to the full 500 that the expected values start from: a first hit of 20 leaves
    // 480.
    mUnit->Data()->HealthComponent()->ChangeHp(499, 0);
    mUnit->Data()->UnitParametersComponent()->SetHidden(false);
    // Drops the changes made by this setup, so they can't turn up as deltas in a test.
    mUnit->Data()->ChangeableComponents().ClearChangedComponents();
    mSync = TrustedUnitSynchronizerComponent::Construct(mUnit, mUnit->Data(), &mSide.World, false);
  }
  ~ChangeTracking() override {
    mSync->Release();
  }

  // Full state record: the id, then every component.
  std::vector<uint8_t> FullRecord() {
    // The id 21 as four bytes, lowest first. The state is read at the call, so it matches a send
    // only while the unit hasn't changed since that broadcast.
    std::vector<uint8_t> out = {21, 0, 0, 0};
    const std::vector<uint8_t> state = Testing::Battle::FullState(*mUnit->Data());
    out.insert(out.end(), state.begin(), state.end());
    return out;
  }
  void Damage(int32_t hp) {
    // The argument is the loss as a positive number. One call makes one pending event, which the
    // count of five in a later test relies on.
    mUnit->Data()->HealthComponent()->ChangeHp(-hp, 0);
    mUnit->Data()->HealthComponent()->SetChanged();
  }
  void NextTick() {
    // The tick's pending events are dropped before the tick number moves on, so a role not served
    // by now can't get them as deltas any more.
    mSync->ClearChangedComponents();
    mSide.World.NextTick();
  }

  std::unique_ptr<Shared::Battle::Common::Descriptions> mDescriptions;
  BattleTopology mTopology{true, true, {{ClientId(1), ClientId(2)}, {ClientId(3)}}};
  Testing::Battle::WorldSide mSide{WorldType::Trusted};
  PlayerRole mOwnerRole{2, 0};
  PlayerRole mAlly{2, 1};
  PlayerRole mEnemy{3, 0};
  Testing::Battle::TestUnit* mUnit = nullptr;
  TrustedUnitSynchronizerComponent* mSync = nullptr;
};

// The ally is served in ticks 10, 11 and 13. From 10 to 11 is consecutive and gives deltas; from
// 11 to 13 is not and gives a full state.
TEST_F(ChangeTracking, FirstSendIsFullThenDeltasBetweenConsecutiveTicksAndFullAfterAGap) {
  TestQueue ally;
  mSync->BroadcastUpdates(mAlly, ally, false);
  auto tick10 = ally.Take();
  EXPECT_EQ(tick10.first, FullRecord()) << "first send to a role";
  EXPECT_EQ(tick10.second, 0);
  NextTick();

  Damage(20);
  mSync->BroadcastUpdates(mAlly, ally, false);
  auto tick11 = ally.Take();
  EXPECT_TRUE(tick11.first.empty());
  EXPECT_GT(tick11.second, 0) << "deltas of the next tick";
  NextTick();

  Damage(5);  // tick 12: the role is not served
  NextTick();
  Damage(5);
  // Health is now 500 - 20 - 5 - 5 = 470. The full state carries that total, including the hit of
  // tick 12 whose events are gone, so no event comes with it.
  mSync->BroadcastUpdates(mAlly, ally, false);
  auto tick13 = ally.Take();
  EXPECT_EQ(tick13.first, FullRecord()) << "a missed tick makes the next send full";
  EXPECT_EQ(tick13.second, 0);
}

TEST_F(ChangeTracking, EveryRoleOfATickGetsEveryEventAndEachCopyIsReleasedOnce) {
  TestQueue ally, enemy, owner;
  for (TestQueue* q : {&ally, &enemy, &owner}) (void)q;
  // A role's first send is a full state, so that is used up here and the deltas under test start
  // in the next tick.
  mSync->BroadcastUpdates(mAlly, ally, false);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  ally.Take();
  enemy.Take();
  owner.Take();
  NextTick();

  Damage(30);
  const int32_t pending = mSync->PendingEvents();
  ASSERT_GT(pending, 0);
  mSync->BroadcastUpdates(mAlly, ally, false);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  // Message is read instead of Take because the events must stay in their messages for the
  // comparison below.
  EXPECT_EQ(ally.Message().EventsCount(), pending);
  EXPECT_EQ(enemy.Message().EventsCount(), pending) << "a later role of the tick is not left without events";
  EXPECT_EQ(owner.Message().EventsCount(), pending);
  // Equal contents, different objects: each message releases its own events, so a shared object
  // would be released more than once.
  for (int32_t i = 0; i < pending; ++i) {
    EXPECT_NE(ally.Message().GetEvent(i).EventData, enemy.Message().GetEvent(i).EventData) << "one copy per role";
    EXPECT_TRUE(ally.Message().GetEvent(i).EventData->SameAs(*enemy.Message().GetEvent(i).EventData));
  }
  NextTick();  // the component's own events go back; each message releases its copies
  EXPECT_EQ(mSync->PendingEvents(), 0);
}

// Health changes are kept as their values until a role takes the tick's
// deltas; each role then gets every change of the tick, in order among the
// events of the other components, with the values of the moment it was
// made.
TEST_F(ChangeTracking, EachRoleGetsTheTicksChangesInOrderWithTheirValuesOfTheMoment) {
  TestQueue ally, owner;
  mSync->BroadcastUpdates(mAlly, ally, false);
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  ally.Take();
  owner.Take();
  NextTick();

  Shared::Battle::Common::UnitHealthComponent* health = mUnit->Data()->HealthComponent();
  Damage(20);
  health->SetShield(7);
  // A change of another component in the middle: grouping the health changes together would show
  // up as a wrong order.
  mUnit->Data()->UnitParametersComponent()->SetCastingType(Shared::Battle::Common::AbilityCastType::Channeling);
  Damage(5);
  health->SetShield(0);
  ASSERT_EQ(mSync->PendingEvents(), 5);
  // (health, maximum, shield) of each health change; -1: the cast event.
  const int32_t expected[5][3] = {{480, 500, 0}, {480, 500, 7}, {-1, -1, -1}, {475, 500, 7}, {475, 500, 0}};
  // All five changes are made before the first broadcast. The first event must still say 480
  // although health is 475 by now, so values read at send time would fail.
  mSync->BroadcastUpdates(mAlly, ally, false);
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  for (TestQueue* queue : {&ally, &owner}) {
    const EntitiesUpdateMessage& message = queue->Message();
    ASSERT_EQ(message.EventsCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
      const EventUnion& evt = *message.GetEvent(i).EventData;
      if (expected[i][0] < 0) {
        ASSERT_EQ(evt.Type(), EventUnion::EventUnionType::UnitParamSet) << i;
        continue;
      }
      ASSERT_EQ(evt.Type(), EventUnion::EventUnionType::UnitHealth) << i;
      EXPECT_EQ(message.GetEvent(i).ComponentId, health->Id());
      EXPECT_EQ(evt.UnitHealth().Health, expected[i][0]) << i;
      EXPECT_EQ(evt.UnitHealth().MaxHealth, expected[i][1]) << i;
      EXPECT_EQ(evt.UnitHealth().Shield, expected[i][2]) << i;
    }
  }
  NextTick();
  EXPECT_EQ(mSync->PendingEvents(), 0);
}

TEST_F(ChangeTracking, AHiddenUnitIsSentOnceOnTheChangeThenOnlyAfterTheToleranceButAlwaysToItsOwner) {
  TestQueue enemy, owner;
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  enemy.Take();
  owner.Take();
  NextTick();

  mUnit->Data()->UnitParametersComponent()->SetHidden(true);
  Damage(1);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  EXPECT_GT(enemy.Take().second, 0) << "sent once more in the tick it became hidden";
  owner.Take();
  NextTick();

  int32_t enemySends = 0;
  int32_t ownerSends = 0;
  // The enemy's last send was in tick 11, and the loop covers ticks 12 to 111, the last exactly
  // 100 ticks later. A hit per tick gives the synchronizer something to send and leaves the unit
  // alive at 500 - 1 - 100 = 399.
  for (int32_t tick = 0; tick < 100; ++tick) {
    Damage(1);
    mSync->BroadcastUpdates(mEnemy, enemy, false);
    mSync->BroadcastUpdates(mOwnerRole, owner, false);
    auto e = enemy.Take();
    auto o = owner.Take();
    enemySends += (!e.first.empty() || e.second > 0) ? 1 : 0;
    ownerSends += (!o.first.empty() || o.second > 0) ? 1 : 0;
    NextTick();
  }
  EXPECT_EQ(enemySends, 0) << "within 100 ticks of the last send";
  EXPECT_EQ(ownerSends, 100) << "its own role gets it every tick";
  // Tick 112 is 101 ticks after the last send, one past the tolerance, and after such a gap deltas
  // would not be enough.
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  EXPECT_EQ(enemy.Take().first, FullRecord()) << "past the tolerance: one full state";
}

TEST_F(ChangeTracking, AForcedBroadcastSendsAHiddenUnitAndAFullQueueTakesFullStatesOnly) {
  TestQueue enemy;
  TestQueue full(true);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  enemy.Take();
  mUnit->Data()->UnitParametersComponent()->SetHidden(true);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  enemy.Take();
  NextTick();
  Damage(3);
  // The last argument forces the send despite the hiding. The enemy was served in tick 10 and this
  // is tick 11, so it comes as deltas.
  mSync->BroadcastUpdates(mEnemy, enemy, true);
  EXPECT_GT(enemy.Take().second, 0) << "forced";
  // Consecutive ticks would give deltas on an ordinary queue; in full mode each send is a whole
  // record and the event count stays 0.
  for (int32_t tick = 0; tick < 3; ++tick) {
    Damage(3);
    mSync->BroadcastUpdates(mAlly, full, false);
    auto sent = full.Take();
    EXPECT_EQ(sent.first, FullRecord());
    EXPECT_EQ(sent.second, 0);
    NextTick();
  }
}

// A role can learn of the destruction by a delta, by a full state or through OnFullStateSent.
// After any of these even a forced broadcast puts nothing in its queue, while a role not yet told
// still gets a full state.
TEST_F(ChangeTracking, ARoleThatGotTheDestroyedFlagHearsNothingMoreOfTheEntity) {
  // The flag reaches the owner in a delta, the ally in a full state, the
  // enemy (hidden from it) not at all until the removal forces it out.
  TestQueue owner;
  TestQueue ally(true);
  TestQueue enemy;
  TestQueue reconnected(true);
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  owner.Take();
  enemy.Take();
  mUnit->Data()->UnitParametersComponent()->SetHidden(true);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  enemy.Take();
  NextTick();

  mUnit->Data()->CoreComponent().MarkAsDestroyed();
  mSync->BroadcastUpdates(mOwnerRole, owner, false);
  mSync->BroadcastUpdates(mAlly, ally, false);
  mSync->BroadcastUpdates(mEnemy, enemy, false);
  EXPECT_GT(owner.Take().second, 0) << "the flag as a delta";
  EXPECT_EQ(ally.Take().first, FullRecord()) << "the flag in a full state";
  EXPECT_EQ(enemy.Take().second, 0) << "hidden: nothing yet";
  NextTick();

  // The removal, a tick later: forced, and the ally's queue is in full mode.
  Damage(1);
  mSync->BroadcastUpdates(mOwnerRole, owner, true);
  mSync->BroadcastUpdates(mAlly, ally, true);
  mSync->BroadcastUpdates(mEnemy, enemy, true);
  const auto ownerSent = owner.Take();
  const auto allySent = ally.Take();
  EXPECT_TRUE(ownerSent.first.empty());
  EXPECT_EQ(ownerSent.second, 0) << "the owner dropped the entity already";
  EXPECT_TRUE(allySent.first.empty()) << "a full state of a dropped entity would be refused whole";
  EXPECT_EQ(enemy.Take().first, FullRecord()) << "the enemy never had the flag: it gets it now, in full";

  // A role that got the destroyed entity in a creation message counts as told.
  mSync->OnFullStateSent(PlayerRole(1, 0));
  // Role (1;0) was not served before, so without the call above this would be a first send, in
  // full.
  mSync->BroadcastUpdates(PlayerRole(1, 0), reconnected, true);
  EXPECT_TRUE(reconnected.Take().first.empty());
}

// Being hidden and being dead don't add up: both together give 100, not 200. It is the same span
// that the hidden-unit test counts out in ticks.
TEST(EntityStateTolerance, IsZeroForAVisibleLivingEntityAndAHundredOtherwise) {
  struct Case {
    bool hidden, dead;
    int32_t tolerance;
  };
  for (const Case c : {Case{false, false, 0}, Case{true, false, 100}, Case{false, true, 100}, Case{true, true, 100}}) {
    EntityState state;
    state.SetState(EntityState::StateType::IsHidden, c.hidden);
    state.SetState(EntityState::StateType::IsDead, c.dead);
    EXPECT_EQ(state.EvaluateSkipFrameTolerance(), c.tolerance) << c.hidden << c.dead;
  }
  EntityState a, b;
  a.SetState(EntityState::StateType::IsDead, true);
  EXPECT_NE(a, b);
  a.SetState(EntityState::StateType::IsDead, false);
  EXPECT_EQ(a, b);
}

}  // namespace
