/*
 * Exercises the event manager over its tick cycle, and the pooled events it carries. Raised events
 * are readable by type at once until Freeze; after it they are staged, and Clear(false) releases
 * the readable ones and lets the staged ones take their place. A raised event belongs to the
 * manager, whose Clear gives it back, while a test that constructs one without raising it calls
 * Release itself. The last tests write events to bytes and read them back, where both sides depend
 * on the same model factory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/trusted/events/EventManager.h"
#include "core/pools/MultiRefCollectable.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"
#include "testing/battle/SyncRig.h"
#include "testing/trusted/OneFlagStatusInfo.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle::Trusted::Events;

// Lists what is readable at this moment, in the order raised. The manager is taken by non-const
// reference because asking for a type can register a holder for it.
std::vector<int32_t> Waypoints(EventManager& bus) {
  std::vector<int32_t> out;
  for (WpReachedEvent* evt : bus.Events<WpReachedEvent>()) out.push_back(evt->WpIndex);
  return out;
}

// A status description counted by references, a model of the test factory.
class TestStatusInfo final : public Testing::Trusted::OneFlagStatusInfo {
 public:
  // The pool constructs without arguments, so a starting tag is set here and the tests overwrite
  // it.
  TestStatusInfo() : OneFlagStatusInfo(StatusFlags::AlwaysAlive) {}
  // One body serves both directions: a writer copies the local out and the assignment back changes
  // nothing, while a reader fills the local and the assignment stores it. Going through int32_t
  // makes the tag four bytes on the wire.
  bool Serialize(Serializer::IBinarySerializer& s) override {
    int32_t tag = int32_t(Tag);
    s.Add(tag);
    Tag = StatusFlags(tag);
    return true;
  }
};

TEST(EventBus, EventsBeforeTheFreezeAreReadThisTickLaterOnesNextTick) {
  EventManager bus;
  bus.Rise(WpReachedEvent::Construct(EntityId(7), 1));  // battle-script step
  bus.Freeze();                                         // abilities step
  EXPECT_EQ(Waypoints(bus), (std::vector<int32_t>{1}));
  bus.Rise(WpReachedEvent::Construct(EntityId(7), 2));  // a command, after the freeze
  EXPECT_EQ(Waypoints(bus), (std::vector<int32_t>{1})) << "held back until the next tick";
  // Drops event 1, makes the staged event 2 readable and ends the freeze. Event 3, raised next,
  // therefore joins behind it and the list reads {2, 3}.
  bus.Clear(false);
  bus.Rise(WpReachedEvent::Construct(EntityId(7), 3));  // next tick, before its freeze
  EXPECT_EQ(Waypoints(bus), (std::vector<int32_t>{2, 3}));
  bus.Freeze();
  bus.Clear(false);
  EXPECT_TRUE(Waypoints(bus).empty()) << "an event is readable in one tick only";
}

// No Freeze comes first, so both events are in the readable set. Reading them after the Clear
// works because a collected object stays allocated in its pool with its fields reset.
TEST(EventBus, ClearReleasesTheReadableEventsToTheirPoolsWithFieldsReset) {
  EventManager bus;
  KillingEvent* kill = KillingEvent::ConstructFake(EntityId(3), EntityId(4), nullptr);
  WpReachedEvent* wp = WpReachedEvent::Construct(EntityId(3), 9);
  bus.Rise(kill);
  bus.Rise(wp);
  bus.Clear(false);
  EXPECT_TRUE(kill->IsCollected());
  EXPECT_FALSE(kill->IsFake());
  EXPECT_EQ(kill->TargetId(), EntityId::Invalid);
  EXPECT_EQ(kill->AbilityId(), -1);
  EXPECT_TRUE(wp->IsCollected());
  EXPECT_EQ(wp->WpIndex, -1);
  // The pool hands the same objects out again.
  KillingEvent* again = KillingEvent::ConstructFake(EntityId(1), EntityId(1), nullptr);
  // Holds only while no other KillingEvent is taken from the pool between the Clear and this
  // construction.
  EXPECT_EQ(again, kill);
  // This one was never raised, so no Clear would return it.
  again->Release();
}

// The lookup itself creates the holder, which is why the count goes from 0 to 1 without a Rise.
// The type of a holder is static and needs no manager.
TEST(EventBus, AskingForATypeNobodyRaisedRegistersAnEmptyHolder) {
  EventManager bus;
  EXPECT_EQ(bus.HolderCount(), 0);
  EXPECT_EQ(bus.Events<PingEvent>().Count(), 0);
  EXPECT_EQ(bus.HolderCount(), 1);
  EXPECT_EQ(EventManager::EventHolder<PingEvent>::Type(), TEventType::Ping);
  EXPECT_EQ(EventManager::EventHolder<WpReachedEvent>::Type(), TEventType::WpReached);
}

// The walk has to pick up events appended while it runs, so it cannot fix its end or keep a
// position that growth would invalidate.
TEST(EventBus, AReaderThatRaisesTheSameTypeBeforeTheFreezeVisitsItInTheSameWalk) {
  EventManager bus;
  bus.Rise(WpReachedEvent::Construct(EntityId(1), 1));
  std::vector<int32_t> seen;
  for (WpReachedEvent* evt : bus.Events<WpReachedEvent>()) {
    seen.push_back(evt->WpIndex);
    // The bound ends the walk: 1 raises 2, 2 raises 3, and 3 raises nothing. Without it each visit
    // would add another event to visit.
    if (evt->WpIndex < 3) bus.Rise(WpReachedEvent::Construct(EntityId(1), evt->WpIndex + 1));
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
}

TEST(EventBus, AFullClearReleasesTheStagedEventsToo) {
  EventManager bus;
  // Frozen while no holder exists yet, so the holder created by the later Rise must take on the
  // frozen state of the manager.
  bus.Freeze();
  WpReachedEvent* staged = WpReachedEvent::Construct(EntityId(1), 5);
  bus.Rise(staged);
  EXPECT_EQ(bus.GetEvents<WpReachedEvent>().StagedCount(), 1) << "a type first raised after the freeze is held back";
  EXPECT_EQ(bus.Events<WpReachedEvent>().Count(), 0);
  // With true the staged event is released instead of becoming readable, so both counts end at
  // zero.
  bus.Clear(true);
  EXPECT_TRUE(staged->IsCollected());
  EXPECT_EQ(bus.GetEvents<WpReachedEvent>().Count(), 0);
  EXPECT_EQ(bus.GetEvents<WpReachedEvent>().StagedCount(), 0);
}

TEST(EventBus, RiseEventRaisesALogicEventAsItsOwnClass) {
  EventManager bus;
  // Raising through the interface hides the concrete class from the caller; each event must still
  // be filed under its own type, or the typed lookups below would come back empty.
  IEventManager& entry = bus;
  entry.RiseEvent(LethalDamageEvent::Construct(EntityId(5), EntityId(6), AbilitySlotType::Active, AbilitySlotId(2),
                                               17, nullptr));
  entry.RiseEvent(CastAbilityEvent::Construct(EntityId(6), AbilitySlotType::Passive, AbilitySlotId(1), 8));
  ASSERT_EQ(bus.Events<LethalDamageEvent>().Count(), 1);
  ASSERT_EQ(bus.Events<CastAbilityEvent>().Count(), 1);
  CastAbilityEvent* cast = *bus.Events<CastAbilityEvent>().begin();
  EXPECT_EQ(cast->TargetId(), EntityId(6)) << "the affector is the target";
  EXPECT_EQ(cast->AbilityId(), 8);
  // A lethal damage event is not filed as a killing event as well.
  EXPECT_EQ(bus.Events<KillingEvent>().Count(), 0);
}

TEST(EventBus, ConstructionFillsTheFieldsEachClassNames) {
  PlayerConnectionEvent* connection = PlayerConnectionEvent::Construct(PlayerRole(2, 1), true);
  EXPECT_EQ(connection->Role, PlayerRole(2, 1));
  EXPECT_TRUE(connection->Connected);
  EXPECT_EQ(connection->TargetId(), EntityId::Invalid);
  connection->Release();
  EXPECT_EQ(connection->Role, PlayerRole::InvalidRole);

  // The vote is true so that the reset to false on Release can be seen.
  SurrenderVotingEvent* vote = SurrenderVotingEvent::Construct(PlayerRole(1, 0), true);
  EXPECT_TRUE(vote->Vote);
  vote->Release();
  EXPECT_FALSE(vote->Vote);

  // One entity is given, and it serves as both affector and target.
  PingEvent* ping = PingEvent::Construct(EntityId(4), Geom2d::Vector(1.5f, -2.0f));
  EXPECT_EQ(ping->AffectorId(), EntityId(4));
  EXPECT_EQ(ping->TargetId(), EntityId(4));
  EXPECT_EQ(ping->Point, Geom2d::Vector(1.5f, -2.0f));
  ping->Release();
  EXPECT_EQ(ping->Point, Geom2d::Vector::Zero);

  PveDialogEndedEvent* dialog = PveDialogEndedEvent::Construct("intro");
  EXPECT_EQ(dialog->mDialogId(), "intro");
  dialog->Release();
  EXPECT_EQ(dialog->mDialogId(), "");
}

TEST(EventBus, AnEventHoldsOneReferenceOnItsStatusUntilItGoesBack) {
  auto* status = Shared::ObjectPool<TestStatusInfo>::Allocate();
  status->Tag = StatusFlags::NoAggro;
  ApplyStatusEvent* evt =
      ApplyStatusEvent::Construct(EntityId(1), EntityId(2), AbilitySlotType::Active, AbilitySlotId(0), 3, status);
  // One reference is the test's own from Allocate, the other is taken by the event. Releasing the
  // event brings the count back to 1, and the last Release returns the status to its pool.
  EXPECT_EQ(status->RefCount(), 2);
  EXPECT_TRUE(evt->IsNoAggro());
  EXPECT_TRUE(evt->IsServiceStatus());
  evt->Release();
  EXPECT_EQ(status->RefCount(), 1);
  EXPECT_EQ(evt->Status(), nullptr);
  status->Release();
}

TEST(EventBus, AKillingEventCrossesToAPeerWithItsFieldsButNotTheOwnerFlag) {
  Serializer::ModelWrapperFactory factory;
  // The order of the Append calls sets the model indexes in the bytes: the cause is 0 and the
  // status 1. Swapping them would break the expected array.
  factory.Append(std::make_unique<Serializer::TypedModelConstructor<Testing::TestSyncCause>>());
  factory.Append(std::make_unique<Serializer::TypedModelConstructorWithPool<TestStatusInfo>>());
  auto* status = Shared::ObjectPool<TestStatusInfo>::Allocate();
  status->Tag = StatusFlags::Undispellable;
  // Values are picked to show byte order and sign: 0x0102 is written low byte first as 02 01 00
  // 00, -2 as FE FF FF FF, and the slot id -3 as the single byte FD.
  KillingEvent* sent = KillingEvent::Construct(EntityId(0x0102), EntityId(-2), AbilitySlotType::Special,
                                               AbilitySlotId(-3), 0x11223344, status, true,
                                               std::make_shared<Testing::TestSyncCause>(0x55));
  Serializer::DataWriter writer(factory);
  ASSERT_TRUE(sent->Serialize(writer));
  const std::vector<uint8_t> expected = {
      0x02, 0x01, 0x00, 0x00,  // target
      0xFE, 0xFF, 0xFF, 0xFF,  // affector
      0x44, 0x33, 0x22, 0x11,  // ability
      0x01, 0x00,              // status: model index 1
      0x0B, 0x00, 0x00, 0x00,  // its tag
      0x05, 0x00, 0x00, 0x00,  // slot type as 32 bits
      0xFD,                    // slot id
      0x00,                    // not fake
      0x00, 0x00,              // cause: model index 0
      0x55, 0x00, 0x00, 0x00,  // its id
  };
  EXPECT_EQ(writer.ToArray(), expected);
  sent->Release();
  EXPECT_EQ(status->RefCount(), 1);
  status->Release();

  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(expected, 0, int32_t(expected.size()));
  // Starts as a fake event with entity 9 on both sides, so the checks pass only if reading
  // overwrites those fields.
  KillingEvent* got = KillingEvent::ConstructFake(EntityId(9), EntityId(9), nullptr);
  ASSERT_TRUE(got->Serialize(reader));
  // Every byte must be consumed; leftovers would mean that reading and writing disagree on the
  // layout.
  EXPECT_TRUE(reader.IsEndOfBuffer());
  EXPECT_EQ(got->TargetId(), EntityId(0x0102));
  EXPECT_EQ(got->AffectorId(), EntityId(-2));
  EXPECT_EQ(got->AbilityId(), 0x11223344);
  ASSERT_NE(got->Status(), nullptr);
  EXPECT_TRUE(got->Status()->HasTag(StatusFlags::Undispellable));
  EXPECT_EQ(got->SlotType(), AbilitySlotType::Special);
  EXPECT_EQ(got->SlotTypeId(), AbilitySlotId(-3));
  EXPECT_FALSE(got->IsFake());
  ASSERT_NE(got->GetEventCause(), nullptr);
  EXPECT_TRUE(got->GetEventCause()->Equals(Testing::TestSyncCause(0x55)));
  // The sent event was constructed with the flag set, but the bytes have no place for it, so the
  // receiver sees false.
  EXPECT_FALSE(got->IsWorldOwnerInitiated());
  got->Release();
}

TEST(EventBus, AHealthChangeWithoutStatusOrCauseCrossesAsHandWrittenBytes) {
  // No models are registered, since the event carries neither a status nor a cause to look up.
  Serializer::ModelWrapperFactory factory;
  ChangeHPEvent* sent = ChangeHPEvent::Construct(EntityId(1), EntityId(2), AbilitySlotType::Active, AbilitySlotId(0),
                                                 -1, nullptr, -250, ChangeHPType::None, ChangeHPMode::None, true, true,
                                                 false);
  Serializer::DataWriter writer(factory);
  ASSERT_TRUE(sent->Serialize(writer));
  sent->Release();
  // The absent status is the two-byte index FF FF. The change of -250 is 0xFFFFFF06 in 32 bits,
  // hence 06 FF FF FF with the low byte first.
  const std::vector<uint8_t> expected = {
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // ids, no ability
      0xFF, 0xFF,                                                              // no status
      0x01, 0x00, 0x00, 0x00, 0x00,                                            // slot
      0x06, 0xFF, 0xFF, 0xFF,                                                  // -250
      0x01, 0x00, 0x01, 0x00, 0x00,                                            // damage, critical
  };
  EXPECT_EQ(writer.ToArray(), expected);
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(expected, 0, int32_t(expected.size()));
  // Taken straight from the pool without Construct, so the values checked below come from the
  // reader.
  ChangeHPEvent* got = Shared::ObjectPool<ChangeHPEvent>::Allocate();
  ASSERT_TRUE(got->Serialize(reader));
  EXPECT_EQ(got->ChangeHP(), -250);
  EXPECT_TRUE(got->IsDamage());
  EXPECT_TRUE(got->IsCritical());
  EXPECT_FALSE(got->IsAbsorbByShield());
  EXPECT_EQ(got->Status(), nullptr);
  got->Release();
}

}  // namespace
