#pragma once

// The formula compiler: text to a compiled Expression in three stages, the
// lexer (FSM, Pretokenizer), the tokenizer guided by the syntax automaton
// (ExpressionTopology) and the infix-to-postfix compilation.

#include <memory>
#include <string>

#include "formula/core/Expression.h"
#include "formula/core/Values.h"

namespace UT {
class IUTest;
}

namespace Quill::Compiler {

class ICompiler {
 public:
  virtual ~ICompiler() = default;
  // The type's properties and functions become member names after a dot.
  virtual void RegisterType(Core::IType* type) = 0;
  // An outside constant, asked for at evaluation time.
  virtual void RegisterConstant(const std::string& name) = 0;
  // An outside function with the one overload `args`.
  virtual void RegisterFunction(const std::string& name, Core::TypeList args) = 0;
  // Text that cannot be tokenized raises InvalidOperationException; text
  // that cannot be compiled is logged and gives an expression without
  // tokens.
  virtual std::unique_ptr<Core::IExpression> Build(const std::string& cmd) = 0;
};

class Compiler {
 public:
  static std::unique_ptr<ICompiler> Construct();

  class FSM;
  class Pretokenizer;
  class ExpressionTopology;
  class Tokenizer;
  class CompilerImpl;
};

}  // namespace Quill::Compiler
