#pragma once

// Units shown by the view need a model skin naming their template. Content
// whose unit descriptions carry no skins (the sample battle's) gets the
// default skin here: a copy of the descriptions in which every unit
// without skin data has skin 0 whose model is its own unit template.

#include <memory>
#include <string>

#include "battle/common/descriptions/Descriptions.h"

namespace Client::Battle::View {

struct ViewSkins {
  // The unit template of a unit description's name.
  static std::string UnitTemplatePath(const std::string& descriptionName);
  // Null when the descriptions do not copy (a damaged record; logged).
  static std::unique_ptr<Shared::Battle::Common::Descriptions> WithDefaultSkins(
      const Shared::Battle::Common::Descriptions& loaded);
};

}  // namespace Client::Battle::View
