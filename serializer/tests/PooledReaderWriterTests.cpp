#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/bytes/BytesPool.h"
#include "core/pools/ObjectPool.h"
#include "serializer/extensions/ByteArrayExtension.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"
#include "serializer/tools/ManagedWriterVerifier.h"

using namespace Serializer;
using namespace Serializer::Extensions::Pool;
using namespace SerializerTest;
using Shared::ByteArray;
using Shared::BytesPool;

namespace {

// A message with a pooled byte field, as battle messages carry state.
struct Snapshot {
  int32_t tick = 0;
  Extensions::ByteArrayField state;
  bool Serialize(IBinarySerializer& s) {
    s.Add(tick);
    Extensions::ByteArrayExtension::AddByteArray(s, state);
    return true;
  }
};

// The same as a reference model with a raw field under the pool protocol.
class RawSnapshot : public IDataStruct {
 public:
  ~RawSnapshot() override {
    if (state) state->Release();
  }
  ByteArray* state = nullptr;
  bool Serialize(IBinarySerializer& s) override {
    Extensions::ByteArrayExtension::AddByteArray(s, state);
    return true;
  }
};

std::vector<uint8_t> Copy(const ByteArray& array) { return array.DataCopy(); }

}  // namespace

TEST(DataWriterWithPoolTest, BufferGrowsByDoublingFromTheBytesPool) {
  DataWriterWithPool writer;
  EXPECT_EQ(writer.Capacity(), 128);
  for (int i = 0; i < 127; ++i) writer.AddByte(uint8_t(i));
  EXPECT_EQ(writer.Capacity(), 128);
  const int32_t free128 = BytesPool::FreeCount(128);
  writer.AddByte(127);
  EXPECT_EQ(writer.Capacity(), 256);
  // The outgrown buffer went back to this thread's pool.
  EXPECT_EQ(BytesPool::FreeCount(128), free128 + 1);
  ByteArray* view = writer.ShowByteDataUnsafe();
  ASSERT_EQ(view->Length(), 128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(view->Data()[size_t(i)], uint8_t(i));
  view->Release();

  // 300 bytes at once: straight to 512, one reallocation.
  DataWriterWithPool big;
  const int32_t free128Before = BytesPool::FreeCount(128);
  const std::vector<uint8_t> block(300, 7);
  big.AddBytes(block);
  EXPECT_EQ(big.Capacity(), 512);
  EXPECT_EQ(BytesPool::FreeCount(128), free128Before + 1);
  EXPECT_EQ(BytesPool::FreeCount(256), 0);
}

TEST(DataWriterWithPoolTest, ViewsAndCopiesOfTheResult) {
  DataWriterWithPool writer;
  int32_t v = 0x01020304;
  writer.Add(v);
  ByteArray* a = writer.ShowByteDataUnsafe();
  ByteArray* b = writer.ShowByteDataUnsafe();
  EXPECT_NE(a, b);
  EXPECT_EQ(&a->Data(), &b->Data());
  EXPECT_TRUE(a->IsView());
  EXPECT_EQ(a->Length(), 4);
  ByteArray* copy = writer.GetByteData();
  EXPECT_FALSE(copy->IsView());
  EXPECT_EQ(copy->Data().size(), 4u);
  EXPECT_EQ(Copy(*copy), (std::vector<uint8_t>{4, 3, 2, 1}));
  a->Release();
  b->Release();
  // The writer's buffer is untouched and goes on being used.
  writer.Add(v);
  EXPECT_EQ(writer.ByteSize(), 8);
  EXPECT_EQ(Copy(*copy), (std::vector<uint8_t>{4, 3, 2, 1}));
  // The copy's array joins the bytes pool with its last release.
  const int32_t free4 = BytesPool::FreeCount(4);
  copy->Release();
  EXPECT_EQ(BytesPool::FreeCount(4), free4 + 1);

  // Reset keeps the buffer and its capacity.
  std::vector<uint8_t>* buffer = &writer.Writer.BufferUnsafe();
  for (int i = 0; i < 200; ++i) writer.AddByte(1);
  const int32_t capacity = writer.Capacity();
  buffer = &writer.Writer.BufferUnsafe();
  writer.Reset();
  EXPECT_EQ(writer.Capacity(), capacity);
  ByteArray* empty = writer.ShowByteDataUnsafe();
  EXPECT_EQ(empty->Length(), 0);
  EXPECT_EQ(&empty->Data(), buffer);
  empty->Release();
  ByteArray* none = writer.GetByteData();
  EXPECT_EQ(none->Length(), 0);
  EXPECT_TRUE(none->Data().empty());
  none->Release();
}

TEST(DataReaderWithPoolTest, ResetTakesOverAndGivesBackOneReference) {
  ByteArray* bytes = ByteArray::AssumeControl(std::vector<uint8_t>{1, 2, 3, 4});
  bytes->AddRef();  // ours, to watch the count
  {
    DataReaderWithPool reader;
    reader.Reset(bytes, 1);
    EXPECT_EQ(bytes->RefCount(), 2);
    EXPECT_EQ(reader.ReadByte(), 2);
    reader.Reset(bytes->AddRef(), 10);  // beyond the end: at the end
    EXPECT_EQ(bytes->RefCount(), 2);
    EXPECT_TRUE(reader.IsEndOfBuffer());
    reader.Reset(bytes->AddRef(), -5);  // negative: at 0
    EXPECT_EQ(reader.ReadByte(), 1);
    reader.Reset(nullptr);
    EXPECT_EQ(bytes->RefCount(), 1);
    EXPECT_TRUE(reader.IsEndOfBuffer());
    EXPECT_THROW(reader.ReadByte(), Shared::NullReferenceException);
    reader.Reset(bytes->AddRef());
  }
  // The reader's reference went with it.
  EXPECT_EQ(bytes->RefCount(), 1);
  bytes->Release();
}

TEST(DataReaderWithPoolTest, ReadsStopAtTheMessageLengthNotAtThePooledStorage) {
  // A pooled array that held a longer message before: its storage goes on
  // after the new message, with the old bytes in it.
  std::vector<uint8_t> storage = BytesPool::Allocate(64);
  std::memset(storage.data(), 0x05, storage.size());
  DataWriterWithPool writer;
  Item item(7, "ab");
  std::unique_ptr<Item> field = std::make_unique<Item>(item.id, item.name);
  writer.Add(field);
  int32_t size = 0;
  const std::vector<uint8_t>& written = writer.Writer.ShowByteDataUnsafe(size);
  std::memcpy(storage.data(), written.data(), size_t(size));
  ByteArray* message = ByteArray::AssumeControl(std::move(storage), size, true);

  DataReaderWithPool reader;
  reader.Reset(message);
  std::unique_ptr<Item> read;
  EXPECT_TRUE(reader.Add(read));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name, "ab");
  EXPECT_TRUE(reader.IsEndOfBuffer());
  // A read beyond the message does not reach the old bytes.
  EXPECT_THROW(reader.ReadByte(), Shared::IndexOutOfRangeException);
  // A count announced beyond the message is refused before allocating.
  reader.Reset(ByteArray::AssumeControl(std::vector<uint8_t>{0x05, 0x05, 0x05, 0x05}, 1, false));
  std::vector<int32_t> ints;
  EXPECT_THROW(reader.Add(ints), Shared::IndexOutOfRangeException);
  reader.Reset(nullptr);
}

TEST(DataReaderWithPoolTest, ByteArrayFieldsRoundTripThroughThePools) {
  DataWriterWithPool writer;
  Snapshot out;
  out.tick = 3;
  // Storage longer than the used length: only the used bytes travel.
  out.state.Reset(ByteArray::AssumeControl(std::vector<uint8_t>{9, 8, 7, 6, 5}, 3, false));
  writer.Add(out);
  ByteArray* bytes = writer.GetByteData();
  EXPECT_EQ(Copy(*bytes), (std::vector<uint8_t>{3, 0, 0, 0, 4, 9, 8, 7}));

  DataReaderSingleton<TrivialFactory>::Instance().Reset(bytes);
  Snapshot in;
  in.state.Reset(ByteArray::AssumeControl(std::vector<uint8_t>{1}));
  ByteArray* old = in.state->AddRef();
  EXPECT_TRUE(DataReaderSingleton<TrivialFactory>::Instance().Add(in));
  EXPECT_EQ(old->RefCount(), 1);  // the field's reference was given back
  old->Release();
  ASSERT_TRUE(in.state);
  EXPECT_EQ(in.tick, 3);
  EXPECT_EQ(Copy(*in.state.Get()), (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(in.state->Data().size(), 3u);
  // The field's array came from the bytes pool and goes back there.
  const int32_t free3 = BytesPool::FreeCount(3);
  in.state.Reset();
  EXPECT_EQ(BytesPool::FreeCount(3), free3 + 1);

  // A raw field: the read gives the old reference back before it stores the
  // new one, also when the read fails.
  RawSnapshot raw;
  raw.state = out.state->AddRef();
  DataReaderWithPool reader;
  reader.Reset(ByteArray::AssumeControl(std::vector<uint8_t>{3, 1, 2, 0}));
  raw.Serialize(reader);
  EXPECT_EQ(out.state->RefCount(), 1);
  EXPECT_EQ(Copy(*raw.state), (std::vector<uint8_t>{1, 2}));
  EXPECT_THROW(raw.Serialize(reader), Shared::NullReferenceException);
  EXPECT_EQ(raw.state, nullptr);
  reader.Reset(nullptr);
  DataReaderSingleton<TrivialFactory>::Instance().Reset(nullptr);
}

TEST(PoolSingletonsTest, OneWriterAndOneReaderPerThreadAndFactory) {
  DataWriterWithPool& writer = DataWriterSingleton<TrivialFactory>::Instance();
  writer.AddInt32(5);
  DataWriterWithPool& again = DataWriterSingleton<TrivialFactory>::Instance();
  EXPECT_EQ(&writer, &again);
  EXPECT_EQ(again.ByteSize(), 0);  // every fetch starts an empty message
  EXPECT_FALSE(writer.SerializesModelIndex());
  EXPECT_TRUE(DataWriterSingleton<ModelFactory>::Instance().SerializesModelIndex());

  DataReaderWithPool& trivial = DataReaderSingleton<TrivialFactory>::Instance();
  DataReaderWithPool& indexed = DataReaderSingleton<ModelFactory>::Instance();
  EXPECT_NE(&trivial, &indexed);
  EXPECT_EQ(&trivial, &DataReaderSingleton<TrivialFactory>::Instance());
  EXPECT_FALSE(trivial.SerializesModelIndex());
  EXPECT_TRUE(indexed.SerializesModelIndex());

  DataWriterWithPool* other = nullptr;
  DataReaderWithPool* otherReader = nullptr;
  std::thread thread([&] {
    other = &DataWriterSingleton<TrivialFactory>::Instance();
    otherReader = &DataReaderSingleton<TrivialFactory>::Instance();
    // A thread that ends holding a message gives it back quietly.
    otherReader->Reset(ByteArray::AssumeControl(std::vector<uint8_t>{1, 2}));
  });
  thread.join();
  EXPECT_NE(other, &writer);
  EXPECT_NE(otherReader, &trivial);
}

TEST(PoolSingletonsTest, AReaderOutlivingItsByteArrayPoolDropsTheArrayQuietly) {
  LogCapture log;
  Shared::ThreadSingletonContext context;
  Shared::ThreadSingletonContext* previous = context.Activate();
  DataReaderSingleton<TrivialFactory>::Instance().Reset(ByteArray::AssumeControl(std::vector<uint8_t>{1, 2, 3}));
  // The context goes with its pools and readers, in whatever order.
  context.Free();
  if (previous) previous->Activate();
  else context.Deactivate();
  for (const std::string& text : log.Texts()) EXPECT_EQ(text.find("Incorrect pool usage"), std::string::npos) << text;
}

TEST(DataWriterWithPoolAndVerifierTest, ChecksAgainstTheReferenceWhileItWrites) {
  const std::vector<uint8_t> reference = {1, 0, 0, 0, 2, 0, 0, 0};
  ManagedWriterVerifier verifier(reference);
  DataWriterWithPoolAndVerifier writer(verifier);
  LogCapture log;
  int32_t a = 1, b = 3;
  writer.Add(a);
  writer.Add(b);
  EXPECT_EQ(writer.ToArray(), (std::vector<uint8_t>{1, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(log.Texts().size(), 1u);
  EXPECT_FALSE(writer.SerializesModelIndex());
}
