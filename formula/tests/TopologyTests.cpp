/*
 * Checks the grammar that decides which class of token may follow which. Token sequences are
 * written in a one-letter notation, parsed into classes and pushed one by one into a topology,
 * which keeps the set of classes possible next and the brackets still open. The tests compare that
 * set, the reason given for a refusal, and the state a refusal leaves behind. Parsing appends an
 * end mark, so a test that looks at an unfinished prefix has to remove it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/compiler/TokenMatches.h"

namespace {

using Quill::Compiler::Compiler;
using Quill::Core::TokenClassType;
using T = TokenClassType;
using Topology = Compiler::ExpressionTopology;

// Joins the names in the order given, so the comparisons below depend on the order in which the
// topology lists the classes, not just on the set.
std::string Classes(const std::vector<TokenClassType>& types) {
  std::string out;
  for (const TokenClassType t : types) {
    if (!out.empty()) out += " ";
    out += std::string(Quill::Core::ToString(t));
  }
  return out;
}

// What may follow a prefix given in the one-letter notation (without the
// end mark that Parse appends).
std::string After(const std::string& prefix) {
  Topology topology;
  std::vector<TokenClassType> types = Topology::Parse(prefix);
  // With the end mark left in, an unfinished prefix such as "(l" would be refused for its open
  // bracket before the question is asked.
  types.pop_back();
  for (const TokenClassType t : types) EXPECT_TRUE(topology.Push(t)) << prefix << ": " << topology.LastError();
  return Classes(topology.PossibleTokenTypes());
}

TEST(FormulaTopology, WhatMayComeNext) {
  const std::string start = "Literal Constant Function UnaryOp OpenBracket OpenSquareBracket";
  // Only the innermost open bracket may be closed: after "[(l" it is the round one, after "([l"
  // the square one. While a bracket is open, Finish is not offered. A closing bracket may directly
  // follow its opening one, but not an operator or a comma.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", start},
      {"l", "BinaryOp DotOp Coma Semicolon Finish"},
      {"c", "BinaryOp DotOp Coma Semicolon Finish"},
      {"l.P", "BinaryOp DotOp Coma Semicolon Finish"},
      {"(l)", "BinaryOp DotOp Coma Semicolon Finish"},
      {"[l]", "BinaryOp DotOp Coma Semicolon Finish"},
      {"(l", "BinaryOp DotOp CloseBracket Coma Semicolon"},
      {"[(l", "BinaryOp DotOp CloseBracket Coma Semicolon"},
      {"([l", "BinaryOp DotOp CloseSquareBracket Coma Semicolon"},
      {"f", "OpenBracket"},
      {"l.F", "OpenBracket"},
      {"l.", "TypeProperty TypeFunction"},
      {"!", start},
      {"l+", start},
      {"l,", start},
      {"(", "Literal Constant Function UnaryOp OpenBracket CloseBracket OpenSquareBracket"},
      {"[", start + " CloseSquareBracket"},
      {"!!!", start},
  };
  for (const auto& [prefix, next] : cases) EXPECT_EQ(After(prefix), next) << "after '" << prefix << "'";
}

TEST(FormulaTopology, RefusalsNameTheirReason) {
  struct Case {
    const char* prefix;
    TokenClassType next;
    const char* error;
  };
  // A bracket fault is named ahead of a misplaced token. After "l+" a ")" is one bracket too many,
  // though no bracket could follow the operator anyway. After "(l+" the bracket has its partner,
  // so the refusal falls back to the general reason.
  const std::vector<Case> cases = {
      {"", T::Finish, "Token type 'Finish' is not possible in this context"},
      {"", T::BinaryOp, "Token type 'BinaryOp' is not possible in this context"},
      {"l", T::Literal, "Token type 'Literal' is not possible in this context"},
      {"(l+", T::CloseBracket, "Token type 'CloseBracket' is not possible in this context"},
      {"(l,", T::CloseBracket, "Token type 'CloseBracket' is not possible in this context"},
      {"l+", T::CloseBracket, "Too many closed brackets ')'"},
      {"[l", T::CloseBracket, "Brackets mismatch"},
      {"(l", T::CloseSquareBracket, "Brackets mismatch"},
      {"l,", T::Coma, "Token type 'Coma' is not possible in this context"},
      {"l", T::CloseBracket, "Too many closed brackets ')'"},
      {"l", T::CloseSquareBracket, "Too many closed brackets ']'"},
      {"(l", T::Semicolon, "Missing closing brackets ')' or ']' before ';'"},
      {"[l", T::Semicolon, "Missing closing brackets ')' or ']' before ';'"},
      {"(l", T::Finish, "Missing closing brackets ')' or ']'"},
  };
  for (const Case& c : cases) {
    Topology topology;
    std::vector<TokenClassType> types = Topology::Parse(c.prefix);
    types.pop_back();
    // The prefix itself must be accepted, or the refusal below would be for another reason than
    // the one under test.
    for (const TokenClassType t : types) ASSERT_TRUE(topology.Push(t));
    EXPECT_FALSE(topology.Push(c.next)) << c.prefix;
    EXPECT_EQ(topology.LastError(), c.error) << c.prefix;
  }
}

TEST(FormulaTopology, ARefusalOfTheBracketsLeavesNothingPossible) {
  // A class the flags do not allow leaves them as they were.
  Topology flags;
  for (const TokenClassType t : {T::Literal, T::Coma}) ASSERT_TRUE(flags.Push(t));
  EXPECT_FALSE(flags.Push(T::Coma));
  EXPECT_EQ(Classes(flags.PossibleTokenTypes()), "Literal Constant Function UnaryOp OpenBracket OpenSquareBracket");

  // A refusal of the brackets clears them until the next Reset, which keeps
  // the brackets.
  for (const TokenClassType refused : {T::Semicolon, T::CloseSquareBracket, T::Finish}) {
    Topology nested;
    for (const TokenClassType t : {T::OpenBracket, T::Literal}) ASSERT_TRUE(nested.Push(t));
    EXPECT_FALSE(nested.Push(refused));
    EXPECT_TRUE(nested.PossibleTokenTypes().empty());
    // The possible classes are those of a fresh start again, while the open bracket is still
    // counted as 1. Reset alone therefore does not make the object equal to a new one.
    nested.Reset();
    EXPECT_EQ(Classes(nested.PossibleTokenTypes()), "Literal Constant Function UnaryOp OpenBracket OpenSquareBracket");
    EXPECT_EQ(nested.OpenBrackets(), 1);
  }
}

TEST(FormulaTopology, TheSelfTestSequencesAreAccepted) {
  for (const char* seq : {"l", "f(l)", "c+!f(!f(!c))", "().P", "[].P", "!(![l,(l)]+[(),!()])", "([c,c,c]+(c))+![l,c].P"}) {
    Topology topology;
    // The end mark is kept here, so its acceptance also shows that the brackets balance and that
    // the sequence may stop there.
    for (const TokenClassType t : Topology::Parse(seq)) EXPECT_TRUE(topology.Push(t)) << seq << ": " << topology.LastError();
  }
  // The space and the unknown letter "x" yield no class; the parser passes over them without an
  // error.
  EXPECT_EQ(Classes(Topology::Parse("l x.P")), "Literal DotOp TypeProperty Finish");
}

}  // namespace
