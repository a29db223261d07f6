/*
 * Renders description records as text and passes their fields to a serializer. Each derived record
 * hands the serializer its base's fields first and then its own, so the order of the Add calls is
 * the record's layout and cannot change without changing the data.
 */
#include "battle/common/descriptions/DescriptionBase.h"

namespace Shared::CommonData {

std::string DescriptionBase::ToString() const {
  return "[DescriptionBase: id=" + std::to_string(Id) + ", tag=" + Tag.value_or("") + "]";
}

bool DescriptionBase::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Id);
  dst.Add(Tag);
  return true;
}

void ItemBaseDescription::OnPostprocess(ItemsDescriptions&) {}

std::string ItemBaseDescription::ToString() const {
  std::string hints;
  for (const auto& hint : _whereToFind) {
    if (hint) hints += hint->ToString();
  }
  // Null and empty texts print alike here, though the stored fields keep them apart.
  return "[[" + DescriptionBase::ToString() + "] ItemBaseDescription: name='" + _name.value_or("") + "' description='" +
         _description.value_or("") + "' icon=" + _icon.value_or("") + " smallIcon=" + _smallIcon.value_or("") +
         " whereToFind=" + hints + "]";
}

bool ItemBaseDescription::Serialize(Serializer::IBinarySerializer& dst) {
  DescriptionBase::Serialize(dst);
  dst.Add(_name);
  dst.Add(_description);
  dst.Add(_icon);
  dst.Add(_smallIcon);
  dst.Add(_whereToFind);
  dst.Add(_hideInDrop);
  dst.Add(_hideInRewardPreview);
  return true;
}

}  // namespace Shared::CommonData
