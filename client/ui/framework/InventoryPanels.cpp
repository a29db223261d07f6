#include "client/ui/framework/InventoryPanels.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "meta/models/CurrencyModels.h"

namespace Client::UI {

namespace {
struct Subscription {
  ::ArvMeta::PlayerInventory* inventory = nullptr;
  Shared::Event<const std::vector<::ArvMeta::UpdatedItem>&>::Subscription id = 0;
};
Subscription& TheSubscription() {
  static Subscription s;
  return s;
}
::ArvMeta::PlayerInventory* CurrentInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}
}  // namespace

// The panels follow the inventory of the data root as it stands: the
// player's inventory arrives with the login, after the screens are
// installed, and a new login brings another.
static void Follow() {
  ::ArvMeta::PlayerInventory* inventory = CurrentInventory();
  Subscription& s = TheSubscription();
  if (inventory == s.inventory) return;
  // The one followed before is gone with its data root or was replaced;
  // only the current one is known to live.
  s = Subscription{};
  s.inventory = inventory;
  if (inventory != nullptr) {
    s.id = inventory->InventoryWasUpdated.Add(
        [](const std::vector<::ArvMeta::UpdatedItem>&) { TopPanelWindow::RefreshAll(); });
  }
}

void InventoryPanels::Install() {
  Uninstall();
  TopPanelWindow::AccountSource() = [](AccountView& view) {
    Follow();
    ::ArvMeta::PlayerInventory* inventory = CurrentInventory();
    if (inventory == nullptr || inventory->AccountClientItem == nullptr) return false;
    const auto& account = *inventory->AccountClientItem;
    view.level = account.Level();
    view.name = account.Name;
    view.renameCount = account.RenamesCount;
    view.progress = 1.0f;
    return true;
  };
  TopPanelWindow::CurrencySource() = [](int16_t id, int64_t& count, int64_t& max) {
    Follow();
    ::ArvMeta::PlayerInventory* inventory = CurrentInventory();
    if (inventory == nullptr) return false;
    count = inventory->GetItemsCount(id, 0);
    max = 0;
    return true;
  };
  Follow();
}

void InventoryPanels::Uninstall() {
  Subscription& s = TheSubscription();
  if (s.inventory != nullptr && s.id != 0 && s.inventory == CurrentInventory()) s.inventory->InventoryWasUpdated.Remove(s.id);
  s = Subscription{};
  TopPanelWindow::AccountSource() = nullptr;
  TopPanelWindow::CurrencySource() = nullptr;
}

}  // namespace Client::UI
