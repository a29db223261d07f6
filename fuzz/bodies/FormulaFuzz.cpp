#include "fuzz/bodies/FormulaFuzz.h"

#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/bytes/ByteArray.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/ProgramCheck.h"
#include "formula/core/Expression.h"
#include "formula/serialization/Serialization.h"

namespace Quill::Fuzz {

namespace {

using namespace Core;

Compiler::ICompiler& SharedCompiler() {
  static const std::unique_ptr<Compiler::ICompiler> compiler = [] {
    auto made = Compiler::Compiler::Construct();
    made->RegisterConstant("var");
    made->RegisterFunction("MyFunc", {Core::Types::Real, Core::Types::Real});
    made->RegisterConstant("text");
    return made;
  }();
  return *compiler;
}

Ref<IValue> Evaluate(Core::IExpression& expression) {
  return expression.Evaluate(&Extensions::VoidContext::Instance());
}

// Results agree in type and, for plain kinds, in value (arrays by length:
// comparing shared nested arrays element by element can take exponential time).
bool SameResult(const Ref<IValue>& a, const Ref<IValue>& b) {
  if (!a || !b) return !a && !b;
  if (a->Type() != b->Type()) return false;
  const PlainValue x = a->Value();
  const PlainValue y = b->Value();
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case PlainValue::Kind::Array:
      return x.a->size() == y.a->size();
    case PlainValue::Kind::Object:
      return true;
    default:
      return x == y;
  }
}

// The expression written and read back; nothing when reading failed.
std::unique_ptr<Core::IExpression> Rebuild(Core::IExpression& expression) {
  Serialization::BaseFactory& factory = Serialization::BaseFactory::Instance();
  Shared::ByteArray* bytes = factory.ExprSerialize(&expression);
  if (bytes == nullptr) return nullptr;
  std::unique_ptr<Core::IExpression> rebuilt = factory.ExprDeserialize(bytes->AddRef());
  bytes->Release();
  return rebuilt;
}

// The evaluation's plain-number lane must give what the tokens alone give,
// and the stored form must read back and evaluate alike.
void CheckResult(Core::IExpression& expression, const Ref<IValue>& result) {
  auto& tokens = dynamic_cast<Core::Expression&>(expression);
  if (!SameResult(result, tokens.EvaluateTokens(&Extensions::VoidContext::Instance()))) __builtin_trap();
  std::unique_ptr<Core::IExpression> rebuilt = Rebuild(expression);
  if (!rebuilt) __builtin_trap();
  if (!SameResult(result, Evaluate(*rebuilt))) __builtin_trap();
}

}  // namespace

void CompileAndEvaluate(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Core::IExpression> expression;
  try {
    expression = SharedCompiler().Build(text);
  } catch (const Shared::InvalidOperationException&) {
    return;  // text that does not tokenize
  }
  const Ref<IValue> result = Evaluate(*expression);
  CheckResult(*expression, result);
  // The content compiler's check of the same program, on a copy of its own:
  // it walks any program without crashing, leaking or hanging.
  std::unique_ptr<Core::IExpression> probe = SharedCompiler().Build(text);
  Compiler::ProgramCheckOptions options;
  options.BoundFunctions = {"MyFunc"};
  (void)Compiler::ProgramCheck::Check(*probe, options);
}

void LoadAndEvaluate(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::unique_ptr<Core::IExpression> expression =
      Serialization::BaseFactory::Instance().ExprDeserialize(Shared::ByteArray::Allocate(bytes, 0, int32_t(size)));
  if (!expression) return;
  const Ref<IValue> result = Evaluate(*expression);
  CheckResult(*expression, result);
}

}  // namespace Quill::Fuzz
