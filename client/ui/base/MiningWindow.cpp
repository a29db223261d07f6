/*
 * Drives the mine window from the inventory: it shows one mine's speed, bonus, fill and heroes,
 * and passes taps on to the mine rules. Only the mine's id is kept, and Mine() looks the object up
 * at each use, because an update may replace it. OnShow settles the id, subscribes to inventory
 * updates and draws everything; later updates go through SetBuilding. While the mine works,
 * UIUpdate also redraws the capacity. OnHide ends both the subscription and the ticking, and
 * OnRelease forgets the id.
 */
#include "client/ui/base/MiningWindow.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/UIColors.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/models/MineModels.h"

namespace Client::UI {

using ArvMeta::MineBuildingExtensions;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using ArvMeta::Inventory::MineBuildingClient;

namespace {

ArvMeta::PlayerInventory* MineInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null stands for every failure: no inventory, an invalid id or a hero that is not owned.
// OnHeroTap ignores the tap in each case.
const HeroItem* MineHero(ItemID id) {
  ArvMeta::PlayerInventory* inventory = MineInventory();
  HeroItem* hero = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->Heroes.TryGetValue(id, hero)) return nullptr;
  return hero;
}

// The mine's name with its grade.
std::string NameWithGrade(const Shared::ArvMeta::Items::BuildingItem& building) {
  const auto* d = building.itemDescription;
  const std::string name = d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string();
  return name + " " + std::to_string(building.Grade());
}

}  // namespace

int32_t MiningWindow::SpeedPerHour(int32_t packTickSeconds, int32_t packSize) {
  if (packTickSeconds <= 0) {
    Shared::Log::e("MiningWindow: pack tick of {0} s; speed shown as 0", packTickSeconds);
    return 0;
  }
  // A tick of 600 s with packs of 5 gives 3600 / 600 x 5 = 30. Fractions are cut off: a tick of 7
  // s with packs of 1 gives 514, not 514.29.
  return Shared::Numeric::TruncToInt32(3600.0f / static_cast<float>(packTickSeconds) * static_cast<float>(packSize));
}

std::string MiningWindow::BonusText(int32_t currentPackSize, int32_t basePackSize) {
  // A base of 0 counts as no bonus and gives "+0%" instead of a division by zero. Packs of 125
  // over a base of 100 give 1.25, hence "+25%".
  const float share = basePackSize != 0 ? static_cast<float>(currentPackSize) / static_cast<float>(basePackSize) : 1.0f;
  const int32_t percent = Shared::Numeric::TruncToInt32(Shared::Numeric::RoundHalfEven((share - 1.0f) * 100.0f));
  return "+" + std::to_string(percent) + "%";
}

MiningWindow::MiningWindow() : ArvBaseWindow("MiningWindow") {
  LayoutBinder layout(*this, "MiningWindow");
  headerLabel = &layout.Element("top/header");
  buildingImage = &layout.Element("building/icon");
  descriptionLabel = &layout.Element("description");
  speedTitleLabel = &layout.Element("info/speedTitle");
  resourceImage = &layout.Element("info/resource");
  speedValueLabel = &layout.Element("info/speed");
  capacityTitleLabel = &layout.Element("info/capacityTitle");
  capacityValueLabel = &layout.Element("info/capacity");
  capacityFill = &layout.Element("info/bar/fill");
  bonusGroup = &layout.Element("info/bonus");
  bonusTitleLabel = &layout.Element("info/bonus/title");
  bonusValueLabel = &layout.Element("info/bonus/value");
  workMark = &layout.Element("top/work");
  heroesRow = std::make_unique<HeroButtonsRow>(*this, layout, "heroes");
  disabledGroup = &layout.Element("disabled");
  buttonsGroup = &layout.Element("buttons");
  cancelButton = &layout.Button("buttons/cancel");
  collectButton = &layout.Button("buttons/collect");
  closeButton = &layout.Button("close");
  // The fill grows from the bar's left edge.
  mFillRight = capacityFill->anchorMax.x;
}

void MiningWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  cancelButton->onClick = [this] { OnCancelClick(); };
  collectButton->onClick = [this] { OnCollectClick(); };
  heroesRow->OnTap([this](ItemID heroId) { OnHeroTap(heroId); });
}

void MiningWindow::Init(const MineBuildingClient& mineBuildingItem) { mMineId = mineBuildingItem.ItemId; }

// Null when there is no inventory, the id is unset or unknown, or the building is of another kind
// (the cast fails). Callers test the result each time, and do not keep it across calls that may
// change the inventory.
const MineBuildingClient* MiningWindow::Mine() const {
  ArvMeta::PlayerInventory* inventory = MineInventory();
  if (inventory == nullptr || !mMineId.IsValid()) return nullptr;
  Shared::ArvMeta::Items::BuildingItem* building = nullptr;
  if (!inventory->Buildings.TryGetValue(mMineId, building)) return nullptr;
  return dynamic_cast<const MineBuildingClient*>(building);
}

void MiningWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(speedTitleLabel, HelperExtension::Localize("window/mining_speed"));
  HelperExtension::SetText(capacityTitleLabel, HelperExtension::Localize("window/mining_capacity"));
  HelperExtension::SetText(bonusTitleLabel, HelperExtension::Localize("window/rarity_bonus"));
  cancelButton->SetCaption(HelperExtension::Localize("button/cancel"));
  collectButton->SetCaption(HelperExtension::Localize("button/collect"));
  ArvMeta::PlayerInventory* inventory = MineInventory();
  // Opened without a mine (from a base cell, by the building rules): the
  // player's mine.
  if (inventory != nullptr && Mine() == nullptr) {
    // The first mine in the inventory's order is taken. With no mine at all the id stays as it
    // was, and the lookup further down logs the error.
    for (const auto& [id, building] : inventory->Buildings) {
      if (dynamic_cast<const MineBuildingClient*>(building) != nullptr) {
        mMineId = id;
        break;
      }
    }
  }
  // The flag keeps a second OnShow without an OnHide between from adding a second handler, whose
  // first subscription could then no longer be removed.
  if (inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>& items) {
      for (const auto& item : items) {
        if (item.itemId == mMineId || item.itemDescriptionType == 1) {
          // One redraw covers the whole batch, so the loop ends at the first item that concerns
          // the window. The mine is looked up anew, as the batch may have replaced it.
          if (const MineBuildingClient* mine = Mine()) SetBuilding(*mine);
          return;
        }
      }
    });
    mSubscribed = true;
  }
  const MineBuildingClient* mine = Mine();
  if (mine == nullptr) {
    Shared::Log::e("MiningWindow: mine {0} is not in the inventory", mMineId.mId);
    return;
  }
  // Name, picture, resource icon and description are set once per showing. SetBuilding redraws
  // only what changes while the mine is worked.
  HelperExtension::SetText(headerLabel, NameWithGrade(*mine));
  HelperExtension::SetSpriteWithTest(*buildingImage, PlayerBaseArt::Picture(*mine));
  const auto* resource = mine->mineBuildingItemDescription;
  HelperExtension::SetSpriteWithTest(*resourceImage,
                                     resource != nullptr ? MineBuildingExtensions::GetResourceSmallIconSprite(*resource) : "");
  const auto* d = mine->itemDescription;
  HelperExtension::SetText(descriptionLabel, d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedDescription(*d) : std::string());
  SetBuilding(*mine);
}

void MiningWindow::OnHide() {
  if (mSubscribed) {
    // The handler captures this window, so it has to go before the window does. The flag is
    // cleared even if the inventory is already gone, which lets the next OnShow subscribe again.
    if (ArvMeta::PlayerInventory* inventory = MineInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  UIUpdater::Remove(this);
  ArvBaseWindow::OnHide();
}

void MiningWindow::OnRelease() {
  // With the id cleared, a later OnShow without Init falls back to the player's own mine instead
  // of the last one shown.
  mMineId = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

void MiningWindow::SetBuilding(const MineBuildingClient& mine) {
  // The first slot alone decides which hero counts as mining. A mine without slots, a null slot
  // and a slot without a hero all give the invalid id, which disables the cancel button.
  const ItemID slotHero = !mine.Slots.empty() && mine.Slots[0] && mine.Slots[0]->HeroId ? *mine.Slots[0]->HeroId
                                                                                         : ItemID::Invalid;
  cancelButton->SetDisable(!slotHero.IsValid());
  // Server data that does not fit shows speed 0, said once per value.
  if (mine.currentResourcePackTickSeconds <= 0 && mine.currentResourcePackTickSeconds == mReportedTick) {
    HelperExtension::SetText(speedValueLabel, "0");
  } else {
    // mReportedTick starts at 1, so a first tick of 0 reaches SpeedPerHour and is logged; the next
    // redraw with 0 takes the quiet branch. A good tick in between is stored too, so a later 0 is
    // logged again.
    mReportedTick = mine.currentResourcePackTickSeconds;
    HelperExtension::SetText(speedValueLabel, std::to_string(SpeedPerHour(mine.currentResourcePackTickSeconds,
                                                                          MineBuildingExtensions::GetPackSize(mine))));
  }
  const auto* base = MineBuildingExtensions::GetBaseStarSettings(mine);
  const auto* current = MineBuildingExtensions::GetCurrentStarSettings(mine);
  const int32_t stars = MineBuildingExtensions::GetCurrentStarsCount(mine);
  HelperExtension::SetVisible(*bonusGroup, stars > 0);
  // Both star settings are needed for the percentage. If either is missing the bonus text is left
  // alone and the speed stays white.
  if (stars > 0 && base != nullptr && current != nullptr) {
    HelperExtension::SetText(bonusValueLabel, BonusText(current->PackSize, base->PackSize));
    speedValueLabel->textColor = UIColors::green;
  } else {
    speedValueLabel->textColor = UIColors::white;
  }
  // A working mine fills with time and not through item updates, so the window asks for ticks just
  // while work is in progress.
  mWorking = mine.IsWorkInProgress();
  HelperExtension::SetVisible(*workMark, mWorking);
  if (mWorking) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
  // A stopped mine that still holds at least one unit is not empty: its buttons stay so that the
  // rest can be collected.
  const bool empty = !mWorking && MineBuildingExtensions::GetGeneratedResourceCount(mine) < 1;
  HelperExtension::SetVisible(*disabledGroup, empty);
  HelperExtension::SetVisible(*buttonsGroup, !empty);
  // The owned heroes to pick from, the mining one marked.
  heroesRow->Refresh(nullptr, [slotHero](const HeroItem& hero) { return hero.ItemId == slotHero; });
  RefreshCapacity();
}

void MiningWindow::UIUpdate() { RefreshCapacity(); }

void MiningWindow::RefreshCapacity() {
  const MineBuildingClient* mine = Mine();
  if (mine == nullptr) return;
  // The count is computed afresh on each tick. A limit of 0 or less shows the bare count and hides
  // the bar, which also keeps the division below away from zero.
  const int32_t produced = MineBuildingExtensions::GetGeneratedResourceCount(*mine);
  const int32_t limit = mine->currentResourceLimit;
  if (limit > 0) {
    HelperExtension::SetText(capacityValueLabel, std::to_string(produced) + "/" + std::to_string(limit));
    // 30 of 120 gives 0.25, which puts the fill's right anchor at a quarter of its full position.
    // The clamp keeps the fill inside the bar when the count exceeds the limit.
    const float share = std::clamp(static_cast<float>(produced) / static_cast<float>(limit), 0.0f, 1.0f);
    capacityFill->anchorMax = Vec2{mFillRight * share, capacityFill->anchorMax.y};
    // Inside the track's rim: shown once it is wider than the insets.
    const UIElement* track = capacityFill->parent();
    // A stretched element is as wide as its anchored part plus sizeDelta.x. On a track 200 wide
    // with a sizeDelta.x of -8, a share of 0.03 gives 6 - 8 = -2, so the fill stays hidden.
    const float width = track != nullptr ? track->WorldRect().w * share + capacityFill->sizeDelta.x : share;
    HelperExtension::SetVisible(*capacityFill, width > 0.0f);
  } else {
    HelperExtension::SetText(capacityValueLabel, std::to_string(produced));
    HelperExtension::SetVisible(*capacityFill, false);
  }
  collectButton->SetDisable(produced < 1);
}

void MiningWindow::OnHeroTap(ItemID heroId) {
  const MineBuildingClient* mine = Mine();
  const HeroItem* hero = MineHero(heroId);
  if (mine == nullptr || hero == nullptr) return;
  const ItemID slotHero = !mine->Slots.empty() && mine->Slots[0] && mine->Slots[0]->HeroId ? *mine->Slots[0]->HeroId
                                                                                           : ItemID::Invalid;
  // Tapping the mining hero takes it out; another one replaces it.
  if (slotHero == heroId) {
    OnCancelClick();
    return;
  }
  TrySetHero(hero);
}

void MiningWindow::TrySetHero(const HeroItem* hero) {
  const MineBuildingClient* mine = Mine();
  if (mine == nullptr || hero == nullptr) return;
  // The slot is passed on by reference below, so it has to exist first. OnHeroTap accepts a mine
  // without slots, which makes this check necessary.
  if (mine->Slots.empty() || !mine->Slots[0]) {
    Shared::Log::e("MiningWindow: mine {0} has no slot", mine->ItemId.mId);
    return;
  }
  // Busy heroes are turned away before the mine's own state is looked at, so the grade-up alert
  // appears just for a hero that could have been placed.
  if (ArvMeta::HeroItemsExtensions::IsBusy(*hero, true)) return;
  if (mine->IsGradingUp() || mine->IsWaitingGradeUpCollect()) {
    const std::string name =
        mine->itemDescription != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*mine->itemDescription) : std::string();
    // Puts the mine's name in place of the first "{0}", whose length is the 3 below. A text
    // without the mark comes back unchanged.
    auto withName = [&name](std::string text) {
      const size_t at = text.find("{0}");
      if (at != std::string::npos) text.replace(at, 3, name);
      return text;
    };
    Client::Hooks::MetaScreens().ShowAlert(withName(HelperExtension::Localize("window/building_is_gradingup_header")),
                                           withName(HelperExtension::Localize("window/building_is_gradingup_text")),
                                           HelperExtension::Localize("button/ok"));
    return;
  }
  MineBuildingExtensions::TryStartMining(*mine, *hero, *mine->Slots[0]);
}

// Empties every slot that has a hero, not just the first one that the cancel button and the marked
// hero go by. The mine is looked up again for each hero, and the rest are skipped if it is gone.
void MiningWindow::OnCancelClick() {
  const MineBuildingClient* mine = Mine();
  if (mine == nullptr) return;
  std::vector<ItemID> heroes;
  for (const auto& slot : mine->Slots) {
    if (slot && slot->HeroId) heroes.push_back(*slot->HeroId);
  }
  // Ids first: a stop may replace the mine object.
  for (ItemID id : heroes) {
    if (const MineBuildingClient* now = Mine()) MineBuildingExtensions::TryStopMining(*now, id);
  }
}

void MiningWindow::OnCollectClick() {
  if (const MineBuildingClient* mine = Mine()) MineBuildingExtensions::TryCollectMined(*mine);
}

}  // namespace Client::UI
