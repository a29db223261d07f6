/*
 * Passes offers and offer wall rewards to a serializer field by field, so the order of the Add
 * calls is the data layout. Descriptions add their own fields before the base block, and a nested
 * record that fails ends the method with false. Loading the offer wall table also builds a lookup
 * by TheirItemName.
 */
#include "meta/items/OfferDescriptions.h"

#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::CommonData::Yal {

using Serializer::Extensions::EnumTypesExtensions;

namespace Offers {

bool PositionAndSize::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(targetIndex);
  dst.Add(buttonPosX);
  dst.Add(buttonPosY);
  dst.Add(buttonSizeX);
  dst.Add(buttonSizeY);
  return true;
}

bool InteractablePicture::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(picture);
  return dst.Add(buttons);
}

bool OfferItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Delay);
  dst.Add(ExpireTime);
  if (!dst.Add(Requirements)) return false;
  dst.Add(Enabled);
  if (!dst.Add(Pictures)) return false;
  dst.Add(Discount);
  EnumTypesExtensions::AddEnumByte(dst, ActivationType);
  return ItemBaseDescription::Serialize(dst);
}

}  // namespace Offers

bool OfferWallRewardDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(TheirItemName);
  dst.Add(OurItemDescId);
  return DescriptionBase::Serialize(dst);
}

bool OfferWallDataContainer::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(Rewards); }

// The container is stored first because the map holds plain pointers to the rewards inside it. A
// null reward is logged with its index and skipped, so the others still load. The map is filled
// locally and replaces mRewards at the end.
void OfferWallDescriptions::InitFromContainer(ContainerField container) {
  SetContainer(std::move(container));
  const auto& rewards = Container()->Rewards;
  HashDictionary<std::string, const OfferWallRewardDescription*> map(int32_t(rewards.size()));
  for (size_t i = 0; i < rewards.size(); ++i) {
    if (!rewards[i]) {
      Log::e("{0}.InitFromRawData() Rewards with index={1} is null!", TypeNameOfObject(*this), i);
      continue;
    }
    AddUnique(map, rewards[i]->TheirItemName, static_cast<const OfferWallRewardDescription*>(rewards[i].get()), "Rewards");
  }
  mRewards = std::move(map);
}

}  // namespace Shared::CommonData::Yal
