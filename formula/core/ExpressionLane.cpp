// The plain-number lane of an expression's evaluation. It computes exactly
// what the tokens compute (the same overloads and implicit conversions over
// booleans, integers and reals), takes nothing it is not sure of, and hands
// over to the tokens at the first token or operand it does not take: a
// variable, a string, an array, a member, a missing operand, an unknown
// function. Constants and outside values keep their objects, so that a value
// that leaves the lane unchanged is the very object it entered as. Constant
// sub-expressions are computed once, by the same code, when the steps are
// built.

#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/Exceptions.h"
#include "core/Numeric.h"
#include "formula/core/ExpressionLane.h"
#include "formula/core/Functions.h"
#include "formula/core/Operands.h"
#include "formula/core/Operators.h"

// The lane's small steps are written once and must inline into its loop.
#define QUILL_LANE_INLINE [[gnu::always_inline]] inline

namespace Quill::Core {

namespace {

namespace Ops = CommonOperations;
using Code = Expression::Step::Code;
using Slot = Expression::Slot;
using Tag = RefObject::Tag;

static_assert(uint8_t(Tag::Int) == uint8_t(Tag::Bool) + 1 && uint8_t(Tag::Real) == uint8_t(Tag::Bool) + 2,
              "the plain tags follow each other");

struct Known {
  const std::type_info& type;
  Code code;
};

const Known KNOWN[] = {
    {typeid(Ops::BoolLogic::And), Code::And},
    {typeid(Ops::BoolLogic::Or), Code::Or},
    {typeid(Ops::GreaterOp), Code::Greater},
    {typeid(Ops::LessOp), Code::Less},
    {typeid(Ops::GreaterOrEqualOp), Code::GreaterOrEqual},
    {typeid(Ops::LessOrEqualOp), Code::LessOrEqual},
    {typeid(Ops::EqualOp), Code::Equal},
    {typeid(Ops::UnequalOp), Code::Unequal},
    {typeid(Ops::SumOp), Code::Sum},
    {typeid(Ops::SubOp), Code::Sub},
    {typeid(Ops::MultOp), Code::Mult},
    {typeid(Ops::DivOp), Code::Div},
    {typeid(Ops::PowerOp), Code::Power},
    {typeid(Ops::DivModulusOp), Code::Modulus},
    {typeid(Ops::BoolLogic::Not), Code::Not},
    {typeid(Ops::SumUOp), Code::Plus},
    {typeid(Ops::SubUOp), Code::Minus},
    {typeid(Ops::If), Code::If},
    {typeid(Ops::Max), Code::Max},
    {typeid(Ops::Min), Code::Min},
    {typeid(Ops::Abs), Code::Abs},
    {typeid(Ops::Sign), Code::Sign},
    {typeid(Ops::Sin), Code::Sin},
    {typeid(Ops::ASin), Code::ASin},
    {typeid(Ops::SinH), Code::SinH},
    {typeid(Ops::Cos), Code::Cos},
    {typeid(Ops::ACos), Code::ACos},
    {typeid(Ops::CosH), Code::CosH},
    {typeid(Ops::Tan), Code::Tan},
    {typeid(Ops::ATan), Code::ATan},
    {typeid(Ops::TanH), Code::TanH},
    {typeid(Ops::Logarifm), Code::Log},
    {typeid(Ops::Logarifm10), Code::Log10},
    {typeid(Ops::Exp), Code::Exp},
    {typeid(Ops::Sqrt), Code::Sqrt},
};

// The code of a binary operator taken together with a constant or an
// outside constant as its right operand; Tokens for any other code.
Code WithOperand(Code op, bool outside) {
  switch (op) {
#define QUILL_LANE_FUSED(Name) \
  case Code::Name:             \
    return outside ? Code::Name##Outside : Code::Name##Value;
    QUILL_LANE_BINARY(QUILL_LANE_FUSED)
#undef QUILL_LANE_FUSED
    default:
      return Code::Tokens;
  }
}

QUILL_LANE_INLINE bool IsPlain(const Slot& s) { return uint8_t(uint8_t(s.tag) - uint8_t(Tag::Bool)) <= 2; }
// The (Int, Int) overloads take booleans and integers.
QUILL_LANE_INLINE bool IsIntLike(const Slot& s) { return uint8_t(uint8_t(s.tag) - uint8_t(Tag::Bool)) <= 1; }
QUILL_LANE_INLINE int32_t AsInt(const Slot& s) { return s.tag == Tag::Int ? s.payload.i : (s.payload.b ? 1 : 0); }
QUILL_LANE_INLINE double AsReal(const Slot& s) {
  return s.tag == Tag::Real ? s.payload.d : s.tag == Tag::Int ? double(s.payload.i) : (s.payload.b ? 1.0 : 0.0);
}

// A value the tokens would take as it is: a plain number, NaV, or an object
// of the built-in kinds other than a variable.
bool NeedsNoDereference(const Slot& s) {
  if (IsPlain(s) || s.tag == Tag::NaV) return true;
  const Tag tag = s.object->ObjectTag();
  return tag != Tag::Var && tag != Tag::Other;
}

QUILL_LANE_INLINE void SetObject(Slot& s, IValue* value) {
  s.object = value;
  const Tag tag = value->ObjectTag();
  switch (tag) {
    case Tag::Int:
      s.tag = tag;
      s.payload.i = static_cast<IntValue*>(value)->Get();
      break;
    case Tag::Real:
      s.tag = tag;
      s.payload.d = static_cast<RealValue*>(value)->Get();
      break;
    case Tag::Bool:
      s.tag = tag;
      s.payload.b = static_cast<BoolValue*>(value)->Get();
      break;
    default:
      // Anything else only travels as its object.
      s.tag = Tag::Other;
      break;
  }
}
QUILL_LANE_INLINE void SetInt(Slot& s, int32_t v) {
  s.object = nullptr;
  s.tag = Tag::Int;
  s.payload.i = v;
}
QUILL_LANE_INLINE void SetReal(Slot& s, double v) {
  s.object = nullptr;
  s.tag = Tag::Real;
  s.payload.d = v;
}
QUILL_LANE_INLINE void SetBool(Slot& s, bool v) {
  s.object = nullptr;
  s.tag = Tag::Bool;
  s.payload.b = v;
}
QUILL_LANE_INLINE void SetNaV(Slot& s) {
  s.object = nullptr;
  s.tag = Tag::NaV;
}

// Field by field: a slot copied whole right after its fields were written
// would stall on the partly written record.
QUILL_LANE_INLINE void Copy(Slot& to, const Slot& from) {
  to.object = from.object;
  to.tag = from.tag;
  to.payload = from.payload;
}

// The value object of a slot: its own, or a new one for a number the lane
// made.
QUILL_LANE_INLINE Ref<IValue> ToValue(const Slot& s) {
  if (s.object) return Ref<IValue>::Share(s.object);
  switch (s.tag) {
    case Tag::Int:
      return Values::Int(s.payload.i);
    case Tag::Real:
      return Values::Real(s.payload.d);
    case Tag::Bool:
      return Values::Bool(s.payload.b);
    default:
      return Values::NaVRef();
  }
}

// A result of the lane before it replaces its operands: Int, Real, Bool, or
// NaV.
struct Number {
  Tag tag;
  LanePayload payload;
};

QUILL_LANE_INLINE void Set(Slot& s, const Number& n) {
  s.object = nullptr;
  s.tag = n.tag;
  s.payload = n.payload;
}

QUILL_LANE_INLINE bool SameReal(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

template <Code op>
QUILL_LANE_INLINE int32_t IntOp(int32_t a, int32_t b) {
  if constexpr (op == Code::Sum) return Shared::Numeric::WrapAdd(a, b);
  else if constexpr (op == Code::Sub) return Shared::Numeric::WrapSub(a, b);
  else if constexpr (op == Code::Mult) return Shared::Numeric::WrapMul(a, b);
  else if constexpr (op == Code::Div) return Ops::IntegerQuotient(a, b);
  else if constexpr (op == Code::Modulus) return Ops::IntegerRemainder(a, b);
  else return Ops::IntegerPower(a, b);
}

template <Code op>
QUILL_LANE_INLINE double RealOp(double x, double y) {
  if constexpr (op == Code::Sum) return x + y;
  else if constexpr (op == Code::Sub) return x - y;
  else if constexpr (op == Code::Mult) return x * y;
  else if constexpr (op == Code::Div) return x / y;
  else if constexpr (op == Code::Modulus) return std::fmod(x, y);
  else return std::pow(x, y);
}

template <Code op, class T>
QUILL_LANE_INLINE bool Compare(T x, T y) {
  if constexpr (op == Code::Greater) return x > y;
  else if constexpr (op == Code::Less) return x < y;
  else if constexpr (op == Code::GreaterOrEqual) return x >= y;
  else return x <= y;
}

// A binary operator over two plain operands, with exactly the overloads of
// its token; false when an operand is not a plain number.
template <Code op>
QUILL_LANE_INLINE bool Compute(const Slot& l, const Slot& r, Number& out) {
  if constexpr (op == Code::And || op == Code::Or) {
    if (!IsPlain(l) || !IsPlain(r)) return false;
    if (l.tag != Tag::Bool || r.tag != Tag::Bool) {
      out.tag = Tag::NaV;
    } else {
      out.tag = Tag::Bool;
      out.payload.b = op == Code::And ? l.payload.b && r.payload.b : l.payload.b || r.payload.b;
    }
  } else if constexpr (op == Code::Equal || op == Code::Unequal) {
    if (!IsPlain(l) || !IsPlain(r)) return false;
    bool same;
    if (l.tag == Tag::Bool && r.tag == Tag::Bool) same = l.payload.b == r.payload.b;
    else if (IsIntLike(l) && IsIntLike(r)) same = AsInt(l) == AsInt(r);
    else same = SameReal(AsReal(l), AsReal(r));
    out.tag = Tag::Bool;
    out.payload.b = op == Code::Equal ? same : !same;
  } else if constexpr (op == Code::Greater || op == Code::Less || op == Code::GreaterOrEqual ||
                       op == Code::LessOrEqual) {
    out.tag = Tag::Bool;
    if (l.tag == Tag::Real && r.tag == Tag::Real) {
      out.payload.b = Compare<op>(l.payload.d, r.payload.d);
    } else {
      if (!IsPlain(l) || !IsPlain(r)) return false;
      out.payload.b = IsIntLike(l) && IsIntLike(r) ? Compare<op>(AsInt(l), AsInt(r)) : Compare<op>(AsReal(l), AsReal(r));
    }
  } else {
    if (l.tag == Tag::Real && r.tag == Tag::Real) {
      out.tag = Tag::Real;
      out.payload.d = RealOp<op>(l.payload.d, r.payload.d);
    } else {
      if (!IsPlain(l) || !IsPlain(r)) return false;
      if (IsIntLike(l) && IsIntLike(r)) {
        out.tag = Tag::Int;
        out.payload.i = IntOp<op>(AsInt(l), AsInt(r));
      } else {
        out.tag = Tag::Real;
        out.payload.d = RealOp<op>(AsReal(l), AsReal(r));
      }
    }
  }
  return true;
}

// The operator over `l` and `r`, its result in `out` (one of them). False,
// with nothing changed, when it does not apply.
template <Code op>
QUILL_LANE_INLINE bool Apply(const Slot& l, const Slot& r, Slot& out) {
  Number n;
  if (!Compute<op>(l, r, n)) return false;
  Set(out, n);
  return true;
}

double RealFunction(Code code, double x) {
  switch (code) {
    case Code::Sin: return std::sin(x);
    case Code::ASin: return std::asin(x);
    case Code::SinH: return std::sinh(x);
    case Code::Cos: return std::cos(x);
    case Code::ACos: return std::acos(x);
    case Code::CosH: return std::cosh(x);
    case Code::Tan: return std::tan(x);
    case Code::ATan: return std::atan(x);
    case Code::TanH: return std::tanh(x);
    case Code::Log: return std::log(x);
    case Code::Log10: return std::log10(x);
    case Code::Exp: return std::exp(x);
    case Code::Sqrt: return std::sqrt(x);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

// if(condition, then, else) over the three values from `args`: any branch
// values that need no dereferencing; the condition must be a plain value.
bool IfFunction(Slot* args) {
  if (!IsPlain(args[0]) || !NeedsNoDereference(args[1]) || !NeedsNoDereference(args[2])) return false;
  if (args[0].tag != Tag::Bool) SetNaV(args[0]);
  else Copy(args[0], args[args[0].payload.b ? 1 : 2]);
  return true;
}

// max and min: (Int, Int), else (Real, Real), where a NaN on the left wins;
// the result in `out` (one of the operands).
bool MaxMin(const Slot& l, const Slot& r, Slot& out, bool max) {
  if (!IsPlain(l) || !IsPlain(r)) return false;
  if (IsIntLike(l) && IsIntLike(r)) {
    const int32_t a = AsInt(l);
    const int32_t b = AsInt(r);
    SetInt(out, max ? (a > b ? a : b) : (a < b ? a : b));
  } else {
    const double x = AsReal(l);
    const double y = AsReal(r);
    SetReal(out, (max ? x > y : x < y) || std::isnan(x) ? x : y);
  }
  return true;
}

// The functions of one argument, in place.
bool OneArgument(Slot& s, Code code) {
  if (!IsPlain(s)) return false;
  if (code == Code::Abs) {
    if (IsIntLike(s)) {
      const int32_t a = AsInt(s);
      SetInt(s, a < 0 ? Shared::Numeric::WrapNeg(a) : a);
    } else {
      SetReal(s, std::fabs(AsReal(s)));
    }
    return true;
  }
  const double x = AsReal(s);
  if (code == Code::Sign) {
    if (!IsIntLike(s) && std::isnan(x)) {
      throw Shared::InvalidOperationException("Function does not accept floating point Not-a-Number values.");
    }
    SetReal(s, x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0);
  } else {
    SetReal(s, RealFunction(code, x));
  }
  return true;
}

// The unary operators, in place; false when the operand is not a plain
// number.
QUILL_LANE_INLINE bool NotOperator(Slot& s) {
  if (!IsPlain(s)) return false;
  if (s.tag == Tag::Bool) SetBool(s, !s.payload.b);
  else SetNaV(s);
  return true;
}
QUILL_LANE_INLINE bool PlusOperator(Slot& s) {
  if (!IsPlain(s)) return false;
  // The operand itself, an integer in place of a boolean.
  if (s.tag == Tag::Bool) SetInt(s, s.payload.b ? 1 : 0);
  return true;
}
QUILL_LANE_INLINE bool MinusOperator(Slot& s) {
  if (!IsPlain(s)) return false;
  if (IsIntLike(s)) SetInt(s, Shared::Numeric::WrapNeg(AsInt(s)));
  else SetReal(s, -s.payload.d);
  return true;
}

// How many values a step of the lane takes from its slots (and gives one
// back for); 0 for any other step.
size_t Arity(Code code) {
  switch (code) {
#define QUILL_LANE_ARITY(Name) case Code::Name:
    QUILL_LANE_BINARY(QUILL_LANE_ARITY)
#undef QUILL_LANE_ARITY
    case Code::Max:
    case Code::Min:
      return 2;
    case Code::If:
      return 3;
    case Code::Not:
    case Code::Plus:
    case Code::Minus:
#define QUILL_LANE_ONE_CASE(Name) case Code::Name:
    QUILL_LANE_ONE_ARGUMENT(QUILL_LANE_ONE_CASE)
#undef QUILL_LANE_ONE_CASE
      return 1;
    default:
      return 0;
  }
}

// An operator or function of the lane over constants, computed ahead by the
// very code the lane runs: its result in args[0]; false when the lane would
// not take it or it raises.
bool Fold(Code code, Slot* args) {
  try {
    switch (code) {
#define QUILL_LANE_FOLD(Name) \
  case Code::Name:            \
    return Apply<Code::Name>(args[0], args[1], args[0]);
      QUILL_LANE_BINARY(QUILL_LANE_FOLD)
#undef QUILL_LANE_FOLD
      case Code::Not:
        return NotOperator(args[0]);
      case Code::Plus:
        return PlusOperator(args[0]);
      case Code::Minus:
        return MinusOperator(args[0]);
      case Code::If:
        return IfFunction(args);
      case Code::Max:
      case Code::Min:
        return MaxMin(args[0], args[1], args[0], code == Code::Max);
      default:
        return Arity(code) == 1 && OneArgument(args[0], code);
    }
  } catch (const std::exception&) {
    // It raises at the evaluation, as it always did.
    return false;
  }
}

// Folds the constant sub-expressions of the steps (one per token, the end
// last) up to the first one the lane never takes. A folded step is a
// constant as the lane would hold it there: a number it made, or the
// borrowed constant an operator gave back unchanged. Only plain-number
// results fold; a NaV, another object or a failure stays to be computed at
// the evaluation, where it logs or raises as before.
void FoldConstants(std::vector<Expression::Step>& steps) {
  // What each value the lane would hold comes from: the step that begins
  // it, and whether that step is a constant.
  struct Held {
    size_t first;
    bool constant;
  };
  std::vector<Held> held;
  std::vector<Expression::Step> folded;
  folded.reserve(steps.size());
  size_t k = 0;
  for (; k + 1 < steps.size(); ++k) {
    const Expression::Step& step = steps[k];
    if (step.code == Code::Value || step.code == Code::Outside) {
      held.push_back({folded.size(), step.code == Code::Value});
      folded.push_back(step);
      continue;
    }
    const size_t arity = Arity(step.code);
    // The lane stops here at the latest; the rest stays as it is.
    if (arity == 0 || held.size() < arity) break;
    const size_t from = held.size() - arity;
    bool constants = folded.size() - held[from].first == arity;
    for (size_t j = from; j < held.size(); ++j) constants = constants && held[j].constant;
    const size_t first = held[from].first;
    held.resize(from);
    if (constants) {
      Slot args[3];
      for (size_t j = 0; j < arity; ++j) args[j] = folded[first + j].constant;
      if (Fold(step.code, args) && IsPlain(args[0])) {
        Expression::Step constant;
        constant.code = Code::Value;
        constant.constant = args[0];
        constant.token = folded[first].token;
        folded.resize(first);
        folded.push_back(constant);
        held.push_back({first, true});
        continue;
      }
    }
    held.push_back({first, false});
    folded.push_back(step);
  }
  if (folded.size() == k) return;  // nothing folded
  folded.insert(folded.end(), steps.begin() + std::ptrdiff_t(k), steps.end());
  steps = std::move(folded);
}


// --- The compiled lane ---------------------------------------------------------------
//
// Where every operand's type is known ahead (constants, and outside names
// bound to typed slots), the lane's tags are known too, and its steps
// compile into ops that hold bare doubles, integers and booleans: each op
// does what the lane's step does for those tags, with the same helpers, in
// the same order. An op is a function of its own, so that each is the
// straight code of one case; binary operators take a constant or a bound
// name as their right operand in the same op, as the lane's fused steps do.

enum class LaneType : uint8_t { Bool, Int, Real };

// Where a binary operator's right operand comes from.
enum class Source : uint8_t { Stack, Constant, SlotInt, SlotFloat, SlotReal };

template <LaneType T>
QUILL_LANE_INLINE auto Get(const LaneCell& c) {
  if constexpr (T == LaneType::Bool) return c.b;
  else if constexpr (T == LaneType::Int) return c.i;
  else return c.d;
}

template <NumberSlot::Kind K>
QUILL_LANE_INLINE LaneCell* PushSlot(const LaneOp& op, LaneCell* top, const BoundName* bound) {
  const void* address = bound[op.name].slot.address;
  if constexpr (K == NumberSlot::Kind::Int) top->i = *static_cast<const int32_t*>(address);
  else if constexpr (K == NumberSlot::Kind::Float) top->d = double(*static_cast<const float*>(address));
  else top->d = *static_cast<const double*>(address);
  return top + 1;
}

LaneCell* PushConstant(const LaneOp& op, LaneCell* top, const BoundName*) {
  *top = op.constant;
  return top + 1;
}

// AsReal and AsInt of the lane, on the cell `depth` below the top.
template <int depth>
LaneCell* IntToReal(const LaneOp&, LaneCell* top, const BoundName*) {
  const int32_t v = top[-depth].i;
  top[-depth].d = double(v);
  return top;
}
template <int depth>
LaneCell* BoolToReal(const LaneOp&, LaneCell* top, const BoundName*) {
  const bool v = top[-depth].b;
  top[-depth].d = v ? 1.0 : 0.0;
  return top;
}
template <int depth>
LaneCell* BoolToInt(const LaneOp&, LaneCell* top, const BoundName*) {
  const bool v = top[-depth].b;
  top[-depth].i = v ? 1 : 0;
  return top;
}

// The right operand as type T: popped from the cells, the op's constant
// (converted when compiled), or a bound name's number.
template <LaneType T, Source S>
QUILL_LANE_INLINE auto Right(const LaneOp& op, LaneCell*& top, const BoundName* bound) {
  if constexpr (S == Source::Stack) {
    --top;
    return Get<T>(*top);
  } else if constexpr (S == Source::Constant) {
    return Get<T>(op.constant);
  } else {
    const void* address = bound[op.name].slot.address;
    if constexpr (S == Source::SlotInt) {
      const int32_t v = *static_cast<const int32_t*>(address);
      if constexpr (T == LaneType::Int) return v;
      else return double(v);
    } else if constexpr (S == Source::SlotFloat) {
      return double(*static_cast<const float*>(address));
    } else {
      return *static_cast<const double*>(address);
    }
  }
}

// A binary operator over operands of type T, the left one on the top once
// the right one is taken; Compute's cases for those tags.
template <Code op, LaneType T, Source S>
LaneCell* Binary(const LaneOp& lop, LaneCell* top, const BoundName* bound) {
  const auto r = Right<T, S>(lop, top, bound);
  LaneCell& l = top[-1];
  if constexpr (op == Code::And) {
    l.b = l.b && r;
  } else if constexpr (op == Code::Or) {
    l.b = l.b || r;
  } else if constexpr (op == Code::Equal || op == Code::Unequal) {
    bool same;
    if constexpr (T == LaneType::Real) same = SameReal(l.d, r);
    else same = Get<T>(l) == r;
    l.b = op == Code::Equal ? same : !same;
  } else if constexpr (op == Code::Greater || op == Code::Less || op == Code::GreaterOrEqual ||
                       op == Code::LessOrEqual) {
    l.b = Compare<op>(Get<T>(l), r);
  } else if constexpr (T == LaneType::Int) {
    l.i = IntOp<op>(l.i, r);
  } else {
    l.d = RealOp<op>(l.d, r);
  }
  return top;
}

// x * c + y in one op (both reals, c a constant, y a bound name): the
// product rounded, then the sum, as the two steps do.
template <Source S>
LaneCell* MultiplyAdd(const LaneOp& lop, LaneCell* top, const BoundName* bound) {
  LaneCell& l = top[-1];
  l.d = l.d * lop.constant.d;
  const double y = Right<LaneType::Real, S>(lop, top, bound);
  l.d = l.d + y;
  return top;
}

// A binary operator whose left operand is a bound name pushed just before
// it: the push, its conversion to T (AsInt, AsReal) and the operator in one
// op.
template <Code op, LaneType T, Source L, Source S>
LaneCell* Leaf(const LaneOp& lop, LaneCell* top, const BoundName* bound) {
  LaneOp left = lop;
  left.name = lop.left;
  LaneCell* at = top;
  const auto l = Right<T, L>(left, at, bound);
  const auto r = Right<T, S>(lop, at, bound);
  if constexpr (T == LaneType::Int) top->i = IntOp<op>(l, r);
  else top->d = RealOp<op>(l, r);
  return top + 1;
}

// A real leaf op whose result is the right operand of a sum or difference
// (`outer`) over the cell below: the leaf's result rounded, then `outer`,
// as the two ops do.
template <Code outer, Code op, Source L, Source S>
LaneCell* LeafInto(const LaneOp& lop, LaneCell* top, const BoundName* bound) {
  LaneOp left = lop;
  left.name = lop.left;
  LaneCell* at = top;
  const double l = Right<LaneType::Real, L>(left, at, bound);
  const double r = Right<LaneType::Real, S>(lop, at, bound);
  const double leaf = RealOp<op>(l, r);
  top[-1].d = RealOp<outer>(top[-1].d, leaf);
  return top;
}

LaneCell* NotOp(const LaneOp&, LaneCell* top, const BoundName*) {
  top[-1].b = !top[-1].b;
  return top;
}
LaneCell* NegateInt(const LaneOp&, LaneCell* top, const BoundName*) {
  top[-1].i = Shared::Numeric::WrapNeg(top[-1].i);
  return top;
}
LaneCell* NegateReal(const LaneOp&, LaneCell* top, const BoundName*) {
  top[-1].d = -top[-1].d;
  return top;
}
LaneCell* IfOp(const LaneOp&, LaneCell* top, const BoundName*) {
  const LaneCell chosen = top[-3].b ? top[-2] : top[-1];
  top[-3] = chosen;
  return top - 2;
}
template <bool max>
LaneCell* MaxMinInt(const LaneOp&, LaneCell* top, const BoundName*) {
  const int32_t a = top[-2].i;
  const int32_t b = top[-1].i;
  top[-2].i = max ? (a > b ? a : b) : (a < b ? a : b);
  return top - 1;
}
template <bool max>
LaneCell* MaxMinReal(const LaneOp&, LaneCell* top, const BoundName*) {
  const double x = top[-2].d;
  const double y = top[-1].d;
  top[-2].d = (max ? x > y : x < y) || std::isnan(x) ? x : y;
  return top - 1;
}
LaneCell* AbsInt(const LaneOp&, LaneCell* top, const BoundName*) {
  const int32_t a = top[-1].i;
  top[-1].i = a < 0 ? Shared::Numeric::WrapNeg(a) : a;
  return top;
}
LaneCell* AbsReal(const LaneOp&, LaneCell* top, const BoundName*) {
  top[-1].d = std::fabs(top[-1].d);
  return top;
}
// The lane's sign; an operand that was a real (not an integer made real)
// may be NaN, which raises.
template <bool fromReal>
LaneCell* SignOp(const LaneOp&, LaneCell* top, const BoundName*) {
  const double x = top[-1].d;
  if (fromReal && std::isnan(x)) {
    throw Shared::InvalidOperationException("Function does not accept floating point Not-a-Number values.");
  }
  top[-1].d = x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0;
  return top;
}
template <Code code>
LaneCell* RealFunctionOp(const LaneOp&, LaneCell* top, const BoundName*) {
  top[-1].d = RealFunction(code, top[-1].d);
  return top;
}

// The compiler of a lane: the steps' types tracked as the lane's tags would
// be, an op for each step. Fails (null) at anything whose tag the types do
// not fix: a NaV, an object, a branch of another type, a name without a
// slot, a token the lane does not take.
class LaneCompiler {
 public:
  explicit LaneCompiler(BoundNames bound) : mBound(bound) {}

  bool Compile(const std::vector<Expression::Step>& steps, Expression::CompiledLane& lane) {
    for (size_t k = 0; k < steps.size(); ++k) {
      const Expression::Step& step = steps[k];
      switch (step.code) {
        case Code::End:
          if (mTypes.size() != 1) return false;
          lane.result = mTypes[0] == LaneType::Int ? Tag::Int : mTypes[0] == LaneType::Real ? Tag::Real : Tag::Bool;
          Emit(nullptr);
          lane.ops = std::move(mOps);
          lane.depth = mDepth;
          return true;
        case Code::Tokens:
          return false;
        case Code::Value: {
          LaneType type;
          if (!ConstantType(step.constant, type)) return false;
          LaneOp op;
          op.run = &PushConstant;
          op.constant = CellOf(step.constant, type);
          mOps.push_back(op);
          Push(type);
          continue;
        }
        case Code::Outside: {
          LaneOp op;
          op.name = step.outside;
          switch (KindOf(step)) {
            case NumberSlot::Kind::Int: op.run = &PushSlot<NumberSlot::Kind::Int>; Push(LaneType::Int); break;
            case NumberSlot::Kind::Float: op.run = &PushSlot<NumberSlot::Kind::Float>; Push(LaneType::Real); break;
            case NumberSlot::Kind::Real: op.run = &PushSlot<NumberSlot::Kind::Real>; Push(LaneType::Real); break;
            case NumberSlot::Kind::None: return false;
          }
          mOps.push_back(op);
          mPushedSlot = mOps.size();
          mPushedSource = OutsideSource(step);
          continue;
        }
#define QUILL_LANE_COMPILE(Name)                                              \
  case Code::Name:                                                            \
    if (!BinaryStep<Code::Name>(Source::Stack, step)) return false;          \
    continue;                                                                 \
  case Code::Name##Value:                                                     \
    if (!BinaryStep<Code::Name>(Source::Constant, step)) return false;       \
    ++k;                                                                      \
    continue;                                                                 \
  case Code::Name##Outside:                                                   \
    if (!BinaryStep<Code::Name>(OutsideSource(step), step)) return false;    \
    ++k;                                                                      \
    continue;
          QUILL_LANE_BINARY(QUILL_LANE_COMPILE)
#undef QUILL_LANE_COMPILE
        case Code::Not:
          if (mTypes.empty() || mTypes.back() != LaneType::Bool) return false;
          Emit(&NotOp);
          continue;
        case Code::Plus:
          if (mTypes.empty()) return false;
          if (mTypes.back() == LaneType::Bool) {
            Emit(&BoolToInt<1>);
            mTypes.back() = LaneType::Int;
          }
          continue;
        case Code::Minus:
          if (mTypes.empty()) return false;
          if (mTypes.back() == LaneType::Real) {
            Emit(&NegateReal);
          } else {
            ToInt(1);
            Emit(&NegateInt);
          }
          continue;
        case Code::If: {
          if (mTypes.size() < 3) return false;
          const size_t n = mTypes.size();
          if (mTypes[n - 3] != LaneType::Bool || mTypes[n - 2] != mTypes[n - 1]) return false;
          const LaneType type = mTypes[n - 1];
          Emit(&IfOp);
          mTypes.resize(n - 3);
          Push(type);
          continue;
        }
        case Code::Max:
        case Code::Min: {
          if (mTypes.size() < 2) return false;
          const bool max = step.code == Code::Max;
          if (IntLike(Second()) && IntLike(mTypes.back())) {
            ToInt(2);
            ToInt(1);
            Emit(max ? &MaxMinInt<true> : &MaxMinInt<false>);
            Pop2(LaneType::Int);
          } else {
            ToReal(2);
            ToReal(1);
            Emit(max ? &MaxMinReal<true> : &MaxMinReal<false>);
            Pop2(LaneType::Real);
          }
          continue;
        }
        case Code::Abs:
          if (mTypes.empty()) return false;
          if (IntLike(mTypes.back())) {
            ToInt(1);
            Emit(&AbsInt);
          } else {
            Emit(&AbsReal);
          }
          continue;
        case Code::Sign: {
          if (mTypes.empty()) return false;
          const bool fromReal = mTypes.back() == LaneType::Real;
          ToReal(1);
          Emit(fromReal ? &SignOp<true> : &SignOp<false>);
          continue;
        }
#define QUILL_LANE_COMPILE_ONE(Name)             \
  case Code::Name:                               \
    if (mTypes.empty()) return false;            \
    ToReal(1);                                   \
    Emit(&RealFunctionOp<Code::Name>);           \
    continue;
        QUILL_LANE_COMPILE_ONE(Sin) QUILL_LANE_COMPILE_ONE(ASin) QUILL_LANE_COMPILE_ONE(SinH)
        QUILL_LANE_COMPILE_ONE(Cos) QUILL_LANE_COMPILE_ONE(ACos) QUILL_LANE_COMPILE_ONE(CosH)
        QUILL_LANE_COMPILE_ONE(Tan) QUILL_LANE_COMPILE_ONE(ATan) QUILL_LANE_COMPILE_ONE(TanH)
        QUILL_LANE_COMPILE_ONE(Log) QUILL_LANE_COMPILE_ONE(Log10) QUILL_LANE_COMPILE_ONE(Exp)
        QUILL_LANE_COMPILE_ONE(Sqrt)
#undef QUILL_LANE_COMPILE_ONE
      }
      return false;
    }
    return false;
  }

  // x * c + y: the product's op followed by a sum whose right operand is a
  // bound real, both over reals, become one op.
  static void Fuse(std::vector<LaneOp>& ops) {
    std::vector<LaneOp> fused;
    fused.reserve(ops.size());
    for (size_t k = 0; k < ops.size(); ++k) {
      if (k + 1 < ops.size() && ops[k].run == &Binary<Code::Mult, LaneType::Real, Source::Constant>) {
        const LaneFunction next = ops[k + 1].run;
        LaneFunction both = nullptr;
        if (next == &Binary<Code::Sum, LaneType::Real, Source::SlotReal>) both = &MultiplyAdd<Source::SlotReal>;
        if (next == &Binary<Code::Sum, LaneType::Real, Source::SlotFloat>) both = &MultiplyAdd<Source::SlotFloat>;
        if (next == &Binary<Code::Sum, LaneType::Real, Source::SlotInt>) both = &MultiplyAdd<Source::SlotInt>;
        if (both != nullptr) {
          LaneOp op = ops[k];
          op.run = both;
          op.name = ops[k + 1].name;
          fused.push_back(op);
          ++k;
          continue;
        }
      }
      fused.push_back(ops[k]);
    }
    ops = std::move(fused);
  }

 private:
  static bool IntLike(LaneType t) { return t != LaneType::Real; }

  static bool ConstantType(const Slot& c, LaneType& type) {
    if (c.tag == Tag::Int) type = LaneType::Int;
    else if (c.tag == Tag::Real) type = LaneType::Real;
    else if (c.tag == Tag::Bool) type = LaneType::Bool;
    else return false;
    return true;
  }
  // A constant as a cell of type `as`, converted as AsInt and AsReal do.
  static LaneCell CellOf(const Slot& c, LaneType as) {
    LaneCell cell{};
    if (as == LaneType::Bool) cell.b = c.payload.b;
    else if (as == LaneType::Int) cell.i = AsInt(c);
    else cell.d = AsReal(c);
    return cell;
  }
  NumberSlot::Kind KindOf(const Expression::Step& step) const {
    return step.outside < mBound.size() ? mBound[step.outside].slot.kind : NumberSlot::Kind::None;
  }
  Source OutsideSource(const Expression::Step& step) const {
    switch (KindOf(step)) {
      case NumberSlot::Kind::Int: return Source::SlotInt;
      case NumberSlot::Kind::Float: return Source::SlotFloat;
      case NumberSlot::Kind::Real: return Source::SlotReal;
      default: return Source::Stack;  // refused by BinaryStep
    }
  }
  static LaneType SourceType(Source s) { return s == Source::SlotInt ? LaneType::Int : LaneType::Real; }

  void Emit(LaneFunction run) {
    LaneOp op;
    op.run = run;
    mOps.push_back(op);
  }
  void Push(LaneType t) {
    mTypes.push_back(t);
    if (mTypes.size() > mDepth) mDepth = mTypes.size();
  }
  LaneType Second() const { return mTypes[mTypes.size() - 2]; }
  void Pop2(LaneType result) {
    mTypes.pop_back();
    mTypes.back() = result;
  }
  // The cell `depth` below the top converted in place.
  void ToInt(int depth) {
    LaneType& t = mTypes[mTypes.size() - size_t(depth)];
    if (t == LaneType::Bool) Emit(depth == 1 ? &BoolToInt<1> : &BoolToInt<2>);
    t = LaneType::Int;
  }
  void ToReal(int depth) {
    LaneType& t = mTypes[mTypes.size() - size_t(depth)];
    if (t == LaneType::Bool) Emit(depth == 1 ? &BoolToReal<1> : &BoolToReal<2>);
    if (t == LaneType::Int) Emit(depth == 1 ? &IntToReal<1> : &IntToReal<2>);
    t = LaneType::Real;
  }

  template <Code op, LaneType T, Source L>
  static LaneFunction LeafFrom(Source s) {
    switch (s) {
      case Source::Constant: return &Leaf<op, T, L, Source::Constant>;
      case Source::SlotInt: return &Leaf<op, T, L, Source::SlotInt>;
      case Source::SlotFloat:
        if constexpr (T == LaneType::Real) return &Leaf<op, T, L, Source::SlotFloat>;
        else return nullptr;
      case Source::SlotReal:
        if constexpr (T == LaneType::Real) return &Leaf<op, T, L, Source::SlotReal>;
        else return nullptr;
      default: return nullptr;
    }
  }
  // The leaf op of an arithmetic operator whose left operand, of source
  // `left`, was pushed by the op just before; null for any other.
  template <Code op>
  static LaneFunction LeafOf(LaneType type, Source left, Source right) {
    if constexpr (op != Code::Sum && op != Code::Sub && op != Code::Mult && op != Code::Div) {
      return nullptr;
    } else if (type == LaneType::Int) {
      return left == Source::SlotInt ? LeafFrom<op, LaneType::Int, Source::SlotInt>(right) : nullptr;
    } else if (type == LaneType::Real) {
      switch (left) {
        case Source::SlotInt: return LeafFrom<op, LaneType::Real, Source::SlotInt>(right);
        case Source::SlotFloat: return LeafFrom<op, LaneType::Real, Source::SlotFloat>(right);
        case Source::SlotReal: return LeafFrom<op, LaneType::Real, Source::SlotReal>(right);
        default: return nullptr;
      }
    }
    return nullptr;
  }

  template <Code outer, Code op, Source L>
  static LaneFunction LeafIntoFrom(Source s) {
    switch (s) {
      case Source::Constant: return &LeafInto<outer, op, L, Source::Constant>;
      case Source::SlotInt: return &LeafInto<outer, op, L, Source::SlotInt>;
      case Source::SlotFloat: return &LeafInto<outer, op, L, Source::SlotFloat>;
      case Source::SlotReal: return &LeafInto<outer, op, L, Source::SlotReal>;
      default: return nullptr;
    }
  }
  // The real leaf op of `op` over `left` and `right` computing into the
  // cell below it by `outer`; null where there is no leaf.
  template <Code outer, Code op>
  static LaneFunction LeafIntoOf(Source left, Source right) {
    if constexpr (op != Code::Sum && op != Code::Sub && op != Code::Mult && op != Code::Div) {
      return nullptr;
    } else {
      switch (left) {
        case Source::SlotInt: return LeafIntoFrom<outer, op, Source::SlotInt>(right);
        case Source::SlotFloat: return LeafIntoFrom<outer, op, Source::SlotFloat>(right);
        case Source::SlotReal: return LeafIntoFrom<outer, op, Source::SlotReal>(right);
        default: return nullptr;
      }
    }
  }

  template <Code op, LaneType T>
  static LaneFunction BinaryOf(Source s) {
    constexpr bool logic = op == Code::And || op == Code::Or;
    constexpr bool equality = op == Code::Equal || op == Code::Unequal;
    // Logic takes booleans only; booleans take logic and equality only.
    if constexpr (logic != (T == LaneType::Bool) && !(equality && T == LaneType::Bool)) return nullptr;
    else return BinaryFrom<op, T>(s);
  }
  template <Code op, LaneType T>
  static LaneFunction BinaryFrom(Source s) {
    switch (s) {
      case Source::Stack: return &Binary<op, T, Source::Stack>;
      case Source::Constant: return &Binary<op, T, Source::Constant>;
      case Source::SlotInt:
        if constexpr (T == LaneType::Bool) return nullptr;
        else return &Binary<op, T, Source::SlotInt>;
      case Source::SlotFloat:
        if constexpr (T == LaneType::Real) return &Binary<op, T, Source::SlotFloat>;
        else return nullptr;
      case Source::SlotReal:
        if constexpr (T == LaneType::Real) return &Binary<op, T, Source::SlotReal>;
        else return nullptr;
    }
    return nullptr;
  }

  // A binary step: its operand type from the two tags as Compute picks its
  // case, the operands converted to it, the op.
  template <Code op>
  bool BinaryStep(Source source, const Expression::Step& step) {
    const bool stack = source == Source::Stack;
    if (stack ? mTypes.size() < 2 : mTypes.empty()) return false;
    LaneType right;
    if (stack) {
      if (step.code != op) return false;  // an outside name without a slot
      right = mTypes.back();
    } else if (source == Source::Constant) {
      if (!ConstantType(step.constant, right)) return false;
    } else {
      right = SourceType(source);
    }
    const LaneType left = stack ? Second() : mTypes.back();
    const int leftDepth = stack ? 2 : 1;
    LaneType type;
    LaneType result;
    if constexpr (op == Code::And || op == Code::Or) {
      if (left != LaneType::Bool || right != LaneType::Bool) return false;  // NaV
      type = LaneType::Bool;
      result = LaneType::Bool;
    } else if constexpr (op == Code::Equal || op == Code::Unequal) {
      type = left == LaneType::Bool && right == LaneType::Bool ? LaneType::Bool
             : IntLike(left) && IntLike(right)                 ? LaneType::Int
                                                               : LaneType::Real;
      result = LaneType::Bool;
    } else {
      type = IntLike(left) && IntLike(right) ? LaneType::Int : LaneType::Real;
      const bool comparison = op == Code::Greater || op == Code::Less || op == Code::GreaterOrEqual ||
                              op == Code::LessOrEqual;
      result = comparison ? LaneType::Bool : type;
    }
    // A real sum or difference whose right operand a leaf op just pushed,
    // over a real left one: the leaf computes into the left cell.
    if constexpr (op == Code::Sum || op == Code::Sub) {
      if (stack && mLeafAt != 0 && mLeafAt == mOps.size() && type == LaneType::Real && left == LaneType::Real &&
          right == LaneType::Real) {
        const LaneFunction into = op == Code::Sum ? mLeafSum : mLeafSub;
        if (into != nullptr) {
          mOps.back().run = into;
          mTypes.pop_back();
          mLeafAt = 0;
          return true;
        }
      }
    }
    LaneOp lop;
    lop.name = step.outside;
    if (source == Source::Constant) lop.constant = CellOf(step.constant, type);
    // The left operand a bound name pushed by the last op: one op for both.
    if (!stack && mPushedSlot == mOps.size() && result == type) {
      const LaneFunction leaf = LeafOf<op>(type, mPushedSource, source);
      if (leaf != nullptr) {
        lop.left = mOps.back().name;
        lop.run = leaf;
        mOps.back() = lop;
        mTypes.back() = result;
        mPushedSlot = 0;
        if (type == LaneType::Real) {
          mLeafAt = mOps.size();
          mLeafSum = LeafIntoOf<Code::Sum, op>(mPushedSource, source);
          mLeafSub = LeafIntoOf<Code::Sub, op>(mPushedSource, source);
        }
        return true;
      }
    }
    if (type == LaneType::Int) {
      ToInt(leftDepth);
      if (stack) ToInt(1);
    } else if (type == LaneType::Real) {
      ToReal(leftDepth);
      if (stack) ToReal(1);
    }
    lop.run = type == LaneType::Bool  ? BinaryOf<op, LaneType::Bool>(source)
              : type == LaneType::Int ? BinaryOf<op, LaneType::Int>(source)
                                      : BinaryOf<op, LaneType::Real>(source);
    if (lop.run == nullptr) return false;
    mOps.push_back(lop);
    if (stack) mTypes.pop_back();
    mTypes.back() = result;
    return true;
  }

  BoundNames mBound;
  std::vector<LaneType> mTypes;
  std::vector<LaneOp> mOps;
  size_t mDepth = 0;
  // How many ops there were right after the last push of a bound name (0:
  // none), and where that name's number is.
  size_t mPushedSlot = 0;
  // How many ops there were right after the last real leaf op (0: none),
  // and its op computing into the cell below it, for a sum and a
  // difference.
  size_t mLeafAt = 0;
  LaneFunction mLeafSum = nullptr;
  LaneFunction mLeafSub = nullptr;
  Source mPushedSource = Source::Stack;
};

// A lane of one push answers without its ops.
void ShapeOf(Expression::CompiledLane& lane) {
  using Shape = Expression::CompiledLane::Shape;
  lane.shape = Shape::Ops;
  if (lane.ops.size() != 2) return;
  const LaneOp& push = lane.ops[0];
  if (push.run == &PushConstant) lane.shape = Shape::Constant;
  else if (push.run == &PushSlot<NumberSlot::Kind::Int>) lane.shape = Shape::SlotInt;
  else if (push.run == &PushSlot<NumberSlot::Kind::Float>) lane.shape = Shape::SlotFloat;
  else if (push.run == &PushSlot<NumberSlot::Kind::Real>) lane.shape = Shape::SlotReal;
  lane.value = push.constant;
  lane.name = push.name;
}

}  // namespace

void Expression::Prepare() {
  // One step per token and the end.
  mSteps.assign(mTokens.size() + 1, Step());
  mSteps.back().code = Code::End;
  mSteps.back().token = static_cast<uint32_t>(mTokens.size());
  size_t outside = 0;
  mOutsideNames.clear();
  for (size_t k = 0; k < mTokens.size(); ++k) {
    const IRunTimeToken* token = mTokens[k].Get();
    Step& step = mSteps[k];
    step.token = static_cast<uint32_t>(k);
    const std::type_info& type = typeid(*token);
    if (type == typeid(Ops::Constant)) {
      IValue* value = static_cast<const Ops::Constant*>(token)->Value().Get();
      if (value) {
        step.code = Code::Value;
        SetObject(step.constant, value);
      }
      continue;
    }
    if (type == typeid(Ops::ExternalConstant)) {
      step.code = Code::Outside;
      step.name = &static_cast<const Ops::ExternalConstant*>(token)->ExternalName();
      step.outside = static_cast<uint32_t>(mOutsideNames.size());
      mOutsideNames.push_back(step.name);
      ++outside;
      continue;
    }
    for (const Known& known : KNOWN) {
      if (known.type == type) {
        step.code = known.code;
        break;
      }
    }
  }
  if (mFolding) FoldConstants(mSteps);
  size_t pushes = 0;
  for (const Step& step : mSteps) pushes += step.code == Code::Value || step.code == Code::Outside ? 1 : 0;
  // An operand followed by a binary operator is its right operand.
  for (size_t k = 0; k + 1 < mSteps.size(); ++k) {
    Step& step = mSteps[k];
    if (step.code != Code::Value && step.code != Code::Outside) continue;
    const Code fused = WithOperand(mSteps[k + 1].code, step.code == Code::Outside);
    if (fused != Code::Tokens) step.code = fused;
  }
  // The lane never holds more values than its steps bring.
  mSlots.assign(pushes > 0 ? pushes : 1, Slot());
  mSlotCount = 0;
  mHeld.assign(outside > 0 ? outside : 1, nullptr);
  mHeldCount = 0;
  ++mPreparedCount;
  mBoundContext = nullptr;
  mPrepared = true;
}

const Expression::CompiledLane* Expression::CompileFor(BoundNames bound) {
  if (!mPrepared) Prepare();
  if (bound.size() < mOutsideNames.size()) return nullptr;
  // A lane already compiled for the same kinds.
  for (const auto& lane : mCompiledLanes) {
    if (lane->prepared != mPreparedCount) continue;
    bool same = true;
    for (size_t k = 0; k < lane->kinds.size() && same; ++k) same = lane->kinds[k] == bound[k].slot.kind;
    if (same) return lane->ops.empty() ? nullptr : lane.get();
  }
  auto lane = std::make_unique<CompiledLane>();
  lane->prepared = mPreparedCount;
  for (size_t k = 0; k < mOutsideNames.size(); ++k) lane->kinds.push_back(bound[k].slot.kind);
  LaneCompiler compiler(bound);
  // A lane that does not compile is kept without ops, so it is not tried
  // again.
  if (compiler.Compile(mSteps, *lane)) {
    LaneCompiler::Fuse(lane->ops);
    ShapeOf(*lane);
    if (mCells.size() < lane->depth) mCells.resize(lane->depth);
  } else {
    lane->ops.clear();
  }
  const CompiledLane* made = lane->ops.empty() ? nullptr : lane.get();
  mCompiledLanes.push_back(std::move(lane));
  return made;
}

QUILL_LANE_INLINE const LaneCell& Expression::RunOps(const CompiledLane& lane, const BoundName* bound) {
  LaneCell* top = mCells.data();
  for (const LaneOp* op = lane.ops.data(); op->run != nullptr; ++op) top = op->run(*op, top, bound);
  return mCells[0];
}

// A lane of one push reads what its push would, by the push's own code.
QUILL_LANE_INLINE const LaneCell& Expression::RunLane(const CompiledLane& lane, const BoundName* bound) {
  using Shape = CompiledLane::Shape;
  if (lane.shape == Shape::Ops) [[likely]] return RunOps(lane, bound);
  LaneCell* top = mCells.data();
  switch (lane.shape) {
    case Shape::Constant:
      return lane.value;
    case Shape::SlotInt:
      PushSlot<NumberSlot::Kind::Int>(lane.ops[0], top, bound);
      return *top;
    case Shape::SlotFloat:
      PushSlot<NumberSlot::Kind::Float>(lane.ops[0], top, bound);
      return *top;
    case Shape::SlotReal:
      PushSlot<NumberSlot::Kind::Real>(lane.ops[0], top, bound);
      return *top;
    case Shape::Ops:
      break;
  }
  return RunOps(lane, bound);
}

QUILL_LANE_INLINE Ref<IValue> Expression::CellResult(RefObject::Tag tag, const LaneCell& cell) {
  // The kept object, when nobody else holds it; a new one otherwise.
  if (tag == Tag::Real) [[likely]] {
    IValue* kept = mRealResult.Get();
    if (kept != nullptr && kept->RefCount() == 1) [[likely]] {
      static_cast<RealValue*>(kept)->Refresh(cell.d);
      return mRealResult;
    }
  } else if (tag == Tag::Int) {
    IValue* kept = mIntResult.Get();
    if (kept != nullptr && kept->RefCount() == 1) {
      static_cast<IntValue*>(kept)->Refresh(cell.i);
      return mIntResult;
    }
  }
  return NewCellResult(tag, cell);
}

Ref<IValue> Expression::NewCellResult(RefObject::Tag tag, LaneCell cell) {
  if (tag == Tag::Real) {
    mRealResult = Values::Real(cell.d);
    return mRealResult;
  }
  if (tag == Tag::Int) {
    mIntResult = Values::Int(cell.i);
    return mIntResult;
  }
  return Values::Bool(cell.b);
}

QUILL_LANE_INLINE void Expression::ReleaseHeld() noexcept {
  const size_t count = mHeldCount;
  if (count == 0) return;
  mHeldCount = 0;
  IValue* const* held = mHeld.data();
  for (size_t k = 0; k < count; ++k) held[k]->Release();
}

void Expression::HandOver() {
  // Pushed first: the stack's references keep the held values alive.
  for (size_t k = 0; k < mSlotCount; ++k) mStack.Push(ToValue(mSlots[k]));
  mSlotCount = 0;
  ReleaseHeld();
}

QUILL_LANE_INLINE Ref<IValue> Expression::TakeLaneResult() {
  const Slot& s = mSlots[0];
  Ref<IValue> result;
  if (s.object == nullptr && s.tag == Tag::Real) {
    if (!mRealResult || mRealResult->RefCount() != 1) mRealResult = Values::Real(s.payload.d);
    else static_cast<RealValue*>(mRealResult.Get())->Refresh(s.payload.d);
    result = mRealResult;
  } else if (s.object == nullptr && s.tag == Tag::Int) {
    if (!mIntResult || mIntResult->RefCount() != 1) mIntResult = Values::Int(s.payload.i);
    else static_cast<IntValue*>(mIntResult.Get())->Refresh(s.payload.i);
    result = mIntResult;
  } else {
    result = ToValue(s);
  }
  mSlotCount = 0;
  ReleaseHeld();
  return result;
}

void Expression::DropSlots() {
  mSlotCount = 0;
  ReleaseHeld();
}

template <class TName>
QUILL_LANE_INLINE size_t Expression::RunPlain(IExternalContext* externalContext, const TName* names) {
  Slot* const base = mSlots.data();
  Slot* sp = base;
  const Step* const steps = mSteps.data();
  // An outside constant's value: false when its entry gives nothing (and
  // nothing is pushed); a name the context does not offer gives NaV. The
  // lane holds the value until it ends. A name bound to a slot is read from
  // it as the number it holds.
  const auto fetch = [&](const Step& named, Slot& out) {
    const EntryPointFunction* entry = nullptr;
    if constexpr (std::is_same_v<TName, BoundName>) {
      if (names != nullptr) {
        const BoundName& bound = names[named.outside];
        switch (bound.slot.kind) {
          case NumberSlot::Kind::Int:
            SetInt(out, *static_cast<const int32_t*>(bound.slot.address));
            return true;
          case NumberSlot::Kind::Float:
            SetReal(out, double(*static_cast<const float*>(bound.slot.address)));
            return true;
          case NumberSlot::Kind::Real:
            SetReal(out, *static_cast<const double*>(bound.slot.address));
            return true;
          case NumberSlot::Kind::None:
            break;
        }
        entry = bound.function;
      }
    } else {
      if (names != nullptr) entry = names[named.outside];
    }
    if (entry == nullptr) entry = externalContext->EntryPoint(*named.name);
    if (entry == nullptr || !*entry) {
      SetNaV(out);
      return true;
    }
    IValue* value = (*entry)(ValueSpan()).Detach();
    if (value == nullptr) return false;
    mHeld[mHeldCount++] = value;
    SetObject(out, value);
    return true;
  };
  const Step* at = steps;
  for (;; ++at) {
    const Step& step = *at;
    switch (step.code) {
      case Code::End:
        break;
      case Code::Value:
        Copy(*sp++, step.constant);
        continue;
      case Code::Outside:
        if (externalContext == nullptr) break;  // the token raises the error
        if (fetch(step, *sp)) ++sp;
        continue;
#define QUILL_LANE_CASES(Name)                                                     \
  case Code::Name:                                                                 \
    if (sp - base < 2 || !Apply<Code::Name>(sp[-2], sp[-1], sp[-2])) break;        \
    --sp;                                                                          \
    continue;                                                                      \
  case Code::Name##Value:                                                          \
    if (sp == base || !Apply<Code::Name>(sp[-1], step.constant, sp[-1])) break;    \
    ++at;                                                                          \
    continue;                                                                      \
  case Code::Name##Outside:                                                        \
    if (sp == base || !IsPlain(sp[-1]) || externalContext == nullptr) break;       \
    ++at;                                                                          \
    if (!fetch(step, *sp)) break;                                                  \
    if (Apply<Code::Name>(sp[-1], sp[0], sp[-1])) continue;                        \
    /* The operator's token goes on with what the outside constant gave. */      \
    ++sp;                                                                          \
    break;
      QUILL_LANE_BINARY(QUILL_LANE_CASES)
#undef QUILL_LANE_CASES
      case Code::Not:
        if (sp == base || !NotOperator(sp[-1])) break;
        continue;
      case Code::Plus:
        if (sp == base || !PlusOperator(sp[-1])) break;
        continue;
      case Code::Minus:
        if (sp == base || !MinusOperator(sp[-1])) break;
        continue;
      case Code::If:
        if (sp - base < 3 || !IfFunction(sp - 3)) break;
        sp -= 2;
        continue;
      case Code::Max:
      case Code::Min:
        if (sp - base < 2 || !MaxMin(sp[-2], sp[-1], sp[-2], step.code == Code::Max)) break;
        --sp;
        continue;
#define QUILL_LANE_ONE_CASE(Name) case Code::Name:
        QUILL_LANE_ONE_ARGUMENT(QUILL_LANE_ONE_CASE)
#undef QUILL_LANE_ONE_CASE
        if (sp == base || !OneArgument(sp[-1], step.code)) break;
        continue;
      case Code::Tokens:
        break;
    }
    break;
  }
  mSlotCount = size_t(sp - base);
  return at->token;
}

// The evaluation starts in the lane; the tokens go on where it stops.
template <class TName>
QUILL_LANE_INLINE Ref<IValue> Expression::EvaluateWith(IExternalContext* externalContext, const TName* names,
                                                       PlainValue* number) {
  size_t first = 0;
  try {
    if (!mPrepared) [[unlikely]] Prepare();
    first = RunPlain(externalContext, names);
    if (first == mTokens.size() && mSlotCount == 1) {
      const Slot& s = mSlots[0];
      // The number the value object would hold, read straight from the slot.
      if (number != nullptr && s.object == nullptr && IsPlain(s)) {
        *number = s.tag == Tag::Real  ? PlainValue::Real(s.payload.d)
                  : s.tag == Tag::Int ? PlainValue::Int(s.payload.i)
                                      : PlainValue::Bool(s.payload.b);
        mSlotCount = 0;
        ReleaseHeld();
        mExpressionContext.Collect();
        return {};
      }
      Ref<IValue> result = TakeLaneResult();
      // No variable was made; the context stays as it is to be.
      mExpressionContext.Collect();
      return result;
    }
    HandOver();
  } catch (const std::exception& e) {
    Failed(e);
    return Values::NaVRef();
  } catch (...) {
    Clean();
    throw;
  }
  return RunTokens(externalContext, first);
}

void Expression::SetConstantFolding(bool on) {
  mFolding = on;
  mPrepared = false;
  mBoundContext = nullptr;
}

size_t Expression::LaneStepCount() {
  if (!mPrepared) Prepare();
  return mSteps.size();
}

bool Expression::IsConstant() {
  if (!mPrepared) Prepare();
  return mSteps.size() == 2 && mSteps[0].code == Code::Value && mSteps[1].code == Code::End;
}

std::span<const std::string* const> Expression::OutsideNames() {
  if (!mPrepared) Prepare();
  return mOutsideNames;
}

// Kept small: a bound lane of one push answers here with one read, a lane
// of ops runs its loop here, anything else runs out of line (a large frame
// here would cost the short lanes more than their work).
Ref<IValue> Expression::Evaluate(IExternalContext* externalContext) {
  // A context that lets its slots be kept is bound once per generation and
  // runs the compiled lane.
  // (A bound context's generation is never 0.)
  if (externalContext != nullptr && externalContext == mBoundContext) [[likely]] {
    if (externalContext->BindingGeneration() == mBoundGeneration) [[likely]] {
      LaneCell cell;
      if (mBoundRead == NumberSlot::Kind::Real) [[likely]] {
        cell.d = *static_cast<const double*>(mBoundAt);
        return CellResult(Tag::Real, cell);
      }
      switch (mBoundRead) {
        case NumberSlot::Kind::Float:
          cell.d = double(*static_cast<const float*>(mBoundAt));
          return CellResult(Tag::Real, cell);
        case NumberSlot::Kind::Int:
          cell.i = *static_cast<const int32_t*>(mBoundAt);
          return CellResult(Tag::Int, cell);
        case NumberSlot::Kind::Real:
        case NumberSlot::Kind::None:
          break;
      }
      const CompiledLane* lane = mBoundLane;
      if (lane != nullptr && lane->shape == CompiledLane::Shape::Ops) [[likely]] {
        try {
          return CellResult(lane->result, RunOps(*lane, mBound.data()));
        } catch (const std::exception& e) {
          Failed(e);
          return Values::NaVRef();
        }
      }
      if (lane != nullptr) return RunBound(*lane);
    }
  }
  return EvaluateUnbound(externalContext);
}

Ref<IValue> Expression::RunBound(const CompiledLane& lane) {
  try {
    return CellResult(lane.result, RunLane(lane, mBound.data()));
  } catch (const std::exception& e) {
    Failed(e);
    return Values::NaVRef();
  }
}

Ref<IValue> Expression::EvaluateUnbound(IExternalContext* externalContext) {
  const uint64_t generation = externalContext != nullptr ? externalContext->BindingGeneration() : 0;
  if (generation != 0) {
    if (externalContext != mBoundContext || generation != mBoundGeneration) Rebind(externalContext, generation);
    if (mBoundLane != nullptr) return RunBound(*mBoundLane);
    return EvaluateWith(externalContext, mBound.data(), nullptr);
  }
  return EvaluateWith(externalContext, static_cast<const EntryPointFunction* const*>(nullptr), nullptr);
}

void Expression::Rebind(IExternalContext* externalContext, uint64_t generation) {
  if (!mPrepared) Prepare();
  mBound.assign(mOutsideNames.size(), BoundName());
  // Names without a slot stay with the context, asked at each evaluation
  // as before.
  for (size_t k = 0; k < mOutsideNames.size(); ++k) mBound[k].slot = externalContext->SlotOf(*mOutsideNames[k]);
  mBoundLane = CompileFor(mBound);
  // A lane of one push is read where its number is: a slot, or the lane's
  // constant (a boolean runs the lane).
  using Shape = CompiledLane::Shape;
  mBoundRead = NumberSlot::Kind::None;
  mBoundAt = nullptr;
  if (mBoundLane != nullptr) {
    const CompiledLane& lane = *mBoundLane;
    switch (lane.shape) {
      case Shape::Constant:
        if (lane.result == Tag::Real) {
          mBoundRead = NumberSlot::Kind::Real;
          mBoundAt = &lane.value.d;
        } else if (lane.result == Tag::Int) {
          mBoundRead = NumberSlot::Kind::Int;
          mBoundAt = &lane.value.i;
        }
        break;
      case Shape::SlotInt:
      case Shape::SlotFloat:
      case Shape::SlotReal:
        mBoundRead = mBound[lane.name].slot.kind;
        mBoundAt = mBound[lane.name].slot.address;
        break;
      case Shape::Ops:
        break;
    }
  }
  mBoundContext = externalContext;
  mBoundGeneration = generation;
}

Ref<IValue> Expression::EvaluateResolved(IExternalContext* externalContext, ResolvedNames resolved) {
  if (!mPrepared) [[unlikely]] Prepare();
  return EvaluateWith(externalContext, resolved.size() >= mOutsideNames.size() ? resolved.data() : nullptr, nullptr);
}

Ref<IValue> Expression::EvaluateResolvedNumber(IExternalContext* externalContext, ResolvedNames resolved,
                                               PlainValue& number) {
  number = PlainValue();
  if (!mPrepared) [[unlikely]] Prepare();
  return EvaluateWith(externalContext, resolved.size() >= mOutsideNames.size() ? resolved.data() : nullptr, &number);
}

Ref<IValue> Expression::EvaluateBoundNumber(IExternalContext* externalContext, BoundNames bound, PlainValue& number) {
  number = PlainValue();
  if (!mPrepared) [[unlikely]] Prepare();
  if (bound.size() < mOutsideNames.size()) {
    return EvaluateWith(externalContext, static_cast<const BoundName*>(nullptr), &number);
  }
  return EvaluateCompiled(CompileFor(bound), externalContext, bound, &number);
}

Ref<IValue> Expression::EvaluateCompiled(const CompiledLane* lane, IExternalContext* externalContext,
                                         BoundNames bound, PlainValue* number) {
  if (lane != nullptr && lane->prepared == mPreparedCount && mPrepared && externalContext != nullptr &&
      bound.size() >= lane->kinds.size()) [[likely]] {
    try {
      const LaneCell& cell = RunLane(*lane, bound.data());
      if (number == nullptr) return CellResult(lane->result, cell);
      *number = lane->result == Tag::Real  ? PlainValue::Real(cell.d)
                : lane->result == Tag::Int ? PlainValue::Int(cell.i)
                                           : PlainValue::Bool(cell.b);
      return {};
    } catch (const std::exception& e) {
      Failed(e);
      if (number != nullptr) *number = PlainValue();
      return Values::NaVRef();
    }
  }
  if (number != nullptr) *number = PlainValue();
  return EvaluateWith(externalContext, bound.size() >= mOutsideNames.size() ? bound.data() : nullptr, number);
}

}  // namespace Quill::Core
