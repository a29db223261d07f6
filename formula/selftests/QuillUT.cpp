/*
 * Runs tables of formulas through the whole chain of compiling, storing, reading back and
 * evaluating, and asserts the results against expected values. Both Calculate methods build a new
 * compiler for the call, pass the expression through StoreAndRebuild and evaluate the rebuilt
 * copy, so a slip in the stored form shows up as a wrong result just as a compiler slip does. The
 * core half evaluates with the void context and compares with Equals. The ext half registers three
 * outside names first, answers them from a BaseContext and compares plain values.
 */
#include "formula/selftests/QuillUT.h"

#include <string>

#include "core/bytes/ByteArray.h"
#include "core/ut/UnitTest.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"

namespace Quill {

using Core::IValue;
using Core::Ref;
using Core::Values;

namespace {

// Writes the expression, reads it back (the reader takes its own reference
// to the bytes) and gives the rebuilt one; the bytes are released in any case.
std::unique_ptr<Core::IExpression> StoreAndRebuild(Core::IExpression* expression) {
  // Both directions use the one shared factory, so the ids written are looked up in the tables
  // they came from.
  Serialization::BaseFactory& factory = Serialization::BaseFactory::Instance();
  Shared::ByteArray* bytes = factory.ExprSerialize(expression);
  if (bytes == nullptr) return nullptr;
  std::unique_ptr<Core::IExpression> rebuilt;
  try {
    // ExprDeserialize takes over the reference it is given. Without AddRef, the Release calls
    // below would give up a reference that this function no longer holds.
    rebuilt = factory.ExprDeserialize(bytes->AddRef());
  } catch (...) {
    bytes->Release();
    throw;
  }
  bytes->Release();
  return rebuilt;
}

// A null value has a text too, so the failure message can be built whatever the calculation gave.
std::string TextOf(const Ref<IValue>& value) { return value ? value->ToString() : std::string("null"); }

// The expected values of the tables, by the kind of the literal.
Ref<IValue> E(const char* text) { return Values::String(std::string(text)); }
// Without the const char* overload above, a string literal would convert to bool and land here,
// and its row would expect true.
Ref<IValue> E(bool value) { return Values::Bool(value); }
// The spelling of the literal picks the overload: E(5) expects an Int, E(5.0) a Real.
Ref<IValue> E(int32_t value) { return Values::Int(value); }
Ref<IValue> E(double value) { return Values::Real(value); }
// Passes a ready value through, which the tables need for the shared NaV.
Ref<IValue> E(Ref<IValue> value) { return value; }
Ref<IValue> E(Core::ValueList values) { return Values::Array(std::move(values)); }

}  // namespace

// ---------------------------------------------------------------------------

Ref<IValue> Quill_Core_UT::Calculate(const std::string& cmd) {
  std::unique_ptr<Compiler::ICompiler> compiler = Compiler::Compiler::Construct();
  std::unique_ptr<Core::IExpression> expression = compiler->Build(cmd);
  std::unique_ptr<Core::IExpression> rebuilt = StoreAndRebuild(expression.get());
  if (!rebuilt) return nullptr;
  return rebuilt->Evaluate(&Extensions::VoidContext::Instance());
}

// The other Test overloads end here. `expected` must not be null, since Equals is called on it.
// The first check reports a missing result apart from a wrong one. The second takes its text from
// a callable that calculates the formula anew whenever it is called, so the "Received" part comes
// from another run than `result`.
void Quill_Core_UT::Test(UT::IUTest& test, const std::string& cmd, Ref<IValue> expected) {
  const Ref<IValue> result = Calculate(cmd);
  test.Check("'" + cmd + "' : IValue is null").Assert(bool(result));
  test.Check([&] {
        return "'" + cmd + "' : IValue is wrong. Expected '" + TextOf(expected) + "'. Received '" +
               TextOf(Calculate(cmd)) + "'";
      })
      .Assert(expected->Equals(result.Get()));
}

// This overload is needed for the same reason as the one of E: a plain string literal would prefer
// bool to a class type built from it.
void Quill_Core_UT::Test(UT::IUTest& test, const std::string& cmd, const char* expected) {
  Test(test, cmd, Values::String(std::string(expected)));
}
void Quill_Core_UT::Test(UT::IUTest& test, const std::string& cmd, bool expected) {
  Test(test, cmd, Values::Bool(expected));
}
void Quill_Core_UT::Test(UT::IUTest& test, const std::string& cmd, int32_t expected) {
  Test(test, cmd, Values::Int(expected));
}
void Quill_Core_UT::Test(UT::IUTest& test, const std::string& cmd, double expected) {
  Test(test, cmd, Values::Real(expected));
}
void Quill_Core_UT::Test(UT::IUTest& test, const std::string& cmd, Core::ValueList expected) {
  Test(test, cmd, Values::Array(std::move(expected)));
}

// The rows fix the arithmetic as well as the syntax. Two integers divide to an integer, so 3 / ( 1
// + 1 ) is 1, while 1.0 in the divisor makes it 1.5. Powers group from the right: 2 ^ 3 ^ 2 is 2 ^
// 9 = 512, not 8 ^ 2 = 64. The constant pi is 3.141592, and the expected sines carry that
// rounding, so they differ from those of a full-precision pi.
std::vector<Quill_Core_UT::Case> Quill_Core_UT::Cases() {
  // In the rows with variables, a name that was never set reads as NaV, an assignment gives the
  // assigned value, and the last statement gives the result; a closing semicolon changes nothing,
  // so 1;2;3+2; is 5. The last row puts @dva = 2 into the array at index 2, counted from 0, and so
  // expects [2, 4]: that element and the length.
  return {
      {"\"a(b)\"", E("a(b)")},
      {"\"a + (b)\"", E("a + (b)")},
      {"\"hello\"", E("hello")},
      {"(\"hello\")", E("hello")},
      {"(\"hel\")+\"lo\"", E("hello")},
      {"(\"a1\"+\"a2\").ToUpper==\"A1A2\"", E(true)},
      {"(\"a1\"+\"a2\").Substring(2, 2)", E("a2")},
      {"(\"a1\"+\"A2\").HasSubstring(\"a2\", true)", E(true)},
      {"true", E(true)},
      {"false", E(false)},
      {"1", E(1)},
      {"0.5", E(0.5)},
      {"! true", E(false)},
      {"! ! true", E(true)},
      {"- 2", E(-2)},
      {"+ - 2", E(-2)},
      {"- - 2.4", E(2.4)},
      {"2 + 2 * 2", E(6)},
      {"2 + 2 * 2 - 2 / 2", E(5)},
      {"2 + 2.0 * 2 - 2 / 2.0", E(5.0)},
      {"( 2 + 2 ) * 2 - 3", E(5)},
      {"2.0 == 2", E(true)},
      {"2 != 2.1", E(true)},
      {"2 < 3 && 4 < 5", E(true)},
      {"2.5 < 3 && 4 < 5.0", E(true)},
      {"3 / ( 1 + 1 )", E(1)},
      {"3 / ( 1 + 1.0 )", E(1.5)},
      {"2 ^ 3", E(8)},
      {"2.2 ^ 3", E(10.648000000000003)},
      {"2 ^ 3.3", E(9.849155306759329)},
      {"- ( 2.2 ^ 3.3 )", E(-13.489468760533386)},
      {"2 * 3 ^ 2", E(18)},
      {"2 * 3 ^ 2.0", E(18.0)},
      {"2 ^ 3 ^ 2", E(512)},
      {"if ( 2 < 3 , 7.0 , 77.0 )", E(7.0)},
      {"if ( 2 != 3 , 7 , 77.0 )", E(7)},
      {"if ( 2 > 3 , 7 , 77 )", E(77)},
      {"if(true, 1.2, 5)", E(1.2)},
      {"if(false, 1, \"1.5\")", E("1.5")},
      {"pi", E(3.141592)},
      {"sin(0)", E(0.0)},
      {"sin(pi/4)", E(0.7071066656470943)},
      {"sin(-pi/2)", E(-0.9999999999999466)},
      {"[].Length", E(0)},
      {"[123].Length", E(1)},
      {"[123, 2.3].At(1)", E(2.3)},
      {"[123, 2.3].At(0)", E(123)},
      {"[(123), 2.3 + 2 * 3, \"hello\"].At(1)", E(8.3)},
      {"1;2;3", E(3)},
      {"1;2;3+2;", E(5)},
      {"1*2;abs(2);(3)", E(3)},
      {"@var", E(Ref<IValue>::Share(Values::NaV))},
      {"@var = 1.3", E(1.3)},
      {"@var = 1.3; @var", E(1.3)},
      {"@a=true;@b=false;@c=@a||@b;@c", E(true)},
      {"@a=1; @b=@a+2; @c=@b+2; @c", E(5)},
      {"@a=@b=@c=1+2;@a", E(3)},
      {"if(@a=true,!@a,@a)", E(false)},
      {"@a=@a", E(Ref<IValue>::Share(Values::NaV))},
      {"@a=1 + (@b=@c=1+1);@a", E(3)},
      {"@dva=2;@a=[0,1,@dva,3];[@a.At(2),@a.Length]", E(Core::ValueList{Values::Int(2), Values::Int(4)})},
  };
}

void Quill_Core_UT::UT_Core(UT::IUTest& test) {
  for (const Case& c : Cases()) Test(test, c.Formula, c.Expected);
}


// ---------------------------------------------------------------------------

Quill_Ext_UT::BaseContext::BaseContext()
    : mVar([](Core::ValueSpan) { return Values::Real(123); }),
      mMyFunc([](Core::ValueSpan args) {
        // Two present arguments of kind Real are summed, 2.0 and 3.0 to 5.0. Another count, a null
        // argument or another kind falls through to NaV instead of failing.
        if (args.size() == 2 && args[0] && args[1]) {
          const Core::PlainValue a = args[0]->Value();
          const Core::PlainValue b = args[1]->Value();
          if (a.kind == Core::PlainValue::Kind::Real && b.kind == Core::PlainValue::Kind::Real) {
            return Values::Real(a.d + b.d);
          }
        }
        return Values::NaVRef();
      }),
      mText([](Core::ValueSpan) { return Values::String(std::string("Hello")); }) {}

// Gives pointers to the context's own members, so they hold only while the context lives. An id
// outside the three names gives null; the names must match those registered in Calculate.
const Core::EntryPointFunction* Quill_Ext_UT::BaseContext::EntryPoint(std::string_view id) {
  if (id == "var") return &mVar;
  if (id == "MyFunc") return &mMyFunc;
  if (id == "text") return &mText;
  return nullptr;
}

Ref<IValue> Quill_Ext_UT::Calculate(const std::string& cmd) {
  std::unique_ptr<Compiler::ICompiler> compiler = Compiler::Compiler::Construct();
  // Names have to be registered before Build, which resolves them while it reads the text. The two
  // Real parameters of MyFunc agree with the kinds its function accepts.
  compiler->RegisterConstant("var");
  compiler->RegisterFunction("MyFunc", {Core::Types::Real, Core::Types::Real});
  compiler->RegisterConstant("text");
  std::unique_ptr<Core::IExpression> expression = compiler->Build(cmd);
  std::unique_ptr<Core::IExpression> rebuilt = StoreAndRebuild(expression.get());
  if (!rebuilt) return nullptr;
  // The context must stay alive through Evaluate, because EntryPoint hands out pointers into it.
  BaseContext context;
  return rebuilt->Evaluate(&context);
}

// Compares the plain values with ==, not the value objects with Equals as the core test does. The
// check for a missing result has to come before the line that reads its value.
void Quill_Ext_UT::TestPlain(UT::IUTest& test, const std::string& cmd, const Core::PlainValue& expected) {
  const Ref<IValue> result = Calculate(cmd);
  test.Check(cmd).Assert(bool(result));
  test.Check(cmd).Assert(result->Value() == expected);
}

// `expected` is dereferenced here, so a row of these tables cannot hold a null value.
void Quill_Ext_UT::Test(UT::IUTest& test, const std::string& cmd, const Ref<IValue>& expected) {
  TestPlain(test, cmd, expected->Value());
}

// The rows from "var" on use outside names and members. With text as "Hello", Substring ( 1 , 2 +
// 1 ) takes three characters from index 1, "ell", and its Length + 1 is 4. A member binds tighter
// than the minus sign, so - text . Length is -5, and the sum with the product is 5 + 5 * 5 = 30.
std::vector<Quill_Core_UT::Case> Quill_Ext_UT::Cases() {
  return {
      {"true", E(true)},
      {"false", E(false)},
      {"1", E(1)},
      {"0.5", E(0.5)},
      {"! true", E(false)},
      {"! ! true", E(true)},
      {"- 2", E(-2)},
      {"+ - 2", E(-2)},
      {"- - 2.4", E(2.4)},
      {"2 + 2 * 2", E(6)},
      {"2 + 2 * 2 - 2 / 2", E(5)},
      {"( 2 + 2 ) * 2 - 3", E(5)},
      {"2 < 3 && 4 < 5", E(true)},
      {"3 / ( 1 + 1 )", E(1)},
      {"3 / ( 1 + 1.0 )", E(1.5)},
      {"2 ^ 3", E(8)},
      {"2 ^ 3.3", E(9.849155306759329)},
      {"- ( 2.2 ^ 3.3 )", E(-13.489468760533386)},
      {"2 * 3 ^ 2", E(18)},
      {"if ( 2 < 3 , 7.0 , 77.0 )", E(7.0)},
      {"pi", E(3.141592)},
      {"var", E(123.0)},
      {"max ( 1.0 , 3.0 )", E(3.0)},
      {"MyFunc ( 2.0 , 3.0 )", E(5.0)},
      {"text", E("Hello")},
      {"text . Length", E(5)},
      {"text . ToLower", E("hello")},
      {"text . Substring ( 1 , 2 + 1 )", E("ell")},
      {"text . Substring ( 1 , 2 + 1 ) . Length + 1", E(4)},
      {"- text . Length", E(-5)},
      {"text . Length + text . Length * text . Length", E(30)},
  };
}

void Quill_Ext_UT::UT_Core(UT::IUTest& test) {
  for (const Quill_Core_UT::Case& c : Cases()) Test(test, c.Formula, c.Expected);
}


// Bit positions count from 1: setBit ( 0 , 3 ) gives 4. Positions past the word change nothing and
// do not wrap, so setBit ( 20 , 36 ) stays 20. clearBitNum counts set bits instead of positions:
// for 2 the first set bit is at position 2, so clearBitNum ( 2 , 1 ) is 0 while clearBit ( 2 , 1 )
// stays 2. Clearing the 32nd set bit of -1 removes the sign bit and leaves 2147483647.
std::vector<Quill_Core_UT::Case> Quill_Ext_UT::BitwiseCases() {
  // The number between the invisible U+202D and U+202C is beyond the
  // integer range: a real literal.
  std::vector<Quill_Core_UT::Case> cases = {
      {"bitsCount ( 0 )", E(0)},
      {"bitsCount ( 1 )", E(1)},
      {"bitsCount ( 2 )", E(1)},
      {"bitsCount ( 3 )", E(2)},
      {"bitsCount ( 255 )", E(8)},
      {"bitsCount ( 256 )", E(1)},
      {"bitsCount ( \u202D2607706515\u202C )", E(18)},
      {"bitsCount ( -1 )", E(32)},
      {"setBit ( 20 , 36 )", E(20)},
      {"setBit ( 0 , 3 )", E(4)},
      {"setBit ( 1 , 3 )", E(5)},
      {"setBit ( 3 , 2 )", E(3)},
      {"clearBit ( 1 , 1 )", E(0)},
      {"clearBit ( 2 , 1 )", E(2)},
      {"clearBit ( 2 , 2 )", E(0)},
      {"clearBit ( 3 , 1 )", E(2)},
      {"clearBit ( 3 , 2 )", E(1)},
      {"clearBit ( 3 , 5 )", E(3)},
      {"clearBit ( 3 , 45 )", E(3)},
      {"clearBitNum ( 1 , 1 )", E(0)},
      {"clearBitNum ( 2 , 1 )", E(0)},
      {"clearBitNum ( 3 , 1 )", E(2)},
      {"clearBitNum ( 3 , 2 )", E(1)},
      {"clearBitNum ( 3 , 10 )", E(3)},
      {"clearBitNum ( -1 , -1 )", E(-1)},
      {"clearBitNum ( -1 , 33 )", E(-1)},
      {"clearBitNum ( -1 , 32 )", E(2147483647)},
      {"isBit ( 1 , 1 )", E(true)},
      {"isBit ( 4 , 2 )", E(false)},
      {"isBit ( 4 , 3 )", E(true)},
  };
  // Checks clearBitNum against clearBit and getBitNum on the argument pairs of the rows above. For
  // "3 , 2" the second set bit of 3 is at position 2, and both sides give 1. For counts that name
  // no set bit, such as "-1 , 33", getBitNum must give a position that clearBit ignores.
  for (const char* pair : {"1 , 1", "2 , 1", "3 , 1", "3 , 2", "3 , 10", "-1 , -1", "-1 , 33", "-1 , 32"}) {
    const std::string args(pair);
    // The word ends at the first space, so each pair needs a space before its comma: "-1 , 33"
    // gives "-1".
    const std::string word = args.substr(0, args.find(' '));
    cases.push_back({"clearBitNum ( " + args + " ) == clearBit ( " + word + " , getBitNum ( " + args + " ) )", E(true)});
  }
  return cases;
}

void Quill_Ext_UT::UT_Bitwise(UT::IUTest& test) {
  for (const Quill_Core_UT::Case& c : BitwiseCases()) Test(test, c.Formula, c.Expected);
}

}  // namespace Quill
