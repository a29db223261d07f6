// What the player is shown when the inventory stores an item of an
// announced kind: the presentation of a new hero, weapon, ship, skin, red
// diamond or battle-pass marker, the grade-up and level-up popups of a
// returning hero or weapon, and the arena's rearrangement. Silent updates
// (outside the lobby) queue the presentations for the next lobby start;
// queued ones find their item or description again when they run.

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/GameEventsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "log/Log.h"
#include "meta/database/Items.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"

namespace ArvMeta {

namespace {

using AnnouncedKind = Shared::CommonData::ItemType;

// Queued presentations keep only an id and resolve it here when they run. Callers cast the result,
// and a null or a description of another class both come out as null.
const Shared::CommonData::ItemBaseDescription* AnnouncedDescription(int16_t id) {
  return ItemsExtensions::TryGetDescription(id);
}

// Asked for when the action runs, not when it was queued, so a waiting presentation holds no
// pointer to an inventory. It can be null, and callers check.
PlayerInventory* AnnouncingInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

std::string LocalizedOrEmpty(const std::string& term) {
  return term.empty() ? std::string() : Client::Hooks::Localize(term);
}

// Opens the meta events on the event of that description when the player
// holds it active.
std::function<void()> SelectEventOnClose(int16_t eventDescriptionId) {
  // Only the id is captured. Ownership is checked when the window closes, because the event may
  // have left the inventory while the window was open.
  return [eventDescriptionId] {
    const PlayerInventory* inventory = AnnouncingInventory();
    if (inventory == nullptr || !GameEventsExtensions::HasEvent(inventory->GameEvents, eventDescriptionId)) return;
    Client::Hooks::EventWindows().SelectMetaEventByDescriptionId(eventDescriptionId);
  };
}

}  // namespace

// The action may run long after the call, so it must carry ids and not references to items. While
// silent and without a data root there is no queue, and the action is lost.
void PlayerInventory::Announce(std::function<void()> action) {
  if (!silent) {
    action();
    return;
  }
  if (Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current()) {
    data->EnqueueLobbyStart(std::move(action));
  }
}

void PlayerInventory::AnnounceInLobbyOrBattle(std::function<void()> action) {
  if (!silent) {
    action();
    return;
  }
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr) return;
  // Checked only for silent updates; otherwise the action has already run above, whatever the
  // state. A battle counts because its items can still be shown at the next lobby start.
  if (data->CurrentState != Client::CoreLoop::CoreLoopState::Battle &&
      data->CurrentState != Client::CoreLoop::CoreLoopState::ArvLobby) {
    return;
  }
  data->EnqueueLobbyStart(std::move(action));
}

// Each case casts the item to its class and stops when that fails, so a kind that disagrees with
// the object shows nothing. The hero popups and the weapon upgrade popups open directly, even
// during a silent update; new weapons, ships, skins, red diamonds and markers go through the
// announce methods.
void PlayerInventory::AnnounceStored(const Item& item, uint8_t kind, bool isNew, const Item* previous) {
  Client::Hooks::IHeroWindows& heroes = Client::Hooks::HeroWindows();
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  switch (kind) {
    case AnnouncedKind::HeroId: {
      const auto* hero = dynamic_cast<const Inventory::HeroItem*>(&item);
      if (hero == nullptr) return;
      const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
      // Heroes that arrive before the lobby has loaded once open no window, so filling the
      // inventory at the start does not present each of them.
      if (isNew && data != nullptr && data->isLobbyLoadedOnce) heroes.OpenNewHero(*hero);
      const auto* before = dynamic_cast<const Inventory::HeroItem*>(previous);
      // Casting a null previous object gives null, so a hero with no earlier object ends here.
      if (before == nullptr) return;
      // Two separate tests: going from grade 2, level 10 to grade 3, level 11 shows both popups,
      // the grade first. Only a rise counts, so a level reset from 10 to 1 shows nothing.
      if (before->Grade() < hero->Grade()) heroes.ShowNewHeroGrade(*hero);
      if (before->Level() < hero->Level()) heroes.ShowCompleteLevelUp(*hero);
      return;
    }
    case AnnouncedKind::WeaponId: {
      const auto* weapon = dynamic_cast<const Inventory::WeaponItem*>(&item);
      if (weapon == nullptr || UseOfflineMode()) return;
      const auto* before = dynamic_cast<const Inventory::WeaponItem*>(previous);
      // An update of an owned weapon is compared with the object it replaced and never presented
      // as new.
      if (before != nullptr && !isNew) {
        if (before->Grade() < weapon->Grade()) heroes.ShowCompleteGradeUp(*weapon);
        if (before->Level() < weapon->Level()) heroes.ShowCompleteLevelUp(*weapon);
        return;
      }
      if (!isNew || !WeaponItemsExtensions::IsNeedToShowNewItem(*weapon)) return;
      // The id is captured because updates replace objects. At the next lobby start the weapon is
      // looked up again: the window gets the current object, and a weapon gone by then is skipped.
      const ItemID id = weapon->ItemId;
      AnnounceInLobbyOrBattle([id] {
        const PlayerInventory* inventory = AnnouncingInventory();
        Inventory::WeaponItem* const* held = inventory != nullptr ? inventory->Weapons.TryGet(id) : nullptr;
        if (held != nullptr && *held != nullptr) Client::Hooks::ItemWindows().OpenNewWeapon(**held);
      });
      return;
    }
    case AnnouncedKind::ShipId: {
      const auto* ship = dynamic_cast<const Inventory::ShipClientItem*>(&item);
      if (ship == nullptr || !isNew || ship->shipItemDescription == nullptr) return;
      // The window needs only the description, so its id is enough and the ship is not searched
      // among the owned items again.
      const int16_t descId = ship->shipItemDescription->Id;
      AnnounceInLobbyOrBattle([descId] {
        const auto* description = dynamic_cast<const Shared::CommonData::Yal::ShipItemDescription*>(AnnouncedDescription(descId));
        if (description != nullptr) Client::Hooks::ItemWindows().OpenNewShip(*description);
      });
      return;
    }
    case AnnouncedKind::HeroSkinId: {
      // The new mark was set when the skin was filed.
      const auto* skin = dynamic_cast<const Inventory::HeroSkinClientItem*>(&item);
      if (skin == nullptr || !isNew) return;
      const int16_t descId = skin->DescId;
      // Plain Announce keeps a silent skin for the next lobby start in any state, whereas weapons
      // and ships are dropped outside a battle or the lobby.
      Announce([descId] { Client::Hooks::HeroWindows().OpenNewHeroSkin(descId); });
      return;
    }
    case AnnouncedKind::RedDiamondId: {
      // The cast only confirms the class; the id that is captured belongs to the base item.
      if (dynamic_cast<const Inventory::RedDiamondClientItem*>(&item) == nullptr || !isNew) return;
      const int16_t descId = item.DescId;
      Announce([descId] { ShowRedDiamond(descId); });
      return;
    }
    case AnnouncedKind::DummyId: {
      const auto* dummy = dynamic_cast<const Inventory::DummyClientItem*>(&item);
      if (dummy == nullptr || !isNew) return;
      const int16_t descId = dummy->DescId;
      Announce([descId] { TryShowNewBattlePass(descId); });
      return;
    }
    case AnnouncedKind::AsyncPvpArenaBuildingId: {
      const auto* arena = dynamic_cast<const Inventory::AsyncPvpArenaBuildingClient*>(&item);
      // New and updated arenas are treated alike, since isNew is not asked. A silent update or a
      // running tutorial drops this notice for good; it is not queued.
      if (arena == nullptr || silent || !arena->Reshuffling || stack.IsTutorialRunning()) return;
      AsyncPvpArenaBuildingExtensions::CloseAllAndShowNotAvailableDueToRearrange();
      return;
    }
    default:
      return;
  }
}

// Static and fed by id alone, so it can run from the queue after the item object has been
// replaced.
void PlayerInventory::ShowRedDiamond(int16_t itemDescriptionId) {
  const auto* description =
      dynamic_cast<const Shared::CommonData::Yal::RedDiamond::RedDiamondItemDescription*>(AnnouncedDescription(itemDescriptionId));
  if (description == nullptr) {
    Shared::Log::e("Client.CoreLoop.Data.PlayerInventory.ShowRedDiamond(itemDescriptionId={0}) itemDescription is null",
                   itemDescriptionId);
    return;
  }
  Client::Hooks::NewItemView view;
  view.IconPath = description->Icon().value_or("");
  // Without a visual the window still opens, with the icon only and no action on closing.
  if (const auto* visual = description->Visual.get()) {
    // A line switched off becomes an empty text in its own slot, so the lines after it do not move
    // up.
    view.Text1 = visual->ShowTextLine1 ? Client::Hooks::Localize(visual->TextLine1) : std::string();
    view.Text2 = visual->ShowTextLine2 ? Client::Hooks::Localize(visual->TextLine2) : std::string();
    view.Text3 = visual->ShowTextLine3 ? Client::Hooks::Localize(visual->TextLine3) : std::string();
    view.Text4 = visual->ShowTextLine4 ? Client::Hooks::Localize(visual->TextLine4) : std::string();
    view.OnClose = SelectEventOnClose(visual->TargetEvent);
  }
  Client::Hooks::ItemWindows().OpenNewItem(view);
}

void PlayerInventory::TryShowNewBattlePass(int16_t dummyItemDescriptionId) {
  const auto* description =
      dynamic_cast<const Shared::CommonData::Yal::DummyItemDescription*>(AnnouncedDescription(dummyItemDescriptionId));
  if (description == nullptr) {
    Shared::Log::e("PlayerInventory.TryShowNewBattlePass: no marker description {0}", dummyItemDescriptionId);
    return;
  }
  const std::vector<std::string>& lines = description->TextLines;
  Client::Hooks::NewItemView view;
  view.IconPath = description->Icon().value_or("");
  // The name sits between the marker's own lines: with two lines given, the first goes to Text1,
  // the name to Text2, the second to Text3, and Text4 stays empty. The size tests allow a marker
  // with fewer than three lines.
  view.Text1 = lines.size() > 0 ? LocalizedOrEmpty(lines[0]) : std::string();
  view.Text2 = LocalizedOrEmpty(description->Name().value_or(""));
  view.Text3 = lines.size() > 1 ? LocalizedOrEmpty(lines[1]) : std::string();
  view.Text4 = lines.size() > 2 ? LocalizedOrEmpty(lines[2]) : std::string();
  Client::Hooks::IItemWindows& items = Client::Hooks::ItemWindows();
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  // An event item is preferred because closing the window can then lead to it. With only a battle
  // pass description the same window opens without that step; with neither, nothing is shown and
  // the purchase window stays as it is.
  if (const auto* event = DummyItemsExtensions::TryGetBattlePassGameEventItem(*description)) {
    if (event->battlePassGameEventDescription != nullptr) {
      view.OnClose = SelectEventOnClose(event->battlePassGameEventDescription->Id);
    }
    items.OpenNewItem(view);
  } else if (DummyItemsExtensions::TryGetBattlePassDescription(*description) != nullptr) {
    items.OpenNewItem(view);
  } else {
    return;
  }
  // Reached only after the new window was opened, so the purchase window is not closed without
  // something taking its place.
  stack.CloseWindow(Client::Hooks::MoreWindowIds::BuyBattlePass, false);
}

}  // namespace ArvMeta
