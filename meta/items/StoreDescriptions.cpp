/*
 * Lays out store items, shelf cards and images for the serializer, and indexes the loaded records
 * by id. The three lookups hold pointers into the container, which therefore has to stay in place
 * while they are used.
 */
#include "meta/items/StoreDescriptions.h"

namespace Shared::CommonData::Yal {

bool StoreItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(DropItems)) return false;
  if (!dst.Add(Price)) return false;
  dst.Add(AutoPurchase);
  if (!dst.Add(Requirements)) return false;
  return DescriptionBase::Serialize(dst);
}

bool StoreShelfItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StoreItem);
  return ShelfItemDescription::Serialize(dst);
}

// The layouts nest from the most derived class inwards: the list card's two fields, then
// StoreItem, then the common card block.
bool StoreShelfItemWithListDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(GuaranteedItem)) return false;
  dst.Add(FakeItemIdsList);
  return StoreShelfItemDescription::Serialize(dst);
}

std::string OfferImageDescription::ToString() const { return "[" + DescriptionBase::ToString() + " image=" + image + "]"; }

bool OfferImageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(image);
  return DescriptionBase::Serialize(dst);
}

bool StoreDataContainer::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(StoreItems)) return false;
  if (!dst.Add(Shelfs)) return false;
  return dst.Add(Images);
}

// SetContainer has to run first, because the lookups are built from the records of the stored
// container.
void StoreDescriptions::InitFromContainer(ContainerField container) {
  SetContainer(std::move(container));
  GetIdDictionary(StoreItems, Container()->StoreItems, "StoreItems");
  GetIdDictionary(Shelfs, Container()->Shelfs, "Shelfs");
  GetIdDictionary(Images, Container()->Images, "Images");
}

// Empties the lookups without deleting the records they point to.
void StoreDescriptions::Clear() {
  StoreItems = {};
  Shelfs = {};
  Images = {};
}

}  // namespace Shared::CommonData::Yal
