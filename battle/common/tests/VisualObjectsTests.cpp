// A unit's set of visual objects: additions refused by id or cause, status
// updates, removals, the lists the client reports once, the full state.

#include <gtest/gtest.h>

#include "battle/common/tests/EntitySupport.h"
#include "log/json/JsonObject.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

using Type = EventUnion::EventUnionType;

// Compares by id, so two separately made instances with the same id are equal. The duplicate check
// in the tests rests on this, as each call passes its own instance.
class TestCause final : public ICause {
 public:
  explicit TestCause(int32_t id) : mId(id) {}
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
  void WriteTo(JsonFactory::IJsonObject& json) const override { json.AddElement("id", int64_t(mId)); }
  bool Equals(const ICause& other) const override {
    // A cause of another type gives null here and so compares unequal.
    const auto* cause = dynamic_cast<const TestCause*>(&other);
    return cause != nullptr && cause->mId == mId;
  }
  // Equal causes need equal hashes, so this uses the same field as Equals.
  int32_t GetHashCode() const override { return mId; }
  std::string ToString() const override { return "cause " + std::to_string(mId); }

 private:
  int32_t mId;
};

struct VisualSet : ::testing::Test {
  VisualSet() {
    EnsureBattleModels();
    // Both worlds get a unit with id 1, so state written from the trusted unit can be read into
    // its counterpart on the client.
    for (WorldSide* side : {&Trusted, &Client}) {
      UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Minion, 8, 0);
      side->Source.Construct(EntityId(1), *data, side->World);
      data->Release();
    }
    Unit = Trusted.Source.FindDataObject(EntityId(1));
    Set = Unit->VisualObjectsComponent();
    // Only the trusted unit is watched. The handler must release each event it is given, and it
    // reads the type first because a released event may be reused.
    Unit->ChangeableComponents().SubscribeComponentChanged([this](ComponentId, EventUnion* evt) {
      Sent.push_back(evt->Type());
      evt->Release();
    });
  }
  // Owner 1, caster 2 and a maximum count of 4 are fixed. Add takes over the returned reference,
  // while a record used only for Update stays with the test, which must release it.
  static StatusObjectData* Status(int32_t id, Time ttl = Time(500), uint8_t count = 1) {
    auto* status = VisualObjectData::Construct<StatusObjectData>(VisualObjectId(id), EntityId(1), EntityId(2), ResourceID(3, 4));
    status->LateConstruct(ttl, count, 4);
    return status;
  }
  static FxObjectData* Fx(int32_t id) {
    auto* fx = VisualObjectData::Construct<FxObjectData>(VisualObjectId(id), EntityId(1), EntityId(2), ResourceID(5, 6));
    fx->LateConstruct(Rotation(1.5f));
    return fx;
  }
  // Keeps the order of the active list, so comparisons also check positions.
  std::vector<VisualObjectId> ActiveIds() const {
    std::vector<VisualObjectId> ids;
    for (VisualObjectData* obj : Set->ActiveObjects()) ids.push_back(obj->Id());
    return ids;
  }

  Testing::LogCapture Log;
  // Before the worlds: their units' last events come here as they go.
  std::vector<Type> Sent;
  WorldSide Trusted{WorldType::Trusted};
  WorldSide Client{WorldType::Untrusted};
  UnitData* Unit = nullptr;
  VisualObjectSetComponent* Set = nullptr;
};

TEST_F(VisualSet, RefusedAdditionsReleaseTheRecord) {
  auto& pool = Shared::ObjectPool<StatusObjectData>::Current();
  // Other objects of this pool may be in use already, so the check below is relative to this
  // count.
  const int32_t using0 = pool.UsingCount();
  EXPECT_TRUE(Set->Add(nullptr, Status(1)));
  EXPECT_FALSE(Set->Add(nullptr, Status(1))) << "the same id";
  EXPECT_EQ(Set->ActiveCount(), 1);
  const auto cause = std::make_shared<TestCause>(7);
  EXPECT_TRUE(Set->Add(cause, Status(2)));
  EXPECT_FALSE(Set->Add(std::make_shared<TestCause>(7), Status(3))) << "an equal cause, another id";
  EXPECT_EQ(Log.Texts().back(), "duplicate ICause: cause 7");
  // Four records were built and two refused. Growth by exactly two shows that Add gave the refused
  // ones back.
  EXPECT_EQ(pool.UsingCount(), using0 + 2);
  EXPECT_EQ(Sent, (std::vector<Type>{Type::VisualObjectStatus, Type::VisualObjectStatus}));
}

TEST_F(VisualSet, UpdatesAndRemovals) {
  Set->Add(nullptr, Status(1));
  Set->Add(nullptr, Fx(2));
  Set->Add(nullptr, Status(3));
  // Drops the events of the three additions, so that the next check sees only what Update sends.
  Sent.clear();
  // Repeats the time 500 and count 1 that Status(1) was built with, so the object has nothing to
  // change.
  StatusUpdateData* same = StatusUpdateData::Construct(VisualObjectId(1), Time(500), 1);
  Set->Update(*same);
  same->Release();
  EXPECT_FALSE(Set->ActiveObjects()[0]->IsChanged());
  EXPECT_EQ(Sent, (std::vector<Type>{Type::VisualObjectStatusUpdate})) << "sent although nothing changed";
  Sent.clear();
  // Any record with the id of an effect serves as its update.
  Unit->ChangeableComponents().ClearChangedComponents();
  FxObjectData* fxUpdate = Fx(2);
  Set->Update(*fxUpdate);
  fxUpdate->Release();
  // Unlike a status, an effect sends no event for its update. The change shows only in the flags
  // of the object and the set, which were cleared just before.
  EXPECT_TRUE(Sent.empty());
  EXPECT_TRUE(Set->IsChanged());
  EXPECT_TRUE(Set->ActiveObjects()[1]->IsChanged());
  EXPECT_FALSE(Set->Remove(VisualObjectId::Invalid));
  EXPECT_FALSE(Set->Remove(VisualObjectId(8)));
  EXPECT_TRUE(Set->Remove(VisualObjectId(1)));
  // The list was 1, 2, 3. Removing 1 puts the last object in its place, giving 3, 2, so indexes
  // and order do not survive a removal.
  EXPECT_EQ(ActiveIds(), (std::vector<VisualObjectId>{VisualObjectId(3), VisualObjectId(2)}));
  // A single event for three calls: the two refused removals sent nothing.
  EXPECT_EQ(Sent, (std::vector<Type>{Type::VisualObjectToRemove}));
}

TEST_F(VisualSet, AnObjectAddedAndRemovedInOneTickIsReportedBoth) {
  Unit->ChangeableComponents().ClearChangedComponents();
  Set->Add(nullptr, Status(1));
  Set->Remove(VisualObjectId(1));
  // Stops the test on a wrong size, since the next line reads element 0.
  ASSERT_EQ(Set->ObjectsToAdd().size(), 1u);
  EXPECT_EQ(Set->ObjectsToAdd()[0]->Id(), VisualObjectId(1)) << "kept alive by the pending list";
  EXPECT_EQ(Set->ObjectsToRemove(), (std::vector<VisualObjectId>{VisualObjectId(1)}));
  // Clearing the unit's changes also empties the set's two pending lists.
  Unit->ChangeableComponents().ClearChangedComponents();
  EXPECT_TRUE(Set->ObjectsToAdd().empty());
  EXPECT_TRUE(Set->ObjectsToRemove().empty());
}

TEST_F(VisualSet, FullStateReadsBackAsNewObjects) {
  Set->Add(nullptr, Status(1, Time(700), 3));
  Set->Add(nullptr, Fx(2));
  const auto state = PlainWritten([&](Serializer::IBinarySerializer& w) { Set->ReadWriteFull(w); });
  VisualObjectSetComponent* client = Client.Source.FindDataObject(EntityId(1))->VisualObjectsComponent();
  Reader reader(state, false);
  // The same method writes and reads; the serializer passed in decides the direction.
  client->ReadWriteFull(*reader);
  ASSERT_EQ(client->ActiveCount(), 2);
  // The casts check that each object came back as its own type and in the written order.
  const auto* status = dynamic_cast<const StatusObjectData*>(client->ActiveObjects()[0]);
  const auto* fx = dynamic_cast<const FxObjectData*>(client->ActiveObjects()[1]);
  ASSERT_NE(status, nullptr);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(status->TimeToLive(), Time(700));
  EXPECT_EQ(status->Count(), 3);
  EXPECT_EQ(status->MaxCount(), 4);
  EXPECT_EQ(fx->DirectionToCaster(), Rotation(1.5f));
  // Objects read from a full state also count as pending additions, as if added one by one.
  EXPECT_EQ(client->ObjectsToAdd().size(), 2u);

  // The record's own model form, as peer calls carry it.
  auto* copy = Shared::ObjectPool<StatusObjectData>::Allocate();
  const auto model = PlainWritten([&](Serializer::IBinarySerializer& w) { Set->ActiveObjects()[0]->Serialize(w); });
  Reader modelReader(model, false);
  copy->Serialize(*modelReader);
  EXPECT_EQ(copy->OwnerId(), EntityId(1));
  EXPECT_EQ(copy->CasterId(), EntityId(2));
  EXPECT_EQ(copy->ResourceId(), ResourceID(3, 4));
  EXPECT_EQ(copy->TimeToLive(), Time(700));
  // This copy came straight from the pool and was never handed to a set, so the test has to
  // release it.
  copy->Release();
}

}  // namespace
