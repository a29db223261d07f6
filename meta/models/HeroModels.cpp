/*
 * Serializes heroes, shards, skins, slots and the hero requests, and binds hero and skin items to
 * their descriptions. Derived items write their own fields first and hand over to the base last,
 * while the ToString methods go the other way and start with the base text. HeroItem::OnUpdate
 * must succeed before CurrentLevel or CurrentGrade can be used. A hero without its description is
 * an error, but a skin whose description has another class just ends up with a null pointer.
 */
#include "meta/models/HeroModels.h"

#include "core/TypeName.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;
using Shared::CommonData::ItemType;

std::string HeroItem::ToString() const {
  return Item::ToString() + ", HeroDescId: " + std::to_string(HeroDescId) + ", Level: " + std::to_string(mLevel) +
         ", Grade: " + std::to_string(mGrade) + ", State: " + ItemStateExtensions::AsString(State) +
         ", UpgradeEndTime: " + ModelText::OrMinusOne(mUpgradeEndTime) +
         ", EquippedSkinId: " + ModelText::IdOrEmpty(EquippedSkinId);
}

uint8_t HeroItem::ItemDescType() const { return ItemType::HeroId; }

// State follows the nullable end time and the skin comes last before the item block. This order is
// the wire format and differs from the order in which the members are declared.
bool HeroItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroDescId);
  dst.Add(mLevel);
  dst.Add(mGrade);
  IdTypesExtensions::AddId(dst, Equipments);
  NullableTypesExtensions::AddNullable(dst, mUpgradeEndTime);
  dst.Add(State);
  IdTypesExtensions::AddIdNullable(dst, EquippedSkinId);
  return Item::Serialize(dst);
}

void HeroItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  // Everything is looked up before anything changes.
  const CommonData::Yal::HeroItemDescription* hero = nullptr;
  // The key is DescId and not HeroDescId, which this class only carries, prints and serializes.
  if (!itemsDescriptions.Heroes.TryGetValue(DescId, hero) || hero == nullptr) {
    // The result is dropped: the call is made so that any failure it raises itself for this id
    // comes ahead of the hero-specific one below.
    FindDescription(itemsDescriptions);
    // Must leave by exception, since the code below dereferences hero.
    Fail(DescId, "no hero description");
  }
  // Runs after the hero lookup, so an id without a hero description leaves the previous binding
  // untouched.
  Item::OnUpdate(itemsDescriptions);
  heroItemDescription = hero;
  const CommonData::Yal::WeaponItemDescription* weapon = nullptr;
  // The result is ignored because a missing weapon is allowed. The pointer is stored either way,
  // so a weapon from an earlier update does not linger.
  itemsDescriptions.Weapons.TryGetValue(hero->DefaultWeaponItemDescriptionId, weapon);
  defaultWeaponItemDescription = weapon;
}

const CommonData::Yal::ItemLevel& HeroItem::CurrentLevel() const {
  // Reached when the hero was never updated; without this check the next line would read through a
  // null pointer.
  if (heroItemDescription == nullptr) Fail(DescId, "no hero description");
  // Looked up on each call from the current mLevel, so a SetLevel takes effect at once. The word
  // "level" names the table in the error.
  return FilledDescriptionAt(*this, heroItemDescription->Levels(), mLevel, "level");
}

const CommonData::Yal::ItemLevel& HeroItem::CurrentGrade() const {
  if (heroItemDescription == nullptr) Fail(DescId, "no hero description");
  return FilledDescriptionAt(*this, heroItemDescription->Grades(), mGrade, "grade");
}

std::string ShardItem::ToString() const { return Item::ToString() + ", Count: " + std::to_string(Count); }

bool ShardItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Count);
  return Item::Serialize(dst);
}

std::string HeroShardItem::ToString() const {
  return ShardItem::ToString() + ", HeroItemDescId: " + std::to_string(HeroItemDescId);
}

uint8_t HeroShardItem::ItemDescType() const { return ItemType::HeroShardId; }

// With the bases the full order is HeroItemDescId, Count, then the item block: each class adds its
// part in front.
bool HeroShardItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroItemDescId);
  return ShardItem::Serialize(dst);
}

bool StartHeroLevelUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  dst.Add(SlotIndex);
  return true;
}

bool CompleteHeroLevelUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

bool ForceCompleteHeroLevelUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  // The price comes after both ids, and its result is the one reported.
  return dst.Add(Price);
}

bool StartHeroGradeUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  return true;
}

bool CompleteHeroGradeUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  return true;
}

// Only the list is written. This answer has no result code, unlike those built on
// GivenItemsResponse.
bool CompleteHeroGradeUpRequest::Response::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(GivenItems); }

bool ResetHeroLevelRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

}  // namespace Shared::ArvMeta::Items

namespace Meta::Common::Yal::HeroSkins {

using Serializer::Extensions::IdTypesExtensions;

uint8_t HeroSkinClientItem::ItemDescType() const { return Shared::CommonData::ItemType::HeroSkinId; }

bool HeroSkinClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddIdNullable(dst, EquippedToHero);
  return Item::Serialize(dst);
}

void HeroSkinClientItem::OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // Has to follow the base update, because it narrows the itemDescription found there. A
  // description of another class gives null and no error.
  heroSkinItemDescription = dynamic_cast<const Shared::CommonData::Yal::HeroSkinItemDescription*>(itemDescription);
}

bool EquipHeroSkinRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroId);
  IdTypesExtensions::AddId(dst, SkinId);
  return true;
}

bool UnEquipSkinRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  return true;
}

}  // namespace Meta::Common::Yal::HeroSkins

namespace Shared::ArvMeta {

std::string HeroSlotClient::ToString() const {
  std::string requirements;
  for (const auto& r : Requirements) {
    // Null entries are skipped and the names are joined without a separator: two requirements of
    // types A and B print as [AB].
    if (r) requirements += Shared::TypeNameOfObject(*r);
  }
  return "{Type: 'HeroSlotClient', HeroId: " + ModelText::IdOrEmpty(HeroId) +
         ", SlotIndex: " + std::to_string(SlotIndex) + " Requirements: [" + requirements + "]}";
}

void HeroSlotClient::MakeSlots(std::vector<std::unique_ptr<HeroSlotClient>>& slots, uint8_t count) {
  // Shrinking destroys the surplus slots, and growing appends null pointers that the loop fills.
  // With 2 slots and a count of 3, slots 0 and 1 are emptied in place and slot 2 is created; a
  // count of 0 leaves the list empty.
  slots.resize(count);
  // The counter has the type of SlotIndex and cannot wrap: at the largest count, 255, the last
  // index is 254 and the loop stops at 255.
  for (uint8_t i = 0; i < count; ++i) {
    if (!slots[i]) slots[i] = std::make_unique<HeroSlotClient>();
    slots[i]->HeroId.reset();
    slots[i]->SlotIndex = i;
    slots[i]->Requirements.clear();
  }
}

bool HeroSlotClient::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::IdTypesExtensions::AddIdNullable(dst, HeroId);
  dst.Add(SlotIndex);
  return dst.Add(Requirements);
}

}  // namespace Shared::ArvMeta

namespace Shared::Meta::Common {

bool ReviveHeroRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

bool ReviveHeroRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  // Result is a 32-bit enum, so it is narrowed explicitly. A new code has to fit in 0 to 255.
  Serializer::Extensions::EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, ResultCode);
  return true;
}

}  // namespace Shared::Meta::Common

namespace Shared::ArvMeta::AsyncPvpArena {

bool SetSelectedHeroesRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // The whole list goes through AddId in one call, as HeroItem does with its Equipments.
  Serializer::Extensions::IdTypesExtensions::AddId(dst, SelectedHeroes);
  Serializer::Extensions::IdTypesExtensions::AddId(dst, AsyncPvpArenaBuildingId);
  return true;
}

}  // namespace Shared::ArvMeta::AsyncPvpArena
