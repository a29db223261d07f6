/*
 * Fills, copies and reads views of items, built from descriptions, drops, owned items, offers or
 * arena hero records. A view borrows its description and parameter rows by pointer and owns just
 * its sub-views, which it retains from a shared pool and releases itself. Each fill passes through
 * Init, which overwrites the fields and releases the old sub-views, so new ones are added after
 * it. Fills nest: a hero's view holds its skin and equipment, and an equipment view holds its
 * runes. The slot readers at the end depend on the order in which those sub-views were added.
 */
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "log/Log.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Kind = Shared::CommonData::ItemType;

const Yal::ItemsDescriptions* ViewDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

const PlayerInventory* ViewInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// An absent id and a null map both give null. Callers test the database before taking the address
// of one of its maps, because a member's address taken from a null database would not be a usable
// null.
template <class T>
const T* Lookup(const Yal::IdMap<T>* map, int16_t id) {
  if (map == nullptr) return nullptr;
  const T* found = nullptr;
  return map->TryGetValue(id, found) ? found : nullptr;
}

}  // namespace

// Sub-views belong to their parent, so they are released with it.
ItemWithCountNanoPoolObject::~ItemWithCountNanoPoolObject() { ClearSubItems(); }

Client::Collections::NanoPool<ItemWithCountNanoPoolObject>& ItemWithCountNanoPoolObject::Pool() {
  // Created on first use and held by a plain pointer, so the pool is not destroyed at exit and
  // code running during static destruction can still reach it.
  static Client::Collections::NanoPool<ItemWithCountNanoPoolObject>* pool =
      new Client::Collections::NanoPool<ItemWithCountNanoPoolObject>();
  return *pool;
}

// The row and slot lists are kept as pointers, not copied, so the item, drop or record they come
// from must outlive this view's use of them.
ItemWithCountNanoPoolObject& ItemWithCountNanoPoolObject::Init(const Shared::CommonData::ItemBaseDescription* description,
                                                               int32_t count_, int16_t grade_, int16_t level_,
                                                               const std::vector<int32_t>* gradeRows,
                                                               const std::vector<int32_t>* levelRows,
                                                               const std::vector<int32_t>* runeSlots,
                                                               const Yal::FakeDrop* fakeDrop_) {
  itemDescription = description;
  count = count_;
  grade = grade_;
  level = level_;
  gradeRpgParametersIndices = gradeRows;
  levelRpgParametersIndices = levelRows;
  runeSlotsIndices = runeSlots;
  fakeDrop = fakeDrop_;
  // A view may be filled again for another item, and without this it would still carry the former
  // item's runes or equipment.
  ClearSubItems();
  return *this;
}

void ItemWithCountNanoPoolObject::ClearSubItems() {
  // Last first: the pool hands the views back in the order a tree of the
  // same shape retains them, so each comes back to the role (and the room
  // of its own list) it had, and a rebuilt tree allocates nothing.
  for (size_t i = subItems.size(); i-- > 0;) {
    // An empty rune slot is stored as null and has nothing to give back.
    if (subItems[i] != nullptr) Release(subItems[i]);
  }
  subItems.clear();
}

// Uses -1 for grade and level, as the fills for items without them do. This differs from a drop
// without parameters, which gets grade 1 and level 0.
ItemWithCountNanoPoolObject& ItemWithCountNanoPoolObject::Reset() {
  return Init(nullptr, 0, -1, -1, nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- fills

using Ext = ItemWithCountNanoPoolObjectExtensions;

Ext::View& Ext::InitByItemDescription(View& view, const Shared::CommonData::ItemBaseDescription* itemDescription,
                                      int32_t count) {
  return view.Init(itemDescription, count, -1, -1, nullptr, nullptr, nullptr, nullptr);
}

// An id the database lacks, or no database at all, leaves the description null while the other
// fields are still set. IsVisibleAsReward relies on that null to hide such a drop.
Ext::View& Ext::InitByDropItem(View& view, const Yal::DropItem& dropItem) {
  const Yal::ItemsDescriptions* db = ViewDatabase();
  return view.Init(db != nullptr ? Lookup(&db->Items, dropItem.ItemDescId) : nullptr, dropItem.Count,
                   ItemWithCountExtensions::GetStartGrade(dropItem), ItemWithCountExtensions::GetStartLevel(dropItem),
                   ItemWithCountExtensions::GetGradeRpgParams(dropItem), ItemWithCountExtensions::GetLevelRpgParams(dropItem),
                   ItemWithCountExtensions::GetRuneSlotsIndexes(dropItem), nullptr);
}

Ext::View& Ext::InitByEquipmentItemDescription(View& view, const Yal::EquipmentItemDescription* description,
                                               int16_t grade, int16_t level,
                                               const std::vector<int32_t>* levelRpgParamInfoIndexes,
                                               const std::vector<int32_t>* runeSlotsIndexes) {
  return view.Init(description, 0, grade, level, nullptr, levelRpgParamInfoIndexes, runeSlotsIndexes, nullptr);
}

Ext::View& Ext::InitByEquipmentItem(View& view, const Inventory::BaseEquipmentItemClient& equipmentItem) {
  view.Init(equipmentItem.equipmentItemDescription, 0, equipmentItem.Grade(), equipmentItem.Level(), nullptr,
            &equipmentItem.LevelRpgParamInfoIndexes, &equipmentItem.RuneSlotsIndexes, nullptr);
  const PlayerInventory* inventory = ViewInventory();
  view.subItems.reserve(equipmentItem.InsertedRunes.size());
  // One entry per slot, so that the list index is the slot index.
  for (const std::optional<ItemID>& runeId : equipmentItem.InsertedRunes) {
    Inventory::RuneClientItem* const* rune = nullptr;
    // Without an inventory no rune can be resolved, so each slot then ends up as null.
    if (runeId && inventory != nullptr) rune = inventory->Runes.TryGet(*runeId);
    if (rune != nullptr && *rune != nullptr) {
      View* sub = View::Retain();
      InitByRuneItem(*sub, **rune);
      view.subItems.push_back(sub);
    } else {
      // An empty slot and a rune the inventory lacks both keep their place as null. With a rune in
      // just the last of three slots the list is null, null, rune, and slot 2 finds it.
      view.subItems.push_back(nullptr);
    }
  }
  return view;
}

Ext::View& Ext::InitByRuneItemDescription(View& view, const Yal::RuneDescription* description, int16_t grade,
                                          int16_t level, const std::vector<int32_t>* gradeRows) {
  return view.Init(description, 0, grade, level, gradeRows, nullptr, nullptr, nullptr);
}

// The rune's rows go into the grade rows, matching what GetGradeRpgParams returns for a rune drop.
Ext::View& Ext::InitByRuneItem(View& view, const Inventory::RuneClientItem& runeItem) {
  return view.Init(runeItem.runeItemDescription, 0, runeItem.Grade, runeItem.Level, &runeItem.RpgParamsIndexes, nullptr,
                   nullptr, nullptr);
}

Ext::View& Ext::InitByHeroItem(View& view, const Inventory::HeroItem& heroItem) {
  view.Init(heroItem.heroItemDescription, 0, heroItem.Grade(), heroItem.Level(), nullptr, nullptr, nullptr, nullptr);
  // The skin, if there is one, comes before the equipment. Without a skin the equipment starts at
  // index 0, so a reader should tell sub-views apart by their description and not by index.
  if (const Inventory::HeroSkinClientItem* skin = HeroItemsExtensions::GetCurrentSkinItem(heroItem)) {
    View* sub = View::Retain();
    InitByItem(*sub, *skin, 0);
    view.subItems.push_back(sub);
  }
  const PlayerInventory* inventory = ViewInventory();
  // The skin added above stays in the view; only the equipment needs the inventory here.
  if (inventory == nullptr) return view;
  for (const ItemID& id : heroItem.Equipments) {
    Inventory::BaseEquipmentItemClient* const* equipment = inventory->Equipment.TryGet(id);
    if (equipment == nullptr || *equipment == nullptr) continue;
    View* sub = View::Retain();
    InitByEquipmentItem(*sub, **equipment);
    view.subItems.push_back(sub);
  }
  return view;
}

Ext::View& Ext::InitBySkinItemDescription(View& view, const Yal::HeroSkinItemDescription* skinItemDescription) {
  return view.Init(skinItemDescription, 0, -1, -1, nullptr, nullptr, nullptr, nullptr);
}

// Takes grades, levels and equipment from the record and descriptions from the database, never
// from the inventory, so it also works for a hero the player does not own. The equipment sub-views
// point into the record, which must outlive them.
Ext::View& Ext::InitByHero(View& view, const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero& hero) {
  const Yal::ItemsDescriptions* db = ViewDatabase();
  view.Init(db != nullptr ? Lookup(&db->Heroes, hero.HeroDescId) : nullptr, 0, hero.HeroGrade, hero.HeroLevel, nullptr,
            nullptr, nullptr, nullptr);
  if (hero.SkinId && db != nullptr) {
    // A skin id without a description adds no sub-view.
    if (const Yal::HeroSkinItemDescription* skin = Lookup(&db->HeroesSkins, *hero.SkinId)) {
      View* sub = View::Retain();
      InitBySkinItemDescription(*sub, skin);
      view.subItems.push_back(sub);
    }
  }
  for (const auto& equipment : hero.Equipments) {
    if (!equipment) continue;
    View* sub = View::Retain();
    InitByEquipmentItem(*sub, *equipment);
    view.subItems.push_back(sub);
  }
  return view;
}

Ext::View& Ext::InitByEquipmentItem(View& view, const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment& equipment) {
  const Yal::ItemsDescriptions* db = ViewDatabase();
  const Yal::EquipmentItemDescription* description = db != nullptr ? Lookup(&db->Equipments, equipment.DescId) : nullptr;
  // A missing description is logged but does not stop the fill: the view still gets its grade,
  // level and runes, with a null description.
  if (description == nullptr) Shared::Log::e("InitByEquipmentItem(): no equipment description {0}", equipment.DescId);
  view.Init(description, 0, equipment.Grade, equipment.Level, nullptr, &equipment.LevelRpgParamInfoIndexes, nullptr,
            nullptr);
  for (const auto& rune : equipment.Runes) {
    if (!rune) continue;
    View* sub = View::Retain();
    InitByRuneItem(*sub, *rune);
    view.subItems.push_back(sub);
  }
  return view;
}

// Like the equipment fill, an unknown id is logged and leaves a view with grade, level and rows
// but no description.
Ext::View& Ext::InitByRuneItem(View& view, const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment::Rune& rune) {
  const Yal::ItemsDescriptions* db = ViewDatabase();
  const Yal::RuneDescription* description = db != nullptr ? Lookup(&db->Runes, rune.RuneDescId) : nullptr;
  if (description == nullptr) Shared::Log::e("InitByRuneItem(): no rune description {0}", rune.RuneDescId);
  return view.Init(description, 0, rune.Grade, rune.Level, &rune.RpgParamIndexes, nullptr, nullptr, nullptr);
}

// Picks the fill by what the item is. Each branch also checks the class by cast, so an item whose
// flag or kind does not match its class falls through to the plain fill at the end. The count is
// used only there: 5 pieces of a currency keep their 5, while equipment, runes and heroes get 0.
Ext::View& Ext::InitByItem(View& view, const Inventory::Item& item, int32_t count) {
  if (item.isEquipment) {
    if (const auto* equipment = dynamic_cast<const Inventory::BaseEquipmentItemClient*>(&item)) {
      return InitByEquipmentItem(view, *equipment);
    }
  }
  const uint8_t kind = item.ItemDescType();
  if (kind == Kind::RuneId) {
    if (const auto* rune = dynamic_cast<const Inventory::RuneClientItem*>(&item)) return InitByRuneItem(view, *rune);
  }
  if (kind == Kind::HeroId) {
    if (const auto* hero = dynamic_cast<const Inventory::HeroItem*>(&item)) return InitByHeroItem(view, *hero);
  }
  return view.Init(item.itemDescription, count, -1, -1, nullptr, nullptr, nullptr, nullptr);
}

Ext::View& Ext::InitByItemIdWithCount(View& view, const Shared::ArvMeta::ItemIdWithCount& itemIdWithCount) {
  const PlayerInventory* inventory = ViewInventory();
  const std::unique_ptr<Inventory::Item>* item =
      inventory != nullptr ? inventory->Items.TryGet(itemIdWithCount.ItemId) : nullptr;
  // Resets the view instead of leaving it alone, since it may still describe an earlier item.
  if (item == nullptr || !*item) return view.Reset();
  return InitByItem(view, **item, itemIdWithCount.Count);
}

Ext::View& Ext::InitByOfferItem(View& view, const Shared::Meta::Common::Offers::VisualItemTemplateClient& offerItem,
                                const Yal::DropItem* dropItem) {
  const Yal::ItemsDescriptions* db = ViewDatabase();
  const int16_t descId = offerItem.ItemWithCount ? offerItem.ItemWithCount->ItemDescId : int16_t(0);
  const int32_t count = offerItem.ItemWithCount ? offerItem.ItemWithCount->Count : 0;
  // The same values a drop without parameters would give, used when the offer comes without a
  // drop.
  int16_t grade = 1;
  int16_t level = 0;
  if (dropItem != nullptr) {
    grade = ItemWithCountExtensions::GetStartGrade(*dropItem);
    level = ItemWithCountExtensions::GetStartLevel(*dropItem);
  }
  // The offer's own level wins over the drop's, so it must be applied after it: with 5 in the drop
  // and 10 in the offer the view shows 10. The grade has no such override.
  if (offerItem.Level) level = *offerItem.Level;
  return view.Init(db != nullptr ? Lookup(&db->Items, descId) : nullptr, count, grade, level,
                   dropItem != nullptr ? ItemWithCountExtensions::GetGradeRpgParams(*dropItem) : nullptr,
                   dropItem != nullptr ? ItemWithCountExtensions::GetLevelRpgParams(*dropItem) : nullptr,
                   dropItem != nullptr ? ItemWithCountExtensions::GetRuneSlotsIndexes(*dropItem) : nullptr, nullptr);
}

// ---------------------------------------------------------------- reading

void Ext::CopyTo(const View& source, View& target) {
  // Copying a view onto itself would release its sub-views in Init before the loop could read
  // them.
  if (&source == &target) return;
  target.Init(source.itemDescription, source.count, source.grade, source.level, source.gradeRpgParametersIndices,
              source.levelRpgParametersIndices, source.runeSlotsIndices, source.fakeDrop);
  target.subItems.reserve(source.subItems.size());
  for (const View* sub : source.subItems) {
    if (sub == nullptr) {
      // Nulls are copied too, so each rune keeps its slot index in the copy.
      target.subItems.push_back(nullptr);
      continue;
    }
    // Each sub-view is copied into a view of its own. Sharing one would have both parents release
    // it. Descriptions and rows stay shared by pointer, as neither view owns them.
    View* copy = View::Retain();
    CopyTo(*sub, *copy);
    target.subItems.push_back(copy);
  }
}

// Null stands both for an index out of range and for an empty slot. The index is a slot only in an
// equipment view; in a hero's view the same list holds the skin and equipment.
const Ext::View* Ext::TryGetInsertedRune(const View& view, int32_t slotIndex) {
  if (slotIndex < 0 || size_t(slotIndex) >= view.subItems.size()) return nullptr;
  return view.subItems[size_t(slotIndex)];
}

int16_t Ext::TryGetRuneGradeFromEquipmentSlot(const View& view, int32_t slotIndex) {
  const View* rune = TryGetInsertedRune(view, slotIndex);
  // -1 tells an empty slot apart from a rune's real grade.
  return rune != nullptr ? rune->grade : int16_t(-1);
}

int16_t Ext::TryGetPerkIdFromEquipmentSlot(const View& view, int32_t slotIndex) {
  if (view.itemDescription == nullptr) return 0;
  const uint8_t kind = view.itemDescription->ItemDescType();
  // Other kinds stop here, because their sub-views are not rune slots.
  if (kind != Kind::WeaponId && kind != Kind::EquipmentId) return 0;
  if (const auto* equipment = dynamic_cast<const Yal::EquipmentItemDescription*>(view.itemDescription)) {
    const int16_t perk = EquipmentExtensions::TryGetPerkIdFromSlot(*equipment, slotIndex, view.runeSlotsIndices);
    // A perk found for the slot itself comes before the one of the inserted rune, which is read
    // only when the first lookup gives 0.
    if (perk != 0) return perk;
  }
  const View* rune = TryGetInsertedRune(view, slotIndex);
  if (rune != nullptr) {
    if (const auto* runeDescription = dynamic_cast<const Yal::RuneDescription*>(rune->itemDescription)) {
      return runeDescription->perkId;
    }
  }
  return 0;
}

const Yal::RunePerkDescription* Ext::TryGetPerkFromEquipmentSlot(const View& view, int32_t slotIndex) {
  const int16_t perk = TryGetPerkIdFromEquipmentSlot(view, slotIndex);
  // 0 means no perk, so the database is not asked for it.
  if (perk < 1) return nullptr;
  const Yal::ItemsDescriptions* db = ViewDatabase();
  return db != nullptr ? Lookup(&db->RunesPerks, perk) : nullptr;
}

// Both pointers are dereferenced without a test, so null entries must be kept out of whatever is
// ordered with this.
bool ItemWithCountNanoPoolObjectComparer::operator()(const ItemWithCountNanoPoolObject* a,
                                                     const ItemWithCountNanoPoolObject* b) const {
  return Compare(*a, *b) < 0;
}

// Compares description ids alone: two views of the same item with different grades or levels come
// out equal, and an ordered set using this would keep one of them. A view without a description
// counts as id 0.
int32_t ItemWithCountNanoPoolObjectComparer::Compare(const ItemWithCountNanoPoolObject& a,
                                                     const ItemWithCountNanoPoolObject& b) {
  const int32_t left = a.itemDescription != nullptr ? a.itemDescription->Id : 0;
  const int32_t right = b.itemDescription != nullptr ? b.itemDescription->Id : 0;
  return left < right ? -1 : (left > right ? 1 : 0);
}

}  // namespace ArvMeta
