/*
 * Turns formula text into a postfix token list in two stages, and tests both. Tokenize cuts the
 * text into lexemes and offers each one to the registered matchers, limited to the classes that
 * the syntax automaton allows at that point. Compile then has CompileBlock reorder the tokens,
 * with a recursive call for the inside of a bracket, so that operands come before the operator or
 * function that takes them. Matchers must be registered before Tokenize runs, since a lexeme that
 * finds none is an error there. The self tests check the lexer alone, then whole formulas
 * evaluated on a stack.
 */
#include "formula/compiler/Tokenizer.h"

#include <string>

#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "core/ut/UnitTest.h"
#include "formula/compiler/Lexer.h"
#include "formula/core/Operands.h"
#include "log/Log.h"

namespace Quill::Compiler {

using Core::Decl;
using Core::IBinaryOp;
using Core::IFunction;
using Core::IRunTimeToken;
using Core::IUnaryOp;
using Core::Priority;

// Takes ownership of the matcher. A null one, or one whose class lies outside the table, is
// dropped silently; a negative class becomes a huge index through the cast and is dropped too.
void Compiler::Tokenizer::RegistrateToken(std::unique_ptr<ITokenMatch> token) {
  if (!token) return;
  const auto index = size_t(token->ClassType());
  if (index >= mTokenFactories.size()) return;
  mTokenFactories[index].push_back(std::move(token));
}

TokenSequence Compiler::Tokenizer::Tokenize(std::string_view text) {
  TokenSequence tokens;
  ExpressionTopology topology;
  for (const std::string& lexeme : Pretokenizer::Process(text)) {
    Ref<IToken> found;
    for (const TokenClassType type : topology.PossibleTokenTypes()) {
      // Within a class the matchers are tried in order of registration and the first token made
      // wins. The same lexeme, such as "-", can be unary or binary, so the classes allowed here
      // and their order decide which it becomes.
      for (const auto& match : mTokenFactories[size_t(type)]) {
        found = match->TryConstruct(lexeme);
        if (found) break;
      }
      if (found) break;
    }
    // Runs only to choose a better message: if the lexeme is a closing bracket that the automaton
    // has an error for, that error is thrown instead of the general one below.
    if (!found) {
      // A closer that the open brackets refuse: say which brackets are wrong.
      for (const TokenClassType closer : {TokenClassType::CloseBracket, TokenClassType::CloseSquareBracket}) {
        const char* error = topology.BracketError(closer);
        if (error == nullptr) continue;
        for (const auto& match : mTokenFactories[size_t(closer)]) {
          if (match->TryConstruct(lexeme)) throw Shared::InvalidOperationException(error);
        }
      }
    }
    DBG::Diagnostics::Assert(bool(found), "Token '{0}' is not found or has incorrect type", lexeme);
    if (!found) throw Shared::InvalidOperationException("Invalid token " + lexeme);
    // Push moves the automaton on, which settles the classes offered to the next lexeme. It must
    // come before the move below, which empties found.
    if (!topology.Push(found->ClassType())) throw Shared::InvalidOperationException(topology.LastError());
    tokens.push_back(std::move(found));
  }
  // The end mark is not offered to the automaton, so that a formula may end
  // after a semicolon; a bracket still open is refused all the same.
  if (topology.OpenBrackets() > 0) throw Shared::InvalidOperationException("Missing closing brackets ')' or ']'");
  tokens.push_back(Core::MakeRef<CompileTimeTokens::Finish>());
  return tokens;
}

// The root block must count exactly one part, so a comma outside all brackets fails here. The
// exception thrown for it is caught by the handler below like those from CompileBlock.
Core::TokenList Compiler::Tokenizer::Compile(const TokenSequence& tokens) {
  Core::TokenList output;
  try {
    int32_t count = 0;
    CompileBlock(tokens, 0, output, 0, count);
    if (count == 1) return output;
    throw Shared::InvalidOperationException("Coma usage in root context");
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
    // Tokens may already have been written when the error came; clearing them keeps half a formula
    // from being evaluated.
    output.clear();
    return output;
  }
}

namespace {

// Views a token through the interface the compiler needs, or throws when its object does not
// implement it. The result refers to the same object as the input sequence, not to a copy.
template <class T>
Ref<T> As(const Ref<IToken>& token) {
  auto* typed = dynamic_cast<T*>(token.Get());
  if (typed == nullptr) {
    throw Shared::InvalidOperationException("Token of class " + std::string(Core::ToString(token->ClassType())) +
                                            " can not be compiled");
  }
  return Ref<T>::Share(typed);
}

[[noreturn]] void Raise(const char* message) { throw Shared::InvalidOperationException(message); }

}  // namespace

// Compiles from pos up to the closer or end mark of this block, appending to the shared outTokens.
// The operator stacks and the pending dot are local, so an inner bracket can not disturb the
// operators waiting outside it. "1 + 2 * 3" becomes 1 2 3 * +, because the multiplication binds
// tighter than the waiting addition and is stacked above it. subBlocksCount returns the number of
// comma-separated parts.
int32_t Compiler::Tokenizer::CompileBlock(const TokenSequence& inTokens, int32_t pos, Core::TokenList& outTokens,
                                          int32_t depth, int32_t& subBlocksCount) {
  if (depth > MaxNesting) {
    throw Shared::InvalidOperationException("Brackets nested deeper than " + std::to_string(MaxNesting) + " levels");
  }
  subBlocksCount = 1;
  // Inside brackets a part counts only when it gives tokens: "sin(())" has
  // no argument, and a call or an array counted from empty parts would take
  // values from outside its brackets (and its stored form could not be read
  // back, every gathered value coming from an earlier token).
  size_t partStart = outTokens.size();
  // In "( a , )" the count rises to 2 at the comma and falls back to 1 at the closer, as nothing
  // was added after the comma. At depth zero empty parts still count, so an empty root statement
  // keeps its count of one.
  const auto endPart = [&] {
    if (depth > 0 && outTokens.size() == partStart) --subBlocksCount;
    partStart = outTokens.size();
  };
  std::vector<Ref<IUnaryOp>> unary;
  std::vector<Ref<IBinaryOp>> binary;
  Ref<IRunTimeToken> dot;
  // The statements after a semicolon are compiled one after the other, each
  // with fresh stacks; the comma count of the first is the block's.
  bool laterStatement = false;
  bool laterComa = false;
  int32_t firstCount = 1;

  const auto count = static_cast<int32_t>(inTokens.size());
  // Looks at a class without running off the sequence. COUNT stands for "no token" and equals none
  // of the classes it is compared with.
  const auto classAt = [&](int32_t p) {
    return p >= 0 && p < count ? inTokens[size_t(p)]->ClassType() : TokenClassType::COUNT;
  };
  // Empties the stack from its top, so the operator nearest the operand is applied first: "- ! x"
  // gives x ! -.
  const auto appendUnary = [&] {
    while (!unary.empty()) {
      outTokens.push_back(std::move(unary.back()));
      unary.pop_back();
    }
  };
  const auto appendBinary = [&] {
    while (!binary.empty()) {
      outTokens.push_back(std::move(binary.back()));
      binary.pop_back();
    }
  };
  // Without a semicolon the count is left as it is. Otherwise the last statement is checked here,
  // and the first statement's count is handed back, so that "a , b ; c" returns 2 and is refused
  // by Compile.
  const auto endStatements = [&] {
    if (!laterStatement) return;
    if (subBlocksCount != 1) laterComa = true;
    if (laterComa) Raise("Coma usage in root context");
    subBlocksCount = firstCount;
  };
  // A call's arguments: the bracket after the name, then the inside.
  const auto compileArguments = [&](const IFunction& function) {
    if (classAt(pos + 1) != TokenClassType::OpenBracket) Raise("Function call has no brackets");
    int32_t n = 0;
    // Skips the name and its bracket, and leaves pos on the closer. For "equal ( true , false )"
    // with the name at 0, the inner block starts at 2, returns 5 and sets n to 2.
    pos = CompileBlock(inTokens, pos + 2, outTokens, depth + 1, n);
    if (function.ArgsNumber() != n) Raise("Wrong function's arguments number");
  };

  while (pos < count) {
    const Ref<IToken>& token = inTokens[size_t(pos)];
    switch (token->ClassType()) {
      case TokenClassType::Literal:
        Raise("Literal must not be here");
      case TokenClassType::Constant:
        outTokens.push_back(As<IRunTimeToken>(token));
        // Before a dot the unary operators wait for the whole member access.
        if (classAt(pos + 1) != TokenClassType::DotOp) appendUnary();
        break;
      case TokenClassType::Function: {
        Ref<IFunction> function = As<IFunction>(token);
        compileArguments(*function);
        outTokens.push_back(std::move(function));
        appendUnary();
        break;
      }
      case TokenClassType::UnaryOp:
        unary.push_back(As<IUnaryOp>(token));
        break;
      case TokenClassType::BinaryOp: {
        // Usually the operand has already released its unary operators. Those held back for a
        // property are still waiting, and go out here before the binary operator is stacked: "- a
        // . p + b" gives a p . - b +.
        appendUnary();
        Ref<IBinaryOp> op = As<IBinaryOp>(token);
        const Priority priority = op->Priority();
        const bool rightAssociative = priority == Priority::Power || priority == Priority::Assignment;
        // Operators that bind tighter are written first. On equal priority a left-associative
        // operator also releases the waiting one, so "a - b - c" gives a b - c -, while "a ^ b ^
        // c" keeps it waiting and gives a b c ^ ^.
        while (!binary.empty() && (rightAssociative ? binary.back()->Priority() > priority
                                                    : binary.back()->Priority() >= priority)) {
          outTokens.push_back(std::move(binary.back()));
          binary.pop_back();
        }
        binary.push_back(std::move(op));
        break;
      }
      case TokenClassType::DotOp:
        // The dot is held until its right side has been written. One still pending when the next
        // dot arrives goes out first, which makes chains group from the left.
        if (dot) outTokens.push_back(std::move(dot));
        dot = As<IRunTimeToken>(token);
        break;
      case TokenClassType::TypeProperty:
        outTokens.push_back(As<IRunTimeToken>(token));
        if (!dot) Raise("Invalid property usage (can't find dot operator)");
        outTokens.push_back(std::move(dot));
        dot = nullptr;
        break;
      case TokenClassType::TypeFunction: {
        Ref<IFunction> function = As<IFunction>(token);
        // The arguments are compiled with a pending dot of their own, so the one before this
        // method survives. "a . f ( x )" gives a x f and then the dot.
        compileArguments(*function);
        outTokens.push_back(std::move(function));
        if (!dot) Raise("No dot operator before method call");
        outTokens.push_back(std::move(dot));
        dot = nullptr;
        appendUnary();
        break;
      }
      case TokenClassType::OpenBracket: {
        if (dot) Raise("Open bracket after dot operator");
        int32_t n = 0;
        // The inner call returns the index of the closer, and the increment at the end of the loop
        // steps over it.
        pos = CompileBlock(inTokens, pos + 1, outTokens, depth + 1, n);
        appendUnary();
        break;
      }
      case TokenClassType::OpenSquareBracket: {
        if (dot) Raise("Open square bracket after dot operator");
        int32_t n = 0;
        pos = CompileBlock(inTokens, pos + 1, outTokens, depth + 1, n);
        // The array token follows its elements and carries their count: "[ 1 , 3 ]" ends with a
        // length of 2, "[ ]" with 0.
        outTokens.push_back(Decl::NewArray(n));
        appendUnary();
        break;
      }
      case TokenClassType::CloseBracket:
      case TokenClassType::CloseSquareBracket: {
        if (!unary.empty()) Raise("Unfinished unary operators before closed bracket");
        // Must come before endPart, so that waiting operators belong to the part that is ending.
        // Written later, they would make an empty next part look filled.
        appendBinary();
        // Empty brackets hold no part.
        endPart();
        // A nested semicolon has already raised, so this can only be met at depth zero, where no
        // bracket is open.
        if (laterStatement) Raise("Something wrong");
        return pos;
      }
      case TokenClassType::Coma:
        if (!unary.empty()) Raise("Unfinished unary operators before coma");
        appendBinary();
        endPart();
        ++subBlocksCount;
        break;
      case TokenClassType::Semicolon:
        if (depth != 0) Raise("Nested semicolon detected");
        if (dot) outTokens.push_back(std::move(dot));
        dot = nullptr;
        appendUnary();
        appendBinary();
        // The separator is written only between statements. "false ; true ;" therefore gets one,
        // and its last semicolon adds nothing.
        if (classAt(pos + 1) != TokenClassType::Finish) outTokens.push_back(Decl::NewSemicolonOp());
        // Only the first statement's count is kept. A comma in a later one is just noted here and
        // raised by endStatements at the end mark.
        if (!laterStatement) {
          firstCount = subBlocksCount;
          laterStatement = true;
        } else if (subBlocksCount != 1) {
          laterComa = true;
        }
        subBlocksCount = 1;
        break;
      case TokenClassType::Finish:
        if (dot) outTokens.push_back(std::move(dot));
        dot = nullptr;
        appendUnary();
        appendBinary();
        endStatements();
        return pos + 1;
      default:
        DBG::Diagnostics::Assert(false, "Unknown token type: " + std::string(Core::ToString(token->ClassType())));
        break;
    }
    ++pos;
  }
  // A block normally leaves the loop by a return; getting here means that it met neither a closer
  // nor the end mark itself.
  DBG::Diagnostics::Assert(false, "Incorrect tokens order");
  endStatements();
  return pos;
}

std::vector<std::string> Compiler::Tokenizer::Pretokenize(std::string_view text) { return Pretokenizer::Process(text); }

// Two blanks in a row give an empty piece, and empty text gives one empty piece. The expected
// strings of the lexer tests must therefore have exactly one blank between lexemes.
std::vector<std::string> Compiler::Tokenizer::Pretokenize_old(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t blank = text.find(' ', start);
    pieces.emplace_back(text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return pieces;
}

// ---------------------------------------------------------------------------
// Self tests of the lexer and of tokenizing.

bool Compiler::Tokenizer::StringsCmp(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a == b;
}

// tk1 goes through the real lexer, while tk2 spells out the expected lexemes separated by single
// blanks. On a mismatch the lexemes actually found are logged.
bool Compiler::Tokenizer::PretokenizeCmp(std::string_view tk1, std::string_view tk2) {
  const std::vector<std::string> lexemes = Pretokenizer::Process(tk1);
  if (StringsCmp(lexemes, Pretokenize_old(tk2))) return true;
  Shared::Log::e("{0}", "Pretokenizer failed with cmd = '" + std::string(tk1) + "'");
  for (const std::string& lexeme : lexemes) Shared::Log::e("{0}", lexeme);
  return false;
}

// Checks that blanks make no difference: "a + b" must give the same lexemes when lexed as "a+b"
// and as written. It suits only commands whose neighbours do not merge when joined, so "> =" would
// not do.
bool Compiler::Tokenizer::PretokenizeCmp(std::string_view tk1) {
  std::string joined;
  for (const char c : tk1) {
    if (c != ' ') joined += c;
  }
  return PretokenizeCmp(joined, tk1) && PretokenizeCmp(tk1, tk1);
}

void Compiler::Tokenizer::UT_pre(UT::IUTest& test) {
  for (const char* cmd :
       {"a + b", "ac23 + - * / _Dsb", "1 ^ ( 23 - 4 ) , True",
        "a + aB + _01 + - + - 1 + 23 + 123.22 + 12e223 + 12.232 + 23424.234234e-32", "a . b . 12.34 . c",
        "a > b < c >= d <= c", "a == b != c", "a || b && c", "[ ] + [ 1 ] [ 1 , 3 ]", "a ; b ; [ , ] ; , ;",
        "a = b = c"}) {
    test.Check(std::string(cmd)).Assert(PretokenizeCmp(cmd));
  }
  test.Check(std::string("  a    +b ")).Assert(PretokenizeCmp("  a    +b ", "a + b"));
}

// Evaluates the postfix list by pushing each result that is not null. A formula that failed to
// compile gives no tokens, leaves the stack empty and fails the count check. There is no external
// context, so the commands must do without one.
void Compiler::Tokenizer::RunTest(UT::IUTest& test, Tokenizer& tokenizer, const std::string& cmd, bool expected) {
  const Core::TokenList tokens = tokenizer.Compile(tokenizer.Tokenize(cmd));
  Core::Stack stack;
  Core::ExpressionContext context;
  for (const Ref<IRunTimeToken>& token : tokens) {
    Ref<Core::IValue> value = token->Evaluate(context, stack, nullptr);
    if (value) stack.Push(std::move(value));
  }
  test.Check(cmd).Assert(stack.Count() == 1);
  const Ref<Core::IValue> result = stack.Pop();
  const Core::PlainValue plain = result->Value();
  test.Check(cmd).Assert(plain.kind == Core::PlainValue::Kind::Bool && plain.b == expected);
}

// Registers only part of the vocabulary, so the cases are limited to booleans, strings, round
// brackets, commas, semicolons, operators and built-in functions. "! equal ( ! true , false )"
// compiles to true ! false equal !, which compares false with false and negates the answer.
void Compiler::Tokenizer::UT(UT::IUTest& test) {
  namespace M = TokenMatches;
  Tokenizer tokenizer;
  tokenizer.RegistrateToken(std::make_unique<M::BoolLiteral>());
  tokenizer.RegistrateToken(std::make_unique<M::StringLiteral>());
  tokenizer.RegistrateToken(std::make_unique<M::OpenBracket>());
  tokenizer.RegistrateToken(std::make_unique<M::CloseBracket>());
  tokenizer.RegistrateToken(std::make_unique<M::Coma>());
  tokenizer.RegistrateToken(std::make_unique<M::Semicolon>());
  for (const auto& producer : Decl::ListBinaryOps()) {
    // The first call fetches the stored making function and the second runs it, giving the matcher
    // a token object of its own.
    tokenizer.RegistrateToken(std::make_unique<M::BinaryOp>(producer.Name(), producer.Ctor()()));
  }
  for (const auto& producer : Decl::ListUnaryOps()) {
    tokenizer.RegistrateToken(std::make_unique<M::UnaryOp>(producer.Name(), producer.Ctor()()));
  }
  for (const auto& producer : Decl::ListFunctions()) {
    tokenizer.RegistrateToken(std::make_unique<M::Function>(producer.Name(), producer.Ctor()()));
  }
  struct Case {
    const char* cmd;
    bool expected;
  };
  for (const Case& c : {Case{"\"String\" != \"Text\"", true},
                        Case{"\"A1\" == \"A1\"", true},
                        Case{"true", true},
                        Case{"false", false},
                        Case{"( True )", true},
                        Case{"true && ( false )", false},
                        Case{"False || true", true},
                        Case{"! true", false},
                        Case{"! true", false},
                        Case{"! ! true", true},
                        Case{"! ! true", true},
                        Case{"! ! ( true )", true},
                        Case{"true && ! true", false},
                        Case{"true || ! true", true},
                        Case{"equal ( true , false )", false},
                        Case{"equal ( true , true )", true},
                        Case{"equal ( ! true , false )", true},
                        Case{"! equal ( ! true , false )", false},
                        Case{"true ; false", false},
                        Case{"false ; ( true ) ; ! true", false},
                        Case{"false ; ( true ) ; ! true ;", false},
                        Case{"true || false && true", true},
                        Case{"( false || false ) && true", false}}) {
    RunTest(test, tokenizer, c.cmd, c.expected);
  }
}

}  // namespace Quill::Compiler
