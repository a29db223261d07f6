/*
 * Passes shelf records field by field to a binary serializer, which may be a writer or a reader,
 * so the order of the Add calls is the data layout for both. Derived records send their own fields
 * first and finish with the base block.
 */
#include "meta/buildings/ShelfDescriptions.h"

namespace Shared::CommonData::Yal {

// Any int16 order converts to float exactly, so the sort key loses nothing.
ShelfItemDescription::ShelfItemDescription(std::string name, std::string icon, int16_t order, int16_t /*storeItemId*/)
    : Name(std::move(name)), Icon(std::move(icon)), Order(float(order)), mType(Types::Base) {}

bool ShelfItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(ShowBonus);
  dst.Add(BonusText);
  dst.Add(BonusValue);
  dst.Add(ShowShield);
  dst.Add(ShieldColor);
  dst.Add(ShieldText);
  dst.Add(ShieldTextColor);
  dst.Add(ShieldIcon);
  dst.Add(ShowInfo);
  dst.Add(InfoTitle);
  dst.Add(InfoText);
  dst.Add(Icon);
  dst.Add(Order);
  dst.Add(BackColor);
  dst.Add(BackColor2);
  dst.Add(ShowAnimation);
  dst.Add(AnimationIcon);
  return true;
}

bool ShelfDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  // A list that fails ends the call here, before the base block is touched.
  if (!dst.Add(ShelfItems)) return false;
  return DescriptionBase::Serialize(dst);
}

bool FreeShelfItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(FreeContainerPackId);
  if (!dst.Add(DropItem)) return false;
  if (!dst.Add(Requirements)) return false;
  return ShelfItemDescription::Serialize(dst);
}

bool AdsShelfItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(SteppedContainerId);
  if (!dst.Add(Requirements)) return false;
  return ShelfItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
