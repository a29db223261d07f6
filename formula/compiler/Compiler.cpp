/*
 * Compiles formula text into an expression made from that text and its tokens in postfix order.
 * The constructor fills one tokenizer with the built-in vocabulary, and the Register methods add
 * to that same tokenizer, so a name has to be registered before the Build call that uses it. Build
 * then works in two steps, text to tokens and tokens to postfix.
 */
#include "formula/compiler/Compiler.h"

#include <memory>
#include <string>

#include "formula/compiler/TokenMatches.h"
#include "formula/compiler/Tokenizer.h"
#include "formula/core/Decl.h"
#include "formula/core/Expression.h"

namespace Quill::Compiler {

using Core::Decl;

// The tokenizer with every token the language knows: brackets and
// separators, literals, variables, the registered operators and functions,
// the constant pi, and the members of every registered type.
class Compiler::CompilerImpl final : public ICompiler {
 public:
  CompilerImpl();

  void RegisterType(Core::IType* type) override;
  void RegisterConstant(const std::string& name) override;
  void RegisterFunction(const std::string& name, Core::TypeList args) override;
  std::unique_ptr<Core::IExpression> Build(const std::string& cmd) override;

 private:
  std::unique_ptr<Tokenizer> mTokenizer;
};

// Each call registers the built-in vocabulary anew in a tokenizer of its own, so a caller with
// many formulas can save work by keeping the compiler.
std::unique_ptr<ICompiler> Compiler::Construct() { return std::make_unique<CompilerImpl>(); }

Compiler::CompilerImpl::CompilerImpl() : mTokenizer(std::make_unique<Tokenizer>()) {
  namespace M = TokenMatches;
  // Needs mTokenizer, which the initializer list has already created. The class is final, so this
  // virtual call from the constructor reaches the version below.
  for (Core::IType* type : Decl::ListTypes()) RegisterType(type);
  mTokenizer->RegistrateToken(std::make_unique<M::OpenBracket>());
  mTokenizer->RegistrateToken(std::make_unique<M::CloseBracket>());
  mTokenizer->RegistrateToken(std::make_unique<M::OpenSquareBracket>());
  mTokenizer->RegistrateToken(std::make_unique<M::CloseSquareBracket>());
  mTokenizer->RegistrateToken(std::make_unique<M::Coma>());
  mTokenizer->RegistrateToken(std::make_unique<M::Semicolon>());
  mTokenizer->RegistrateToken(std::make_unique<M::DotOp>());
  mTokenizer->RegistrateToken(std::make_unique<M::BoolLiteral>());
  mTokenizer->RegistrateToken(std::make_unique<M::IntLiteral>());
  mTokenizer->RegistrateToken(std::make_unique<M::RealLiteral>());
  mTokenizer->RegistrateToken(std::make_unique<M::StringLiteral>());
  mTokenizer->RegistrateToken(std::make_unique<M::Variable>());
  for (const auto& producer : Decl::ListUnaryOps()) {
    // Ctor() gives a callable and the second parentheses call it, so the token receives the result
    // and not the factory.
    mTokenizer->RegistrateToken(std::make_unique<M::UnaryOp>(producer.Name(), producer.Ctor()()));
  }
  for (const auto& producer : Decl::ListBinaryOps()) {
    mTokenizer->RegistrateToken(std::make_unique<M::BinaryOp>(producer.Name(), producer.Ctor()()));
  }
  for (const auto& producer : Decl::ListFunctions()) {
    mTokenizer->RegistrateToken(std::make_unique<M::Function>(producer.Name(), producer.Ctor()()));
  }
  // The value is fixed here at six decimals, whereas RegisterConstant hands over only a name.
  mTokenizer->RegistrateToken(std::make_unique<M::Constant>("pi", Decl::NewConstant(Core::Values::Real(3.141592))));
}

void Compiler::CompilerImpl::RegisterType(Core::IType* type) {
  if (type == nullptr) return;
  if (const auto* properties = type->Properties()) {
    for (size_t i = 0; i < properties->size(); ++i) {
      // The token carries the member's position in the type's list: with properties x, y the name
      // y gets index 1. Reordering the list changes the index a name stands for.
      mTokenizer->RegistrateToken(std::make_unique<TokenMatches::TypeProperty>((*properties)[i], int32_t(i)));
    }
  }
  if (const auto* functions = type->Functions()) {
    for (size_t i = 0; i < functions->size(); ++i) {
      const Core::TypeList* prototype = type->FunctionPrototype(int32_t(i));
      // Functions are numbered from 0 separately from properties. One without a prototype is still
      // registered, with an empty argument list.
      mTokenizer->RegistrateToken(std::make_unique<TokenMatches::TypeFunction>(
          (*functions)[i], int32_t(i), prototype ? *prototype : Core::TypeList()));
    }
  }
}

void Compiler::CompilerImpl::RegisterConstant(const std::string& name) {
  mTokenizer->RegistrateToken(std::make_unique<TokenMatches::Constant>(name, Decl::NewExtConstant(name)));
}

void Compiler::CompilerImpl::RegisterFunction(const std::string& name, Core::TypeList args) {
  mTokenizer->RegistrateToken(std::make_unique<TokenMatches::Function>(name, Decl::NewExtFunction(name, std::move(args))));
}

std::unique_ptr<Core::IExpression> Compiler::CompilerImpl::Build(const std::string& cmd) {
  TokenSequence tokens = mTokenizer->Tokenize(cmd);
  // For 1 + 2 this puts the operator behind its operands: 1 2 +.
  Core::TokenList postfix = mTokenizer->Compile(tokens);
  return std::make_unique<Core::Expression>(cmd, std::move(postfix));
}

}  // namespace Quill::Compiler
