#pragma once

#include <cstdint>

namespace Shared::Battle::Common {

// The resources a unit collects besides its health.
enum class UnitResourcesType : uint8_t { Unknown = 0, Experience = 1, Gold = 2 };

}  // namespace Shared::Battle::Common
