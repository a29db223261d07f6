/*
 * Writes models with DataWriter and compares the exact bytes, so a changed expectation here means
 * a changed data format. The factory decides whether a reference model starts with its index or
 * with a presence byte; the fields after it are the same. A failure makes Add return false and
 * ends the collection being written, and it reaches the outermost Add even when a model in between
 * ignores it. What was written up to then stays in the writer until Reset.
 */
#include <gtest/gtest.h>

#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"

using namespace SerializerTest;
using Serializer::DataWriter;
using Serializer::TrivialFactory;

namespace {

class ModelWritingTest : public ::testing::Test {
 protected:
  ModelWritingTest() {
    // Circle is left out on purpose of these registrations: the tests use it as the type without
    // an index.
    factory.Register<Item>(5);
    factory.Register<SpecialItem>(6);
    factory.Register<FailingItem>(7);
    factory.Register<ThrowingItem>(8);
  }
  SpyFactory factory;
  LogCapture log;
};

}  // namespace

TEST_F(ModelWritingTest, ValueModelHasNoPrefixInEitherMode) {
  // 1.0f is 3F800000 and goes out lowest byte first. The factory isn't asked, so a value model
  // needs no registration.
  Vec v{1.0f, -2.0f};
  DataWriter indexed(factory);
  EXPECT_TRUE(indexed.Add(v));
  DataWriter presence(TrivialFactory::Instance());
  EXPECT_TRUE(presence.Add(v));
  EXPECT_EQ(Hex(indexed.ToArray()), "00 00 80 3F 00 00 00 C0");
  EXPECT_EQ(indexed.ToArray(), presence.ToArray());
  EXPECT_EQ(factory.lookups, 0);
}

TEST_F(ModelWritingTest, NullReferenceModel) {
  // A null has no type to look up: index mode writes -1 as FF FF, and presence mode writes 00.
  std::unique_ptr<Item> none;
  DataWriter indexed(factory);
  EXPECT_TRUE(indexed.Add(none));
  EXPECT_EQ(Hex(indexed.ToArray()), "FF FF");
  EXPECT_EQ(factory.lookups, 0);
  DataWriter presence(TrivialFactory::Instance());
  EXPECT_TRUE(presence.Add(none));
  EXPECT_EQ(Hex(presence.ToArray()), "00");
}

TEST_F(ModelWritingTest, ModelIndexOrPresenceByteThenFields) {
  auto item = std::make_unique<Item>(1, "a");
  DataWriter indexed(factory);
  EXPECT_TRUE(indexed.Add(item));
  // Index 5, id 1, then 02 for a length of one plus one, and 61 00 for the letter. Only the prefix
  // differs in the other mode.
  EXPECT_EQ(Hex(indexed.ToArray()), "05 00 01 00 00 00 02 61 00");
  DataWriter presence(TrivialFactory::Instance());
  EXPECT_TRUE(presence.Add(item));
  EXPECT_EQ(Hex(presence.ToArray()), "01 01 00 00 00 02 61 00");
}

TEST_F(ModelWritingTest, DerivedModelIsWrittenUnderItsOwnIndex) {
  // The index comes from the object's real type. Under 5, the index of the declared type, a reader
  // would create a plain Item and leave the two bytes of `extra` unread.
  std::unique_ptr<Item> item = std::make_unique<SpecialItem>();
  static_cast<SpecialItem&>(*item).extra = 3;
  DataWriter writer(factory);
  EXPECT_TRUE(writer.Add(item));
  EXPECT_EQ(Hex(writer.ToArray()), "06 00 00 00 00 00 01 03 00");
}

TEST_F(ModelWritingTest, TypeWithoutIndexWritesNothingAndFails) {
  std::unique_ptr<IDataStruct> circle = std::make_unique<Circle>();
  DataWriter writer(factory);
  EXPECT_FALSE(writer.Add(circle));
  // The lookup comes before the first write, so a type without an index leaves no partial output.
  EXPECT_EQ(writer.ByteSize(), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
  EXPECT_EQ(log.Lines()[0].Text, "Can't serialize data - SerializerTest::Circle has no model index");
  // Presence bytes need no index.
  DataWriter presence(TrivialFactory::Instance());
  EXPECT_TRUE(presence.Add(circle));
  EXPECT_EQ(Hex(presence.ToArray()), "01 00 00 00 00");
}

TEST_F(ModelWritingTest, BoxIsWrittenUnderTheWrappedModelsIndex) {
  // The bytes equal those of a bare Item: index 5, id 2 and an empty name. Nothing in the data
  // tells that a box was written.
  auto box = std::make_unique<ItemBox>();
  box->Init(std::make_unique<Item>(2, ""));
  std::unique_ptr<IDataStruct> asModel = std::move(box);
  DataWriter writer(factory);
  EXPECT_TRUE(writer.Add(asModel));
  EXPECT_EQ(Hex(writer.ToArray()), "05 00 02 00 00 00 01");

  // Without an index for the wrapped type the message names the box.
  SpyFactory empty;
  DataWriter other(empty);
  EXPECT_FALSE(other.Add(asModel));
  EXPECT_EQ(other.ByteSize(), 0);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back().Text, "Can't serialize data - SerializerTest::ItemBox has no model index");
}

TEST_F(ModelWritingTest, NullAndEmptyCollections) {
  // A count is stored plus one, which leaves 00 free for null and makes an empty list 01.
  std::optional<std::vector<std::unique_ptr<Item>>> none;
  std::vector<Vec> empty;
  DataWriter writer(factory);
  EXPECT_TRUE(writer.Add(none));
  EXPECT_TRUE(writer.Add(empty));
  EXPECT_EQ(Hex(writer.ToArray()), "00 01");
}

TEST_F(ModelWritingTest, NullElementsGetTheNullMarker) {
  std::vector<std::unique_ptr<Item>> items;
  items.push_back(std::make_unique<Item>(1, ""));
  items.push_back(nullptr);
  items.push_back(std::make_unique<Item>(3, ""));
  DataWriter presence(TrivialFactory::Instance());
  EXPECT_TRUE(presence.Add(items));
  EXPECT_EQ(Hex(presence.ToArray()), "04 01 01 00 00 00 01 00 01 03 00 00 00 01");
  DataWriter indexed(factory);
  EXPECT_TRUE(indexed.Add(items));
  EXPECT_EQ(Hex(indexed.ToArray()), "04 05 00 01 00 00 00 01 FF FF 05 00 03 00 00 00 01");
}

TEST_F(ModelWritingTest, CollectionStopsAtTheFirstFailingElement) {
  std::vector<std::unique_ptr<IDataStruct>> items;
  items.push_back(std::make_unique<Item>(1, ""));
  items.push_back(std::make_unique<Circle>());
  auto third = std::make_unique<Item>(3, "");
  // The vector takes ownership next; the pointer is kept to ask afterwards whether the third
  // element was touched.
  Item* thirdRaw = third.get();
  items.push_back(std::move(third));
  DataWriter writer(factory);
  EXPECT_FALSE(writer.Add(items));
  // The count, 04, still announces three elements although one follows, so the bytes left by a
  // failed Add don't form a complete list.
  EXPECT_EQ(Hex(writer.ToArray()), "04 05 00 01 00 00 00 01");
  EXPECT_EQ(thirdRaw->serializeCalls, 0);
}

TEST_F(ModelWritingTest, ValueElementThatFailsLeavesWhatItWrote) {
  // BrokenVec fails at 13, after its 16-bit field has gone out as 0D 00. The 2 behind it is not
  // written.
  std::vector<BrokenVec> list = {{1}, {13}, {2}};
  DataWriter writer(factory);
  EXPECT_FALSE(writer.Add(list));
  EXPECT_EQ(Hex(writer.ToArray()), "04 01 00 0D 00");
}

TEST_F(ModelWritingTest, ModelThatFailsFailsTheWrite) {
  std::unique_ptr<FailingItem> failing = std::make_unique<FailingItem>();
  DataWriter writer(factory);
  EXPECT_FALSE(writer.Add(failing));
  EXPECT_EQ(Hex(writer.ToArray()), "07 00 EE");
}

TEST_F(ModelWritingTest, AFailureDeepInsideFailsEveryEnclosingModel) {
  // Holder ignores the result of its nested model; the writer does not.
  Holder holder;
  // SpecialItem derives from Item, but the lookup goes by exact type, so registering Item alone
  // doesn't cover it.
  holder.item.reset(new SpecialItem());
  SpyFactory onlyItem;
  onlyItem.Register<Item>(1);
  DataWriter writer(onlyItem);
  EXPECT_FALSE(writer.Add(holder));
  // Later writes are not affected.
  Vec v;
  EXPECT_TRUE(writer.Add(v));
}

TEST_F(ModelWritingTest, ErrorsFromSerializeReachTheCaller) {
  std::vector<std::unique_ptr<IDataStruct>> items;
  items.push_back(std::make_unique<Item>(1, ""));
  items.push_back(std::make_unique<ThrowingItem>());
  DataWriter writer(factory);
  EXPECT_THROW(writer.Add(items), std::runtime_error);
  // 03 announces two elements. The Item is complete; of the second there are index 8 and the one
  // byte it wrote before throwing.
  EXPECT_EQ(Hex(writer.ToArray()), "03 05 00 01 00 00 00 01 08 00 01");
  // The writer stays usable.
  writer.Reset();
  std::unique_ptr<Item> none;
  EXPECT_TRUE(writer.Add(none));
  EXPECT_EQ(Hex(writer.ToArray()), "FF FF");
}

TEST_F(ModelWritingTest, TooLongCollectionsAreRefused) {
  DataWriter writer(factory);
  // The count plus one has to fit in 30 bits. 1073741823 + 1 is 2^30 and no longer does, so
  // 1073741822 is the largest length.
  EXPECT_FALSE(writer.PrepareWriteArray(1073741823));
  EXPECT_EQ(writer.ByteSize(), 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can't serialize data - array is too long (1073741823 elements)"});
  // False means that no elements follow, not that nothing was written: -1 stands for null and
  // writes 00. Length 0 writes 01, and 127 becomes 128, which needs more than seven bits and gives
  // 80 01.
  EXPECT_FALSE(writer.PrepareWriteArray(-1));
  EXPECT_TRUE(writer.PrepareWriteArray(0));
  EXPECT_TRUE(writer.PrepareWriteArray(127));
  EXPECT_EQ(Hex(writer.ToArray()), "00 01 80 01");
  const std::vector<int>* none = nullptr;
  EXPECT_FALSE(writer.PrepareWriteArray(none));
}

TEST_F(ModelWritingTest, FactoryDecidesTheModeFromTheNextModelOn) {
  // Built without a factory, this writer starts out with presence bytes, hence the first 00.
  Serializer::BinarySerializer::DataWriter<Serializer::BinarySerializer::ManagedWriter<Serializer::DefaultAllocator>>
      writer(Serializer::BinarySerializer::ManagedWriter<Serializer::DefaultAllocator>::Construct());
  std::unique_ptr<Item> none;
  writer.Add(none);
  // A switch acts on the next Add and leaves the bytes already written alone, so the three nulls
  // come out as 00, FF FF and 00.
  writer.SetFactory(factory);
  writer.Add(none);
  writer.SetFactory(TrivialFactory::Instance());
  writer.Add(none);
  EXPECT_EQ(Hex(writer.Writer.ToArray()), "00 FF FF 00");
}

TEST_F(ModelWritingTest, ResetWritesLikeANewWriter) {
  Holder holder;
  holder.items.push_back(std::make_unique<Item>(9, "nine"));
  holder.points = {{1, 2}, {3, 4}};
  DataWriter first(factory);
  first.Add(holder);
  first.Reset();
  first.Add(holder);
  DataWriter fresh(factory);
  fresh.Add(holder);
  EXPECT_EQ(first.ToArray(), fresh.ToArray());
}

TEST_F(ModelWritingTest, ElementBufferCarriesTheSameValuesAsElements) {
  // Counts go in without the plus one here: 2 for two items and -1 for a null list, where the byte
  // format has 03 and 00. 65535 is the null index -1 as a UInt16.
  ElementBuffer buffer(factory);
  std::vector<std::unique_ptr<Item>> items;
  items.push_back(std::make_unique<Item>(4, ""));
  items.push_back(nullptr);
  std::optional<std::vector<Vec>> none;
  EXPECT_TRUE(buffer.Writer.Add(items));
  EXPECT_TRUE(buffer.Writer.Add(none));
  // The count, index 5, id 4, the empty name's count, the null index, the
  // null list.
  EXPECT_EQ(buffer.Elements(), (std::vector<std::string>{"Int32: 2", "UInt16: 5", "Int32: 4", "Int32: 0",
                                                         "UInt16: 65535", "Int32: -1"}));
}

TEST_F(ModelWritingTest, TinyFactoryIndexesByPosition) {
  // The position in the list is the index, so Item gets 1 and is written as 01 00, followed by id
  // 0 and an empty name.
  Serializer::ModelTinyFactory tiny({Serializer::TypeHandle::Of<Circle>(), Serializer::TypeHandle::Of<Item>()});
  auto item = std::make_unique<Item>(0, "");
  DataWriter writer(tiny);
  writer.Add(item);
  EXPECT_EQ(Hex(writer.ToArray()), "01 00 00 00 00 00 01");
}
