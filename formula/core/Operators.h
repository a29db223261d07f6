#pragma once

// The operators: three unary ones, fourteen binary ones that compute a value
// and the assignment. An operator dereferences its operands, tries its
// overloads in table order through the types' implicit conversions and
// computes with the first that matches; NaV when none does. Integers wrap,
// integer division by zero gives 0 and the remainder the dividend, and an
// integer power is the truncated pow + 0.00001, saturated to 32 bits.

#include <cstdint>
#include <vector>

#include "core/diag/Diagnostics.h"
#include "formula/core/Decl.h"
#include "formula/core/Expression.h"

namespace Quill::Core::CommonOperations {

using OverloadTable = std::vector<TypeList>;

class BaseUnaryOp : public TokenImpl<IUnaryOp> {
 public:
  // Pops the operand, dereferences it and computes (NaV when missing).
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  TokenClassType ClassType() const override { return TokenClassType::UnaryOp; }
  void Serialize(ISerializer&) override {}
  // One type per overload, in the order they are tried.
  virtual const TypeList& PossibleOverloads() const = 0;
  // One overload's computation on the operand already cast to its type.
  virtual Ref<IValue> Evaluate(int32_t overloadId, IValue* value) = 0;

 protected:
  // From the dereferenced operand to the result; `popped` is the reference
  // taken from the stack. The base tries the overloads by CastFrom; the
  // built-in operators compute the same from plain values.
  virtual Ref<IValue> EvaluateOperand(Ref<IValue>& popped, IValue* value);
};

class BaseBinaryOp : public TokenImpl<IBinaryOp> {
 public:
  // Pops the right operand, then the left one; NaV when one is missing.
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  TokenClassType ClassType() const override { return TokenClassType::BinaryOp; }
  void Serialize(ISerializer&) override {}
  // Overloads of (left type, right type), in the order they are tried.
  virtual const OverloadTable& PossibleOverloads() const = 0;
  virtual Ref<IValue> Evaluate(int32_t overloadId, IValue* value1, IValue* value2) = 0;

 protected:
  virtual Ref<IValue> EvaluateOperands(Ref<IValue>& left, IValue* value1, Ref<IValue>& right, IValue* value2);
};

// Pops a binary operator's operands with its two assertions; false when one
// is missing.
inline bool PopOperands(Stack& stack, Ref<IValue>& left, Ref<IValue>& right) {
  right = stack.Pop();
  left = stack.Pop();
  DBG::Diagnostics::Assert(bool(right), "Empty stack detected");
  DBG::Diagnostics::Assert(bool(left), "Not enough parameters on the stack");
  return right && left;
}

// The integer arithmetic of the language.
int32_t IntegerQuotient(int32_t a, int32_t b);
int32_t IntegerRemainder(int32_t a, int32_t b);
int32_t IntegerPower(int32_t a, int32_t b);

namespace BoolLogic {

class Not final : public BaseUnaryOp {
 public:
  using BaseUnaryOp::Evaluate;
  const TypeList& PossibleOverloads() const override;
  Ref<IValue> Evaluate(int32_t overloadId, IValue* value) override;

 protected:
  Ref<IValue> EvaluateOperand(Ref<IValue>& popped, IValue* value) override;
};

class BaseBoolBinaryOp : public BaseBinaryOp {
 public:
  const OverloadTable& PossibleOverloads() const override;
};

class And final : public BaseBoolBinaryOp {
 public:
  using BaseBinaryOp::Evaluate;
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  Core::Priority Priority() const override { return Core::Priority::LogicalAnd; }
  Ref<IValue> Evaluate(int32_t overloadId, IValue* value1, IValue* value2) override;

 protected:
  Ref<IValue> EvaluateOperands(Ref<IValue>& left, IValue* value1, Ref<IValue>& right, IValue* value2) override;
};

class Or final : public BaseBoolBinaryOp {
 public:
  using BaseBinaryOp::Evaluate;
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  Core::Priority Priority() const override { return Core::Priority::LogicalOr; }
  Ref<IValue> Evaluate(int32_t overloadId, IValue* value1, IValue* value2) override;

 protected:
  Ref<IValue> EvaluateOperands(Ref<IValue>& left, IValue* value1, Ref<IValue>& right, IValue* value2) override;
};

}  // namespace BoolLogic

class SumUOp final : public BaseUnaryOp {
 public:
  using BaseUnaryOp::Evaluate;
  const TypeList& PossibleOverloads() const override;
  Ref<IValue> Evaluate(int32_t overloadId, IValue* value) override;

 protected:
  Ref<IValue> EvaluateOperand(Ref<IValue>& popped, IValue* value) override;
};

class SubUOp final : public BaseUnaryOp {
 public:
  using BaseUnaryOp::Evaluate;
  const TypeList& PossibleOverloads() const override;
  Ref<IValue> Evaluate(int32_t overloadId, IValue* value) override;

 protected:
  Ref<IValue> EvaluateOperand(Ref<IValue>& popped, IValue* value) override;
};

// Writes the right side's value into the variable on the left.
class AssignOp final : public TokenImpl<IBinaryOp> {
 public:
  Core::Priority Priority() const override { return Core::Priority::Assignment; }
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  TokenClassType ClassType() const override { return TokenClassType::BinaryOp; }
  void Serialize(ISerializer&) override {}
};

// The binary operators that compute with one of the plain overload sets.
#define QUILL_BINARY_OP(Name, PriorityName)                                                                    \
  class Name final : public BaseBinaryOp {                                                                     \
   public:                                                                                                     \
    using BaseBinaryOp::Evaluate;                                                                              \
    /* The common evaluation without a second virtual call. */                                                \
    Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;  \
    Core::Priority Priority() const override { return Core::Priority::PriorityName; }                         \
    const OverloadTable& PossibleOverloads() const override;                                                   \
    Ref<IValue> Evaluate(int32_t overloadId, IValue* value1, IValue* value2) override;                         \
                                                                                                               \
   protected:                                                                                                  \
    Ref<IValue> EvaluateOperands(Ref<IValue>& left, IValue* value1, Ref<IValue>& right, IValue* value2) override; \
  };

QUILL_BINARY_OP(EqualOp, Equality)
QUILL_BINARY_OP(UnequalOp, Equality)
QUILL_BINARY_OP(GreaterOp, Relational)
QUILL_BINARY_OP(LessOp, Relational)
QUILL_BINARY_OP(GreaterOrEqualOp, Relational)
QUILL_BINARY_OP(LessOrEqualOp, Relational)
QUILL_BINARY_OP(SumOp, Additive)
QUILL_BINARY_OP(SubOp, Additive)
QUILL_BINARY_OP(MultOp, Multiplicative)
QUILL_BINARY_OP(DivOp, Multiplicative)
QUILL_BINARY_OP(DivModulusOp, Multiplicative)
QUILL_BINARY_OP(PowerOp, Power)

#undef QUILL_BINARY_OP

}  // namespace Quill::Core::CommonOperations
