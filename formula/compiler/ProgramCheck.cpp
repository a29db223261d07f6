/*
 * Walks a compiled program's tokens on a stack of paired values and reports the first reason to
 * refuse it, or the sign of its sample result. Check makes a Walker for one run. Run hands the
 * tokens in order to Step, which takes each token's operands off the stack and pushes one result,
 * so the count of values matters even where the values are unknown. Compute evaluates a token
 * twice at most, once on exact operands and once on sample ones. A non-empty mFault ends the walk.
 */
#include "formula/compiler/ProgramCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "formula/core/Functions.h"
#include "formula/core/Operands.h"
#include "formula/core/Operators.h"

namespace Quill::Compiler {

namespace {

namespace Ops = Core::CommonOperations;
using Core::Ref;

// One value of the walk: what it is when it is made of constants alone
// (`exact`), and what it is with every outside number at the sample value
// (`sample`); either is null when it cannot be told.
struct Walked {
  // Null as soon as one outside value takes part, which keeps the refusals for constant parts away
  // from values that change from run to run.
  Ref<Core::IValue> exact;
  Ref<Core::IValue> sample;
};

// Leaves `number` untouched when it returns false. Booleans count as 1 and 0, so a constant
// `false` as divisor is refused like 0.
bool IsNumber(const Ref<Core::IValue>& value, double& number) {
  if (!value) return false;
  const Core::PlainValue plain = value->Value();
  switch (plain.kind) {
    case Core::PlainValue::Kind::Real: number = plain.d; return true;
    case Core::PlainValue::Kind::Int: number = plain.i; return true;
    case Core::PlainValue::Kind::Bool: number = plain.b ? 1.0 : 0.0; return true;
    default: return false;
  }
}

// A null reference is not NaV here, so a caller that must catch both tests both, as Compute does.
bool IsNaV(const Ref<Core::IValue>& value) { return value && value->Dereference() == Core::Values::NaV; }

class Walker {
 public:
  explicit Walker(const ProgramCheckOptions& options) : mOptions(options) {}

  // Neither the stack nor the fault is cleared here, so a Walker serves one run.
  ProgramCheckResult Run(const Core::TokenList& tokens) {
    ProgramCheckResult result;
    if (tokens.empty()) {
      result.Fault = "it does not compile to a complete program";
      return result;
    }
    for (const Ref<Core::IRunTimeToken>& token : tokens) {
      if (token == nullptr) continue;
      Step(*token);
      // After a fault the operands may be gone with no result pushed, so later tokens would report
      // a false lack of operands.
      if (!mFault.empty()) break;
    }
    // Tokens `1 2` leave two values and `1 ;` leaves none; both are refused here.
    if (mFault.empty() && mStack.size() != 1) {
      mFault = "it does not compile to a complete program (it leaves " + std::to_string(mStack.size()) +
               " values, not one)";
    }
    // Only the exact value counts. An unknown result is accepted, since it may still give a value
    // when the formula runs.
    if (mFault.empty() && IsNaV(mStack.back().exact)) mFault = "it gives no value";
    result.Fault = mFault;
    if (mFault.empty()) {
      double number = 0.0;
      // NaN is neither above nor below 0 and would be reported as sign 0 without this test.
      if (IsNumber(mStack.back().sample, number) && !std::isnan(number)) {
        result.SampleSign = number > 0 ? 1 : number < 0 ? -1 : 0;
      }
    }
    return result;
  }

 private:
  void Push(Ref<Core::IValue> exact, Ref<Core::IValue> sample) {
    mStack.push_back(Walked{std::move(exact), std::move(sample)});
  }

  // The last `count` values, oldest first; false (with the fault) when the
  // walk holds fewer.
  bool Take(size_t count, std::vector<Walked>& out) {
    // On a lack of operands the stack stays as it was and only the fault is set.
    if (mStack.size() < count) {
      mFault = "an operator or function lacks an operand: it does not compile to a complete program";
      return false;
    }
    // Keeps program order: for `7 2 /` the front is 7 and the back is 2, the divisor.
    out.assign(mStack.end() - std::ptrdiff_t(count), mStack.end());
    mStack.resize(mStack.size() - count);
    return true;
  }

  // The token computed by its own evaluation on `args`; null for no value.
  // What it raises is in `failure`.
  static Ref<Core::IValue> Evaluate(Core::IRunTimeToken& token, const std::vector<Ref<Core::IValue>>& args,
                                    std::string& failure) {
    // A fresh stack holds just this token's operands, the last one on top, so the evaluation
    // cannot reach the values of the walk.
    Core::Stack stack;
    for (const Ref<Core::IValue>& arg : args) stack.Push(arg);
    Core::ExpressionContext context;
    try {
      return token.Evaluate(context, stack, &Extensions::VoidContext::Instance());
    } catch (const std::exception& e) {
      failure = e.what();
      return nullptr;
    }
  }

  // Applies an operator or function that computes from its operands alone.
  void Compute(Core::IRunTimeToken& token, size_t arity, bool divides) {
    std::vector<Walked> args;
    if (!Take(arity, args)) return;
    // Tested before any evaluation and on the divisor alone, so an outside number divided by a
    // constant 0 is refused too, although the quotient itself is unknown.
    if (divides) {
      double divisor = 1.0;
      if (IsNumber(args.back().exact, divisor) && divisor == 0.0) {
        mFault = "it divides by the constant 0";
        return;
      }
    }
    // With no operands both tests are true, so a function without arguments that is not an outside
    // one counts as a constant part and is evaluated.
    const bool exact = std::all_of(args.begin(), args.end(), [](const Walked& w) { return bool(w.exact); });
    const bool sampled = std::all_of(args.begin(), args.end(), [](const Walked& w) { return bool(w.sample); });
    Ref<Core::IValue> exactResult;
    if (exact) {
      std::vector<Ref<Core::IValue>> values;
      for (const Walked& w : args) values.push_back(w.exact);
      std::string failure;
      exactResult = Evaluate(token, values, failure);
      // A constant part depends on nothing from outside, so its failure is a fault of the program
      // and not of the sample.
      if (!failure.empty()) {
        mFault = "a part made of constants fails: " + failure;
        return;
      }
      // Also catches a failure whose message is empty, because Evaluate returns null for it.
      if (!exactResult || IsNaV(exactResult)) {
        mFault = "a part made of constants gives no value";
        return;
      }
      double number = 0.0;
      // Results that are no numbers, such as strings, pass this test.
      if (IsNumber(exactResult, number) && !std::isfinite(number)) {
        mFault = "a part made of constants comes to " + Shared::Numeric::ToGeneral(number) + ", no finite number";
        return;
      }
    }
    Ref<Core::IValue> sampleResult;
    // The exact result is reused, so a constant part is evaluated once. Otherwise constants mix
    // with sample values: an outside number minus 300 gives 100 - 300 = -200 with the default
    // sample, and so the sign -1.
    if (exact) {
      sampleResult = exactResult;
    } else if (sampled) {
      std::vector<Ref<Core::IValue>> values;
      for (const Walked& w : args) values.push_back(w.sample);
      // A sample that fails tells no sign; the battle's values may not.
      std::string failure;
      sampleResult = Evaluate(token, values, failure);
    }
    // Pushed even when both are null: the operands are gone and the next token counts on one value
    // in their place.
    Push(exactResult, sampleResult);
  }

  void Step(Core::IRunTimeToken& token) {
    switch (token.ClassType()) {
      case Core::TokenClassType::Literal:
      case Core::TokenClassType::Constant:
        Operand(token);
        return;
      case Core::TokenClassType::UnaryOp:
        Compute(token, 1, false);
        return;
      case Core::TokenClassType::BinaryOp: {
        // Must come before Compute, since an assignment is a binary operator too. It is not
        // evaluated; its sample is that of the right operand, and its exact value is unknown even
        // when a constant is assigned.
        if (dynamic_cast<Ops::AssignOp*>(&token) != nullptr) {
          std::vector<Walked> args;
          if (Take(2, args)) Push(nullptr, args[1].sample);
          return;
        }
        const bool divides = dynamic_cast<Ops::DivOp*>(&token) != nullptr ||
                             dynamic_cast<Ops::DivModulusOp*>(&token) != nullptr;
        Compute(token, 2, divides);
        return;
      }
      case Core::TokenClassType::Function:
        Function(token);
        return;
      case Core::TokenClassType::DotOp: {
        // A member of an outside value: a number of the outside.
        std::vector<Walked> args;
        // The two values are the object and the placeholder its member pushed. Both are dropped,
        // and the result does not depend on which member it was.
        if (Take(2, args)) Push(nullptr, Core::Values::Real(mOptions.SampleValue));
        return;
      }
      case Core::TokenClassType::TypeProperty:
        // A placeholder that gives the dot operator its second operand.
        Push(nullptr, nullptr);
        return;
      case Core::TokenClassType::TypeFunction: {
        auto* function = dynamic_cast<Core::IFunction*>(&token);
        std::vector<Walked> args;
        // The arguments go and one placeholder stays for the dot operator. A negative argument
        // count is taken as 0, since as size_t it would become huge.
        if (Take(function != nullptr ? size_t(std::max(0, function->ArgsNumber())) : 0, args)) Push(nullptr, nullptr);
        return;
      }
      case Core::TokenClassType::Semicolon: {
        std::vector<Walked> args;
        // The statement's own value is dropped. Tokens `1 ; 2` thus end with the single value 2,
        // while `1 2 ;` still holds 1 at the semicolon and ends as NaV, which Run refuses.
        if (!Take(1, args)) return;
        // Values left besides the statement's: all dropped, no value.
        if (!mStack.empty()) {
          mStack.clear();
          Push(Core::Values::NaVRef(), nullptr);
        }
        return;
      }
      default:
        mFault = "it holds a token no evaluation takes (" + std::string(Core::ToString(token.ClassType())) + ")";
        return;
    }
  }

  void Operand(Core::IRunTimeToken& token) {
    if (auto* constant = dynamic_cast<Ops::Constant*>(&token)) {
      double number = 0.0;
      // The real literal matcher accepts "Infinity" and "NaN", so such a constant can get this
      // far.
      if (IsNumber(constant->Value(), number) && !std::isfinite(number)) {
        mFault = "it holds " + Shared::Numeric::ToGeneral(number) + ", no finite number";
        return;
      }
      Push(constant->Value(), constant->Value());
      return;
    }
    if (auto* array = dynamic_cast<Ops::Array*>(&token)) {
      std::vector<Walked> args;
      // The elements were walked before, so faults in them are already found. An empty array takes
      // nothing and still leaves one value.
      if (Take(size_t(std::max(0, array->Length())), args)) Push(nullptr, nullptr);
      return;
    }
    // Outside names: known only when the formula runs, a number of the
    // outside for the sample (a unit they name is read through a member).
    if (dynamic_cast<Ops::ExternalConstant*>(&token) != nullptr) {
      Push(nullptr, Core::Values::Real(mOptions.SampleValue));
      return;
    }
    // Variables: what the formula assigns them.
    Push(nullptr, nullptr);
  }

  // Outside functions are never evaluated here; the others are computed from their operands like
  // operators.
  void Function(Core::IRunTimeToken& token) {
    auto* function = dynamic_cast<Core::IFunction*>(&token);
    const size_t arity = function != nullptr ? size_t(std::max(0, function->ArgsNumber())) : 0;
    auto* outside = dynamic_cast<Ops::ExternalFunction*>(&token);
    if (outside == nullptr) {
      Compute(token, arity, false);
      return;
    }
    std::vector<Walked> args;
    if (!Take(arity, args)) return;
    const bool bound = std::find(mOptions.BoundFunctions.begin(), mOptions.BoundFunctions.end(),
                                 outside->ExternalName()) != mOptions.BoundFunctions.end();
    if (!bound) {
      // Nothing is known of the result, so whatever is computed from it has no sample and the sign
      // stays untold.
      Push(nullptr, nullptr);
      return;
    }
    double limit = 0.0;
    // Written as a negated range so that NaN, which fails both comparisons, would be refused as
    // well. A bound of 2147483647 passes and 3000000000 does not; a bound that is not constant is
    // not tested.
    if (!args.empty() && IsNumber(args.front().exact, limit) &&
        !(limit >= double(INT32_MIN) && limit <= double(INT32_MAX))) {
      mFault = outside->ExternalName() + "'s bound " + Shared::Numeric::ToGeneral(limit) +
               " lies outside a 32-bit integer (-2147483648 to 2147483647)";
      return;
    }
    // With the defaults, a bound function plus an outside number comes to 0 + 100, sign 1.
    Push(nullptr, Core::Values::Real(mOptions.SampleBound));
  }

  // Held by reference: the options must outlive the walker.
  const ProgramCheckOptions& mOptions;
  std::vector<Walked> mStack;
  // Empty while the walk may go on.
  std::string mFault;
};

}  // namespace

// An expression that holds no token list gets the same fault as an empty program.
ProgramCheckResult ProgramCheck::Check(Core::IExpression& expression, const ProgramCheckOptions& options) {
  const auto* tokens = dynamic_cast<const Core::ITokensContainer*>(&expression);
  if (tokens == nullptr) {
    ProgramCheckResult result;
    result.Fault = "it does not compile to a complete program";
    return result;
  }
  return Walker(options).Run(tokens->Tokens());
}

}  // namespace Quill::Compiler
