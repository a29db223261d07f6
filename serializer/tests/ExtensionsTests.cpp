/*
 * Pins the exact bytes the serializer extensions produce and checks that the same bytes read back
 * to equal values. One Add call serves both directions: given a writer it emits the field, given a
 * reader it replaces the field, so a test passes the same kind of lambda to Write and then to
 * Read. Expected bytes are spelled out as hex, which makes a change of wire format visible even
 * when a round trip would still succeed. Later tests also cover the element buffer, reference
 * counts and the state left behind by a failed read.
 */
#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

#include "core/collections/HashDictionary.h"
#include "core/collections/TinyDictionary.h"
#include "serializer/binary/VoidSerializer.h"
#include "serializer/extensions/ByteArrayExtension.h"
#include "serializer/extensions/ByteArraySegmentExtensions.h"
#include "serializer/extensions/DataStructExtensions.h"
#include "serializer/extensions/DateTimeExtensions.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/GuidTypesExtensions.h"
#include "serializer/extensions/ListTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"

using namespace Serializer;
using namespace Serializer::Extensions;
using namespace SerializerTest;

namespace {

// A dictionary that enumerates in insertion order: pairs in a vector.
template <class K, class V>
class VectorMap {
 public:
  using key_type = K;
  using mapped_type = V;
  auto begin() { return mPairs.begin(); }
  auto end() { return mPairs.end(); }
  size_t size() const { return mPairs.size(); }
  // Follows the contract of the standard maps: a key already present keeps its old value and comes
  // back with false, which is how a caller can notice a duplicate. The search is linear, since
  // keeping the insertion order matters more here than speed.
  std::pair<typename std::vector<std::pair<K, V>>::iterator, bool> try_emplace(K key, V value) {
    for (auto it = mPairs.begin(); it != mPairs.end(); ++it)
      if (it->first == key) return {it, false};
    mPairs.emplace_back(std::move(key), std::move(value));
    return {mPairs.end() - 1, true};
  }
  // Exposes the pairs as a vector so that a comparison covers their order as well as their
  // content.
  const std::vector<std::pair<K, V>>& Pairs() const { return mPairs; }

 private:
  std::vector<std::pair<K, V>> mPairs;
};

// The value model of frag counts: a short-keyed dictionary of its own.
struct FragsData {
  VectorMap<int16_t, int32_t> Data;
  // Runs for writing and for reading alike, so it must stay free of logic that assumes one
  // direction. The result reports success to the serializer that called it.
  bool Serialize(IBinarySerializer& s) {
    DictionaryExtensions::AddDictionary(s, Data);
    return true;
  }
};

// Hands the lambda the interface instead of the concrete writer, so the extensions are exercised
// the way a model would call them. An exception from the lambda passes through to the caller.
template <class F>
std::vector<uint8_t> Write(F&& f, IDataStructFactory& factory = TrivialFactory::Instance()) {
  DataWriter writer(factory);
  f(static_cast<IBinarySerializer&>(writer));
  return writer.ToArray();
}

// Besides running the lambda, requires that it consumed the whole input, so bytes left over fail
// the test even if the values look right. When the lambda throws, that check is skipped and the
// exception reaches the caller, which lets EXPECT_THROW wrap a call of Read.
template <class F>
void Read(const std::string& hex, F&& f, IDataStructFactory& factory = TrivialFactory::Instance()) {
  BytesReader<> reader(Bytes(hex), factory);
  f(static_cast<IBinarySerializer&>(*reader));
  EXPECT_TRUE(reader->IsEndOfBuffer()) << hex;
}

}  // namespace

TEST(DictionaryExtensionsTest, ShortToIntInInsertionOrder) {
  VectorMap<int16_t, int32_t> map;
  map.try_emplace(3, 30);
  map.try_emplace(1, 10);
  const auto bytes = Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, map); });
  // A dictionary travels as two lists, all keys and then all values, each behind its own count
  // plus one. Here 03 stands for two keys, 03 00 and 01 00, and the second 03 for two values, 1E
  // (30) and 0A (10), low byte first. A value belongs to the key at the same position.
  EXPECT_EQ(Hex(bytes), "03 03 00 01 00 03 1E 00 00 00 0A 00 00 00");
  VectorMap<int16_t, int32_t> back;
  Read(Hex(bytes), [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); });
  EXPECT_EQ(back.Pairs(), map.Pairs());
  // Writing the dictionary that was read must give the same bytes, which holds only if reading
  // inserts the pairs in stream order.
  EXPECT_EQ(Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); }), bytes);

  std::map<int16_t, int32_t> single = {{7, 100}};
  EXPECT_EQ(Hex(Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, single); })),
            "02 07 00 02 64 00 00 00");
  Shared::TinyDictionary<int16_t, int32_t> tiny;
  tiny.Add(5, 6);
  tiny.Add(2, 1);
  // The tiny dictionary is written in the order of its Add calls: 5 comes before 2, where a sorted
  // map would swap them.
  EXPECT_EQ(Hex(Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, tiny); })),
            "03 05 00 02 00 03 06 00 00 00 01 00 00 00");
}

// The count is stored plus one so that zero is free to mean null. An absent dictionary therefore
// gives 00 for both lists, and an empty one gives 01 for both.
TEST(DictionaryExtensionsTest, NullAndEmpty) {
  std::optional<std::map<int16_t, int32_t>> none;
  std::map<int16_t, int32_t> empty;
  EXPECT_EQ(Hex(Write([&](IBinarySerializer& s) {
              DictionaryExtensions::AddDictionary(s, none);
              DictionaryExtensions::AddDictionary(s, empty);
            })),
            "00 00 01 01");
  std::optional<std::map<int16_t, int32_t>> back;
  std::map<int16_t, int32_t> plain = {{1, 1}};
  // Null does not survive a round trip: two null lists read into an optional leave an engaged,
  // empty dictionary. The plain map starts with an entry to show that reading null also clears old
  // content.
  Read("00 00 00 00", [&](IBinarySerializer& s) {
    DictionaryExtensions::AddDictionary(s, back);
    DictionaryExtensions::AddDictionary(s, plain);
  });
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->empty());
  EXPECT_TRUE(plain.empty());
}

// Strings use the same plus-one prefix, counted in characters, with two bytes for each character.
// After the key count 02, the key "a" is 02 61 00: one character plus one, then its code.
TEST(DictionaryExtensionsTest, StringToString) {
  std::map<std::string, std::string> map = {{"a", "b"}};
  EXPECT_EQ(Hex(Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, map); })),
            "02 02 61 00 02 02 62 00");
  std::unordered_map<std::string, std::string> back;
  Read("02 02 61 00 02 02 62 00", [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); });
  EXPECT_EQ(back.at("a"), "b");
}

TEST(DictionaryExtensionsTest, BadPairsFailAndKeepTheOldDictionary) {
  std::map<int16_t, int32_t> map = {{9, 9}};
  // Two keys, three values: the extra value is ignored.
  Read("03 01 00 02 00 04 01 00 00 00 02 00 00 00 03 00 00 00",
       [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, map); });
  // Read has also checked the end of the buffer here, so the third value is consumed from the
  // stream even though no key takes it.
  EXPECT_EQ(map, (std::map<int16_t, int32_t>{{1, 1}, {2, 2}}));
  // Two keys, one value.
  BytesReader<> shortValues(Bytes("03 01 00 02 00 02 01 00 00 00"));
  EXPECT_THROW(DictionaryExtensions::AddDictionary(*shortValues, map), Shared::ArgumentOutOfRangeException);
  // The same key twice.
  BytesReader<> twice(Bytes("03 01 00 01 00 03 01 00 00 00 02 00 00 00"));
  EXPECT_THROW(DictionaryExtensions::AddDictionary(*twice, map), Shared::ArgumentException);
  // Both failed reads above leave the result of the last good one, so the pairs must be complete
  // before the field is replaced.
  EXPECT_EQ(map, (std::map<int16_t, int32_t>{{1, 1}, {2, 2}}));
  // A null string key.
  std::map<std::string, std::string> texts;
  // One key, whose 00 prefix means a null string, and one value, whose 01 prefix means an empty
  // string. Only the null key is the reason for the failure.
  BytesReader<> nullKey(Bytes("02 00 02 01"));
  EXPECT_THROW(DictionaryExtensions::AddDictionary(*nullKey, texts), Shared::ArgumentNullException);
}

// A value model has no type index and no null marker in front of it; its fields follow the value
// count directly. The loop runs with two different factories to show that the factory has no
// influence on these bytes.
TEST(DictionaryExtensionsTest, ValueModelsTravelBare) {
  VectorMap<int16_t, FragsData> frags;
  FragsData f;
  f.Data.try_emplace(7, 1);
  frags.try_emplace(5, std::move(f));
  SpyFactory indexed;
  for (IDataStructFactory* factory : {static_cast<IDataStructFactory*>(&indexed),
                                      static_cast<IDataStructFactory*>(&TrivialFactory::Instance())}) {
    const auto bytes = Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, frags); }, *factory);
    // Outer key 5 is 02 05 00, and the next 02 announces one value. That value is itself a
    // dictionary, 02 07 00 for its key 7 and 02 01 00 00 00 for its value 1.
    EXPECT_EQ(Hex(bytes), "02 05 00 02 02 07 00 02 01 00 00 00");
    VectorMap<int16_t, FragsData> back;
    Read(Hex(bytes), [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); }, *factory);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.Pairs()[0].second.Data.Pairs(), (std::vector<std::pair<int16_t, int32_t>>{{7, 1}}));
  }
}

TEST(DictionaryExtensionsTest, ReferenceModelValues) {
  std::map<std::string, std::unique_ptr<Item>> map;
  map["x"] = std::make_unique<Item>(1, "one");
  map["y"] = nullptr;
  SpyFactory factory;
  // The number registered here is what appears on the wire as the type index 02 00 in front of the
  // item.
  factory.Register<Item>(2);
  const auto bytes = Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, map); }, factory);
  // Values held by pointer carry a two-byte type index before their fields, and a null pointer is
  // FF FF with nothing behind it. The item under "x" is 02 00, then id 1, then 04 and the three
  // characters of "one".
  EXPECT_EQ(Hex(bytes), "03 02 78 00 02 79 00 03 02 00 01 00 00 00 04 6F 00 6E 00 65 00 FF FF");
  std::map<std::string, std::unique_ptr<Item>> back;
  Read(Hex(bytes), [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); }, factory);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at("x")->name, "one");
  EXPECT_EQ(back.at("y"), nullptr);
}

TEST(DictionaryExtensionsTest, HashDictionaryTravelsInSlotOrderAfterRemovals) {
  Shared::HashDictionary<int16_t, int32_t> counts;
  counts.Add(1, 10);
  counts.Add(2, 20);
  counts.Add(3, 30);
  counts.Remove(2);
  counts.Add(4, 40);  // takes the slot 2 left: 1, 4, 3
  const auto bytes = Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, counts); });
  EXPECT_EQ(Hex(bytes), "04 01 00 04 00 03 00 04 0A 00 00 00 28 00 00 00 1E 00 00 00");

  Shared::HashDictionary<int16_t, int32_t> back;
  back.Add(9, 9);  // replaced by the read
  Read(Hex(bytes), [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); });
  // Copies the pairs out by enumeration, because the order of the slots is what has to match, not
  // just the set of pairs. The read fills the slots one after another, so 1, 4, 3 becomes the
  // plain insertion order of the new dictionary.
  std::vector<std::pair<int16_t, int32_t>> order(back.begin(), back.end());
  EXPECT_EQ(order, (std::vector<std::pair<int16_t, int32_t>>{{1, 10}, {4, 40}, {3, 30}}));
  EXPECT_EQ(Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); }), bytes);

  // Model values keep the same order as their keys.
  Shared::HashDictionary<std::string, std::unique_ptr<Item>> items;
  items.Add("a", std::make_unique<Item>(1, ""));
  items.Add("b", std::make_unique<Item>(2, ""));
  items.Remove("a");
  // Takes the slot that "a" left, so "c" is enumerated before "b" in the keys and in the models.
  items.Add("c", std::make_unique<Item>(3, ""));
  ModelTinyFactory factory({TypeHandle::Of<Item>()});
  const auto models = Write([&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, items); }, factory);
  // Two keys, "c" and "b", then two models. Each starts with index 00 00, the first type in the
  // factory's list, followed by the id (3, then 2) and 01 for the empty name.
  EXPECT_EQ(Hex(models), "03 02 63 00 02 62 00 03 00 00 03 00 00 00 01 00 00 02 00 00 00 01");
  Shared::HashDictionary<std::string, std::unique_ptr<Item>> itemsBack;
  Read(Hex(models), [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, itemsBack); }, factory);
  ASSERT_EQ(itemsBack.Count(), 2);
  auto it = itemsBack.begin();
  EXPECT_EQ(it->first, "c");
  EXPECT_EQ(it->second->id, 3);
  ++it;
  EXPECT_EQ(it->first, "b");

  // A key twice in the stream is refused; the field keeps its dictionary.
  EXPECT_THROW(Read("03 01 00 01 00 03 00 00 00 00 00 00 00 00",
                    [&](IBinarySerializer& s) { DictionaryExtensions::AddDictionary(s, back); }),
               Shared::ArgumentException);
  EXPECT_EQ(back.Count(), 3);
}

// A flag byte of 01 or 00 says whether a value follows, and the value then takes its natural
// width. An optional false is 01 00, two bytes, and so stays distinct from an absent one, which is
// a single 00.
TEST(NullableTypesExtensionsTest, FlagThenValue) {
  std::optional<int32_t> five = 5, none;
  std::optional<int16_t> minusTwo = -2;
  std::optional<float> one = 1.0f;
  std::optional<bool> no = false;
  std::optional<int64_t> big = INT64_MIN;
  std::optional<uint8_t> byte = 0xAB;
  EXPECT_EQ(Hex(Write([&](IBinarySerializer& s) {
              NullableTypesExtensions::AddNullable(s, five);
              NullableTypesExtensions::AddNullable(s, none);
              NullableTypesExtensions::AddNullable(s, minusTwo);
              NullableTypesExtensions::AddNullable(s, one);
              NullableTypesExtensions::AddNullable(s, no);
              NullableTypesExtensions::AddNullable(s, big);
              NullableTypesExtensions::AddNullable(s, byte);
            })),
            "01 05 00 00 00 00 01 FE FF 01 00 00 80 3F 01 00 01 00 00 00 00 00 00 00 80 01 AB");
  // One field starts filled and the other empty, and the input reverses both, so the test sees a
  // value being cleared as well as one being set.
  std::optional<int32_t> nine = 9, five2;
  Read("00 01 05 00 00 00", [&](IBinarySerializer& s) {
    NullableTypesExtensions::AddNullable(s, nine);
    NullableTypesExtensions::AddNullable(s, five2);
  });
  EXPECT_FALSE(nine.has_value());
  EXPECT_EQ(five2, 5);
}

TEST(NullableTypesExtensionsTest, OptionalValueModel) {
  std::optional<Vec> v = Vec{1, 2};
  std::optional<Vec> none;
  const auto bytes = Write([&](IBinarySerializer& s) {
    NullableTypesExtensions::AddNullable(s, v);
    NullableTypesExtensions::AddNullable(s, none);
  });
  // The model's two floats follow the flag without any marker of their own: 00 00 80 3F is 1 and
  // 00 00 00 40 is 2. The last 00 is the absent second model.
  EXPECT_EQ(Hex(bytes), "01 00 00 80 3F 00 00 00 40 00");
  std::optional<Vec> a, b = Vec{5, 5};
  Read(Hex(bytes), [&](IBinarySerializer& s) {
    NullableTypesExtensions::AddNullable(s, a);
    NullableTypesExtensions::AddNullable(s, b);
  });
  EXPECT_EQ(a, (Vec{1, 2}));
  // An absent model empties the field: a stale one would read as data.
  EXPECT_FALSE(b.has_value());
}

TEST(ListTypesExtensionsTest, IntegerLists) {
  std::vector<int32_t> list = {1, 2};
  std::vector<int64_t> empty;
  EXPECT_EQ(Hex(Write([&](IBinarySerializer& s) {
              ListTypesExtensions::AddList(s, list);
              ListTypesExtensions::AddList(s, empty);
            })),
            "03 01 00 00 00 02 00 00 00 01");
  std::vector<int16_t> fromNull = {4};
  // A vector has no null state, so a null list ends up as an empty one, and the old element must
  // be gone.
  Read("00", [&](IBinarySerializer& s) { ListTypesExtensions::AddList(s, fromNull); });
  EXPECT_TRUE(fromNull.empty());
}

// The ticks take eight bytes and the kind four, where 1 is Utc and 2 is Local. The kind is a field
// of its own, not folded into spare bits of the ticks.
TEST(DateTimeExtensionsTest, TicksThenKind) {
  Shared::DateTime y2k(630822816000000000, Shared::DateTimeKind::Utc);
  Shared::DateTime zeroLocal(0, Shared::DateTimeKind::Local);
  const auto bytes = Write([&](IBinarySerializer& s) {
    DateTimeExtensions::AddDateTime(s, y2k);
    DateTimeExtensions::AddDateTime(s, zeroLocal);
  });
  EXPECT_EQ(Hex(bytes), "00 40 E4 47 02 22 C1 08 01 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00");
  Shared::DateTime a, b;
  Read(Hex(bytes), [&](IBinarySerializer& s) {
    DateTimeExtensions::AddDateTime(s, a);
    DateTimeExtensions::AddDateTime(s, b);
  });
  EXPECT_EQ(a.Ticks(), y2k.Ticks());
  EXPECT_EQ(a.Kind(), Shared::DateTimeKind::Utc);
  EXPECT_EQ(b.Kind(), Shared::DateTimeKind::Local);
  EXPECT_EQ(a.Year(), 2000);

  Shared::DateTime kept(5);
  // This is the first tick count past the end of year 9999, so it tests the upper limit exactly.
  // The kind behind it is valid, which leaves the ticks as the only cause.
  BytesReader<> tooLate(Bytes("00 40 37 F4 75 28 CA 2B 00 00 00 00"));  // 3155378976000000000 ticks
  EXPECT_THROW(DateTimeExtensions::AddDateTime(*tooLate, kept), Shared::ArgumentOutOfRangeException);
  BytesReader<> badKind(Bytes("00 00 00 00 00 00 00 00 03 00 00 00"));
  EXPECT_THROW(DateTimeExtensions::AddDateTime(*badKind, kept), Shared::ArgumentException);
  // Neither failed read may touch the field, whether the ticks or the kind were refused.
  EXPECT_EQ(kept.Ticks(), 5);
}

// The prefix 11 is 17, sixteen bytes plus one. The first three fields are stored low byte first,
// so 00112233 becomes 33 22 11 00, while the last eight bytes keep the order of the text.
TEST(GuidTypesExtensionsTest, FirstThreeFieldsLittleEndian) {
  Guid g = *Guid::TryParse("00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(g.ToString(), "00112233-4455-6677-8899-aabbccddeeff");
  const auto bytes = Write([&](IBinarySerializer& s) { GuidTypesExtensions::AddGuid(s, g); });
  EXPECT_EQ(Hex(bytes), "11 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF");
  Guid back;
  Read(Hex(bytes), [&](IBinarySerializer& s) { GuidTypesExtensions::AddGuid(s, back); });
  EXPECT_EQ(back, g);
  // The prefix 10 announces fifteen bytes, one too few for a GUID. The length is checked
  // separately from null, which raises a different exception below.
  BytesReader<> fifteen(Bytes("10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E"));
  EXPECT_THROW(GuidTypesExtensions::AddGuid(*fifteen, back), Shared::ArgumentException);
  BytesReader<> null(Bytes("00"));
  EXPECT_THROW(GuidTypesExtensions::AddGuid(*null, back), Shared::ArgumentNullException);
  EXPECT_EQ(back, g);
  // Hyphens are all or nothing: a text with some of them missing is refused, while braces around
  // 32 digits without hyphens are accepted, in either letter case.
  EXPECT_FALSE(Guid::TryParse("0011223344556677-8899-aabbccddeeff").has_value());
  EXPECT_EQ(Guid::TryParse("{00112233445566778899AABBCCDDEEFF}"), g);
}

// On the element buffer a GUID is the packed count and one plain Array
// element of 16 bytes (9F), which a peer reading byte arrays accepts; the
// bytes are the buffer's own, so the temporary they came from may go.
TEST(GuidTypesExtensionsTest, ElementBufferCarriesAPlainArray) {
  Guid g = *Guid::TryParse("00112233-4455-6677-8899-aabbccddeeff");
  ElementBuffer buffer;
  GuidTypesExtensions::AddGuid(buffer.Writer, g);
  std::optional<std::vector<uint8_t>> form = Shared::Buffer::Ext_IMemoryBuffer::ToArray(buffer.Buffer());
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(Hex(*form), "4D 10 9F 10 00 00 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF");

  // The byte form read back on the other side, as a peer receives it.
  Shared::Buffer::IMemoryBufferHolder* received = nullptr;
  ASSERT_TRUE(Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
      Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance(), Shared::ByteArraySegment(*form), received));
  BufferDataReader reader(TrivialFactory::Instance(), nullptr);
  reader.Reader.SetBuffer(received->ShowBufferUnsafe());
  Guid back;
  GuidTypesExtensions::AddGuid(reader, back);
  EXPECT_EQ(back, g);
  EXPECT_TRUE(reader.IsEndOfBuffer());
  // The holder is released only after the last use of the reader, which works on the holder's
  // buffer.
  received->Release();

  // And straight from the buffer written.
  Guid direct;
  GuidTypesExtensions::AddGuid(buffer.Reader, direct);
  EXPECT_EQ(direct, g);
  EXPECT_TRUE(buffer.Reader.IsEndOfBuffer());
}

TEST(ByteArraySegmentExtensionsTest, SegmentBytesOnly) {
  std::vector<uint8_t> source = {0xAA, 0xBB, 0xCC, 0xDD};
  Shared::ByteArraySegment segment(&source, 1, 2);
  Shared::ByteArraySegment invalid;
  // An offset equal to the array's length is allowed when the count is zero, so this segment is
  // valid and empty, unlike the invalid one above. On the wire they differ as 01 and 00.
  Shared::ByteArraySegment empty(&source, 4, 0);
  std::vector<uint8_t> unused;
  const auto bytes = Write([&](IBinarySerializer& s) {
    ByteArraySegmentExtensions::AddByteArraySegment(s, segment, unused);
    ByteArraySegmentExtensions::AddByteArraySegment(s, invalid, unused);
    ByteArraySegmentExtensions::AddByteArraySegment(s, empty, unused);
  });
  EXPECT_EQ(Hex(bytes), "03 BB CC 00 01");

  std::vector<uint8_t> storage;
  Shared::ByteArraySegment read;
  BytesReader<> reader(Bytes("03 BB CC 00 01"));
  // The bytes land in the caller's storage and the segment then points at it from offset 0,
  // whatever the offset was on the writing side. The storage has to outlive the segment.
  ByteArraySegmentExtensions::AddByteArraySegment(*reader, read, storage);
  EXPECT_TRUE(read.IsValid());
  EXPECT_EQ(read.Offset(), 0);
  EXPECT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Array(), &storage);
  EXPECT_EQ(Hex(storage), "BB CC");
  // A null segment can be written but not read back. The failed read has consumed its 00, so the
  // next call starts at the 01 that follows, and the storage keeps its earlier bytes.
  EXPECT_THROW(ByteArraySegmentExtensions::AddByteArraySegment(*reader, read, storage), Shared::NullReferenceException);
  EXPECT_EQ(Hex(storage), "BB CC");
  std::vector<uint8_t> emptyStorage = {1};
  ByteArraySegmentExtensions::AddByteArraySegment(*reader, read, emptyStorage);
  EXPECT_TRUE(read.IsValid());
  EXPECT_EQ(read.Count(), 0);
}

TEST(DataStructExtensionsTest, DeepCopySharesNothing) {
  ModelTinyFactory factory({TypeHandle::Of<Item>(), TypeHandle::Of<SpecialItem>()});
  SpecialItem original;
  original.id = 4;
  original.name = std::string(300, 'q');  // more than the writer's first buffer
  original.extra = 11;
  // Asks for the base type but must yield the derived one: the copy goes by the type of the
  // object, found through the factory, so the extra field is not lost.
  std::unique_ptr<Item> copy = DataStructExtensions::DeepCopy<Item>(&original, factory);
  ASSERT_NE(copy, nullptr);
  auto* special = dynamic_cast<SpecialItem*>(copy.get());
  ASSERT_NE(special, nullptr);
  EXPECT_NE(special, &original);
  EXPECT_EQ(special->name, original.name);
  EXPECT_EQ(special->extra, 11);
  EXPECT_EQ(DataStructExtensions::DeepCopy<Item>(nullptr, factory), nullptr);
  LogCapture log;
  // A factory that cannot create the type gives a null result and a log entry instead of an
  // exception, so callers need to check for null even when the source was not null.
  EXPECT_EQ(DataStructExtensions::DeepCopy<Item>(&original, TrivialFactory::Instance()), nullptr);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can't create target type - IDataStruct"});
  // A factory that reads another type than it writes.
  ModelWrapperTinyFactory other({TypePair(TypeHandle::Of<Item>(), TypeHandle::Of<Circle>())});
  Item plain(1, "");
  EXPECT_THROW(DataStructExtensions::DeepCopy<Item>(&plain, other), Shared::InvalidCastException);
}

TEST(ByteArrayExtensionTest, UsedLengthOnly) {
  // The array has five bytes but a used length of 3, and only those three are written: 04, then 01
  // 02 03.
  Shared::ByteArray* field = Shared::ByteArray::AssumeControl(std::vector<uint8_t>{1, 2, 3, 4, 5}, 3, false);
  Shared::ByteArray* empty = Shared::ByteArray::AssumeControl(std::vector<uint8_t>{}, 0, false);
  const auto bytes = Write([&](IBinarySerializer& s) {
    Extensions::ByteArrayExtension::AddByteArray(s, field);
    Extensions::ByteArrayExtension::AddByteArray(s, empty);
  });
  EXPECT_EQ(Hex(bytes), "04 01 02 03 01");
  Shared::ByteArray* none = nullptr;
  DataWriter writer(TrivialFactory::Instance());
  EXPECT_THROW(Extensions::ByteArrayExtension::AddByteArray(writer, none), Shared::NullReferenceException);
  // The null is detected before anything is written, so the output holds no stray prefix.
  EXPECT_EQ(writer.ByteSize(), 0);

  // Reading releases what the field held, once, also when the read fails.
  BytesReader<> reader(Bytes("04 01 02 03 01 00"));
  // The extra reference stands for the one the field owns. The read gives that one up, and the
  // count of 1 checked afterwards shows that it was released exactly once.
  Shared::ByteArray* held = field->AddRef();
  Extensions::ByteArrayExtension::AddByteArray(*reader, held);
  EXPECT_EQ(field->RefCount(), 1);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->Length(), 3);
  EXPECT_EQ(held->RefCount(), 1);
  Shared::ByteArray* second = empty->AddRef();
  Extensions::ByteArrayExtension::AddByteArray(*reader, second);
  EXPECT_EQ(empty->RefCount(), 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Length(), 0);
  Shared::ByteArray* third = held->AddRef();
  EXPECT_THROW(Extensions::ByteArrayExtension::AddByteArray(*reader, third), Shared::NullReferenceException);
  // After a failed read the field is null, because its old array has already been released.
  // Keeping the pointer would leave the field with a reference it no longer owns.
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(held->RefCount(), 1);
  held->Release();
  second->Release();
  field->Release();
  empty->Release();
}

// The serializer's one raw-block operation: the count prefix and the block,
// borrowed or copied, on every back end; refused by readers and ignored by
// the void serializer.
TEST(RawBlockTest, EveryBackEndWritesThePrefixAndTheBlock) {
  const std::vector<uint8_t> source = {0xAA, 0xBB, 0xCC, 0xDD};
  const uint8_t temporary[] = {7, 8, 9};
  EXPECT_EQ(Hex(Write([&](IBinarySerializer& s) {
              EXPECT_TRUE(s.AddRawBlock(RawBlock::Of(source, 1, 2)));
              EXPECT_TRUE(s.AddRawBlock(RawBlock::Copy(temporary, 3)));
              EXPECT_TRUE(s.AddRawBlock(RawBlock::Of(source)));
            })),
            "03 BB CC 04 07 08 09 05 AA BB CC DD");

  ElementBuffer elements;
  EXPECT_TRUE(elements.Writer.AddRawBlock(RawBlock::Of(source, 1, 2)));
  // The element buffer records the plain count 2, not the count plus one that the byte writer puts
  // in front of a block.
  EXPECT_EQ(elements.Elements(), (std::vector<std::string>{"Int32: 2", "Array: [2]{187, 204}"}));
  // A borrowed block is not copied.
  EXPECT_EQ(elements.Buffer().At(1).ObjectPlainArray(), &source);
  elements.Buffer().Clear();

  // A range outside the array raises after the prefix, as AddBytes does.
  DataWriter writer(TrivialFactory::Instance());
  // Offset 3 plus 2 bytes would end at 5, past the array's four.
  EXPECT_THROW(writer.AddRawBlock(RawBlock::Of(source, 3, 2)), Shared::ArgumentOutOfRangeException);

  // Too long a block fails the model around it and writes nothing.
  struct Huge {
    const uint8_t* bytes;
    // The pointer leads to three bytes only, so the length has to be refused before the block is
    // read. Serialize still returns true: Add must report the failure because the writer remembers
    // it, not because the model passes it on.
    bool Serialize(IBinarySerializer& s) {
      EXPECT_FALSE(s.AddRawBlock(RawBlock::Copy(bytes, BinarySerializer::Helper::MaxArrayLength + 1)));
      return true;
    }
  } huge{temporary};
  LogCapture log;
  DataWriter failing(TrivialFactory::Instance());
  EXPECT_FALSE(failing.Add(huge));
  EXPECT_EQ(failing.ByteSize(), 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can't serialize data - array is too long (1073741823 elements)"});

  BytesReader<> reader(Bytes("03 BB CC"));
  // A raw block has no destination to read into, so a reader raises an exception, while the void
  // serializer accepts the call and reports success.
  EXPECT_THROW(reader->AddRawBlock(RawBlock::Of(source)), Shared::InvalidCastException);
  EXPECT_TRUE(VoidSerializer::Instance().AddRawBlock(RawBlock::Of(source)));
}
