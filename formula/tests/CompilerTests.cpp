/*
 * Tests the formula compiler from text to token list: the postfix order it gives, the errors it
 * reports, its handling of odd brackets and names, and the literals its matchers accept. Label and
 * Postfix turn a built expression into a short string, so that a table row is a formula and its
 * expected text. Two kinds of failure are kept apart: tokenizing errors leave Build as an
 * InvalidOperationException, while compiling errors are logged and give an expression without
 * tokens that evaluates to NaV. Several tests compare the captured log as a whole list, so an
 * extra message fails them too.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/Exceptions.h"
#include "formula/compiler/Tokenizer.h"
#include "formula/core/Operands.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using namespace Quill::Core;
namespace Ops = Quill::Core::CommonOperations;

// The postfix token list in a short notation: literals by their text,
// variables and outside names by name, operators and functions by their
// vocabulary names, arrays as [n], members as P#id and F#id.
std::string Label(const IRunTimeToken& token) {
  // Tokens that carry data of their own are tried first, by dynamic_cast, since their label needs
  // that data. The rest are told apart by class alone.
  if (const auto* c = dynamic_cast<const Ops::Constant*>(&token)) return c->Value()->ToString();
  if (const auto* v = dynamic_cast<const Ops::Variable*>(&token)) return v->Name();
  if (const auto* a = dynamic_cast<const Ops::Array*>(&token)) return "[" + std::to_string(a->Length()) + "]";
  if (const auto* e = dynamic_cast<const Ops::ExternalConstant*>(&token)) return e->ExternalName();
  if (const auto* f = dynamic_cast<const Ops::ExternalFunction*>(&token)) return f->ExternalName() + "()";
  if (const auto* p = dynamic_cast<const Ops::TypeProperty*>(&token)) return "P#" + std::to_string(p->PropertyId());
  if (const auto* f = dynamic_cast<const Ops::TypeFunction*>(&token)) return "F#" + std::to_string(f->FunctionId());
  // The reference is to a polymorphic class, so this is the actual class of the token, and the
  // comparisons below match it exactly.
  const std::type_info& type = typeid(token);
  if (type == typeid(Ops::DotOp)) return ".";
  if (type == typeid(Ops::SemicolonOp)) return ";";
  for (const auto& p : Decl::ListUnaryOps()) {
    // The "u" keeps the sign apart from the binary operator of the same name: - 2 gives "2 u-", 3
    // - 2 gives "3 2 -".
    if (p.Type() == type) return "u" + p.Name();
  }
  for (const auto& p : Decl::ListBinaryOps()) {
    if (p.Type() == type) return p.Name();
  }
  for (const auto& p : Decl::ListFunctions()) {
    if (p.Type() == type) return p.Name() + "()";
  }
  // No row expects this label, so a token class unknown to this function fails the comparison
  // instead of slipping through.
  return "?";
}

std::string Postfix(const std::string& formula) {
  auto expression = FormulaTest::Build(formula);
  std::string out;
  // The cast to a reference throws when Build gives something other than an Expression. An
  // expression without tokens gives an empty string.
  for (const Ref<IRunTimeToken>& token : dynamic_cast<Expression&>(*expression).Tokens()) {
    if (!out.empty()) out += " ";
    out += Label(*token);
  }
  return out;
}

// Operands come first and operators follow once both sides are complete. Subtraction groups from
// the left, so 8 - 4 - 2 is "8 4 - 2 -", which is 2 and not 6; powers and assignments group from
// the right. The unary minus binds tighter than the power: - 2 ^ 2 is "2 u- 2 ^", the square of
// -2. The semicolon is the exception to postfix order and stays between its statements, and a
// trailing one leaves no token.
TEST(FormulaCompiler, PostfixOrder) {
  // An array token follows its elements and carries their count, and a member puts its arguments,
  // its id and then the dot after the object: [123, 2.3].At(1) becomes "123 2.3 [2] 1 F#0 .".
  // Brackets change what a leading minus applies to: for - text . Length the member is taken
  // first, for - (text) . Length the minus comes first. The name pi shows as its number, because
  // it compiles to a plain constant.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2 + 2 * 2", "2 2 2 * +"},
      {"2 + 2 * 2 - 2 / 2", "2 2 2 * + 2 2 / -"},
      {"( 2 + 2 ) * 2 - 3", "2 2 + 2 * 3 -"},
      {"2 ^ 3 ^ 2", "2 3 2 ^ ^"},
      {"2 * 3 ^ 2", "2 3 2 ^ *"},
      {"8 - 4 - 2", "8 4 - 2 -"},
      {"- 2 ^ 2", "2 u- 2 ^"},
      {"- ( 2.2 ^ 3.3 )", "2.2 3.3 ^ u-"},
      {"+ - 2", "2 u- u+"},
      {"! true && false || true", "True u! False && True ||"},
      {"1 < 2 == true", "1 2 < True =="},
      {"@a=@b=@c=1+2;@a", "@a @b @c 1 2 + = = = ; @a"},
      {"@a=1 + (@b=@c=1+1);@a", "@a 1 @b @c 1 1 + = = + = ; @a"},
      {"1;2;3", "1 ; 2 ; 3"},
      {"1;2;3+2;", "1 ; 2 ; 3 2 +"},
      {"max ( 1 , 2 + 3 ) * 2", "1 2 3 + max() 2 *"},
      {"- abs(1)", "1 abs() u-"},
      {"[1, 2 + 3]", "1 2 3 + [2]"},
      {"[]", "[0]"},
      {"[].Length", "[0] P#0 ."},
      {"[123, 2.3].At(1)", "123 2.3 [2] 1 F#0 ."},
      {"text . Substring ( 1 , 2 + 1 ) . Length + 1", "text 1 2 1 + F#0 . P#0 . 1 +"},
      {"- text . Length", "text P#0 . u-"},
      {"- (text) . Length", "text u- P#0 ."},
      {"- [1] . Length", "1 [1] u- P#0 ."},
      {"MyFunc(var, 2)", "var 2 MyFunc()"},
      {"pi", "3.141592"},
      {"if(@a=true,!@a,@a)", "@a True = @a u! @a if()"},
  };
  for (const auto& [formula, postfix] : cases) EXPECT_EQ(Postfix(formula), postfix) << formula;
}

// The message names the lexeme at which reading stopped, which need not be the odd character: 1 $
// 2 reports the 2. In (1 + ) an operand is still due, so the closing bracket is the invalid token.
// A semicolon ends a statement and therefore finds brackets left open before it, as in (1; 2).
TEST(FormulaCompiler, TokenizingFailuresLeaveBuild) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1 2", "Invalid token 2"},
      {"1 * / 2", "Invalid token /"},
      {"* 2", "Invalid token *"},
      {"1 $ 2", "Invalid token 2"},
      {"@", "Invalid token @"},
      {"a", "Invalid token a"},
      {"1 & 2", "Invalid token &"},
      {"1.Length", "Invalid token Length"},
      {"1)", "Too many closed brackets ')'"},
      {"1]", "Too many closed brackets ']'"},
      {"(1 + 2))", "Too many closed brackets ')'"},
      {"[1)", "Brackets mismatch"},
      {"(1]", "Brackets mismatch"},
      {"(1; 2)", "Missing closing brackets ')' or ']' before ';'"},
      {"(1 + 2", "Missing closing brackets ')' or ']'"},
      {"[1, 2", "Missing closing brackets ')' or ']'"},
      {"max(1, 2", "Missing closing brackets ')' or ']'"},
      {"((", "Missing closing brackets ')' or ']'"},
      {"(1 + )", "Invalid token )"},
      {"max(1, )", "Invalid token )"},
  };
  for (const auto& [formula, message] : cases) {
    // A new capture for each row takes in what the failing build logs, such as the assertion
    // tested on its own below.
    Testing::LogCapture log;
    try {
      FormulaTest::Build(formula);
      // Reached only when Build returns, so a formula that compiles by mistake fails its row.
      ADD_FAILURE() << formula << " built";
    } catch (const Shared::InvalidOperationException& e) {
      EXPECT_EQ(std::string(e.what()), message) << formula;
    }
  }
}

TEST(FormulaCompiler, AnUnmatchedLexemeIsAssertedBeforeItFails) {
  Testing::LogCapture log;
  EXPECT_THROW(FormulaTest::Build("1 2"), Shared::InvalidOperationException);
  // The whole log is compared, which also shows that nothing else was written.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Token '2' is not found or has incorrect type"}));
}

// The lexemes of these formulas are all valid; what fails is the call or the comma. Arguments are
// counted by the parts that give tokens, so max((), 1) has one argument instead of two. Member
// functions are counted in the same way.
TEST(FormulaCompiler, CompilingFailuresAreLoggedAndGiveAnEmptyExpression) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"max", "Function call has no brackets"},
      {"1 + max", "Function call has no brackets"},
      {"max(1)", "Wrong function's arguments number"},
      {"max()", "Wrong function's arguments number"},
      // A part in brackets that gives no tokens is no argument.
      {"sin(())", "Wrong function's arguments number"},
      {"1 + sin((()))", "Wrong function's arguments number"},
      {"max((), 1)", "Wrong function's arguments number"},
      {"text.Substring(1, ())", "Wrong function's arguments number"},
      {"abs(1, 2)", "Wrong function's arguments number"},
      {"\"s\".Substring(1)", "Wrong function's arguments number"},
      {"1, 2", "Coma usage in root context"},
      {"1; 2, 3", "Coma usage in root context"},
      {"1, 2; 3", "Coma usage in root context"},
      {"1; 2; 3, 4; 5", "Coma usage in root context"},
  };
  for (const auto& [formula, message] : cases) {
    Testing::LogCapture log;
    WtfCounter wtf;
    auto expression = FormulaTest::Build(formula);
    EXPECT_TRUE(dynamic_cast<Expression&>(*expression).Tokens().empty()) << formula;
    EXPECT_EQ(wtf.What(), (std::vector<std::string>{message})) << formula;
    // The source text survives the failure although the tokens do not, and the evaluation message
    // below quotes it.
    EXPECT_EQ(dynamic_cast<Expression&>(*expression).Text(), formula);
    // Drops what the build logged, so that the exact comparison below sees the evaluation alone.
    log.Clear();
    EXPECT_EQ(FormulaTest::Describe(FormulaTest::Evaluate(*expression)), "NaV");
    // Without tokens nothing reaches the stack, hence a count of 0.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Fail to calculate expression '" + formula + "'. Stack count = 0"}));
  }
}

TEST(FormulaCompiler, CommasInsideBracketsAndEmptyBrackets) {
  Testing::LogCapture log;
  // A comma in plain brackets is accepted but joins nothing: both values stay on the stack, the
  // top one is the result, and the count of 2 is logged as a failure.
  EXPECT_EQ(FormulaTest::Eval("(1, 2)"), "Int:2");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Fail to calculate expression '(1, 2)'. Stack count = 2"}));
  EXPECT_EQ(Postfix("()"), "");
  EXPECT_EQ(Postfix("1; "), "1");
  // Array elements count the parts that give tokens, so that an array never
  // gathers values from outside its brackets.
  EXPECT_EQ(Postfix("[()]"), "[0]");
  EXPECT_EQ(Postfix("[(), 1]"), "1 [1]");
  // The second part holds only empty brackets, so the array takes one element. With a count of 2
  // it would also take the 2 that belongs to the multiplication. The length is 1, and the next
  // line expects 2 * 1 = 2.
  EXPECT_EQ(Postfix("2 * [1, (())].Length"), "2 1 [1] P#0 . *");
  EXPECT_EQ(FormulaTest::Eval("2 * [1, (())].Length"), "Int:2");
  // A part whose only token is an operator still counts.
  EXPECT_EQ(Postfix("sin(-())"), "u- sin()");
}

// What the compiler makes reads back from its stored form and evaluates
// alike, odd brackets included.
TEST(FormulaCompiler, OddBracketsStoreAndReadBack) {
  Testing::LogCapture log;
  for (const char* formula : {"[()]", "[(), 1]", "sin(-())", "(1, ())", "sin((1, 2))", "1 + ()", "[[()], [(), ()]]",
                              "max(((1)), (2))"}) {
    auto expression = FormulaTest::Build(formula);
    auto rebuilt = FormulaTest::Load(FormulaTest::Store(*expression));
    // Has to stop the test here, since the next check dereferences the rebuilt expression.
    ASSERT_TRUE(rebuilt) << formula;
    // Compares two evaluations instead of naming a result, so formulas that do not calculate
    // properly can stand in the list too: both forms have to give the same text.
    EXPECT_EQ(FormulaTest::Describe(FormulaTest::Evaluate(*rebuilt)),
              FormulaTest::Describe(FormulaTest::Evaluate(*expression)))
        << formula;
  }
}

TEST(FormulaCompiler, RegisteredNamesNeverHideEarlierOnes) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("pi");
  compiler->RegisterConstant("true");
  compiler->RegisterConstant("max");
  // Neither this name nor the empty one is a valid identifier. Registering them must leave the
  // compiler usable for the names that follow.
  compiler->RegisterConstant("1abc");
  compiler->RegisterConstant("");
  compiler->RegisterConstant("good");
  compiler->RegisterFunction("sin", {Types::Int});
  compiler->RegisterFunction("twice", {Types::Int});
  // Answers every name, with 42 when called without arguments and 99 with some. A result of 42 or
  // 99 thus shows that an outside name was used, while Real:0 for sin(0) shows that the built-in
  // function kept its place.
  struct Context final : IExternalContext {
    EntryPointFunction any = [](ValueSpan args) { return args.empty() ? Values::Int(42) : Values::Int(99); };
    const EntryPointFunction* EntryPoint(std::string_view) override { return &any; }
  } context;
  EXPECT_EQ(FormulaTest::Describe(compiler->Build("pi")->Evaluate(&context)), "Real:3.141592");
  EXPECT_EQ(FormulaTest::Describe(compiler->Build("true")->Evaluate(&context)), "Bool:True");
  EXPECT_EQ(FormulaTest::Describe(compiler->Build("sin(0)")->Evaluate(&context)), "Real:0");
  EXPECT_EQ(FormulaTest::Describe(compiler->Build("good")->Evaluate(&context)), "Int:42");
  EXPECT_EQ(FormulaTest::Describe(compiler->Build("twice(1)")->Evaluate(&context)), "Int:99");
  // Between classes the order decides: constants come before functions, so
  // a constant named like a function takes its place.
  EXPECT_EQ(FormulaTest::Describe(compiler->Build("max")->Evaluate(&context)), "Int:42");
  Testing::LogCapture log;
  // With max now read as a constant, a bracket after it has no place, and the formula fails while
  // it is tokenized.
  EXPECT_THROW(compiler->Build("max(1, 2)"), Shared::InvalidOperationException);
}

TEST(FormulaCompiler, DeepNestingAndLongSequencesDoNotExhaustTheStack) {
  Testing::LogCapture log;
  WtfCounter wtf;
  // Far over the limit of 256 levels. The failure is of the logged kind, so Build returns an
  // expression without tokens and does not throw.
  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  auto nested = FormulaTest::Build(deep);
  EXPECT_TRUE(dynamic_cast<Expression&>(*nested).Tokens().empty());
  EXPECT_EQ(wtf.What(), (std::vector<std::string>{"Brackets nested deeper than 256 levels"}));

  // 200 levels stay under the limit and must still calculate.
  const std::string allowed = std::string(200, '(') + "1" + std::string(200, ')');
  EXPECT_EQ(FormulaTest::Eval(allowed), "Int:1");

  std::string statements;
  // The loop ends with @a = 49999, which the final @a reads back. Long sequences have no limit
  // like that of the brackets.
  for (int i = 0; i < 50000; ++i) statements += "@a = " + std::to_string(i) + "; ";
  statements += "@a";
  EXPECT_EQ(FormulaTest::Eval(statements), "Int:49999");

  // An even number of minus signs cancels out, so the result is 1 again.
  std::string unary(100000, '-');
  EXPECT_EQ(FormulaTest::Eval(unary + "1"), "Int:1");
}

// A matcher is valid when it has a usable name and a token to give. Names begin with a letter or
// an underscore and hold no hyphen; letters outside ASCII are accepted.
TEST(FormulaCompiler, MatchersTellTheirValidity) {
  namespace M = Quill::Compiler::TokenMatches;
  EXPECT_FALSE(M::Constant("", Decl::NewExtConstant("x")).IsValid());
  EXPECT_FALSE(M::Constant("1x", Decl::NewExtConstant("x")).IsValid());
  EXPECT_FALSE(M::Constant("a-b", Decl::NewExtConstant("x")).IsValid());
  EXPECT_TRUE(M::Constant("_a1", Decl::NewExtConstant("x")).IsValid());
  EXPECT_TRUE(M::Constant("\xC3\xA9t\xC3\xA9", Decl::NewExtConstant("x")).IsValid());
  EXPECT_FALSE(M::Constant("x", nullptr).IsValid());
  EXPECT_FALSE(M::UnaryOp("", Decl::ListUnaryOps()[0].Ctor()()).IsValid());
  EXPECT_FALSE(M::BinaryOp("+", nullptr).IsValid());
  M::Constant invalid("1x", Decl::NewExtConstant("x"));
  // An invalid matcher does not even match the text it was made with.
  EXPECT_FALSE(invalid.TryConstruct("1x"));

  M::IntLiteral ints;
  M::RealLiteral reals;
  M::BoolLiteral bools;
  M::StringLiteral strings;
  M::Variable variables;
  // Turns a refused text into "none", so that matches and refusals are compared in the same way.
  const auto describe = [](const Ref<IToken>& token) {
    if (!token) return std::string("none");
    return FormulaTest::Describe(dynamic_cast<Ops::Constant&>(*token).Value());
  };
  EXPECT_EQ(describe(ints.TryConstruct("2147483647")), "Int:2147483647");
  // One more than the largest 32-bit integer. The integer matcher refuses it and the real matcher
  // takes it, which is how an integer that is too large becomes a Real.
  EXPECT_EQ(describe(ints.TryConstruct("2147483648")), "none");
  EXPECT_EQ(describe(reals.TryConstruct("2147483648")), "Real:2147483648");
  EXPECT_EQ(describe(ints.TryConstruct("12.")), "none");
  EXPECT_EQ(describe(reals.TryConstruct("12e")), "none");
  EXPECT_EQ(describe(reals.TryConstruct("\xD9\xA1")), "none");
  // Case matters here: all capitals are refused, while "False" with one capital is accepted.
  EXPECT_EQ(describe(bools.TryConstruct("TRUE")), "none");
  EXPECT_EQ(describe(bools.TryConstruct("False")), "Bool:False");
  EXPECT_EQ(describe(strings.TryConstruct("\"\"")), "String:");
  // The opening quote is required but the closing one is not: an unfinished string gives the text
  // up to its end.
  EXPECT_EQ(describe(strings.TryConstruct("\"ab")), "String:ab");
  EXPECT_EQ(describe(strings.TryConstruct("ab")), "none");
  EXPECT_FALSE(variables.TryConstruct("@"));
  // The name keeps its @, and the sign alone is no variable.
  EXPECT_EQ(dynamic_cast<Ops::Variable&>(*variables.TryConstruct("@var")).Name(), "@var");
}

}  // namespace
