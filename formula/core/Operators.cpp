/*
 * Computes the unary, binary, comparison and Boolean operators and assignment over operands popped
 * from the stack. Operands are dereferenced and matched against overloads in a fixed order; the
 * first that fits decides the computation, and no match gives NaV. The general route casts along
 * PossibleOverloads and calls Evaluate with the overload's index, while the built-in operators
 * override EvaluateOperand or EvaluateOperands to convert directly, so both have to try the types
 * in the same order. The popped references travel beside the dereferenced pointers because they
 * keep the operands alive and let a numeric result reuse one.
 */
#include "formula/core/Operators.h"

#include <cmath>
#include <string>

#include "core/Numeric.h"
#include "core/diag/Diagnostics.h"
#include "formula/core/Casts.h"
#include "log/Log.h"

namespace Quill::Core::CommonOperations {

namespace {

using Casts::ToBool;
using Casts::ToInt;
using Casts::ToReal;
using Casts::ToString;

// A result may take over an operand that nothing else holds: nobody can
// tell the difference, and the evaluation allocates less.
Ref<IValue> IntResult(Ref<IValue>& a, Ref<IValue>& b, int32_t v) {
  // The tag is read from the popped value, not the dereferenced one, so a variable (tag Var) never
  // has its content overwritten. A constant's value is also held by its token, which keeps its
  // count above 1 and protects it too. The result v was computed before this call, so rewriting an
  // operand cannot disturb the inputs.
  if (a->ObjectTag() == RefObject::Tag::Int && a->RefCount() == 1) {
    static_cast<IntValue*>(a.Get())->Refresh(v);
    return std::move(a);
  }
  // The right operand gets its chance when the left one is shared or is not an Int.
  if (b->ObjectTag() == RefObject::Tag::Int && b->RefCount() == 1) {
    static_cast<IntValue*>(b.Get())->Refresh(v);
    return std::move(b);
  }
  return Values::Int(v);
}

// The same rule for reals. With an Int 2 on the left and an unshared Real 0.5 on the right, a sum
// of 2.5 is written into the right operand, since the left has the wrong tag.
Ref<IValue> RealResult(Ref<IValue>& a, Ref<IValue>& b, double v) {
  if (a->ObjectTag() == RefObject::Tag::Real && a->RefCount() == 1) {
    static_cast<RealValue*>(a.Get())->Refresh(v);
    return std::move(a);
  }
  if (b->ObjectTag() == RefObject::Tag::Real && b->RefCount() == 1) {
    static_cast<RealValue*>(b.Get())->Refresh(v);
    return std::move(b);
  }
  return Values::Real(v);
}

// The form for one operand. Negating a variable that holds 5 pops a value tagged Var, so a new Int
// of -5 is made and the variable keeps its 5.
Ref<IValue> IntResult(Ref<IValue>& a, int32_t v) {
  if (a->ObjectTag() == RefObject::Tag::Int && a->RefCount() == 1) {
    static_cast<IntValue*>(a.Get())->Refresh(v);
    return std::move(a);
  }
  return Values::Int(v);
}

Ref<IValue> RealResult(Ref<IValue>& a, double v) {
  if (a->ObjectTag() == RefObject::Tag::Real && a->RefCount() == 1) {
    static_cast<RealValue*>(a.Get())->Refresh(v);
    return std::move(a);
  }
  return Values::Real(v);
}

// The two numeric overloads (Int, Int) then (Real, Real).
template <class IntF, class RealF>
Ref<IValue> Numeric(Ref<IValue>& left, IValue* v1, Ref<IValue>& right, IValue* v2, IntF onInt, RealF onReal) {
  // Both sides must convert to the same type. When just one converts to int, that half is dropped
  // and both are converted afresh, so a mixed pair is computed entirely in doubles.
  int32_t a = 0;
  int32_t b = 0;
  if (ToInt(v1, a) && ToInt(v2, b)) return IntResult(left, right, onInt(a, b));
  double x = 0;
  double y = 0;
  if (ToReal(v1, x) && ToReal(v2, y)) return RealResult(left, right, onReal(x, y));
  return Values::NaVRef();
}

// Follows the order of Numeric, but takes no popped references: the result is a Bool, so no Int or
// Real operand could be reused for it.
template <class IntF, class RealF>
Ref<IValue> Compare(IValue* v1, IValue* v2, IntF onInt, RealF onReal) {
  int32_t a = 0;
  int32_t b = 0;
  if (ToInt(v1, a) && ToInt(v2, b)) return Values::Bool(onInt(a, b));
  double x = 0;
  double y = 0;
  if (ToReal(v1, x) && ToReal(v2, y)) return Values::Bool(onReal(x, y));
  return Values::NaVRef();
}

// NaN counts as equal to NaN here, unlike with the plain == operator, so a real always equals
// itself.
bool SameReal(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

// An absent string equals only another absent one: once either pointer is null, comparing the
// pointers is true just when both are.
bool SameString(const std::string* x, const std::string* y) {
  if (!x || !y) return x == y;
  return *x == *y;
}

// Equality over the four overloads, by the plain values of the matched one;
// nothing when no overload matches.
std::optional<bool> Equality(IValue* v1, IValue* v2) {
  // The tries below must stay in the order of EqualityOverloads, because the first type to which
  // both sides convert decides how they are compared.
  bool p = false;
  bool q = false;
  if (ToBool(v1, p) && ToBool(v2, q)) return p == q;
  int32_t a = 0;
  int32_t b = 0;
  if (ToInt(v1, a) && ToInt(v2, b)) return a == b;
  double x = 0;
  double y = 0;
  if (ToReal(v1, x) && ToReal(v2, y)) return SameReal(x, y);
  const std::string* s = nullptr;
  const std::string* t = nullptr;
  if (ToString(v1, s) && ToString(v2, t)) return SameString(s, t);
  return std::nullopt;
}

// The position in the list is the overload id that the Evaluate methods test: 0 for Int, 1 for
// Real. Reordering the entries would send values to the wrong branch. As a local static, the list
// reads the Types pointers on the first call, not during program start-up.
const TypeList& IntRealTypes() {
  static const TypeList mOverloads = {Types::Int, Types::Real};
  return mOverloads;
}

const OverloadTable& NumericOverloads() {
  static const OverloadTable mOverloads = {{Types::Int, Types::Int}, {Types::Real, Types::Real}};
  return mOverloads;
}

const OverloadTable& EqualityOverloads() {
  static const OverloadTable mOverloads = {
      {Types::Bool, Types::Bool}, {Types::Int, Types::Int}, {Types::Real, Types::Real}, {Types::String, Types::String}};
  return mOverloads;
}

// The conversion's success is ignored in this and the next three helpers, so they are meant for
// values already cast to the matched overload.
int32_t PlainInt(IValue* v) {
  int32_t a = 0;
  ToInt(v, a);
  return a;
}
double PlainReal(IValue* v) {
  double x = 0;
  ToReal(v, x);
  return x;
}
bool PlainBool(IValue* v) {
  bool b = false;
  ToBool(v, b);
  return b;
}
const std::string* PlainString(IValue* v) {
  const std::string* s = nullptr;
  ToString(v, s);
  return s;
}

// An absent string adds nothing, and two absent ones still give a present, empty result. The
// length in bytes is checked before any text is allocated; a result of exactly MaxResultLength is
// accepted.
Ref<IValue> Concatenate(const std::string* x, const std::string* y) {
  const size_t length = (x ? x->size() : 0) + (y ? y->size() : 0);
  if (length > StringType::MaxResultLength) {
    Shared::Log::e("String result of {0} bytes is longer than {1}", length, StringType::MaxResultLength);
    return Values::NaVRef();
  }
  std::string text;
  text.reserve(length);
  if (x) text += *x;
  if (y) text += *y;
  return Values::String(std::move(text));
}

}  // namespace

// A zero divisor gives quotient 0 and remainder a, so a == q * b + r still holds: 7 by 0 gives 0
// and 7, and 0 * 0 + 7 is 7. The helpers replace the plain / and % because INT32_MIN / -1 is
// undefined in C++.
int32_t IntegerQuotient(int32_t a, int32_t b) { return b == 0 ? 0 : Shared::Numeric::WrapDiv(a, b); }
int32_t IntegerRemainder(int32_t a, int32_t b) { return b == 0 ? a : Shared::Numeric::WrapRem(a, b); }

int32_t IntegerPower(int32_t a, int32_t b) {
  const double p = std::pow(double(a), double(b)) + 0.00001;
  if (std::isnan(p)) return 0;
  // Clamped while still a double, as the result may lie far outside 32 bits. 2 to the power 31 is
  // 2147483648 and gives INT32_MAX, as does 0 to the power -1, which is infinity. A fraction is
  // cut off: 2 to the power -1 gives 0.
  if (p >= 2147483647.0) return INT32_MAX;
  if (p <= -2147483648.0) return INT32_MIN;
  return Shared::Numeric::TruncToInt32(p);
}

// The token-level evaluation of a built-in binary operator: its own
// computation called directly.
#define QUILL_DIRECT_EVALUATE(Name)                                                          \
  Ref<IValue> Name::Evaluate(ExpressionContext&, Stack& stack, IExternalContext*) {          \
    Ref<IValue> left;                                                                        \
    Ref<IValue> right;                                                                       \
    if (!PopOperands(stack, left, right)) return Values::NaVRef();                           \
    return Name::EvaluateOperands(left, Casts::Deref(left.Get()), right, Casts::Deref(right.Get())); \
  }

// ---------------------------------------------------------------------------

Ref<IValue> BaseUnaryOp::Evaluate(ExpressionContext&, Stack& stack, IExternalContext*) {
  // The local reference keeps the popped object alive while the raw dereferenced pointer is in
  // use.
  Ref<IValue> value = stack.Pop();
  DBG::Diagnostics::Assert(bool(value), "Empty stack detected");
  // Tested again after the assertion so that evaluation still ends in NaV if Assert returns.
  if (!value) return Values::NaVRef();
  return EvaluateOperand(value, Casts::Deref(value.Get()));
}

Ref<IValue> BaseUnaryOp::EvaluateOperand(Ref<IValue>&, IValue* value) {
  const TypeList& overloads = PossibleOverloads();
  // The index of the first successful cast becomes the overload id. The cast value lives only
  // until Evaluate returns, so an implementation that gives back its argument must take a
  // reference of its own, as SumUOp does with Share.
  for (size_t i = 0; i < overloads.size(); ++i) {
    const Ref<IValue> cast = Casts::Cast(overloads[i], value);
    if (cast) return Evaluate(int32_t(i), cast.Get());
  }
  return Values::NaVRef();
}

Ref<IValue> BaseBinaryOp::Evaluate(ExpressionContext&, Stack& stack, IExternalContext*) {
  Ref<IValue> left;
  Ref<IValue> right;
  if (!PopOperands(stack, left, right)) return Values::NaVRef();
  return EvaluateOperands(left, Casts::Deref(left.Get()), right, Casts::Deref(right.Get()));
}

Ref<IValue> BaseBinaryOp::EvaluateOperands(Ref<IValue>&, IValue* value1, Ref<IValue>&, IValue* value2) {
  const OverloadTable& overloads = PossibleOverloads();
  for (size_t i = 0; i < overloads.size(); ++i) {
    // Both casts have to succeed within one row; a success in one row is not combined with one
    // from another. Each row must hold at least two types, since both are indexed without a check.
    const Ref<IValue> cast1 = Casts::Cast(overloads[i][0], value1);
    const Ref<IValue> cast2 = Casts::Cast(overloads[i][1], value2);
    if (cast1 && cast2) return Evaluate(int32_t(i), cast1.Get(), cast2.Get());
  }
  return Values::NaVRef();
}

// ---------------------------------------------------------------------------

namespace BoolLogic {

// The qualified call inside the macro skips virtual dispatch. Both operands are already on the
// stack by then, so a false left side does not spare the evaluation of the right one.
QUILL_DIRECT_EVALUATE(And)
QUILL_DIRECT_EVALUATE(Or)

const TypeList& Not::PossibleOverloads() const {
  static const TypeList mPossibleOverloads = {Types::Bool};
  return mPossibleOverloads;
}
Ref<IValue> Not::Evaluate(int32_t overloadId, IValue* value) {
  // The general route casts to Bool beforehand, but this method can also be called directly, so it
  // checks the id and type itself.
  if (overloadId != 0 || !Types::Bool->CompareType(value->Type())) return Values::NaVRef();
  return Values::Bool(!PlainBool(value));
}
Ref<IValue> Not::EvaluateOperand(Ref<IValue>&, IValue* value) {
  bool b = false;
  return ToBool(value, b) ? Values::Bool(!b) : Values::NaVRef();
}

const OverloadTable& BaseBoolBinaryOp::PossibleOverloads() const {
  static const OverloadTable mOverloads = {{Types::Bool, Types::Bool}};
  return mOverloads;
}

Ref<IValue> And::Evaluate(int32_t overloadId, IValue* value1, IValue* value2) {
  if (overloadId != 0 || !Types::Bool->CompareType(value1->Type()) || !Types::Bool->CompareType(value2->Type())) {
    return Values::NaVRef();
  }
  // The second value is not read when the first is false, yet its type was checked above: a second
  // operand that is not Bool gives NaV whatever the first holds.
  return PlainBool(value1) ? Values::Bool(PlainBool(value2)) : Values::Bool(false);
}
Ref<IValue> And::EvaluateOperands(Ref<IValue>&, IValue* value1, Ref<IValue>&, IValue* value2) {
  bool l = false;
  bool r = false;
  // Both conversions come before the logic, so false combined with an operand that has no Bool
  // form is NaV, not false.
  if (!ToBool(value1, l) || !ToBool(value2, r)) return Values::NaVRef();
  return Values::Bool(l && r);
}

Ref<IValue> Or::Evaluate(int32_t overloadId, IValue* value1, IValue* value2) {
  if (overloadId != 0 || !Types::Bool->CompareType(value1->Type()) || !Types::Bool->CompareType(value2->Type())) {
    return Values::NaVRef();
  }
  return PlainBool(value1) ? Values::Bool(true) : Values::Bool(PlainBool(value2));
}
Ref<IValue> Or::EvaluateOperands(Ref<IValue>&, IValue* value1, Ref<IValue>&, IValue* value2) {
  bool l = false;
  bool r = false;
  // As with And, a true left side does not hide a right side that fails to convert; the result is
  // then NaV.
  if (!ToBool(value1, l) || !ToBool(value2, r)) return Values::NaVRef();
  return Values::Bool(l || r);
}

}  // namespace BoolLogic

// ---------------------------------------------------------------------------

const TypeList& SumUOp::PossibleOverloads() const { return IntRealTypes(); }
Ref<IValue> SumUOp::Evaluate(int32_t overloadId, IValue* value) {
  if (overloadId == 0 || overloadId == 1) return Ref<IValue>::Share(value);
  return Values::NaVRef();
}
// Plus hands back the dereferenced object itself, so for a variable the result is the held value
// and can no longer serve as an assignment target. The extra reference also keeps a later operator
// from rewriting that value in place. A Bool becomes Int 1 or 0, and other tags take the general
// overload route.
Ref<IValue> SumUOp::EvaluateOperand(Ref<IValue>& popped, IValue* value) {
  switch (value->ObjectTag()) {
    case RefObject::Tag::Int:
    case RefObject::Tag::Real:
      return Ref<IValue>::Share(value);
    case RefObject::Tag::Bool:
      return Values::Int(static_cast<BoolValue*>(value)->Get() ? 1 : 0);
    default:
      return BaseUnaryOp::EvaluateOperand(popped, value);
  }
}

const TypeList& SubUOp::PossibleOverloads() const { return IntRealTypes(); }
Ref<IValue> SubUOp::Evaluate(int32_t overloadId, IValue* value) {
  if (overloadId == 0) return Values::Int(Shared::Numeric::WrapNeg(PlainInt(value)));
  if (overloadId == 1) return Values::Real(-PlainReal(value));
  return Values::NaVRef();
}
Ref<IValue> SubUOp::EvaluateOperand(Ref<IValue>& popped, IValue* value) {
  int32_t a = 0;
  // WrapNeg stands in for the unary minus because negating INT32_MIN overflows, which is undefined
  // for signed integers.
  if (ToInt(value, a)) return IntResult(popped, Shared::Numeric::WrapNeg(a));
  double x = 0;
  if (ToReal(value, x)) return RealResult(popped, -x);
  return Values::NaVRef();
}

// ---------------------------------------------------------------------------

Ref<IValue> AssignOp::Evaluate(ExpressionContext& context, Stack& stack, IExternalContext*) {
  Ref<IValue> target;
  Ref<IValue> value;
  if (!PopOperands(stack, target, value)) return Values::NaVRef();
  // Only the right side is dereferenced. The target must stay the variable itself, as its held
  // value would offer nothing to assign to.
  IValue* assigned = Casts::Deref(value.Get());
  if (target->ObjectTag() != RefObject::Tag::Var) {
    Shared::Log::e("Assignment to '{0}'", target->ToString());
    return Values::NaVRef();
  }
  // A count of 1 means only the popped reference holds the variable, so no value can contain it
  // and the search is skipped. That is the usual case for a named variable, whose token makes a
  // new variable value at each evaluation.
  auto* variable = static_cast<VarValue*>(target.Get());
  // A variable held elsewhere (an element reached through "At") must not
  // come to hold a value that holds it: that value would contain itself.
  if (variable->RefCount() > 1 && Reaches(assigned, variable)) {
    Shared::Log::e("Assignment to '{0}' would make a value contain itself", variable->Box().Name);
    return Values::NaVRef();
  }
  variable->SetVar(assigned, context);
  // The result is the assigned value, not the variable, so in a = (b = 5) the outer assignment
  // receives 5.
  return Ref<IValue>::Share(assigned);
}

// ---------------------------------------------------------------------------

QUILL_DIRECT_EVALUATE(EqualOp)
QUILL_DIRECT_EVALUATE(UnequalOp)
QUILL_DIRECT_EVALUATE(GreaterOp)
QUILL_DIRECT_EVALUATE(LessOp)
QUILL_DIRECT_EVALUATE(GreaterOrEqualOp)
QUILL_DIRECT_EVALUATE(LessOrEqualOp)
QUILL_DIRECT_EVALUATE(SumOp)
QUILL_DIRECT_EVALUATE(SubOp)
QUILL_DIRECT_EVALUATE(MultOp)
QUILL_DIRECT_EVALUATE(DivOp)
QUILL_DIRECT_EVALUATE(DivModulusOp)
QUILL_DIRECT_EVALUATE(PowerOp)

const OverloadTable& EqualOp::PossibleOverloads() const { return EqualityOverloads(); }
// On this route values of different types are simply unequal. The operand route below instead
// converts both to a common type and gives NaV when there is none.
Ref<IValue> EqualOp::Evaluate(int32_t, IValue* value1, IValue* value2) {
  if (!value1->Type()->CompareType(value2->Type())) return Values::Bool(false);
  return Values::Bool(value1->Value() == value2->Value());
}
Ref<IValue> EqualOp::EvaluateOperands(Ref<IValue>&, IValue* value1, Ref<IValue>&, IValue* value2) {
  const std::optional<bool> same = Equality(value1, value2);
  return same ? Values::Bool(*same) : Values::NaVRef();
}

const OverloadTable& UnequalOp::PossibleOverloads() const { return EqualityOverloads(); }
Ref<IValue> UnequalOp::Evaluate(int32_t, IValue* value1, IValue* value2) {
  if (!value1->Type()->CompareType(value2->Type())) return Values::Bool(true);
  return Values::Bool(!(value1->Value() == value2->Value()));
}
Ref<IValue> UnequalOp::EvaluateOperands(Ref<IValue>&, IValue* value1, Ref<IValue>&, IValue* value2) {
  // An empty result stays NaV and is not negated, so operands that cannot be compared are not
  // reported as unequal. Two NaN reals count as the same, which makes this operator false for
  // them.
  const std::optional<bool> same = Equality(value1, value2);
  return same ? Values::Bool(!*same) : Values::NaVRef();
}

// One operator symbol fills the int and real branches of both routes, so they cannot drift apart.
#define QUILL_COMPARISON(Name, op)                                                                    \
  const OverloadTable& Name::PossibleOverloads() const { return NumericOverloads(); }                 \
  Ref<IValue> Name::Evaluate(int32_t overloadId, IValue* value1, IValue* value2) {                    \
    if (overloadId == 0) return Values::Bool(PlainInt(value1) op PlainInt(value2));                   \
    if (overloadId == 1) return Values::Bool(PlainReal(value1) op PlainReal(value2));                 \
    return Values::NaVRef();                                                                          \
  }                                                                                                   \
  Ref<IValue> Name::EvaluateOperands(Ref<IValue>&, IValue* value1, Ref<IValue>&, IValue* value2) {    \
    return Compare(                                                                                   \
        value1, value2, [](int32_t a, int32_t b) { return a op b; }, [](double x, double y) { return x op y; }); \
  }

// When either real is NaN all four comparisons are false, so >= is not the negation of <.
QUILL_COMPARISON(GreaterOp, >)
QUILL_COMPARISON(LessOp, <)
QUILL_COMPARISON(GreaterOrEqualOp, >=)
QUILL_COMPARISON(LessOrEqualOp, <=)

#undef QUILL_COMPARISON

#define QUILL_ARITHMETIC(Name, intExpr, realExpr)                                                                 \
  const OverloadTable& Name::PossibleOverloads() const { return NumericOverloads(); }                             \
  Ref<IValue> Name::Evaluate(int32_t overloadId, IValue* value1, IValue* value2) {                                \
    if (overloadId == 0) {                                                                                        \
      const int32_t a = PlainInt(value1);                                                                         \
      const int32_t b = PlainInt(value2);                                                                         \
      return Values::Int(intExpr);                                                                                \
    }                                                                                                             \
    if (overloadId == 1) {                                                                                        \
      const double x = PlainReal(value1);                                                                         \
      const double y = PlainReal(value2);                                                                         \
      return Values::Real(realExpr);                                                                              \
    }                                                                                                             \
    return Values::NaVRef();                                                                                      \
  }                                                                                                               \
  Ref<IValue> Name::EvaluateOperands(Ref<IValue>& left, IValue* value1, Ref<IValue>& right, IValue* value2) {     \
    return Numeric(                                                                                               \
        left, value1, right, value2, [](int32_t a, int32_t b) { return intExpr; },                                \
        [](double x, double y) { return realExpr; });                                                            \
  }

QUILL_ARITHMETIC(SubOp, Shared::Numeric::WrapSub(a, b), x - y)
QUILL_ARITHMETIC(MultOp, Shared::Numeric::WrapMul(a, b), x * y)
QUILL_ARITHMETIC(DivOp, IntegerQuotient(a, b), x / y)
QUILL_ARITHMETIC(DivModulusOp, IntegerRemainder(a, b), std::fmod(x, y))
QUILL_ARITHMETIC(PowerOp, IntegerPower(a, b), std::pow(x, y))

#undef QUILL_ARITHMETIC

const OverloadTable& SumOp::PossibleOverloads() const {
  // Written out instead of generated by the arithmetic macro because of the third row. Strings
  // come last, so text is joined only when the pair fits neither numeric row.
  static const OverloadTable mOverloads = {
      {Types::Int, Types::Int}, {Types::Real, Types::Real}, {Types::String, Types::String}};
  return mOverloads;
}
Ref<IValue> SumOp::Evaluate(int32_t overloadId, IValue* value1, IValue* value2) {
  // WrapAdd is used because a signed overflow, such as INT32_MAX plus 1, is undefined with the
  // plain operator.
  if (overloadId == 0) return Values::Int(Shared::Numeric::WrapAdd(PlainInt(value1), PlainInt(value2)));
  if (overloadId == 1) return Values::Real(PlainReal(value1) + PlainReal(value2));
  if (overloadId == 2) return Concatenate(PlainString(value1), PlainString(value2));
  return Values::NaVRef();
}
Ref<IValue> SumOp::EvaluateOperands(Ref<IValue>& left, IValue* value1, Ref<IValue>& right, IValue* value2) {
  int32_t a = 0;
  int32_t b = 0;
  // The conversions repeat the order of the table above; a row added or moved there has to be
  // matched here.
  if (ToInt(value1, a) && ToInt(value2, b)) return IntResult(left, right, Shared::Numeric::WrapAdd(a, b));
  double x = 0;
  double y = 0;
  if (ToReal(value1, x) && ToReal(value2, y)) return RealResult(left, right, x + y);
  const std::string* s = nullptr;
  const std::string* t = nullptr;
  // The pointers are borrowed from the operands, and Concatenate builds a new string from them, so
  // no string operand is altered. A result over the length limit ends as NaV.
  if (ToString(value1, s) && ToString(value2, t)) return Concatenate(s, t);
  return Values::NaVRef();
}

}  // namespace Quill::Core::CommonOperations
