/*
 * Builds the cheat menu pages for the player's inventory, its items and its buildings. A page is a
 * list of CheatElement rows whose click handlers push a further page, show a popup, write to the
 * log or send a text command to the server. Pages are made at the moment of the click, so they
 * show the inventory as it was then and are not updated in place. Handlers therefore keep item ids
 * and look the object up again when they run. After a successful building command the page is
 * popped and built anew, which is how a new grade becomes visible.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/cheats/CheatPages.h"
#include "log/Log.h"
#include "meta/buildings/BuildingDescriptions.h"

namespace Devtools::Cheats {

namespace {

using Shared::ArvMeta::Items::ItemID;

// Null when there is no current core loop data, so callers must test the result before reading any
// of its collections.
ArvMeta::PlayerInventory* ListInventory() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

const Shared::ArvMeta::Items::Item* ItemById(ItemID id) {
  ArvMeta::PlayerInventory* inventory = ListInventory();
  if (inventory == nullptr) return nullptr;
  // Linear search by key. The result is borrowed from the inventory, so use it at once and store
  // the id instead. Null means either that the id is absent or that its slot holds no item.
  for (const auto& [key, item] : inventory->Items) {
    if (key == id) return item.get();
  }
  return nullptr;
}

const Shared::ArvMeta::Items::BuildingItem* BuildingById(ItemID id) {
  ArvMeta::PlayerInventory* inventory = ListInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& [key, building] : inventory->Buildings) {
    if (key == id) return building;
  }
  return nullptr;
}

// An item without a description and a description without a tag both give an empty string, so
// titles can be built for unknown items too.
std::string TagOfItem(const Shared::ArvMeta::Items::Item& item) {
  const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(item.DescId);
  return d != nullptr ? d->GetTag().value_or("") : std::string();
}

// Strict ordering for std::stable_sort, shared by items and buildings. DescId decides first:
// DescId 5 with a high id comes before DescId 7 with a low one, and ItemId matters when the
// DescIds are equal. Both pointers are dereferenced, so nulls must be filtered out beforehand.
template <class Item>
bool ByDescThenId(const Item* a, const Item* b) {
  if (a->DescId != b->DescId) return a->DescId < b->DescId;
  return a->ItemId < b->ItemId;
}

// For DescId 12, tag "sword" and an id that prints as 77 this gives [12]'sword' Id#77. Without a
// tag the quotes stay, with nothing between them.
std::string Title(const Shared::ArvMeta::Items::Item& item) {
  return "[" + std::to_string(item.DescId) + "]'" + TagOfItem(item) + "' Id#" + item.ItemId.ToString();
}

}  // namespace

// ---- Inventory

CheatElement InventoryListCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Inventory", [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Inventory"); });
}

CheatList InventoryListCheats::GetElements(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  list->push_back(BuildingListCheats::Get(w));
  list->push_back(AllItemsListCheats::Get(w));
  list->push_back(AllItemsListCheats::GetWithFilter(w, 1, "Heroes"));
  list->push_back(AllItemsListCheats::GetWithFilter(w, 3, "Weapons"));
  list->push_back(AllItemsListCheats::GetWithFilter(w, 25, "Equipment"));
  list->push_back(AllItemsListCheats::GetWithFilter(w, 6, "Currency"));
  // Uses the name function form, so the text is computed again whenever the row's name is read,
  // and once more for the log on click.
  list->push_back(CheatElement([] { return GetAccountLevelText(); }, [] { Shared::Log::d("{0}", GetAccountLevelText()); }));
  return list;
}

std::string InventoryListCheats::GetAccountLevelText() {
  ArvMeta::PlayerInventory* inventory = ListInventory();
  const auto* account = inventory != nullptr ? inventory->AccountClientItem : nullptr;
  // These zeros are what is shown when a lookup below fails: with no inventory or account the row
  // reads "Account lvl 0 0/0".
  int32_t level = 0;
  int32_t have = 0;
  int32_t need = 0;
  if (account != nullptr) {
    level = account->Level();
    // The same number, 48, is passed here and to the price lookup below, so that "have" and "need"
    // count the same thing. A non-null account implies a non-null inventory, since it was read
    // from it.
    have = inventory->GetItemsCount(48, 0);
    const auto* levels = dynamic_cast<const Shared::CommonData::Yal::IWithLevels*>(account->accountItemDescription);
    const auto* next = levels != nullptr ? ArvMeta::IWithLevelExtensions::GetNextLevelData(*account, *levels) : nullptr;
    // Stays 0 when the description has no levels, there is no next level, or that level has no
    // price. At level 7 with 120 held and a price of 300 the row reads "Account lvl 7 120/300".
    if (next != nullptr && next->Price != nullptr) need = ArvMeta::PriceExtensions::GetItemsCount(*next->Price, 48);
  }
  return "Account lvl " + std::to_string(level) + " " + std::to_string(have) + "/" + std::to_string(need);
}

// ---- All items

CheatElement AllItemsListCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("All Items", [&cheatWindow] {
    cheatWindow.PushNewCheats(GetElements(cheatWindow, std::nullopt), "All Items");
  });
}

CheatElement AllItemsListCheats::GetWithFilter(LobbyCheatsWindow& cheatWindow, uint8_t itemDescType,
                                                const std::string& filterName) {
  // The filter name is copied into the handler, because the reference parameter may be gone by the
  // time of the click. The window is held by reference and has to outlive the row.
  return CheatElement(filterName, [&cheatWindow, itemDescType, filterName] {
    cheatWindow.PushNewCheats(GetElements(cheatWindow, itemDescType), filterName);
  });
}

CheatList AllItemsListCheats::GetElements(LobbyCheatsWindow& w, std::optional<uint8_t> itemDescType) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  // Added before the inventory check, so this row is there even when no items can be listed.
  list->push_back(CheatElement("Unhide all", [] { ServerCheats::SendCheat("unhideallitems", {}, {}); }));
  ArvMeta::PlayerInventory* inventory = ListInventory();
  if (inventory == nullptr) return list;
  std::vector<const Shared::ArvMeta::Items::Item*> items;
  for (const auto& [id, item] : inventory->Items) {
    // Empty slots are dropped here because the comparator and the loop below dereference every
    // pointer.
    if (item != nullptr) items.push_back(item.get());
  }
  std::stable_sort(items.begin(), items.end(), ByDescThenId<Shared::ArvMeta::Items::Item>);
  for (const auto* item : items) {
    // Without a filter value every item passes; otherwise ItemDescType must match exactly.
    if (itemDescType.has_value() && item->ItemDescType() != *itemDescType) continue;
    const std::string title = Title(*item);
    // The handler gets the id and not the pointer, as the page can stay open after the item has
    // left the inventory.
    const ItemID id = item->ItemId;
    list->push_back(CheatElement(title, [&w, title, id] { w.PushNewCheats(GetItemElements(id), title); }));
  }
  return list;
}

CheatList AllItemsListCheats::GetItemElements(ItemID itemId) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  list->push_back(CheatElement("Info", [itemId] { ShowItemInfoPopup(itemId); }));
  list->push_back(CheatElement("Hide", [itemId] { ServerCheats::SendCheat("hideitem " + itemId.ToString(), {}, {}); }));
  ArvMeta::PlayerInventory* inventory = ListInventory();
  // Whether "Level up" is offered depends on the id being a key in Equipment when the page is
  // built. With no inventory the page still has "Info" and "Hide".
  bool equipment = false;
  if (inventory != nullptr) {
    for (const auto& [id, e] : inventory->Equipment) equipment = equipment || id == itemId;
  }
  if (equipment) {
    list->push_back(CheatElement("Level up", [itemId] {
      ServerCheats::SendCheat("startequipmentlevelup " + itemId.ToString(), {}, {});
    }));
  }
  return list;
}

void AllItemsListCheats::ShowItemInfoPopup(ItemID itemId) {
  const Shared::ArvMeta::Items::Item* item = ItemById(itemId);
  // A stale page: the item is gone.
  if (item == nullptr) {
    Shared::Log::e("Item {0} is no longer in the inventory", itemId.ToString());
    return;
  }
  const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(item->DescId);
  // A missing description leaves the second part of the text empty; the item's own text is shown
  // in any case.
  const std::string text = item->ToString() + "\n" + (d != nullptr ? d->ToString() : std::string());
  Client::UI::BasePopupWindow::ShowAlert(Title(*item), text, "Close");
  Shared::Log::d("{0}", text);
}

// ---- Buildings

CheatElement BuildingListCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Buildings", [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Buildings"); });
}

CheatList BuildingListCheats::GetElements(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  ArvMeta::PlayerInventory* inventory = ListInventory();
  if (inventory == nullptr) return list;
  std::vector<const Shared::ArvMeta::Items::BuildingItem*> buildings;
  for (const auto& [id, b] : inventory->Buildings) {
    // Nulls are skipped for the same reason as in the item list: sorting and title building
    // dereference the pointers.
    if (b != nullptr) buildings.push_back(b);
  }
  std::stable_sort(buildings.begin(), buildings.end(), ByDescThenId<Shared::ArvMeta::Items::BuildingItem>);
  for (const auto* b : buildings) list->push_back(BuildingCheats::Get(w, *b));
  return list;
}

CheatElement BuildingCheats::Get(LobbyCheatsWindow& cheatWindow, const Shared::ArvMeta::Items::BuildingItem& buildingItem) {
  const std::string title = GetTitle(buildingItem);
  // Title and id are copied out now, so the handler does not depend on the building object still
  // existing.
  const ItemID id = buildingItem.ItemId;
  return CheatElement(title, [&cheatWindow, title, id] { cheatWindow.PushNewCheats(GetElements(cheatWindow, id), title); });
}

std::string BuildingCheats::GetTitle(const Shared::ArvMeta::Items::BuildingItem& buildingItem) {
  return Title(buildingItem);
}

// Replaces the building's page with a fresh one at the same depth. The pop has to come first, or
// the old page would be stacked under the new one and Back would lead to it. It drops whichever
// page is on show, so the building's page must be the current one. If the building is gone, the
// user is left on the page below.
void BuildingCheats::RefreshMenu(LobbyCheatsWindow& cheatWindow, ItemID buildingItemId) {
  cheatWindow.PopOldCheats();
  const auto* building = BuildingById(buildingItemId);
  if (building != nullptr) cheatWindow.PushNewCheats(GetElements(cheatWindow, buildingItemId), GetTitle(*building));
}

void BuildingCheats::SendCheat(LobbyCheatsWindow& cheatWindow, ItemID buildingItemId, const std::string& cmd) {
  // Success rebuilds the page, since its grade texts and commands were fixed when it was made.
  // Failure is logged and leaves the page as it is.
  ServerCheats::SendCheat(
      cmd,
      [&cheatWindow, buildingItemId, cmd] {
        Shared::Log::i("Meta cheat '{0}' succeeded", cmd);
        RefreshMenu(cheatWindow, buildingItemId);
      },
      [cmd] { Shared::Log::e("Meta cheat '{0}' failed", cmd); });
}

CheatList BuildingCheats::GetElements(LobbyCheatsWindow& w, ItemID buildingItemId) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  const auto* building = BuildingById(buildingItemId);
  if (building == nullptr) return list;
  list->push_back(CheatElement("Item Info", [buildingItemId] { AllItemsListCheats::ShowItemInfoPopup(buildingItemId); }));
  // dynamic_cast on a null pointer gives null, so an unknown description and one of another type
  // end up the same: the maximum grade check is skipped and a grade up is offered.
  const auto* d = dynamic_cast<const Shared::CommonData::Yal::BuildingItemDescription*>(
      ArvMeta::ItemsExtensions::TryGetDescription(building->DescId));
  const int16_t grade = building->Grade();
  const std::string next = "Grade Up: " + std::to_string(grade) + " -> " + std::to_string(grade + 1);
  if (d != nullptr && ArvMeta::IWithGradeExtensions::IsMaxGrade(*building, *d)) {
    list->push_back(CheatElement("Max Grade: " + std::to_string(grade), [&w, buildingItemId] { RefreshMenu(w, buildingItemId); }));
  } else if (grade < 1) {
    // Below grade 1 the building is given by its description id: DescId 12 at grade 0 shows "Grade
    // Up: 0 -> 1" and sends "giveitem 12 1". From grade 1 on, the branch below names this very
    // building by its item id.
    const std::string cmd = "giveitem " + std::to_string(building->DescId) + " 1";
    list->push_back(CheatElement(next, [&w, buildingItemId, cmd] { SendCheat(w, buildingItemId, cmd); }));
  } else {
    const std::string cmd = "gradeup " + buildingItemId.ToString();
    list->push_back(CheatElement(next, [&w, buildingItemId, cmd] { SendCheat(w, buildingItemId, cmd); }));
  }
  if (grade > 0) {
    list->push_back(CheatElement("Open", [buildingItemId] {
      // Looked up again on click; if the building has disappeared meanwhile, nothing happens.
      if (const auto* b = BuildingById(buildingItemId)) ArvMeta::BuildingExtensions::OpenBuildingWindow(*b, false);
    }));
  }
  return list;
}

}  // namespace Devtools::Cheats
