/*
 * Checks the serializer that carries no data. It acts as a reader, yet Add leaves the value it
 * gets untouched, while explicit reads return zero, false or a blank. StaticDescription ties the
 * two together: it runs its Serialize from its constructor, so a pass through VoidSerializer
 * yields an object that still holds its member defaults. The tests share one VoidSerializer
 * through Instance.
 */
#include <gtest/gtest.h>

#include "serializer/binary/Helper.h"
#include "serializer/binary/VoidSerializer.h"
#include "testing/serializer/TestModels.h"

using Serializer::VoidSerializer;
using namespace SerializerTest;

namespace {

// A description that reads itself in its constructor.
class StaticDescription : public IDataStruct {
 public:
  // Member initializers run before this body, so Serialize sees the defaults already set. A
  // virtual call in a constructor reaches this class's own Serialize, not one from a class derived
  // from it.
  explicit StaticDescription(Serializer::IBinarySerializer& s) { Serialize(s); }
  int32_t number = 4;
  std::string text = "initial";
  std::unique_ptr<Item> child;
  std::optional<std::vector<int32_t>> values;
  std::vector<Vec> points;
  int32_t explicitRead = 99;
  bool Serialize(Serializer::IBinarySerializer& s) override {
    s.Add(number);
    s.Add(text);
    s.Add(child);
    s.Add(values);
    s.Add(points);
    // Unlike Add, an explicit read returns a value that is assigned, so 99 becomes 0 here. The
    // cast is to a reference and throws std::bad_cast if a reader does not implement IDataReader.
    if (s.isReader()) explicitRead = dynamic_cast<Serializer::IDataReader&>(s).ReadInt32();
    return true;
  }
};

}  // namespace

TEST(VoidSerializerTest, LeavesEverythingAsItWas) {
  VoidSerializer& v = VoidSerializer::Instance();
  EXPECT_TRUE(v.isReader());
  int32_t seven = 7;
  v.Add(seven);
  EXPECT_EQ(seven, 7);
  std::string text = "abc";
  const char* data = text.data();
  v.Add(text);
  // The same data pointer shows that the text was not rebuilt with equal content.
  EXPECT_EQ(text.data(), data);
  std::unique_ptr<Item> none;
  EXPECT_TRUE(v.Add(none));
  EXPECT_EQ(none, nullptr);
  auto item = std::make_unique<Item>(3, "x");
  Item* raw = item.get();
  EXPECT_TRUE(v.Add(item));
  EXPECT_EQ(item.get(), raw);
  EXPECT_EQ(raw->serializeCalls, 0);
  std::optional<std::vector<Vec>> noList;
  EXPECT_TRUE(v.Add(noList));
  EXPECT_FALSE(noList.has_value());
  Vec value{1, 2};
  EXPECT_TRUE(v.Add(value));
  EXPECT_EQ(value, (Vec{1, 2}));
}

TEST(VoidSerializerTest, GetArrayTellsWhetherThereAreElements) {
  VoidSerializer& v = VoidSerializer::Instance();
  std::optional<std::vector<int32_t>> none;
  EXPECT_FALSE(v.GetArray(none));
  EXPECT_FALSE(none.has_value());
  std::vector<int32_t> empty;
  EXPECT_FALSE(v.GetArray(empty));
  std::vector<int32_t> one = {5};
  const int32_t* data = one.data();
  EXPECT_TRUE(v.GetArray(one));
  EXPECT_EQ(one.data(), data);
  EXPECT_EQ(one[0], 5);
  EXPECT_FALSE(v.GetList(empty));
  EXPECT_TRUE(v.GetList(one));
}

TEST(VoidSerializerTest, ExplicitReadsGiveZeroAndABlank) {
  VoidSerializer& v = VoidSerializer::Instance();
  EXPECT_EQ(v.ReadChar(), u' ');
  EXPECT_EQ(v.ReadInt32(), 0);
  EXPECT_EQ(v.ReadDouble(), 0.0);
  EXPECT_FALSE(v.ReadBoolean());
  EXPECT_FALSE(v.CanPackPrimitives());
  EXPECT_TRUE(v.PrepareWriteArray(-1));
  const std::vector<int>* none = nullptr;
  EXPECT_TRUE(v.PrepareWriteArray(none));
  // In the compact prefix a zero byte means null, so a source of zeros gives -1 and not an empty
  // array.
  EXPECT_EQ(Serializer::BinarySerializer::Helper::ReadArraySize(v), -1);
}

TEST(VoidSerializerTest, BuildsObjectsWithoutData) {
  StaticDescription d(VoidSerializer::Instance());
  EXPECT_EQ(d.number, 4);
  EXPECT_EQ(d.text, "initial");
  EXPECT_EQ(d.child, nullptr);
  EXPECT_FALSE(d.values.has_value());
  EXPECT_TRUE(d.points.empty());
  EXPECT_EQ(d.explicitRead, 0);
}
