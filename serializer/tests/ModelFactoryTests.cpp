/*
 * Checks how model types get their numeric indexes and how an index turns back into an object.
 * ModelFactory keeps its registrations in static state that its instances share, so the fixture
 * empties it around each test; the list-based factories take their types at construction instead.
 * Looking up a type without an index gives -1, and CreateDataStruct turns an index into a new
 * model or null. Refusals show up as exceptions or as captured log lines, and several tests check
 * that a refused registration left nothing behind. The last two tests cover type information and
 * the overhead calculation and need no fixture.
 */
#include <gtest/gtest.h>

#include "serializer/factory/DataStructMemoryOverhead.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"

using namespace Serializer;
using namespace SerializerTest;

namespace {

// Has its own typeid although it derives from Item, so the factory treats it as a separate type.
class OtherItem : public Item {};
class Empty : public IDataStruct {
 public:
  bool Serialize(IBinarySerializer&) override { return true; }
};
class NoDefault : public IDataStruct {
 public:
  explicit NoDefault(int) {}
  bool Serialize(IBinarySerializer&) override { return true; }
};
// The default constructor exists but is private, so code outside the class can't call it; the
// factories have to count this type as one they can't create.
class PrivateDefault : public IDataStruct {
  PrivateDefault() = default;

 public:
  bool Serialize(IBinarySerializer&) override { return true; }
};

class ModelFactoryTest : public ::testing::Test {
 protected:
  // Registrations are static and would otherwise leak from one test into the next, where a taken
  // id or type changes the outcome.
  void SetUp() override { ModelFactory::Clear(); }
  void TearDown() override { ModelFactory::Clear(); }
  // GoogleTest builds a new fixture for each test, so the captured lines start out empty and can
  // be compared as a whole.
  LogCapture log;
};

template <class T>
std::unique_ptr<IModelConstructor> Ctor() {
  return std::make_unique<TypedModelConstructor<T>>();
}

}  // namespace

// Ids run from 0 to 8191. Id 8192 is logged and dropped without an exception, and its type gets
// neither an index nor a constructor.
TEST_F(ModelFactoryTest, AppendRegistersUpToTheLastSlot) {
  ModelFactory::Append(8191, Ctor<Item>());
  ModelFactory factory;
  EXPECT_TRUE(factory.SerializeModelIndex());
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), 8191);
  auto made = factory.CreateDataStruct(8191);
  EXPECT_NE(dynamic_cast<Item*>(made.get()), nullptr);
  ModelFactory::Append(8192, Ctor<OtherItem>());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Protocol model id 8192 is too big"});
  EXPECT_EQ(factory.GetIndexForModel(typeid(OtherItem)), -1);
  EXPECT_EQ(ModelFactory::FindConstructor(typeid(OtherItem)), nullptr);
}

// Registering the same type under the same id again is silent and keeps the first constructor
// object, as the pointer comparison shows. A different type on that id is logged, and id 3 goes on
// creating Item.
TEST_F(ModelFactoryTest, TakenIdsKeepTheFirstRegistration) {
  ModelFactory::Append(3, Ctor<Item>());
  IModelConstructor* first = ModelFactory::FindConstructor(typeid(Item));
  ModelFactory::Append(3, Ctor<Item>());
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(ModelFactory::FindConstructor(typeid(Item)), first);
  ModelFactory::Append(3, Ctor<Circle>());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Protocol model id 3 dublucates [Circle, Circle] -> [Item, Item]"});
  ModelFactory factory;
  EXPECT_EQ(factory.GetIndexForModel(typeid(Circle)), -1);
  EXPECT_NE(dynamic_cast<Item*>(factory.CreateDataStruct(3).get()), nullptr);
}

TEST_F(ModelFactoryTest, ATypeUnderASecondIdIsRefusedBeforeAnyTableChanges) {
  ModelFactory::Append(3, Ctor<Item>());
  // The exception has to come before a table is written: id 4 stays empty and Item keeps id 3.
  EXPECT_THROW(ModelFactory::Append(4, Ctor<Item>()), Shared::ArgumentException);
  ModelFactory factory;
  EXPECT_EQ(factory.CreateDataStruct(4), nullptr);
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), 3);
  // A ToType registered already: nothing is kept of the second registration.
  ModelFactory::Clear();
  // `factory` was made before the Clear and still sees the new registrations, as it reads the
  // shared state. The clash here is on the created type, ItemBox, while Item itself is new;
  // looking up Item must answer -1 afterwards, not 6.
  ModelFactory::Append(5, Ctor<ItemBox>());
  EXPECT_THROW(ModelFactory::Append(6, std::make_unique<ModelWrapper<Item, ItemBox>>()), Shared::ArgumentException);
  EXPECT_EQ(factory.CreateDataStruct(6), nullptr);
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), -1);
}

TEST_F(ModelFactoryTest, ExtendReplacesWhatAnIdCreates) {
  ModelFactory::Append(30, Ctor<Item>());
  auto wrapper = std::make_unique<ModelWrapper<Item, ItemBox>>();
  // Ownership moves into the factory on the next line; this pointer is kept only to compare
  // identities.
  IModelConstructor* raw = wrapper.get();
  // Extend takes no id. It finds id 30 through the wrapper's FromType, Item, and swaps the
  // constructor there. Item is still looked up as 30, while 30 now creates an ItemBox that already
  // holds a model.
  ModelFactory::Extend(std::move(wrapper));
  ModelFactory factory;
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), 30);
  auto made = factory.CreateDataStruct(30);
  auto* box = dynamic_cast<ItemBox*>(made.get());
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->Data(), nullptr);
  EXPECT_EQ(ModelFactory::FindConstructor(typeid(Item)), raw);

  // Circle has no id to extend, so the call changes nothing and doesn't log either.
  ModelFactory::Extend(Ctor<Circle>());
  EXPECT_EQ(ModelFactory::FindConstructor(typeid(Circle)), nullptr);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ModelFactoryTest, EmptySlotsAndOutOfRangeIndexes) {
  ModelFactory factory;
  EXPECT_EQ(factory.CreateDataStruct(0), nullptr);
  // A negative index throws, whereas an unused slot inside the range gives null.
  EXPECT_THROW(factory.CreateDataStruct(-1), Shared::ArgumentOutOfRangeException);
  ModelFactory::Append(1, Ctor<Item>());
  ModelFactory::Clear();
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), -1);
  // Samples 17 slots: 0, 511, 1022 and so on up to 8176. The next step, 8687, ends the loop and
  // still fits int16_t.
  for (int16_t id = 0; id < 8192; id += 511) EXPECT_EQ(factory.CreateDataStruct(id), nullptr);
}

TEST_F(ModelFactoryTest, ConstructorsAndBoxes) {
  TypedModelConstructor<Item> typed;
  auto item = std::make_unique<Item>();
  // Taken before the move, since `item` is null afterwards. Equal pointers prove that the plain
  // constructor passes the model through instead of copying it.
  IDataStruct* raw = item.get();
  EXPECT_EQ(typed.Construct(std::move(item)).get(), raw);

  ModelWrapper<Item, ItemBox> wrapper;
  EXPECT_EQ(wrapper.FromType(), std::type_index(typeid(Item)));
  EXPECT_EQ(wrapper.ToType(), std::type_index(typeid(ItemBox)));
  // A box is made even without a model: Data() is null, yet GetType() still answers Item, so the
  // type can't come from the held object.
  auto empty = wrapper.Construct(nullptr);
  auto* box = dynamic_cast<ItemBox*>(empty.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Data(), nullptr);
  EXPECT_EQ(box->GetType(), std::type_index(typeid(Item)));
  EXPECT_THROW(wrapper.Construct(std::make_unique<Circle>()), Shared::InvalidCastException);

  // A box answers true whatever its model answers.
  struct FailingBox : ModelBox<FailingItem> {};
  FailingBox failing;
  failing.Init(std::make_unique<FailingItem>());
  DataWriter writer(TrivialFactory::Instance());
  EXPECT_TRUE(failing.Serialize(writer));
}

TEST_F(ModelFactoryTest, ModelWrapperFactoryNumbersInAppendOrder) {
  ModelWrapperFactory factory;
  factory.Append(Ctor<Item>());
  factory.Append(Ctor<Circle>());
  // The second Item is logged and uses up no number, so indexes 0 and 1 exist and 2 is out of
  // range. After Clear the numbering starts over, which gives Circle 0 instead of 1.
  factory.Append(Ctor<Item>());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Duplicate model registration for type: SerializerTest::Item"});
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), 0);
  EXPECT_EQ(factory.GetIndexForModel(typeid(Circle)), 1);
  EXPECT_THROW(factory.CreateDataStruct(2), Shared::ArgumentOutOfRangeException);
  factory.Clear();
  factory.Append(Ctor<Circle>());
  EXPECT_EQ(factory.GetIndexForModel(typeid(Circle)), 0);
}

TEST_F(ModelFactoryTest, TinyFactoryOverAList) {
  // A type may stand twice here: the lookup returns its first position, 0, while index 2 creates
  // an Item as well. Indexes outside the list give null instead of an exception.
  // RegularModelFactory refuses the same list.
  ModelTinyFactory tiny({TypeHandle::Of<Item>(), TypeHandle::Of<Circle>(), TypeHandle::Of<Item>()});
  EXPECT_EQ(tiny.GetIndexForModel(typeid(Item)), 0);
  EXPECT_EQ(tiny.GetIndexForModel(typeid(Empty)), -1);
  EXPECT_NE(dynamic_cast<Item*>(tiny.CreateDataStruct(2).get()), nullptr);
  EXPECT_EQ(tiny.CreateDataStruct(-1), nullptr);
  EXPECT_EQ(tiny.CreateDataStruct(3), nullptr);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_THROW(RegularModelFactory({TypeHandle::Of<Item>(), TypeHandle::Of<Circle>(), TypeHandle::Of<Item>()}),
               Shared::ArgumentException);
  ModelTinyFactory none({});
  EXPECT_EQ(none.GetIndexForModel(typeid(Item)), -1);
}

TEST_F(ModelFactoryTest, TinyFactoryWarnsFromElevenTypes) {
  // The limit counts entries, not different types: ten copies of Item pass quietly, and the
  // eleventh entry brings one warning.
  std::vector<TypeHandle> ten(10, TypeHandle::Of<Item>());
  ModelTinyFactory fine(ten);
  EXPECT_TRUE(log.Lines().empty());
  ten.push_back(TypeHandle::Of<Circle>());
  ModelTinyFactory many(ten);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].Severity, "WARN");
  EXPECT_EQ(log.Lines()[0].Text,
            "Too many models (11) in ModelTinyFactory. Performance issues are possible. Consider to replace it with "
            "Serializer::RegularModelFactory");
}

TEST_F(ModelFactoryTest, TypesThatCannotBeMadeAreRefused) {
  try {
    ModelTinyFactory bad({TypeHandle::Of<Item>(), TypeHandle::Of<IShape>()});
    // Reached only when the constructor didn't throw; without it the test would pass in that case.
    FAIL();
  } catch (const Shared::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Type SerializerTest::IShape has no default constructor");
  }
  EXPECT_THROW(RegularModelFactory({TypeHandle::Of<NoDefault>()}), Shared::InvalidOperationException);
  // Item can be constructed, so the exception comes from the second type of the pair, the one to
  // be created.
  EXPECT_THROW(ModelWrapperTinyFactory({TypePair(TypeHandle::Of<Item>(), TypeHandle::Of<PrivateDefault>())}),
               Shared::InvalidOperationException);
}

TEST_F(ModelFactoryTest, WrapperTinyFactoryWritesOneTypeAndReadsAnother) {
  // Lookup goes by the first type of a pair and creation by the second: Item has index 1, and
  // index 1 makes a SpecialItem. SpecialItem is only a target here and so has no index itself.
  ModelWrapperTinyFactory factory({TypeHandle::Of<Circle>(), TypePair(TypeHandle::Of<Item>(), TypeHandle::Of<SpecialItem>())});
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), 1);
  EXPECT_EQ(factory.GetIndexForModel(typeid(SpecialItem)), -1);
  EXPECT_NE(dynamic_cast<SpecialItem*>(factory.CreateDataStruct(1).get()), nullptr);
}

TEST_F(ModelFactoryTest, TrivialFactoryKnowsNothing) {
  TrivialFactory f;
  // False puts readers and writers in the mode where a presence byte stands in for the model
  // index.
  EXPECT_FALSE(f.SerializeModelIndex());
  EXPECT_EQ(f.GetIndexForModel(typeid(Item)), -1);
  EXPECT_EQ(f.CreateDataStruct(0), nullptr);
}

TEST(StaticTypeInfoTest, KindsAndConstruction) {
  static_assert(StaticTypeInfo<Vec>::IsValueType);
  static_assert(!StaticTypeInfo<Item>::IsValueType);
  static_assert(ValueModel<Vec> && !ValueModel<Item> && ReferenceModel<Item> && !ReferenceModel<Vec>);
  const Vec zero = StaticTypeInfo<Vec>::New();
  EXPECT_EQ(zero, Vec{});
  auto a = StaticTypeInfo<Item>::New();
  auto b = StaticTypeInfo<Item>::New();
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a.get(), b.get());
  // Types that can't be constructed from here, whether abstract or with a private constructor,
  // give null rather than an exception.
  EXPECT_EQ(StaticTypeInfo<IDataStruct>::New(), nullptr);
  EXPECT_EQ(StaticTypeInfo<IShape>::New(), nullptr);
  EXPECT_EQ(StaticTypeInfo<PrivateDefault>::New(), nullptr);
  EXPECT_FALSE(TypeHandle::Of<PrivateDefault>().HasDefaultConstructor());
  EXPECT_EQ(TypeHandle::Of<Item>().ShortName(), "Item");
  EXPECT_EQ(TypeHandle::Of<Item>().FullName(), "SerializerTest::Item");
}

TEST(DataStructMemoryOverheadTest, IndexOrNothing) {
  Empty empty;
  // Empty has no fields, so its 2 matches the size of a model index. The value type Vec gives 8,
  // the size of its two floats, with nothing added for an index.
  EXPECT_EQ(DataStructMemoryOverhead::Calculate(empty), 2);
  Vec v;
  EXPECT_EQ(DataStructMemoryOverhead::Calculate(v), 8);
  LogCapture log;
  SpecialItem special;
  // The declared type, Item, differs from the object's real type, SpecialItem. The calculation
  // then logs one line and answers 0 instead of throwing.
  Item& asItem = special;
  EXPECT_EQ(DataStructMemoryOverhead::Calculate(asItem), 0);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_THROW(DataStructMemoryOverhead::Calculate(*std::make_unique<NoDefault>(1)), Shared::InvalidOperationException);
}
