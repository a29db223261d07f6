#include <gtest/gtest.h>

#include <functional>

#include "core/bytes/PooledByteSegments.h"
#include "core/collections/HashDictionary.h"
#include "core/time/Time.h"
#include "serializer/binary/VoidSerializer.h"
#include "serializer/extensions/ByteArrayExtension.h"
#include "serializer/extensions/CollectableDataWriter.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"
#include "serializer/tools/ManagedWriterVerifier.h"

using namespace Serializer;
using namespace Serializer::Extensions;
using namespace SerializerTest;
using Shared::ByteArray;

namespace {

// Every kind of field a model carries.
struct Rich {
  bool flag = false;
  uint8_t b = 0;
  int8_t sb = 0;
  char16_t ch = 0;
  int16_t s = 0;
  uint16_t us = 0;
  int32_t i = 0;
  uint32_t ui = 0;
  int64_t l = 0;
  uint64_t ul = 0;
  float f = 0;
  double d = 0;
  std::string ascii;
  std::string wide;
  std::optional<std::string> none;
  std::vector<uint8_t> bytes;
  std::optional<std::vector<int32_t>> noInts;
  std::vector<int32_t> ints;
  std::vector<std::string> names;
  Vec pos;
  std::unique_ptr<Item> item;
  std::unique_ptr<Item> derived;
  std::vector<std::unique_ptr<Item>> items;
  std::vector<Vec> points;
  ByteArrayField state;
  Shared::Time when;
  Shared::TimeSpan span;
  Shared::HashDictionary<int16_t, int32_t> counts;

  bool Serialize(IBinarySerializer& x) {
    x.Add(flag), x.Add(b), x.Add(sb), x.Add(ch), x.Add(s), x.Add(us), x.Add(i), x.Add(ui), x.Add(l), x.Add(ul);
    x.Add(f), x.Add(d), x.Add(ascii), x.Add(wide), x.Add(none), x.Add(bytes), x.Add(noInts), x.Add(ints);
    x.Add(names), x.Add(pos);
    bool ok = x.Add(item);
    ok = x.Add(derived) && ok;
    ok = x.Add(items) && ok;
    ok = x.Add(points) && ok;
    ByteArrayExtension::AddByteArray(x, state);
    x.Add(when);
    x.Add(span);
    DictionaryExtensions::AddDictionary(x, counts);
    return ok;
  }

  static Rich Sample() {
    Rich r;
    r.flag = true, r.b = 200, r.sb = -3, r.ch = u'\u00e9', r.s = -1, r.us = 65535, r.i = -70000, r.ui = 3000000000u;
    r.l = -5000000000LL, r.ul = 18000000000000000000ull, r.f = 1.5f, r.d = -2.25;
    r.ascii = "plain text";
    r.wide = "caf\xC3\xA9 \xF0\x9F\x98\x80";
    r.bytes = {1, 2, 3};
    r.ints = {1, -2, 300000};
    r.names = {"a", "", "bc"};
    r.pos = Vec{0.5f, -1};
    r.item = std::make_unique<Item>(7, "seven");
    auto special = std::make_unique<SpecialItem>();
    special->id = 8, special->extra = 12;
    r.derived = std::move(special);
    r.items.push_back(std::make_unique<Item>(1, "x"));
    r.items.push_back(nullptr);
    r.points = {Vec{1, 2}, Vec{3, 4}};
    r.state.Reset(ByteArray::AssumeControl(std::vector<uint8_t>{5, 6, 7, 8}, 2, false));
    r.when = Shared::Time(2500);
    r.span = Shared::TimeSpan::FromFields(100, 150);
    r.counts.Add(3, 30);
    r.counts.Add(1, 10);
    return r;
  }

  // Field by field, models by content.
  void ExpectEqual(const Rich& o) const {
    EXPECT_EQ(flag, o.flag);
    EXPECT_EQ(b, o.b);
    EXPECT_EQ(sb, o.sb);
    EXPECT_EQ(ch, o.ch);
    EXPECT_EQ(s, o.s);
    EXPECT_EQ(us, o.us);
    EXPECT_EQ(i, o.i);
    EXPECT_EQ(ui, o.ui);
    EXPECT_EQ(l, o.l);
    EXPECT_EQ(ul, o.ul);
    EXPECT_EQ(f, o.f);
    EXPECT_EQ(d, o.d);
    EXPECT_EQ(ascii, o.ascii);
    EXPECT_EQ(wide, o.wide);
    EXPECT_EQ(none, o.none);
    EXPECT_EQ(bytes, o.bytes);
    EXPECT_EQ(noInts, o.noInts);
    EXPECT_EQ(ints, o.ints);
    EXPECT_EQ(names, o.names);
    EXPECT_EQ(pos, o.pos);
    ASSERT_TRUE(item && o.item);
    EXPECT_EQ(item->id, o.item->id);
    EXPECT_EQ(item->name, o.item->name);
    ASSERT_TRUE(derived && o.derived);
    ASSERT_NE(dynamic_cast<SpecialItem*>(o.derived.get()), nullptr);
    EXPECT_EQ(static_cast<SpecialItem&>(*derived).extra, static_cast<SpecialItem&>(*o.derived).extra);
    ASSERT_EQ(items.size(), o.items.size());
    EXPECT_EQ(o.items[1], nullptr);
    EXPECT_EQ(items[0]->name, o.items[0]->name);
    EXPECT_EQ(points, o.points);
    ASSERT_TRUE(state && o.state);
    EXPECT_EQ(state->DataCopy(), o.state->DataCopy());
    EXPECT_EQ(when, o.when);
    EXPECT_EQ(span, o.span);
    std::vector<std::pair<int16_t, int32_t>> mine(counts.begin(), counts.end()), theirs(o.counts.begin(), o.counts.end());
    EXPECT_EQ(mine, theirs);
  }
};

// The index-mode factory, default-constructible for the per-thread forms.
class RichFactory final : public IDataStructFactory {
 public:
  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index type) const override { return Tiny().GetIndexForModel(type); }
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t index) const override { return Tiny().CreateDataStruct(index); }

 private:
  static const ModelTinyFactory& Tiny() {
    static const ModelTinyFactory tiny({TypeHandle::Of<Item>(), TypeHandle::Of<SpecialItem>(), TypeHandle::Of<FailingItem>()});
    return tiny;
  }
};

// One back end: writes with `write`, reads with `read`, and gives the bytes
// it carried (none for the element buffer) and the read's result.
struct BackEnd {
  const char* name;
  std::function<bool(IDataStructFactory& factory, const std::function<bool(IBinarySerializer&)>& write,
                     const std::function<bool(IBinarySerializer&)>& read, std::vector<uint8_t>* bytes)>
      run;
};

template <class F>
std::vector<BackEnd> BackEndsFor() {
  using Fn = std::function<bool(IBinarySerializer&)>;
  return {
      {"growable",
       [](IDataStructFactory& factory, const Fn& write, const Fn& read, std::vector<uint8_t>* bytes) {
         DataWriter writer(factory);
         write(writer);
         *bytes = writer.ToArray();
         DataReader reader(factory, nullptr);
         reader.Reader.Reset(*bytes, 0, -1);
         const bool ok = read(reader);
         EXPECT_TRUE(reader.IsEndOfBuffer());
         return ok;
       }},
      {"pooled",
       [](IDataStructFactory& factory, const Fn& write, const Fn& read, std::vector<uint8_t>* bytes) {
         Pool::DataWriterWithPool writer(factory);
         write(writer);
         ByteArray* view = writer.ShowByteDataUnsafe();
         *bytes = view->DataCopy();
         Pool::PoolBytesAllocator allocator;
         Pool::DataReaderWithPool reader(factory, &allocator);
         reader.Reset(view);
         const bool ok = read(reader);
         EXPECT_TRUE(reader.IsEndOfBuffer());
         reader.Reset(nullptr);
         return ok;
       }},
      {"per-thread",
       [](IDataStructFactory&, const Fn& write, const Fn& read, std::vector<uint8_t>* bytes) {
         Pool::DataWriterWithPool& writer = Pool::DataWriterSingleton<F>::Instance();
         write(writer);
         ByteArray* copy = writer.GetByteData();
         *bytes = copy->DataCopy();
         Pool::DataReaderWithPool& reader = Pool::DataReaderSingleton<F>::Instance();
         reader.Reset(copy);
         const bool ok = read(reader);
         EXPECT_TRUE(reader.IsEndOfBuffer());
         reader.Reset(nullptr);
         return ok;
       }},
      {"collectable",
       [](IDataStructFactory& factory, const Fn& write, const Fn& read, std::vector<uint8_t>* bytes) {
         auto* writer = Shared::ConcurrentPools::Acquire<Shared::Serialization::CollectableDataWriter>();
         writer->Init(factory);
         write(writer->Writer());
         Shared::IMultiRefLowLevelByteArray* copy = Shared::Ext_IByteArray::ToLowLevelByteArray(writer);
         bytes->assign(size_t(writer->Count()), 0);
         EXPECT_TRUE(writer->CopyTo(*bytes, 0, 0, writer->Count()) || writer->Count() == 0);
         writer->Release();
         auto* reader = Shared::ConcurrentPools::Acquire<Shared::Serialization::CollectableDataReader>();
         reader->Init(copy, factory, nullptr);
         const bool ok = read(reader->Reader());
         EXPECT_TRUE(reader->Concrete().IsEndOfBuffer());
         reader->Release();
         return ok;
       }},
      {"verifying",
       [](IDataStructFactory& factory, const Fn& write, const Fn& read, std::vector<uint8_t>* bytes) {
         DataWriter plain(factory);
         write(plain);
         const std::vector<uint8_t> reference = plain.ToArray();
         ManagedWriterVerifier verifier(reference);
         LogCapture log;
         DataWriterWithPoolAndVerifier writer(verifier, factory);
         write(writer);
         EXPECT_TRUE(log.Lines().empty());
         *bytes = writer.ToArray();
         DataReader reader(factory, nullptr);
         reader.Reader.Reset(*bytes, 0, -1);
         return read(reader);
       }},
      {"element buffer",
       [](IDataStructFactory& factory, const Fn& write, const Fn& read, std::vector<uint8_t>* bytes) {
         ElementBuffer buffer(factory);
         write(buffer.Writer);
         bytes->clear();
         const bool ok = read(buffer.Reader);
         EXPECT_TRUE(buffer.Reader.IsEndOfBuffer());
         return ok;
       }},
  };
}

template <class F>
void RoundTripEveryBackEnd(IDataStructFactory& factory) {
  Rich out = Rich::Sample();
  std::vector<uint8_t> reference;
  for (const BackEnd& back : BackEndsFor<F>()) {
    SCOPED_TRACE(back.name);
    Rich in;
    std::vector<uint8_t> bytes;
    const bool ok = back.run(
        factory, [&](IBinarySerializer& w) { return w.Add(out); }, [&](IBinarySerializer& r) { return r.Add(in); },
        &bytes);
    EXPECT_TRUE(ok);
    out.ExpectEqual(in);
    if (std::string(back.name) == "element buffer") continue;
    // Every byte back end gives the same bytes.
    if (reference.empty()) reference = bytes;
    EXPECT_EQ(Hex(bytes), Hex(reference));
  }
}

}  // namespace

TEST(BackEndRoundTripTest, EveryBackEndInModelIndexMode) {
  RichFactory factory;
  RoundTripEveryBackEnd<RichFactory>(factory);
}

TEST(BackEndRoundTripTest, EveryBackEndInPresenceByteMode) {
  // Without indexes the derived model cannot travel as itself: leave it a
  // base model for this mode.
  TrivialFactory& factory = TrivialFactory::Instance();
  Rich out = Rich::Sample();
  out.derived = std::make_unique<Item>(8, "");
  for (const BackEnd& back : BackEndsFor<TrivialFactory>()) {
    SCOPED_TRACE(back.name);
    Rich in;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(back.run(
        factory, [&](IBinarySerializer& w) { return w.Add(out); }, [&](IBinarySerializer& r) { return r.Add(in); },
        &bytes));
    EXPECT_EQ(in.derived->id, 8);
    EXPECT_EQ(in.counts.Count(), 2);
    EXPECT_EQ(in.names, out.names);
  }
}

TEST(BackEndRoundTripTest, AFailedModelFailsTheWholeReadEverywhereInBothModes) {
  struct WithFailing {
    int32_t before = 1;
    std::vector<std::unique_ptr<IDataStruct>> models;
    int32_t after = 2;
    bool Serialize(IBinarySerializer& x) {
      x.Add(before);
      x.Add(models);  // the result is ignored on purpose
      x.Add(after);
      return true;
    }
  };
  RichFactory indexed;
  for (IDataStructFactory* factory : {static_cast<IDataStructFactory*>(&indexed),
                                      static_cast<IDataStructFactory*>(&TrivialFactory::Instance())}) {
    for (const BackEnd& back : BackEndsFor<RichFactory>()) {
      SCOPED_TRACE(std::string(back.name) + (factory == &indexed ? " indexed" : " presence"));
      WithFailing out;
      out.models.push_back(std::make_unique<FailingItem>());
      std::vector<uint8_t> bytes;
      std::unique_ptr<FailingItem> in;
      // Presence bytes know the declared type only: read it as a FailingItem.
      const bool ok = back.run(
          *factory, [&](IBinarySerializer& w) { return w.Add(out.models[0]); },
          [&](IBinarySerializer& r) { return r.Add(in); }, &bytes);
      EXPECT_FALSE(ok);
      WithFailing whole;
      whole.models.push_back(std::make_unique<FailingItem>());
      WithFailing read;
      if (factory == &indexed) {
        EXPECT_FALSE(back.run(
            *factory, [&](IBinarySerializer& w) { return w.Add(whole); },
            [&](IBinarySerializer& r) { return r.Add(read); }, &bytes));
      }
    }
  }
}

TEST(BackEndRoundTripTest, TheElementBufferWritesPackedPrefixes) {
  ElementBuffer buffer;
  std::optional<std::vector<int32_t>> none;
  std::vector<int32_t> three = {7, 8, 9};
  buffer.Writer.Add(none);
  buffer.Writer.Add(three);
  EXPECT_EQ(buffer.Elements(), (std::vector<std::string>{"Int32: -1", "Int32: 3", "Int32: 7", "Int32: 8", "Int32: 9"}));

  // A count the elements left cannot hold is refused before allocating.
  buffer.Buffer().Clear();
  buffer.Writer.AddInt32(1000000);
  buffer.Writer.AddInt32(1);
  std::vector<int32_t> ints;
  EXPECT_THROW(buffer.Reader.Add(ints), Shared::IndexOutOfRangeException);
  buffer.Buffer().Clear();
  // A byte array's count must match the array element behind it.
  const std::vector<uint8_t> two = {1, 2};
  buffer.Writer.AddInt32(100);
  buffer.Writer.AddBytes(two);
  std::vector<uint8_t> read;
  EXPECT_THROW(buffer.Reader.Add(read), Shared::IndexOutOfRangeException);
  buffer.Buffer().Clear();
}

TEST(BackEndRoundTripTest, TheVoidSerializerReadsNothingAndKeepsTheModel) {
  Rich model = Rich::Sample();
  EXPECT_TRUE(VoidSerializer::Instance().Add(model));
  EXPECT_EQ(model.i, -70000);
  EXPECT_EQ(model.ascii, "plain text");
}

TEST(TimeSerializeTest, GoldenBytes) {
  Shared::Time time(2500);
  Shared::TimeSpan span = Shared::TimeSpan::FromFields(100, -1);
  DataWriter writer(TrivialFactory::Instance());
  EXPECT_TRUE(writer.Add(time));
  EXPECT_TRUE(writer.Add(span));
  EXPECT_EQ(Hex(writer.ToArray()), "C4 09 00 00 64 00 00 00 FF FF FF FF");
  BytesReader<> reader(writer.ToArray());
  Shared::Time time2;
  Shared::TimeSpan span2;
  EXPECT_TRUE(reader->Add(time2));
  EXPECT_TRUE(reader->Add(span2));
  EXPECT_EQ(time2, time);
  EXPECT_EQ(span2.EndTimeMs(), 100);
  EXPECT_EQ(span2.LengthMs(), -1);
  // As value models in collections: nothing before each one.
  std::vector<Shared::Time> times = {Shared::Time(1), Shared::Time(-1)};
  DataWriter list(TrivialFactory::Instance());
  list.Add(times);
  EXPECT_EQ(Hex(list.ToArray()), "03 01 00 00 00 FF FF FF FF");
}
