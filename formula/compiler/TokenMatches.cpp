/*
 * Turns single lexemes into tokens and decides which token class may follow another. A matcher is
 * asked through TryConstruct, which reaches Construct only while the matcher is valid; the
 * constructors invalidate one that got an unusable name or a null token. ExpressionTopology is
 * independent of the matchers and sees token classes alone. Its Push checks the class against the
 * open brackets and the allowed flags, then sets the flags for the next one. A sequence is
 * complete once Finish is accepted.
 */
#include "formula/compiler/TokenMatches.h"

#include <string>

#include "core/NumberText.h"
#include "core/text/Utf16.h"
#include "core/ut/UnitTest.h"
#include "formula/compiler/Lexer.h"

namespace Quill::Compiler {

namespace TokenMatches {

// The object still exists when the spelling is empty, but it then matches nothing, not even an
// empty lexeme.
TrivialTokenMatch::TrivialTokenMatch(std::string identifier) {
  if (identifier.empty()) Invalidate();
  else mIdentifier = std::move(identifier);
}

// The overload without arguments is the derived class's part: it makes or hands out the token once
// the spelling fits.
Ref<IToken> TrivialTokenMatch::Construct(const std::string& token) {
  return token == mIdentifier ? Construct() : nullptr;
}

// The name is tested before it is moved; a refused name leaves mIdentifier empty and the matcher
// invalid.
Identifier::Identifier(std::string name) {
  if (CharClass::IsName(name)) mIdentifier = std::move(name);
  else Invalidate();
}

Ref<IToken> Identifier::Construct(const std::string& token) { return token == mIdentifier ? Construct() : nullptr; }

// The punctuation matchers make a token on each call, whereas operators, functions and named
// constants hand out the one reference they were built with.
Ref<IToken> OpenBracket::Construct() { return Core::MakeRef<CompileTimeTokens::OpenBracket>(); }
Ref<IToken> CloseBracket::Construct() { return Core::MakeRef<CompileTimeTokens::CloseBracket>(); }
Ref<IToken> OpenSquareBracket::Construct() { return Core::MakeRef<CompileTimeTokens::OpenSquareBracket>(); }
Ref<IToken> CloseSquareBracket::Construct() { return Core::MakeRef<CompileTimeTokens::CloseSquareBracket>(); }
Ref<IToken> Coma::Construct() { return Core::MakeRef<CompileTimeTokens::Coma>(); }
Ref<IToken> Semicolon::Construct() { return Core::MakeRef<CompileTimeTokens::Semicolon>(); }
// Its spelling is a lone "@", which Variable refuses because it wants at least two characters.
Ref<IToken> Finish::Construct() { return Core::MakeRef<CompileTimeTokens::Finish>(); }
// Unlike the brackets and the comma, the dot is a token of the core, and ProgramCheck meets it
// again in the compiled program.
Ref<IToken> DotOp::Construct() { return Core::Decl::NewDotOp(); }

// The test has to read mOp, because the parameter has been moved from. An empty symbol has already
// invalidated the base, and nothing makes a matcher valid again, so either cause is enough.
UnaryOp::UnaryOp(std::string symbol, Ref<Core::IUnaryOp> op) : TrivialTokenMatch(std::move(symbol)), mOp(std::move(op)) {
  if (!mOp) Invalidate();
}

BinaryOp::BinaryOp(std::string symbol, Ref<Core::IBinaryOp> op)
    : TrivialTokenMatch(std::move(symbol)), mOp(std::move(op)) {
  if (!mOp) Invalidate();
}

// Needs both a name that follows the name rule and a function; lacking one, it never matches.
Function::Function(std::string name, Ref<Core::IFunction> function)
    : Identifier(std::move(name)), mFunction(std::move(function)) {
  if (!mFunction) Invalidate();
}

Constant::Constant(std::string name, Ref<Core::IConstant> value) : Identifier(std::move(name)), mValue(std::move(value)) {
  if (!mValue) Invalidate();
}

// The "@" stays part of the name handed on. The class is Constant, so a variable may stand
// wherever a named constant may.
Ref<IToken> Variable::Construct(const std::string& token) {
  if (token.size() < 2 || token[0] != '@') return nullptr;
  return Core::Decl::NewVariable(token);
}

// Only these four spellings count; "TRUE" gives nothing.
Ref<IToken> BoolLiteral::Construct(const std::string& token) {
  if (token == "true" || token == "True") return Core::Decl::NewConstant(Core::Values::Bool(true));
  if (token == "false" || token == "False") return Core::Decl::NewConstant(Core::Values::Bool(false));
  return nullptr;
}

// 2147483647 gives an integer constant. 2147483648 does not fit and gives nothing, which leaves
// the lexeme to other matchers such as RealLiteral.
Ref<IToken> IntLiteral::Construct(const std::string& token) {
  int32_t value = 0;
  if (!Shared::Numeric::TryParseInt32(token, value)) return nullptr;
  return Core::Decl::NewConstant(Core::Values::Int(value));
}

// Whole numbers have a real form too, so for "7" the order in which the matchers are asked decides
// between an integer and a real.
Ref<IToken> RealLiteral::Construct(const std::string& token) {
  double value = 0;
  if (!Shared::Numeric::TryParseDouble(token, value)) return nullptr;
  return Core::Decl::NewConstant(Core::Values::Real(value));
}

// One quotation mark anywhere is enough to match. Whole runs of marks go at both ends and inner
// ones stay: for "ab" in quotes, first is 1 and last is 2, so two characters are kept.
Ref<IToken> StringLiteral::Construct(const std::string& token) {
  const size_t first = token.find_first_not_of('"');
  if (token.find('"') == std::string::npos) return nullptr;
  std::string text;
  // A lexeme of nothing but quotation marks has no first character to keep and becomes the empty
  // string; substr would throw on npos.
  if (first != std::string::npos) {
    const size_t last = token.find_last_not_of('"');
    text = token.substr(first, last - first + 1);
  }
  return Core::Decl::NewConstant(Core::Values::String(std::move(text)));
}

Ref<IToken> TypeProperty::Construct(const std::string& token) {
  return token == mName ? Ref<IToken>(Core::Decl::NewTypeProperty(mPropertyId)) : nullptr;
}

// Only the name is compared. The argument types go along into the token and play no part in the
// match.
Ref<IToken> TypeFunction::Construct(const std::string& token) {
  return token == mName ? Ref<IToken>(Core::Decl::NewTypeFunction(mFunctionId, mTypes)) : nullptr;
}

}  // namespace TokenMatches

// ---------------------------------------------------------------------------

Compiler::ExpressionTopology::ExpressionTopology() {
  mLastError.clear();
  // Finish is not among the classes allowed at the start, so an empty sequence is refused.
  Reset();
  mBrackets.clear();
}

void Compiler::ExpressionTopology::Reset() {
  ClearAll();
  ContextBegin();
}

std::vector<TokenClassType> Compiler::ExpressionTopology::PossibleTokenTypes() const {
  std::vector<TokenClassType> types;
  // The flags are indexed by the numeric value of the class, which gives the ascending order.
  for (size_t k = 0; k < mPossibleVariants.size(); ++k) {
    if (mPossibleVariants[k]) types.push_back(TokenClassType(k));
  }
  return types;
}

// Only adds flags, as the other context helpers do. Push clears them beforehand and may add a
// closer afterwards.
void Compiler::ExpressionTopology::ContextBegin() {
  Set(TokenClassType::Literal);
  Set(TokenClassType::Constant);
  Set(TokenClassType::Function);
  Set(TokenClassType::UnaryOp);
  Set(TokenClassType::OpenBracket);
  Set(TokenClassType::OpenSquareBracket);
}

void Compiler::ExpressionTopology::ContextEnd() {
  // Just one way to close is offered: Finish with no bracket open, else the closer of the
  // innermost one. After `([l` that is `]`, not `)`.
  if (mBrackets.empty()) {
    Set(TokenClassType::Finish);
  } else if (mBrackets.back() == '(') {
    Set(TokenClassType::CloseBracket);
  } else {
    Set(TokenClassType::CloseSquareBracket);
  }
  // Allowed outside brackets as well: `l,l` is a good sequence.
  Set(TokenClassType::Coma);
  Set(TokenClassType::Semicolon);
}

// Follows a complete operand. BinaryOp is allowed here alone and UnaryOp in ContextBegin alone, so
// the two are never possible together, and a symbol that serves as both can be told apart by its
// place.
void Compiler::ExpressionTopology::ContextEndOrBinOp() {
  ContextEnd();
  Set(TokenClassType::BinaryOp);
  Set(TokenClassType::DotOp);
}

void Compiler::ExpressionTopology::AfterDot() {
  Set(TokenClassType::TypeProperty);
  Set(TokenClassType::TypeFunction);
}

// The two kinds of refusal differ: one over brackets clears all flags, so nothing is accepted
// until Reset, while a class that merely does not fit leaves the state as it was and another class
// can be tried.
bool Compiler::ExpressionTopology::Push(TokenClassType nextType) {
  const auto index = size_t(nextType);
  // A closer or the end that the open brackets refuse names the brackets
  // rather than the token class.
  if (const char* error = BracketError(nextType)) return Refuse(error);
  // Finish has no flag while a bracket is open and would be refused below anyway; this gives the
  // clearer reason.
  if (nextType == TokenClassType::Finish && !mBrackets.empty()) return Refuse("Missing closing brackets ')' or ']'");
  if (index >= mPossibleVariants.size() || !mPossibleVariants[index]) {
    mLastError = "Token type '" + std::string(Core::ToString(nextType)) + "' is not possible in this context";
    return false;
  }
  // From here on the token fits, and the flags are rebuilt from nothing for its successor.
  ClearAll();
  switch (nextType) {
    case TokenClassType::Function:
    case TokenClassType::TypeFunction:
      Set(TokenClassType::OpenBracket);
      return true;
    case TokenClassType::DotOp:
      AfterDot();
      return true;
    case TokenClassType::OpenBracket:
      mBrackets.push_back('(');
      ContextBegin();
      // Lets the bracket close at once, as in `()`. After a comma no closer is added, so `(l,)` is
      // refused.
      Set(TokenClassType::CloseBracket);
      return true;
    case TokenClassType::OpenSquareBracket:
      mBrackets.push_back('[');
      ContextBegin();
      Set(TokenClassType::CloseSquareBracket);
      return true;
    case TokenClassType::CloseBracket:
    case TokenClassType::CloseSquareBracket:
      // BracketError has already made sure that a bracket is open and that it is of the same kind.
      mBrackets.pop_back();
      ContextEndOrBinOp();
      return true;
    case TokenClassType::Semicolon:
      // ContextEnd allows a semicolon inside brackets too, so it is stopped here, with a reason
      // that names the brackets.
      if (!mBrackets.empty()) return Refuse("Missing closing brackets ')' or ']' before ';'");
      // A new statement must follow: Finish is not allowed directly after a semicolon.
      ContextBegin();
      return true;
    case TokenClassType::UnaryOp:
    case TokenClassType::BinaryOp:
    case TokenClassType::Coma:
      ContextBegin();
      return true;
    case TokenClassType::Finish:
      // No flag is set, so whatever is pushed next is refused until Reset.
      return true;
    case TokenClassType::Literal:
    case TokenClassType::Constant:
    case TokenClassType::TypeProperty:
      ContextEndOrBinOp();
      return true;
    // Not reached, since no flag is ever set for a class without a case above.
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------

const char* Compiler::ExpressionTopology::BracketError(TokenClassType closer) const {
  // Gives null for classes that are no closers, so Push can ask about each token. `(l]` is a
  // mismatch, while `l]` has one closer too many.
  const bool round = closer == TokenClassType::CloseBracket;
  if (!round && closer != TokenClassType::CloseSquareBracket) return nullptr;
  if (mBrackets.empty()) return round ? "Too many closed brackets ')'" : "Too many closed brackets ']'";
  if (mBrackets.back() != (round ? '(' : '[')) return "Brackets mismatch";
  return nullptr;
}

// Returns false so that Push can refuse and return in one statement.
bool Compiler::ExpressionTopology::Refuse(const char* error) {
  mLastError = error;
  ClearAll();
  return false;
}

std::vector<TokenClassType> Compiler::ExpressionTopology::Parse(std::string_view seq) {
  std::vector<TokenClassType> types;
  for (const char c : seq) {
    switch (c) {
      case 'l': types.push_back(TokenClassType::Literal); break;
      case 'c': types.push_back(TokenClassType::Constant); break;
      case 'f': types.push_back(TokenClassType::Function); break;
      case '!': types.push_back(TokenClassType::UnaryOp); break;
      case '+': types.push_back(TokenClassType::BinaryOp); break;
      case '.': types.push_back(TokenClassType::DotOp); break;
      case 'P': types.push_back(TokenClassType::TypeProperty); break;
      case 'F': types.push_back(TokenClassType::TypeFunction); break;
      case '(': types.push_back(TokenClassType::OpenBracket); break;
      case ')': types.push_back(TokenClassType::CloseBracket); break;
      case '[': types.push_back(TokenClassType::OpenSquareBracket); break;
      case ']': types.push_back(TokenClassType::CloseSquareBracket); break;
      case ',': types.push_back(TokenClassType::Coma); break;
      // Unknown characters are skipped, and so is `;`, which has no letter in this notation.
      default: break;
    }
  }
  // Ends each sequence, so a check also covers that the brackets are closed and the last operand
  // is complete.
  types.push_back(TokenClassType::Finish);
  return types;
}

void Compiler::ExpressionTopology::CheckGood(UT::IUTest& test, std::string_view seq) {
  // A new automaton for each sequence, so that no bracket or flag carries over from the one
  // before.
  ExpressionTopology topology;
  for (const TokenClassType type : Parse(seq)) {
    const bool accepted = topology.Push(type);
    test.Check([&] {
          return "Correct seq '" + std::string(seq) + "' failed to be processed with error '" + topology.LastError() +
                 "'";
        })
        .Assert(accepted);
  }
}

// All of these must be accepted; no refusal is tested. `().P` shows that an empty pair of brackets
// counts as an operand: the closer allows a dot, and the dot allows P.
void Compiler::ExpressionTopology::UT(UT::IUTest& test) {
  for (const char* seq : {"l", "c", "f(l)", "!l", "c+f(c)", "c+!f(!f(!c))", "!c+!f(c+l)", "(c)", "(!c)", "!(!c)",
                          "!(!c)", "!!c", "l,l", "(l,l)", "f(l,l)", "f(l,(l))", "l.P", "l.F(l)", "(l).F(l,l)", "().P",
                          "[]", "[l]", "[].P", "[l,f(l)]", "[l,(l)]", "([l,(l)].P)", "!(![l,(l)]+[(),!()])",
                          "([c,c,c]+(c))+![l,c].P"}) {
    CheckGood(test, seq);
  }
}

}  // namespace Quill::Compiler
