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
  Serialization::BaseFactory& factory = Serialization::BaseFactory::Instance();
  Shared::ByteArray* bytes = factory.ExprSerialize(expression);
  if (bytes == nullptr) return nullptr;
  std::unique_ptr<Core::IExpression> rebuilt;
  try {
    rebuilt = factory.ExprDeserialize(bytes->AddRef());
  } catch (...) {
    bytes->Release();
    throw;
  }
  bytes->Release();
  return rebuilt;
}

std::string TextOf(const Ref<IValue>& value) { return value ? value->ToString() : std::string("null"); }

}  // namespace

// ---------------------------------------------------------------------------

Ref<IValue> Quill_Core_UT::Calculate(const std::string& cmd) {
  std::unique_ptr<Compiler::ICompiler> compiler = Compiler::Compiler::Construct();
  std::unique_ptr<Core::IExpression> expression = compiler->Build(cmd);
  std::unique_ptr<Core::IExpression> rebuilt = StoreAndRebuild(expression.get());
  if (!rebuilt) return nullptr;
  return rebuilt->Evaluate(&Extensions::VoidContext::Instance());
}

void Quill_Core_UT::Test(UT::IUTest& test, const std::string& cmd, Ref<IValue> expected) {
  const Ref<IValue> result = Calculate(cmd);
  test.Check("'" + cmd + "' : IValue is null").Assert(bool(result));
  test.Check([&] {
        return "'" + cmd + "' : IValue is wrong. Expected '" + TextOf(expected) + "'. Received '" +
               TextOf(Calculate(cmd)) + "'";
      })
      .Assert(expected->Equals(result.Get()));
}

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

void Quill_Core_UT::UT_Core(UT::IUTest& test) {
  Test(test, "\"a(b)\"", "a(b)");
  Test(test, "\"a + (b)\"", "a + (b)");
  Test(test, "\"hello\"", "hello");
  Test(test, "(\"hello\")", "hello");
  Test(test, "(\"hel\")+\"lo\"", "hello");
  Test(test, "(\"a1\"+\"a2\").ToUpper==\"A1A2\"", true);
  Test(test, "(\"a1\"+\"a2\").Substring(2, 2)", "a2");
  Test(test, "(\"a1\"+\"A2\").HasSubstring(\"a2\", true)", true);
  Test(test, "true", true);
  Test(test, "false", false);
  Test(test, "1", 1);
  Test(test, "0.5", 0.5);
  Test(test, "! true", false);
  Test(test, "! ! true", true);
  Test(test, "- 2", -2);
  Test(test, "+ - 2", -2);
  Test(test, "- - 2.4", 2.4);
  Test(test, "2 + 2 * 2", 6);
  Test(test, "2 + 2 * 2 - 2 / 2", 5);
  Test(test, "2 + 2.0 * 2 - 2 / 2.0", 5.0);
  Test(test, "( 2 + 2 ) * 2 - 3", 5);
  Test(test, "2.0 == 2", true);
  Test(test, "2 != 2.1", true);
  Test(test, "2 < 3 && 4 < 5", true);
  Test(test, "2.5 < 3 && 4 < 5.0", true);
  Test(test, "3 / ( 1 + 1 )", 1);
  Test(test, "3 / ( 1 + 1.0 )", 1.5);
  Test(test, "2 ^ 3", 8);
  Test(test, "2.2 ^ 3", 10.648000000000003);
  Test(test, "2 ^ 3.3", 9.849155306759329);
  Test(test, "- ( 2.2 ^ 3.3 )", -13.489468760533386);
  Test(test, "2 * 3 ^ 2", 18);
  Test(test, "2 * 3 ^ 2.0", 18.0);
  Test(test, "2 ^ 3 ^ 2", 512);
  Test(test, "if ( 2 < 3 , 7.0 , 77.0 )", 7.0);
  Test(test, "if ( 2 != 3 , 7 , 77.0 )", 7);
  Test(test, "if ( 2 > 3 , 7 , 77 )", 77);
  Test(test, "if(true, 1.2, 5)", 1.2);
  Test(test, "if(false, 1, \"1.5\")", "1.5");
  Test(test, "pi", 3.141592);
  Test(test, "sin(0)", 0.0);
  Test(test, "sin(pi/4)", 0.7071066656470943);
  Test(test, "sin(-pi/2)", -0.9999999999999466);
  Test(test, "[].Length", 0);
  Test(test, "[123].Length", 1);
  Test(test, "[123, 2.3].At(1)", 2.3);
  Test(test, "[123, 2.3].At(0)", 123);
  Test(test, "[(123), 2.3 + 2 * 3, \"hello\"].At(1)", 8.3);
  Test(test, "1;2;3", 3);
  Test(test, "1;2;3+2;", 5);
  Test(test, "1*2;abs(2);(3)", 3);
  Test(test, "@var", Ref<IValue>::Share(Values::NaV));
  Test(test, "@var = 1.3", 1.3);
  Test(test, "@var = 1.3; @var", 1.3);
  Test(test, "@a=true;@b=false;@c=@a||@b;@c", true);
  Test(test, "@a=1; @b=@a+2; @c=@b+2; @c", 5);
  Test(test, "@a=@b=@c=1+2;@a", 3);
  Test(test, "if(@a=true,!@a,@a)", false);
  Test(test, "@a=@a", Ref<IValue>::Share(Values::NaV));
  Test(test, "@a=1 + (@b=@c=1+1);@a", 3);
  Test(test, "@dva=2;@a=[0,1,@dva,3];[@a.At(2),@a.Length]", Core::ValueList{Values::Int(2), Values::Int(4)});
}

// ---------------------------------------------------------------------------

Quill_Ext_UT::BaseContext::BaseContext()
    : mVar([](Core::ValueSpan) { return Values::Real(123); }),
      mMyFunc([](Core::ValueSpan args) {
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

const Core::EntryPointFunction* Quill_Ext_UT::BaseContext::EntryPoint(std::string_view id) {
  if (id == "var") return &mVar;
  if (id == "MyFunc") return &mMyFunc;
  if (id == "text") return &mText;
  return nullptr;
}

Ref<IValue> Quill_Ext_UT::Calculate(const std::string& cmd) {
  std::unique_ptr<Compiler::ICompiler> compiler = Compiler::Compiler::Construct();
  compiler->RegisterConstant("var");
  compiler->RegisterFunction("MyFunc", {Core::Types::Real, Core::Types::Real});
  compiler->RegisterConstant("text");
  std::unique_ptr<Core::IExpression> expression = compiler->Build(cmd);
  std::unique_ptr<Core::IExpression> rebuilt = StoreAndRebuild(expression.get());
  if (!rebuilt) return nullptr;
  BaseContext context;
  return rebuilt->Evaluate(&context);
}

void Quill_Ext_UT::TestPlain(UT::IUTest& test, const std::string& cmd, const Core::PlainValue& expected) {
  const Ref<IValue> result = Calculate(cmd);
  test.Check(cmd).Assert(bool(result));
  test.Check(cmd).Assert(result->Value() == expected);
}

void Quill_Ext_UT::Test(UT::IUTest& test, const std::string& cmd, bool expected) {
  TestPlain(test, cmd, Core::PlainValue::Bool(expected));
}
void Quill_Ext_UT::Test(UT::IUTest& test, const std::string& cmd, int32_t expected) {
  TestPlain(test, cmd, Core::PlainValue::Int(expected));
}
void Quill_Ext_UT::Test(UT::IUTest& test, const std::string& cmd, double expected) {
  TestPlain(test, cmd, Core::PlainValue::Real(expected));
}
void Quill_Ext_UT::Test(UT::IUTest& test, const std::string& cmd, const char* expected) {
  const std::string text(expected);
  TestPlain(test, cmd, Core::PlainValue::String(&text));
}

void Quill_Ext_UT::UT_Core(UT::IUTest& test) {
  Test(test, "true", true);
  Test(test, "false", false);
  Test(test, "1", 1);
  Test(test, "0.5", 0.5);
  Test(test, "! true", false);
  Test(test, "! ! true", true);
  Test(test, "- 2", -2);
  Test(test, "+ - 2", -2);
  Test(test, "- - 2.4", 2.4);
  Test(test, "2 + 2 * 2", 6);
  Test(test, "2 + 2 * 2 - 2 / 2", 5);
  Test(test, "( 2 + 2 ) * 2 - 3", 5);
  Test(test, "2 < 3 && 4 < 5", true);
  Test(test, "3 / ( 1 + 1 )", 1);
  Test(test, "3 / ( 1 + 1.0 )", 1.5);
  Test(test, "2 ^ 3", 8);
  Test(test, "2 ^ 3.3", 9.849155306759329);
  Test(test, "- ( 2.2 ^ 3.3 )", -13.489468760533386);
  Test(test, "2 * 3 ^ 2", 18);
  Test(test, "if ( 2 < 3 , 7.0 , 77.0 )", 7.0);
  Test(test, "pi", 3.141592);
  Test(test, "var", 123.0);
  Test(test, "max ( 1.0 , 3.0 )", 3.0);
  Test(test, "MyFunc ( 2.0 , 3.0 )", 5.0);
  Test(test, "text", "Hello");
  Test(test, "text . Length", 5);
  Test(test, "text . ToLower", "hello");
  Test(test, "text . Substring ( 1 , 2 + 1 )", "ell");
  Test(test, "text . Substring ( 1 , 2 + 1 ) . Length + 1", 4);
  Test(test, "- text . Length", -5);
  Test(test, "text . Length + text . Length * text . Length", 30);
}

void Quill_Ext_UT::UT_Bitwise(UT::IUTest& test) {
  Test(test, "bitsCount ( 0 )", 0);
  Test(test, "bitsCount ( 1 )", 1);
  Test(test, "bitsCount ( 2 )", 1);
  Test(test, "bitsCount ( 3 )", 2);
  Test(test, "bitsCount ( 255 )", 8);
  Test(test, "bitsCount ( 256 )", 1);
  // The number between the invisible U+202D and U+202C is beyond the
  // integer range: a real literal.
  Test(test, "bitsCount ( \u202D2607706515\u202C )", 18);
  Test(test, "bitsCount ( -1 )", 32);
  Test(test, "setBit ( 20 , 36 )", 20);
  Test(test, "setBit ( 0 , 3 )", 4);
  Test(test, "setBit ( 1 , 3 )", 5);
  Test(test, "setBit ( 3 , 2 )", 3);
  Test(test, "clearBit ( 1 , 1 )", 0);
  Test(test, "clearBit ( 2 , 1 )", 2);
  Test(test, "clearBit ( 2 , 2 )", 0);
  Test(test, "clearBit ( 3 , 1 )", 2);
  Test(test, "clearBit ( 3 , 2 )", 1);
  Test(test, "clearBit ( 3 , 5 )", 3);
  Test(test, "clearBit ( 3 , 45 )", 3);
  Test(test, "clearBitNum ( 1 , 1 )", 0);
  Test(test, "clearBitNum ( 2 , 1 )", 0);
  Test(test, "clearBitNum ( 3 , 1 )", 2);
  Test(test, "clearBitNum ( 3 , 2 )", 1);
  Test(test, "clearBitNum ( 3 , 10 )", 3);
  Test(test, "clearBitNum ( -1 , -1 )", -1);
  Test(test, "clearBitNum ( -1 , 33 )", -1);
  Test(test, "clearBitNum ( -1 , 32 )", 2147483647);
  Test(test, "isBit ( 1 , 1 )", true);
  Test(test, "isBit ( 4 , 2 )", false);
  Test(test, "isBit ( 4 , 3 )", true);
  for (const char* pair : {"1 , 1", "2 , 1", "3 , 1", "3 , 2", "3 , 10", "-1 , -1", "-1 , 33", "-1 , 32"}) {
    const std::string args(pair);
    const std::string word = args.substr(0, args.find(' '));
    Test(test, "clearBitNum ( " + args + " ) == clearBit ( " + word + " , getBitNum ( " + args + " ) )", true);
  }
}

}  // namespace Quill
