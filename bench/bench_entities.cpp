// The change events of the entity model against cereal's binary archive
// writing and reading the same payloads as one std::variant: events per
// second both ways ("Events/..."), and one tick of a battle of 100 units
// ("Tick100/..."): the trusted units change, their events are gathered in
// one update message, which is written, read back through the battle model
// factory and applied to the client's units; cereal builds, writes, reads
// and applies the same records as (entity, component, variant) triples.
// Reports bytes per tick, heap allocations per event and, at the end, the
// time ratio of each case to cereal (below 1 is faster). Before timing, each
// side's events must read back as written (ours written again give the same
// bytes, cereal's compare equal), and after a tick every client unit must
// hold the health, shield and speed the tick sent, on both sides.

#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/variant.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <streambuf>
#include <variant>
#include <vector>

#include "bench/BenchSupport.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/units/UnitData.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/ModelRef.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/TestWorld.h"
#include "bench/CerealRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace TrustedTestNames;
using namespace Shared::Battle::Common::ComponentEvents;
using Geom2d::Rotation;

// Units are numbered from 0 in the loops, but their entity ids run from 1 to 100; each conversion
// between the two adds or subtracts one.
constexpr int32_t UNITS = 100;

// ---- the same payloads for cereal --------------------------------------

struct CPosition {
  // Floats are compared exactly here. That works for the read-back check because the binary
  // archive copies their bytes unchanged and the mix holds no NaN.
  bool operator==(const CPosition&) const = default;
  float x = 0, y = 0, angle = 0, external = 0;
  bool drop = false;
  uint8_t collision = 0;
  template <class A>
  void serialize(A& ar) {
    ar(x, y, angle, external, drop, collision);
  }
};
struct CHealth {
  bool operator==(const CHealth&) const = default;
  int32_t health = 0, maxHealth = 0, shield = 0;
  template <class A>
  void serialize(A& ar) {
    ar(health, maxHealth, shield);
  }
};
struct CSpeed {
  bool operator==(const CSpeed&) const = default;
  float value = 0;
  template <class A>
  void serialize(A& ar) {
    ar(value);
  }
};
struct CAnimation {
  bool operator==(const CAnimation&) const = default;
  float speed = 1;
  int32_t strongStart = 0;
  uint8_t animation = 0, death = 0, moveFlags = 0, state = 0;
  template <class A>
  void serialize(A& ar) {
    ar(speed, strongStart, animation, death, moveFlags, state);
  }
};
struct CAggro {
  bool operator==(const CAggro&) const = default;
  int32_t target = -1;
  float radius = 0;
  bool clearVisible = false, clearTargets = false;
  template <class A>
  void serialize(A& ar) {
    ar(target, radius, clearVisible, clearTargets);
  }
};
struct CParams {
  bool operator==(const CParams&) const = default;
  uint16_t word = 0;
  int32_t noCastTill = 0;
  template <class A>
  void serialize(A& ar) {
    ar(word, noCastTill);
  }
};
using CEvent = std::variant<CPosition, CHealth, CSpeed, CAnimation, CAggro, CParams>;

// The entity is the 1-based unit id. The component number is carried for its cost on the wire
// only: applying a record picks the target member by the variant's alternative, not by this
// number.
struct CRecord {
  int32_t entity = 0;
  int32_t component = 0;
  CEvent event;
  template <class A>
  void serialize(A& ar) {
    ar(entity, component, event);
  }
};

// One unit's state on cereal's client side: where its records land.
struct CUnitState {
  CPosition position;
  CHealth health;
  CSpeed speed;
  CAnimation animation;
  CAggro aggro;
  CParams params;
  // Overwrites the whole matching member, so when several records of one kind reach a unit, the
  // last one stands.
  void Apply(const CEvent& evt) {
    std::visit(
        [this](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          // The test must be made at compile time: the lambda is instantiated once per
          // alternative, and the five assignments from a different payload type would not compile
          // if they were kept.
          if constexpr (std::is_same_v<T, CPosition>) position = e;
          if constexpr (std::is_same_v<T, CHealth>) health = e;
          if constexpr (std::is_same_v<T, CSpeed>) speed = e;
          if constexpr (std::is_same_v<T, CAnimation>) animation = e;
          if constexpr (std::is_same_v<T, CAggro>) aggro = e;
          if constexpr (std::is_same_v<T, CParams>) params = e;
        },
        evt);
  }
};

using BenchSupport::MemoryInBuf;
using BenchSupport::VectorOutBuf;

// ---- the mix of one tick: six events per unit ---------------------------

constexpr int32_t KINDS = 6;

// Here i is the index of the event, not of the unit: i % 6 picks the kind and i / 6 is the unit.
// The caller owns the returned event and must release it or hand it to a message. The values must
// stay in step with CerealEvent, which the checks use as the expected result.
EventUnion* OurEvent(int32_t i, int32_t tick) {
  // Multiples of a quarter are exact in a float at these sizes, so the speed can later be compared
  // with plain equality.
  const float f = float(i + tick) * 0.25f;
  switch (i % KINDS) {
    case 0:
      return EventUnion::ConstructUnitPosition(
          {Vector(f, -f), Rotation(0.5f), 0.25f, false, MoveCollisionType::WithCollisions});
    case 1:
      // Health depends on i but not on the tick, so each tick sends a unit the same figures again.
      // Event 1 carries 399, 500 and 1; event 595, the last of this kind, carries -195, 500 and 0,
      // so negative health has to survive the trip as well.
      return EventUnion::ConstructUnitHealth({400 - i, 500, i % 7});
    case 2:
      return EventUnion::ConstructUnitSpeed(Shared::Union::Float(4.0f + f));
    case 3: {
      UnitAnimationStateChangeEvent anim;
      anim.SetAnimState(AnimState::StrongAnim, uint8_t(i % 5), 1.5f, Time(tick));
      return EventUnion::ConstructUnitAnimationStateCore(anim);
    }
    case 4:
      return EventUnion::ConstructAggroUpdate({EntityId(i + 1), 6.5f + f, false, false});
    default: {
      UnitParamSetChangeEvents params;
      params.Flags = 1u << UnitParamSetChangeEvents::NO_CAST_BIT;
      params.NoCastTillTime = Time(900 + tick);
      return EventUnion::ConstructUnitParamSet(params);
    }
  }
}

// Depends on nothing but its two arguments, so a check can call it again to learn what was sent
// instead of storing the events.
CEvent CerealEvent(int32_t i, int32_t tick) {
  const float f = float(i + tick) * 0.25f;
  switch (i % KINDS) {
    case 0:
      return CPosition{f, -f, 0.5f, 0.25f, false, 0};
    case 1:
      return CHealth{400 - i, 500, i % 7};
    case 2:
      return CSpeed{4.0f + f};
    case 3:
      // The values follow the member order of the struct: speed, start time, animation, death,
      // move flags, state. Reordering the members would change their meaning here without an error
      // for most of them.
      return CAnimation{1.5f, tick, uint8_t(i % 5), 0, 0, 2};
    case 4:
      return CAggro{i + 1, 6.5f + f, false, false};
    default:
      return CParams{uint16_t(1u << 2), 900 + tick};
  }
}

constexpr int32_t EVENTS = UNITS * KINDS;

// Our events, read back from their bytes and written again, give the same
// bytes.
bool OursReadBack() {
  // Comparing bytes needs no equality on the event types: a field lost in reading would come back
  // with another value and change the second output, provided that value differs from the one
  // written.
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  for (int32_t i = 0; i < EVENTS; ++i) {
    EventUnionHolder evt(OurEvent(i, 0));
    evt->WriteTo(writer);
  }
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader;
  reader.Reader.Reset(bytes, 0, -1);
  Serializer::DataWriter again(Serializer::TrivialFactory::Instance());
  for (int32_t i = 0; i < EVENTS; ++i) {
    EventUnion* evt = EventUnion::ReadFrom(reader);
    // Nothing has to be released on this path, as there is no event; each event that was read is
    // released below, after it has been written again.
    if (evt == nullptr) return false;
    evt->WriteTo(again);
    evt->Release();
  }
  return again.ToArray() == bytes;
}

// Cereal's events read back equal to what was written.
bool CerealReadsBack() {
  VectorOutBuf buf;
  {
    // The archive lives in its own block so that it is destroyed, and its output complete, before
    // the bytes are read.
    std::ostream out(&buf);
    cereal::BinaryOutputArchive archive(out);
    for (int32_t i = 0; i < EVENTS; ++i) {
      CEvent evt = CerealEvent(i, 0);
      archive(evt);
    }
  }
  MemoryInBuf in;
  in.Reset(buf.data);
  std::istream stream(&in);
  cereal::BinaryInputArchive archive(stream);
  for (int32_t i = 0; i < EVENTS; ++i) {
    CEvent evt;
    archive(evt);
    if (!(evt == CerealEvent(i, 0))) return false;
  }
  return true;
}

bool CheckEvents(benchmark::State& state) {
  // The library may call a benchmark function several times while it settles on an iteration
  // count. The static keeps the answer of the first call, so the check runs once for all four
  // event cases.
  static const bool same = OursReadBack() && CerealReadsBack();
  return BenchSupport::Check(state, same, "events read back differ from those written");
}

void EventsWriteOurs(benchmark::State& state) {
  if (!CheckEvents(state)) return;
  std::vector<EventUnion*> events;
  // The events are built once and stay owned by this vector until the release at the end, so the
  // timed loop measures writing alone.
  for (int32_t i = 0; i < EVENTS; ++i) events.push_back(OurEvent(i, 0));
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  // A first pass lets the buffer grow to the size of all 600 events before allocations are
  // counted.
  for (EventUnion* evt : events) evt->WriteTo(writer);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    writer.Reset();
    for (EventUnion* evt : events) evt->WriteTo(writer);
    benchmark::DoNotOptimize(writer.Writer.BufferUnsafe().data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * EVENTS);
  state.counters["allocs/event"] =
      double(BenchSupport::Allocations() - before) / double(state.iterations() * EVENTS);
  // The writer is reset at the start of each round, so after the loop it holds exactly one round,
  // and the result is the mean over the six kinds.
  state.counters["bytes/event"] = double(writer.ByteSize()) / EVENTS;
  for (EventUnion* evt : events) evt->Release();
}

void EventsReadOurs(benchmark::State& state) {
  if (!CheckEvents(state)) return;
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  for (int32_t i = 0; i < EVENTS; ++i) {
    EventUnionHolder evt(OurEvent(i, 0));
    evt->WriteTo(writer);
  }
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader;
  // Warm the pools of every tag in the mix.
  reader.Reader.Reset(bytes, 0, -1);
  for (int32_t i = 0; i < EVENTS; ++i) EventUnion::ReadFrom(reader)->Release();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    reader.Reader.Reset(bytes, 0, -1);
    for (int32_t i = 0; i < EVENTS; ++i) {
      EventUnion* evt = EventUnion::ReadFrom(reader);
      benchmark::DoNotOptimize(evt);
      // Releasing at once lets the next read of the same kind take this event again. Holding the
      // events until the end of the round would need a hundred of each kind instead of one.
      evt->Release();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * EVENTS);
  state.counters["allocs/event"] =
      double(BenchSupport::Allocations() - before) / double(state.iterations() * EVENTS);
}

void EventsWriteCereal(benchmark::State& state) {
  if (!CheckEvents(state)) return;
  std::vector<CEvent> events;
  for (int32_t i = 0; i < EVENTS; ++i) events.push_back(CerealEvent(i, 0));
  VectorOutBuf buf;
  std::ostream out(&buf);
  {
    // This untimed pass grows the buffer and gives the size reported below.
    cereal::BinaryOutputArchive archive(out);
    for (CEvent& evt : events) archive(evt);
  }
  const size_t size = buf.data.size();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    buf.Reset();
    cereal::BinaryOutputArchive archive(out);
    for (CEvent& evt : events) archive(evt);
    benchmark::DoNotOptimize(buf.data.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * EVENTS);
  state.counters["allocs/event"] =
      double(BenchSupport::Allocations() - before) / double(state.iterations() * EVENTS);
  // Cereal writes a variant as a four-byte index followed by the payload. The six payloads take
  // 18, 12, 4, 12, 10 and 6 bytes, so six events take 62 + 24 = 86 bytes, about 14.3 each.
  state.counters["bytes/event"] = double(size) / EVENTS;
}

void EventsReadCereal(benchmark::State& state) {
  if (!CheckEvents(state)) return;
  VectorOutBuf buf;
  {
    std::ostream out(&buf);
    cereal::BinaryOutputArchive archive(out);
    for (int32_t i = 0; i < EVENTS; ++i) {
      CEvent evt = CerealEvent(i, 0);
      archive(evt);
    }
  }
  MemoryInBuf in;
  std::istream stream(&in);
  // One variant receives every event. Its alternatives hold plain numbers and flags, so switching
  // between them needs no heap memory.
  CEvent target;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    in.Reset(buf.data);
    stream.clear();
    cereal::BinaryInputArchive archive(stream);
    for (int32_t i = 0; i < EVENTS; ++i) {
      archive(target);
      benchmark::DoNotOptimize(target);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * EVENTS);
  state.counters["allocs/event"] =
      double(BenchSupport::Allocations() - before) / double(state.iterations() * EVENTS);
}

// ---- one tick of 100 units through an update message --------------------

using namespace Testing::Battle;

// A trusted and a client world with the same 100 minions; the trusted
// units' events go to the pending message.
class Battle final {
 public:
  // Both worlds get the same units under the same ids, and each client unit then starts from its
  // counterpart's full state, so the change events that follow are applied to an equal base.
  Battle() {
    EnsureBattleModels();
    mClient.RecordUpdated = false;
    for (WorldSide* side : {static_cast<WorldSide*>(&mTrusted), static_cast<WorldSide*>(&mClient)}) {
      side->World.mTopology = &mTopology;
      side->World.mMissionConstants = &mConstants;
    }
    for (int32_t i = 0; i < UNITS; ++i) {
      const EntityId id(i + 1);
      UnitDataStatic* record = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Minion, 8, 0);
      record->ExtraInit(std::vector<uint8_t>{0}, std::nullopt, std::make_shared<PlayerItems>());
      UnitData& master = *mTrusted.Spawn(id, *record)->Data();
      UnitData& slave = *mClient.Spawn(id, *record)->Data();
      // Released only after both spawns, since both worlds build their unit from this record.
      record->Release();
      Serializer::Extensions::Pool::DataWriterWithPool state;
      master.ChangeableComponents().SerializeFull(state);
      Shared::ByteArray* block = state.GetByteData();
      EntitiesUpdateApply::ReadFullState(slave.ChangeableComponents(), block);
      block->Release();
      // Changes left over from spawning and from the full state are cleared on both sides before
      // the subscription, so the first tick starts with none of them pending.
      master.ChangeableComponents().ClearChangedComponents();
      slave.ChangeableComponents().ClearChangedComponents();
      // The callback owns the event it is given: it either passes it on to the pending message or
      // releases it, and must do exactly one of the two. It captures this, so the object has to
      // stay at its address.
      master.ChangeableComponents().SubscribeComponentChanged([this, id](ComponentId component, EventUnion* evt) {
        if (mPending != nullptr) {
          mPending->AddChangeEvent(id, component, evt);
        } else {
          evt->Release();
        }
      });
    }
  }
  ~Battle() {
    // The pointer is normally null here, because ComponentsTick takes it back before sending. It
    // is set to null after the call so that an event raised while the worlds are being destroyed
    // would be released, not added to a freed message.
    Shared::Collectable::Free(mPending);
    mPending = nullptr;
  }

  // One tick from the trusted units' components: every unit moves, takes
  // damage, changes speed, animation, aggro radius and flight time; returns
  // the events sent and the message's bytes.
  int32_t ComponentsTick(int32_t tick, int32_t& bytes) {
    // While this pointer is set, the callbacks subscribed in the constructor gather events into
    // the message; the setters below never touch it directly.
    mPending = EntitiesUpdateMessage::Construct();
    // The remainder keeps positions and speeds bounded however long the run: tick 1250 gives 2.5,
    // and the largest value is 9.99.
    const float f = float(tick % 1000) * 0.01f;
    for (TestUnit* unit : mTrusted.Units.All()) {
      UnitData& d = *unit->Data();
      d.PositionComponent()->SetPosition(Vector(f, -f), Rotation(f), 0.0f, MoveCollisionType::WithCollisions);
      // Alternates between 1000 and 1001, so the value differs from the previous tick's each time.
      d.HealthComponent()->SetMaxHealth(1000 + tick % 2);
      d.SpeedComponent()->SetSpeed(4.0f + f);
      d.AnimationStateComponent()->SetStrongAnimation(uint8_t(1 + tick % 5), 1.5f, Time(tick));
      d.Aggro()->UpdateData(6.0f + f, nullptr, nullptr, EntityId::Invalid);
      d.UnitParametersComponent()->SetToTheSky(Time(900 + tick));
      d.ChangeableComponents().ClearChangedComponents();
    }
    EntitiesUpdateMessage* message = mPending;
    // Detached before sending, so an event raised while the message is written and applied is
    // released by the callback and cannot join a message already on its way.
    mPending = nullptr;
    return Send(message, bytes);
  }

  // The same mix of payloads as cereal's records, built straight into the
  // message from the event pools.
  int32_t EventsTick(int32_t tick, int32_t& bytes) {
    // The unit's slots of position, health, speed, animation state, aggro
    // and parameter set.
    static constexpr int32_t COMPONENT_OF[KINDS] = {1, 6, 7, 15, 9, 5};
    EntitiesUpdateMessage* message = EntitiesUpdateMessage::Construct();
    for (int32_t i = 0; i < EVENTS; ++i) {
      // Event 7 belongs to entity 7 / 6 + 1 = 2 and is of kind 1, health, which goes to slot 6.
      // The message takes over the event, so it is not released here. The units on the mTrusted
      // side are not changed by this path.
      message->AddChangeEvent(EntityId(i / KINDS + 1), ComponentId(COMPONENT_OF[i % KINDS]), OurEvent(i, tick));
    }
    return Send(message, bytes);
  }

 // Whether every client unit holds the health, shield and speed that the
  // events of EventsTick(tick) carried.
  bool ClientHolds(int32_t tick) {
    // For unit 3 at tick 8 the health event is number 19, giving 381, 500 and 5, and the speed
    // event is number 20, giving 4 + 28 * 0.25 = 11. The expected values come from CerealEvent, so
    // this also shows that both sides send the same figures for these two kinds.
    for (int32_t unit = 0; unit < UNITS; ++unit) {
      TestUnit* client = mClient.Units.Find(EntityId(unit + 1));
      if (client == nullptr) return false;
      const CHealth health = std::get<CHealth>(CerealEvent(unit * KINDS + 1, tick));
      const CSpeed speed = std::get<CSpeed>(CerealEvent(unit * KINDS + 2, tick));
      UnitData& d = *client->Data();
      if (d.HealthComponent()->Health() != health.health || d.HealthComponent()->MaxHealth() != health.maxHealth ||
          d.HealthComponent()->Shield() != health.shield || d.SpeedComponent()->Speed() != speed.value) {
        return false;
      }
    }
    return true;
  }

 private:
  // Writes the message (which goes back to its pool), reads it back through
  // the model factory and applies it to the client's units.
  int32_t Send(EntitiesUpdateMessage* message, int32_t& bytes) {
    // Read first, because the message must not be used once the block below has given it back.
    const int32_t events = message->EventsCount();
    mWriter.Reset();
    {
      auto ref = Serializer::ModelRef<LogicMessage>::FromPool(message);
      mWriter.Add(ref);
    }
    // Set before the reader is prepared, since the same variable is also the length of the input.
    bytes = mWriter.ByteSize();
    mReader.Reader.Reset(mWriter.Writer.BufferUnsafe().data(), bytes, 0, bytes);
    {
      Serializer::ModelRef<LogicMessage> read;
      mReader.Add(read);
      // The cast relies on the writer having been given nothing but an EntitiesUpdateMessage;
      // sending another kind of message through here would make it wrong.
      mClient.Apply(static_cast<EntitiesUpdateMessage&>(*read.get()));
    }
    for (WorldSide* side : {static_cast<WorldSide*>(&mTrusted), static_cast<WorldSide*>(&mClient)}) {
      for (TestUnit* unit : side->Units.All()) unit->Data()->PositionComponent()->FinalizeChunk();
    }
    return events;
  }

  // Both worlds point at these two objects. Members are destroyed in reverse order, so they must
  // stay declared before the worlds to outlive them.
  BattleTopology mTopology;
  Common::MissionConstants mConstants;
  WorldSide mTrusted{WorldType::Trusted};
  ClientSide mClient{WorldType::Untrusted};
  EntitiesUpdateMessage* mPending = nullptr;
  // Must stay declared before the writer and the reader, which are constructed with it.
  Serializer::ModelFactory mFactory;
  Serializer::DataWriter mWriter{mFactory};
  Serializer::DataReader mReader{mFactory, nullptr};
};

// The tick method is a template argument, so one body times both ways of filling the message.
// Eight untimed ticks come first, to let pools and buffers fill.
template <int32_t (Battle::*run)(int32_t, int32_t&)>
void TickOurs(benchmark::State& state) {
  Battle battle;
  int32_t bytes = 0;
  int32_t tick = 1;
  for (int32_t warm = 0; warm < 8; ++warm) (battle.*run)(tick++, bytes);
  // Only EventsTick has values known in advance. The warm ticks were 1 to 8 and the counter
  // already stands at 9, so the last one sent is tick - 1. ComponentsTick has no peer and is
  // reported as a floor.
  if (run == &Battle::EventsTick) {
    if (!BenchSupport::Check(state, battle.ClientHolds(tick - 1), "client units differ from what was sent")) return;
  } else {
    BenchSupport::Floor(state);
  }
  int64_t events = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) events += (battle.*run)(tick++, bytes);
  state.SetItemsProcessed(events);
  state.counters["allocs/event"] = double(BenchSupport::Allocations() - before) / double(events);
  // The size of the last message sent, not a mean over the run.
  state.counters["bytes/tick"] = bytes;
  state.counters["events/tick"] = double(events) / double(state.iterations());
}

void TickCereal(benchmark::State& state) {
  std::vector<CUnitState> units(UNITS);
  std::vector<CRecord> records;
  std::vector<CRecord> received;
  VectorOutBuf buf;
  std::ostream out(&buf);
  MemoryInBuf in;
  std::istream stream(&in);
  int32_t tick = 1;
  int64_t events = 0;
  // Does the work of one tick, as EventsTick does on our side: build, write, read, apply. The
  // vectors and the buffer live outside it, so their storage carries over from tick to tick.
  const auto one = [&] {
    records.clear();
    // Each record adds 8 bytes of ids to its event, so a unit takes 86 + 48 = 134 bytes. A hundred
    // units and the vector's eight-byte length make 13408 bytes a tick.
    for (int32_t i = 0; i < EVENTS; ++i) records.push_back(CRecord{i / KINDS + 1, i % KINDS + 1, CerealEvent(i, tick)});
    buf.Reset();
    {
      cereal::BinaryOutputArchive archive(out);
      archive(records);
    }
    in.Reset(buf.data);
    stream.clear();
    {
      cereal::BinaryInputArchive archive(stream);
      archive(received);
    }
    // Entity ids start at 1 and the vector at 0, so entity 100 lands in the last element.
    for (const CRecord& r : received) units[size_t(r.entity - 1)].Apply(r.event);
    ++tick;
    return int32_t(received.size());
  };
  for (int32_t warm = 0; warm < 8; ++warm) one();
  // The counter has moved past the last warm tick, so the expected values are those of tick - 1,
  // as in TickOurs. All the warm ticks' record counts were dropped, so the event total still
  // starts from zero.
  bool holds = true;
  for (int32_t unit = 0; unit < UNITS; ++unit) {
    holds = holds && units[size_t(unit)].health == std::get<CHealth>(CerealEvent(unit * KINDS + 1, tick - 1)) &&
            units[size_t(unit)].speed == std::get<CSpeed>(CerealEvent(unit * KINDS + 2, tick - 1));
  }
  if (!BenchSupport::Check(state, holds, "client units differ from what was sent")) return;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) events += one();
  benchmark::DoNotOptimize(units.data());
  state.SetItemsProcessed(events);
  state.counters["allocs/event"] = double(BenchSupport::Allocations() - before) / double(events);
  state.counters["bytes/tick"] = double(buf.data.size());
  state.counters["events/tick"] = double(events) / double(state.iterations());
}

// Names in a pair may differ only in their ending, as that ending is what main matches on.
BENCHMARK(EventsWriteOurs)->Name("Events/Write/ours");
BENCHMARK(EventsWriteCereal)->Name("Events/Write/cereal");
BENCHMARK(EventsReadOurs)->Name("Events/Read/ours");
BENCHMARK(EventsReadCereal)->Name("Events/Read/cereal");
BENCHMARK(TickOurs<&Battle::EventsTick>)->Name("Tick100/BuildWriteReadApply/ours");
BENCHMARK(TickCereal)->Name("Tick100/BuildWriteReadApply/cereal");
// Not paired: the trusted components' own work on top of the message path.
BENCHMARK(TickOurs<&Battle::ComponentsTick>)->Name("Tick100/ComponentsToComponents");

}  // namespace

int main(int argc, char** argv) {
  // One rule covers all the pairs, because each timed case ends in /ours and its peer in /cereal.
  // The components case has neither ending and so gets no ratio.
  return BenchSupport::RunWithRatios(argc, argv, "Entity change events against cereal", {{"/ours", "/cereal"}});
}
