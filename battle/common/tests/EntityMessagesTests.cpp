// The update and creation messages on the wire, how a client applies them,
// and what it does with bad ones: nothing of a message whose events or
// full states cannot be read, every event released exactly once.

#include <gtest/gtest.h>

#include "battle/common/tests/EntitySupport.h"
#include "core/Exceptions.h"
#include "serializer/binary/ModelRef.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

using namespace Shared::Battle::Common::ComponentEvents;

// The fixture is also the target that Apply works on: Apply looks entities up through
// FindEntityComponents and reports changed ones through OnEntityDataUpdated, and the tests read
// the result from the units and from Updated. It starts with units 1 and 2, both minions built
// alike, each at speed 1.
struct ClientWorld : ::testing::Test, IEntityUpdateTarget {
  ClientWorld() {
    EnsureBattleModels();
    for (int32_t i = 1; i <= 2; ++i) {
      UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Minion, 8, 0);
      Side.Source.Construct(EntityId(i), *data, Side.World);
      data->Release();
      Side.Units.Construct(EntityId(i))->Data()->ChangeableComponents().ClearChangedComponents();
    }
  }

  IChangeableComponentManagerEx* FindEntityComponents(EntityId id) override {
    // Null tells Apply that the entity is not here; that is how the event for entity 9 gets
    // refused. A pointer that is returned still belongs to the unit.
    TestUnit* unit = Side.Units.Find(id);
    return unit != nullptr ? &unit->Data()->ChangeableComponents() : nullptr;
  }
  void OnEntityDataUpdated(EntityId id) override { Updated.push_back(id); }
  // Does not check the lookup, so the id must be one that Units holds.
  UnitData& Unit(int32_t id) { return *Side.Units.Find(EntityId(id))->Data(); }

  // Reads a message as the client's protocol reader does.
  static bool ReadMessage(const std::vector<uint8_t>& bytes, Serializer::ModelRef<LogicMessage>& out) {
    Reader reader(bytes);
    try {
      return reader->Add(out) && reader->IsEndOfBuffer();
    } catch (const std::exception&) {
      // Drops whatever was read so far, so the caller gets no half-read message and its events can
      // go back to their pool.
      out = nullptr;
      return false;
    }
  }
  // Uses up the message: the reference takes it over from the pool and lets it go on return,
  // together with its events. Callers must not touch the pointer afterwards.
  static std::vector<uint8_t> Write(LogicMessage* message) {
    Serializer::ModelFactory factory;
    Serializer::DataWriter writer(factory);
    auto ref = Serializer::ModelRef<LogicMessage>::FromPool(message);
    writer.Add(ref);
    return writer.ToArray();
  }
  // A full-state block of the two units of a world just like this one.
  std::vector<uint8_t> Block(float speedOfFirst) {
    return PlainWritten([&](Serializer::IBinarySerializer& w) {
      for (int32_t i = 1; i <= 2; ++i) {
        EntityId id(i);
        Serializer::Extensions::IdTypesExtensions::AddId(w, id);
        // The block is written from the fixture's own units, so the first one's speed is changed
        // for the write alone and then put back. The second entry carries that unit's current
        // speed.
        const float before = Unit(i).SpeedComponent()->Speed();
        if (i == 1) Unit(i).SpeedComponent()->SetSpeed(speedOfFirst);
        Unit(i).ChangeableComponents().SerializeFull(w);
        if (i == 1) Unit(i).SpeedComponent()->SetSpeed(before);
      }
    });
  }

  // Declared before Side, so it is built first and destroyed last and capture covers the whole
  // life of the world.
  Testing::LogCapture Log;
  WorldSide Side{WorldType::Untrusted};
  std::vector<EntityId> Updated;
};

TEST_F(ClientWorld, AnEmptyMessageIsAnEmptyListAndNoBlock) {
  EXPECT_EQ(Hex(Write(EntitiesUpdateMessage::Construct())), "1900" "01" "00") << "model id 25, count 0, no block";
}

TEST_F(ClientWorld, EventsAreAppliedInOrderAndReleasedOnce) {
  auto& pool = Shared::ObjectPool<EventUnion::C_UnitSpeed>::Current();
  // Counts are compared with this starting value, so objects already in use do not matter.
  const int32_t using0 = pool.UsingCount();
  EntitiesUpdateMessage* message = EntitiesUpdateMessage::Construct();
  message->AddChangeEvent(EntityId(1), ComponentId(7), EventUnion::ConstructUnitSpeed(Shared::Union::Float(2)));
  message->AddChangeEvent(EntityId(1), ComponentId(7), EventUnion::ConstructUnitSpeed(Shared::Union::Float(3)));
  message->AddChangeEvent(EntityId(9), ComponentId(7), EventUnion::ConstructUnitSpeed(Shared::Union::Float(4)));
  message->AddChangeEvent(EntityId(2), ComponentId(23), EventUnion::ConstructUnitSpeed(Shared::Union::Float(5)));
  Serializer::ModelRef<LogicMessage> read;
  ASSERT_TRUE(ReadMessage(Write(message), read));
  // Write has already given back its four events, so these four belong to the message just read.
  EXPECT_EQ(pool.UsingCount(), using0 + 4);
  auto* update = dynamic_cast<EntitiesUpdateMessage*>(read.get());
  ASSERT_NE(update, nullptr);
  EXPECT_FALSE(EntitiesUpdateApply::Apply(*update, *this)) << "an unknown entity and an empty slot";
  EXPECT_EQ(Unit(1).SpeedComponent()->Speed(), 3.0f);
  // The two events for entity 1 follow each other and are reported once. Entity 2 is listed
  // although its event found an empty slot, and the unknown 9 is not.
  EXPECT_EQ(Updated, (std::vector<EntityId>{EntityId(1), EntityId(2)}));
  read = nullptr;
  EXPECT_EQ(pool.UsingCount(), using0) << "each event went back to its pool once";
  EXPECT_EQ(Log.Texts().front(), "Entities update: no entity 9 here");
}

TEST_F(ClientWorld, AnUnknownTagFailsTheWholeRead) {
  auto& pool = Shared::ObjectPool<EventUnion::C_UnitSpeed>::Current();
  const int32_t using0 = pool.UsingCount();
  EntitiesUpdateMessage* message = EntitiesUpdateMessage::Construct();
  message->AddChangeEvent(EntityId(1), ComponentId(7), EventUnion::ConstructUnitSpeed(Shared::Union::Float(2)));
  message->AddChangeEvent(EntityId(1), ComponentId(7), EventUnion::ConstructUnitSpeed(Shared::Union::Float(9)));
  // A speed record takes 13 bytes: two four-byte ids, a one-byte tag and a four-byte float. The
  // second record therefore starts at byte 16 and its tag is byte 24.
  std::vector<uint8_t> bytes = Write(message);
  // The second event's tag (after the model id, the count, the first record
  // and the second record's two ids).
  bytes[2 + 1 + 13 + 8] = 0;
  Serializer::ModelRef<LogicMessage> read;
  EXPECT_FALSE(ReadMessage(bytes, read));
  EXPECT_EQ(read.get(), nullptr);
  bytes[2 + 1 + 13 + 8] = 41;
  EXPECT_FALSE(ReadMessage(bytes, read));
  EXPECT_EQ(Unit(1).SpeedComponent()->Speed(), 1.0f);
  EXPECT_EQ(pool.UsingCount(), using0) << "the event read before the bad tag went back to its pool";
}

TEST_F(ClientWorld, AnAggroGroupOfSevenFailsTheWholeRead) {
  EntitiesUpdateMessage* message = EntitiesUpdateMessage::Construct();
  UnitAggroIdList six;
  six.Units.SetLength(0);
  for (int32_t i = 0; i < 6; ++i) six.Units.Add(EntityId(i));
  message->AddChangeEvent(EntityId(1), ComponentId(9), EventUnion::ConstructAggroNewVisibleUnits(six));
  std::vector<uint8_t> bytes = Write(message);
  // Byte 12 holds the list's length, after two bytes of model id, one of count, eight of ids and
  // one tag.
  bytes[2 + 1 + 8 + 1] = 7;
  // Adds a real seventh id before the closing no-block byte. Without it the read could fail for
  // want of bytes, and the test would say nothing about the limit of six.
  bytes.insert(bytes.end() - 1, {1, 0, 0, 0});
  Serializer::ModelRef<LogicMessage> read;
  EXPECT_FALSE(ReadMessage(bytes, read));
  EXPECT_TRUE(Unit(1).Aggro()->VisibleUnits().Empty());
}

TEST_F(ClientWorld, FullStatesComeFirstAndABadBlockIsRefusedWhole) {
  const std::vector<uint8_t> good = Block(6.0f);
  EntitiesUpdateMessage* message = EntitiesUpdateMessage::Construct();
  message->SetData(Shared::ByteArray::Allocate(good, 0, int32_t(good.size())));
  message->AddChangeEvent(EntityId(2), ComponentId(7), EventUnion::ConstructUnitSpeed(Shared::Union::Float(8)));
  Serializer::ModelRef<LogicMessage> read;
  ASSERT_TRUE(ReadMessage(Write(message), read));
  EXPECT_TRUE(EntitiesUpdateApply::Apply(*dynamic_cast<EntitiesUpdateMessage*>(read.get()), *this));
  EXPECT_EQ(Unit(1).SpeedComponent()->Speed(), 6.0f);
  // The block carries speed 1 for this unit and the event 8, so 8 shows that the block was applied
  // first.
  EXPECT_EQ(Unit(2).SpeedComponent()->Speed(), 8.0f);
  EXPECT_EQ(Updated, (std::vector<EntityId>{EntityId(1), EntityId(2), EntityId(2)}));

  // The same block cut short, then naming an entity that is not here: the
  // first unit is put back as it was and the event is not applied.
  const std::vector<uint8_t> before1 = FullState(Unit(1));
  const std::vector<uint8_t> before2 = FullState(Unit(2));
  std::vector<uint8_t> cut = Block(9.0f);
  cut.resize(cut.size() - 3);
  std::vector<uint8_t> stranger = Block(9.0f);
  // Both entries have the same length, so the second begins halfway, and byte 3 of its id is the
  // highest one: id 2 becomes 0x7F000002.
  stranger[stranger.size() / 2 + 3] = 0x7F;
  for (const std::vector<uint8_t>& bad : {cut, stranger}) {
    Updated.clear();
    EntitiesUpdateMessage* refused = EntitiesUpdateMessage::Construct();
    refused->SetData(Shared::ByteArray::Allocate(bad, 0, int32_t(bad.size())));
    // Unit 2 stands at 8 by now, so this event, if applied, would show up against before2.
    refused->AddChangeEvent(EntityId(2), ComponentId(7), EventUnion::ConstructUnitSpeed(Shared::Union::Float(1)));
    Serializer::ModelRef<LogicMessage> again;
    // The message itself still reads: the block travels as plain bytes and is parsed only by
    // Apply.
    ASSERT_TRUE(ReadMessage(Write(refused), again));
    EXPECT_FALSE(EntitiesUpdateApply::Apply(*dynamic_cast<EntitiesUpdateMessage*>(again.get()), *this));
    EXPECT_EQ(Hex(FullState(Unit(1))), Hex(before1));
    EXPECT_EQ(Hex(FullState(Unit(2))), Hex(before2));
    EXPECT_TRUE(Updated.empty());
  }
}

// A bad block may name an entity more than once: each entity goes back to
// the state it had before the block, not to what an earlier entry of the
// block made of it.
TEST_F(ClientWorld, ABadBlockPutsBackEveryEntityItTouched) {
  struct Entry {
    int32_t id;
    float speed;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    bool cutLast;  // Otherwise the block ends naming an entity that is not here.
  };
  // In the first case speed 1 becomes 9, then 7, and then the block fails on its end. The unit has
  // to return to 1; going back to the state saved at the second entry would leave it at 9.
  const Case cases[] = {
      {"first entity twice", {{1, 9.0f}, {1, 7.0f}}, false},
      {"first entity around another", {{1, 9.0f}, {2, 4.0f}, {1, 7.0f}}, false},
      {"second entity twice", {{2, 9.0f}, {1, 5.0f}, {2, 7.0f}}, false},
      {"first entity again, cut short", {{1, 9.0f}, {2, 4.0f}, {1, 7.0f}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Updated.clear();
    const std::vector<uint8_t> before1 = FullState(Unit(1));
    const std::vector<uint8_t> before2 = FullState(Unit(2));
    std::vector<uint8_t> bad = PlainWritten([&](Serializer::IBinarySerializer& w) {
      for (const Entry& e : c.entries) {
        EntityId id(e.id);
        Serializer::Extensions::IdTypesExtensions::AddId(w, id);
        const float speed = Unit(e.id).SpeedComponent()->Speed();
        Unit(e.id).SpeedComponent()->SetSpeed(e.speed);
        Unit(e.id).ChangeableComponents().SerializeFull(w);
        Unit(e.id).SpeedComponent()->SetSpeed(speed);
        // Clears the change marks as well, as the constructor did, before the next entry is
        // written and before the block is applied.
        Unit(e.id).ChangeableComponents().ClearChangedComponents();
      }
      if (!c.cutLast) {
        EntityId stranger(99);
        Serializer::Extensions::IdTypesExtensions::AddId(w, stranger);
      }
    });
    if (c.cutLast) bad.resize(bad.size() - 3);
    // Building the block went through the live units, so this makes sure that it left unit 1
    // unchanged before the refusal is judged.
    ASSERT_EQ(Hex(FullState(Unit(1))), Hex(before1));
    EntitiesUpdateMessage* refused = EntitiesUpdateMessage::Construct();
    refused->SetData(Shared::ByteArray::Allocate(bad, 0, int32_t(bad.size())));
    Serializer::ModelRef<LogicMessage> read;
    ASSERT_TRUE(ReadMessage(Write(refused), read));
    EXPECT_FALSE(EntitiesUpdateApply::Apply(*dynamic_cast<EntitiesUpdateMessage*>(read.get()), *this));
    EXPECT_EQ(Hex(FullState(Unit(1))), Hex(before1));
    EXPECT_EQ(Hex(FullState(Unit(2))), Hex(before2));
    EXPECT_EQ(Unit(1).SpeedComponent()->Speed(), 1.0f);
    EXPECT_EQ(Unit(2).SpeedComponent()->Speed(), 1.0f);
    EXPECT_TRUE(Updated.empty());
  }
}

TEST_F(ClientWorld, UnitCreateMessageTravelsWithItsStaticFields) {
  std::vector<std::unique_ptr<UnitDescriptionData>> units;
  units.push_back(Description(7, UnitClassType::Hero));
  const auto descriptions = MakeDescriptions(std::move(units));
  Side.World.mDescriptions = descriptions.get();
  // The last two arguments are the description id, matching the 7 registered above, and the skin
  // id.
  UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(2, 1), UnitClassType::Hero | UnitClassType::Corpse, 7, 4);
  auto items = std::make_shared<PlayerItems>();
  items->Hero = std::make_unique<PlayerItem>();
  data->ExtraInit(std::vector<uint8_t>{1, 3}, std::vector<int16_t>{5}, items);
  Side.Source.Construct(EntityId(5), *data, Side.World);
  data->Release();
  UnitData& unit = *Side.Source.FindDataObject(EntityId(5));
  auto* message = dynamic_cast<UnitCreateMessage*>(unit.SerializeStaticData());
  ASSERT_NE(message, nullptr);
  // The message from SerializeStaticData gets the changeable state added by hand, and before
  // Write, which uses the message up.
  const std::vector<uint8_t> state = FullState(unit);
  message->SetData(Shared::ByteArray::Allocate(state, 0, int32_t(state.size())));
  const std::vector<uint8_t> bytes = Write(message);
  Serializer::ModelRef<LogicMessage> read;
  ASSERT_TRUE(ReadMessage(bytes, read));
  auto* back = dynamic_cast<UnitCreateMessage*>(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Id(), EntityId(5));
  EXPECT_EQ(back->Role(), PlayerRole(2, 1));
  EXPECT_EQ(back->ClassType(), UnitClassType::Hero | UnitClassType::Corpse);
  EXPECT_EQ(back->DescriptionId(), 7);
  EXPECT_EQ(back->SkinId(), 4);
  EXPECT_EQ(back->ActiveRunes(), std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{1, 3}));
  EXPECT_FALSE(back->BattleItemsPreset().has_value()) << "the trusted side sends no preset";
  ASSERT_NE(back->GetPlayerItems(), nullptr);
  // The items read back are a different object, so the two are compared by the bytes they
  // serialize to.
  EXPECT_EQ(Hex(PlainWritten([&](Serializer::IBinarySerializer& w) { back->GetPlayerItems()->Serialize(w); })),
            Hex(PlainWritten([&](Serializer::IBinarySerializer& w) { items->Serialize(w); })));
  EXPECT_EQ(Hex(std::vector<uint8_t>(back->ShowData()->Data().begin(),
                                     back->ShowData()->Data().begin() + back->ShowData()->Length())),
            Hex(state));
  // Its state read into a unit of another construction does not fit.
  EXPECT_FALSE(EntitiesUpdateApply::ReadFullState(Unit(1).ChangeableComponents(), back->ShowData()));
}

}  // namespace
