/*
 * Runs a function call inside an expression. The base template takes the arguments off the value
 * stack, finds the first row of the function's overload table that they all cast to, and passes
 * the cast values with that row's index to the function's own Evaluate. Each function is therefore
 * a table plus code that branches on the index, so the order of a table and the numbers tested
 * below it must change together. The scratch arrays mArgs and mCastArgs also hold the argument
 * count, so Init or a reading Serialize has to size them before the first call.
 */
#include "formula/core/Functions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "core/Exceptions.h"
#include "core/Numeric.h"
#include "formula/core/Casts.h"
#include "formula/core/ISerializer.h"

namespace Quill::Core::CommonOperations {

// ---------------------------------------------------------------------------
// The machinery.

template <class TInterface>
const OverloadTable BaseFunctionOf<TInterface>::mZeroTypes{};

// False tells Serialize that the function's table is fixed, so a stored table is compared with it
// instead of replacing it.
template <class TInterface>
bool BaseFunctionOf<TInterface>::SetPossibleOverloads(OverloadTable) {
  return false;
}

// Drops the slots themselves, not just their values. The argument count becomes 0, so a function
// that takes arguments needs Init again before it is evaluated.
template <class TInterface>
void BaseFunctionOf<TInterface>::Reset() {
  mArgs.clear();
  mCastArgs.clear();
}

template <class TInterface>
int32_t BaseFunctionOf<TInterface>::OverloadsCount() const {
  const OverloadTable* table = PossibleOverloads();
  return table ? static_cast<int32_t>(table->size()) : 0;
}

// Takes the argument count from the table's rows, which have to agree on it: a table of {Int, Int}
// and {Real, Real} gives two slots in each array.
template <class TInterface>
void BaseFunctionOf<TInterface>::Init() {
  const OverloadTable* table = PossibleOverloads();
  if (!table) return;
  size_t m = 0;
  for (const TypeList& overload : *table) {
    // Rows of different lengths leave both arrays as they were.
    if (m != 0 && overload.size() != m) return;
    m = overload.size();
  }
  mArgs.assign(m, Ref<IValue>());
  mCastArgs.assign(m, Ref<IValue>());
}

// Returns null when the stack is too short, when there is no table or when no row fits. The result
// points at the member mArgs, so it holds good only until ReleaseArguments.
template <class TInterface>
const ValueList* BaseFunctionOf<TInterface>::PrepareArguments(int32_t& index, Stack& stack) {
  index = 0;
  const size_t m = mArgs.size();
  // Tested before the first pop, so a stack that is too short is left untouched.
  if (size_t(stack.Count()) < m) return nullptr;
  // The last argument is on top of the stack, so the slots fill from the end: with two arguments
  // the first pop goes to slot 1.
  for (size_t i = m; i-- > 0;) {
    Ref<IValue> popped = stack.Pop();
    IValue* value = Casts::Deref(popped.Get());
    // `popped` ends with this pass of the loop. If Deref led to another value, that value needs a
    // reference of its own in the slot.
    if (value == popped.Get()) mCastArgs[i] = std::move(popped);
    else mCastArgs[i] = Ref<IValue>::Share(value);
  }
  const OverloadTable* table = PossibleOverloads();
  if (!table) return nullptr;
  // The first fitting row wins, so the table's order is the order of preference: in {Int, Int},
  // {Real, Real} the Real row is tried only if some argument does not cast to Int.
  for (size_t i = 0; i < table->size(); ++i) {
    index = static_cast<int32_t>(i);
    const TypeList& overload = (*table)[i];
    if (overload.size() < m) continue;
    bool matched = true;
    for (size_t j = 0; j < m; ++j) {
      // Casts start from mCastArgs, never from mArgs, so a row that fails halfway does not affect
      // the next. If the first argument casts to Int and the second does not, the Int left in
      // mArgs[0] is overwritten when the Real row is tried from the original value.
      Ref<IValue> cast = Casts::Cast(overload[j], mCastArgs[j].Get());
      if (!cast) {
        matched = false;
        break;
      }
      mArgs[j] = std::move(cast);
    }
    if (matched) return &mArgs;
  }
  return nullptr;
}

// Empties the slots but keeps their number, which PrepareArguments reads as the argument count. A
// function whose KeepsArguments is true holds its cast arguments beyond the call.
template <class TInterface>
void BaseFunctionOf<TInterface>::ReleaseArguments() noexcept {
  for (Ref<IValue>& value : mCastArgs) value.Reset();
  if (KeepsArguments()) return;
  for (Ref<IValue>& value : mArgs) value.Reset();
}

template <class TInterface>
Ref<IValue> BaseFunctionOf<TInterface>::Evaluate(ExpressionContext&, Stack& stack, IExternalContext* externalContext) {
  // The scratch arrays give their values back when the call is over (also
  // when it fails): one compiler's function token serves every expression
  // it builds and must not keep their values alive.
  struct Release {
    BaseFunctionOf& function;
    ~Release() { function.ReleaseArguments(); }
  } release{*this};
  int32_t overloadId = 0;
  const ValueList* args = PrepareArguments(overloadId, stack);
  // A call that fits no overload gives NaV rather than an exception; its arguments are already off
  // the stack by then.
  if (!args) return Values::NaVRef();
  // The returned reference is made before `release` is destroyed, which lets If hand back one of
  // its own arguments.
  return Evaluate(overloadId, externalContext, ValueSpan(*args));
}

// The block is the overload count k, the argument count m, k * m type references row by row, then
// the function's own fields. Reading and writing must keep the same order.
template <class TInterface>
void BaseFunctionOf<TInterface>::Serialize(ISerializer& serializer) {
  if (serializer.IsWriter()) {
    const OverloadTable* table = PossibleOverloads();
    int32_t k = table ? static_cast<int32_t>(table->size()) : 0;
    int32_t m = ArgsNumber();
    serializer.Add(k);
    serializer.Add(m);
    for (int32_t i = 0; i < k; ++i) {
      const TypeList& overload = (*table)[size_t(i)];
      for (int32_t j = 0; j < m; ++j) {
        // A row shorter than m is filled up with null types, so the block has k * m references
        // whatever the rows' lengths.
        IType* type = size_t(j) < overload.size() ? overload[size_t(j)] : nullptr;
        serializer.AddType(type);
      }
    }
    SerializeFields(serializer);
    return;
  }
  int32_t k = 0;
  int32_t m = 0;
  serializer.Add(k);
  serializer.Add(m);
  // Stored data is checked before anything is made for it: every argument
  // comes from an earlier token, and every type reference takes 4 bytes.
  // A function has at most as many overloads as its own table (an outside
  // or member function exactly one).
  const int32_t maxOverloads = std::max(OverloadsCount(), 1);
  // The product is taken in 64 bits and only after k has been bounded, so it cannot wrap. Two
  // overloads of two arguments need 2 * 2 * 4 = 16 bytes.
  if (k < 0 || k > maxOverloads || m < 0 || m > serializer.TokensBefore() ||
      int64_t(k) * m * 4 > serializer.BytesLeft()) {
    throw Shared::InvalidDataException("Function block of " + std::to_string(k) + " x " + std::to_string(m) +
                                       " types exceeds the data");
  }
  OverloadTable table(static_cast<size_t>(k));
  for (TypeList& overload : table) {
    overload.resize(size_t(m));
    for (IType*& type : overload) serializer.AddType(type);
  }
  const OverloadTable* own = PossibleOverloads();
  if (!SetPossibleOverloads(table)) {
    // A built-in function computes with its own table: stored data that
    // does not repeat it would let it read arguments it does not have.
    if (!own || *own != table) {
      throw Shared::InvalidDataException("Stored overloads of a built-in function differ from its own");
    }
  }
  // Sizes the scratch arrays as Init would, from the stored count.
  mArgs.assign(size_t(m), Ref<IValue>());
  mCastArgs.assign(size_t(m), Ref<IValue>());
  SerializeFields(serializer);
}

// The template's bodies are in a source file, so another interface type needs its own line here or
// its users will not link.
template class BaseFunctionOf<IFunction>;
template class BaseFunctionOf<ITypeFunction>;

// ---------------------------------------------------------------------------
// Plain arguments.

namespace {

// Yields 0 if ToInt leaves `v` alone; the cast's outcome is not reported, as the chosen overload
// has already cast the argument.
int32_t IntArg(ValueSpan args, size_t i) {
  int32_t v = 0;
  Casts::ToInt(args[i].Get(), v);
  return v;
}
double RealArg(ValueSpan args, size_t i) {
  double v = 0;
  Casts::ToReal(args[i].Get(), v);
  return v;
}
bool BoolArg(ValueSpan args, size_t i) {
  bool v = false;
  Casts::ToBool(args[i].Get(), v);
  return v;
}
// The string is borrowed, not owned by the caller, and the pointer can be null.
const std::string* StringArg(ValueSpan args, size_t i) {
  const std::string* v = nullptr;
  Casts::ToString(args[i].Get(), v);
  return v;
}

// The word of a bit function's first argument by its overload.
uint32_t WordArg(int32_t overloadId, ValueSpan args) {
  // Overload 0 keeps the bit pattern, so the Int -1 becomes 4294967295. Overload 1 converts by
  // value, so the Real -1.0 becomes 0.
  return overloadId == 0 ? static_cast<uint32_t>(IntArg(args, 0)) : RealToWord(RealArg(args, 0));
}

// These tables are built on the first call, not during static initialization, and the reference
// stays good for later calls.
const OverloadTable& RealTable() {
  static const OverloadTable mOverloads = {{Types::Real}};
  return mOverloads;
}
const OverloadTable& IntOrRealTable() {
  static const OverloadTable mOverloads = {{Types::Int}, {Types::Real}};
  return mOverloads;
}
const OverloadTable& IntsOrRealsTable() {
  static const OverloadTable mOverloads = {{Types::Int, Types::Int}, {Types::Real, Types::Real}};
  return mOverloads;
}
// The bit number is Int in both rows, so a second argument that does not cast to Int fits neither
// and the call gives NaV.
const OverloadTable& WordAndBitTable() {
  static const OverloadTable mOverloads = {{Types::Int, Types::Int}, {Types::Real, Types::Int}};
  return mOverloads;
}

}  // namespace

uint32_t RealToWord(double value) {
  // Written as a negated test so that NaN, for which every comparison is false, also gives 0.
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(value);
}

// ---------------------------------------------------------------------------
// The built-in functions.

const OverloadTable& If::Table() const {
  static const OverloadTable mOverloads = {{Types::Bool, Types::Any, Types::Any}};
  return mOverloads;
}
// Both branches arrive as finished values; this only picks one, and returns it uncast by any
// common type.
Ref<IValue> If::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId != 0) return Values::NaVRef();
  return BoolArg(args, 0) ? args[1] : args[2];
}

namespace BoolLogic {
// Bool comes first, so a pair that casts to Bool is compared as Bool even if a later row would fit
// too.
const OverloadTable& Equal::Table() const {
  static const OverloadTable mOverloads = {
      {Types::Bool, Types::Bool}, {Types::Int, Types::Int}, {Types::Real, Types::Real}, {Types::String, Types::String}};
  return mOverloads;
}
Ref<IValue> Equal::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  switch (overloadId) {
    case 0:
      return Values::Bool(BoolArg(args, 0) == BoolArg(args, 1));
    case 1:
      return Values::Bool(IntArg(args, 0) == IntArg(args, 1));
    case 2:
      // The floating-point "=": NaN equals nothing.
      return Values::Bool(RealArg(args, 0) == RealArg(args, 1));
    case 3: {
      const std::string* a = StringArg(args, 0);
      const std::string* b = StringArg(args, 1);
      // With a null on either side the pointers are compared: two nulls are equal, while a null
      // and an empty string are not.
      return Values::Bool(a && b ? *a == *b : a == b);
    }
    default:
      return Values::NaVRef();
  }
}
}  // namespace BoolLogic

const OverloadTable& Max::Table() const { return IntsOrRealsTable(); }
Ref<IValue> Max::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId == 0) {
    const int32_t a = IntArg(args, 0);
    const int32_t b = IntArg(args, 1);
    return Values::Int(a > b ? a : b);
  }
  if (overloadId == 1) {
    const double x = RealArg(args, 0);
    const double y = RealArg(args, 1);
    // NaN on either side gives NaN: a NaN x is caught by isnan, and a NaN y makes x > y false, so
    // y is returned.
    return Values::Real(x > y || std::isnan(x) ? x : y);
  }
  return Values::NaVRef();
}

const OverloadTable& Min::Table() const { return IntsOrRealsTable(); }
Ref<IValue> Min::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId == 0) {
    const int32_t a = IntArg(args, 0);
    const int32_t b = IntArg(args, 1);
    return Values::Int(a < b ? a : b);
  }
  if (overloadId == 1) {
    const double x = RealArg(args, 0);
    const double y = RealArg(args, 1);
    // The same holds here: for 3 and NaN the comparison is false and x is not NaN, so the result
    // is y, the NaN.
    return Values::Real(x < y || std::isnan(x) ? x : y);
  }
  return Values::NaVRef();
}

const OverloadTable& Abs::Table() const { return IntOrRealTable(); }
Ref<IValue> Abs::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId == 0) {
    const int32_t a = IntArg(args, 0);
    // -2147483648 has no positive counterpart in int32_t and a plain minus would overflow, hence
    // WrapNeg.
    return Values::Int(a < 0 ? Shared::Numeric::WrapNeg(a) : a);
  }
  if (overloadId == 1) return Values::Real(std::fabs(RealArg(args, 0)));
  return Values::NaVRef();
}

// `expr` is pasted into the body and must be written in terms of the local `x`.
#define QUILL_REAL_FUNCTION(Name, expr)                                             \
  const OverloadTable& Name::Table() const { return RealTable(); }                  \
  Ref<IValue> Name::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) { \
    if (overloadId != 0) return Values::NaVRef();                                   \
    const double x = RealArg(args, 0);                                              \
    return Values::Real(expr);                                                      \
  }

// Arguments outside a function's domain are not turned into NaV: the library's result is passed on
// as a Real, such as NaN for the square root of -1.
QUILL_REAL_FUNCTION(Sin, std::sin(x))
QUILL_REAL_FUNCTION(ASin, std::asin(x))
QUILL_REAL_FUNCTION(SinH, std::sinh(x))
QUILL_REAL_FUNCTION(Cos, std::cos(x))
QUILL_REAL_FUNCTION(ACos, std::acos(x))
QUILL_REAL_FUNCTION(CosH, std::cosh(x))
QUILL_REAL_FUNCTION(Tan, std::tan(x))
QUILL_REAL_FUNCTION(ATan, std::atan(x))
QUILL_REAL_FUNCTION(TanH, std::tanh(x))
QUILL_REAL_FUNCTION(Logarifm, std::log(x))
QUILL_REAL_FUNCTION(Logarifm10, std::log10(x))
QUILL_REAL_FUNCTION(Exp, std::exp(x))
QUILL_REAL_FUNCTION(Sqrt, std::sqrt(x))

#undef QUILL_REAL_FUNCTION

const OverloadTable& LogarifmN::Table() const {
  static const OverloadTable mOverloads = {{Types::Real, Types::Real}};
  return mOverloads;
}
// The first argument is the number, the second the base: 8 and 2 give log(8) / log(2), about 3.
Ref<IValue> LogarifmN::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId != 0) return Values::NaVRef();
  const double x = RealArg(args, 0);
  const double b = RealArg(args, 1);
  // NaN arguments go first and come back as they are, the number before the base.
  if (std::isnan(x)) return Values::Real(x);
  if (std::isnan(b)) return Values::Real(b);
  // log(1) is 0, so the division below would give an infinity for most numbers instead of NaN.
  if (b == 1.0) return Values::Real(std::numeric_limits<double>::quiet_NaN());
  // The log of such a base is infinite, and the division would give a zero for a number like 8.
  // The number 1 is let through, and its result is a zero.
  if (x != 1.0 && (b == 0.0 || b == std::numeric_limits<double>::infinity())) {
    return Values::Real(std::numeric_limits<double>::quiet_NaN());
  }
  return Values::Real(std::log(x) / std::log(b));
}

const OverloadTable& Sign::Table() const { return IntOrRealTable(); }
// The result is Real for both overloads, so the Int -5 gives -1.0.
Ref<IValue> Sign::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId == 0) {
    const int32_t a = IntArg(args, 0);
    return Values::Real(a < 0 ? -1.0 : a > 0 ? 1.0 : 0.0);
  }
  if (overloadId == 1) {
    const double x = RealArg(args, 0);
    // Without this test NaN would fail both comparisons below and come out as 0.0.
    if (std::isnan(x)) throw Shared::InvalidOperationException("Function does not accept floating point Not-a-Number values.");
    return Values::Real(x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0);
  }
  return Values::NaVRef();
}

// ---------------------------------------------------------------------------
// Bits.

bool IsBit::GetIsBit(uint32_t value, int32_t bit) { return bit >= 1 && bit <= 32 && ((value >> (bit - 1)) & 1u) != 0; }
// Bits are numbered from 1, the lowest, to 32. The range test also keeps the shift within 0 to 31,
// beyond which it is undefined. Bit 3 of 0 gives 4; a number out of range leaves the value as it
// is.
uint32_t SetBit::GetSetBit(uint32_t value, int32_t bit) {
  return bit >= 1 && bit <= 32 ? value | (1u << (bit - 1)) : value;
}
uint32_t ClearBit::GetClearBit(uint32_t value, int32_t bit) {
  return bit >= 1 && bit <= 32 ? value & ~(1u << (bit - 1)) : value;
}
int32_t BitsCount::GetBitsCount(uint32_t value) { return std::popcount(value); }
// Finds the position of the bitNum-th set bit, counting from the lowest. For 10 (binary 1010) the
// second set bit is at position 4; asking for the third gives 0, which is never a position.
int32_t GetBitNum::BitNum(uint32_t value, int32_t bitNum) {
  if (bitNum < 1 || bitNum > 32) return 0;
  int32_t seen = 0;
  for (int32_t bit = 1; bit <= 32; ++bit) {
    // `seen` grows only on set bits, because && skips the increment for the others.
    if (((value >> (bit - 1)) & 1u) != 0 && ++seen == bitNum) return bit;
  }
  return 0;
}
// Clears the bit that BitNum finds: 10 with 2 loses bit 4 and becomes 2. With no such bit the
// value is unchanged.
uint32_t ClearBitNum::GetClearBitNum(uint32_t value, int32_t bitNum) {
  const int32_t bit = GetBitNum::BitNum(value, bitNum);
  return bit == 0 ? value : ClearBit::GetClearBit(value, bit);
}

const OverloadTable& IsBit::Table() const { return WordAndBitTable(); }
Ref<IValue> IsBit::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  // WordArg reads every index other than 0 as Real, so unknown indexes are turned away before it
  // is called.
  if (overloadId != 0 && overloadId != 1) return Values::NaVRef();
  return Values::Bool(GetIsBit(WordArg(overloadId, args), IntArg(args, 1)));
}

const OverloadTable& SetBit::Table() const { return WordAndBitTable(); }
Ref<IValue> SetBit::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId != 0 && overloadId != 1) return Values::NaVRef();
  // The word goes back as a signed Int even if it came from a Real, so setting bit 32 of 0 gives
  // -2147483648.
  return Values::Int(static_cast<int32_t>(GetSetBit(WordArg(overloadId, args), IntArg(args, 1))));
}

const OverloadTable& ClearBit::Table() const { return WordAndBitTable(); }
Ref<IValue> ClearBit::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId != 0 && overloadId != 1) return Values::NaVRef();
  return Values::Int(static_cast<int32_t>(GetClearBit(WordArg(overloadId, args), IntArg(args, 1))));
}

const OverloadTable& BitsCount::Table() const { return IntOrRealTable(); }
Ref<IValue> BitsCount::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId != 0 && overloadId != 1) return Values::NaVRef();
  // Through overload 0 the Int -1 counts 32 bits; through overload 1 a negative Real has become 0
  // and counts none.
  return Values::Int(GetBitsCount(WordArg(overloadId, args)));
}

const OverloadTable& GetBitNum::Table() const { return WordAndBitTable(); }
Ref<IValue> GetBitNum::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId != 0 && overloadId != 1) return Values::NaVRef();
  return Values::Int(BitNum(WordArg(overloadId, args), IntArg(args, 1)));
}

const OverloadTable& ClearBitNum::Table() const { return WordAndBitTable(); }
Ref<IValue> ClearBitNum::Evaluate(int32_t overloadId, IExternalContext*, ValueSpan args) {
  if (overloadId != 0 && overloadId != 1) return Values::NaVRef();
  return Values::Int(static_cast<int32_t>(GetClearBitNum(WordArg(overloadId, args), IntArg(args, 1))));
}

}  // namespace Quill::Core::CommonOperations
