/*
 * Puts the co-op event's rules on the wire and links the event item to them. The rules record owns
 * the maps, level buckets, map rewards and revive prices. Records with an id put their own fields
 * first and the DescriptionBase block last.
 */
#include "meta/events/CoopEventDescriptions.h"

namespace Shared::CommonData::Yal {

CoopGameEventDescription::MapDescription::MapDescription(int16_t id, std::string tag, std::string mapGuid,
                                                         std::string name, std::string icon, float order)
    : MapGuid(std::move(mapGuid)), Name(std::move(name)), Icon(std::move(icon)), Order(order) {
  // Id and Tag belong to the base class, so they can't go in the initializer list and are assigned
  // here.
  Id = id;
  Tag = std::move(tag);
}

bool CoopGameEventDescription::MapDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MapGuid);
  dst.Add(Name);
  dst.Add(Icon);
  if (!dst.Add(FakeDropItems)) return false;
  dst.Add(Order);
  return DescriptionBase::Serialize(dst);
}

bool CoopGameEventDescription::BucketDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(FromMaxLevel);
  dst.Add(MapPower);
  return DescriptionBase::Serialize(dst);
}

bool CoopGameEventDescription::RewardDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MinStars);
  if (!dst.Add(Drop)) return false;
  if (!dst.Add(FakeDrop)) return false;
  return DescriptionBase::Serialize(dst);
}

bool CoopGameEventDescription::BuyCount::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MinCount);
  // No base block follows: a revive price is a plain IDataStruct, without id or tag.
  return dst.Add(Price);
}

void CoopGameEventDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  // Throws unless DataId names a co-op rules record; a battle pass record under that id is refused
  // too.
  CoopData = ResolveData<CoopGameEventDescriptionData>(itemsDescriptions);
}

bool CoopGameEventDescriptionData::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(MapsData)) return false;
  dst.Add(MapChangeHour);
  if (!dst.Add(BucketDescriptions)) return false;
  if (!dst.Add(WinDrop)) return false;
  if (!dst.Add(LoseDrop)) return false;
  if (!dst.Add(MapRewards)) return false;
  dst.Add(StarItem);
  if (!dst.Add(RevivePrices)) return false;
  return GameEventDescriptionData::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
