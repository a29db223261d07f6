/*
 * Takes one formula from its text through building and evaluation to a printed result.
 */
#include <gtest/gtest.h>

#include "formula/compiler/Compiler.h"

TEST(FormulaSmoke, Builds) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  auto e = compiler->Build("1 + 2");
  auto v = e->Evaluate(&Quill::Extensions::VoidContext::Instance());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->ToString(), "3");
}
