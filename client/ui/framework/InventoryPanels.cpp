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
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}
}  // namespace

void InventoryPanels::Install() {
  Uninstall();
  TopPanelWindow::AccountSource() = [](AccountView& view) {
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
    ::ArvMeta::PlayerInventory* inventory = CurrentInventory();
    if (inventory == nullptr) return false;
    count = inventory->GetItemsCount(id, 0);
    max = 0;
    return true;
  };
  Subscription& s = TheSubscription();
  s.inventory = CurrentInventory();
  if (s.inventory != nullptr) {
    s.id = s.inventory->InventoryWasUpdated.Add(
        [](const std::vector<::ArvMeta::UpdatedItem>&) { TopPanelWindow::RefreshAll(); });
  }
}

void InventoryPanels::Uninstall() {
  Subscription& s = TheSubscription();
  if (s.inventory != nullptr && s.id != 0) s.inventory->InventoryWasUpdated.Remove(s.id);
  s = Subscription{};
  TopPanelWindow::AccountSource() = nullptr;
  TopPanelWindow::CurrencySource() = nullptr;
}

}  // namespace Client::UI
