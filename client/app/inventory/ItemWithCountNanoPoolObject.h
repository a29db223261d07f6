#pragma once

// The pooled item view: which item a widget shows and how (description,
// amount, grade, level, the rows of its parameter tables, the rune-slot
// variants, a display-only drop entry) and nested views (a hero's skin and
// equipment, the runes in an equipment's slots). Filled from a drop, a bare
// description, an owned item or another player's hero, handed to widgets
// and given back to the one shared pool.
//
// The description, the index arrays and the fake drop are shared
// references into descriptions, items or drops that outlive the view;
// sub-items are owned and go back to the pool with their parent.

#include <cstdint>
#include <vector>

#include "client/app/collections/NanoPool.h"
#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "meta/database/Drops.h"

namespace Shared::CommonData::Yal {
class EquipmentItemDescription;
class RuneDescription;
class HeroSkinItemDescription;
class RunePerkDescription;
}  // namespace Shared::CommonData::Yal

namespace ArvMeta {

class ItemWithCountNanoPoolObject final : public Client::Collections::NanoPoolObject {
 public:
  const Shared::CommonData::ItemBaseDescription* itemDescription = nullptr;
  int32_t count = 0;
  int16_t grade = 0;
  int16_t level = 0;
  const std::vector<int32_t>* gradeRpgParametersIndices = nullptr;
  const std::vector<int32_t>* levelRpgParametersIndices = nullptr;
  const std::vector<int32_t>* runeSlotsIndices = nullptr;
  const Shared::CommonData::Yal::FakeDrop* fakeDrop = nullptr;
  // Entries may be null (an empty rune slot).
  std::vector<ItemWithCountNanoPoolObject*> subItems;

  ItemWithCountNanoPoolObject() = default;
  ~ItemWithCountNanoPoolObject() override;

  // The one shared pool of views.
  static Client::Collections::NanoPool<ItemWithCountNanoPoolObject>& Pool();
  static ItemWithCountNanoPoolObject* Retain() { return Pool().Retain(); }
  static void Release(ItemWithCountNanoPoolObject* view) { Pool().Release(view); }

  ItemWithCountNanoPoolObject& Init(const Shared::CommonData::ItemBaseDescription* description, int32_t count,
                                    int16_t grade, int16_t level, const std::vector<int32_t>* gradeRows,
                                    const std::vector<int32_t>* levelRows, const std::vector<int32_t>* runeSlots,
                                    const Shared::CommonData::Yal::FakeDrop* fakeDrop);
  // Every non-null sub-item back to the pool, then an empty list.
  void ClearSubItems();
  // The empty state: no description, count 0, grade and level -1.
  ItemWithCountNanoPoolObject& Reset();
  void OnRelease() override { Reset(); }
};

class ItemWithCountNanoPoolObjectExtensions {
 public:
  using View = ItemWithCountNanoPoolObject;

  static View& InitByItemDescription(View& view, const Shared::CommonData::ItemBaseDescription* itemDescription,
                                     int32_t count);
  static View& InitByDropItem(View& view, const Shared::CommonData::Yal::DropItem& dropItem);
  static View& InitByEquipmentItemDescription(View& view,
                                              const Shared::CommonData::Yal::EquipmentItemDescription* description,
                                              int16_t grade, int16_t level,
                                              const std::vector<int32_t>* levelRpgParamInfoIndexes,
                                              const std::vector<int32_t>* runeSlotsIndexes);
  static View& InitByEquipmentItem(View& view, const Inventory::BaseEquipmentItemClient& equipmentItem);
  static View& InitByRuneItemDescription(View& view, const Shared::CommonData::Yal::RuneDescription* description,
                                         int16_t grade, int16_t level, const std::vector<int32_t>* gradeRows);
  static View& InitByRuneItem(View& view, const Inventory::RuneClientItem& runeItem);
  static View& InitByHeroItem(View& view, const Inventory::HeroItem& heroItem);
  static View& InitBySkinItemDescription(View& view,
                                         const Shared::CommonData::Yal::HeroSkinItemDescription* skinItemDescription);
  // Another player's hero; a hero id the database lacks leaves no description.
  static View& InitByHero(View& view, const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero& hero);
  // Equipment and runes of such a record must be in the database; null
  // description (logged) when not.
  static View& InitByEquipmentItem(View& view, const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment& equipment);
  static View& InitByRuneItem(View& view, const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment::Rune& rune);
  static View& InitByItem(View& view, const Inventory::Item& item, int32_t count);
  // Needs an item the inventory holds; one it lacks gives the empty view.
  static View& InitByItemIdWithCount(View& view, const Shared::ArvMeta::ItemIdWithCount& itemIdWithCount);
  static View& InitByOfferItem(View& view, const Shared::Meta::Common::Offers::VisualItemTemplateClient& offerItem,
                               const Shared::CommonData::Yal::DropItem* dropItem);

  // The target gets the source's values and a deep copy of its sub-items.
  static void CopyTo(const View& source, View& target);
  static const View* TryGetInsertedRune(const View& view, int32_t slotIndex);
  static int16_t TryGetRuneGradeFromEquipmentSlot(const View& view, int32_t slotIndex);
  static int16_t TryGetPerkIdFromEquipmentSlot(const View& view, int32_t slotIndex);
  static const Shared::CommonData::Yal::RunePerkDescription* TryGetPerkFromEquipmentSlot(const View& view,
                                                                                         int32_t slotIndex);
};

// Orders views by their description ids, ascending; both need a description.
struct ItemWithCountNanoPoolObjectComparer {
  bool operator()(const ItemWithCountNanoPoolObject* a, const ItemWithCountNanoPoolObject* b) const;
  // Negative, zero or positive.
  static int32_t Compare(const ItemWithCountNanoPoolObject& a, const ItemWithCountNanoPoolObject& b);
};


}  // namespace ArvMeta
