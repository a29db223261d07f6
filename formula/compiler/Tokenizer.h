#pragma once

// The tokenizer (lexemes to tokens, guided by the syntax automaton) and the
// infix-to-postfix compilation; the compiler of Compiler.cpp holds one.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/compiler/Compiler.h"
#include "formula/compiler/TokenMatches.h"
#include "formula/core/Expression.h"

namespace Quill::Compiler {

using TokenSequence = std::vector<Ref<IToken>>;

class Compiler::Tokenizer {
 public:
  // Brackets nest at most this deep in a compiled formula.
  static constexpr int32_t MaxNesting = 256;

  Tokenizer() = default;
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Appends the matcher to the list of its class; invalid ones never match.
  void RegistrateToken(std::unique_ptr<ITokenMatch> token);
  // Lexemes to tokens, then the end mark. A lexeme no allowed matcher takes,
  // a class the automaton refuses, or a bracket left open raises
  // InvalidOperationException.
  TokenSequence Tokenize(std::string_view text);
  // Infix to postfix; a formula that cannot be compiled is logged and gives
  // no tokens.
  Core::TokenList Compile(const TokenSequence& tokens);

  static std::vector<std::string> Pretokenize(std::string_view text);
  // Splits at every blank and nothing else.
  static std::vector<std::string> Pretokenize_old(std::string_view text);

  // The self tests of the lexer and of tokenizing with a reduced vocabulary,
  // and their helpers.
  static void UT(UT::IUTest& test);
  static void UT_pre(UT::IUTest& test);
  static void RunTest(UT::IUTest& test, Tokenizer& tokenizer, const std::string& cmd, bool expected);
  static bool StringsCmp(const std::vector<std::string>& a, const std::vector<std::string>& b);
  static bool PretokenizeCmp(std::string_view tk1, std::string_view tk2);
  static bool PretokenizeCmp(std::string_view tk1);

 private:
  int32_t CompileBlock(const TokenSequence& inTokens, int32_t pos, Core::TokenList& outTokens, int32_t depth,
                       int32_t& subBlocksCount);

  std::array<std::vector<std::unique_ptr<ITokenMatch>>, size_t(TokenClassType::Finish) + 1> mTokenFactories;
};

}  // namespace Quill::Compiler
