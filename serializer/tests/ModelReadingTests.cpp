/*
 * Feeds handwritten bytes to DataReader and checks the models, failures and log lines that come
 * out. The reader's factory picks the format: either a reference model starts with a two-byte
 * index that the factory turns into an object, or it starts with a presence byte and the declared
 * type is constructed. Value models have no prefix in either mode. Add returns false when a model
 * can't be made or answers false itself, and it throws when the bytes run out or a type doesn't
 * fit. Further tests bound the memory and call depth that false counts and deep nesting can cost.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "core/tests/AllocationProbe.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"

using namespace SerializerTest;
using Serializer::DataWriter;
using Serializer::TrivialFactory;

namespace {

class ModelReadingTest : public ::testing::Test {
 protected:
  ModelReadingTest() {
    // Indexes are stored lowest byte first, so 5 appears as 05 00 in the hex strings. The tests of
    // unknown indexes use 32 and 48, which must stay unregistered.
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
  // The sign decides, not the value -1: 00 80 is -32768 and means absent too. The field starts out
  // filled, so the null has to come from the read, and the factory isn't asked for a model.
  for (const char* hex : {"FF FF", "00 80"}) {
    auto reader = Indexed(hex);
    auto item = std::make_unique<Item>();
    EXPECT_TRUE(reader->Add(item));
    EXPECT_EQ(item, nullptr);
  }
  EXPECT_EQ(factory.creates, 0);
}

TEST_F(ModelReadingTest, IndexCreatesTheModelThroughTheFactory) {
  // 05 00 is the index, 07 00 00 00 the id, and 02 the name's length plus one, followed by its
  // single UTF-16 unit, 61 00.
  auto reader = Indexed("05 00 07 00 00 00 02 61 00");
  std::unique_ptr<Item> item;
  EXPECT_TRUE(reader->Add(item));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->id, 7);
  EXPECT_EQ(item->name, "a");
  EXPECT_EQ(factory.creates, 1);

  // A derived model arrives under a base-typed field.
  auto derived = Indexed("06 00 00 00 00 00 01 03 00");
  // 06 00 selects SpecialItem; then come id 0, an empty name as 01, and the 16-bit extra, 3.
  std::unique_ptr<Item> base;
  EXPECT_TRUE(derived->Add(base));
  ASSERT_NE(dynamic_cast<SpecialItem*>(base.get()), nullptr);
  EXPECT_EQ(static_cast<SpecialItem&>(*base).extra, 3);
}

TEST_F(ModelReadingTest, UnknownIndexFailsAndKeepsTheField) {
  // 20 00 is index 32, which has no type. The field is left alone because the read fails before
  // there is a model to put into it.
  auto reader = Indexed("20 00 01 02");
  auto item = std::make_unique<Item>(1, "kept");
  Item* before = item.get();
  EXPECT_FALSE(reader->Add(item));
  EXPECT_EQ(item.get(), before);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can not find type for model index 32, target type - Item"});
}

TEST_F(ModelReadingTest, ModelOfAnotherTypeIsACastError) {
  // Index 9 creates a Circle, which is no Item. This throws instead of returning false, and the
  // field may be assigned only once the cast has succeeded.
  auto reader = Indexed("09 00 00 00 00 00");
  auto item = std::make_unique<Item>(1, "kept");
  Item* before = item.get();
  EXPECT_THROW(reader->Add(item), Shared::InvalidCastException);
  EXPECT_EQ(item.get(), before);
}

TEST_F(ModelReadingTest, AFailureInsideFailsTheEnclosingModelsToo) {
  // Holder ignores the result of its nested model; the read fails all the same.
  auto reader = Indexed("00 00 00 00 00 00 00 00 | 30 00 | 01 | 01");
  // Eight zero bytes are the position, 30 00 is the unknown index 48 of the nested item, and each
  // 01 is an empty list. The single log line shows that the failure is reported where it occurs
  // and not again by Holder.
  Holder holder;
  EXPECT_FALSE(reader->Add(holder));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ModelReadingTest, AModelThatFailsFailsTheReadInBothModes) {
  // Unlike with an unknown index, the model exists and is already in the field when it answers
  // false, so callers must go by the result and not by the pointer.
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
  // Three fields: 00 is absent, 01 01 00 00 00 01 is an Item with id 1, and 7F 02 00 00 00 01 is
  // one with id 2. A presence byte of 7F counts as present just as 01 does.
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
  // In this mode the declared type is all the reader has to go by, and IShape can't be
  // constructed. The old Circle is dropped, whereas an unknown index leaves the field as it was.
  std::unique_ptr<IShape> shape = std::make_unique<Circle>();
  EXPECT_FALSE(reader->Add(shape));
  EXPECT_EQ(shape, nullptr);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can't create target type - IShape"});
}

TEST_F(ModelReadingTest, ValueModelIsZeroedAndHasNoPrefix) {
  // b is not serialized, so it tells what happened to the object before the read: 200 would mean
  // it was kept, 0 that it was merely zeroed, and 6 is the member initialiser.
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
  // The read builds a new Item instead of filling the old one, so a pointer taken before Add must
  // not be dereferenced afterwards; this one is only compared.
  const Item* old = target.get();
  ASSERT_TRUE(reader->Add(target));
  EXPECT_NE(target.get(), old);
  EXPECT_EQ(target->name, "x");
}

TEST_F(ModelReadingTest, ArrayWithAnAbsentElement) {
  // 04 is the count plus one, so three elements follow: one with id 1, a lone 00, and one with id
  // 3. The null has to keep its place, or the later element would shift.
  auto reader = Presence("04 01 01 00 00 00 01 00 01 03 00 00 00 01");
  std::vector<std::unique_ptr<Item>> items;
  EXPECT_TRUE(reader->Add(items));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->id, 1);
  EXPECT_EQ(items[1], nullptr);
  EXPECT_EQ(items[2]->id, 3);
}

TEST_F(ModelReadingTest, CollectionStopsAtTheFailingElement) {
  // The second of three announced elements has the unknown index 48. The element completed before
  // it stays in the list, and the valid third one is not read.
  auto reader = Indexed("04 05 00 01 00 00 00 01 30 00 05 00 03 00 00 00 01");
  std::vector<std::unique_ptr<Item>> items;
  EXPECT_FALSE(reader->Add(items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->id, 1);
}

TEST_F(ModelReadingTest, NullAndEmptyLists) {
  // Each byte is one list: 01 is empty and 00 is null. An optional keeps the two apart, while a
  // plain vector ends up empty for both.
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
  // Writer and reader get the same factory, since the bytes don't say in which mode they were
  // written.
  for (Serializer::IDataStructFactory* f : {static_cast<Serializer::IDataStructFactory*>(&factory),
                                            static_cast<Serializer::IDataStructFactory*>(&TrivialFactory::Instance())}) {
    Holder holder;
    holder.pos = {1, 2};
    holder.item = std::make_unique<Item>(7, "seven");
    // These four UTF-8 bytes are one character outside the Basic Multilingual Plane. It becomes a
    // surrogate pair in UTF-16 and must come back as the same four bytes.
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

namespace {

// A value model nested through a list of itself: 3 bytes a level.
struct Chain {
  int16_t value = 0;
  // std::vector accepts the still incomplete Chain as its element type since C++17.
  std::vector<Chain> children;
  bool Serialize(Serializer::IBinarySerializer& s) {
    s.Add(value);
    // Reading a child calls this method again, so the call depth follows the depth of the data.
    return s.Add(children);
  }
};

// What `read` allocates at most in one piece while it raises the error of
// a count beyond the data.
size_t LargestWhileRefusing(const std::function<void()>& read) {
  // Measuring starts here. Callers build the reader and the target first, so that those
  // allocations aren't counted.
  AllocationProbe::Scope probe;
  EXPECT_THROW(read(), Shared::IndexOutOfRangeException);
  return probe.Largest();
}

// One MiB leaves room for the exception and its text, while reserving 2^30 - 2 pointers of eight
// bytes would take about 8 GiB.
constexpr size_t SMALL = size_t(1) << 20;

}  // namespace

TEST_F(ModelReadingTest, CountsBeyondTheDataAreRefusedBeforeAllocating) {
  // A count of 2^30 - 2 with no elements behind it.
  auto models = Indexed("FF FF FF FF");
  std::vector<std::unique_ptr<Item>> items;
  EXPECT_LT(LargestWhileRefusing([&] { models->Add(items); }), SMALL);
  auto values = Indexed("FF FF FF FF 00");
  std::vector<Vec> points;
  EXPECT_LT(LargestWhileRefusing([&] { values->Add(points); }), SMALL);
  auto strings = Indexed("FF FF FF FF 41 00");
  std::string text;
  EXPECT_LT(LargestWhileRefusing([&] { strings->Add(text); }), SMALL);
  // 0A announces nine numbers, which need 72 bytes, and 18 follow. A check of one byte an element
  // would accept that, so the element size has to enter the comparison.
  auto longs = Indexed("0A 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18");
  std::vector<int64_t> numbers;
  EXPECT_LT(LargestWhileRefusing([&] { longs->Add(numbers); }), SMALL);
  // 05 means four bytes, one more than there are.
  auto bytes = Indexed("05 01 02 03");
  std::vector<uint8_t> block;
  EXPECT_LT(LargestWhileRefusing([&] { bytes->Add(block); }), SMALL);
  // Model indexes take two bytes each: three of them need six.
  auto three = Indexed("04 FF FF FF FF FF");
  std::vector<std::unique_ptr<Item>> absent;
  EXPECT_LT(LargestWhileRefusing([&] { three->Add(absent); }), SMALL);
  // Strings and the other primitive arrays behind a count of 2^30 - 2.
  for (const char* hex : {"FF FF FF FF 02 61 00", "FF FF FF FF 00 00 00 00"}) {
    auto many = Indexed(hex);
    std::vector<std::string> texts;
    EXPECT_LT(LargestWhileRefusing([&] { many->Add(texts); }), SMALL) << hex;
    auto again = Indexed(hex);
    std::vector<int32_t> ints;
    EXPECT_LT(LargestWhileRefusing([&] { again->Add(ints); }), SMALL) << hex;
  }
  // A value model whose second element announces about 2^30 children (a
  // fuzz input once took that as an allocation of its whole count).
  auto chain = Indexed("01 00 03 02 F6 FD FF FF FE FC FF FE");
  // 01 00 is the root's value and 03 its two children. The next level has the value 02 F6 and the
  // count FD FF FF FE, which comes to 1069547516 children with three bytes left.
  Chain root;
  EXPECT_LT(LargestWhileRefusing([&] { chain->Add(root); }), SMALL);
}

// A collection of value models reserves for what may come, not for the
// whole count: the count was checked against one byte an element, and an
// element may be thousands of bytes in memory.
TEST_F(ModelReadingTest, ValueModelCollectionsGrowAsTheyAreRead) {
  // Takes one byte in the data but 4001 in memory, so the size of the input says little about the
  // memory needed.
  struct Bulky {
    uint8_t first = 0;
    std::array<uint8_t, 4000> payload{};
    bool Serialize(Serializer::IBinarySerializer& s) {
      s.Add(first);
      // The copy lets the checks at the end see that an element kept its payload while the vector
      // grew.
      payload[0] = first;
      return first != 0xEE;
    }
  };
  // 100000 elements announced and there, the first of which fails. The
  // prefix is count + 1 in the four-byte form: 7 bits, 7 bits, 16 bits.
  const uint32_t n = 100001;
  // Here n & 0x7F is 33, the next seven bits are 13 and the rest is 6, which gives A1 8D 06 00: 6
  // * 16384 + 13 * 128 + 33 = 100001. The high bits set in the first two bytes announce that more
  // follow.
  std::vector<uint8_t> input = {uint8_t((n & 0x7F) | 0x80), uint8_t(((n >> 7) & 0x7F) | 0x80), uint8_t(n >> 14),
                                uint8_t(n >> 22)};
  // One byte is there for each element, so the count check can't be what stops this read.
  input.resize(input.size() + 100000, 0xEE);
  BytesReader<> reader(input);
  std::vector<Bulky> bulky;
  size_t largest = 0;
  {
    AllocationProbe::Scope probe;
    EXPECT_FALSE(reader->Add(bulky));
    largest = probe.Largest();
  }
  EXPECT_TRUE(bulky.empty());
  // Room for 16 elements of 4001 bytes. Reserving the announced count would ask for about 400 MB
  // in one piece.
  EXPECT_LE(largest, size_t(64) << 10);

  // Honest counts read whole, the vector growing past what was reserved.
  std::vector<Bulky> written(3000);
  // The remainder stays below 200, so no element hits 0xEE (238), the value that makes Serialize
  // fail.
  for (size_t i = 0; i < written.size(); ++i) written[i].first = uint8_t(i % 200);
  DataWriter writer(TrivialFactory::Instance());
  ASSERT_TRUE(writer.Add(written));
  BytesReader<> back(writer.ToArray());
  ASSERT_TRUE(back->Add(bulky));
  ASSERT_EQ(bulky.size(), 3000u);
  EXPECT_EQ(bulky[2999].first, uint8_t(2999 % 200));
  EXPECT_EQ(bulky[2999].payload[0], uint8_t(2999 % 200));
  EXPECT_TRUE(back->IsEndOfBuffer());
}

// Value models nested in lists of themselves fail past MaxModelDepth levels
// (one call frame each), also when the input is long enough to go on.
TEST_F(ModelReadingTest, ValueModelNestingIsBounded) {
  const int32_t limit = Serializer::DataReader::MaxModelDepth;
  // Each level: its value, then a list of one child; the innermost has none.
  auto chain = [](int32_t depth) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(depth) * 3);
    // 07 00 is the value and 02 a list of one child; the last level ends in 01, an empty list. A
    // depth of 256 takes 768 bytes.
    for (int32_t i = 1; i < depth; ++i) bytes.insert(bytes.end(), {0x07, 0x00, 0x02});
    bytes.insert(bytes.end(), {0x07, 0x00, 0x01});
    return bytes;
  };
  {
    BytesReader<> reader(chain(limit));
    Chain root;
    EXPECT_TRUE(reader->Add(root));
    EXPECT_TRUE(reader->IsEndOfBuffer());
    EXPECT_TRUE(log.Lines().empty());
    int32_t depth = 1;
    // Counts the root as level 1, as the builder above does, so both depths can be compared
    // directly.
    for (const Chain* at = &root; !at->children.empty(); at = &at->children[0]) ++depth;
    EXPECT_EQ(depth, limit);
  }
  // 257 is the first depth to be refused. At 100000 the limit has to end the recursion, or the
  // call stack could run out. One message is expected, however many enclosing levels fail on the
  // way out.
  for (const int32_t depth : {limit + 1, 100000}) {  // 100000 levels: 300 KB
    BytesReader<> reader(chain(depth));
    Chain root;
    EXPECT_FALSE(reader->Add(root)) << depth;
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"Can't deserialize data - models are nested deeper than 256 levels"});
    // Texts is compared as a whole, so the second round needs an empty log.
    log.Clear();
  }
}

TEST_F(ModelReadingTest, ReadsStopAtTheEndOfTheWindow) {
  // 04 stands for three characters, so the string takes 1 + 6 = 7 bytes, exactly the window set
  // below. The 99 bytes are in the vector but outside the window and must not be read.
  const std::vector<uint8_t> bytes = Bytes("04 61 00 62 00 63 00 | 99 99 99 99");
  Serializer::DataReader reader;
  reader.Reader.Reset(bytes, 0, 7);
  std::string text;
  reader.Add(text);
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(reader.IsEndOfBuffer());
  int32_t next = 0;
  EXPECT_THROW(reader.Add(next), Shared::IndexOutOfRangeException);
  // A read that runs past the end throws without moving the position.
  EXPECT_EQ(reader.Reader.BufferPos(), 7);
}

TEST_F(ModelReadingTest, NestingIsBounded) {
  const int32_t limit = Serializer::DataReader::MaxModelDepth;
  auto chain = [](int32_t depth) {
    std::string hex;
    // Depth 2 gives 01 05 01 05 00 00 00: two nodes, the missing left child of the inner one, then
    // a missing right child for each.
    for (int32_t i = 0; i < depth; ++i) hex += "01 05 ";  // present, value 5, then the left child...
    hex += "00";
    for (int32_t i = 0; i < depth; ++i) hex += " 00";  // ...and every right child absent
    return Bytes(hex);
  };
  {
    // The absent children of the innermost node lie one level further down and still pass, so only
    // models that are present count toward the limit.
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
    // One node with the value 2 and both children absent. Reading it shows that the two failures
    // before it left neither a raised depth nor a failed state in the reader.
    const std::vector<uint8_t> small = Bytes("01 02 00 00");
    reader->Reader.Reset(small, 0, -1);
    std::unique_ptr<Tree> fine;
    EXPECT_TRUE(reader->Add(fine));
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->value, 2);
  }
}

TEST_F(ModelReadingTest, ElementBufferReadsTheIndexAsOneElement) {
  // Count, index and fields travel as typed elements here instead of bytes, and Reader takes them
  // in the order in which Writer added them.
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
  // The 1 is taken as the element count. The 5 is then an Int32 where the reader expects a UInt16
  // index, and the wrong kind throws although 5 is a registered index.
  buffer.Writer.AddInt32(5);
  EXPECT_THROW(buffer.Reader.Add(back), Shared::InvalidOperationException);
}

TEST_F(ModelReadingTest, GetArrayAndGetList) {
  // Each call reads just a count and leaves the elements to the caller: 00 is null, 04 three, 01
  // empty, 04 three and 00 null. False means null; an empty array answers true.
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
  // GetList only reserves, so the caller has to append. GetArray hands back a vector already sized
  // for filling by position.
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
  // With no bytes set the error is a NullReferenceException, not the IndexOutOfRangeException of a
  // buffer that has run out, although IsEndOfBuffer answers true in both cases.
  EXPECT_THROW(reader.Add(b), Shared::NullReferenceException);
}

TEST_F(ModelReadingTest, InitSwitchesTheModeWithoutMovingThePosition) {
  // The first 00 is a presence byte; the rest is index 5, id 0 and an empty name. The second Add
  // can find the index only if Init leaves the position at 1.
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
      // The filler differs from the expected data, so bytes that the reader didn't fill in would
      // show.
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
  // The null array asks for no memory at all, while the empty one still asks for zero bytes.
  EXPECT_EQ(allocator.lengths, (std::vector<int32_t>{0, 2}));
}
