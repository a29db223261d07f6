/*
 * Fixes the behaviour of the value and type classes on their own, without compiling a formula:
 * casts, equality, printed text, members of strings and arrays, variables, and the release of
 * storage. Values are held by counted references, types are compared and called through shared
 * instances, and variables work through a context that keeps one record for each name. Most checks
 * go through a short description of kind and content, such as "Int:5"; where identity matters, the
 * addresses are compared instead. The last tests rely on the state of the heap, which keeps
 * released storage idle for each thread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "formula/core/Expression.h"
#include "formula/core/Operands.h"
#include "formula/core/Values.h"
#include "formula/tests/FormulaTestSupport.h"

namespace {

using namespace Quill::Core;
using FormulaTest::Describe;

Ref<IValue> Str(const char* s) { return Values::String(std::string(s)); }
// An absent string is a value of its own, distinct from the empty string and from NaV.
Ref<IValue> NoStr() { return Values::String(std::nullopt); }
Ref<IValue> NaVRef() { return Values::NaVRef(); }
Ref<IValue> Arr(ValueList v) { return Values::Array(std::move(v)); }
const double NA_N = std::numeric_limits<double>::quiet_NaN();

// One cast with one of three outcomes: the very same object, an empty reference for a refusal, or
// a new value given by its description.
struct CastCase {
  const char* name;
  IType* type;
  Ref<IValue> value;
  const char* expected;  // "same", "none" or the description of a new value
};

TEST(FormulaValues, CastsConvertOnlyBoolToIntOrRealAndIntToReal) {
  ExpressionContext context;
  const Ref<IValue> var = Values::Var("@v", context);
  const Ref<IValue> property = MakeRef<CommonOperations::TypePropertyValue>(1);
  // Conversion only widens: true becomes 1 and 7 becomes the real 7, but 1.5 does not become an
  // integer, and nothing becomes a string. NaV passes only as Any or NaT, so a parameter of
  // another type cannot receive it.
  const std::vector<CastCase> cases = {
      {"true to Int", Types::Int, Values::Bool(true), "Int:1"},
      {"false to Int", Types::Int, Values::Bool(false), "Int:0"},
      {"true to Real", Types::Real, Values::Bool(true), "Real:1"},
      {"7 to Real", Types::Real, Values::Int(7), "Real:7"},
      {"7 to Int", Types::Int, Values::Int(7), "same"},
      {"1.5 to Real", Types::Real, Values::Real(1.5), "same"},
      {"1.5 to Int", Types::Int, Values::Real(1.5), "none"},
      {"1 to Bool", Types::Bool, Values::Int(1), "none"},
      {"1 to String", Types::String, Values::Int(1), "none"},
      {"true to String", Types::String, Values::Bool(true), "none"},
      {"string to Real", Types::Real, Str("1"), "none"},
      {"absent string to String", Types::String, NoStr(), "same"},
      {"array to Array", Types::Array, Arr({}), "same"},
      {"array to Int", Types::Int, Arr({}), "none"},
      {"NaV to Any", Types::Any, NaVRef(), "same"},
      {"NaV to Int", Types::Int, NaVRef(), "none"},
      {"NaV to Real", Types::Real, NaVRef(), "none"},
      {"NaV to Bool", Types::Bool, NaVRef(), "none"},
      {"NaV to String", Types::String, NaVRef(), "none"},
      {"NaV to Array", Types::Array, NaVRef(), "none"},
      {"NaV to NaT", Types::NaT, NaVRef(), "same"},
      {"1 to NaT", Types::NaT, Values::Int(1), "none"},
      {"variable to AnyVar", VarType::AnyVar, var, "same"},
      {"1 to AnyVar", VarType::AnyVar, Values::Int(1), "none"},
      {"property to its type", TypePropertyType::Instance, property, "same"},
      {"property to function type", TypeFunctionType::Instance, property, "none"},
      {"1 to property type", TypePropertyType::Instance, Values::Int(1), "none"},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<IValue> cast = c.type->CastFrom(c.value.Get());
    const std::string expected = c.expected;
    if (expected == "none") {
      EXPECT_FALSE(cast);
    } else if (expected == "same") {
      // Compares addresses: a value that already has the type is handed back itself, without a
      // copy.
      EXPECT_EQ(cast.Get(), c.value.Get());
    } else {
      // The cast has to be there before it is described, so an empty one ends the test here.
      ASSERT_TRUE(cast);
      EXPECT_NE(cast.Get(), c.value.Get());
      EXPECT_EQ(Describe(cast), expected);
    }
  }
}

TEST(FormulaValues, TypesAcceptOnlyTheirOwnKindWithoutConversion) {
  EXPECT_TRUE(Types::Any->CompareType(Types::Int));
  EXPECT_TRUE(Types::Any->CompareType(Types::Array));
  // Any leaves out NaT in this comparison, although casting the NaV value to Any gives it back
  // unchanged. The two questions are answered separately and must not be exchanged for each other.
  EXPECT_FALSE(Types::Any->CompareType(Types::NaT));
  EXPECT_TRUE(Types::NaT->CompareType(Types::NaT));
  EXPECT_FALSE(Types::NaT->CompareType(Types::Any));
  // Real refuses Int here, while casting an Int value to Real works. This comparison asks for the
  // type as it is; conversion is left to the cast.
  EXPECT_FALSE(Types::Real->CompareType(Types::Int));
  EXPECT_FALSE(Types::Int->CompareType(Types::Bool));
  EXPECT_TRUE(Types::String->CompareType(Types::String));
  EXPECT_TRUE(VarType::AnyVar->CompareType(VarType::AnyVar));
  EXPECT_FALSE(VarType::AnyVar->CompareType(Types::Any));
  EXPECT_TRUE(TypeFunctionType::Instance->CompareType(TypeFunctionType::Instance));
  EXPECT_FALSE(TypeFunctionType::Instance->CompareType(TypePropertyType::Instance));
}

// The order of the two values is part of the case: the question is put to the first one, and
// swapping them can change the answer.
struct EqualityCase {
  const char* name;
  Ref<IValue> a;
  Ref<IValue> b;
  bool equal;
};

TEST(FormulaValues, EqualityNeedsTheSameKindAndValue) {
  ExpressionContext context;
  const Ref<IValue> varOne = Values::Var("@one", context);
  // From here on the variable stands for the integer 1 in the cases below, alone and as an array
  // element.
  static_cast<VarValue*>(varOne.Get())->SetVar(Values::Int(1).Get(), context);
  // No number is converted, so 1 and 1.0 differ, also inside arrays. Unlike the language's own ==,
  // NaN equals NaN. Variables are looked through on either side. The absent string is the uneven
  // case: NaV equals it, but it equals neither NaV nor another absent string. An empty reference
  // inside an array equals only another empty one.
  const std::vector<EqualityCase> cases = {
      {"1 and 1.0", Values::Int(1), Values::Real(1.0), false},
      {"1.0 and 1", Values::Real(1.0), Values::Int(1), false},
      {"true and 1", Values::Bool(true), Values::Int(1), false},
      {"1 and 1", Values::Int(1), Values::Int(1), true},
      {"NaN and NaN", Values::Real(NA_N), Values::Real(NA_N), true},
      {"0.0 and -0.0", Values::Real(0.0), Values::Real(-0.0), true},
      {"new true and shared true", MakeRef<BoolValue>(true), Values::Bool(true), true},
      {"NaV and NaV", NaVRef(), NaVRef(), true},
      {"NaV and absent string", NaVRef(), NoStr(), true},
      {"absent string and NaV", NoStr(), NaVRef(), false},
      {"absent string and absent string", NoStr(), NoStr(), false},
      {"NaV and empty string", NaVRef(), Str(""), false},
      {"hello and hello", Str("hello"), Str("hello"), true},
      {"hello and Hello", Str("hello"), Str("Hello"), false},
      {"variable holding 1 and 1", varOne, Values::Int(1), true},
      {"1 and variable holding 1", Values::Int(1), varOne, true},
      {"NaV and variable holding NaV", NaVRef(), Values::Var("@none", context), true},
      {"{1, 2} and {1, 2}", Arr({Values::Int(1), Values::Int(2)}), Arr({Values::Int(1), Values::Int(2)}), true},
      {"{1, 2} and {1, 2.0}", Arr({Values::Int(1), Values::Int(2)}), Arr({Values::Int(1), Values::Real(2)}), false},
      {"{1} and {1, 2}", Arr({Values::Int(1)}), Arr({Values::Int(1), Values::Int(2)}), false},
      {"{} and {}", Arr({}), Arr({}), true},
      {"{{1}, 2} and {{1}, 2}", Arr({Arr({Values::Int(1)}), Values::Int(2)}), Arr({Arr({Values::Int(1)}), Values::Int(2)}),
       true},
      {"{{1}} and {{2}}", Arr({Arr({Values::Int(1)})}), Arr({Arr({Values::Int(2)})}), false},
      {"{{1}} and {1}", Arr({Arr({Values::Int(1)})}), Arr({Values::Int(1)}), false},
      {"{var 1} and {1}", Arr({varOne}), Arr({Values::Int(1)}), true},
      {"{absent} and {absent}", Arr({Ref<IValue>()}), Arr({Ref<IValue>()}), true},
      {"{absent} and {1}", Arr({Ref<IValue>()}), Arr({Values::Int(1)}), false},
      {"{1} and 1", Arr({Values::Int(1)}), Values::Int(1), false},
      {"property 1 and property 1", MakeRef<CommonOperations::TypePropertyValue>(1),
       MakeRef<CommonOperations::TypePropertyValue>(1), true},
      {"property 1 and property 2", MakeRef<CommonOperations::TypePropertyValue>(1),
       MakeRef<CommonOperations::TypePropertyValue>(2), false},
  };
  for (const EqualityCase& c : cases) {
    EXPECT_EQ(c.a->Equals(c.b.Get()), c.equal) << c.name;
  }
  // Null is an allowed argument and simply unequal, even for NaV.
  EXPECT_FALSE(Values::Int(1)->Equals(nullptr));
  EXPECT_FALSE(NaVRef()->Equals(nullptr));
}

TEST(FormulaValues, TextsOfValuesAndTypes) {
  ExpressionContext context;
  const Ref<IValue> var = Values::Var("@a", context);
  static_cast<VarValue*>(var.Get())->SetVar(Values::Int(1).Get(), context);
  // Three kinds of absence print differently: NaV as "NaV", an absent string as "null-string", an
  // empty reference in an array as "null". A variable prints its name with its value, and a real
  // keeps the digits needed to tell it from its neighbours.
  const std::vector<std::pair<Ref<IValue>, std::string>> cases = {
      {Values::Bool(true), "True"},
      {Values::Bool(false), "False"},
      {Values::Int(-42), "-42"},
      {Values::Int(INT32_MIN), "-2147483648"},
      {Values::Real(0.5), "0.5"},
      {Values::Real(10.648000000000003), "10.648000000000003"},
      {Values::Real(1e20), "1E+20"},
      {Values::Real(NA_N), "NaN"},
      {Str("hi"), "hi"},
      {NoStr(), "null-string"},
      {NaVRef(), "NaV"},
      {Arr({Values::Int(1), Values::Int(2)}), "{1, 2}"},
      {Arr({}), "{}"},
      {Arr({Values::Int(1), Arr({Str("x"), Values::Real(2.5)})}), "{1, {x, 2.5}}"},
      {Arr({Ref<IValue>(), Values::Int(3)}), "{null, 3}"},
      {var, "Var(@a):1"},
      {MakeRef<CommonOperations::TypePropertyValue>(2), "TypeProperty#2"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(value->ToString(), text);

  EXPECT_EQ(Types::NaT->ToString(), "NaT");
  EXPECT_EQ(Types::Any->ToString(), "AnyType");
  EXPECT_EQ(Types::Bool->ToString(), "BoolType");
  EXPECT_EQ(Types::Int->ToString(), "IntType");
  EXPECT_EQ(Types::Real->ToString(), "RealType");
  EXPECT_EQ(VarType::AnyVar->ToString(), "VarType");
}

TEST(FormulaValues, ArrayTextStaysBoundedForDeepAndSharedArrays) {
  Ref<IValue> deep = Arr({});
  // Written out in full, 201 nested pairs of braces would take 402 characters. The limit of 200
  // below therefore holds only if the inner levels are replaced by "{...}".
  for (int i = 0; i < 200; ++i) deep = Arr({deep});
  const std::string deepText = deep->ToString();
  EXPECT_NE(deepText.find("{...}"), std::string::npos);
  EXPECT_LT(deepText.size(), 200u);

  // Sharing makes the written-out form exponential in the nesting.
  Ref<IValue> shared = Arr({Values::Int(1), Values::Int(2)});
  // Each round doubles the text while adding a single object. After 40 rounds the full form would
  // repeat "{1, 2}" 2^40 times, about a million million, so the length has to be limited while the
  // text is being written. The extra 4096 leaves room for what is added around the cut.
  for (int i = 0; i < 40; ++i) shared = Arr({shared, shared});
  EXPECT_LT(shared->ToString().size(), IValue::MaxTextLength + 4096);
}

TEST(FormulaValues, BooleansAreTheSharedInstances) {
  // Identity is checked here, not equality. A boolean made separately still equals the shared one,
  // but has another address.
  EXPECT_EQ(Values::Bool(true).Get(), Values::True);
  EXPECT_EQ(Values::Bool(false).Get(), Values::False);
  EXPECT_EQ(BoolValue::True, Values::True);
  EXPECT_EQ(NaV::Instance, Values::NaV);
  EXPECT_EQ(Values::NaV->Type(), NaT::Instance);
  EXPECT_TRUE(Values::NaV->Value().IsNone());
  // The shared instances are never counted.
  EXPECT_LT(Values::True->RefCount(), 0);
  EXPECT_LT(Values::NaV->RefCount(), 0);
}

TEST(FormulaValues, StringMembersCountAndCutUtf16CodeUnits) {
  IType* s = Types::String;
  // The temporary string lives until the whole expression has ended, so the raw pointer is valid
  // through the call and the description.
  const auto property = [&](const char* text, int32_t id) { return Describe(s->InvokeProperty(Str(text).Get(), id)); };
  EXPECT_EQ(property("hello", 0), "Int:5");
  // Five bytes of UTF-8, but three code units; counting bytes would give 5.
  EXPECT_EQ(property("\xC3\xA9t\xC3\xA9", 0), "Int:3");        // "été"
  EXPECT_EQ(property("\xF0\x9F\x98\x80", 0), "Int:2");         // one emoji, a surrogate pair
  EXPECT_EQ(property("HeLLo", 1), "String:hello");
  EXPECT_EQ(property("HeLLo", 2), "String:HELLO");
  // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part of
  // the escape before it. The result is one character longer than the input, so the mapping cannot
  // be done in place, unit by unit.
  EXPECT_EQ(property("stra\xC3\x9F" "e", 2), "String:STRASSE");  // full case mapping
  EXPECT_EQ(property("hello", 3), "NaV");
  EXPECT_EQ(property("hello", -1), "NaV");

  // The arguments are taken by value into a named list, because the span only points at them and
  // needs them alive during the call.
  const auto function = [&](const char* text, int32_t id, ValueList args) {
    return Describe(s->InvokeFunction(Str(text).Get(), id, ValueSpan(args)));
  };
  // The arguments are a start and a length, not an end: from 1, three units give "ell".
  EXPECT_EQ(function("Hello", 0, {Values::Int(1), Values::Int(3)}), "String:ell");
  EXPECT_EQ(function("Hello", 0, {Values::Int(5), Values::Int(0)}), "String:");
  // Start and length count code units as well. The emoji takes units 1 and 2, so a length of 2 is
  // needed to cut it out whole.
  EXPECT_EQ(function("a\xF0\x9F\x98\x80" "b", 0, {Values::Int(1), Values::Int(2)}), "String:\xF0\x9F\x98\x80");
  // The second argument asks to ignore case: "a2" is found in "a1A2" only when it is true.
  EXPECT_EQ(function("a1A2", 1, {Str("a2"), Values::Bool(true)}), "Bool:True");
  EXPECT_EQ(function("a1A2", 1, {Str("a2"), Values::Bool(false)}), "Bool:False");
  EXPECT_EQ(function("a1A2", 1, {Str(""), Values::Bool(false)}), "Bool:True");
  EXPECT_EQ(function("Hello", 2, {}), "NaV");
  // An id past the table has no prototype, so a caller must test for null before reading the
  // types.
  EXPECT_EQ(s->FunctionPrototype(2), nullptr);
  ASSERT_NE(s->FunctionPrototype(0), nullptr);
  EXPECT_EQ(*s->FunctionPrototype(0), (TypeList{Types::Int, Types::Int}));
  EXPECT_EQ(*s->FunctionPrototype(1), (TypeList{Types::String, Types::Bool}));

  // Out of range ends the evaluation with an error.
  EXPECT_THROW(function("Hello", 0, {Values::Int(4), Values::Int(2)}), Shared::ArgumentOutOfRangeException);
  EXPECT_THROW(function("Hello", 0, {Values::Int(-1), Values::Int(1)}), Shared::ArgumentOutOfRangeException);
  EXPECT_THROW(function("Hello", 0, {Values::Int(6), Values::Int(0)}), Shared::ArgumentOutOfRangeException);
}

TEST(FormulaValues, MemberFunctionsGiveNaVForArgumentsTheirPrototypeDoesNotHave) {
  // Stored data may reach a member function with any arguments.
  const Ref<IValue> text = Str("Hello");
  const Ref<IValue> array = Arr({Values::Int(7)});
  // Missing, absent or wrongly typed arguments end in NaV, not in the exception that integers out
  // of range cause. No conversion is tried at this point: the reals 1 and 2 are refused for
  // Substring although they are whole numbers.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"Substring without arguments", Describe(Types::String->InvokeFunction(text.Get(), 0, {}))},
      {"Substring with one", Describe(Types::String->InvokeFunction(text.Get(), 0, ValueSpan(ValueList{Values::Int(1)})))},
      {"Substring with reals",
       Describe(Types::String->InvokeFunction(text.Get(), 0, ValueSpan(ValueList{Values::Real(1), Values::Real(2)})))},
      {"Substring with an absent argument",
       Describe(Types::String->InvokeFunction(text.Get(), 0, ValueSpan(ValueList{Ref<IValue>(), Values::Int(2)})))},
      {"HasSubstring with an integer",
       Describe(Types::String->InvokeFunction(text.Get(), 1, ValueSpan(ValueList{Values::Int(1), Values::Bool(true)})))},
      {"At without arguments", Describe(Types::Array->InvokeFunction(array.Get(), 0, {}))},
      {"At with a string", Describe(Types::Array->InvokeFunction(array.Get(), 0, ValueSpan(ValueList{Str("0")})))},
  };
  for (const auto& [name, result] : cases) EXPECT_EQ(result, "NaV") << name;
}

TEST(FormulaValues, ArrayMembersGiveElementsThemselves) {
  const Ref<IValue> element = Str("x");
  const Ref<IValue> array = Arr({Values::Int(1), element});
  IType* a = Types::Array;
  // The ids 0, 1 and 2 all give the element count; 3 is the first one past the table.
  for (int32_t id = 0; id < 3; ++id) {
    EXPECT_EQ(Describe(a->InvokeProperty(array.Get(), id)), "Int:2");
    EXPECT_EQ(Describe(a->InvokeProperty(Arr({}).Get(), id)), "Int:0");
  }
  EXPECT_EQ(Describe(a->InvokeProperty(array.Get(), 3)), "NaV");
  // The element comes back as the same object, not as a copy, which only the address can show.
  EXPECT_EQ(a->InvokeFunction(array.Get(), 0, ValueSpan(ValueList{Values::Int(1)})).Get(), element.Get());
  // An index outside the array gives NaV, unlike a string cut out of range, which throws.
  EXPECT_EQ(Describe(a->InvokeFunction(array.Get(), 0, ValueSpan(ValueList{Values::Int(-1)}))), "NaV");
  EXPECT_EQ(Describe(a->InvokeFunction(array.Get(), 0, ValueSpan(ValueList{Values::Int(2)}))), "NaV");
  // An empty reference stored as an element is turned into NaV, so the caller does not receive
  // null.
  EXPECT_EQ(Describe(a->InvokeFunction(Arr({Ref<IValue>()}).Get(), 0, ValueSpan(ValueList{Values::Int(0)}))), "NaV");
}

TEST(FormulaValues, VariablesHoldSnapshotsAndNeverAnotherVariable) {
  ExpressionContext context;
  // Both are made before any value is assigned. They share one record in the context, but each
  // keeps its own snapshot, at first NaV.
  const Ref<IValue> a1 = Values::Var("@a", context);
  const Ref<IValue> a2 = Values::Var("@a", context);
  auto* first = static_cast<VarValue*>(a1.Get());
  auto* second = static_cast<VarValue*>(a2.Get());
  EXPECT_EQ(Describe(a1), "NaV");

  // Assignment changes two places: this object's own snapshot and the context's record. A variable
  // made afterwards starts from the record.
  first->SetVar(Values::Int(5).Get(), context);
  EXPECT_EQ(Describe(a1), "Int:5");
  // The other copy keeps its snapshot; the context has the new value.
  EXPECT_EQ(Describe(a2), "NaV");
  EXPECT_EQ(Describe(Values::Var("@a", context)), "Int:5");

  // A variable assigned a variable holds the other's value.
  second->SetVar(a1.Get(), context);
  EXPECT_EQ(second->Var()->ObjectTag(), RefObject::Tag::Int);
  EXPECT_EQ(Describe(a2), "Int:5");

  // A variable of another context is left as it is.
  ExpressionContext other;
  // The context passed in has to be the one the variable was made in; otherwise the call has no
  // effect, on the snapshot either.
  first->SetVar(Values::Int(9).Get(), other);
  EXPECT_EQ(Describe(a1), "Int:5");

  // Collecting drops the records, not the values already taken: the first variable still describes
  // as 5 below.
  context.Collect();
  EXPECT_TRUE(context.Variables().empty());
  // The record is gone: assignment changes nothing any more.
  first->SetVar(Values::Int(7).Get(), context);
  EXPECT_EQ(Describe(a1), "Int:5");
}

TEST(FormulaValues, ContextFindsTheFirstRecordByExactName) {
  ExpressionContext context;
  // The box is a copy of the record, so a later change in the context does not reach it by itself.
  VarBox a = context.GetOrCreateVariable("@a");
  EXPECT_EQ(a.Name, "@a");
  EXPECT_EQ(a.Value.Get(), Values::NaV);
  EXPECT_EQ(a.Context, &context);
  // Names are compared with case, so "@A" opens a second record beside "@a", and the update below
  // must leave it at NaV.
  context.GetOrCreateVariable("@A");
  EXPECT_EQ(context.Variables().size(), 2u);
  context.UpdateVariable(a, Values::Int(3));
  EXPECT_EQ(Describe(context.GetOrCreateVariable("@a").Value), "Int:3");
  EXPECT_EQ(Describe(context.GetOrCreateVariable("@A").Value), "NaV");
  // A box whose name the context does not know. The update neither creates a record nor touches
  // the box: the count stays at 2 and the value at 1.
  VarBox missing{"@missing", Values::Int(1), nullptr};
  context.UpdateVariable(missing, Values::Int(2));
  EXPECT_EQ(Describe(missing.Value), "Int:1");
  EXPECT_EQ(missing.Context, nullptr);
  EXPECT_EQ(context.Variables().size(), 2u);
}

TEST(FormulaValues, LongChainsOfValuesAreReleasedWithoutDeepRecursion) {
  // A million arrays, each the only element of the next: destroying the
  // outermost must not recurse a million levels.
  Ref<IValue> chain = Arr({});
  for (int i = 0; i < 1000000; ++i) chain = Arr({std::move(chain)});
  // Each array is held only by the one around it, so this single call has to bring down the whole
  // chain. With one nested destructor call for each level, the stack would not be enough.
  chain.Reset();
  // There is nothing to compare; getting this far is the result.
  SUCCEED();
}

TEST(FormulaValues, ValuesMadeOnOneThreadMayBeReleasedOnAnother) {
  std::vector<Ref<IValue>> values;
  std::thread maker([&] {
    for (int i = 0; i < 1000; ++i) values.push_back(Values::Real(i));
  });
  // The vector has no lock. Joining the first thread before the second starts keeps their accesses
  // apart and makes the values visible to the releasing thread.
  maker.join();
  std::thread releaser([&] { values.clear(); });
  releaser.join();
  // And this thread reuses what it frees.
  const int32_t idleBefore = Heap::IdleCount();
  { const Ref<IValue> v = Values::Int(1); }
  EXPECT_GE(Heap::IdleCount(), 1);
  { const Ref<IValue> v = Values::Int(2); }
  // The second value must take the storage the first one left and give it back. Starting from 0,
  // the count goes to 1, down to 0 and up to 1 again; without reuse it would end at 2.
  EXPECT_EQ(Heap::IdleCount(), std::max(idleBefore, 1));
}

TEST(FormulaValues, IdleStorageStaysVisibleToTheLeakChecker) {
  // Objects of several size classes made and released: their storage waits
  // idle in this thread, and the leak checker must see all of it.
  {
    // The inner block matters: all values have to be released at its end, before the idle count
    // and the leak check are read.
    std::vector<Ref<IValue>> values;
    for (int i = 0; i < 300; ++i) {
      values.push_back(Values::Real(i));
      // Lengths from 0 to 39 vary the storage that the strings ask for.
      values.push_back(Values::String(std::string(size_t(i % 40), 'x')));
      values.push_back(Arr({Values::Int(i)}));
    }
  }
  // A loose lower limit: 300 rounds release 1200 values, counting the integer inside each array.
  EXPECT_GE(Heap::IdleCount(), 300);
  // Idle storage counts as leaked if the checker finds no pointer to it, so the heap must keep its
  // idle blocks reachable in a form the checker can follow.
  EXPECT_TRUE(FormulaTest::NoLeaksNow());
}

}  // namespace
