// Entities and their replicated components: slots, modes, change reporting,
// processing and clearing, full state, whole-state blocks, the core
// component and the repositories.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/common/tests/EntitySupport.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

// A bare entity: the base with its core component.
class PlainEntity final : public EntityData {
 public:
  // The type is fixed to Unit, but no unit components come with it: a fresh PlainEntity counts one
  // component, the core with id 0, so the first one a test attaches gets id 1.
  PlainEntity(EntityId id, const IWorldView& world) : EntityData(id, world, Common::EntityType::Unit) {}
  // No creation message can be made from this entity, so tests that need its state on another side
  // go through SerializeFull and DeserializeFull of its component manager instead.
  EntityCreateMessage* SerializeStaticData() override { return nullptr; }
};

// Empty on purpose: it fills the interface parameter of the component bases and of IEventListener,
// so that a Counter can take a Listener as its change callback.
class ICounter {
 public:
  virtual ~ICounter() = default;
};

// Holds one int; its event is a UnitLevel; `size` more bytes of full state.
class Counter final : public EventBasedChangeableComponent<ICounter, IEntityData> {
 public:
  // Opens SetOwner to the tests. The owner decides the component's id and mode, and null is
  // allowed: the component then stays in mode Unknown.
  void Attach(IEntityData* owner) { SetOwner(owner); }
  // The value is stored before the event goes out, so a listener that looks at the component
  // during the call sees the new state. The event object is built here whether or not somebody
  // listens, and is given away with the call.
  void Set(int32_t v) {
    Value = v;
    SendEvent(EventUnion::ConstructUnitLevel(Shared::Union::Int(v)));
  }
  // The same change reported by its payload.
  void SetByPayload(int32_t v) {
    // Here just the payload is passed on, so the manager can decide whether an event object is
    // needed. With no listener, or with a sink alone, none is taken from the pool at this point.
    Value = v;
    SendEventOf<EventUnion::C_UnitLevel>(Shared::Union::Int(v));
  }
  // One body serves both directions: Add writes Value or fills it, depending on the serializer. It
  // sends no event, and it takes four bytes, so 0x11 becomes 11 00 00 00.
  void ReadWriteFull(Serializer::IBinarySerializer& s) override { s.Add(Value); }
  bool ApplyEvent(EventUnion& evt) override {
    // The type is checked before the payload is read, and a foreign event leaves Value as it was.
    // The event is not released here, as ApplyChangeEvent does that on success and failure alike.
    // Value is set directly and not through Set, so applying an event does not send another one.
    if (evt.Type() != EventUnion::EventUnionType::UnitLevel) return false;
    Value = evt.UnitLevel().Value();
    return true;
  }
  // While this returns true, the full state leaves the component out when writing and when
  // reading, so both sides have to agree on it.
  bool LockSerialization() const override { return Locked; }
  // Counts the clearings that reached this component, which is how the tests tell a marked slot
  // from an unmarked one.
  void OnClearChanges() override { ++Clears; }
  // A pooled counter comes back fresh, whichever test had it before.
  void DeInit() override {
    // A reused object does not run its member initialisers again, so what they set has to be
    // restored here. A new field of Counter needs a line here too, or its value leaks into the
    // next test that gets the object.
    Value = 0;
    Clears = 0;
    Locked = false;
    EventBasedChangeableComponent::DeInit();
  }

  int32_t Value = 0;
  int32_t Clears = 0;
  bool Locked = false;
};

// Its whole state is `Size` bytes, sent as one block per change.
class Blob final : public EventBasedChangeableComponentTMP<ICounter, IEntityData> {
 public:
  void Attach(IEntityData* owner) { SetOwner(owner); }
  void Change(int32_t size) {
    // Each byte holds the size cut to eight bits, so Change(79) gives 79 bytes of value 79. A
    // block that was shortened or left at zero therefore shows up in a comparison.
    Bytes.assign(size_t(size), uint8_t(size));
    // Must follow the assignment, because the block is collected from the current Bytes through
    // ReadWriteFull.
    SetChangedAndCollect();
  }
  void ReadWriteFull(Serializer::IBinarySerializer& s) override {
    // No length is written, so a reader takes as many bytes as its own vector holds. The receiving
    // Blob has to be sized before an event is applied to it.
    for (uint8_t& b : Bytes) s.Add(b);
  }
  bool GetEventFrom(EventUnion& evt, Shared::Union::Bytes71& block) override {
    // The counterpart of GetUnionFrom: both must name the same event type, or the receiver would
    // refuse the blocks its sender makes. On another type the block is left untouched.
    if (evt.Type() != EventUnion::EventUnionType::BattleItemsTmp) return false;
    block = evt.BattleItemsTmp();
    return true;
  }
  EventUnion* GetUnionFrom(const Shared::Union::Bytes71& block) override {
    return EventUnion::ConstructBattleItemsTmp(block);
  }

  std::vector<uint8_t> Bytes;
};

// A counter on an entity of a trusted world, its changes cleared, and the
// pool its events come from with the count in use at the start.
struct CounterRig {
  // The pool is looked up at each call and not kept. Its UsingCount minus Using0 is the number of
  // level events somebody still holds.
  auto& Pool() { return Shared::ObjectPool<EventUnion::C_UnitLevel>::Current(); }
  auto& Manager() { return Entity->ChangeableComponents(); }

  CounterRig() {
    // Attaching marks the slot as changed, so the marks are cleared before the test starts.
    // Otherwise the first ClearChangedComponents of a test would count the attachment as well.
    Slot->Attach(Entity);
    Manager().ClearChangedComponents();
    Using0 = Pool().UsingCount();
  }
  ~CounterRig() {
    // The component leaves before its entity goes. MarkAsDestroyed then sends a last event of the
    // core component, so a test must have removed its sink and subscribers by now: they are locals
    // declared after the rig and are already gone when this runs.
    Slot->Release();
    Entity->CoreComponent().MarkAsDestroyed();
    Entity->Release();
  }
  // Declared before Entity because the entity's initialiser takes a reference to it. It is also
  // destroyed after the destructor body has released the entity.
  TestWorld Trusted{WorldType::Trusted};
  PlainEntity* Entity = new PlainEntity(EntityId(1), Trusted);
  Counter* Slot = Shared::ObjectPool<Counter>::Allocate();
  int32_t Using0 = 0;
};

// A bare entity of a trusted world and one of a client world, marked
// destroyed and released when the test ends.
struct TwoWorlds {
  // The two worlds are declared above the pointers, so they exist when the entities are built
  // here, and they are still there when the destructor body releases them.
  TwoWorlds(EntityId trustedId, EntityId clientId)
      : Master(new PlainEntity(trustedId, Trusted)), Slave(new PlainEntity(clientId, Client)) {}
  ~TwoWorlds() {
    // Marking sends an event from each core component, so a subscriber that captured locals of the
    // test has to be unsubscribed before the test returns.
    Master->CoreComponent().MarkAsDestroyed();
    Slave->CoreComponent().MarkAsDestroyed();
    Master->Release();
    Slave->Release();
  }
  // A copy would release the same two entities a second time.
  TwoWorlds(const TwoWorlds&) = delete;
  TwoWorlds& operator=(const TwoWorlds&) = delete;

  TestWorld Trusted{WorldType::Trusted};
  TestWorld Client{WorldType::Untrusted};
  PlainEntity* Master;
  PlainEntity* Slave;
};

// Counts how often the component's change callback was told; ProcessChangedComponents is what
// calls it.
struct Listener final : IEventListener<ICounter> {
  void RefreshComponent(ICounter*) override { ++Refreshes; }
  int32_t Refreshes = 0;
};

// Fills the table of a master entity to its limit of 24, the core component included, and then
// tries one more. The mode comes from the owner's world: Master in the trusted one, Slave in the
// client one, Unknown without an owner.
TEST(EntityModel, SlotsModesAndTheTwentyFifthRegistration) {
  Testing::LogCapture log;
  TwoWorlds worlds(EntityId(1), EntityId(2));
  PlainEntity* master = worlds.Master;
  PlainEntity* slave = worlds.Slave;
  EXPECT_EQ(master->CoreComponent().Id(), ComponentId(0));
  // The core component is Master even on the entity of the client world, unlike a component
  // attached to it later, which is Slave there.
  EXPECT_EQ(slave->CoreComponent().Mode(), ChangeableComponentMode::Master);

  std::vector<Counter*> counters;
  for (int32_t i = 0; i < 24; ++i) {
    counters.push_back(Shared::ObjectPool<Counter>::Allocate());
    // The indexes 0 to 22 go to the master and take the ids 1 to 23, which together with the
    // core's 0 makes 24. The last counter gets no owner and so takes no slot.
    counters.back()->Attach(i < 23 ? master : nullptr);
  }
  EXPECT_EQ(counters[0]->Id(), ComponentId(1));
  EXPECT_EQ(counters[0]->Mode(), ChangeableComponentMode::Master);
  EXPECT_EQ(counters[22]->Id(), ComponentId(23));
  EXPECT_EQ(master->ChangeableComponents().ComponentsCount(), 24);
  EXPECT_EQ(counters[23]->Mode(), ChangeableComponentMode::Unknown);
  // Left by the attachment to null, the last thing the loop did.
  EXPECT_EQ(log.Texts().back(), "Unknown component op mode");

  // Slot 25 does not exist: refused, and the component never reports.
  Counter* extra = Shared::ObjectPool<Counter>::Allocate();
  extra->Attach(master);
  EXPECT_FALSE(extra->Id().IsValid());
  EXPECT_EQ(log.Texts().back(), "Too many changeable components on entity 1: 25");
  // A change on a component without a valid id must pass quietly: there is no slot to mark, and
  // the count stays at 24.
  extra->Set(5);
  EXPECT_EQ(master->ChangeableComponents().ComponentsCount(), 24);

  Counter* onSlave = Shared::ObjectPool<Counter>::Allocate();
  onSlave->Attach(slave);
  EXPECT_EQ(onSlave->Mode(), ChangeableComponentMode::Slave);

  extra->Release();
  onSlave->Release();
  for (Counter* c : counters) c->Release();
  // Released counters gave their slots back, and the core component is what remains. The refused
  // one and the one without an owner had no slot to give.
  EXPECT_EQ(master->ChangeableComponents().ComponentsCount(), 1);
}

TEST(EntityModel, EventsGoToTheSubscriberOrBackToThePool) {
  CounterRig rig;
  rig.Slot->Set(3);
  // The event was built by Set and has already been returned, so the count is the one taken before
  // the change.
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0) << "no subscriber: released at once";

  std::vector<std::pair<ComponentId, EventUnion*>> taken;
  // Without a sink the subscriber becomes the owner of the event, so the pointers kept here stay
  // good until the test releases them.
  const auto subscription = rig.Entity->ChangeableComponents().SubscribeComponentChanged(
      [&](ComponentId id, EventUnion* evt) { taken.emplace_back(id, evt); });
  rig.Slot->Set(4);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].first, rig.Slot->Id());
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0 + 1) << "the subscriber owns it";
  taken[0].second->Release();
  // The rig outlives the vector that the lambda captures, and its destructor sends one more event,
  // so the subscription has to end here.
  rig.Entity->ChangeableComponents().UnsubscribeComponentChanged(subscription);
}

// The replication's sink hears each event before the subscribers and owns
// it; once detached, an event nobody hears goes back to the pool.
TEST(EntityModel, TheChangeSinkHearsFirstAndOwnsTheEvent) {
  // Keeps the events it is given, without releasing them, and notes its turn in a list shared with
  // the subscriber, so that the order of the two can be compared.
  struct Sink final : IComponentChangeSink {
    std::vector<std::pair<ComponentId, EventUnion*>> Taken;
    std::vector<std::string>* Order = nullptr;
    void TakeComponentChange(ComponentId id, EventUnion* evt) override {
      Taken.emplace_back(id, evt);
      Order->push_back("sink");
    }
    // Set hands over made events, so a call of this method means the change took the payload path.
    // Unused is there because the method has to return a reference to something.
    PendingChangeEvent& AddPendingChange(ComponentId) override {
      ADD_FAILURE() << "the counter sends made events";
      return Unused;
    }
    PendingChangeEvent Unused;
  };
  // Declared before the sink, so it is destroyed after it. That is why the sink is detached
  // further down: the rig's destructor still sends the event of MarkAsDestroyed.
  CounterRig rig;
  std::vector<std::string> order;
  Sink sink;
  sink.Order = &order;
  rig.Manager().SetChangeSink(&sink);
  // A sink counts as a listener even when nobody has subscribed.
  EXPECT_TRUE(rig.Manager().HasSubscribers());
  rig.Slot->Set(5);
  ASSERT_EQ(sink.Taken.size(), 1u);
  EXPECT_EQ(sink.Taken[0].first, rig.Slot->Id());
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0 + 1) << "the sink owns it";

  int32_t seen = 0;
  const auto subscription = rig.Manager().SubscribeComponentChanged([&](ComponentId, EventUnion* evt) {
    order.push_back("subscriber");
    // The sink has already stored the event when the subscriber runs, so its last entry is the one
    // to compare with.
    EXPECT_EQ(evt, sink.Taken.back().second) << "the same event";
    ++seen;
  });
  rig.Slot->Set(6);
  // The first change, 5, had the sink alone; the second, 6, reached the sink and then the
  // subscriber.
  EXPECT_EQ(order, (std::vector<std::string>{"sink", "sink", "subscriber"}));
  EXPECT_EQ(seen, 1);
  rig.Manager().UnsubscribeComponentChanged(subscription);
  // The subscriber heard the second event too but did not release it: with a sink attached,
  // ownership stays with the sink. One release for each of the two events brings the count back.
  for (auto& [id, evt] : sink.Taken) evt->Release();
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0);

  rig.Manager().SetChangeSink(nullptr);
  EXPECT_FALSE(rig.Manager().HasSubscribers());
  rig.Slot->Set(7);
  // Still the events of 5 and 6: the change to 7 came after the sink was detached.
  EXPECT_EQ(sink.Taken.size(), 2u);
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0) << "no listener: released at once";
  const int32_t clears = rig.Slot->Clears;
  rig.Manager().ClearChangedComponents();
  // The mark on the slot does not depend on a listener, so clearing still reaches the component
  // once after the change to 7.
  EXPECT_EQ(rig.Slot->Clears, clears + 1) << "the slot is marked all the same";
}

// A change given by its payload makes no event while only the sink hears
// it: the sink keeps the payload in order with the made events and makes
// the event from it later; a subscriber gets a made event at once, and
// with no listener nothing is made, the slot marked all the same.
TEST(EntityModel, AnEventGivenByItsPayloadIsMadeOnlyWhenSomeoneReadsIt) {
  struct Sink final : IComponentChangeSink {
    // One change in the order it came. Made is null as long as just the payload is kept, and
    // Pending is left empty for an event that arrived ready.
    struct Entry {
      ComponentId Id;
      EventUnion* Made = nullptr;
      PendingChangeEvent Pending;
    };
    std::vector<Entry> Taken;
    void TakeComponentChange(ComponentId id, EventUnion* evt) override { Taken.push_back(Entry{id, evt, {}}); }
    // The reference points into the vector and holds until the next entry is added, as the vector
    // may then move its entries. The payload has to be written through it before another change is
    // reported.
    PendingChangeEvent& AddPendingChange(ComponentId id) override {
      Taken.push_back(Entry{id, nullptr, {}});
      return Taken.back().Pending;
    }
  };
  CounterRig rig;

  // The starting count is read and not assumed, since the rig has already cleared the counter
  // once.
  int32_t clears = rig.Slot->Clears;
  rig.Slot->SetByPayload(3);
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0) << "no listener: nothing made";
  EXPECT_TRUE(rig.Slot->IsChanged());
  rig.Manager().ClearChangedComponents();
  EXPECT_EQ(rig.Slot->Clears, clears + 1) << "the slot is marked";

  Sink sink;
  rig.Manager().SetChangeSink(&sink);
  // Payload, event, payload: one event is in use afterwards, the one Set built for 5. The values 4
  // and 6 wait in their entries.
  rig.Slot->SetByPayload(4);
  rig.Slot->Set(5);
  rig.Slot->SetByPayload(6);
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0 + 1) << "only the event handed over made";
  ASSERT_EQ(sink.Taken.size(), 3u);
  const int32_t expected[] = {4, 5, 6};
  for (size_t i = 0; i < 3; ++i) {
    Sink::Entry& entry = sink.Taken[i];
    EXPECT_EQ(entry.Id, rig.Slot->Id());
    // Index 1 is the change made by Set; its neighbours came as payloads and have no event yet.
    EXPECT_EQ(entry.Made == nullptr, i != 1) << "in the order of the changes, at " << i;
    // Storing the result in Made matters for the end of the test, where the events are released
    // through that field.
    if (entry.Made == nullptr) entry.Made = entry.Pending.Make();
    ASSERT_EQ(entry.Made->Type(), EventUnion::EventUnionType::UnitLevel);
    EXPECT_EQ(entry.Made->UnitLevel().Value(), expected[i]);
  }
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0 + 3) << "one event made per read payload";
  clears = rig.Slot->Clears;
  rig.Manager().ClearChangedComponents();
  // Three changes since the last clearing lead to one call of OnClearChanges, because the mark
  // belongs to the slot and not to the change.
  EXPECT_EQ(rig.Slot->Clears, clears + 1);

  int32_t heard = 0;
  // With a subscriber present the payload path has to build the event at once, and the sink
  // receives the same object through TakeComponentChange. It therefore stands in the last entry
  // before the subscriber runs.
  const auto subscription = rig.Manager().SubscribeComponentChanged([&](ComponentId, EventUnion* evt) {
    ASSERT_EQ(evt->Type(), EventUnion::EventUnionType::UnitLevel);
    EXPECT_EQ(evt->UnitLevel().Value(), 7);
    EXPECT_EQ(evt, sink.Taken.back().Made) << "the sink and the subscriber share the made event";
    ++heard;
  });
  rig.Slot->SetByPayload(7);
  EXPECT_EQ(heard, 1);
  ASSERT_EQ(sink.Taken.size(), 4u);
  EXPECT_NE(sink.Taken.back().Made, nullptr) << "a subscriber needs the event now";
  // Both listeners are locals that die before the rig, so they are removed before its destructor
  // sends the last event.
  rig.Manager().UnsubscribeComponentChanged(subscription);
  rig.Manager().SetChangeSink(nullptr);
  // Made is set in all four entries by now: two were filled in the loop, and the other two arrived
  // as events.
  for (Sink::Entry& entry : sink.Taken) entry.Made->Release();
  EXPECT_EQ(rig.Pool().UsingCount(), rig.Using0);
}

// A pooled component keeps no table of an earlier owner: each change
// reaches the table (and the sink) of the entity it is attached to now,
// whether it is given as an event or by its payload.
TEST(EntityModel, AReusedComponentReportsToItsCurrentEntity) {
  // Reads a value and gives the event back at once, so no list of events has to be released later.
  // It expects level events, because it reads UnitLevel without looking at the type.
  struct Sink final : IComponentChangeSink {
    void TakeComponentChange(ComponentId, EventUnion* evt) override {
      Values.push_back(evt->UnitLevel().Value());
      evt->Release();
    }
    PendingChangeEvent& AddPendingChange(ComponentId) override {
      Pending.emplace_back();
      return Pending.back();
    }
    std::vector<int32_t> Values;
    std::vector<PendingChangeEvent> Pending;
  };
  TestWorld trusted(WorldType::Trusted);
  PlainEntity* first = new PlainEntity(EntityId(1), trusted);
  PlainEntity* second = new PlainEntity(EntityId(2), trusted);
  Sink firstSink, secondSink;
  first->ChangeableComponents().SetChangeSink(&firstSink);
  second->ChangeableComponents().SetChangeSink(&secondSink);

  Counter* counter = Shared::ObjectPool<Counter>::Allocate();
  // The first entity gets 1 as a payload and 2 as an event, the second 3 and 4 in the same way, so
  // a report that went to the wrong table shows by its number.
  counter->Attach(first);
  counter->SetByPayload(1);
  counter->Set(2);
  counter->Release();
  // The pool may hand out the object just released, which is the case this test is about; the
  // checks hold for another object as well.
  Counter* again = Shared::ObjectPool<Counter>::Allocate();
  again->Attach(second);
  again->SetByPayload(3);
  again->Set(4);

  EXPECT_EQ(firstSink.Pending.size(), 1u);
  EXPECT_EQ(firstSink.Values, std::vector<int32_t>({2}));
  ASSERT_EQ(secondSink.Pending.size(), 1u);
  EXPECT_EQ(secondSink.Values, std::vector<int32_t>({4}));
  // The payload was kept without an event, so the event made from it belongs to the test and is
  // released below.
  EventUnion* made = secondSink.Pending[0].Make();
  EXPECT_EQ(made->UnitLevel().Value(), 3);
  made->Release();
  // The second entity's table marked the slot; the first one's was emptied.
  const int32_t clears = again->Clears;
  second->ChangeableComponents().ClearChangedComponents();
  EXPECT_EQ(again->Clears, clears + 1);

  again->Release();
  for (PlainEntity* entity : {first, second}) {
    // Detached before the entity is marked: the mark sends an event of the core component, and
    // this sink would read it as a level.
    entity->ChangeableComponents().SetChangeSink(nullptr);
    entity->CoreComponent().MarkAsDestroyed();
    entity->Release();
  }
}

// Follows two counters of one entity, of which one changes, through processing without a clearing
// and again after one.
TEST(EntityModel, ProcessingTellsChangedComponentsOnceAndClearingResets) {
  TestWorld trusted(WorldType::Trusted);
  PlainEntity* entity = new PlainEntity(EntityId(1), trusted);
  Counter* a = Shared::ObjectPool<Counter>::Allocate();
  Counter* b = Shared::ObjectPool<Counter>::Allocate();
  a->Attach(entity);
  b->Attach(entity);
  Listener la;
  Listener lb;
  a->SetOnChangeCallback(&la);
  b->SetOnChangeCallback(&lb);
  int32_t beforeB = 0;
  // This handler belongs to the processing pass and not to the change: it runs although b itself
  // is left alone.
  b->OnBeforeProcessChangeFlag.Add([&] { ++beforeB; });
  auto& manager = entity->ChangeableComponents();
  // Attaching has marked both counters. Without this clearing the first processing would tell b's
  // listener as well.
  manager.ClearChangedComponents();
  EXPECT_EQ(a->Clears, 1);

  a->Set(1);
  manager.ProcessChangedComponents();
  manager.ProcessChangedComponents();
  // Processing leaves the marks in place, so one change seen by two passes gives two calls. It
  // takes a clearing to end that.
  EXPECT_EQ(la.Refreshes, 2) << "told again without a clear in between";
  EXPECT_EQ(lb.Refreshes, 0);
  EXPECT_EQ(beforeB, 2) << "before-processing runs for unchanged components too";
  manager.ClearChangedComponents();
  manager.ProcessChangedComponents();
  EXPECT_EQ(la.Refreshes, 2);
  // Once for the attachment and once for the change; two processings in between add nothing.
  EXPECT_EQ(a->Clears, 2);

  a->Release();
  b->Release();
  entity->CoreComponent().MarkAsDestroyed();
  entity->Release();
}

// Clearing visits the components marked since the last clearing, however
// they were marked, and leaves the others alone.
TEST(EntityModel, ClearingVisitsOnlyTheComponentsMarkedSinceTheLastClearing) {
  TestWorld trusted(WorldType::Trusted);
  PlainEntity* entity = new PlainEntity(EntityId(1), trusted);
  std::vector<Counter*> counters;
  for (int32_t i = 0; i < 4; ++i) {
    counters.push_back(Shared::ObjectPool<Counter>::Allocate());
    counters.back()->Attach(entity);
  }
  auto& manager = entity->ChangeableComponents();
  // A snapshot of the counts in the order of `counters`. It reads the vector anew each time, so
  // replacing an entry changes what is counted.
  auto clears = [&] {
    std::vector<int32_t> out;
    for (Counter* c : counters) out.push_back(c->Clears);
    return out;
  };
  manager.ClearChangedComponents();
  EXPECT_EQ(clears(), (std::vector<int32_t>{1, 1, 1, 1})) << "attached components count as changed";
  manager.ClearChangedComponents();
  EXPECT_EQ(clears(), (std::vector<int32_t>{1, 1, 1, 1})) << "nothing changed since";

  // Ways to mark a component. ApplyChangeEvent takes the event it is given and releases it, so the
  // last case leaves nothing to clean up.
  struct Case {
    const char* name;
    std::function<void(Counter&)> change;
  };
  const Case cases[] = {
      {"an event", [](Counter& c) { c.Set(4); }},
      {"an outside change", [](Counter& c) { c.ExternalChange(); }},
      {"an applied event",
       [](Counter& c) { c.ApplyChangeEvent(EventUnion::ConstructUnitLevel(Shared::Union::Int(6))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> before = clears();
    c.change(*counters[2]);
    EXPECT_TRUE(counters[2]->IsChanged());
    manager.ClearChangedComponents();
    std::vector<int32_t> expected = before;
    // The expected counts are the old ones with the third raised by one, which also proves that
    // the three neighbours were not visited.
    expected[2] += 1;
    EXPECT_EQ(clears(), expected);
    EXPECT_FALSE(counters[2]->IsChanged());
  }

  // A component that leaves takes its mark along; the next one in its slot
  // is marked as it comes.
  counters[1]->Set(2);
  counters[1]->Release();
  Counter* again = Shared::ObjectPool<Counter>::Allocate();
  again->Attach(entity);
  // The old pointer was given back to the pool, so the entry has to be replaced before the counts
  // are read again.
  counters[1] = again;
  // The pool may hand the same object back: count from here.
  const std::vector<int32_t> before = clears();
  manager.ClearChangedComponents();
  // One more for the newcomer, from its attachment. The change made by the counter that left does
  // not add a second one.
  EXPECT_EQ(clears(), (std::vector<int32_t>{before[0], before[1] + 1, before[2], before[3]}));

  for (Counter* c : counters) c->Release();
  entity->CoreComponent().MarkAsDestroyed();
  entity->Release();
}

// Writes two counters of which one is locked and reads the bytes into an entity with the same
// layout.
TEST(EntityModel, FullStateSkipsLockedComponentsWithoutFraming) {
  TwoWorlds worlds(EntityId(1), EntityId(1));
  PlainEntity* writer = worlds.Master;
  PlainEntity* reader = worlds.Slave;
  Counter* w1 = Shared::ObjectPool<Counter>::Allocate();
  Counter* w2 = Shared::ObjectPool<Counter>::Allocate();
  Counter* r1 = Shared::ObjectPool<Counter>::Allocate();
  Counter* r2 = Shared::ObjectPool<Counter>::Allocate();
  w1->Attach(writer);
  w2->Attach(writer);
  r1->Attach(reader);
  r2->Attach(reader);
  // Set directly, without an event, as the full state alone is tested here.
  w1->Value = 0x11;
  w2->Value = 0x22;
  // Locked on both sides alike. The stream has no mark for a component that was left out, so a
  // reader that did not skip the same one would take the following bytes for it.
  w2->Locked = true;
  r2->Locked = true;
  const auto bytes = PlainWritten([&](Serializer::IBinarySerializer& s) { writer->ChangeableComponents().SerializeFull(s); });
  // One byte 00 for the core's destroyed flag, then 11 00 00 00 for the counter with 0x11, low
  // byte first. Nothing stands for 0x22.
  EXPECT_EQ(Hex(bytes), "0011000000") << "core flag, then the one open counter";
  Reader in(bytes, false);
  // The attachments have marked the counters, so the marks are cleared first. Then IsChanged after
  // reading shows that reading itself marks a component.
  reader->ChangeableComponents().ClearChangedComponents();
  reader->ChangeableComponents().DeserializeFull(*in);
  EXPECT_EQ(r1->Value, 0x11);
  EXPECT_EQ(r2->Value, 0);
  EXPECT_TRUE(r1->IsChanged());
  for (Counter* c : {w1, w2, r1, r2}) c->Release();
}

// Applies an event to a component that refuses it, to an id without a component, and to one that
// accepts it. In the first two cases the pool count shows that the event came back.
TEST(EntityModel, ApplyingAnEventAlwaysReleasesIt) {
  Testing::LogCapture log;
  TestWorld client(WorldType::Untrusted);
  PlainEntity* entity = new PlainEntity(EntityId(9), client);
  auto& pool = Shared::ObjectPool<EventUnion::C_UnitSpeed>::Current();
  const int32_t using0 = pool.UsingCount();
  entity->CoreComponent().ApplyChangeEvent(EventUnion::ConstructUnitSpeed(Shared::Union::Float(1)));
  EXPECT_EQ(pool.UsingCount(), using0);
  EXPECT_EQ(log.Texts().back(), "Failed to apply event: Shared::Battle::Common::EntityCoreComponent");
  // The id 30 lies beyond the 24 slots: the manager finds no component, returns false, and still
  // releases the event.
  EXPECT_FALSE(entity->ChangeableComponents().ApplyChangeEvent(EventUnion::ConstructUnitSpeed(Shared::Union::Float(1)),
                                                               ComponentId(30)));
  EXPECT_EQ(pool.UsingCount(), using0);
  EXPECT_TRUE(entity->ChangeableComponents().ApplyChangeEvent(EventUnion::ConstructEntityCore(Shared::Union::Bool(true)),
                                                              ComponentId(0)));
  EXPECT_TRUE(entity->CoreComponent().IsReadyForDestroy());
  // No MarkAsDestroyed before the release this time, as the applied event has already set the
  // flag.
  entity->Release();
}

TEST(EntityModel, MarkAsDestroyedSendsOnce) {
  Testing::LogCapture log;
  TestWorld trusted(WorldType::Trusted);
  PlainEntity* entity = new PlainEntity(EntityId(1), trusted);
  int32_t events = 0;
  // There is no sink, so the subscriber owns the event and releases it. The subscription may stay,
  // since the counter it captures is still there when the entity is released.
  entity->ChangeableComponents().SubscribeComponentChanged([&](ComponentId, EventUnion* evt) {
    EXPECT_TRUE(evt->EntityCore().Value());
    ++events;
    evt->Release();
  });
  EXPECT_FALSE(entity->CoreComponent().IsReadyForDestroy());
  entity->CoreComponent().MarkAsDestroyed();
  entity->CoreComponent().MarkAsDestroyed();
  EXPECT_EQ(events, 1);
  // The repeated call leaves one line in the log and sends nothing, so a listener hears of the
  // destruction once.
  EXPECT_EQ(log.Texts().size(), 1u) << "the second call asserts";
  entity->Release();
}

// Sends a state that just fits into a block and one that is a byte too long.
TEST(EntityModel, WholeStateBlocksUpToSeventyNineBytes) {
  Testing::LogCapture log;
  TwoWorlds worlds(EntityId(1), EntityId(1));
  PlainEntity* sender = worlds.Master;
  PlainEntity* receiver = worlds.Slave;
  Blob* out = Shared::ObjectPool<Blob>::Allocate();
  Blob* in = Shared::ObjectPool<Blob>::Allocate();
  out->Attach(sender);
  in->Attach(receiver);
  std::vector<EventUnion*> sent;
  const auto subscription = sender->ChangeableComponents().SubscribeComponentChanged(
      [&](ComponentId, EventUnion* evt) { sent.push_back(evt); });

  out->Change(79);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->BattleItemsTmp().Length(), 79);
  // Blob writes no length, so the receiver is brought to the sender's size first. The zeros make
  // sure that the equal bytes checked below came from the block.
  in->Bytes.assign(79, 0);
  // The call releases the event, so the pointer in `sent` must not be used or released after it.
  in->ApplyChangeEvent(sent[0]);
  EXPECT_EQ(in->Bytes, out->Bytes);
  EXPECT_TRUE(log.Texts().empty());

  // One byte over the limit: the overflow is logged with the component and its size, and the event
  // is still sent, with a null block.
  out->Change(80);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(log.Texts().back().rfind("OVERFLOWN ", 0), 0u);
  EXPECT_NE(log.Texts().back().find("Blob 80"), std::string::npos);
  EXPECT_TRUE(sent[1]->BattleItemsTmp().IsNull());
  in->ApplyChangeEvent(sent[1]);
  // The receiver keeps the 79 bytes of the earlier block, although the sender now holds 80.
  EXPECT_EQ(in->Bytes.size(), 79u) << "an empty block changes nothing";
  // `sent` dies before the two worlds, whose destructor marks the sender as destroyed and would
  // call the lambda again.
  sender->ChangeableComponents().UnsubscribeComponentChanged(subscription);

  out->Release();
  in->Release();
}

// ---------------------------------------------------------------------------

struct Repositories : ::testing::Test {
  // Gives the source the data of the ids 1, 2 and 3. No unit is built yet, so Side.Units starts
  // empty and a test constructs those it needs.
  Repositories() {
    EnsureBattleModels();
    for (int32_t i = 1; i <= 3; ++i) Add(EntityId(i));
  }
  void Add(EntityId id) {
    UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Minion, 1, 0);
    Side.Source.Construct(id, *data, Side.World);
    // The test's own hold on the static data ends here, whether the source took the id or refused
    // it as a duplicate.
    data->Release();
  }
  std::vector<EntityId> SourceIds() const {
    std::vector<EntityId> ids;
    for (UnitData* d : Side.Source.All()) ids.push_back(d->Id());
    return ids;
  }
  std::vector<EntityId> RepositoryIds() const {
    std::vector<EntityId> ids;
    for (TestUnit* u : Side.Units.All()) ids.push_back(u->Id());
    return ids;
  }

  // Declared before Side, so it is capturing when the world side is built and until after it is
  // gone.
  Testing::LogCapture Log;
  WorldSide Side{WorldType::Trusted};
};

TEST_F(Repositories, RemovalSwapsInTheRepositoryAndKeepsOrderInTheSource) {
  for (int32_t i = 1; i <= 3; ++i) ASSERT_NE(Side.Units.Construct(EntityId(i)), nullptr);
  Side.Units.Find(EntityId(1))->Data()->CoreComponent().MarkAsDestroyed();
  Side.Units.ClearDestroyed(false);
  // The last unit moves into the gap: with 1 gone from {1, 2, 3}, 3 takes its place and the order
  // is {3, 2}. Code that walks All() must not count on the order of construction after a removal.
  EXPECT_EQ(RepositoryIds(), (std::vector<EntityId>{EntityId(3), EntityId(2)}));
  EXPECT_EQ(SourceIds(), (std::vector<EntityId>{EntityId(1), EntityId(2), EntityId(3)})) << "data kept";
  // The flag is true for a removal by ClearDestroyed and false for ClearAll.
  EXPECT_EQ(Side.Units.BeforeRemove, (std::vector<std::pair<EntityId, bool>>{{EntityId(1), true}}));
  Side.Source.Remove(EntityId(1));
  // The source closes the gap by moving the rest up, so {1, 2, 3} becomes {2, 3} in the old order.
  EXPECT_EQ(SourceIds(), (std::vector<EntityId>{EntityId(2), EntityId(3)}));

  Side.Units.Find(EntityId(2))->Data()->CoreComponent().MarkAsDestroyed();
  Side.Units.ClearDestroyed(true);
  EXPECT_EQ(SourceIds(), (std::vector<EntityId>{EntityId(3)})) << "data removed with the object";
}

TEST_F(Repositories, SourceClearAllMarksWhatIsNotMarkedYet) {
  // Marked before the subscriptions below exist, so its event is not counted.
  Side.Source.FindDataObject(EntityId(2))->CoreComponent().MarkAsDestroyed();
  int32_t events = 0;
  for (UnitData* d : Side.Source.All()) {
    d->ChangeableComponents().SubscribeComponentChanged([&](ComponentId, EventUnion* evt) {
      ++events;
      evt->Release();
    });
  }
  int32_t removed = 0;
  Side.Source.SubscribeOnBeforeRemove([&](IUnitData*) { ++removed; });
  Side.Source.ClearAll();
  // The ids 1 and 3 are marked by ClearAll and send an event; 2 had its mark and sends none. The
  // removal callback runs for the three of them.
  EXPECT_EQ(events, 2);
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(Side.Source.Count(), 0);
}

// At battle end every object goes without change notification and the data
// stays with the source until the source is cleared itself.
TEST_F(Repositories, ClearAllAtBattleEndKeepsTheData) {
  for (int32_t i = 1; i <= 3; ++i) ASSERT_NE(Side.Units.Construct(EntityId(i)), nullptr);
  EXPECT_EQ(Side.Units.Construct(EntityId(2)), nullptr) << "an id the repository holds";
  EXPECT_EQ(Log.Texts().back(), "Assertion failed: Entity 2 is in the repository already");
  EXPECT_EQ(Side.Units.Count(), 3);
  // Removing an id the repository does not hold gives null.
  EXPECT_EQ(Side.Units.Remove(EntityId(9), true), nullptr);
  Side.Units.ClearAll();
  EXPECT_EQ(Side.Units.Count(), 0);
  EXPECT_EQ(Side.Units.Find(EntityId(1)), nullptr);
  // Told in the order of construction, with the flag false, so a listener can tell the end of a
  // battle from the removal of a single unit.
  EXPECT_EQ(Side.Units.BeforeRemove, (std::vector<std::pair<EntityId, bool>>{
                                         {EntityId(1), false}, {EntityId(2), false}, {EntityId(3), false}}));
  EXPECT_EQ(SourceIds(), (std::vector<EntityId>{EntityId(1), EntityId(2), EntityId(3)}));
  Side.Source.ClearAll();
  EXPECT_EQ(Side.Source.Count(), 0);
}

// Ids a battle counts up from small numbers, and any other: negative, far
// past the flat part, the invalid id. Each is found, refused a second time,
// and gone once removed, in the source and in the repository alike.
TEST_F(Repositories, EveryKindOfIdIsFoundOnceAndForgottenOnRemoval) {
  const EntityId ids[] = {EntityId(0), EntityId(70), EntityId(-5), EntityId(300000), EntityId(2000000000),
                          EntityId(-2000000000)};
  // Each id goes through the same steps: unknown, added, found, refused the second time, and then
  // held by a unit as well. The ids stay in place while the next ones are added.
  for (const EntityId id : ids) {
    SCOPED_TRACE(id.ToString());
    EXPECT_EQ(Side.Source.FindDataObject(id), nullptr);
    Add(id);
    UnitData* data = Side.Source.FindDataObject(id);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Id(), id);
    Add(id);
    EXPECT_EQ(Log.Texts().back(), "Assertion failed: UnitData " + id.ToString() + " allredy exist");
    EXPECT_EQ(Side.Source.FindDataObject(id), data) << "the first one stays";
    TestUnit* unit = Side.Units.Construct(id);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Side.Units.Find(id), unit);
  }
  EXPECT_EQ(Side.Source.FindDataObject(EntityId::Invalid), nullptr);
  // Neighbours of the ids 70 and 300000 that were not added: a lookup must not answer with the
  // entry next to it.
  EXPECT_EQ(Side.Units.Find(EntityId(71)), nullptr);
  EXPECT_EQ(Side.Units.Find(EntityId(300001)), nullptr);
  for (const EntityId id : ids) {
    SCOPED_TRACE(id.ToString());
    Side.Units.Find(id)->Data()->CoreComponent().MarkAsDestroyed();
    // With true the source loses the data together with the unit, so both lookups below have to
    // come back empty.
    Side.Units.ClearDestroyed(true);
    EXPECT_EQ(Side.Units.Find(id), nullptr);
    EXPECT_EQ(Side.Source.FindDataObject(id), nullptr);
  }
  // The fixture's own three had data but no unit, so ClearDestroyed passed them by, and their
  // order is unchanged.
  EXPECT_EQ(SourceIds(), (std::vector<EntityId>{EntityId(1), EntityId(2), EntityId(3)}));
  Add(EntityId(70));
  EXPECT_NE(Side.Source.FindDataObject(EntityId(70)), nullptr) << "a removed id may come back";
}

TEST_F(Repositories, ConstructReusesSourceDataAndRefusesADuplicate) {
  int32_t added = 0;
  Side.Source.SubscribeOnAdded([&](IUnitData*) { ++added; });
  TestUnit* unit = Side.Units.Construct(EntityId(2));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Data(), Side.Source.FindDataObject(EntityId(2)));
  // The unit was built on the data the source already had, so the source had nothing to add; the
  // repository reports its own addition in Added.
  EXPECT_EQ(added, 0);
  EXPECT_EQ(Side.Units.Added, (std::vector<EntityId>{EntityId(2)}));
  EXPECT_EQ(Side.Units.Construct(EntityId(7)), nullptr) << "no data and none to build";

  UnitData* first = Side.Source.FindDataObject(EntityId(3));
  Add(EntityId(3));
  // The refused Add leaves the first object in place, so pointers to it that others hold stay
  // good.
  EXPECT_EQ(Side.Source.FindDataObject(EntityId(3)), first);
  EXPECT_EQ(Log.Texts().back(), "Assertion failed: UnitData 3 allredy exist");
}

}  // namespace
