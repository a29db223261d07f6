// The editor's state-graph models: their conditions and their binary form.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/account/YALDataObjects.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStructFactory.h"

using Client::YALMutantVariable;
using Client::YALState;
using Client::YALStateTransition;

namespace {

// Takes a non-const reference because Serialize is one method for both directions: given a writer
// it emits the fields, given a reader it fills them.
std::vector<uint8_t> Bytes(Serializer::IDataStruct& model) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  EXPECT_TRUE(model.Serialize(writer));
  return writer.ToArray();
}

// Builds a default model and fills it from the bytes. The end-of-buffer check matters as much as
// the result: a reader that takes fewer fields than were written would otherwise pass unnoticed.
template <class T>
std::unique_ptr<T> Read(const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  auto model = std::make_unique<T>();
  EXPECT_TRUE(model->Serialize(reader));
  EXPECT_TRUE(reader.IsEndOfBuffer());
  return model;
}

YALMutantVariable Variable(YALMutantVariable::Type type, int32_t comparison, int32_t i, bool b, float f) {
  YALMutantVariable v;
  v.type = static_cast<int32_t>(type);
  v.comparison = comparison;
  v.intValue = i;
  v.boolValue = b;
  v.floatValue = f;
  return v;
}

}  // namespace

// The stored value is the left operand; a variable of another type, or a
// comparison code outside the four, holds for nothing.
TEST(YALMutantVariable, ComparesTheStoredValueAgainstTheGivenOne) {
  using T = YALMutantVariable::Type;
  struct Case {
    YALMutantVariable v;
    int32_t asInt;
    float asFloat;
    bool asBool;
    bool intHolds, floatHolds, boolHolds;
  };
  // Code 0 is greater, 1 is less, 2 is equal, and 3 fails on equal values. Each row sets at most
  // one of the three expected results, since only the overload matching the variable's type can
  // hold.
  const Case cases[] = {
      {Variable(T::Int, 0, 5, false, 0), 3, 0, false, true, false, false},     // 5 > 3
      {Variable(T::Int, 0, 5, false, 0), 7, 0, false, false, false, false},    // 5 > 7 fails
      {Variable(T::Int, 1, 5, false, 0), 7, 0, false, true, false, false},     // 5 < 7
      {Variable(T::Int, 2, 5, false, 0), 5, 0, false, true, false, false},
      {Variable(T::Int, 3, 5, false, 0), 5, 0, false, false, false, false},
      {Variable(T::Int, 9, 5, false, 0), 3, 0, false, false, false, false},    // unknown comparison
      {Variable(T::Float, 0, 0, false, 2.5f), 0, 1.0f, false, false, true, false},
      {Variable(T::Float, 3, 0, false, 2.5f), 0, 2.5f, false, false, false, false},
      {Variable(T::Bool, 0, 0, true, 0), 0, 0, true, false, false, true},      // comparison not looked at
      {Variable(T::Bool, 3, 0, true, 0), 0, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v.type) + "/" + std::to_string(c.v.comparison));
    // The argument's type picks the overload, so each variable is asked as an int, a float and a
    // bool. The two that do not match its type must answer false whatever the operands are.
    EXPECT_EQ(c.v.Compare(c.asInt), c.intHolds);
    EXPECT_EQ(c.v.Compare(c.asFloat), c.floatHolds);
    EXPECT_EQ(c.v.Compare(c.asBool), c.boolHolds);
  }
}

TEST(YALState, BinaryFormFollowsTheSerializeOrder) {
  YALMutantVariable v = Variable(YALMutantVariable::Type::Int, 1, -2, true, 1.5f);
  v.id = 3;
  // id, type, comparison, intValue (little-endian int32 each), the bool as
  // one byte, 1.5f as 0x3FC00000.
  const std::vector<uint8_t> expected = {3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0xC0, 0x3F};
  // 21 bytes in all: four int32 fields, one byte for the bool and four for the float. The -2 is
  // stored in two's complement as FE FF FF FF.
  EXPECT_EQ(Bytes(v), expected);

  // A new transition starts with -1 in both fields. The second transition of the state below
  // relies on this when its stateIndex is checked after the round trip.
  YALStateTransition fresh;
  EXPECT_EQ(fresh.stateIndex, -1);
  EXPECT_EQ(fresh.exitTime, -1.0f);

  YALState state;
  state.id = 9;
  state.xCoord = -40;
  state.yCoord = 120;
  auto t = std::make_unique<YALStateTransition>();
  t->stateIndex = 2;
  t->exitTime = 0.75f;
  // Stores a copy of v, so the expected bytes worked out above also describe the nested condition
  // after it has been read back.
  t->conditions.push_back(std::make_unique<YALMutantVariable>(v));
  state.transitions.push_back(std::move(t));
  // An untouched transition next to a filled one shows that an empty condition list survives, and
  // that nothing leaks over from the element before it.
  state.transitions.push_back(std::make_unique<YALStateTransition>());
  const std::vector<uint8_t> bytes = Bytes(state);
  // The three coordinates lead, in their order.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<uint8_t>{9, 0, 0, 0, 0xD8, 0xFF, 0xFF, 0xFF, 120, 0, 0, 0}));
  const auto read = Read<YALState>(bytes);
  EXPECT_EQ(read->id, 9);
  EXPECT_EQ(read->xCoord, -40);
  EXPECT_EQ(read->yCoord, 120);
  ASSERT_EQ(read->transitions.size(), 2u);
  EXPECT_EQ(read->transitions[0]->stateIndex, 2);
  EXPECT_EQ(read->transitions[0]->exitTime, 0.75f);
  ASSERT_EQ(read->transitions[0]->conditions.size(), 1u);
  EXPECT_EQ(Bytes(*read->transitions[0]->conditions[0]), expected);
  EXPECT_EQ(read->transitions[1]->stateIndex, -1);
  EXPECT_TRUE(read->transitions[1]->conditions.empty());
  // Writing the read model again must give the same bytes, which also covers fields that have no
  // check of their own above.
  EXPECT_EQ(Bytes(*read), bytes);
}
