#pragma once

// Between the lexer and the compilation: token matchers, each recognising
// one spelling or one shape of lexeme and making its token; the compile-time
// tokens (brackets, comma, semicolon, end mark); and the syntax automaton
// that says which token classes may come next.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/compiler/Compiler.h"
#include "formula/core/Decl.h"

namespace Quill::Compiler {

using Core::IToken;
using Core::Ref;
using Core::TokenClassType;

class ITokenMatch {
 public:
  virtual ~ITokenMatch() = default;
  virtual bool IsValid() const = 0;
  virtual TokenClassType ClassType() const = 0;
  // The token for the lexeme, or nothing.
  virtual Ref<IToken> TryConstruct(const std::string& token) = 0;
};

class TokenMatch : public ITokenMatch {
 public:
  bool IsValid() const override { return mIsValid; }
  Ref<IToken> TryConstruct(const std::string& token) override { return mIsValid ? Construct(token) : nullptr; }

 protected:
  virtual Ref<IToken> Construct(const std::string& token) = 0;
  void Invalidate() { mIsValid = false; }

 private:
  bool mIsValid = true;
};

namespace TokenMatches {

// One exact spelling (ordinal, case-sensitive); an empty one is invalid.
class TrivialTokenMatch : public TokenMatch {
 protected:
  explicit TrivialTokenMatch(std::string identifier);
  Ref<IToken> Construct(const std::string& token) override;
  virtual Ref<IToken> Construct() = 0;

  std::string mIdentifier;
};

// One name that follows the name rule; any other name is invalid.
class Identifier : public TokenMatch {
 protected:
  explicit Identifier(std::string name);
  Ref<IToken> Construct(const std::string& token) override;
  virtual Ref<IToken> Construct() = 0;

  std::string mIdentifier;
};

#define QUILL_PUNCTUATION_MATCH(Name, spelling)                             \
  class Name final : public TrivialTokenMatch {                              \
   public:                                                                  \
    Name() : TrivialTokenMatch(spelling) {}                                 \
    TokenClassType ClassType() const override { return TokenClassType::Name; } \
                                                                            \
   protected:                                                               \
    using TrivialTokenMatch::Construct;                                     \
    Ref<IToken> Construct() override;                                       \
  };

QUILL_PUNCTUATION_MATCH(OpenBracket, "(")
QUILL_PUNCTUATION_MATCH(CloseBracket, ")")
QUILL_PUNCTUATION_MATCH(OpenSquareBracket, "[")
QUILL_PUNCTUATION_MATCH(CloseSquareBracket, "]")
QUILL_PUNCTUATION_MATCH(Coma, ",")
QUILL_PUNCTUATION_MATCH(Semicolon, ";")
QUILL_PUNCTUATION_MATCH(Finish, "@")
QUILL_PUNCTUATION_MATCH(DotOp, ".")

#undef QUILL_PUNCTUATION_MATCH

// The shared operator token of one symbol.
class UnaryOp final : public TrivialTokenMatch {
 public:
  UnaryOp(std::string symbol, Ref<Core::IUnaryOp> op);
  TokenClassType ClassType() const override { return TokenClassType::UnaryOp; }

 protected:
  using TrivialTokenMatch::Construct;
  Ref<IToken> Construct() override { return mOp; }

 private:
  Ref<Core::IUnaryOp> mOp;
};

class BinaryOp final : public TrivialTokenMatch {
 public:
  BinaryOp(std::string symbol, Ref<Core::IBinaryOp> op);
  TokenClassType ClassType() const override { return TokenClassType::BinaryOp; }

 protected:
  using TrivialTokenMatch::Construct;
  Ref<IToken> Construct() override { return mOp; }

 private:
  Ref<Core::IBinaryOp> mOp;
};

class Function final : public Identifier {
 public:
  Function(std::string name, Ref<Core::IFunction> function);
  TokenClassType ClassType() const override { return TokenClassType::Function; }

 protected:
  using Identifier::Construct;
  Ref<IToken> Construct() override { return mFunction; }

 private:
  Ref<Core::IFunction> mFunction;
};

class Constant final : public Identifier {
 public:
  Constant(std::string name, Ref<Core::IConstant> value);
  TokenClassType ClassType() const override { return TokenClassType::Constant; }

 protected:
  using Identifier::Construct;
  Ref<IToken> Construct() override { return mValue; }

 private:
  Ref<Core::IConstant> mValue;
};

// "@" and at least one more character: a new variable token.
class Variable final : public TokenMatch {
 public:
  TokenClassType ClassType() const override { return TokenClassType::Constant; }

 protected:
  Ref<IToken> Construct(const std::string& token) override;
};

// "true", "True", "false", "False".
class BoolLiteral final : public TokenMatch {
 public:
  TokenClassType ClassType() const override { return TokenClassType::Literal; }

 protected:
  Ref<IToken> Construct(const std::string& token) override;
};

// Decimal digits within the signed 32-bit range.
class IntLiteral final : public TokenMatch {
 public:
  TokenClassType ClassType() const override { return TokenClassType::Literal; }

 protected:
  Ref<IToken> Construct(const std::string& token) override;
};

// The invariant real forms, "Infinity" and "NaN".
class RealLiteral final : public TokenMatch {
 public:
  TokenClassType ClassType() const override { return TokenClassType::Literal; }

 protected:
  Ref<IToken> Construct(const std::string& token) override;
};

// Any lexeme with a quotation mark: the text without its leading and
// trailing quotation marks.
class StringLiteral final : public TokenMatch {
 public:
  TokenClassType ClassType() const override { return TokenClassType::Literal; }

 protected:
  Ref<IToken> Construct(const std::string& token) override;
};

class TypeProperty final : public TokenMatch {
 public:
  TypeProperty(std::string name, int32_t propertyId) : mName(std::move(name)), mPropertyId(propertyId) {}
  TokenClassType ClassType() const override { return TokenClassType::TypeProperty; }

 protected:
  Ref<IToken> Construct(const std::string& token) override;

 private:
  std::string mName;
  int32_t mPropertyId;
};

class TypeFunction final : public TokenMatch {
 public:
  TypeFunction(std::string name, int32_t functionId, Core::TypeList types)
      : mName(std::move(name)), mFunctionId(functionId), mTypes(std::move(types)) {}
  TokenClassType ClassType() const override { return TokenClassType::TypeFunction; }

 protected:
  Ref<IToken> Construct(const std::string& token) override;

 private:
  std::string mName;
  int32_t mFunctionId;
  Core::TypeList mTypes;
};

}  // namespace TokenMatches

// The tokens that exist only between tokenizing and compiling.
class CompileTimeToken : public Core::TokenImpl<IToken> {
 public:
  explicit CompileTimeToken(TokenClassType type) : mType(type) {}
  TokenClassType ClassType() const override { return mType; }

 private:
  TokenClassType mType;
};

namespace CompileTimeTokens {
#define QUILL_COMPILE_TIME_TOKEN(Name)                                    \
  class Name final : public CompileTimeToken {                             \
   public:                                                                \
    Name() : CompileTimeToken(TokenClassType::Name) {}                    \
  };
QUILL_COMPILE_TIME_TOKEN(OpenBracket)
QUILL_COMPILE_TIME_TOKEN(CloseBracket)
QUILL_COMPILE_TIME_TOKEN(OpenSquareBracket)
QUILL_COMPILE_TIME_TOKEN(CloseSquareBracket)
QUILL_COMPILE_TIME_TOKEN(Coma)
QUILL_COMPILE_TIME_TOKEN(Semicolon)
QUILL_COMPILE_TIME_TOKEN(Finish)
#undef QUILL_COMPILE_TIME_TOKEN
}  // namespace CompileTimeTokens

// Which token classes may come next, with the brackets still open.
class Compiler::ExpressionTopology {
 public:
  ExpressionTopology();

  // Clears every flag, then allows the classes that begin an operand. The
  // brackets and the last error stay.
  void Reset();
  // The allowed classes in ascending order.
  std::vector<TokenClassType> PossibleTokenTypes() const;
  // False, with the reason in LastError, when `nextType` may not come here.
  bool Push(TokenClassType nextType);
  const std::string& LastError() const { return mLastError; }
  // Why the open brackets refuse this closer, or nothing.
  const char* BracketError(TokenClassType closer) const;
  // Brackets opened and not yet closed.
  int32_t OpenBrackets() const { return static_cast<int32_t>(mBrackets.size()); }

  // The self test of the automaton, and its helpers: a sequence in a
  // one-letter notation (l c f ! + . P F ( ) [ ] ,) followed by Finish.
  static void UT(UT::IUTest& test);
  static std::vector<TokenClassType> Parse(std::string_view seq);
  static void CheckGood(UT::IUTest& test, std::string_view seq);

 private:
  void Set(TokenClassType type) { mPossibleVariants[size_t(type)] = true; }
  void ClearAll() { mPossibleVariants.fill(false); }
  void ContextBegin();
  void ContextEnd();
  void ContextEndOrBinOp();
  void AfterDot();
  // A refusal of the brackets: the reason, and nothing possible any more.
  bool Refuse(const char* error);

  std::array<bool, size_t(TokenClassType::COUNT)> mPossibleVariants{};
  std::vector<char> mBrackets;
  std::string mLastError;
};

}  // namespace Quill::Compiler
