// The plain-number lane of an expression's evaluation. It computes exactly
// what the tokens compute (the same overloads and implicit conversions over
// booleans, integers and reals), takes nothing it is not sure of, and hands
// over to the tokens at the first token or operand it does not take: a
// variable, a string, an array, a member, a missing operand, an unknown
// function. Constants and outside values keep their objects, so that a value
// that leaves the lane unchanged is the very object it entered as.

#include <cmath>
#include <limits>
#include <typeinfo>

#include "core/Exceptions.h"
#include "core/Numeric.h"
#include "formula/core/ExpressionLane.h"
#include "formula/core/Functions.h"
#include "formula/core/Operands.h"
#include "formula/core/Operators.h"

namespace Quill::Core {

namespace {

namespace Ops = CommonOperations;
using Op = Expression::Step::Op;
using Tag = RefObject::Tag;

struct Known {
  const std::type_info& type;
  Expression::Step::Kind kind;
  Op op;
};

const Known kKnown[] = {
    {typeid(Ops::BoolLogic::And), Expression::Step::Kind::Binary, Op::And},
    {typeid(Ops::BoolLogic::Or), Expression::Step::Kind::Binary, Op::Or},
    {typeid(Ops::GreaterOp), Expression::Step::Kind::Binary, Op::Greater},
    {typeid(Ops::LessOp), Expression::Step::Kind::Binary, Op::Less},
    {typeid(Ops::GreaterOrEqualOp), Expression::Step::Kind::Binary, Op::GreaterOrEqual},
    {typeid(Ops::LessOrEqualOp), Expression::Step::Kind::Binary, Op::LessOrEqual},
    {typeid(Ops::EqualOp), Expression::Step::Kind::Binary, Op::Equal},
    {typeid(Ops::UnequalOp), Expression::Step::Kind::Binary, Op::Unequal},
    {typeid(Ops::SumOp), Expression::Step::Kind::Binary, Op::Sum},
    {typeid(Ops::SubOp), Expression::Step::Kind::Binary, Op::Sub},
    {typeid(Ops::MultOp), Expression::Step::Kind::Binary, Op::Mult},
    {typeid(Ops::DivOp), Expression::Step::Kind::Binary, Op::Div},
    {typeid(Ops::PowerOp), Expression::Step::Kind::Binary, Op::Power},
    {typeid(Ops::DivModulusOp), Expression::Step::Kind::Binary, Op::Modulus},
    {typeid(Ops::BoolLogic::Not), Expression::Step::Kind::Unary, Op::Not},
    {typeid(Ops::SumUOp), Expression::Step::Kind::Unary, Op::Plus},
    {typeid(Ops::SubUOp), Expression::Step::Kind::Unary, Op::Minus},
    {typeid(Ops::If), Expression::Step::Kind::Function, Op::If},
    {typeid(Ops::Max), Expression::Step::Kind::Function, Op::Max},
    {typeid(Ops::Min), Expression::Step::Kind::Function, Op::Min},
    {typeid(Ops::Abs), Expression::Step::Kind::Function, Op::Abs},
    {typeid(Ops::Sign), Expression::Step::Kind::Function, Op::Sign},
    {typeid(Ops::Sin), Expression::Step::Kind::Function, Op::Sin},
    {typeid(Ops::ASin), Expression::Step::Kind::Function, Op::ASin},
    {typeid(Ops::SinH), Expression::Step::Kind::Function, Op::SinH},
    {typeid(Ops::Cos), Expression::Step::Kind::Function, Op::Cos},
    {typeid(Ops::ACos), Expression::Step::Kind::Function, Op::ACos},
    {typeid(Ops::CosH), Expression::Step::Kind::Function, Op::CosH},
    {typeid(Ops::Tan), Expression::Step::Kind::Function, Op::Tan},
    {typeid(Ops::ATan), Expression::Step::Kind::Function, Op::ATan},
    {typeid(Ops::TanH), Expression::Step::Kind::Function, Op::TanH},
    {typeid(Ops::Logarifm), Expression::Step::Kind::Function, Op::Log},
    {typeid(Ops::Logarifm10), Expression::Step::Kind::Function, Op::Log10},
    {typeid(Ops::Exp), Expression::Step::Kind::Function, Op::Exp},
    {typeid(Ops::Sqrt), Expression::Step::Kind::Function, Op::Sqrt},
};

bool IsPlain(const Expression::Slot& s) { return s.tag == Tag::Int || s.tag == Tag::Real || s.tag == Tag::Bool; }
// The (Int, Int) overloads take booleans and integers.
bool IsIntLike(const Expression::Slot& s) { return s.tag == Tag::Int || s.tag == Tag::Bool; }
int32_t AsInt(const Expression::Slot& s) { return s.tag == Tag::Int ? s.i : (s.b ? 1 : 0); }
double AsReal(const Expression::Slot& s) {
  return s.tag == Tag::Real ? s.d : s.tag == Tag::Int ? double(s.i) : (s.b ? 1.0 : 0.0);
}

// A value the tokens would take as it is: a plain number, or an object of
// the built-in kinds other than a variable.
bool NeedsNoDereference(const Expression::Slot& s) {
  if (IsPlain(s)) return true;
  const Tag tag = s.object ? s.object->ObjectTag() : Tag::Other;
  return tag != Tag::Var && tag != Tag::Other;
}

void Drop(Expression::Slot& s) {
  if (s.owned) s.object->Release();
}

// Slots are written field by field in place: building a slot elsewhere and
// copying it whole would stall on the partly written record.
void SetObject(Expression::Slot& s, IValue* value, bool owned) {
  s.object = value;
  s.owned = owned;
  const Tag tag = value->ObjectTag();
  switch (tag) {
    case Tag::Int:
      s.tag = tag;
      s.i = static_cast<IntValue*>(value)->Get();
      break;
    case Tag::Real:
      s.tag = tag;
      s.d = static_cast<RealValue*>(value)->Get();
      break;
    case Tag::Bool:
      s.tag = tag;
      s.b = static_cast<BoolValue*>(value)->Get();
      break;
    default:
      // Anything else only travels as its object.
      s.tag = Tag::Other;
      break;
  }
}
void SetInt(Expression::Slot& s, int32_t v) {
  s.object = nullptr;
  s.owned = false;
  s.tag = Tag::Int;
  s.i = v;
}
void SetReal(Expression::Slot& s, double v) {
  s.object = nullptr;
  s.owned = false;
  s.tag = Tag::Real;
  s.d = v;
}
void SetBool(Expression::Slot& s, bool v) {
  s.object = v ? Values::True : Values::False;
  s.owned = false;
  s.tag = Tag::Bool;
  s.b = v;
}
void SetNaV(Expression::Slot& s) {
  s.object = Values::NaV;
  s.owned = false;
  s.tag = Tag::Other;
}

// A lane result before it is written to its slot.
struct Number {
  Tag tag;  // Int, Real, Bool, or Other for NaV
  int32_t i;
  double d;
  bool b;
};
Number IntNumber(int32_t v) { return Number{Tag::Int, v, 0.0, false}; }
Number RealNumber(double v) { return Number{Tag::Real, 0, v, false}; }
Number BoolNumber(bool v) { return Number{Tag::Bool, 0, 0.0, v}; }
Number NoNumber() { return Number{Tag::Other, 0, 0.0, false}; }

void Set(Expression::Slot& s, const Number& n) {
  switch (n.tag) {
    case Tag::Int:
      SetInt(s, n.i);
      break;
    case Tag::Real:
      SetReal(s, n.d);
      break;
    case Tag::Bool:
      SetBool(s, n.b);
      break;
    default:
      SetNaV(s);
      break;
  }
}

bool SameReal(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

// The binary operators over two plain operands.
Number Binary(Op op, const Expression::Slot& l, const Expression::Slot& r) {
  const bool ints = IsIntLike(l) && IsIntLike(r);
  switch (op) {
    case Op::And:
    case Op::Or:
      if (l.tag != Tag::Bool || r.tag != Tag::Bool) return NoNumber();
      return BoolNumber(op == Op::And ? l.b && r.b : l.b || r.b);
    case Op::Equal:
    case Op::Unequal: {
      bool same;
      if (l.tag == Tag::Bool && r.tag == Tag::Bool) same = l.b == r.b;
      else if (ints) same = AsInt(l) == AsInt(r);
      else same = SameReal(AsReal(l), AsReal(r));
      return BoolNumber(op == Op::Equal ? same : !same);
    }
    case Op::Greater:
      return BoolNumber(ints ? AsInt(l) > AsInt(r) : AsReal(l) > AsReal(r));
    case Op::Less:
      return BoolNumber(ints ? AsInt(l) < AsInt(r) : AsReal(l) < AsReal(r));
    case Op::GreaterOrEqual:
      return BoolNumber(ints ? AsInt(l) >= AsInt(r) : AsReal(l) >= AsReal(r));
    case Op::LessOrEqual:
      return BoolNumber(ints ? AsInt(l) <= AsInt(r) : AsReal(l) <= AsReal(r));
    case Op::Sum:
      return ints ? IntNumber(Shared::Numeric::WrapAdd(AsInt(l), AsInt(r))) : RealNumber(AsReal(l) + AsReal(r));
    case Op::Sub:
      return ints ? IntNumber(Shared::Numeric::WrapSub(AsInt(l), AsInt(r))) : RealNumber(AsReal(l) - AsReal(r));
    case Op::Mult:
      return ints ? IntNumber(Shared::Numeric::WrapMul(AsInt(l), AsInt(r))) : RealNumber(AsReal(l) * AsReal(r));
    case Op::Div:
      return ints ? IntNumber(Ops::IntegerQuotient(AsInt(l), AsInt(r))) : RealNumber(AsReal(l) / AsReal(r));
    case Op::Modulus:
      return ints ? IntNumber(Ops::IntegerRemainder(AsInt(l), AsInt(r))) : RealNumber(std::fmod(AsReal(l), AsReal(r)));
    case Op::Power:
      return ints ? IntNumber(Ops::IntegerPower(AsInt(l), AsInt(r))) : RealNumber(std::pow(AsReal(l), AsReal(r)));
    default:
      return NoNumber();
  }
}

double RealFunction(Op op, double x) {
  switch (op) {
    case Op::Sin: return std::sin(x);
    case Op::ASin: return std::asin(x);
    case Op::SinH: return std::sinh(x);
    case Op::Cos: return std::cos(x);
    case Op::ACos: return std::acos(x);
    case Op::CosH: return std::cosh(x);
    case Op::Tan: return std::tan(x);
    case Op::ATan: return std::atan(x);
    case Op::TanH: return std::tanh(x);
    case Op::Log: return std::log(x);
    case Op::Log10: return std::log10(x);
    case Op::Exp: return std::exp(x);
    case Op::Sqrt: return std::sqrt(x);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

int32_t ArgsOf(Op op) {
  switch (op) {
    case Op::If: return 3;
    case Op::Max:
    case Op::Min: return 2;
    default: return 1;
  }
}

}  // namespace

void Expression::Prepare() {
  mSteps.assign(mTokens.size(), Step());
  for (size_t k = 0; k < mTokens.size(); ++k) {
    const IRunTimeToken* token = mTokens[k].Get();
    Step& step = mSteps[k];
    const std::type_info& type = typeid(*token);
    if (type == typeid(Ops::Constant)) {
      step.value = static_cast<const Ops::Constant*>(token)->Value().Get();
      if (step.value) step.kind = Step::Kind::Value;
      continue;
    }
    if (type == typeid(Ops::ExternalConstant)) {
      step.kind = Step::Kind::Outside;
      step.name = &static_cast<const Ops::ExternalConstant*>(token)->ExternalName();
      continue;
    }
    for (const Known& known : kKnown) {
      if (known.type == type) {
        step.kind = known.kind;
        step.op = known.op;
        break;
      }
    }
  }
  mSlots.reserve(16);
  mPrepared = true;
}

void Expression::HandOver() {
  for (Slot& s : mSlots) {
    if (s.object) {
      mStack.Push(s.owned ? Ref<IValue>::Adopt(s.object) : Ref<IValue>::Share(s.object));
    } else if (s.tag == Tag::Int) {
      mStack.Push(Values::Int(s.i));
    } else {
      mStack.Push(Values::Real(s.d));
    }
    s.object = nullptr;
    s.owned = false;
  }
  mSlots.clear();
}

void Expression::DropSlots() {
  for (Slot& s : mSlots) Drop(s);
  mSlots.clear();
}

size_t Expression::RunPlain(IExternalContext* externalContext) {
  const size_t count = mSteps.size();
  for (size_t k = 0; k < count; ++k) {
    const Step& step = mSteps[k];
    switch (step.kind) {
      case Step::Kind::Value:
        SetObject(mSlots.emplace_back(), step.value, false);
        continue;
      case Step::Kind::Outside: {
        if (externalContext == nullptr) break;  // the token raises the error
        const EntryPointFunction* entry = externalContext->EntryPoint(*step.name);
        if (entry == nullptr || !*entry) {
          SetNaV(mSlots.emplace_back());
          continue;
        }
        Ref<IValue> value = (*entry)(ValueSpan());
        if (value) SetObject(mSlots.emplace_back(), value.Detach(), true);
        continue;
      }
      case Step::Kind::Binary: {
        const size_t n = mSlots.size();
        if (n < 2 || !IsPlain(mSlots[n - 2]) || !IsPlain(mSlots[n - 1])) break;
        const Number result = Binary(step.op, mSlots[n - 2], mSlots[n - 1]);
        Drop(mSlots[n - 1]);
        Drop(mSlots[n - 2]);
        mSlots.pop_back();
        Set(mSlots.back(), result);
        continue;
      }
      case Step::Kind::Unary: {
        if (mSlots.empty() || !IsPlain(mSlots.back())) break;
        Slot& s = mSlots.back();
        Number result;
        if (step.op == Op::Not) {
          result = s.tag == Tag::Bool ? BoolNumber(!s.b) : NoNumber();
        } else if (step.op == Op::Plus) {
          // The operand itself, an integer in place of a boolean.
          if (s.tag != Tag::Bool) continue;
          result = IntNumber(s.b ? 1 : 0);
        } else {
          result = IsIntLike(s) ? IntNumber(Shared::Numeric::WrapNeg(AsInt(s))) : RealNumber(-AsReal(s));
        }
        Drop(s);
        Set(s, result);
        continue;
      }
      case Step::Kind::Function: {
        const size_t m = size_t(ArgsOf(step.op));
        const size_t n = mSlots.size();
        if (n < m) break;
        Slot* args = &mSlots[n - m];
        if (step.op == Op::If) {
          // Any branch values that need no dereferencing; the condition must
          // be a plain value.
          if (!IsPlain(args[0]) || !NeedsNoDereference(args[1]) || !NeedsNoDereference(args[2])) break;
          Slot& out = args[0];
          if (args[0].tag != Tag::Bool) {
            for (size_t j = 0; j < m; ++j) Drop(args[j]);
            SetNaV(out);
          } else {
            const size_t pick = args[0].b ? 1 : 2;
            Drop(args[0]);
            Drop(args[3 - pick]);
            Slot& chosen = args[pick];
            out.object = chosen.object;
            out.owned = chosen.owned;
            out.tag = chosen.tag;
            if (chosen.tag == Tag::Real) out.d = chosen.d;
            else if (chosen.tag == Tag::Int) out.i = chosen.i;
            else if (chosen.tag == Tag::Bool) out.b = chosen.b;
          }
          mSlots.resize(n - m + 1);
          continue;
        }
        bool plain = true;
        for (size_t j = 0; j < m; ++j) plain = plain && IsPlain(args[j]);
        if (!plain) break;
        Number result;
        if (step.op == Op::Max || step.op == Op::Min) {
          const bool max = step.op == Op::Max;
          if (IsIntLike(args[0]) && IsIntLike(args[1])) {
            const int32_t a = AsInt(args[0]);
            const int32_t b = AsInt(args[1]);
            result = IntNumber(max ? (a > b ? a : b) : (a < b ? a : b));
          } else {
            const double x = AsReal(args[0]);
            const double y = AsReal(args[1]);
            result = RealNumber((max ? x > y : x < y) || std::isnan(x) ? x : y);
          }
        } else if (step.op == Op::Abs) {
          if (IsIntLike(args[0])) {
            const int32_t a = AsInt(args[0]);
            result = IntNumber(a < 0 ? Shared::Numeric::WrapNeg(a) : a);
          } else {
            result = RealNumber(std::fabs(AsReal(args[0])));
          }
        } else if (step.op == Op::Sign) {
          const double x = AsReal(args[0]);
          if (!IsIntLike(args[0]) && std::isnan(x)) {
            throw Shared::InvalidOperationException("Function does not accept floating point Not-a-Number values.");
          }
          result = RealNumber(x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0);
        } else {
          result = RealNumber(RealFunction(step.op, AsReal(args[0])));
        }
        for (size_t j = 0; j < m; ++j) Drop(args[j]);
        mSlots.resize(n - m + 1);
        Set(mSlots.back(), result);
        continue;
      }
      case Step::Kind::Tokens:
        break;
    }
    HandOver();
    return k;
  }
  HandOver();
  return count;
}

}  // namespace Quill::Core
