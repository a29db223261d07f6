/*
 * Checks how ids, times, spans and colors are turned into serializer primitives and wire bytes,
 * and how pooled boxes are built around pooled messages. Recorder shows which primitives an
 * extension calls, while Written gives the exact bytes of a DataWriter, which the tests compare
 * with literals and often read back through a BytesReader. Targets of a read are often filled
 * beforehand, so that a value left untouched would be noticed. The last tests follow a message
 * from its pool into a box, over the wire and back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/pools/ObjectPool.h"
#include "serializer/extensions/ColorExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/factory/ModelWrapperWithPool.h"
#include "serializer/tests/SerializerTestSupport.h"

using namespace Serializer;
using namespace Serializer::Extensions;
using namespace SerializerTest;

namespace {

// An empty tag: it only gives the id templates a type argument.
struct Unit {};

// A serializer that is neither a writer nor a reader of raw values: it
// records every primitive it is handed ("i32 5"), and on `reading` replaces
// it with the next scripted value.
class Recorder final : public IBinarySerializer {
 public:
  // The script is used up in call order, one entry for each primitive; when it runs out, values
  // stay as they were.
  explicit Recorder(bool reading = false, std::vector<int64_t> script = {})
      : mReading(reading), mScript(std::move(script)) {}
  std::vector<std::string> Calls;

  bool isReader() const override { return mReading; }
  void Add(char16_t& v) override { Note("char", v); }
  void Add(bool& v) override { Note("bool", v); }
  void Add(uint8_t& v) override { Note("u8", v); }
  void Add(int8_t& v) override { Note("i8", v); }
  void Add(int16_t& v) override { Note("i16", v); }
  void Add(uint16_t& v) override { Note("u16", v); }
  void Add(int32_t& v) override { Note("i32", v); }
  void Add(uint32_t& v) override { Note("u32", v); }
  void Add(int64_t& v) override { Note("i64", v); }
  void Add(uint64_t& v) override { Note("u64", v); }
  void Add(float& v) override { Note("f32", v); }
  void Add(double& v) override { Note("f64", v); }
  // Strings are noted without their text and are not replaced when reading.
  void AddString(std::string&, bool*) override { Calls.push_back("string"); }
  // The array calls leave no trace in Calls, so a test can't tell from the record that one was
  // made.
  void AddArray(std::vector<uint8_t>&, bool*) override {}
  void AddArray(std::vector<bool>&, bool*) override {}
  void AddArray(std::vector<int16_t>&, bool*) override {}
  void AddArray(std::vector<uint16_t>&, bool*) override {}
  void AddArray(std::vector<int32_t>&, bool*) override {}
  void AddArray(std::vector<uint32_t>&, bool*) override {}
  void AddArray(std::vector<int64_t>&, bool*) override {}
  void AddArray(std::vector<float>&, bool*) override {}
  void AddArray(std::vector<std::string>&, bool*) override {}
  void AddArray(std::vector<std::optional<std::string>>&, bool*) override {}
  bool AddRawBlock(const Serializer::RawBlock&) override {
    Calls.push_back("raw");
    return true;
  }

 protected:
  // Models and collections are refused: entering skips, and the prefixes report failure.
  ModelEntry EnterModel(int32_t&, bool) override { return ModelEntry::Skip; }
  bool LeaveModel(int32_t, bool ok) noexcept override { return ok; }
  ModelPrefix WriteModelPrefix(IDataStruct*) override { return ModelPrefix::Failed; }
  ModelPrefix ReadModelPrefix(const TypeHandle&, ModelRef<IDataStruct>&, bool) override { return ModelPrefix::Failed; }
  bool WriteCollectionPrefix(int32_t) override { return false; }
  bool ReadCollectionCount(ElementKind, int32_t&) override { return false; }

 private:
  template <class T>
  void Note(const char* kind, T& v) {
    // The scripted value is stored before the text is made, so a reading Recorder notes what the
    // caller receives, not what was passed in.
    if (mReading && mNext < mScript.size()) v = static_cast<T>(mScript[mNext++]);
    std::string text = kind;
    text += ' ';
    if constexpr (std::is_floating_point_v<T>) {
      text += std::to_string(double(v));
    } else {
      // Integers, bools and char16_t all print as numbers: 'A' would be noted as "char 65".
      text += std::to_string(int64_t(v));
    }
    Calls.push_back(text);
  }
  bool mReading;
  std::vector<int64_t> mScript;
  size_t mNext = 0;
};

using Strings = std::vector<std::string>;

// Each call starts with an empty writer, so the text holds only what the callback wrote. The cast
// makes the callback use the general serializer interface, as a model's Serialize does.
template <class F>
std::string Written(F&& write) {
  DataWriter writer(TrivialFactory::Instance());
  write(static_cast<IBinarySerializer&>(writer));
  return Hex(writer.ToArray());
}

TEST(IdExtensionsTest, EachWidthIsOnePrimitiveOfItsWidth) {
  Recorder rec;
  Shared::ID<Unit> id(5);
  Shared::IDLong<Unit> idLong(-6);
  Shared::IDShort<Unit> idShort(7);
  Shared::IDSByte<Unit> idSByte(-8);
  IdTypesExtensions::AddId(rec, id);
  IdLongTypesExtensions::AddId(rec, idLong);
  IdShortTypesExtensions::AddId(rec, idShort);
  IdSByteTypesExtensions::AddId(rec, idSByte);
  EXPECT_EQ(rec.Calls, (Strings{"i32 5", "i64 -6", "i16 7", "i8 -8"}));

  // Four calls take the four entries in order, so each id type must ask for exactly one value.
  Recorder reading(true, {41, 42, 43, 44});
  IdTypesExtensions::AddId(reading, id);
  IdLongTypesExtensions::AddId(reading, idLong);
  IdShortTypesExtensions::AddId(reading, idShort);
  IdSByteTypesExtensions::AddId(reading, idSByte);
  EXPECT_EQ(id.mId, 41);
  EXPECT_EQ(idLong.mId, 42);
  EXPECT_EQ(idShort.mId, 43);
  EXPECT_EQ(idSByte.mId, 44);
}

TEST(IdExtensionsTest, BytesOfSingleAndOptionalIdsRoundTrip) {
  struct Case {
    std::optional<int32_t> id;
    const char* hex;
  };
  // The length of the text picks the form: eleven characters are four bytes, a plain id without a
  // flag. The other two rows use the optional form, where -1 becomes flag 01 and four FF bytes,
  // and no id is the single byte 00.
  const Case cases[] = {{5, "05 00 00 00"}, {INT32_MIN, "00 00 00 80"}, {std::nullopt, "00"}, {-1, "01 FF FF FF FF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    std::string hex;
    if (c.id && std::string(c.hex).size() == 11) {
      Shared::ID<Unit> v(*c.id);
      hex = Written([&](IBinarySerializer& s) { IdTypesExtensions::AddId(s, v); });
      Shared::ID<Unit> back;
      BytesReader<> reader(Bytes(c.hex));
      IdTypesExtensions::AddId(*reader, back);
      EXPECT_EQ(back, v);
      // INT32_MIN marks an invalid id. It still travels as an ordinary value and comes back
      // unchanged.
      EXPECT_EQ(back.IsValid(), *c.id != INT32_MIN);
    } else {
      std::optional<Shared::ID<Unit>> v;
      if (c.id) v = Shared::ID<Unit>(*c.id);
      hex = Written([&](IBinarySerializer& s) { IdTypesExtensions::AddIdNullable(s, v); });
      // Starts with a value, so that reading the flag 00 has to clear it.
      std::optional<Shared::ID<Unit>> back = Shared::ID<Unit>(99);
      BytesReader<> reader(Bytes(c.hex));
      IdTypesExtensions::AddIdNullable(*reader, back);
      EXPECT_EQ(back, v);
    }
    EXPECT_EQ(hex, c.hex);
  }
  // The narrower widths carry the same flag.
  std::optional<Shared::IDShort<Unit>> s = Shared::IDShort<Unit>(3);
  EXPECT_EQ(Written([&](IBinarySerializer& x) { IdShortTypesExtensions::AddIdNullable(x, s); }), "01 03 00");
  std::optional<Shared::IDSByte<Unit>> none;
  EXPECT_EQ(Written([&](IBinarySerializer& x) { IdSByteTypesExtensions::AddIdNullable(x, none); }), "00");
  std::optional<Shared::IDLong<Unit>> l = Shared::IDLong<Unit>(1);
  // Flag 01, then the id in eight bytes, low byte first.
  EXPECT_EQ(Written([&](IBinarySerializer& x) { IdLongTypesExtensions::AddIdNullable(x, l); }),
            "01 01 00 00 00 00 00 00 00");
}

TEST(IdExtensionsTest, ArraysAndListsArePrefixedAndKeepAbsentApartFromEmpty) {
  using Ids = std::optional<std::vector<Shared::ID<Unit>>>;
  // The prefix is the count plus one, 0 for null.
  const std::string nullPrefix = Written([](IBinarySerializer& s) {
    Ids none;
    IdTypesExtensions::AddId(s, none);
  });
  EXPECT_EQ(nullPrefix, "00");
  EXPECT_EQ(Written([](IBinarySerializer& s) {
              Ids empty = std::vector<Shared::ID<Unit>>{};
              IdTypesExtensions::AddId(s, empty);
            }),
            "01");
  {
    // Starts with one id: the prefix 00 must make the whole optional absent, not just empty the
    // vector.
    Ids read = std::vector<Shared::ID<Unit>>{Shared::ID<Unit>(1)};
    BytesReader<> reader(Bytes(nullPrefix));
    IdTypesExtensions::AddId(*reader, read);
    EXPECT_FALSE(read.has_value());
  }
  {
    // Starts absent: the prefix 01 stands for a count of 0 and must create an empty vector.
    Ids read;
    BytesReader<> reader(Bytes("01"));
    IdTypesExtensions::AddId(*reader, read);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->empty());
  }
  // A list of three short ids: the prefix 3 and three 16-bit values, in order.
  std::vector<Shared::IDShort<Unit>> list = {Shared::IDShort<Unit>(1), Shared::IDShort<Unit>(-2),
                                             Shared::IDShort<Unit>(3)};
  const std::string hex = Written([&](IBinarySerializer& s) { IdShortTypesExtensions::AddId(s, list); });
  // Three ids give the prefix 04, the count plus one; -2 in 16 bits is FE FF.
  EXPECT_EQ(hex, "04 01 00 FE FF 03 00");
  // The old element must be replaced; if the read appended, the list would come back with four
  // ids.
  std::vector<Shared::IDShort<Unit>> back = {Shared::IDShort<Unit>(9)};
  BytesReader<> reader(Bytes(hex));
  IdShortTypesExtensions::AddId(*reader, back);
  EXPECT_EQ(back, list);
  EXPECT_TRUE(reader->IsEndOfBuffer());

  // Optional ids in an array: each behind its own flag.
  std::optional<std::vector<std::optional<Shared::ID<Unit>>>> maybe =
      std::vector<std::optional<Shared::ID<Unit>>>{Shared::ID<Unit>(5), std::nullopt};
  const std::string maybeHex = Written([&](IBinarySerializer& s) { IdTypesExtensions::AddIdNullable(s, maybe); });
  // 03 for two elements, 01 and four bytes for the id 5, then a lone 00 for the absent one.
  EXPECT_EQ(maybeHex, "03 01 05 00 00 00 00");
  std::optional<std::vector<std::optional<Shared::ID<Unit>>>> maybeBack;
  BytesReader<> maybeReader(Bytes(maybeHex));
  IdTypesExtensions::AddIdNullable(*maybeReader, maybeBack);
  EXPECT_EQ(maybeBack, maybe);
}

TEST(IdExtensionsTest, ACountBeyondTheInputFailsBeforeAnythingIsMade) {
  std::vector<Shared::ID<Unit>> ids;
  // 7E is 126, and the prefix is one more than the count.
  BytesReader<> reader(Bytes("7E 01 00 00 00"));  // 125 ids announced, one there
  EXPECT_THROW(IdTypesExtensions::AddId(*reader, ids), std::exception);
  // The capacity shows that no room was reserved for the announced count, which a short input
  // could otherwise make huge.
  EXPECT_LT(ids.capacity(), 125u);
}

TEST(IdExtensionsTest, ArraysNeedAWriterOrAReader) {
  std::vector<Shared::ID<Unit>> ids = {Shared::ID<Unit>(1)};
  // Present but empty: the cast fails even when there is no element to write, so it doesn't depend
  // on the contents.
  std::optional<std::vector<Shared::Time>> times = std::vector<Shared::Time>{};
  Recorder writing;
  EXPECT_THROW(IdTypesExtensions::AddId(writing, ids), Shared::InvalidCastException);
  EXPECT_THROW(TimeExtensions::AddTime(writing, times), Shared::InvalidCastException);
  Recorder reading(true);
  EXPECT_THROW(IdTypesExtensions::AddId(reading, ids), Shared::InvalidCastException);
  // Nothing was recorded, so the failure comes before any primitive is passed on.
  EXPECT_TRUE(writing.Calls.empty() && reading.Calls.empty());
}

TEST(IdExtensionsTest, RawFormsGoThroughTheWritersAndReadersOwnIntegers) {
  DataWriter writer(TrivialFactory::Instance());
  // The casts pick the overloads for a writer or reader, which take the value itself or return it,
  // where the serializer form works on a reference.
  IdTypesExtensions::AddId(static_cast<IDataWriter&>(writer), Shared::ID<Unit>(0x0A0B0C0D));
  TimeExtensions::WriteDeltaTime(static_cast<IDataWriter&>(writer), Shared::DeltaTime(2));
  // Two int32 values without prefix or flag, low byte first, so 0x0A0B0C0D starts with 0D.
  EXPECT_EQ(Hex(writer.ToArray()), "0D 0C 0B 0A 02 00 00 00");
  BytesReader<> reader(writer.ToArray());
  EXPECT_EQ(IdTypesExtensions::ReadId<Unit>(static_cast<IDataReader&>(*reader)).mId, 0x0A0B0C0D);
  EXPECT_EQ(TimeExtensions::ReadDeltaTime(static_cast<IDataReader&>(*reader)).MilliSeconds(), 2);
}

TEST(TimeExtensionsTest, TimesDurationsAndTheirArrays) {
  Recorder rec;
  Shared::Time t(2500);
  Shared::DeltaTime d(-3);
  TimeExtensions::AddTime(rec, t);
  TimeExtensions::AddDeltaTime(rec, d);
  EXPECT_EQ(rec.Calls, (Strings{"i32 2500", "i32 -3"}));

  std::optional<std::vector<Shared::Time>> times = std::vector<Shared::Time>{Shared::Time(1), Shared::Time(2)};
  std::vector<Shared::DeltaTime> deltas = {Shared::DeltaTime(7)};
  const std::string hex = Written([&](IBinarySerializer& s) {
    TimeExtensions::AddTime(s, times);
    TimeExtensions::AddDeltaTime(s, deltas);
  });
  // 03 for two times followed by 1 and 2, then 02 for the single duration 7. The optional array
  // and the plain vector share the same form.
  EXPECT_EQ(hex, "03 01 00 00 00 02 00 00 00 02 07 00 00 00");
  std::optional<std::vector<Shared::Time>> timesBack;
  std::vector<Shared::DeltaTime> deltasBack;
  BytesReader<> reader(Bytes(hex));
  TimeExtensions::AddTime(*reader, timesBack);
  TimeExtensions::AddDeltaTime(*reader, deltasBack);
  EXPECT_EQ(timesBack, times);
  EXPECT_EQ(deltasBack, deltas);
}

TEST(TimeExtensionsTest, ASpanIsItsLengthThenItsEnd) {
  Shared::TimeSpan span(Shared::Time(100), Shared::Time(250));
  const std::string hex = Written([&](IBinarySerializer& s) { TimeExtensions::AddTimeSpan(s, span); });
  // The length is 250 - 100 = 150, or 96 in hex, and the end 250 is FA. The start isn't sent; it
  // follows as end minus length.
  EXPECT_EQ(hex, "96 00 00 00 FA 00 00 00");
  Shared::TimeSpan back;
  BytesReader<> reader(Bytes(hex));
  TimeExtensions::AddTimeSpan(*reader, back);
  EXPECT_EQ(back, span);

  // Capturing starts after the round trip, so the line counts below cover only the repaired,
  // failing and empty spans.
  LogCapture log;
  // A negative length read is reported and repaired: the span from 100 to 110.
  BytesReader<> negative(Bytes("F6 FF FF FF 64 00 00 00"));
  // F6 FF FF FF is -10 and 64 is 100. End minus length puts the start at 110, after the end, and
  // the repair swaps the two.
  TimeExtensions::AddTimeSpan(*negative, back);
  EXPECT_EQ(back.LengthMs(), 10);
  EXPECT_EQ(back.EndTimeMs(), 110);
  EXPECT_EQ(log.Lines().size(), 1u);

  // A length without a positive counterpart fails the read.
  BytesReader<> unrepairable(Bytes("00 00 00 80 64 00 00 00"));
  // The length is INT32_MIN, and its negation doesn't fit in an int32. The span keeps the value of
  // the previous read, as the next check shows.
  EXPECT_THROW(TimeExtensions::AddTimeSpan(*unrepairable, back), Shared::ArgumentOutOfRangeException);
  EXPECT_EQ(back.LengthMs(), 10);

  // Empty: both parts report, and 0 and 0 go out.
  Shared::TimeSpan empty = Shared::TimeSpan::Empty();
  EXPECT_EQ(Written([&](IBinarySerializer& s) { TimeExtensions::AddTimeSpan(s, empty); }), "00 00 00 00 00 00 00 00");
  // One line from the repaired span and two from the empty one.
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(ColorExtensionsTest, FourBytesInRgbaOrder) {
  // Four different values, so that a swapped channel would show in the bytes.
  Shared::Color32 color(1, 2, 3, 4);
  const std::string hex = Written([&](IBinarySerializer& s) { ColorExtentions::AddColor(s, color); });
  EXPECT_EQ(hex, "01 02 03 04");
  Shared::Color32 back;
  BytesReader<> reader(Bytes("0A 0B 0C 0D"));
  ColorExtentions::AddColor(*reader, back);
  EXPECT_EQ(back.R, 0x0A);
  EXPECT_EQ(back.G, 0x0B);
  EXPECT_EQ(back.B, 0x0C);
  EXPECT_EQ(back.A, 0x0D);
}

TEST(SharedValueExtensionsTest, TheElementBufferTakesTheSameCalls) {
  ElementBuffer buffer;
  std::vector<Shared::ID<Unit>> ids = {Shared::ID<Unit>(4)};
  Shared::Color32 color(9, 8, 7, 6);
  // The reads below must repeat this order, ids before color, because the reader takes elements
  // from the head of the same buffer.
  IdTypesExtensions::AddId(buffer.Writer, ids);
  ColorExtentions::AddColor(buffer.Writer, color);
  std::vector<Shared::ID<Unit>> idsBack;
  Shared::Color32 colorBack;
  IdTypesExtensions::AddId(buffer.Reader, idsBack);
  ColorExtentions::AddColor(buffer.Reader, colorBack);
  EXPECT_EQ(idsBack, ids);
  EXPECT_EQ(colorBack.R, 9);
  EXPECT_EQ(colorBack.A, 6);
}

// A battle message as the trusted side sends it, pooled per thread, and the
// client's pooled box around it.
class PingMessage final : public Shared::Collectable, public IDataStruct {
 public:
  int32_t ms = 0;
  bool Serialize(IBinarySerializer& s) override {
    s.Add(ms);
    return true;
  }

 protected:
  // Clears the value before the message is reused, so an old ms can't show up in the next one.
  void Collect() override { ms = 0; }
};
class OtherMessage final : public IDataStruct {
 public:
  bool Serialize(IBinarySerializer&) override { return true; }
};
// Adds nothing to the base; it is a type of its own, so it has its own pool and its own type
// index.
class PingBox final : public PooledModelBox<PingMessage> {};

using PingWrapper = Factory::ModelWrapperWithPool<PingMessage, PingBox>;

TEST(ModelWrapperWithPoolTest, BuildsPooledBoxesAroundPooledMessages) {
  PingWrapper wrapper;
  // The source type is the message and the target type the box. The static members hold the same
  // types, so they can be had without an instance.
  EXPECT_EQ(wrapper.FromType(), std::type_index(typeid(PingMessage)));
  EXPECT_EQ(wrapper.ToType(), std::type_index(typeid(PingBox)));
  EXPECT_EQ(PingWrapper::mFromType, wrapper.FromType());
  EXPECT_EQ(PingWrapper::mToType, wrapper.ToType());

  auto& boxes = Shared::ObjectPool<PingBox>::Current();
  auto& messages = Shared::ObjectPool<PingMessage>::Current();
  const int32_t boxes0 = boxes.UsingCount();
  const int32_t messages0 = messages.UsingCount();
  {
    // One call borrows from two pools, a box and the message inside it, so both counts go up by
    // one. Destroying the reference at the end of the block must bring both back.
    ModelRef<IDataStruct> made = wrapper.ConstructRef();
    ASSERT_TRUE(made.IsPooled());
    auto* box = dynamic_cast<PingBox*>(made.get());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->Data(), nullptr);
    EXPECT_NE(box->Data()->Owner(), nullptr);
    EXPECT_EQ(boxes.UsingCount(), boxes0 + 1);
    EXPECT_EQ(messages.UsingCount(), messages0 + 1);
  }
  // The box went back and gave its message back.
  EXPECT_EQ(boxes.UsingCount(), boxes0);
  EXPECT_EQ(messages.UsingCount(), messages0);

  // A reader builds the box through a factory and fills the message; the box
  // travels under the message's index.
  ModelWrapperFactory factory;
  // The first wrapper appended gets index 0, which opens the bytes checked below.
  factory.Append(std::make_unique<PingWrapper>());
  DataWriter writer(factory);
  ModelRef<IDataStruct> out = wrapper.ConstructRef();
  static_cast<PingBox*>(out.get())->Data()->ms = 77;
  ASSERT_TRUE(writer.Add(out));
  // Index 0 in two bytes, then 77 as 4D 00 00 00. The box adds no bytes of its own.
  EXPECT_EQ(Hex(writer.ToArray()), "00 00 4D 00 00 00");
  BytesReader<> reader(writer.ToArray(), factory);
  ModelRef<IDataStruct> in;
  ASSERT_TRUE(reader->Add(in));
  ASSERT_TRUE(in.IsPooled());
  EXPECT_EQ(static_cast<PingBox*>(in.get())->Data()->ms, 77);
}

TEST(ModelWrapperWithPoolTest, PlainFormsWrapWhatTheyAreGiven) {
  PingWrapper wrapper;
  std::unique_ptr<IDataStruct> plain = wrapper.Construct();
  auto* box = dynamic_cast<PingBox*>(plain.get());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->Data(), nullptr);
  // Construct returns a unique_ptr, so the message inside must be unpooled as well.
  EXPECT_EQ(box->Data()->Owner(), nullptr);

  auto message = std::make_unique<PingMessage>();
  // Only for comparing addresses: the box takes over the message itself and makes no copy.
  PingMessage* raw = message.get();
  std::unique_ptr<IDataStruct> around = wrapper.Construct(std::move(message));
  EXPECT_EQ(static_cast<PingBox*>(around.get())->Data(), raw);
  // A null message is accepted and gives a box with no data, unlike a message of another type,
  // which throws.
  std::unique_ptr<IDataStruct> empty = wrapper.Construct(nullptr);
  EXPECT_EQ(static_cast<PingBox*>(empty.get())->Data(), nullptr);
  EXPECT_THROW(wrapper.Construct(std::make_unique<OtherMessage>()), Shared::InvalidCastException);
}

}  // namespace
