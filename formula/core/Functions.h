#pragma once

// Function tokens: the common machinery that gathers a call's arguments
// from the stack into two scratch arrays of the token and matches them
// against the overloads, and the 26 built-in functions.

#include <cstdint>
#include <vector>

#include "formula/core/Decl.h"
#include "formula/core/Expression.h"
#include "formula/core/Operators.h"

namespace Quill::Core::CommonOperations {

// The machinery over either function interface (the member functions of
// types report ITypeFunction).
template <class TInterface>
class BaseFunctionOf : public TokenImpl<TInterface> {
 public:
  // The shared empty overload table.
  static const OverloadTable mZeroTypes;

  int32_t ArgsNumber() const override { return static_cast<int32_t>(mArgs.size()); }
  // Gathers and matches the arguments, then computes; NaV when the stack
  // holds too few values (nothing is popped) or no overload matches.
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  // The function block (overload count K, argument count M, K x M type
  // references), then the class's own fields.
  void Serialize(ISerializer& serializer) override;
  // The overloads, each an array of argument types in argument order.
  virtual const OverloadTable* PossibleOverloads() const { return &mZeroTypes; }
  // Takes a table read from stored data; the built-in functions keep their
  // own (and refuse stored data that does not repeat it).
  virtual bool SetPossibleOverloads(OverloadTable table);
  // Back to the empty state.
  virtual void Reset();
  TokenClassType ClassType() const override { return TokenClassType::Function; }
  // One overload's computation; `args` are cast to its types.
  virtual Ref<IValue> Evaluate(int32_t overloadId, IExternalContext* externalContext, ValueSpan args) = 0;

  int32_t OverloadsCount() const;
  // The cast arguments of the first overload that matches (the token's own
  // scratch array), or nothing.
  const ValueList* PrepareArguments(int32_t& index, Stack& stack);

 protected:
  BaseFunctionOf() = default;
  // Sizes the scratch arrays from the overload table.
  void Init();
  // The fields stored after the function block.
  virtual void SerializeFields(ISerializer& serializer) = 0;
  // Whether the cast arguments stay after the call (a member function's,
  // which the dot reads after it).
  virtual bool KeepsArguments() const { return false; }
  // Drops the values the scratch arrays hold from the last call.
  void ReleaseArguments() noexcept;

  // The arguments cast to the matched overload; handed to the computation.
  ValueList mArgs;
  // The arguments as popped and dereferenced.
  ValueList mCastArgs;
};

using BaseFunction = BaseFunctionOf<IFunction>;

extern template class BaseFunctionOf<IFunction>;
extern template class BaseFunctionOf<ITypeFunction>;

// A built-in function: a fixed class table, nothing stored of its own.
class BuiltinFunction : public BaseFunction {
 public:
  using BaseFunction::Evaluate;
  const OverloadTable* PossibleOverloads() const override { return &Table(); }

 protected:
  BuiltinFunction() = default;
  virtual const OverloadTable& Table() const = 0;
  void SerializeFields(ISerializer&) override {}
};

#define QUILL_FUNCTION(Name)                                                                          \
  class Name final : public BuiltinFunction {                                                         \
   public:                                                                                            \
    Name() { Init(); }                                                                                \
    using BuiltinFunction::Evaluate;                                                                  \
    Ref<IValue> Evaluate(int32_t overloadId, IExternalContext* externalContext, ValueSpan args) override; \
                                                                                                      \
   protected:                                                                                         \
    const OverloadTable& Table() const override;                                                      \
  };

QUILL_FUNCTION(If)
QUILL_FUNCTION(Max)
QUILL_FUNCTION(Min)
QUILL_FUNCTION(Abs)
QUILL_FUNCTION(Sin)
QUILL_FUNCTION(ASin)
QUILL_FUNCTION(SinH)
QUILL_FUNCTION(Cos)
QUILL_FUNCTION(ACos)
QUILL_FUNCTION(CosH)
QUILL_FUNCTION(Tan)
QUILL_FUNCTION(ATan)
QUILL_FUNCTION(TanH)
QUILL_FUNCTION(Logarifm)
QUILL_FUNCTION(Logarifm10)
QUILL_FUNCTION(LogarifmN)
QUILL_FUNCTION(Exp)
QUILL_FUNCTION(Sqrt)
QUILL_FUNCTION(Sign)

namespace BoolLogic {
QUILL_FUNCTION(Equal)
}  // namespace BoolLogic

// The bit functions number bits from 1 (least significant) to 32; a number
// outside that range selects no bit. A real word is truncated toward zero
// and saturated into 32 unsigned bits (NaN gives 0).
#define QUILL_BIT_FUNCTION(Name, StaticOp)                                                            \
  class Name final : public BuiltinFunction {                                                         \
   public:                                                                                            \
    Name() { Init(); }                                                                                \
    using BuiltinFunction::Evaluate;                                                                  \
    Ref<IValue> Evaluate(int32_t overloadId, IExternalContext* externalContext, ValueSpan args) override; \
    StaticOp                                                                                          \
                                                                                                      \
   protected:                                                                                         \
    const OverloadTable& Table() const override;                                                      \
  };

QUILL_BIT_FUNCTION(IsBit, static bool GetIsBit(uint32_t value, int32_t bit);)
QUILL_BIT_FUNCTION(SetBit, static uint32_t GetSetBit(uint32_t value, int32_t bit);)
QUILL_BIT_FUNCTION(ClearBit, static uint32_t GetClearBit(uint32_t value, int32_t bit);)
QUILL_BIT_FUNCTION(BitsCount, static int32_t GetBitsCount(uint32_t value);)
QUILL_BIT_FUNCTION(GetBitNum, static int32_t BitNum(uint32_t value, int32_t bitNum);)
QUILL_BIT_FUNCTION(ClearBitNum, static uint32_t GetClearBitNum(uint32_t value, int32_t bitNum);)

#undef QUILL_FUNCTION
#undef QUILL_BIT_FUNCTION

// The word of a bit function's real argument.
uint32_t RealToWord(double value);

}  // namespace Quill::Core::CommonOperations
