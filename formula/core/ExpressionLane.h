#pragma once

// The records of an expression's plain-number lane (Expression.h).

#include <cstdint>
#include <string>

#include "formula/core/Expression.h"

namespace Quill::Core {

struct Expression::Step {
  enum class Kind : uint8_t { Tokens, Value, Outside, Binary, Unary, Function };
  enum class Op : uint8_t {
    None,
    // binary
    And, Or, Greater, Less, GreaterOrEqual, LessOrEqual, Equal, Unequal, Sum, Sub, Mult, Div, Power, Modulus,
    // unary
    Not, Plus, Minus,
    // functions
    If, Max, Min, Abs, Sign, Sin, ASin, SinH, Cos, ACos, CosH, Tan, ATan, TanH, Log, Log10, Exp, Sqrt,
  };
  Kind kind = Kind::Tokens;
  Op op = Op::None;
  // A constant's value, borrowed from its token.
  IValue* value = nullptr;
  // An outside constant's name, borrowed from its token.
  const std::string* name = nullptr;
};

// One value of the lane: a value object (owned or borrowed), or a number
// made in the lane. Tags Int, Real and Bool carry their plain value.
struct Expression::Slot {
  IValue* object = nullptr;
  bool owned = false;
  RefObject::Tag tag = RefObject::Tag::Other;
  union {
    int32_t i;
    double d;
    bool b;
  };
  Slot() : i(0) {}
};

}  // namespace Quill::Core
