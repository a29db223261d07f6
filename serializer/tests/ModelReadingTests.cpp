#include <gtest/gtest.h>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "serializer/tests/TestModels.h"

using namespace SerializerTest;
using Serializer::DataWriter;
using Serializer::TrivialFactory;

namespace {

class ModelReadingTest : public ::testing::Test {
 protected:
  ModelReadingTest() {
    factory.Register<Item>(5);
    factory.Register<SpecialItem>(6);
    factory.Register<FailingItem>(7);
    factory.Register<Circle>(9);
  }
  BytesReader<> Indexed(const std::string& hex) { return BytesReader<>(Bytes(hex), factory); }
  static BytesReader<> Presence(const std::string& hex) { return BytesReader<>(Bytes(hex)); }

  SpyFactory factory;
  LogCapture log;
};

}  // namespace

TEST_F(ModelReadingTest, NegativeIndexIsAnAbsentModel) {
  for (const char* hex : {"FF FF", "00 80"}) {
    auto reader = Indexed(hex);
    auto item = std::make_unique<Item>();
    EXPECT_TRUE(reader->Add(item));
    EXPECT_EQ(item, nullptr);
  }
  EXPECT_EQ(factory.creates, 0);
}

TEST_F(ModelReadingTest, IndexCreatesTheModelThroughTheFactory) {
  auto reader = Indexed("05 00 07 00 00 00 02 61 00");
  std::unique_ptr<Item> item;
  EXPECT_TRUE(reader->Add(item));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->id, 7);
  EXPECT_EQ(item->name, "a");
  EXPECT_EQ(factory.creates, 1);

  // A derived model arrives under a base-typed field.
  auto derived = Indexed("06 00 00 00 00 00 01 03 00");
  std::unique_ptr<Item> base;
  EXPECT_TRUE(derived->Add(base));
  ASSERT_NE(dynamic_cast<SpecialItem*>(base.get()), nullptr);
  EXPECT_EQ(static_cast<SpecialItem&>(*base).extra, 3);
}

TEST_F(ModelReadingTest, UnknownIndexFailsAndKeepsTheField) {
  auto reader = Indexed("20 00 01 02");
  auto item = std::make_unique<Item>(1, "kept");
  Item* before = item.get();
  EXPECT_FALSE(reader->Add(item));
  EXPECT_EQ(item.get(), before);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can not find type for model index 32, target type - Item"});
}

TEST_F(ModelReadingTest, ModelOfAnotherTypeIsACastError) {
  auto reader = Indexed("09 00 00 00 00 00");
  auto item = std::make_unique<Item>(1, "kept");
  Item* before = item.get();
  EXPECT_THROW(reader->Add(item), Shared::InvalidCastException);
  EXPECT_EQ(item.get(), before);
}

TEST_F(ModelReadingTest, AFailureInsideFailsTheEnclosingModelsToo) {
  // Holder ignores the result of its nested model; the read fails all the same.
  auto reader = Indexed("00 00 00 00 00 00 00 00 | 30 00 | 01 | 01");
  Holder holder;
  EXPECT_FALSE(reader->Add(holder));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ModelReadingTest, AModelThatFailsFailsTheReadInBothModes) {
  auto indexed = Indexed("07 00 EE");
  std::unique_ptr<FailingItem> a;
  EXPECT_FALSE(indexed->Add(a));
  ASSERT_NE(a, nullptr);  // the partly read model stays in the field
  auto presence = Presence("01 EE");
  std::unique_ptr<FailingItem> b;
  EXPECT_FALSE(presence->Add(b));
  ASSERT_NE(b, nullptr);
}

TEST_F(ModelReadingTest, PresenceByteUsesTheDeclaredConstructor) {
  auto reader = Presence("00 01 01 00 00 00 01 7F 02 00 00 00 01");
  auto a = std::make_unique<Item>();
  std::unique_ptr<Item> b, c;
  EXPECT_TRUE(reader->Add(a));
  EXPECT_TRUE(reader->Add(b));
  EXPECT_TRUE(reader->Add(c));
  EXPECT_EQ(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->id, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->id, 2);
  EXPECT_TRUE(reader->IsEndOfBuffer());
}

TEST_F(ModelReadingTest, PresenceByteCannotCreateAnInterface) {
  auto reader = Presence("01 00 00 80 3F");
  std::unique_ptr<IShape> shape = std::make_unique<Circle>();
  EXPECT_FALSE(reader->Add(shape));
  EXPECT_EQ(shape, nullptr);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can't create target type - IShape"});
}

TEST_F(ModelReadingTest, ValueModelIsZeroedAndHasNoPrefix) {
  struct Counter {
    int32_t a = 5;
    int32_t b = 6;
    bool Serialize(IBinarySerializer& s) {
      s.Add(a);
      return true;
    }
  };
  auto reader = Indexed("01 00 00 00");
  Counter c;
  c.a = 100;
  c.b = 200;
  EXPECT_TRUE(reader->Add(c));
  EXPECT_EQ(c.a, 1);
  EXPECT_EQ(c.b, 6);  // value-initialised before reading
  EXPECT_EQ(factory.creates, 0);
}

TEST_F(ModelReadingTest, ReadingReplacesTheModelObject) {
  DataWriter writer(factory);
  auto original = std::make_unique<Item>(3, "x");
  writer.Add(original);
  BytesReader<> reader(writer.ToArray(), factory);
  auto target = std::make_unique<Item>(1, "old");
  const Item* old = target.get();
  ASSERT_TRUE(reader->Add(target));
  EXPECT_NE(target.get(), old);
  EXPECT_EQ(target->name, "x");
}

TEST_F(ModelReadingTest, ArrayWithAnAbsentElement) {
  auto reader = Presence("04 01 01 00 00 00 01 00 01 03 00 00 00 01");
  std::vector<std::unique_ptr<Item>> items;
  EXPECT_TRUE(reader->Add(items));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->id, 1);
  EXPECT_EQ(items[1], nullptr);
  EXPECT_EQ(items[2]->id, 3);
}

TEST_F(ModelReadingTest, CollectionStopsAtTheFailingElement) {
  auto reader = Indexed("04 05 00 01 00 00 00 01 30 00 05 00 03 00 00 00 01");
  std::vector<std::unique_ptr<Item>> items;
  EXPECT_FALSE(reader->Add(items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->id, 1);
}

TEST_F(ModelReadingTest, NullAndEmptyLists) {
  auto reader = Presence("01 00 00 01");
  std::optional<std::vector<std::unique_ptr<Item>>> empty;
  std::optional<std::vector<std::unique_ptr<Item>>> none = std::vector<std::unique_ptr<Item>>{};
  std::vector<Vec> plainNone = {{1, 1}};
  std::vector<Vec> plainEmpty = {{1, 1}};
  EXPECT_TRUE(reader->Add(empty));
  EXPECT_TRUE(reader->Add(none));
  EXPECT_TRUE(reader->Add(plainNone));
  EXPECT_TRUE(reader->Add(plainEmpty));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(plainNone.empty());
  EXPECT_TRUE(plainEmpty.empty());
}

TEST_F(ModelReadingTest, RoundTripOfNestedModelsInBothModes) {
  for (Serializer::IDataStructFactory* f : {static_cast<Serializer::IDataStructFactory*>(&factory),
                                            static_cast<Serializer::IDataStructFactory*>(&TrivialFactory::Instance())}) {
    Holder holder;
    holder.pos = {1, 2};
    holder.item = std::make_unique<Item>(7, "seven");
    holder.items.push_back(std::make_unique<Item>(8, "\xF0\x9F\x98\x80"));
    holder.items.push_back(nullptr);
    holder.points = {{3, 4}, {5, 6}};
    DataWriter writer(*f);
    ASSERT_TRUE(writer.Add(holder));
    BytesReader<> reader(writer.ToArray(), *f);
    Holder back;
    ASSERT_TRUE(reader->Add(back));
    EXPECT_TRUE(reader->IsEndOfBuffer());
    EXPECT_EQ(back.pos, holder.pos);
    ASSERT_NE(back.item, nullptr);
    EXPECT_EQ(back.item->name, "seven");
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0]->name, holder.items[0]->name);
    EXPECT_EQ(back.items[1], nullptr);
    EXPECT_EQ(back.points, holder.points);
  }
}

TEST_F(ModelReadingTest, CountsBeyondTheDataAreRefusedBeforeAllocating) {
  // A count of 2^30 - 2 with no elements behind it.
  auto models = Indexed("FF FF FF FF");
  std::vector<std::unique_ptr<Item>> items;
  EXPECT_THROW(models->Add(items), Shared::IndexOutOfRangeException);
  auto values = Indexed("FF FF FF FF 00");
  std::vector<Vec> points;
  EXPECT_THROW(values->Add(points), Shared::IndexOutOfRangeException);
  auto strings = Indexed("FF FF FF FF 41 00");
  std::string text;
  EXPECT_THROW(strings->Add(text), Shared::IndexOutOfRangeException);
  auto longs = Indexed("0A 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18");
  std::vector<int64_t> numbers;
  EXPECT_THROW(longs->Add(numbers), Shared::IndexOutOfRangeException);
  auto bytes = Indexed("05 01 02 03");
  std::vector<uint8_t> block;
  EXPECT_THROW(bytes->Add(block), Shared::IndexOutOfRangeException);
  // Model indexes take two bytes each: three of them need six.
  auto three = Indexed("04 FF FF FF FF FF");
  std::vector<std::unique_ptr<Item>> absent;
  EXPECT_THROW(three->Add(absent), Shared::IndexOutOfRangeException);
}

TEST_F(ModelReadingTest, ReadsStopAtTheEndOfTheWindow) {
  const std::vector<uint8_t> bytes = Bytes("04 61 00 62 00 63 00 | 99 99 99 99");
  Serializer::DataReader reader;
  reader.Reader.Reset(bytes, 0, 7);
  std::string text;
  reader.Add(text);
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(reader.IsEndOfBuffer());
  int32_t next = 0;
  EXPECT_THROW(reader.Add(next), Shared::IndexOutOfRangeException);
  EXPECT_EQ(reader.Reader.BufferPos(), 7);
}

TEST_F(ModelReadingTest, NestingIsBounded) {
  const int32_t limit = Serializer::DataReader::MaxModelDepth;
  auto chain = [](int32_t depth) {
    std::string hex;
    for (int32_t i = 0; i < depth; ++i) hex += "01 05 ";  // present, value 5, then the left child...
    hex += "00";
    for (int32_t i = 0; i < depth; ++i) hex += " 00";  // ...and every right child absent
    return Bytes(hex);
  };
  {
    BytesReader<> reader(chain(limit));
    std::unique_ptr<Tree> tree;
    EXPECT_TRUE(reader->Add(tree));
    EXPECT_TRUE(reader->IsEndOfBuffer());
    EXPECT_TRUE(log.Lines().empty());
  }
  {
    BytesReader<> reader(chain(limit + 1));
    std::unique_ptr<Tree> tree;
    EXPECT_FALSE(reader->Add(tree));
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"Can't deserialize data - models are nested deeper than 256 levels"});
    // The reader is usable afterwards: depth and failure are reset.
    reader->Reader.Reset(0);
    log.Clear();
    std::unique_ptr<Tree> again;
    EXPECT_FALSE(reader->Add(again));
    EXPECT_EQ(log.Lines().size(), 1u);
    const std::vector<uint8_t> small = Bytes("01 02 00 00");
    reader->Reader.Reset(small, 0, -1);
    std::unique_ptr<Tree> fine;
    EXPECT_TRUE(reader->Add(fine));
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->value, 2);
  }
}

TEST_F(ModelReadingTest, ElementBufferReadsTheIndexAsOneElement) {
  ElementBuffer buffer(factory);
  std::vector<std::unique_ptr<Item>> items;
  items.push_back(std::make_unique<Item>(4, "d"));
  items.push_back(nullptr);
  ASSERT_TRUE(buffer.Writer.Add(items));
  std::vector<std::unique_ptr<Item>> back;
  ASSERT_TRUE(buffer.Reader.Add(back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->name, "d");
  EXPECT_EQ(back[1], nullptr);
  EXPECT_TRUE(buffer.Reader.IsEndOfBuffer());

  // An element of another kind where the index should be.
  buffer.Writer.AddInt32(1);
  buffer.Writer.AddInt32(5);
  EXPECT_THROW(buffer.Reader.Add(back), Shared::InvalidOperationException);
}

TEST_F(ModelReadingTest, GetArrayAndGetList) {
  auto reader = Presence("00 04 01 04 00 AA BB CC");
  std::vector<int32_t> a = {1};
  std::optional<std::vector<int32_t>> b;
  std::vector<int32_t> c = {5, 5};
  std::optional<std::vector<int32_t>> d = std::vector<int32_t>{1};
  EXPECT_FALSE(reader->GetArray(a));
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(reader->GetArray(b));
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->size(), 3u);
  EXPECT_TRUE(reader->GetArray(c));
  EXPECT_TRUE(c.empty());
  EXPECT_TRUE(reader->GetList(c));
  EXPECT_TRUE(c.empty());
  EXPECT_GE(c.capacity(), 3u);
  EXPECT_FALSE(reader->GetList(d));
  EXPECT_FALSE(d.has_value());
}

TEST_F(ModelReadingTest, ReaderStartsWithoutBytes) {
  Serializer::DataReader reader;
  EXPECT_TRUE(reader.IsEndOfBuffer());
  EXPECT_EQ(reader.Reader.BufferPos(), 0);
  EXPECT_FALSE(reader.CanPackPrimitives());
  uint8_t b = 0;
  EXPECT_THROW(reader.Add(b), Shared::NullReferenceException);
}

TEST_F(ModelReadingTest, InitSwitchesTheModeWithoutMovingThePosition) {
  auto reader = Presence("00 05 00 00 00 00 00 01");
  std::unique_ptr<Item> a = std::make_unique<Item>();
  ASSERT_TRUE(reader->Add(a));
  EXPECT_EQ(a, nullptr);
  reader->Init(factory, nullptr);
  EXPECT_EQ(reader->Reader.BufferPos(), 1);
  ASSERT_TRUE(reader->Add(a));
  ASSERT_NE(a, nullptr);
}

TEST(DataReaderBytesAllocatorTest, ByteArraysComeFromTheAllocator) {
  class Counting final : public Serializer::BinarySerializer::IBytesAllocator {
   public:
    std::vector<uint8_t> Allocate(int32_t length) override {
      lengths.push_back(length);
      return std::vector<uint8_t>(size_t(length), 0xEE);
    }
    std::vector<int32_t> lengths;
  };
  Counting allocator;
  const std::vector<uint8_t> bytes = Bytes("00 01 03 AA BB");
  Serializer::DataReader reader(TrivialFactory::Instance(), &allocator);
  reader.Reader.Reset(bytes, 0, -1);
  std::optional<std::vector<uint8_t>> none, empty, two;
  reader.Add(none);
  reader.Add(empty);
  reader.Add(two);
  EXPECT_FALSE(none.has_value());
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(two, (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(allocator.lengths, (std::vector<int32_t>{0, 2}));
}
