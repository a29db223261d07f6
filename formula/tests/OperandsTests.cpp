/*
 * Checks what the operands of a formula evaluate to: literals, variables, arrays, outside names
 * and the members reached through a dot. The tables run whole formulas with a context that
 * supplies the outside names, both as compiled and after a store and load. The later tests build
 * single tokens and evaluate them on a stack filled by hand, to reach states such as missing
 * values or a token that is already gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/core/Operands.h"
#include "formula/selftests/QuillUT.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace Quill::Core;
namespace Ops = Quill::Core::CommonOperations;
using FormulaTest::Describe;

using FormulaTest::ExpectFormulas;

// With the Ext self test's outside names.
void ExpectWithContext(const std::vector<FormulaTest::FormulaCase>& cases) {
  Quill::Quill_Ext_UT::BaseContext context;
  ExpectFormulas(cases, &context);
}

// The last statement gives the result, and a trailing semicolon does not discard it. Variable
// names are case sensitive, so @abc_1 is unset after @Abc_1 = 2. An integer literal one above
// 2147483647 becomes a Real instead of wrapping.
TEST(FormulaOperands, ConstantsStatementsAndVariables) {
  ExpectWithContext({
      {"pi", "Real:3.141592"},
      {"1;2;3", "Int:3"},
      {"1;2;3+2;", "Int:5"},
      {"1*2;abs(2);(3)", "Int:3"},
      {"@var", "NaV"},
      {"@var = 1.3; @var", "Real:1.3"},
      {"@a=1; @b=@a+2; @c=@b+2; @c", "Int:5"},
      {"@Abc_1 = 2; @abc_1", "NaV"},
      {"True", "Bool:True"},
      {"NaN", "Real:NaN"},
      {"Infinity", "Real:Infinity"},
      {"2147483647", "Int:2147483647"},
      {"2147483648", "Real:2147483648"},
      {"007", "Int:7"},
      {"12.", "Real:12"},
      {"1e3", "Real:1000"},
      {"\"\"", "String:"},
      {"\"open", "String:open"},
  });
}

// An index outside the array gives NaV, on either side. Length, Count and Size agree, so the sum
// is 2 + 1 = 3. An element that is a variable stays one: the result lists Var(@dva):2 because At
// hands over the element itself and not its number.
TEST(FormulaOperands, ArrayLiteralsAndTheirMembers) {
  ExpectWithContext({
      {"[].Length", "Int:0"},
      {"[123].Length", "Int:1"},
      {"[123, 2.3].At(1)", "Real:2.3"},
      {"[123, 2.3].At(0)", "Int:123"},
      {"[123, 2.3].At(2)", "NaV"},
      {"[123, 2.3].Count + [1].Size", "Int:3"},
      {"[(123), 2.3 + 2 * 3, \"hello\"].At(1)", "Real:8.3"},
      {"[[1, 2], [3]].At(0).At(1)", "Int:2"},
      {"@dva=2;@a=[0,1,@dva,3];[@a.At(2),@a.Length]", "Array:{Var(@dva):2, 4}"},
      {"[@x]", "Array:{Var(@x):NaV}"},
      {"- [1, 2].Length", "NaV"},
      {"[1, 2].At(- 1)", "NaV"},
  });
}

// MyFunc is registered with two Real parameters: Int arguments are converted and a string is not.
// Conversion does not go the other way, so Substring refuses 1.0 as a position. Substring takes a
// start counted from zero and a length: (1, 3) of "Hello" is "ell".
TEST(FormulaOperands, OutsideNamesAndMembers) {
  ExpectWithContext({
      {"var", "Real:123"},
      {"MyFunc ( 2.0 , 3.0 )", "Real:5"},
      {"MyFunc ( 2 , 3 )", "Real:5"},
      {"MyFunc ( 2 , \"3\" )", "NaV"},
      {"text", "String:Hello"},
      {"text . Length", "Int:5"},
      {"text . ToLower", "String:hello"},
      {"text . ToUpper", "String:HELLO"},
      {"text . Substring ( 1 , 2 + 1 )", "String:ell"},
      {"text . Substring ( 1 , 2 + 1 ) . Length + 1", "Int:4"},
      {"text . Substring ( 1.0 , 2 )", "NaV"},
      {"- text . Length", "Int:-5"},
      {"text . Length + text . Length * text . Length", "Int:30"},
      {"text . HasSubstring ( \"ELL\" , true )", "Bool:True"},
      {"text . HasSubstring ( \"ELL\" , false )", "Bool:False"},
      {"(\"a1\"+\"a2\").ToUpper==\"A1A2\"", "Bool:True"},
      {"(\"a1\"+\"a2\").Substring(2, 2)", "String:a2"},
      {"var . Length", "NaV"},
      {"(1).Length", "NaV"},
      // A member token carries only its index; the value's type names it.
      {"[1, 2].ToUpper", "Int:2"},
      {"text . Count", "String:hello"},
  });
  // Without outside names every outside constant and function is NaV.
  for (const char* formula : {"var", "MyFunc(1.0, 2.0)", "text . Length", "var + 1"}) {
    // The names are registered with the compiler, so the formulas still build; it is the
    // evaluation that finds no entry point for them.
    EXPECT_EQ(FormulaTest::Eval(formula), "NaV") << formula;
  }
}

TEST(FormulaOperands, SemicolonsDropEveryValueOfAStatement) {
  Testing::LogCapture log;
  // "(1, 2)" leaves two values; the separator drops them and gives NaV.
  EXPECT_EQ(FormulaTest::Eval("(1, 2); 3"), "Int:3");
  // The leftover values are reported with their number, yet the evaluation goes on to the next
  // statement and gives its 3.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Fail to calculate expression '(1, 2); 3'. Stack count = 2"}));
}

// Elements are filled from the last to the first, as the last one lies on top of the stack. With
// one value for three places, the 9 lands at index 2 and the first two stay null.
TEST(FormulaOperands, AnArrayTokenShortOfValuesLeavesItsFirstElementsAbsent) {
  ExpressionContext context;
  Stack stack;
  stack.Push(Values::Int(9));
  const Ref<IConstant> array = Decl::NewArray(3);
  const Ref<IValue> made = array->Evaluate(context, stack, nullptr);
  EXPECT_EQ(made->ToString(), "{null, null, 9}");
  // Function 0 of the array type is At. Reading an absent element gives NaV, and Equals has to
  // cope with such elements as well.
  EXPECT_EQ(Describe(Types::Array->InvokeFunction(made.Get(), 0, ValueSpan(ValueList{Values::Int(0)}))), "NaV");
  EXPECT_EQ(Describe(Types::Array->InvokeFunction(made.Get(), 0, ValueSpan(ValueList{Values::Int(2)}))), "Int:9");
  EXPECT_TRUE(made->Equals(made.Get()));
  EXPECT_FALSE(made->Equals(Values::Array({Values::Int(1), Values::Int(2), Values::Int(9)}).Get()));
}

// Evaluating a member token pops its arguments and leaves a value that stands for the member until
// a dot applies it.
TEST(FormulaOperands, MemberTokensAreValuesOfTheirOwnTypes) {
  const Ref<IRunTimeToken> f1 = Decl::NewTypeFunction(1, {Types::Int});
  const Ref<IRunTimeToken> f1b = Decl::NewTypeFunction(1, {Types::Real});
  const Ref<IRunTimeToken> f2 = Decl::NewTypeFunction(2, {Types::Int});
  ExpressionContext context;
  Stack stack;
  stack.Push(Values::Int(5));
  const Ref<IValue> v1 = f1->Evaluate(context, stack, nullptr);
  stack.Push(Values::Real(5));
  const Ref<IValue> v1b = f1b->Evaluate(context, stack, nullptr);
  stack.Push(Values::Int(5));
  const Ref<IValue> v2 = f2->Evaluate(context, stack, nullptr);
  EXPECT_EQ(v1->Type(), TypeFunctionType::Instance);
  EXPECT_EQ(v1->ToString(), "TypeFunction#1");
  // Equality looks at the member index and not at the argument types: index 1 with an Int equals
  // index 1 with a Real.
  EXPECT_TRUE(v1->Equals(v1b.Get()));
  EXPECT_FALSE(v1->Equals(v2.Get()));
  EXPECT_EQ(v1->Dereference(), v1.Get());
  EXPECT_EQ(v1->Value(), v1->Value());
  // A member function whose arguments do not match gives NaV, not itself.
  stack.Push(Values::String(std::string("x")));
  EXPECT_EQ(Describe(f1->Evaluate(context, stack, nullptr)), "NaV");

  const Ref<IRunTimeToken> p = Decl::NewTypeProperty(2);
  const Ref<IValue> pv = p->Evaluate(context, stack, nullptr);
  EXPECT_EQ(pv->Type(), TypePropertyType::Instance);
  EXPECT_TRUE(pv->Equals(Decl::NewTypeProperty(2)->Evaluate(context, stack, nullptr).Get()));
  // A property and a function with the same index 2 are still different members.
  EXPECT_FALSE(pv->Equals(v2.Get()));
}

// The member value may stay on after its token. Here the token is released at the end of the inner
// block, so the dot has no arguments left to use and gives NaV, although the array does have an
// element 0. The index is kept in the value, so its text can still be made.
TEST(FormulaOperands, AMemberValueOutlivingItsTokenGivesNaV) {
  ExpressionContext context;
  Stack stack;
  Ref<IValue> member;
  {
    const Ref<IRunTimeToken> at = Decl::NewTypeFunction(0, {Types::Int});
    stack.Push(Values::Int(0));
    member = at->Evaluate(context, stack, nullptr);
  }
  stack.Push(Values::Array({Values::Int(7)}));
  stack.Push(member);
  EXPECT_EQ(Describe(Decl::NewDotOp()->Evaluate(context, stack, nullptr)), "NaV");
  EXPECT_EQ(member->ToString(), "TypeFunction#0");
}

// An operand of the wrong kind is an ordinary NaV without a message, while a missing operand is
// logged. The first dot pops both of its values; otherwise the second one would find enough on the
// stack.
TEST(FormulaOperands, TheDotNeedsAMemberOnItsRight) {
  Testing::LogCapture log;
  ExpressionContext context;
  Stack stack;
  stack.Push(Values::String(std::string("abc")));
  stack.Push(Values::Int(1));
  EXPECT_EQ(Describe(Decl::NewDotOp()->Evaluate(context, stack, nullptr)), "NaV");
  EXPECT_TRUE(log.Texts().empty());
  stack.Push(Values::Int(1));
  EXPECT_EQ(Describe(Decl::NewDotOp()->Evaluate(context, stack, nullptr)), "NaV");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Not enough parameters on the stack"}));
}

}  // namespace
