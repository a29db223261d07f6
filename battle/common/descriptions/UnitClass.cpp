/*
 * Translates unit classes to names through one table, used both for a single class and for a set
 * of class bits, and writes or reads a set as one 16-bit value.
 */
#include "battle/common/descriptions/UnitClass.h"

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;

namespace {

struct ClassName {
  UnitClassType Type;
  const char* Name;
};

// GetNames returns its results in table order, so rows must stay in ascending value order.
constexpr ClassName CLASSES[] = {
    {UnitClassType::Hero, "Hero"},           {UnitClassType::Minion, "Minion"},
    {UnitClassType::Tower, "Tower"},         {UnitClassType::Neutral, "Neutral"},
    {UnitClassType::Summoned, "Summoned"},   {UnitClassType::Glyph, "Glyph"},
    {UnitClassType::Corpse, "Corpse"},       {UnitClassType::Supervisor, "Supervisor"},
    {UnitClassType::Boss, "Boss"},           {UnitClassType::Destroyable, "Destroyable"},
};

}  // namespace

std::string ToString(UnitClassType type) {
  if (type == UnitClassType::Unknown) return "Unknown";
  for (const ClassName& c : CLASSES) {
    if (c.Type == type) return c.Name;
  }
  // Combined bits match no row: Hero with Corpse is 65 and gives "65".
  return std::to_string(int16_t(type));
}

// The two lists run in parallel: the value 65 gives "Hero", "Corpse" and the ids 1, 64. Bits
// without a row are left out.
std::vector<std::string> UnitClassValue::GetNames(std::vector<int16_t>& classIds) const {
  std::vector<std::string> names;
  classIds.clear();
  for (const ClassName& c : CLASSES) {
    if ((uint16_t(c.Type) & uint16_t(_value)) != 0) {
      names.emplace_back(c.Name);
      classIds.push_back(int16_t(c.Type));
    }
  }
  return names;
}

bool UnitClassValue::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumAs<int16_t>(dst, _value);
  return true;
}

}  // namespace Shared::Battle::Common
