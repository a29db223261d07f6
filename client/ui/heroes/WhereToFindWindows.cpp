/*
 * Drives two popups that send the player to other screens. The first lists the places where an
 * item can be found: Init filters and sorts the entries, the scroll asks Refresh to fill its
 * pooled cells by index, and a tap on a cell tries to open its place. A cell whose place is locked
 * shows one reason, taken from an account level, a story mission or a building. The second popup
 * offers ways to grow stronger, with buttons that close it and open another window or run the
 * callback given to Init. The screens object at the end registers both and opens the first on
 * request.
 */
#include "client/ui/heroes/WhereToFindWindows.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/ItemsConstants.h"
#include "meta/database/Requirements.h"
#include "meta/items/CurrencyDescriptions.h"
#include "battle/common/descriptions/MetaRecords.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using Yal::WhereToFindItem;

namespace {

// Callers test the result for null before they reach for a building.
ArvMeta::PlayerInventory* FindInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null when the entry names no building, when the id has no description, or when the description
// found is of another kind, since the cast of a null or unrelated pointer gives null.
const Yal::BuildingItemDescription* BuildingDescription(const WhereToFindItem& entry) {
  if (!entry.BuildingDescriptionId) return nullptr;
  return dynamic_cast<const Yal::BuildingItemDescription*>(
      ArvMeta::ItemsExtensions::TryGetDescription(*entry.BuildingDescriptionId));
}

// The account is at `level` or above.
bool AccountReaches(int32_t level) {
  Yal::ItemLevelPlayerRequirement r;
  r.ItemDescId = Yal::ItemsConstants::ItemDescriptionId::Account;
  r.Operation = Yal::RequirementOperation::GreaterThanOrEqual;
  // The requirement stores a 16-bit level, so a larger number is clamped and not wrapped: 40000 is
  // checked as 32767, where a bare cast would turn it negative and let any account of level 0 or
  // more pass.
  r.Level = static_cast<int16_t>(std::clamp<int32_t>(level, INT16_MIN, INT16_MAX));
  return ArvMeta::RequirementsExtensions::Check(&r, nullptr, false);
}

// A building that is not there counts as not purchased, so callers can pass a null pointer
// straight in.
bool Purchased(const ArvMeta::Inventory::BuildingItem* building) {
  return building != nullptr && ArvMeta::BuildingExtensions::IsPurchased(*building, false);
}

}  // namespace

// ---- WhereToFindScrollItem

WhereToFindScrollItem::WhereToFindScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{820.0f, 150.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  headerLabel = &UITemplates::Label(cell, "header", Vec2{0.35f, 0.2f}, Vec2{540.0f, 44.0f}, 30);
  textLabel = &UITemplates::Label(cell, "text", Vec2{0.35f, 0.52f}, Vec2{540.0f, 40.0f}, 24);
  requirementLabel = &UITemplates::Label(cell, "requirement", Vec2{0.35f, 0.82f}, Vec2{540.0f, 36.0f}, 22);
  requirementLabel->textColor = UIColors::red;
  toGoButton = &UITemplates::Image(cell, "go", Vec2{0.85f, 0.5f}, Vec2{200.0f, 90.0f}, UIColors::buttonGreen);
  toGoButton->sprite = "UI/button";
  UITemplates::Label(*toGoButton, "caption", Vec2{0.5f, 0.5f}, Vec2{190.0f, 80.0f}, 28).textColor = UIColors::black;
  // The button is only a picture: with its raycast off it takes no taps itself, and the cell's
  // OnItemClick does the opening. Turning it on would put a target without a handler of its own
  // over part of the cell.
  toGoButton->raycastTarget = false;
}

// Returns -1 when the entry has no building description. Init takes a negative level as no level
// condition and goes on to the next reason.
int32_t WhereToFindScrollItem::GetUnlockLevel(const WhereToFindItem& whereToFindItem) {
  const Yal::BuildingItemDescription* building = BuildingDescription(whereToFindItem);
  return building != nullptr ? ArvMeta::BuildingExtensions::GetUnlockLevel(*building) : -1;
}

std::optional<std::string> WhereToFindScrollItem::GetUnlockMissionUid(const WhereToFindItem& whereToFindItem) {
  const Yal::BuildingItemDescription* building = BuildingDescription(whereToFindItem);
  if (building == nullptr) return std::nullopt;
  const Yal::StoryMissionCompletedPlayerRequirement* mission =
      ArvMeta::BuildingExtensions::GetUnlockMissionRequirement(*building);
  // A mission already completed is no longer a reason, so it gives the same empty result as a
  // building without a mission condition, and Init can go on to the building itself.
  if (mission == nullptr || ArvMeta::RequirementsExtensions::Check(mission, nullptr, false)) return std::nullopt;
  return mission->MissionUid;
}

// Names the entry's own building as the thing still to be bought. Null if it is purchased or if no
// building item is found for the entry, in which case the cell stays without this reason.
const Yal::BuildingItemDescription* WhereToFindScrollItem::GetUnlockBuilding(const WhereToFindItem& whereToFindItem) {
  if (!whereToFindItem.BuildingDescriptionId) return nullptr;
  const ArvMeta::Inventory::BuildingItem* building = ArvMeta::WhereToFindItemExtensions::TryGetBuilding(whereToFindItem);
  if (building == nullptr || Purchased(building)) return nullptr;
  return dynamic_cast<const Yal::BuildingItemDescription*>(building->itemDescription);
}

void WhereToFindScrollItem::Init(const WhereToFindItem& whereToFindItem) {
  // Only the pointer is kept, for the tap, so the entry must live until the cell is released or
  // filled again.
  _whereToFindItem = &whereToFindItem;
  std::string header;
  ArvMeta::WhereToFindItemExtensions::SetLocalizedHeaderToLabel(whereToFindItem, header);
  HelperExtension::SetText(headerLabel, header);
  HelperExtension::SetText(textLabel, HelperExtension::Localize(whereToFindItem.Text));
  if (ArvMeta::WhereToFindItemExtensions::IsAlreadyOpened(whereToFindItem)) {
    // Already there: nothing to go to, and no reason to show.
    HelperExtension::SetVisible(*toGoButton, false);
    HelperExtension::Clear(requirementLabel);
    return;
  }
  // Cells are pooled, so each path sets both the button and the requirement text; otherwise a cell
  // last used for an opened place would keep its button hidden.
  HelperExtension::SetVisible(*toGoButton, true);
  const bool available = ArvMeta::WhereToFindItemExtensions::IsAvailable(whereToFindItem);
  // A locked place keeps its button, greyed, and gets a reason below. The tap is not blocked here:
  // OnItemClick passes locked entries to TryToOpen as well.
  toGoButton->color = available ? UIColors::buttonGreen : UIColors::gray;
  if (available) {
    HelperExtension::Clear(requirementLabel);
    return;
  }
  std::string reason;
  const int32_t unlockLevel = GetUnlockLevel(whereToFindItem);
  // The reasons are tried in order and the first that applies is the only one shown. With an
  // unlock level of 12 and an account at 9, AccountReaches(12) is false and 12 goes into argument
  // 0 of the text. At account level 12 the check passes and the mission is tried next.
  if (unlockLevel >= 0 && !AccountReaches(unlockLevel)) {
    reason = Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/unlock_at_level"), 0,
                                            std::to_string(unlockLevel));
  } else if (std::optional<std::string> uid = GetUnlockMissionUid(whereToFindItem)) {
    auto* data = Client::CoreLoop::CoreLoopData::Current();
    const auto* missions = data != nullptr ? data->MissionsData() : nullptr;
    int32_t chapter = 0;
    int32_t mission = 0;
    std::string name;
    // The chapter number fills argument 0 and the mission number argument 1; the name is fetched
    // but not shown. If the mission can't be looked up, the reason stays empty and the building
    // branch is not tried, as this branch has already been chosen.
    if (missions != nullptr && missions->GetChapterNumberAndMissionName(*uid, chapter, mission, name)) {
      reason = Client::Hooks::ReplaceArgument(
          Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/unlock_by_mission"), 0, std::to_string(chapter)),
          1, std::to_string(mission));
    }
  } else if (const Yal::BuildingItemDescription* building = GetUnlockBuilding(whereToFindItem)) {
    reason = Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/unlock_by_building"), 0,
                                            ArvMeta::ItemsExtensions::GetLocalizedName(*building));
  }
  HelperExtension::SetText(requirementLabel, reason);
}

void WhereToFindScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_whereToFindItem != nullptr) ArvMeta::WhereToFindItemExtensions::TryToOpen(*_whereToFindItem);
}

// Forgetting the entry makes a late tap on a pooled cell do nothing, and it leaves no pointer to
// an entry whose owner may go away while the cell waits for reuse.
void WhereToFindScrollItem::OnRelease() {
  _whereToFindItem = nullptr;
  HelperExtension::Clear(requirementLabel);
  ArvAbstractScrollItem::OnRelease();
}

// ---- WhereToFindItemWindow

int32_t WhereToFindItemWindow::WhereToFindItemComparer::Compare(const WhereToFindItem& a, const WhereToFindItem& b) {
  // Availability outweighs Order: an available entry with Order 5 comes before a locked one with
  // Order 1. After that Order, Window and the building decide, with entries that name no building
  // ahead of those that do. Availability is asked anew in each comparison, so it must not change
  // during a sort.
  const bool availableA = ArvMeta::WhereToFindItemExtensions::IsAvailable(a);
  const bool availableB = ArvMeta::WhereToFindItemExtensions::IsAvailable(b);
  if (availableA != availableB) return availableA ? -1 : 1;
  if (a.Order != b.Order) return a.Order < b.Order ? -1 : 1;
  if (a.Window != b.Window) return a.Window < b.Window ? -1 : 1;
  if (a.BuildingDescriptionId.has_value() != b.BuildingDescriptionId.has_value()) {
    return a.BuildingDescriptionId.has_value() ? 1 : -1;
  }
  if (a.BuildingDescriptionId && *a.BuildingDescriptionId != *b.BuildingDescriptionId) {
    return *a.BuildingDescriptionId < *b.BuildingDescriptionId ? -1 : 1;
  }
  // Equal entries count as ties, and the stable sort in Init then leaves them in the order they
  // were given.
  return 0;
}

WhereToFindItemWindow::WhereToFindItemWindow()
    : ArvBaseWindow("WhereToFindItemWindow"),
      mPool([this] { return std::make_unique<WhereToFindScrollItem>(scroll->content(), "entry" + std::to_string(mMade++)); }),
      mProvider(this) {
  // The pool's factory reads scroll when it runs, not when it is created, so no cell may be
  // requested before this body has set scroll.
  UIElement& panel = UITemplates::Panel(root(), Vec2{900.0f, 900.0f}, UIColors::darkB);
  itemIconImage = &UITemplates::Image(panel, "icon", Vec2{0.15f, 0.1f}, Vec2{120.0f, 120.0f}, UIColors::white);
  itemIconImage->sprite.clear();
  headerLabel = &UITemplates::Label(panel, "header", Vec2{0.6f, 0.06f}, Vec2{600.0f, 60.0f}, 40);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.6f, 0.14f}, Vec2{600.0f, 60.0f}, 26);
  scrollTitleLabel = &UITemplates::Label(panel, "scrollTitle", Vec2{0.5f, 0.24f}, Vec2{800.0f, 50.0f}, 30);
  UIElement& list = panel.AddChild("list");
  list.SetFixed(Vec2{0.5f, 0.63f}, Vec2{840.0f, 640.0f});
  scroll = &AddWidget<ArvVerticalScroll>(list);
  scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
  scroll->content().layoutGroup.spacing = 10.0f;
  scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  scroll->dataProvider = &mProvider;
  closeButton = &UITemplates::Button(*this, panel, "close", Vec2{0.92f, 0.04f}, UIColors::gray);
  closeButton->element().sizeDelta = Vec2{80.0f, 60.0f};
  closeButton->onClick = [this] { OnCloseClick(); };
}

// Uses the item's own list of places; the other overload takes a list from the caller.
void WhereToFindItemWindow::Init(const Shared::CommonData::ItemBaseDescription& itemDescription) {
  Init(itemDescription, itemDescription.WhereToFind());
}

void WhereToFindItemWindow::Init(const Shared::CommonData::ItemBaseDescription& itemDescription,
                                 const std::vector<std::unique_ptr<WhereToFindItem>>& entries) {
  WindowResourceHelperExtensions::LoadSprite(*itemIconImage, itemDescription.Icon().value_or(""));
  HelperExtension::SetText(headerLabel, ArvMeta::ItemsExtensions::GetLocalizedName(itemDescription));
  std::string text = ArvMeta::ItemsExtensions::GetLocalizedDescription(itemDescription);
  // A currency says how much of it the player may hold.
  if (const auto* currency = dynamic_cast<const Yal::CurrencyItemDescription*>(&itemDescription)) {
    int32_t current = 0;
    int32_t max = 0;
    ArvMeta::CurrenciesExtensions::GetCurrentCounts(*currency, current, max);
    // The localized description carries a placeholder for the maximum, which is put in as argument
    // 0 in shortened form. Other kinds of item keep their description as it is.
    text = Client::Hooks::ReplaceArgument(std::move(text), 0, HelperExtension::Approximate(max));
  }
  HelperExtension::SetText(textLabel, text);
  HelperExtension::SetText(scrollTitleLabel, HelperExtension::Localize("window/where_to_find"));
  // The list holds plain pointers into entries, so the caller's vector must keep its objects alive
  // until the window is released or filled again. Clearing first lets Init run repeatedly on the
  // same window.
  _elements.clear();
  for (const auto& entry : entries) {
    if (entry == nullptr || entry->Type() == WhereToFindItem::WhereToFindItemTypes::ComingSoon) continue;
    // Only entries that ask for it vanish once complete; a completed entry without
    // HideAfterComplete stays in the list.
    if (entry->HideAfterComplete && ArvMeta::WhereToFindItemExtensions::IsComplete(*entry)) continue;
    _elements.push_back(entry.get());
  }
  std::stable_sort(_elements.begin(), _elements.end(), WhereToFindItemComparer{});
  // Comes last because refilling makes the scroll read GetCount and Refresh, which work on the
  // finished, sorted list.
  scroll->RefillCells(0, false);
}

void WhereToFindItemWindow::Refresh(WhereToFindScrollItem& item, int32_t index) {
  // An index outside the list leaves the cell as it was.
  if (index < 0 || static_cast<size_t>(index) >= _elements.size()) return;
  item.Init(*_elements[static_cast<size_t>(index)]);
}

void WhereToFindItemWindow::OnRelease() {
  // The cells go back before the list is emptied, and the icon's loading is cancelled so that a
  // picture arriving late does not land in a window already released.
  scroll->ClearCells();
  _elements.clear();
  WindowResourceHelperExtensions::CancelLoading(*itemIconImage);
  ArvBaseWindow::OnRelease();
}

// ---- WhereToBecomeStrongerWindow

WhereToBecomeStrongerWindow::WhereToBecomeStrongerWindow() : ArvBaseWindow("WhereToBecomeStrongerWindow") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{1000.0f, 800.0f}, UIColors::darkB);
  headerLabel = &UITemplates::Label(panel, "header", Vec2{0.5f, 0.07f}, Vec2{900.0f, 60.0f}, 40);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.17f}, Vec2{900.0f, 60.0f}, 28);
  heroButton = &UITemplates::Button(*this, panel, "hero", Vec2{0.25f, 0.35f}, UIColors::buttonGreen);
  weaponButton = &UITemplates::Button(*this, panel, "weapon", Vec2{0.75f, 0.35f}, UIColors::buttonGreen);
  craftGroup = &panel.AddChild("craftGroup");
  craftGroup->SetFixed(Vec2{0.25f, 0.55f}, Vec2{320.0f, 120.0f});
  craftButton = &UITemplates::Button(*this, *craftGroup, "craft", Vec2{0.5f, 0.5f}, UIColors::buttonGreen);
  // Sits at the same spot as craftGroup; OnShow makes exactly one of the two visible.
  craftRequirementLabel = &UITemplates::Label(panel, "craftRequirement", Vec2{0.25f, 0.55f}, Vec2{320.0f, 100.0f}, 24);
  dailyButton = &UITemplates::Button(*this, panel, "daily", Vec2{0.75f, 0.55f}, UIColors::buttonGreen);
  tryButton = &UITemplates::Button(*this, panel, "try", Vec2{0.3f, 0.85f}, UIColors::orange);
  cancelButton = &UITemplates::Button(*this, panel, "cancel", Vec2{0.7f, 0.85f}, UIColors::gray);
  closeButton = &UITemplates::CloseButton(*this, panel, "close", Vec2{20.0f, 20.0f});
  closeButton->onClick = [this] { CloseSelf(); };
  cancelButton->onClick = [this] { CloseSelf(); };
  heroButton->onClick = [this] { OnHeroClick(); };
  craftButton->onClick = [this] { OnCraftClick(); };
  weaponButton->onClick = [this] { OnWeaponClick(); };
  dailyButton->onClick = [this] { OnDailyClick(); };
  tryButton->onClick = [this] { OnTryClick(); };
}

// The callback serves one showing: OnHide drops it, so it has to be set again before the next.
void WhereToBecomeStrongerWindow::Init(std::function<void()> onSubmit) { _onSubmit = std::move(onSubmit); }

void WhereToBecomeStrongerWindow::CloseSelf() {
  // Does nothing without a manager or when closing has already begun, so a second tap during the
  // closing does not close the window twice.
  if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
}

void WhereToBecomeStrongerWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/not_enough_power_header"));
  HelperExtension::SetText(textLabel, HelperExtension::Localize("window/not_enough_power_text"));
  heroButton->SetCaption(HelperExtension::Localize("window/upgrade_heroes"));
  craftButton->SetCaption(HelperExtension::Localize("window/craft_equipment"));
  weaponButton->SetCaption(HelperExtension::Localize("window/upgrade_weapons"));
  dailyButton->SetCaption(HelperExtension::Localize("smh/complete_dailies"));
  tryButton->SetCaption(HelperExtension::Localize("button/try_anyway"));
  cancelButton->SetCaption(HelperExtension::Localize("button/try_later"));
  ArvMeta::PlayerInventory* inventory = FindInventory();
  const ArvMeta::Inventory::BuildingItem* craft = inventory != nullptr ? inventory->CraftBuildingItem : nullptr;
  // A missing inventory or craft building counts as not purchased, so the requirement text
  // replaces the button. The building's name stays empty when there is no item to take it from.
  const bool purchased = Purchased(craft);
  HelperExtension::SetVisible(*craftGroup, purchased);
  HelperExtension::SetVisible(*craftRequirementLabel, !purchased);
  if (!purchased) {
    std::string name;
    if (craft != nullptr && craft->itemDescription != nullptr) {
      name = ArvMeta::ItemsExtensions::GetLocalizedName(*craft->itemDescription);
    }
    HelperExtension::SetText(craftRequirementLabel, Client::Hooks::ReplaceArgument(
                                                        HelperExtension::Localize("window/unlock_by_building"), 0, name));
  }
}

void WhereToBecomeStrongerWindow::OnHide() {
  // Releases whatever the callback captured and keeps a later showing from running an old one.
  _onSubmit = nullptr;
  ArvBaseWindow::OnHide();
}

void WhereToBecomeStrongerWindow::OnHeroClick() {
  // The manager is copied before closing, so that opening the next window does not depend on this
  // window's member once it has been closed.
  ArvWindowManager* m = windowManager;
  CloseSelf();
  if (m == nullptr) return;
  if (auto* heroes = m->OpenExclusive<CharacterSelectWindow>(WindowList::CharacterSelectWindow)) heroes->TryToSwitchPrecombat();
}

void WhereToBecomeStrongerWindow::OnCraftClick() {
  ArvMeta::PlayerInventory* inventory = FindInventory();
  const ArvMeta::Inventory::BuildingItem* craft = inventory != nullptr ? inventory->CraftBuildingItem : nullptr;
  // Checked before closing: without the craft building the tap leaves this window open.
  if (!Purchased(craft)) return;
  CloseSelf();
  ArvMeta::BuildingExtensions::OpenBuildingWindow(*craft, true);
}

void WhereToBecomeStrongerWindow::OnWeaponClick() {
  ArvWindowManager* m = windowManager;
  CloseSelf();
  if (m != nullptr) m->OpenExclusive<ArvBaseWindow>(WindowList::Boxes);
}

void WhereToBecomeStrongerWindow::OnDailyClick() {
  // Unlike the craft button, this one closes the window first, whether or not the daily missions
  // building is purchased; only a purchased one opens its window.
  CloseSelf();
  ArvMeta::PlayerInventory* inventory = FindInventory();
  const ArvMeta::Inventory::BuildingItem* daily = inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
  if (Purchased(daily)) ArvMeta::BuildingExtensions::OpenBuildingWindow(*daily, false);
}

void WhereToBecomeStrongerWindow::OnTryClick() {
  // Taken first: closing forgets it.
  std::function<void()> submit = std::move(_onSubmit);
  // A moved-from function may still hold something, so it is emptied explicitly.
  _onSubmit = nullptr;
  CloseSelf();
  // Runs after the closing and from a local copy, so the callback may open other windows and stays
  // alive while it runs, even though the member is already empty.
  if (submit) submit();
}

// ---- WhereToFindScreens

WhereToFindScreens& WhereToFindScreens::Instance() {
  static WhereToFindScreens screens;
  return screens;
}

// The names match those the two constructors pass to their base. What is registered are factories,
// so no window is built here.
void WhereToFindScreens::RegisterTemplates() {
  WindowTemplates::Register("WhereToFindItemWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new WhereToFindItemWindow()); });
  WindowTemplates::Register("WhereToBecomeStrongerWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new WhereToBecomeStrongerWindow()); });
}

void WhereToFindScreens::OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& description) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<WhereToFindItemWindow>(WindowList::WhereToFindItem) : nullptr;
  // Without a manager or this window the request goes on to the next handler instead of being
  // dropped.
  if (w == nullptr) {
    Next().OpenWhereToFind(description);
    return;
  }
  // Filled before it is opened, so the window never appears with the previous item's list.
  w->Init(description);
  m->ProcessOpen(w);
}

}  // namespace Client::UI
