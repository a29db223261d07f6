// What the inventory derives from its items: hero power with the popup on
// a change, the perks of each hero's active runes with a message when one
// is gained or lost, the collection of completed advertisement quests, the
// capacity for loose equipment and runes, and the weapons already shown.

#include <cmath>
#include <limits>

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/inventory/SubServices.h"
#include "log/Log.h"
#include "meta/events/QuestDescriptions.h"
#include "platform/json/Json.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Kind = Shared::CommonData::ItemType;
constexpr int32_t MAX_INVENTORY_ITEMS = 5000;

// Two powers are the same only when they differ by less than the smallest
// positive float.
bool SamePower(float a, float b) { return std::abs(a - b) < std::numeric_limits<float>::denorm_min(); }

// Zero stands for "no rune here": it is returned for a null view, a view without a description and
// a description that is not a rune.
int16_t PerkIdOfView(const ItemWithCountNanoPoolObject* view) {
  const auto* rune = view != nullptr ? dynamic_cast<const Yal::RuneDescription*>(view->itemDescription) : nullptr;
  return rune != nullptr ? rune->perkId : int16_t(0);
}

// A null rune is passed over silently. A rune whose perk has no description still gets its
// message, with an empty name in place of argument 0.
void ShowPerkMessage(const char* term, const Yal::RuneDescription* rune) {
  if (rune == nullptr) return;
  const Yal::RunePerkDescription* perk = RunesExtensions::GetPerkDescription(*rune);
  const std::string name = perk != nullptr ? RunesExtensions::GetLocalizedName(*perk) : std::string();
  Client::Hooks::MetaScreens().ShowInfoMessage(Client::Hooks::ReplaceArgument(Client::Hooks::Localize(term), 0, name));
}

}  // namespace

// Works in two passes. Every record of the batch first marks its item as changed in the power
// totals, and only then is it decided whether the heroes need a refresh now. The early return must
// stay after that loop: a batch without heroes or runes shows nothing, but its changes must
// already be known when a later batch asks for the power.
void PlayerInventory::UpdateHeroPower(const std::vector<UpdatedItem>& updatedItems) {
  // Whatever the batch is, the heroes that read one of its items take their
  // sums again at the next refresh.
  bool relevant = false;
  for (const UpdatedItem& record : updatedItems) {
    mHeroPowerTotals.ItemChanged(record.itemId);
    if (record.itemDescriptionType == Kind::HeroId || record.itemDescriptionType == Kind::RuneId) relevant = true;
  }
  if (!relevant) return;
  for (const auto& [heroId, hero] : Heroes) {
    if (hero == nullptr) continue;
    // A hero whose items did not change keeps its power and perks; only a
    // power set from elsewhere is put right.
    const bool kept = mHeroPowerTotals.IsFresh(heroId);
    // Power is asked after IsFresh, because kept has to describe the totals as the batch left
    // them, before this call takes the sums.
    const float power = mHeroPowerTotals.Power(*hero, *this);
    // A hero seen for the first time has no known power, so its value is stored without a popup; a
    // later difference is measured against that value.
    if (float* known = HeroItemIdToPower.TryGet(heroId)) {
      if (!SamePower(*known, power)) Client::Hooks::MetaScreens().ShowPowerUp(*known, power);
      *known = power;
    } else {
      HeroItemIdToPower.Set(heroId, power);
    }
    std::vector<ItemWithCountNanoPoolObject*>* list = HeroItemIdToActiveRunePerks.TryGet(heroId);
    // Both conditions are needed: an unchanged hero that has no perk list yet must still go on and
    // get one.
    if (kept && list != nullptr) continue;
    const Inventory::RuneClientItem* r0 = nullptr;
    const Inventory::RuneClientItem* r1 = nullptr;
    HeroItemsExtensions::TryGetActiveRuneItems(*hero, r0, r1);
    // The old list is compared with the current runes before it is rebuilt. With perks 3 and 7 in
    // the list and runes now giving 7 and 9, the first two calls announce 9 as gained, the loop
    // announces 3 as lost, and the list is then refilled with 7 and 9.
    if (list != nullptr) {
      IsRunePerkAcquired(r0, *list);
      IsRunePerkAcquired(r1, *list);
      for (ItemWithCountNanoPoolObject* entry : *list) {
        const int16_t perk = PerkIdOfView(entry);
        const bool held = (r0 != nullptr && r0->runeItemDescription != nullptr && r0->runeItemDescription->perkId == perk) ||
                          (r1 != nullptr && r1->runeItemDescription != nullptr && r1->runeItemDescription->perkId == perk);
        if (!held) {
          ShowPerkMessage("window/perk_deactivated",
                          entry != nullptr ? dynamic_cast<const Yal::RuneDescription*>(entry->itemDescription) : nullptr);
        }
      }
      // The entries belong to the pool, so they go back one by one before the list forgets them;
      // clearing first would lose the pointers.
      for (ItemWithCountNanoPoolObject* entry : *list) ItemWithCountNanoPoolObject::Release(entry);
      list->clear();
    } else {
      // The first list of a hero is filled without messages, as there is nothing earlier to
      // compare with.
      std::vector<ItemWithCountNanoPoolObject*> perks;
      perks.reserve(2);
      HeroItemIdToActiveRunePerks.Set(heroId, std::move(perks));
      // The local vector was moved into the map, so the pointer is taken again to fill the stored
      // list and not the emptied one.
      list = HeroItemIdToActiveRunePerks.TryGet(heroId);
    }
    TryAddRunePerk(r0, *list);
    TryAddRunePerk(r1, *list);
  }
}

// Returns no answer despite its name: it shows the activation message when no entry of the list
// has the rune's perk. It must run while the list still holds the previous perks.
void PlayerInventory::IsRunePerkAcquired(const Inventory::RuneClientItem* runeItem,
                                         const std::vector<ItemWithCountNanoPoolObject*>& list) {
  if (runeItem == nullptr || runeItem->runeItemDescription == nullptr) return;
  const int16_t perk = runeItem->runeItemDescription->perkId;
  for (const ItemWithCountNanoPoolObject* entry : list) {
    if (PerkIdOfView(entry) == perk) return;
  }
  ShowPerkMessage("window/perk_activated", runeItem->runeItemDescription);
}

// The entry taken from the pool is owned by the list until Release gives it back. A rune item
// without a description is still added; its entry then reads as perk 0, and ShowPerkMessage stays
// silent for it.
void PlayerInventory::TryAddRunePerk(const Inventory::RuneClientItem* runeItem,
                                     std::vector<ItemWithCountNanoPoolObject*>& list) {
  if (runeItem == nullptr) return;
  ItemWithCountNanoPoolObject* entry = ItemWithCountNanoPoolObject::Retain();
  entry->itemDescription = runeItem->runeItemDescription;
  entry->grade = runeItem->Grade;
  list.push_back(entry);
}

// Returns every entry to the pool but keeps the hero keys, so the lists remain in the map and are
// empty.
void PlayerInventory::ReleasePerkLists() {
  for (auto& [heroId, list] : HeroItemIdToActiveRunePerks) {
    for (ItemWithCountNanoPoolObject* entry : list) ItemWithCountNanoPoolObject::Release(entry);
    list.clear();
  }
}

// Nothing is remembered about rewards already requested: the quest state in each incoming list
// decides, so a quest that is still completed in a later batch is requested again.
void PlayerInventory::UpdateQuestLists(const std::vector<UpdatedItem>& updatedItems) {
  for (const UpdatedItem& record : updatedItems) {
    if (record.itemDescriptionType != Kind::QuestsListId || record.isDeleting) continue;
    const auto* list = dynamic_cast<const QuestsListItemClient*>(record.newItem);
    if (list == nullptr) continue;
    for (const auto& quest : list->Quests) {
      if (quest.State != Meta::Common::Yal::Quests::QuestState::Completed) continue;
      if (quest.description == nullptr || !quest.description->IsAdvertisementQuest) continue;
      Items::QuestsService* quests = _itemsService->Quests();
      if (quests == nullptr) {
        Shared::Log::w("PlayerInventory.UpdateQuestLists() no quests service to collect quest {0}", quest.Guid);
        continue;
      }
      quests->CollectRewards(list->ItemId, quest.Guid);
    }
  }
}

// ---------------------------------------------------------------- capacity

int32_t PlayerInventory::InventoryMaxCount() const { return MAX_INVENTORY_ITEMS; }

// Only loose items count: equipment worn by a hero and runes set into equipment take no slot. Null
// entries are skipped.
int32_t PlayerInventory::InventoryCurrentCount() const {
  int32_t count = 0;
  for (const auto& [id, item] : Equipment) {
    if (item != nullptr && !item->EquippedOnHeroItemId.IsValid()) ++count;
  }
  for (const auto& [id, rune] : Runes) {
    if (rune != nullptr && !rune->InsertedToEquipId) ++count;
  }
  return count;
}

// Equipment and runes share one limit, so 3000 loose pieces and 1990 loose runes leave 10 slots. A
// count above the limit gives 0, not a negative number.
int32_t PlayerInventory::InventoryFreeSlotsCount() const {
  const int32_t free = InventoryMaxCount() - InventoryCurrentCount();
  return free > 0 ? free : 0;
}

bool PlayerInventory::CanAddItemToInventory(int32_t count, bool showAlertIfNot) const {
  if (count < 1) return true;
  // The sum is made in 64 bits, so a very large count cannot overflow. With 4990 loose items a
  // count of 10 still fits, since 5000 >= 5000, and 11 does not.
  const bool fits = int64_t(InventoryMaxCount()) >= int64_t(count) + InventoryCurrentCount();
  if (!fits && showAlertIfNot) ShowInventoryIsFullAlert();
  return fits;
}

void PlayerInventory::ShowInventoryIsFullAlert() {
  Client::Hooks::DialogRequest dialog;
  dialog.WindowId = Client::Hooks::WindowIds::DialogWindow;
  // The colour tag stays open, as the dialog's title style expects.
  dialog.Title = "<color=#ff5763>" + Client::Hooks::Localize("window/equipment_is_full_title");
  dialog.Text = Client::Hooks::Localize("window/equipment_is_full_text");
  dialog.ConfirmCaption = Client::Hooks::Localize("button/to_inventory");
  dialog.CancelCaption = Client::Hooks::Localize("button/close");
  static const std::function<void()> toInventory = [] {
    Client::Hooks::MetaScreens().OpenWindow(Client::Hooks::WindowIds::EquipmentWindow);
  };
  dialog.OnConfirm = toInventory;
  Client::Hooks::MetaScreens().ShowDialog(dialog);
}

// ---------------------------------------------------------------- shown weapons

PlayerInventory::ShownItems& PlayerInventory::GetShownItems() {
  if (_shownItems) return *_shownItems;
  const std::string text = Platform::Prefs::Preferences().GetString(SHOWN_ITEMS_KEY, "");
  if (!text.empty()) {
    try {
      const Platform::Json::Value record = Platform::Json::ParseObject(text);
      // Filled as a local first, so an exception halfway leaves _shownItems unset and no partial
      // list is kept. One bad id, such as 40000, which does not fit into 16 bits, rejects the
      // whole record.
      ShownItems parsed;
      if (const Platform::Json::Value* weapons = Platform::Json::ReadArray(record, "weapons")) {
        parsed.weapons.emplace();
        for (const Platform::Json::Value& id : *weapons) {
          if (!id.is_number_integer()) throw Platform::Json::JsonError("a weapon id is not an integer");
          const int64_t raw = id.get<int64_t>();
          if (raw < INT16_MIN || raw > INT16_MAX) throw Platform::Json::JsonError("a weapon id is out of range");
          parsed.weapons->push_back(int16_t(raw));
        }
      }
      _shownItems = std::move(parsed);
    } catch (const std::exception& e) {
      Shared::Log::e("GetShownItems() Exception:\n{0}", e.what());
      Shared::Log::e("Text: '{0}'", text);
    }
  }
  // Reached when nothing was stored or the text could not be read. The empty list is saved at once
  // and replaces the stored text, which is why the unreadable text is logged before.
  if (!_shownItems) {
    _shownItems = ShownItems{std::vector<int16_t>()};
    SaveShownItems();
  }
  // Callers dereference weapons without a check, so a record without that array gets an empty one
  // here.
  if (!_shownItems->weapons) _shownItems->weapons.emplace();
  return *_shownItems;
}

void PlayerInventory::SaveShownItems() {
  // Before the first load there is nothing to write, and writing an empty list would wipe the
  // stored one.
  if (!_shownItems) return;
  Platform::Json::OrderedValue record = Platform::Json::OrderedValue::object();
  record["weapons"] = _shownItems->weapons.value_or(std::vector<int16_t>());
  Platform::Prefs::Preferences().SetString(SHOWN_ITEMS_KEY, Platform::Json::Dump(record));
}

bool PlayerInventory::IsNeedToShowNewItem(const Shared::CommonData::Yal::WeaponItemDescription& weaponItem) {
  const std::vector<int16_t>& weapons = *GetShownItems().weapons;
  return std::find(weapons.begin(), weapons.end(), weaponItem.Id) == weapons.end();
}

void PlayerInventory::MarkAsShown(const Shared::CommonData::Yal::WeaponItemDescription& weaponItem) {
  // A reference into the cached record, so the push below changes what SaveShownItems writes. An
  // id already present causes no write.
  std::vector<int16_t>& weapons = *GetShownItems().weapons;
  if (std::find(weapons.begin(), weapons.end(), weaponItem.Id) != weapons.end()) return;
  weapons.push_back(weaponItem.Id);
  SaveShownItems();
}

}  // namespace ArvMeta
