/*
 * Prints parameter descriptions and parses their GUID text; RegisterDData reaches the parser only
 * on the editor's path.
 */
#include "battle/common/abilitydata/DynamicDataRegistration.h"

#include "core/Exceptions.h"

namespace Shared::Battle::Common {

std::string DynamicDataInfo::ToString() const {
  // Restrictions prints as a decimal mask: use cases 0 and 2 give 5.
  return "Type " + Type + " Name " + Name + " Guid " + Guid.ToString() + " Restriction " + std::to_string(Restrictions);
}

Serializer::Guid DynamicDataHelper::ParseGuid(std::string_view guid) {
  std::optional<Serializer::Guid> parsed = Serializer::Guid::TryParse(guid);
  if (!parsed) throw Shared::FormatException("Unrecognized Guid format: " + std::string(guid));
  return *parsed;
}

}  // namespace Shared::Battle::Common
