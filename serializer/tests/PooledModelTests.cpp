/*
 * Checks that models read through a pooling constructor are borrowed from the current thread's
 * pool and come back to it, also when the read throws. MoveBytes writes a command built without
 * the pool, a reader rebuilds it by its factory index, and the ModelRef that receives it gives it
 * back when cleared or destroyed. A unique_ptr field gets an unpooled object instead. The pool
 * outlives a single test, so usage counts are compared with a value taken earlier in the same
 * test.
 */
#include <gtest/gtest.h>

#include "core/pools/Collectable.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"

using namespace Serializer;
using namespace SerializerTest;

namespace {

// A command as the battle sends them: pooled per thread.
class PooledMove final : public Shared::Collectable, public IDataStruct {
 public:
  int32_t unit = 0;
  std::string path;
  // Runs for both directions, so the order of these calls is the wire order: unit first, then
  // path.
  bool Serialize(IBinarySerializer& s) override {
    s.Add(unit);
    s.Add(path);
    return true;
  }

 protected:
  // Clears what the last use left behind, so that a reused command starts like a new one.
  void Collect() override {
    unit = 0;
    path.clear();
  }
};

using MovePool = Shared::ObjectPool<PooledMove>;

// Index 0: the pooled command; index 1: a plain Item.
ModelWrapperFactory& Factory() {
  // Built on first use and never deleted, so the reference stays valid for readers and writers in
  // all the tests. The order of the Append calls fixes the indexes on the wire.
  static ModelWrapperFactory* factory = [] {
    auto* f = new ModelWrapperFactory();
    f->Append(std::make_unique<TypedModelConstructorWithPool<PooledMove>>());
    f->Append(std::make_unique<TypedModelConstructor<Item>>());
    return f;
  }();
  return *factory;
}

// The command comes from make_unique, not from the pool, so building the input leaves the pool's
// counts alone. It is wrapped in a ModelRef because the model index is written for a model field.
std::vector<uint8_t> MoveBytes(int32_t unit, const std::string& path) {
  DataWriter writer(Factory());
  ModelRef<PooledMove> move(std::make_unique<PooledMove>());
  move->unit = unit;
  move->path = path;
  writer.Add(move);
  return writer.ToArray();
}

}  // namespace

TEST(PooledModelTest, AModelRefFieldTakesThePooledModelAndGivesItBack) {
  const auto bytes = MoveBytes(4, "left");
  // Two bytes of index 0, unit 4 as a little-endian int32, then 05 for four characters plus one,
  // and each character in two bytes.
  EXPECT_EQ(Hex(bytes), "00 00 04 00 00 00 05 6C 00 65 00 66 00 74 00");
  BytesReader<> reader(bytes, Factory());
  ModelRef<PooledMove> read;
  const int32_t using0 = MovePool::Current().UsingCount();
  ASSERT_TRUE(reader->Add(read));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read.IsPooled());
  EXPECT_EQ(read->unit, 4);
  EXPECT_EQ(read->path, "left");
  EXPECT_EQ(MovePool::Current().UsingCount(), using0 + 1);
  // Kept only to compare addresses: after the release the object belongs to the pool again.
  PooledMove* first = read.get();
  read = nullptr;  // back to the pool, collected
  EXPECT_EQ(MovePool::Current().UsingCount(), using0);
  EXPECT_GE(MovePool::Current().FreeObjectsCount(), 1);

  // The next read reuses the same object.
  BytesReader<> again(MoveBytes(9, "up"), Factory());
  ASSERT_TRUE(again->Add(read));
  EXPECT_EQ(read.get(), first);
  EXPECT_EQ(read->unit, 9);
  EXPECT_EQ(read->path, "up");

  // A reference model field of the general type takes it as well.
  BytesReader<> general(MoveBytes(1, ""), Factory());
  ModelRef<IDataStruct> any;
  ASSERT_TRUE(general->Add(any));
  EXPECT_TRUE(any.IsPooled());
  EXPECT_NE(dynamic_cast<PooledMove*>(any.get()), nullptr);
}

TEST(PooledModelTest, AUniquePtrFieldAlwaysGetsAPlainModel) {
  BytesReader<> reader(MoveBytes(2, "x"), Factory());
  // Both counts are taken after the input is built, so a change could only come from the read.
  const int32_t made = MovePool::Current().TotalAllocatedCount();
  const int32_t using0 = MovePool::Current().UsingCount();
  std::unique_ptr<PooledMove> plain;
  ASSERT_TRUE(reader->Add(plain));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->unit, 2);
  // An owner is set only on objects a pool made; a unique_ptr would delete the model instead of
  // returning it.
  EXPECT_EQ(plain->Owner(), nullptr);
  EXPECT_EQ(MovePool::Current().TotalAllocatedCount(), made);
  EXPECT_EQ(MovePool::Current().UsingCount(), using0);
}

TEST(PooledModelTest, CollectionsAndFailuresReturnEveryPooledModel) {
  DataWriter writer(Factory());
  std::vector<ModelRef<IDataStruct>> out;
  out.emplace_back(std::make_unique<PooledMove>());
  out.emplace_back(std::make_unique<Item>(3, "i"));
  out.emplace_back(nullptr);
  out.emplace_back(std::make_unique<PooledMove>());
  writer.Add(out);
  const auto bytes = writer.ToArray();

  const int32_t using0 = MovePool::Current().UsingCount();
  {
    BytesReader<> reader(bytes, Factory());
    std::vector<ModelRef<IDataStruct>> in;
    ASSERT_TRUE(reader->Add(in));
    ASSERT_EQ(in.size(), 4u);
    EXPECT_TRUE(in[0].IsPooled());
    EXPECT_FALSE(in[1].IsPooled());
    EXPECT_EQ(static_cast<Item*>(in[1].get())->name, "i");
    EXPECT_FALSE(in[2]);
    EXPECT_TRUE(in[3].IsPooled());
    // Elements 0 and 3 are the pooled ones; the Item and the null borrow nothing. The end of the
    // block destroys the vector and brings the count back.
    EXPECT_EQ(MovePool::Current().UsingCount(), using0 + 2);
  }
  EXPECT_EQ(MovePool::Current().UsingCount(), using0);

  // A pooled model of another type than the field's: a cast error, and the
  // model made for it goes back to its pool.
  BytesReader<> wrong(MoveBytes(1, "a"), Factory());
  ModelRef<Item> item;
  EXPECT_THROW(wrong->Add(item), Shared::InvalidCastException);
  EXPECT_EQ(MovePool::Current().UsingCount(), using0);

  // A read that runs out of bytes inside the pooled model gives it back too.
  auto cut = MoveBytes(1, "abc");
  // The message has 2 + 4 + 1 + 6 = 13 bytes; dropping two removes the last character, so the read
  // fails after unit is already filled.
  cut.resize(cut.size() - 2);
  BytesReader<> truncated(cut, Factory());
  ModelRef<PooledMove> move;
  EXPECT_THROW(truncated->Add(move), Shared::IndexOutOfRangeException);
  move = nullptr;
  EXPECT_EQ(MovePool::Current().UsingCount(), using0);
}

TEST(PooledModelTest, TheRegistryHandsOutPooledModelsThroughCreateModel) {
  // The registry is static and shared with other tests, so it is emptied before use and again at
  // the end.
  ModelFactory::Clear();
  ModelFactory::Append(12, std::make_unique<TypedModelConstructorWithPool<PooledMove>>());
  ModelFactory factory;
  ModelRef<IDataStruct> pooled = factory.CreateModel(12);
  EXPECT_TRUE(pooled.IsPooled());
  std::unique_ptr<IDataStruct> plain = factory.CreateDataStruct(12);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(static_cast<PooledMove*>(plain.get())->Owner(), nullptr);
  // An index in range with no constructor gives an empty reference; 8192 is out of range and
  // throws.
  EXPECT_FALSE(factory.CreateModel(13));
  EXPECT_THROW(factory.CreateModel(8192), Shared::ArgumentOutOfRangeException);
  IModelConstructor* found = ModelFactory::FindConstructor(typeid(PooledMove));
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->ConstructRef().IsPooled());
  ModelFactory::Clear();
}

TEST(ModelRefTest, OwnsOneModelEitherWay) {
  ModelRef<Item> plain(std::make_unique<Item>(1, "a"));
  EXPECT_FALSE(plain.IsPooled());
  ModelRef<IDataStruct> general = std::move(plain);
  EXPECT_FALSE(plain);
  EXPECT_TRUE(general);
  // Ownership moves to the unique_ptr and leaves the reference empty.
  std::unique_ptr<IDataStruct> taken = general.TakePlain();
  EXPECT_NE(taken, nullptr);
  EXPECT_FALSE(general);

  ModelRef<PooledMove> pooled = ModelRef<PooledMove>::FromPool(MovePool::Allocate());
  // A pooled model can't be handed to a unique_ptr, which would delete it. The refusal leaves the
  // reference holding its model.
  EXPECT_THROW(pooled.TakePlain(), Shared::InvalidOperationException);
  EXPECT_TRUE(pooled);
  ModelRef<Item> notAnItem = ModelRef<IDataStruct>(std::move(pooled)).TryCast<Item>();
  EXPECT_FALSE(notAnItem);
}
