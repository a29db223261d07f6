// The ability set component on its own: received events and full states
// that are wrong or short, the one-byte counts of its full state, the
// refusal of wrong slot types, and the processing of several slots.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/common/tests/EntitySupport.h"
#include "core/Exceptions.h"
#include "core/tests/AllocationProbe.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

using S = AbilitySlotChangeState;

// Gives each test an empty ability set in an untrusted world of its own, fed through events or
// full states. The log is captured for the whole test, since a refusal often shows only as a
// message there.
struct SetRig : ::testing::Test {
  SetRig() : world(WorldType::Untrusted) { set = AbilitySetComponent::Construct(nullptr, nullptr, world); }
  // The set is released in the destructor's body, before the members are destroyed, so the world
  // it was constructed with is still there at that moment.
  ~SetRig() override { set->Release(); }

  // The tests hand a constructed event over here and do not touch or release it afterwards.
  void Apply(EventUnion* evt) { set->ApplyChangeEvent(evt); }
  // Announces a slot: `id` is its serial id, `slotId` its place within the type. The slot comes
  // into being only after `items` item events have followed.
  static ComponentEvents::AbilitySlotConstructEvent Construct(int16_t id, AbilitySlotType type, int8_t slotId,
                                                              uint8_t items) {
    ComponentEvents::AbilitySlotConstructEvent evt;
    evt.Id = id;
    evt.SlotType = type;
    evt.SlotTypeId = AbilitySlotId(slotId);
    evt.SlotItemsCount = items;
    return evt;
  }
  // An item event names no slot; it counts towards the slot announced last, so the order of the
  // events decides where it goes.
  static EventUnion* Item(int32_t abilityId) {
    ComponentEvents::AbilitySlotItemConstructEvent evt;
    evt.AbilityId = abilityId;
    return EventUnion::ConstructAbilitySlotItemConstruct(evt);
  }
  // Looks for a part of a line anywhere in the captured log, so a message can be checked long
  // after the call that caused it.
  bool Logged(const std::string& part) const {
    for (const auto& line : log.Lines()) {
      if (line.Text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  Testing::LogCapture log;
  Testing::Battle::TestWorld world;
  AbilitySetComponent* set = nullptr;
};

TEST_F(SetRig, StrayAndWrongEventsChangeNothingAndLeakNothing) {
  Apply(Item(3));  // no slot announced
  ComponentEvents::AbilitySlotStateEvent state;
  state.SlotType = AbilitySlotType::Active;
  state.SlotTypeId = AbilitySlotId(4);
  Apply(EventUnion::ConstructAbilitySlotState(state));  // no such slot
  ComponentEvents::AbilitySlotRemoveEvent remove;
  remove.Id = 9;
  Apply(EventUnion::ConstructAbilitySlotRemove(remove));  // no such slot
  EXPECT_EQ(set->SlotsCount(), 0);

  // A slot of a wrong type is refused once its items are in.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(1, AbilitySlotType(7), 0, 1)));
  // This item completes the announced count of one, and only then is the type 7 looked at and
  // refused.
  Apply(Item(3));
  EXPECT_EQ(set->SlotsCount(), 0);
  EXPECT_TRUE(Logged("Wrong ability slot type 7 from [id=-1, descId=-1]"));
  state.SlotType = AbilitySlotType(6);
  // A state for a type that does not exist must pass without raising.
  Apply(EventUnion::ConstructAbilitySlotState(state));

  // An unfinished slot is dropped by the next announcement; items beyond
  // the count are ignored.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(2, AbilitySlotType::Active, 1, 2)));
  Apply(Item(5));
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(3, AbilitySlotType::Active, 1, 1)));
  Apply(Item(6));
  Apply(Item(7));
  ASSERT_EQ(set->SlotsCount(), 1);
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->AbilityId(), 6);
  // The same serial id again changes nothing; a new one re-initialises.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(3, AbilitySlotType::Active, 1, 1)));
  // The set already holds serial id 3 at this place, so ability 8 is not taken over. Announced
  // under serial id 4, the same place and the same item do replace ability 6.
  Apply(Item(8));
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->AbilityId(), 6);
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(4, AbilitySlotType::Active, 1, 1)));
  Apply(Item(8));
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->AbilityId(), 8);
  // A slot without items never becomes one.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(5, AbilitySlotType::Active, 2, 0)));
  // With a count of 0 there is nothing to complete, so this item has no slot to join.
  Apply(Item(9));
  EXPECT_EQ(set->SlotsCount(), 1);
  // Removal goes by serial id, not by place: 4 is the id under which the slot at place 1 was last
  // accepted.
  remove.Id = 4;
  Apply(EventUnion::ConstructAbilitySlotRemove(remove));
  EXPECT_EQ(set->SlotsCount(), 0);
}

// ReadWriteFull works in both directions: given a writer, as here, it stores the set's state;
// given a reader, it takes the state over. The bytes are a copy and stay valid when the set
// changes or is released.
std::vector<uint8_t> FullStateOf(AbilitySetComponent& set) {
  return PlainWritten([&](Serializer::IBinarySerializer& w) { set.ReadWriteFull(w); });
}

TEST_F(SetRig, BadFullStatesAreRefusedWithoutLeaks) {
  // A second set produces the bytes, so `set` is still empty when the cut states are tried on it.
  AbilitySetComponent* source = AbilitySetComponent::Construct(nullptr, nullptr, world);
  source->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(0), false, 4, 2, DeltaTime(100), DeltaTime(), false,
                         false, true, 0, 0, false);
  source->SetSlotAbility(4, AbilitySlotType::SummonersPower, AbilitySlotId(1), false, 0, 0, DeltaTime(), DeltaTime(),
                         false, false, false, 0, 0, false);
  // From here on the look-up of active slot 3 gives slot 0; the replacement is stored with its end
  // time, 500.
  source->ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(0), AbilitySlotId(3), Time(500));
  const std::vector<uint8_t> bytes = FullStateOf(*source);
  source->Release();
  // The state opens with two counts of one byte each: 2 slots, then 3 state entries, made up of
  // two slot states and one replacement. The bytes copied by hand below rely on this layout.
  ASSERT_EQ(bytes[0], 2);
  ASSERT_EQ(bytes[1], 3);
  // Every cut raises from the reader and leaves no pooled object behind.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    Reader reader(part, false);
    EXPECT_ANY_THROW(set->ReadWriteFull(*reader)) << cut;
  }
  Reader reader(bytes, false);
  set->ReadWriteFull(*reader);
  EXPECT_EQ(set->SlotsCount(), 2);
  Time till;
  EXPECT_EQ(set->GetSynonimSlot(AbilitySlotType::Active, AbilitySlotId(3), till), AbilitySlotId(0));
  EXPECT_EQ(FullStateOf(*set), bytes);
  // A state naming the same serial id twice and a slot type of no slots.
  std::vector<uint8_t> twice = {2, 1};
  // The first entry: head, counts and flags, the clip reload, one item.
  const std::vector<uint8_t> entry(bytes.begin() + 2, bytes.begin() + 2 + 9 + 4 + 2);
  // The entry takes 9 + 4 + 2 = 15 bytes, from byte 2 to byte 16. Two copies satisfy the slot
  // count of 2, and the four bytes added after them are the single state entry that the second
  // count promises.
  twice.insert(twice.end(), entry.begin(), entry.end());
  twice.insert(twice.end(), entry.begin(), entry.end());
  twice.insert(twice.end(), {0x07, 0x00, 0x00, 0x00});  // a state of type 7
  Reader again(twice, false);
  set->ReadWriteFull(*again);
  // The set still held both slots from the read before. Active slot 0 is named again and stays,
  // its repetition adds nothing, and the power slot is not named at all: 2 - 1 = 1.
  EXPECT_EQ(set->SlotsCount(), 1) << "the power slot missing from the state is removed";
}

// A replay writes every hero's full state each tick: once the set has
// written it, writing it again into a rewound writer takes nothing from the
// heap and gives the same bytes, and the set keeps its slots' static data.
TEST_F(SetRig, RepeatedFullStateWritesAllocateNothing) {
  set->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(0), false, 4, 2, DeltaTime(100), DeltaTime(), false,
                      false, true, 0, 0, false);
  set->SetSlotAbility(4, AbilitySlotType::SummonersPower, AbilitySlotId(1), false, 0, 0, DeltaTime(), DeltaTime(),
                      false, false, false, 0, 0, false);
  set->ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(0), AbilitySlotId(3), Time(500));
  const std::vector<uint8_t> expected = FullStateOf(*set);
  ASSERT_EQ(expected[0], 2) << "two public slots";
  ASSERT_EQ(expected[1], 3) << "two slot states and one replacement";
  const AbilitySlot* slot = set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(0), false);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->SlotData(), nullptr);
  // Taken after one full write has been done, so the comparison at the end covers the four writes
  // that follow.
  const int32_t refs = slot->SlotData()->RefCount();
  Serializer::Extensions::Pool::DataWriterWithPool writer;
  // The first write into this writer may allocate, so it is done before anything is counted.
  set->ReadWriteFull(writer);
  for (int32_t round = 0; round < 3; ++round) {
    writer.Reset();
    uint64_t allocations = 0;
    {
      // The probe covers the write alone. The count is copied out before the scope ends, and the
      // checks stay outside because they allocate themselves.
      AllocationProbe::Scope probe;
      set->ReadWriteFull(writer);
      allocations = probe.Count();
    }
    EXPECT_EQ(allocations, 0u) << round;
    int32_t size = 0;
    // The buffer can be longer than what was written, so only its first `size` bytes are compared.
    const std::vector<uint8_t>& buffer = writer.Writer.ShowByteDataUnsafe(size);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), expected) << round;
  }
  // Each write gave back the references it took.
  EXPECT_EQ(slot->SlotData()->RefCount(), refs);
}

// A full state put together by hand, entry by entry.
struct StateBuilder {
  // Slots and state entries are two separate lists, and both keep the order of the calls. That
  // order is part of the expected bytes, so swapping two calls in a case changes what the set has
  // to write back.
  AbilitySetStateData data;
  StateBuilder& Slot(int16_t serial, int32_t abilityId, AbilitySlotType type, int8_t id) {
    data.SlotsStaticData.push_back(SlotStaticData::ConstructSimple(serial, abilityId, type, AbilitySlotId(id), false,
                                                                   4, 0, DeltaTime(), DeltaTime(), false, false,
                                                                   false, 0, 0, false));
    return *this;
  }
  // Goes through a construct event, because that yields an entry without items, which Slot cannot
  // make.
  StateBuilder& Empty(int16_t serial, AbilitySlotType type, int8_t id) {
    ComponentEvents::AbilitySlotConstructEvent evt;
    evt.Id = serial;
    evt.SlotType = type;
    evt.SlotTypeId = AbilitySlotId(id);
    data.SlotsStaticData.push_back(SlotStaticData::Construct(evt));
    return *this;
  }
  // The entry of an existing slot: its readiness, its lock time and its casts. It must name the
  // same type and place as the slot it belongs to.
  StateBuilder& State(AbilitySlotType type, int8_t id, int32_t readiness, int32_t lock, int32_t casts) {
    data.StateData.emplace_back(type, AbilitySlotId(id), AbilitySlotId(0), Time(readiness), Time(lock), false, 0.0f, 0,
                                casts, 0, Time(), false);
    return *this;
  }
  // The entry of a replacement: a look-up of place `id` gives place `by`, together with the end
  // time `till`. Place `id` needs no slot of its own.
  StateBuilder& Synonim(AbilitySlotType type, int8_t id, int8_t by, int32_t till) {
    data.StateData.emplace_back(type, AbilitySlotId(id), AbilitySlotId(by), Time(till));
    return *this;
  }
  std::vector<uint8_t> Written() {
    return PlainWritten([&](Serializer::IBinarySerializer& w) { data.Serialize(w); });
  }
};

// A set that reads a full state becomes exactly what the state says, so
// reading back the state it had before puts it back the way it was, as a
// client does with an entity after a refused update; a state cut short
// changes nothing at all.
TEST_F(SetRig, AFullStateMakesTheSetWhatItSaysAndPutsItBack) {
  using T = AbilitySlotType;
  // The state the set starts from and returns to after every case: two active slots, one power
  // slot, and a replacement for active place 2, where no slot stands.
  const auto base = [](StateBuilder& b) {
    b.Slot(1, 3, T::Active, 0).Slot(2, 4, T::Active, 1).Slot(3, 5, T::SummonersPower, 1);
    // Slot 1 has no readiness but a lock time: it keeps that lock time.
    b.State(T::Active, 0, 900, 400, 2).State(T::Active, 1, 0, 300, 3).State(T::SummonersPower, 1, 0, 0, 4);
    b.Synonim(T::Active, 2, 0, 5000);
  };
  struct Case {
    const char* name;
    std::function<void(StateBuilder&)> build;
    bool writtenBack;  // The set then writes exactly these bytes.
  };
  const Case cases[] = {
      {"slots reordered",
       [](StateBuilder& b) {
         // The same content in reverse order. The set has to adopt the order too, because its own
         // bytes are compared with these.
         b.Slot(3, 5, T::SummonersPower, 1).Slot(2, 4, T::Active, 1).Slot(1, 3, T::Active, 0);
         b.State(T::SummonersPower, 1, 0, 0, 4).State(T::Active, 1, 0, 300, 3).State(T::Active, 0, 900, 400, 2);
         b.Synonim(T::Active, 2, 0, 5000);
       },
       true},
      {"replacements changed and added",
       [](StateBuilder& b) {
         // The serial ids stay, so the slots remain and only their states change, such as the
         // readiness of slot 0 from 900 to 100. Active place 2 now leads to slot 1 until 7000, and
         // a power replacement is added in front of it.
         b.Slot(1, 3, T::Active, 0).Slot(2, 4, T::Active, 1).Slot(3, 5, T::SummonersPower, 1);
         b.State(T::Active, 0, 100, 50, 1).State(T::Active, 1, 700, 300, 0).State(T::SummonersPower, 1, 0, 0, 4);
         b.Synonim(T::SummonersPower, 0, 1, 100).Synonim(T::Active, 2, 1, 7000);
       },
       true},
      {"replacements gone",
       [](StateBuilder& b) {
         // A replacement that the state does not name must be dropped, or the set would write one
         // entry too many.
         b.Slot(1, 3, T::Active, 0).Slot(2, 4, T::Active, 1).Slot(3, 5, T::SummonersPower, 1);
         b.State(T::Active, 0, 900, 400, 2).State(T::Active, 1, 0, 300, 3).State(T::SummonersPower, 1, 0, 0, 4);
       },
       true},
      {"one slot gone, one new before the rest",
       [](StateBuilder& b) {
         // Serial id 2 is missing and its slot has to go, while serial id 9 is new and must come
         // first in what the set writes.
         b.Slot(9, 6, T::Active, 3).Slot(1, 3, T::Active, 0).Slot(3, 5, T::SummonersPower, 1);
         b.State(T::Active, 3, 0, 0, 4).State(T::Active, 0, 900, 400, 2).State(T::SummonersPower, 1, 0, 0, 4);
         b.Synonim(T::Active, 2, 0, 5000);
       },
       true},
      {"a new serial id re-initialises in place",
       [](StateBuilder& b) {
         // Active place 1 arrives with serial id 7 and ability 8 instead of 2 and 4, so the slot
         // there may not keep its old 300 and 3.
         b.Slot(1, 3, T::Active, 0).Slot(7, 8, T::Active, 1).Slot(3, 5, T::SummonersPower, 1);
         b.State(T::Active, 0, 900, 400, 2).State(T::Active, 1, 0, 0, 4).State(T::SummonersPower, 1, 0, 0, 4);
         b.Synonim(T::Active, 2, 0, 5000);
       },
       true},
      {"a serial id moved to another place",
       [](StateBuilder& b) {
         // Serial id 1 moves from place 0 to place 4. The replacement for place 2 still leads to
         // place 0, now without a slot, and has to be kept as it is.
         b.Slot(1, 3, T::Active, 4).Slot(2, 4, T::Active, 1).Slot(3, 5, T::SummonersPower, 1);
         b.State(T::Active, 4, 0, 0, 4).State(T::Active, 1, 0, 300, 3).State(T::SummonersPower, 1, 0, 0, 4);
         b.Synonim(T::Active, 2, 0, 5000);
       },
       true},
      {"good entries, then an empty one, a wrong type, a passive one and a repeated place",
       [](StateBuilder& b) {
         b.Slot(1, 3, T::Active, 0).Slot(2, 4, T::Active, 1).Slot(3, 5, T::SummonersPower, 1);
         // The first three slots repeat the starting state; the five from here on are to be
         // refused. Serial id 11 is new but claims active place 0, which is already taken. The set
         // therefore writes back less than it read, and the bytes are not compared.
         b.Empty(4, T::Active, 2).Slot(5, 6, T::Special, 0).Slot(6, 6, AbilitySlotType(7), 0);
         b.Slot(8, 6, T::Passive, 0).Slot(11, 9, T::Active, 0);
         b.State(T::Active, 0, 900, 400, 2).State(T::Active, 1, 0, 300, 3).State(T::SummonersPower, 1, 0, 0, 4);
         b.Synonim(T::Active, 2, 0, 5000);
       },
       false},
      {"nothing", [](StateBuilder&) {}, true},
  };
  const auto read = [this](const std::vector<uint8_t>& bytes) {
    Reader reader(bytes, false);
    set->ReadWriteFull(*reader);
  };
  // Copies the id lists of the five slot types, order included. The pointer may be followed
  // without a check only for real types, as a wrong type gives null.
  const auto ids = [this] {
    std::vector<std::vector<AbilitySlotId>> all;
    for (const T type : {T::Active, T::SummonersPower, T::Passive, T::WinLoose, T::Special}) {
      all.push_back(*set->GetSlotTypeIds(type));
    }
    return all;
  };
  StateBuilder first;
  base(first);
  const std::vector<uint8_t> before = first.Written();
  read(before);
  // If the starting state did not come back byte for byte, none of the comparisons below would
  // mean anything, so the test stops here.
  ASSERT_EQ(Hex(FullStateOf(*set)), Hex(before));
  const auto idsBefore = ids();
  ASSERT_EQ(idsBefore[0], (std::vector<AbilitySlotId>{AbilitySlotId(0), AbilitySlotId(1)}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateBuilder b;
    c.build(b);
    const std::vector<uint8_t> bytes = b.Written();
    // Each cut is read into the set as it stands. A read that applied its entries before reaching
    // the end would leave a trace, which the two checks after the loop would show. Even the empty
    // state has two cuts, since its two counts are always written.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
      Reader reader(part, false);
      EXPECT_ANY_THROW(set->ReadWriteFull(*reader)) << cut;
    }
    EXPECT_EQ(Hex(FullStateOf(*set)), Hex(before));
    EXPECT_EQ(ids(), idsBefore);
    read(bytes);
    if (c.writtenBack) {
      EXPECT_EQ(Hex(FullStateOf(*set)), Hex(bytes));
    }
    // Neither type may enter through a full state; the case with the refused entries tries both.
    EXPECT_EQ(set->GetAbilitySlot(T::Passive, AbilitySlotId(0), false), nullptr);
    EXPECT_EQ(set->GetAbilitySlot(T::Special, AbilitySlotId(0), false), nullptr);
    // Undoes the case, which both proves the way back and gives the next case the same start.
    read(before);
    EXPECT_EQ(Hex(FullStateOf(*set)), Hex(before));
    EXPECT_EQ(ids(), idsBefore);
    EXPECT_EQ(set->SlotsCount(), 3);
    EXPECT_EQ(set->GetAbilitySlot(T::Active, AbilitySlotId(1), false)->AbilityId(), 4);
    Time till;
    EXPECT_EQ(set->GetSynonimSlot(T::Active, AbilitySlotId(2), till), AbilitySlotId(0));
    EXPECT_EQ(till, Time(5000));
  }
  // The log is not cleared between the cases, so the refusals can be looked up here. The slot
  // numbers in these messages are places, not serial ids: the duplicate is place 0, sent under
  // serial id 11.
  EXPECT_TRUE(Logged("Slot 2 of type 1 without items refused"));
  EXPECT_TRUE(Logged("Slot 0 of type 3 in a full state is not public, refused"));
  EXPECT_TRUE(Logged("Duplicate slot id 0, slot type 1"));
}

TEST(AbilitySetState, MoreThan255EntriesFailTheWrite) {
  AbilitySetStateData data;
  // The count is stored in one byte, so 255 is the highest number of entries it can hold and 256
  // the first that must fail.
  data.StateData.resize(256);
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  Testing::LogCapture log;
  EXPECT_THROW(data.Serialize(writer), Shared::InvalidDataException);
  // The counts have to be checked before the first byte goes out; a failure halfway would leave a
  // broken state in the writer.
  EXPECT_TRUE(writer.ToArray().empty()) << "nothing was written";
  data.StateData.resize(255);
  data.Serialize(writer);
  // Two count bytes and four bytes for each default entry: 2 + 1020 = 1022. The writer can be used
  // again because the failed attempt left it empty.
  EXPECT_EQ(writer.ToArray().size(), 2u + 255u * 4u);
}

TEST_F(SetRig, WrongTypesAndMissingSlots) {
  EXPECT_EQ(set->GetSlotTypeIds(AbilitySlotType::Invalid), nullptr);
  EXPECT_TRUE(Logged("Wrong ability slot type 0"));
  // Three refusals, each with one bad argument: a type beyond the last, a negative serial id and
  // an invalid place. The call after them is good in all three and succeeds.
  EXPECT_FALSE(set->SetSlotAbility(3, AbilitySlotType::__COUNT, AbilitySlotId(0), false, 0, 0, DeltaTime(),
                                   DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_FALSE(set->SetSlotAbility(-1, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0, DeltaTime(),
                                   DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_FALSE(set->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId::Invalid, false, 0, 0, DeltaTime(),
                                   DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_TRUE(set->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(1), false, 0, 0, DeltaTime(),
                                  DeltaTime(), false, false, false, 0, 0, false));
  // Casting at 0 with 1000 puts the readiness at 1000, the value the reduction below works on.
  set->StartSlotCast(AbilitySlotType::Active, AbilitySlotId(1), Time(0), DeltaTime(1000));
  // Slot 5 is missing: slot 1 is reduced, the processing reports no change.
  const IAbilitySet::SlotIds ids{AbilitySlotId(1), AbilitySlotId(5)};
  // The result is false although slot 1 was changed, so a caller cannot take false to mean that
  // nothing happened. The 50 takes the readiness from 1000 to 500.
  EXPECT_FALSE(set->ProcessSlots(AbilitySlotType::Active, &ids, [](AbilitySlot& slot) {
    return slot.ReduceTimers(Time(0), 50.0f, true, false);
  }));
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->CastReadiness(), Time(500));
  // Null ids and a null callback are accepted and report no change.
  EXPECT_FALSE(set->ProcessSlots(AbilitySlotType::Active, nullptr, nullptr));
  // Both start at 7 so that the zeros show the call writes its results even when the slot is
  // missing.
  int32_t total = 7;
  int32_t clip = 7;
  EXPECT_FALSE(set->GetAvailableCastCount(AbilitySlotType::Active, AbilitySlotId(5), total, clip));
  EXPECT_EQ(total, 0);
  EXPECT_EQ(clip, 0);
  // Passive ids count up from -127.
  EXPECT_TRUE(set->SetSlotAbility(8, AbilitySlotType::Passive, AbilitySlotId(0), false, 0, 0, DeltaTime(),
                                  DeltaTime(), false, false, false, 0, 0, false));
  // The slot was set with place 0 but is found at -127: for passive slots the set hands out the
  // place itself.
  EXPECT_NE(set->GetAbilitySlot(AbilitySlotType::Passive, AbilitySlotId(-127), false), nullptr);
  // A cooldown reduction above 1 gives a factor of 0; a passive slot keeps 1.
  set->SetCooldownReductionParams(0.0f, 1.5f);
  // 1 - 1.5 would be negative, so the factor stops at 0.
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->CooldownModificator(), 0.0f);
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Passive, AbilitySlotId(-127), false)->CooldownModificator(), 1.0f);
}

}  // namespace
