#pragma once

// The records of an expression's plain-number lane (Expression.h).

#include <cstdint>
#include <string>
#include <vector>

#include "formula/core/Expression.h"

namespace Quill::Core {

// A plain number as the lane holds it; which member is meant is told by the
// tag beside it (Int, Real, Bool).
union LanePayload {
  int32_t i;
  double d;
  bool b;
};

// One value of the lane: a value object it borrows (a constant's, or an
// outside value the lane holds until it ends), or a number it made (no
// object). Tags Int, Real and Bool carry their plain value; NaV is the tag
// of a NaV the lane made; Other that of any other object.
struct Expression::Slot {
  IValue* object = nullptr;
  RefObject::Tag tag = RefObject::Tag::Other;
  LanePayload payload{};
};

// The binary operators the lane computes.
#define QUILL_LANE_BINARY(X) \
  X(And) X(Or) X(Greater) X(Less) X(GreaterOrEqual) X(LessOrEqual) X(Equal) X(Unequal) \
  X(Sum) X(Sub) X(Mult) X(Div) X(Power) X(Modulus)

// The functions of one argument the lane computes.
#define QUILL_LANE_ONE_ARGUMENT(X) \
  X(Abs) X(Sign) X(Sin) X(ASin) X(SinH) X(Cos) X(ACos) X(CosH) X(Tan) X(ATan) X(TanH) X(Log) X(Log10) X(Exp) X(Sqrt)

struct Expression::Step {
  // One code per token kind the lane takes, so that a step costs one
  // dispatch. A binary operator whose right operand is a constant or an
  // outside constant is taken together with it, in the operand's step
  // (codes ending in Value and Outside); the operator's own step follows.
  enum class Code : uint8_t {
    Tokens,
    // after the last token
    End,
    Value,
    Outside,
#define QUILL_LANE_CODES(Name) Name, Name##Value, Name##Outside,
    QUILL_LANE_BINARY(QUILL_LANE_CODES)
#undef QUILL_LANE_CODES
    // unary
    Not, Plus, Minus,
    // functions
    If, Max, Min,
#define QUILL_LANE_ONE_CODE(Name) Name,
    QUILL_LANE_ONE_ARGUMENT(QUILL_LANE_ONE_CODE)
#undef QUILL_LANE_ONE_CODE
  };
  Code code = Code::Tokens;
  // A constant as the lane holds it, its value borrowed from its token.
  Slot constant;
  // An outside constant's name, borrowed from its token, and its index
  // among the expression's outside names.
  const std::string* name = nullptr;
  uint32_t outside = 0;
  // The first token of what the step computes: where the tokens go on when
  // the lane stops at it (a folded constant covers all the tokens it
  // replaced).
  uint32_t token = 0;
};

// One value of a compiled lane: which member is meant is known from the
// step that made it.
union LaneCell {
  double d;
  int32_t i;
  bool b;
};

struct LaneOp;
// A compiled step: the new top of the cells.
using LaneFunction = LaneCell* (*)(const LaneOp& op, LaneCell* top, const BoundName* bound);

struct LaneOp {
  LaneFunction run = nullptr;
  // The bound names outside operands read (the left one of an op that
  // takes both of its operands from outside the cells in `left`).
  uint32_t name = 0;
  uint32_t left = 0;
  // A constant operand, already of the operation's type.
  LaneCell constant{};
};

struct Expression::CompiledLane {
  // What the ops come to when they are one push: the constant `value`, or
  // the number of bound name `name` read as its slot's kind. Such a lane
  // answers without running its ops (which it still has).
  enum class Shape : uint8_t { Ops, Constant, SlotInt, SlotFloat, SlotReal };
  Shape shape = Shape::Ops;
  uint32_t name = 0;
  LaneCell value{};
  // Ends with an op whose run is null.
  std::vector<LaneOp> ops;
  // The most cells the ops hold at once.
  size_t depth = 0;
  // The result's tag: Int, Real or Bool.
  RefObject::Tag result = RefObject::Tag::Real;
  // What it was compiled for: the kinds of the bound names, and the
  // preparation of the steps.
  std::vector<NumberSlot::Kind> kinds;
  uint64_t prepared = 0;
};

inline bool Expression::Runs(const CompiledLane* lane) const {
  return lane != nullptr && mPrepared && lane->prepared == mPreparedCount;
}

// As RunLane does, in the caller's code: a lane of one push reads its
// number, any other runs its ops.
inline const LaneCell& Expression::RunInPlace(const CompiledLane& lane, const BoundName* bound) {
  using Shape = CompiledLane::Shape;
  LaneCell* const cells = mCells.data();
  switch (lane.shape) {
    case Shape::Ops: {
      LaneCell* top = cells;
      for (const LaneOp* op = lane.ops.data(); op->run != nullptr; ++op) top = op->run(*op, top, bound);
      return cells[0];
    }
    case Shape::Constant:
      return lane.value;
    case Shape::SlotInt:
      cells[0].i = *static_cast<const int32_t*>(bound[lane.name].slot.address);
      return cells[0];
    case Shape::SlotFloat:
      cells[0].d = double(*static_cast<const float*>(bound[lane.name].slot.address));
      return cells[0];
    case Shape::SlotReal:
      cells[0].d = *static_cast<const double*>(bound[lane.name].slot.address);
      return cells[0];
  }
  return cells[0];
}

}  // namespace Quill::Core
