#pragma once

// One end of a dispatch's flight as the view places it: the anchor point on
// the unit (a weapon muzzle, the body centre), the unit's drawn transform and
// its transform without visual correction (where the logic has it).

#include "client/app/loop/ClientHelpers.h"

namespace Utils {

struct AnchorUnitTransformLike {
  TransformLike AnchorTransform;
  TransformLike UnitTransform;
  TransformLike UnitUncorrectedTransform;

  // All three never move.
  bool IsFixed() const {
    return AnchorTransform.IsFixedTransform() && UnitTransform.IsFixedTransform() &&
           UnitUncorrectedTransform.IsFixedTransform();
  }
};

}  // namespace Utils
