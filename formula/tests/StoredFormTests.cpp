/*
 * Pins down the byte layout of stored formulas and what reading makes of valid, damaged and
 * unusual data. Expected bytes are put together by hand with a small chained builder,
 * independently of the serializer, and compared with what storing a built formula gives. In the
 * other direction, bytes are loaded and the result is evaluated, or the load must come back empty
 * with its failure logged. The layout is the source text, a token count and then the tokens in
 * postfix order, so operands stand before the operator that takes them. A change of layout or ids
 * shows up here as data that no longer matches.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "formula/core/Operands.h"
#include "formula/selftests/QuillUT.h"
#include "formula/serialization/Serialization.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using namespace Quill::Core;
using FormulaTest::Describe;
using FormulaTest::Load;
using FormulaTest::Store;

// Stored data written by hand: little-endian fields, strings with the
// serializer's length prefix and UTF-16 code units.
struct Bytes {
  // Grows by appending only; the builder calls return the object itself, so a chain reads in the
  // order of the stored fields.
  std::vector<uint8_t> b;
  Bytes& I32(int32_t v) {
    // Shifting the unsigned form gives negative numbers their two's complement bytes: -1 becomes
    // FF FF FF FF, and 48 becomes 30 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& F64(double v) {
    uint64_t bits = 0;
    // The bit pattern is copied, not the number converted; the shifts below then put the low byte
    // first whatever the byte order of the machine.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
    return *this;
  }
  Bytes& Byte(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& Str(const std::string& ascii) {
    // The prefix is the number of code units plus one, which leaves 0 free for an absent string.
    // "ab" becomes 03 61 00 62 00. The prefix here is a single byte and each character becomes one
    // code unit, so this is for short ASCII text.
    b.push_back(uint8_t(ascii.size() + 1));
    for (const char c : ascii) {
      b.push_back(uint8_t(c));
      b.push_back(0);
    }
    return *this;
  }
  Bytes& NoStr() { return Byte(0); }
  // Token ids of the stored numbering.
  Bytes& IntConstant(int32_t v) { return I32(48).I32(1).I32(v); }
  // The count is passed in rather than derived, so that a test can let it disagree with the tokens
  // that follow.
  Bytes& Header(const std::string& text, int32_t count) { return Str(text).I32(count); }
};

// The sum: a header of 1 + 2 * 5 + 4 = 15 bytes, two integer constants of 12 bytes each (token id,
// value id, value) and 4 bytes for the operator, 43 in all.
TEST(FormulaStoredForm, OnePlusTwoIsItsFortyThreeBytes) {
  auto expression = FormulaTest::Build("1 + 2");
  const std::vector<uint8_t> stored = Store(*expression);
  const std::vector<uint8_t> expected = Bytes().Header("1 + 2", 3).IntConstant(1).IntConstant(2).I32(12).b;
  EXPECT_EQ(stored.size(), 43u);
  EXPECT_EQ(stored, expected);
}

TEST(FormulaStoredForm, TokensStoreTheirFields) {
  struct Case {
    const char* formula;
    std::vector<uint8_t> tokens;  // after the header
  };
  // A function token carries its overload count, its argument count, and then the argument types
  // of each overload in turn. "abs" stores 2 overloads of 1 argument, so the types 2 and 3 follow.
  // "Substring" stores 1 overload of 2 arguments, so 2 and 2 follow, then its function id 0. A
  // member access ends with the dot operator, 45, after the member's own token.
  const std::vector<Case> cases = {
      {"true", Bytes().I32(48).I32(0).Byte(1).b},
      {"0.5", Bytes().I32(48).I32(2).F64(0.5).b},
      {"\"ab\"", Bytes().I32(48).I32(3).Str("ab").b},
      {"@v", Bytes().I32(49).Str("@v").b},
      {"[]", Bytes().I32(50).I32(0).b},
      {"- 1", Bytes().IntConstant(1).I32(2).b},
      {"var", Bytes().I32(51).Str("var").b},
      {"abs(1)", Bytes().IntConstant(1).I32(22).I32(2).I32(1).I32(2).I32(3).b},
      {"MyFunc(1, 2)", Bytes().IntConstant(1).IntConstant(2).I32(52).I32(1).I32(2).I32(3).I32(3).Str("MyFunc").b},
      {"text.Length", Bytes().I32(51).Str("text").I32(46).I32(0).I32(45).b},
      {"text.Substring(1, 2)",
       Bytes().I32(51).Str("text").IntConstant(1).IntConstant(2).I32(47).I32(1).I32(2).I32(2).I32(2).I32(0).I32(45).b},
      {"1;2", Bytes().IntConstant(1).I32(44).IntConstant(2).b},
  };
  for (const Case& c : cases) {
    auto expression = FormulaTest::Build(c.formula);
    const std::vector<uint8_t> stored = Store(*expression);
    // Length prefix, two bytes for each character and the four-byte token count. This holds for
    // ASCII formulas short enough for a one-byte prefix; "0.5" gives 1 + 6 + 4 = 11.
    const size_t header = 1 + 2 * std::string(c.formula).size() + 4;
    // Must stop the test on failure: the iterator below would otherwise start past the end of the
    // data.
    ASSERT_GE(stored.size(), header) << c.formula;
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + header, stored.end()), c.tokens) << c.formula;
  }
}

TEST(FormulaStoredForm, ArrayAndAbsentStringConstantsStoreAndReadBack) {
  // An array stores its value id 4, its element count and then the elements, each with a value id
  // of its own. The inner empty array is therefore just 4 and 0, and the absent string is 3
  // followed by the zero prefix.
  const Ref<IValue> array = Values::Array({Values::Int(1), Values::Array({}), Values::String(std::nullopt)});
  Expression expression(std::nullopt, {Decl::NewConstant(array)});
  const std::vector<uint8_t> stored = Store(expression);
  const std::vector<uint8_t> expected = Bytes()
                                            .NoStr()
                                            .I32(1)
                                            .I32(48)
                                            .I32(4)
                                            .I32(3)
                                            .I32(1)
                                            .I32(1)
                                            .I32(4)
                                            .I32(0)
                                            .I32(3)
                                            .NoStr()
                                            .b;
  EXPECT_EQ(stored, expected);
  auto rebuilt = Load(stored);
  ASSERT_TRUE(rebuilt);
  const Ref<IValue> result = FormulaTest::Evaluate(*rebuilt);
  EXPECT_EQ(result->ToString(), "{1, {}, null-string}");
  const auto& elements = static_cast<ArrayValue*>(result.Get())->Array();
  // "null-string" above is only the printed form, which a real string could have as well. These
  // two checks show that absence itself survives, in the element and in the source text.
  EXPECT_FALSE(static_cast<StringValue*>(elements[2].Get())->String().has_value());
  EXPECT_FALSE(dynamic_cast<Expression&>(*rebuilt).Text().has_value());
}

TEST(FormulaStoredForm, EverySelfTestFormulaEvaluatesAlikeAfterAWriteAndARead) {
  std::vector<Quill::Quill_Core_UT::Case> cases = Quill::Quill_Core_UT::Cases();
  for (auto& c : Quill::Quill_Ext_UT::Cases()) cases.push_back(c);
  for (auto& c : Quill::Quill_Ext_UT::BitwiseCases()) cases.push_back(c);
  Quill::Quill_Ext_UT::BaseContext context;
  for (const auto& c : cases) {
    // Three views are compared for each formula: the tokens before and after storing, the two
    // results, and the result against the one the self test expects.
    auto expression = FormulaTest::Build(c.Formula);
    auto rebuilt = Load(Store(*expression));
    ASSERT_TRUE(rebuilt) << c.Formula;
    const auto& original = dynamic_cast<Expression&>(*expression);
    const auto& copy = dynamic_cast<Expression&>(*rebuilt);
    EXPECT_EQ(copy.Text(), original.Text());
    ASSERT_EQ(copy.Tokens().size(), original.Tokens().size()) << c.Formula;
    for (size_t i = 0; i < copy.Tokens().size(); ++i) {
      const IRunTimeToken* a = copy.Tokens()[i].Get();
      const IRunTimeToken* b = original.Tokens()[i].Get();
      // Applied to the objects, typeid gives their dynamic class; applied to the pointers it would
      // give the same static type for both and compare nothing.
      EXPECT_EQ(typeid(*a), typeid(*b)) << c.Formula << " " << i;
    }
    const Ref<IValue> direct = FormulaTest::Evaluate(*expression, &context);
    const Ref<IValue> stored = FormulaTest::Evaluate(*rebuilt, &context);
    EXPECT_EQ(Describe(direct), Describe(stored)) << c.Formula;
    // Either kind of match is enough. Equals is asked of the expected value, and the side matters:
    // NaV equals an absent string, but not the other way round.
    EXPECT_EQ(direct->Value() == c.Expected->Value() || c.Expected->Equals(direct.Get()), true) << c.Formula;
  }
}

// One damaged stored form. The text is "unknown" where the header's source text is absent or
// cannot be read, since the failure then has no formula to name.
struct BadData {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* text;  // the source text the failure names
};

TEST(FormulaStoredForm, DataThatDoesNotHoldAFormulaGivesNoExpression) {
  const Bytes valid = Bytes().Header("1 + 2", 3).IntConstant(1).IntConstant(2).I32(12);
  // Counts are tested both negative and far beyond the data: 1000000000 tokens are announced where
  // 12 bytes follow. Other cases are well formed byte by byte but contradict the tokens before
  // them, such as an array token taking 2 values where 1 stands, or contradict the built-in they
  // name by overloads, arguments or types. The lone byte 50 announces 49 code units and nothing
  // follows.
  const std::vector<BadData> cases = {
      {"token id 53", Bytes().Header("x", 2).IntConstant(1).I32(53).b, "x"},
      {"token id -1", Bytes().Header("x", 2).IntConstant(1).I32(-1).b, "x"},
      {"no source text", Bytes().NoStr().I32(1).I32(53).b, "unknown"},
      {"unreadable source text", Bytes().Byte(50).b, "unknown"},
      {"token count beyond the data", Bytes().Header("x", 1000000000).IntConstant(1).b, "x"},
      {"negative token count", Bytes().Header("x", -1).b, "x"},
      {"fewer tokens than counted", Bytes().Header("x", 3).IntConstant(1).I32(12).b, "x"},
      {"value id 6", Bytes().Header("x", 1).I32(48).I32(6).b, "x"},
      {"negative value id", Bytes().Header("x", 1).I32(48).I32(-1).b, "x"},
      {"array count beyond the data", Bytes().Header("x", 1).I32(48).I32(4).I32(0x7FFFFFFF).b, "x"},
      {"negative array count", Bytes().Header("x", 1).I32(48).I32(4).I32(-5).b, "x"},
      {"array token longer than the tokens before it", Bytes().Header("x", 2).IntConstant(1).I32(50).I32(2).b, "x"},
      {"negative array token", Bytes().Header("x", 1).I32(50).I32(-1).b, "x"},
      {"built-in with one overload of its two",
       Bytes().Header("x", 3).IntConstant(1).IntConstant(2).I32(20).I32(1).I32(2).I32(2).I32(2).b, "x"},
      {"built-in with one argument of two",
       Bytes().Header("x", 3).IntConstant(1).IntConstant(2).I32(20).I32(2).I32(1).I32(2).I32(3).b, "x"},
      {"built-in with other types",
       Bytes().Header("x", 3).IntConstant(1).IntConstant(2).I32(20).I32(2).I32(2).I32(3).I32(3).I32(2).I32(2).b, "x"},
      {"built-in with a huge overload count", Bytes().Header("x", 1).I32(22).I32(1000000000).I32(0).b, "x"},
      {"outside function with two overloads",
       Bytes().Header("x", 2).IntConstant(1).I32(52).I32(2).I32(1).I32(3).I32(3).Str("f").b, "x"},
      {"outside function with more arguments than tokens before",
       Bytes().Header("x", 2).IntConstant(1).I32(52).I32(1).I32(2).I32(3).I32(3).Str("f").b, "x"},
      {"outside function with no overload but arguments",
       Bytes().Header("x", 2).IntConstant(1).I32(52).I32(0).I32(900000000).Str("f").b, "x"},
      {"unknown type in a function block",
       Bytes().Header("x", 2).IntConstant(1).I32(52).I32(1).I32(1).I32(99).Str("f").b, "x"},
      {"string longer than the data", Bytes().Header("x", 1).I32(51).Byte(100).b, "x"},
  };
  for (const BadData& c : cases) {
    // Both are made anew for each case, so the lines and the count below belong to this load
    // alone.
    Testing::LogCapture log;
    WtfCounter wtf;
    EXPECT_FALSE(Load(c.bytes)) << c.name;
    bool named = false;
    for (const std::string& line : log.Texts()) {
      // The sentence may stand within a longer line and among other lines, so one line that
      // contains it suffices.
      named = named || line.find("Failed to deserialize expression '" + std::string(c.text) + "'.") != std::string::npos;
    }
    EXPECT_TRUE(named) << c.name;
    // Exactly one: a refusal deep inside a token must not be counted again on its way out.
    EXPECT_EQ(wtf.Count(), 1u) << c.name;
  }
  // Cuts the 43 valid bytes at every length from 0 to 42, so the data ends once inside or between
  // each of the fields. The whole data must still load afterwards, which shows that the cuts were
  // the cause.
  for (size_t cut = 0; cut < valid.b.size(); ++cut) {
    Testing::LogCapture log;
    EXPECT_FALSE(Load(std::vector<uint8_t>(valid.b.begin(), valid.b.begin() + long(cut)))) << cut;
  }
  EXPECT_TRUE(Load(valid.b));
}

TEST(FormulaStoredForm, StoredArraysNestBoundedly) {
  // Wraps the integer 7 in the given number of one-element arrays. Depth 2 gives 4 1, 4 1, 1 7
  // after the constant's token id.
  const auto nested = [](int depth) {
    Bytes bytes = Bytes().Header("x", 1).I32(48);
    for (int i = 0; i < depth; ++i) bytes.I32(4).I32(1);
    bytes.I32(1).I32(7);
    return bytes.b;
  };
  auto ok = Load(nested(ArrayValue::MaxStoredDepth));
  ASSERT_TRUE(ok);
  // Compares only the beginning, because the text of deeply nested arrays is shortened.
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*ok)).rfind("Array:{", 0), 0u);
  Testing::LogCapture log;
  EXPECT_FALSE(Load(nested(ArrayValue::MaxStoredDepth + 1)));
  // The limit has to take effect while reading. A reader that went down all 100000 levels before
  // refusing could run out of stack.
  EXPECT_FALSE(Load(nested(100000)));
}

TEST(FormulaStoredForm, ValidUncommonDataReads) {
  // A boolean byte other than 1 is true; an outside function and a member
  // function store the overload they were made with.
  auto flag = Load(Bytes().Header("b", 1).I32(48).I32(0).Byte(2).b);
  ASSERT_TRUE(flag);
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*flag)), "Bool:True");
  auto array = Load(Bytes().Header("a", 2).IntConstant(4).I32(50).I32(1).b);
  ASSERT_TRUE(array);
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*array)), "Array:{4}");
  // Loading does not ask whether the outside has a function "f". The token is accepted by its form
  // alone, and the evaluation ends in NaV.
  auto function = Load(Bytes().Header("f", 2).IntConstant(4).I32(52).I32(1).I32(1).I32(3).Str("f").b);
  ASSERT_TRUE(function);
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*function)), "NaV");
}

TEST(FormulaStoredForm, AMemberFunctionReachedWithOtherArgumentsGivesNaV) {
  // "Substring" stored with one integer argument instead of two.
  const std::vector<uint8_t> bytes = Bytes()
                                         .Header("s", 4)
                                         .I32(48)
                                         .I32(3)
                                         .Str("Hello")
                                         .IntConstant(1)
                                         .I32(47)
                                         .I32(1)
                                         .I32(1)
                                         .I32(2)
                                         .I32(0)
                                         .I32(45)
                                         .b;
  auto expression = Load(bytes);
  ASSERT_TRUE(expression);
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*expression)), "NaV");
  // "At" stored as a property id past the table, and a function id past it.
  auto property = Load(Bytes().Header("p", 3).I32(48).I32(3).Str("Hi").I32(46).I32(7).I32(45).b);
  // Id 7 is accepted by the read; the lookup during evaluation is what turns it into NaV.
  ASSERT_TRUE(property);
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*property)), "NaV");
}

TEST(FormulaStoredForm, AStoredVariableValueReadsAsNaV) {
  Testing::LogCapture log;
  // Value id 5 is known, unlike id 6, which makes the load fail. The variable is reported once and
  // NaV takes its place, so the rest of the expression stays usable.
  auto expression = Load(Bytes().Header("v", 1).I32(48).I32(5).b);
  ASSERT_TRUE(expression);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: A variable can not be stored"}));
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*expression)), "NaV");
}

TEST(FormulaStoredForm, WhatHasNoIdIsWrittenAsMinusOneAndCannotBeRead) {
  Testing::LogCapture log;
  // NaV has no value id. Writing it does not fail but leaves -1 in the id's place, and the read
  // then refuses that like any negative value id.
  Expression expression(std::string("n"), {Decl::NewConstant(Values::NaVRef())});
  const std::vector<uint8_t> stored = Store(expression);
  EXPECT_EQ(stored, Bytes().Header("n", 1).I32(48).I32(-1).b);
  EXPECT_FALSE(Load(stored));

  struct NotAnExpression final : IExpression {
    Ref<IValue> Evaluate(IExternalContext*) override { return Values::NaVRef(); }
  } other;
  // Another implementation of the interface has no stored form, and the caller gets null rather
  // than data. A caller that stores expressions has to expect this.
  EXPECT_EQ(Quill::Serialization::BaseFactory::Instance().ExprSerialize(&other), nullptr);
}

TEST(FormulaStoredForm, AReaderHasNoData) {
  Testing::LogCapture log;
  // Data belongs to writing. Asking a reader for it is reported as a failed assertion and gives
  // null, and the program goes on.
  auto reader = Quill::Serialization::NewReader(Quill::Serialization::BaseFactory::Instance(), nullptr);
  EXPECT_EQ(reader->Data(), nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: A reader has no data to give"}));
}

}  // namespace
