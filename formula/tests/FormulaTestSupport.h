#pragma once

// Shared helpers of the formula tests: compiling and evaluating a formula
// straight or through its stored form, and a compact description of a
// result ("Int:3", "Real:0.5", "Bool:True", "String:hi", "NaV", "Array:{1, 2}")
// that tables compare against.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes/ByteArray.h"
#include "formula/compiler/Compiler.h"
#include "formula/core/Expression.h"
#include "formula/selftests/QuillUT.h"
#include "formula/serialization/Serialization.h"
#include "log/Log.h"

#if defined(__SANITIZE_ADDRESS__)
#define FORMULA_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FORMULA_TEST_LEAK_CHECK 1
#endif
#endif
#ifdef FORMULA_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace FormulaTest {

// Bad formulas and bad input log at error level: the tests that make them
// keep their output readable with this in scope.
class QuietLog {
 public:
  QuietLog() : mContext(Shared::Log::PushContext(nullptr)) {}
  ~QuietLog() { delete Shared::Log::PopContext(); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  Shared::Log::IContext* mContext;
};

// A leak check of the whole process now, as the fuzzer runs between inputs
// (at exit the thread's idle storage is already given back); true when the
// leak checker finds nothing or is not built in.
inline bool NoLeaksNow() {
#ifdef FORMULA_TEST_LEAK_CHECK
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

using Quill::Core::IValue;
using Quill::Core::Ref;

inline std::string Describe(const Ref<IValue>& value) {
  if (!value) return "null";
  Quill::Core::IType* type = value->Type();
  const std::string text = value->Dereference()->ToString();
  if (type == Quill::Core::Types::NaT) return "NaV";
  if (type == Quill::Core::Types::Int) return "Int:" + text;
  if (type == Quill::Core::Types::Real) return "Real:" + text;
  if (type == Quill::Core::Types::Bool) return "Bool:" + text;
  if (type == Quill::Core::Types::String) return "String:" + text;
  if (type == Quill::Core::Types::Array) return "Array:" + text;
  return type->ToString() + ":" + text;
}

// A compiler with the outside names of the Ext self test.
inline std::unique_ptr<Quill::Compiler::ICompiler> ExtCompiler() {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("var");
  compiler->RegisterFunction("MyFunc", {Quill::Core::Types::Real, Quill::Core::Types::Real});
  compiler->RegisterConstant("text");
  return compiler;
}

inline std::unique_ptr<Quill::Core::IExpression> Build(const std::string& formula) {
  return ExtCompiler()->Build(formula);
}

// The stored form of an expression, as bytes.
inline std::vector<uint8_t> Store(Quill::Core::IExpression& expression) {
  Shared::ByteArray* bytes = Quill::Serialization::BaseFactory::Instance().ExprSerialize(&expression);
  if (bytes == nullptr) return {};
  std::vector<uint8_t> out(bytes->Data().begin(), bytes->Data().begin() + bytes->Length());
  bytes->Release();
  return out;
}

// Reads stored bytes; nothing when they do not hold a formula.
inline std::unique_ptr<Quill::Core::IExpression> Load(const std::vector<uint8_t>& bytes) {
  return Quill::Serialization::BaseFactory::Instance().ExprDeserialize(
      Shared::ByteArray::Allocate(bytes, 0, static_cast<int32_t>(bytes.size())));
}

inline Ref<IValue> Evaluate(Quill::Core::IExpression& expression, Quill::Core::IExternalContext* context = nullptr) {
  return expression.Evaluate(context ? context : &Quill::Extensions::VoidContext::Instance());
}

// The formula compiled and evaluated with the void context.
inline std::string Eval(const std::string& formula) {
  auto expression = Build(formula);
  return Describe(Evaluate(*expression));
}

// The same after a write and a read of the stored form.
inline std::string EvalStored(const std::string& formula) {
  auto expression = Build(formula);
  auto rebuilt = Load(Store(*expression));
  if (!rebuilt) return "unreadable";
  return Describe(Evaluate(*rebuilt));
}

// Outside constants a = 2.5 (one value, which a test may change), n = 3,
// t = true, s = "hi", nothing (gives no value), and the Ext self test's names.
class Names final : public Quill::Core::IExternalContext {
 public:
  Names() {
    mEntries["a"] = [this](Quill::Core::ValueSpan) { return mA; };
    mEntries["n"] = [](Quill::Core::ValueSpan) { return Quill::Core::Values::Int(3); };
    mEntries["t"] = [](Quill::Core::ValueSpan) { return Quill::Core::Values::Bool(true); };
    mEntries["s"] = [](Quill::Core::ValueSpan) { return Quill::Core::Values::String(std::string("hi")); };
    mEntries["nothing"] = [](Quill::Core::ValueSpan) { return Ref<IValue>(); };
  }
  const Quill::Core::EntryPointFunction* EntryPoint(std::string_view id) override {
    const auto found = mEntries.find(std::string(id));
    if (found != mEntries.end()) return &found->second;
    return mExt.EntryPoint(id);
  }
  Ref<IValue> mA = Quill::Core::Values::Real(2.5);

 private:
  std::map<std::string, Quill::Core::EntryPointFunction> mEntries;
  Quill::Quill_Ext_UT::BaseContext mExt;
};

inline std::unique_ptr<Quill::Compiler::ICompiler> NamesCompiler() {
  auto compiler = ExtCompiler();
  for (const char* name : {"a", "n", "t", "s", "nothing"}) compiler->RegisterConstant(name);
  return compiler;
}

struct FormulaCase {
  const char* formula;
  const char* expected;
};

// Each formula gives the same straight from the compiler and after a write
// and a read of its stored form (with the void context when none is given).
inline void ExpectFormulas(const std::vector<FormulaCase>& cases, Quill::Core::IExternalContext* context = nullptr) {
  for (const FormulaCase& c : cases) {
    auto expression = Build(c.formula);
    EXPECT_EQ(Describe(Evaluate(*expression, context)), c.expected) << c.formula;
    auto rebuilt = Load(Store(*expression));
    ASSERT_TRUE(rebuilt) << c.formula;
    EXPECT_EQ(Describe(Evaluate(*rebuilt, context)), c.expected) << c.formula << " (stored)";
  }
}

}  // namespace FormulaTest
