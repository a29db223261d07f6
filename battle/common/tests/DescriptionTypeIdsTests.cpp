/*
 * Checks the fixed table of ids and names for description records, and the registry that binds
 * those ids to C++ types. The table says which pairs are allowed; the writer puts a record's id in
 * front of its fields, and the reader uses the id to create the record, so an id without a
 * registered type fails the read. The registry is one instance for the whole process, shared by
 * every test here. A test that adds a type therefore has to remove it again, or the tests for
 * unknown ids would see it.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/tools/DataConstructor.h"
#include "testing/LogCapture.h"

using namespace DescriptionsTest;
using Testing::LogCapture;

namespace {

// A record of a higher layer, standing in for one of the meta layer's.
class FakeHigherRecord final : public Serializer::IDataStruct {
 public:
  int32_t Value = 0;
  // The same Add call serves both directions: it stores Value when writing and fills it when
  // reading, so the two cannot drift apart.
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(Value);
    return true;
  }
};

// Never registered, so it stands for a type without an id: asking for its index has to give -1.
class DerivedSlotItem final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};

}  // namespace

TEST(DescriptionTypeIds, TheTableIsWholeAndOrdered) {
  const auto table = ResourceTypeTable();
  ASSERT_EQ(table.size(), 304u);
  std::set<std::string> names;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_GE(table[i].Id, 1);
    EXPECT_LE(table[i].Id, 689);
    // The first row has nothing before it. Strictly rising ids also rule out duplicates, so only
    // the names need the set.
    if (i) {
      EXPECT_LT(table[i - 1].Id, table[i].Id);
    }
    EXPECT_TRUE(names.insert(table[i].Name).second) << table[i].Name;
  }
  size_t meta = 0;
  for (const auto& row : table) meta += row.Id >= 400 ? 1 : 0;
  // 270 rows from 400 up leave 34 of the 304 below, which are the ones the next test expects to be
  // registered.
  EXPECT_EQ(meta, 270u);
  const struct {
    uint16_t id;
    const char* name;
  } probes[] = {{1, "UnitDescriptionsContainer"}, {60, "AiTemplateDescData"}, {62, "AiTemplateDescContainer"},
                {230, "UnitShapesMapData"},        {300, "MetaBotRuneSet"},     {419, "StoryMission"},
                {478, "DailyMissionChainDescription.MissionSettings"},          {493, "WhereToFindItem"},
                {688, "DropRuneItemParams"}};
  for (const auto& p : probes) {
    const ResourceTypeRow* row = FindResourceTypeRow(p.id);
    ASSERT_NE(row, nullptr) << p.id;
    EXPECT_STREQ(row->Name, p.name);
  }
  // The probes cover 0, gaps such as 63 right behind 62, and numbers past the last row, so a
  // lookup that returned the nearest row would fail.
  for (uint16_t unlisted : std::initializer_list<uint16_t>{0, 3, 8, 63, 301, 404, 689, 690}) EXPECT_EQ(FindResourceTypeRow(unlisted), nullptr);
}

TEST(DescriptionTypeIds, ThisLayerRegistersItsThirtyFourRecords) {
  RegisterDescriptionResourceTypes();
  std::vector<uint16_t> ids;
  for (const auto& entry : ResourceTypeRegistry::Instance().Snapshot()) {
    // Ids from 400 up belong to higher layers and may be registered in the same process, so they
    // are left out. The comparison also needs Snapshot to deliver its entries in rising id order.
    if (entry.Id < 400) ids.push_back(entry.Id);
  }
  EXPECT_EQ(ids, (std::vector<uint16_t>{1,  2,  7,  10, 11, 20, 21, 30, 31, 40, 41, 42,  43,  44,  50,  51,  52,
                                        53, 54, 55, 60, 61, 62, 72, 80, 81, 82, 83, 193, 200, 201, 210, 230, 300}));
}

TEST(DescriptionTypeIds, RegistrationsThatDisagreeWithTheTableAreRefused) {
  LogCapture log;
  auto& registry = ResourceTypeRegistry::Instance();
  EXPECT_FALSE(registry.Register<FakeHigherRecord>(60, "AiTemplateData"));
  EXPECT_FALSE(registry.Register<FakeHigherRecord>(3, "Unlisted"));
  // 40000 is not in the table either, but the log names the size limit, so that check comes first.
  // The index is a signed 16-bit number on the wire, which leaves no room for ids above 32767.
  EXPECT_FALSE(registry.Register<FakeHigherRecord>(40000, "TooLarge"));
  // The row's name but another record type than the one registered.
  EXPECT_FALSE(registry.Register<FakeHigherRecord>(2, "UnitDescriptionData"));
  // The same record again is fine.
  EXPECT_TRUE(registry.Register<UnitDescriptionData>(2, "UnitDescriptionData"));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "Resource model id 60 duplicates AiTemplateData -> AiTemplateDescData",
                             "Resource model id 3 (Unlisted) is not in the type table",
                             "Data model Id 40000 must be smoller than 32768",
                             "Resource model id 2 duplicates UnitDescriptionData -> UnitDescriptionData",
                         }));
  // std::type_index has no default constructor, so the entry needs some type until Find fills it
  // in. The check then shows that the refused registration left the original type at 60.
  ResourceTypeRegistry::Entry entry{0, nullptr, typeid(void)};
  ASSERT_TRUE(registry.Find(60, entry));
  EXPECT_EQ(entry.Type, std::type_index(typeid(AiTemplateDescData)));
}

TEST(DescriptionTypeIds, UnknownIdsFailTheReadWithTheirLog) {
  LogCapture log;
  // Ids of no row, and rows whose layer (meta 400 to 688) has not
  // registered.
  for (int16_t id : std::initializer_list<int16_t>{0, 3, 63, 400, 688, 690}) {
    log.Clear();
    // Only the index is written, with no fields behind it: the read has to stop at the unknown id,
    // before it looks for a body.
    Serializer::DataWriter writer(Factory());
    writer.Add(id);
    Reader reader(writer.ToArray());
    auto unit = std::make_unique<UnitDescriptionData>();
    EXPECT_FALSE(reader->Add(unit)) << id;
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can not find type for model index " + std::to_string(id) +
                                                    ", target type - UnitDescriptionData"});
  }
  // -1 is an absent record.
  Serializer::DataWriter writer(Factory());
  int16_t none = -1;
  writer.Add(none);
  Reader reader(writer.ToArray());
  auto unit = std::make_unique<UnitDescriptionData>();
  // The pointer holds a record before the read, so the null afterwards shows that an absent record
  // clears its target and still counts as a success.
  EXPECT_TRUE(reader->Add(unit));
  EXPECT_EQ(unit, nullptr);
}

TEST(DescriptionTypeIds, MetaHintsReadAsUnknownUntilTheMetaLayerRegisters) {
  LogCapture log;
  // An item description's where-to-find array holding hint 493.
  Serializer::DataWriter writer(Factory());
  writer.WriteCollectionCount(1);
  int16_t hint = 493;
  writer.Add(hint);
  Reader reader(writer.ToArray());
  std::vector<std::unique_ptr<Shared::CommonData::WhereToFindItem>> hints;
  // One element that cannot be created fails the whole collection, and the log names the element
  // type rather than the vector.
  EXPECT_FALSE(reader->Add(hints));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can not find type for model index 493, target type - WhereToFindItem"});
}

TEST(DescriptionTypeIds, AnIndexIsForExactlyTheRegisteredType) {
  EXPECT_EQ(Factory().GetIndexForModel(typeid(AbilityShortData)), 193);
  EXPECT_EQ(Factory().GetIndexForModel(typeid(AbilityLevelData)), 72);
  EXPECT_EQ(Factory().GetIndexForModel(typeid(DerivedSlotItem)), -1);
  EXPECT_EQ(Factory().CreateDataStruct(3), nullptr);
}

namespace {

template <class T>
void ExpectRoundTrip(uint16_t id) {
  std::unique_ptr<T> model = std::make_unique<T>();
  const auto bytes = WriteModel(model);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, id) << id;
  Reader reader(bytes);
  // Reading into the base type leaves the reader nothing but the id to choose by. With the exact
  // type T, a wrong mapping could be harder to notice.
  std::unique_ptr<Serializer::IDataStruct> read;
  EXPECT_TRUE(reader->Add(read)) << id;
  ASSERT_NE(read, nullptr) << id;
  // typeid on a reference to a polymorphic class gives the type of the actual object, so this
  // compares what the reader really built with T.
  const Serializer::IDataStruct& made = *read;
  EXPECT_EQ(typeid(made), typeid(T)) << id;
}

}  // namespace

TEST(DescriptionTypeIds, EveryRecordOfThisLayerComesBackAsItself) {
  ExpectRoundTrip<UnitDescriptionsContainer>(1);
  ExpectRoundTrip<UnitDescriptionData>(2);
  ExpectRoundTrip<BattleItemsPreset>(7);
  ExpectRoundTrip<IntGrowParameter>(10);
  ExpectRoundTrip<FloatGrowParameter>(11);
  ExpectRoundTrip<UnitRunesData>(20);
  ExpectRoundTrip<UnitRuneItem>(21);
  ExpectRoundTrip<UnitSkinSetData>(30);
  ExpectRoundTrip<UnitSkinData>(31);
  ExpectRoundTrip<EquipmentData>(40);
  ExpectRoundTrip<EquipmentItemData>(41);
  ExpectRoundTrip<EquipmentItemLevelData>(42);
  ExpectRoundTrip<BuffData>(43);
  ExpectRoundTrip<PowerBuffData>(44);
  ExpectRoundTrip<AbilitySetData>(50);
  ExpectRoundTrip<AbilitySlotData>(51);
  ExpectRoundTrip<AbilitySlotItemData>(52);
  ExpectRoundTrip<AbilityCastAnchorsSet>(53);
  ExpectRoundTrip<CastAnchorData>(54);
  ExpectRoundTrip<StateCastAnchorsData>(55);
  ExpectRoundTrip<AbilityLevelData>(72);
  ExpectRoundTrip<MissionsDataContainer>(80);
  ExpectRoundTrip<ChapterInfo>(81);
  ExpectRoundTrip<MissionInfo>(82);
  ExpectRoundTrip<MissionsDifficultyInfo>(83);
  ExpectRoundTrip<AbilityShortData>(193);
  ExpectRoundTrip<TutorialData>(200);
  ExpectRoundTrip<TutorialStage>(201);
  ExpectRoundTrip<InitRPGCustomParams>(210);
  ExpectRoundTrip<MetaBotRuneSet>(300);
}

TEST(DescriptionTypeIds, AHigherLayerRegistersThroughTheList) {
  LogCapture log;
  // This thread's reader and the test factory exist before the registration.
  (void)Factory();
  (void)Serializer::Extensions::Pool::DataReaderSingleton<CommonResoucesFactory>::Instance();
  // The name has to be the one in the table's row for 688, but the type is free to choose, as
  // nothing is bound to that id yet.
  ASSERT_TRUE(ResourceTypeRegistry::Instance().Register<FakeHigherRecord>(688, "DropRuneItemParams"));
  Serializer::DataWriter writer(Factory());
  std::unique_ptr<FakeHigherRecord> written = std::make_unique<FakeHigherRecord>();
  written->Value = 77;
  writer.Add(written);
  const auto bytes = writer.ToArray();
  // 688 is 0x02B0, written low byte first as B0 02.
  EXPECT_EQ(bytes[0], 0xB0);
  EXPECT_EQ(bytes[1], 0x02);

  const auto readOn = [&bytes] {
    auto& reader = Serializer::Extensions::Pool::DataReaderSingleton<CommonResoucesFactory>::Instance();
    reader.Reset(Shared::ByteArray::Allocate(bytes, 0, int32_t(bytes.size())), 0);
    std::unique_ptr<FakeHigherRecord> read;
    const bool ok = reader.Add(read);
    // The reader outlives this call, so it is detached from the buffer here; the next call
    // attaches its own bytes.
    reader.Reset(nullptr);
    return ok && read && read->Value == 77;
  };
  // A thread that built its factory before the registration, and a new one.
  EXPECT_TRUE(readOn());
  bool onNewThread = false;
  // join makes the thread finish before the flag is read, so a plain bool is enough.
  std::thread([&] { onNewThread = readOn(); }).join();
  EXPECT_TRUE(onNewThread);
  // Takes the id back out for the tests that expect 688 to be unknown. The existing reader has to
  // notice the removal too, and the single log line shows that the registration and both good
  // reads logged nothing.
  ResourceTypeRegistry::Instance().Unregister(688);
  EXPECT_FALSE(readOn());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can not find type for model index 688, target type - FakeHigherRecord"});
}
