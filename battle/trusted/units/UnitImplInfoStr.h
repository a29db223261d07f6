#pragma once

// A unit as log text, for the context lines of algorithms and impacts.

#include <string>

#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Trusted {

class UnitImplInfoStrHelper {
 public:
  // "NULL", or "[Id = {0}, DescId = {1}, Tag = {2}]".
  static std::string UnitImplInfoStr(const IUnitImpl* unit);
};

}  // namespace Shared::Battle::Trusted
