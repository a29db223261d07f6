/*
 * Checks how formula text is cut into lexemes and how the automaton type behaves when driven by
 * hand. Most texts go through Pretokenizer::Process and are compared with a list of expected
 * lexemes. The remaining tests cover the split at blanks, the comparison that logs a mismatch, and
 * an automaton of three states fed one character at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/Tokenizer.h"
#include "testing/LogCapture.h"

namespace {

using Quill::Compiler::Compiler;
using Lexemes = std::vector<std::string>;

Lexemes Lex(const std::string& text) { return Compiler::Pretokenizer::Process(text); }

// Each text is lexed as written and once more with its spaces taken out. A text fits this table
// only if no two neighbours merge when they touch: "a b" would become one name, while "12.34 . c"
// still splits, since a number takes one dot.
TEST(FormulaLexer, TheSelfTestTextsLexAlikeWithAndWithoutBlanks) {
  const std::vector<std::pair<std::string, Lexemes>> cases = {
      {"a + b", {"a", "+", "b"}},
      {"  a    +b ", {"a", "+", "b"}},
      {"ac23 + - * / _Dsb", {"ac23", "+", "-", "*", "/", "_Dsb"}},
      {"1 ^ ( 23 - 4 ) , True", {"1", "^", "(", "23", "-", "4", ")", ",", "True"}},
      {"a + aB + _01 + - + - 1 + 23 + 123.22 + 12e223 + 12.232 + 23424.234234e-32",
       {"a", "+", "aB", "+", "_01", "+", "-", "+", "-", "1", "+", "23", "+", "123.22", "+", "12e223", "+", "12.232",
        "+", "23424.234234e-32"}},
      {"a . b . 12.34 . c", {"a", ".", "b", ".", "12.34", ".", "c"}},
      {"a > b < c >= d <= c", {"a", ">", "b", "<", "c", ">=", "d", "<=", "c"}},
      {"a == b != c", {"a", "==", "b", "!=", "c"}},
      {"a || b && c", {"a", "||", "b", "&&", "c"}},
      {"a = b = c", {"a", "=", "b", "=", "c"}},
      {"[ ] + [ 1 ] [ 1 , 3 ]", {"[", "]", "+", "[", "1", "]", "[", "1", ",", "3", "]"}},
      {"a ; b ; [ , ] ; , ;", {"a", ";", "b", ";", "[", ",", "]", ";", ",", ";"}},
  };
  for (const auto& [text, lexemes] : cases) {
    EXPECT_EQ(Lex(text), lexemes) << text;
    std::string joined;
    for (const char c : text) {
      if (c != ' ') joined += c;
    }
    EXPECT_EQ(Lex(joined), lexemes) << joined;
  }
}

// A lexeme takes as many characters as it can: "12.a" gives the dot to the number, and "&&&" is
// "&&" and "&". A number may end right after its exponent mark or sign, a leading dot stands
// alone, and an open string runs to the end. Characters of no class end a lexeme and are dropped,
// so "a$b" gives two names.
TEST(FormulaLexer, LexemeShapes) {
  // Some literals are written in two pieces because a hexadecimal escape has no length limit and
  // would swallow the digits or the letter "b" after it.
  const std::vector<std::pair<std::string, Lexemes>> cases = {
      {"12.a", {"12.", "a"}},
      {"1.2.3", {"1.2", ".", "3"}},
      {"-1", {"-", "1"}},
      {".5", {".", "5"}},
      {"1e", {"1e"}},
      {"1e+", {"1e+"}},
      {"1E-5x", {"1E-5", "x"}},
      {"1ex", {"1e", "x"}},
      {"!!c", {"!", "!", "c"}},
      {"===", {"==", "="}},
      {"<=", {"<="}},
      {"=<", {"=", "<"}},
      {"!=!", {"!=", "!"}},
      {"&&&", {"&&", "&"}},
      {"a&b|c", {"a", "&", "b", "|", "c"}},
      {"\"a + (b)\"", {"\"a + (b)\""}},
      {"\"a\"\"b\"", {"\"a\"", "\"b\""}},
      {"x \"open string", {"x", "\"open string"}},
      {"\"line\nbreak\"", {"\"line\nbreak\""}},
      {"@var", {"@var"}},
      {"@1", {"@", "1"}},
      {"@", {"@"}},
      {"@_a1+", {"@_a1", "+"}},
      {"a$b", {"a", "b"}},
      {"a\tb\r\nc", {"a", "b", "c"}},
      {"\xE2\x80\xAD" "123\xE2\x80\xAC", {"123"}},         // U+202D 123 U+202C
      {"\xC3\xA9t\xC3\xA9 + x", {"\xC3\xA9t\xC3\xA9", "+", "x"}},  // letters beyond ASCII
      {"a\xE2\x80\xA8" "b", {"a", "b"}},                  // the line separator U+2028
      {"\xD9\xA1\xD9\xA2", {"\xD9\xA1\xD9\xA2"}},          // Arabic-Indic digits: a number
      {"x\xC2\xB2", {"x", "\xC2\xB2"}},                   // superscript two: an other number
      {"\xF0\x9F\x98\x80", {}},                            // a symbol in no class
      {"", {}},
      {"   ", {}},
  };
  for (const auto& [text, lexemes] : cases) EXPECT_EQ(Lex(text), lexemes) << text;
}

// The old split keeps the empty piece between two blanks, and an empty text gives one empty piece;
// the lexer gives neither.
TEST(FormulaLexer, TheOldSplitCutsAtEveryBlank) {
  EXPECT_EQ(Compiler::Tokenizer::Pretokenize_old("a  b"), (Lexemes{"a", "", "b"}));
  EXPECT_EQ(Compiler::Tokenizer::Pretokenize_old(""), (Lexemes{""}));
  EXPECT_EQ(Compiler::Tokenizer::Pretokenize("a  b"), (Lexemes{"a", "b"}));
}

TEST(FormulaLexer, TheComparisonLogsWhatTheLexerGave) {
  Testing::LogCapture log;
  EXPECT_TRUE(Compiler::Tokenizer::PretokenizeCmp("a + b"));
  EXPECT_TRUE(log.Texts().empty());
  // The second text is cut at its blanks into "a" and "+b", which differs from the three lexemes
  // of the first. The log then gets a heading and one line for each lexeme.
  EXPECT_FALSE(Compiler::Tokenizer::PretokenizeCmp("a+b", "a +b"));
  EXPECT_EQ(log.Texts(), (Lexemes{"Pretokenizer failed with cmd = 'a+b'", "a", "+", "b"}));
}

TEST(FormulaLexer, TheAutomatonLinksLeftToRight) {
  Compiler::FSM fsm(0);
  Compiler::FSM::IState* a = fsm.AddState(1, true);
  Compiler::FSM::IState* b = fsm.AddState(2, true);
  // A state number can be used once, whatever the flag says.
  EXPECT_THROW(fsm.AddState(1, false), Shared::ArgumentException);
  EXPECT_EQ(fsm.Root()->LinkTo(a, [](char16_t c) { return c == u'a'; }), a);
  EXPECT_EQ(a->LinkTo(2, [](char16_t c) { return c == u'b'; }), b);
  EXPECT_EQ(a->LinkTo(9, [](char16_t) { return true; }), nullptr);
  // There is no current state until Reset moves the automaton to the root, so Reset comes before
  // the first Push.
  EXPECT_EQ(fsm.CurState(), -1);
  fsm.Reset();
  EXPECT_EQ(fsm.CurState(), 0);
  // An empty result means that the character joined the running lexeme.
  EXPECT_FALSE(fsm.Push(u'a'));
  EXPECT_FALSE(fsm.Push(u'b'));
  EXPECT_EQ(fsm.CurState(), 2);
  // Finish reports the running lexeme without ending it, as the next Push still hands out "ab".
  EXPECT_EQ(fsm.Finish(), std::u16string(u"ab"));
  // "a" has no transition from "ab": the lexeme ends and "a" starts the next.
  EXPECT_EQ(fsm.Push(u'a'), std::u16string(u"ab"));
  // "x" ends the lexeme "a" but has no transition from the root either, so it is dropped and
  // nothing is left to finish.
  EXPECT_EQ(fsm.Push(u'x'), std::u16string(u"a"));
  EXPECT_EQ(fsm.CurState(), 0);
  EXPECT_FALSE(fsm.Finish());
}

}  // namespace
