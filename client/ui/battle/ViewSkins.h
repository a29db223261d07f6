#pragma once

// Units shown by the view need a model skin naming their template: the
// content compiler writes the skins into the unit descriptions. A unit
// description without one is reported once when the view takes the
// descriptions (the units module then finds no pool for it and shows none).

#include <cstdint>

#include "battle/common/descriptions/Descriptions.h"

namespace Client::Battle::View {

struct ViewSkins {
  // Logs "The unit {name} ({id}) has no skin with a template: the view
  // cannot show it" for each such description; their count.
  static int32_t ReportUnitsWithoutSkins(const Shared::Battle::Common::Descriptions& descriptions);
};

}  // namespace Client::Battle::View
