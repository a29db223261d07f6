/*
 * Runs crafting as two windows over one craft building: the first picks a hero and an equipment
 * type, the second lists that type's orders, starts one, counts it down and hands over the result.
 * The first window passes its choice through Init before it opens the second, which otherwise
 * derives the choice from the order in progress. What the second window shows follows the building
 * in the inventory: it is read on opening and again whenever an inventory update carries it, so
 * button handlers send requests and do not redraw the result themselves. Showing subscribes to
 * those updates, hiding unsubscribes, and releasing drops the choice.
 */
#include "client/ui/base/CraftScreens.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/RewardedVideo.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/CraftModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"

namespace Client::UI {

using ArvMeta::CraftBuildingExtensions;
using ArvMeta::Inventory::CraftBuildingClientItem;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;

namespace {

// Asked for afresh at the point of use and possibly null, so callers test the result before
// touching it.
ArvMeta::PlayerInventory* CraftInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

const Shared::CommonData::Yal::ItemsDescriptions* CraftDb() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

// The windows keep a hero's id rather than its pointer and resolve it here at each use. An invalid
// id, a missing inventory or a hero no longer in it all come back as null, which callers treat as
// no hero chosen.
const HeroItem* CraftHero(ItemID id) {
  ArvMeta::PlayerInventory* inventory = CraftInventory();
  HeroItem* hero = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->Heroes.TryGetValue(id, hero)) return nullptr;
  return hero;
}

// The icon of the hero's first class; empty without one.
std::string ClassIcon(const HeroItem& hero, std::string* name = nullptr) {
  // Only the first class id counts, even for a hero with several. On the empty return the name
  // output is left untouched, so a caller should pass in a string that is already empty.
  const auto* d = hero.heroItemDescription;
  const auto* db = CraftDb();
  const Shared::CommonData::Yal::HeroClassDescription* heroClass = nullptr;
  if (d == nullptr || db == nullptr || d->HeroClassDescIds.empty() ||
      !db->HeroClasses.TryGetValue(d->HeroClassDescIds.front(), heroClass) || heroClass == nullptr) {
    return std::string();
  }
  if (name != nullptr) *name = HelperExtension::Localize(heroClass->Name);
  return heroClass->Icon;
}

// Joins name and grade with a blank: a building named "Forge" at grade 3 gives "Forge 3".
std::string CraftNameWithGrade(const CraftBuildingClientItem& building) {
  const auto* d = building.itemDescription;
  return (d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string()) + " " +
         std::to_string(building.Grade());
}

// Handed to BuildOrderList as its lookup, which keeps the list rule itself free of the database.
// An unknown order type yields -1, so the order matches no equipment type with a real id and drops
// out of the list.
int16_t DatabaseEquipmentTypeOf(const CraftBuildingExtensions::Order& order) {
  const auto* db = CraftDb();
  const CraftBuildingExtensions::OrderType* type = nullptr;
  if (db == nullptr || !db->CraftOrderTypes.TryGetValue(order.CraftOrderTypeDescId, type) || type == nullptr) {
    return -1;
  }
  return type->EquipmentTypeDescId;
}

}  // namespace

// ---- CraftOrderScrollItem

CraftOrderScrollItem::CraftOrderScrollItem(UIElement& parent, const std::string& name, Vec2 anchor) {
  root = &UITemplates::Image(parent, name, anchor, Vec2{240.0f, 200.0f}, UIColors::darkBlue);
  root->raycastTarget = true;
  // At 250 by 210 this image reaches 10 units beyond the 230 by 190 back on each side, so the
  // selection colour reads as a frame around the cell.
  selectionImage = &UITemplates::Image(*root, "selection", Vec2{0.5f, 0.5f}, Vec2{250.0f, 210.0f}, deselectedColor);
  backGraphics.push_back(&UITemplates::Image(*root, "back", Vec2{0.5f, 0.5f}, Vec2{230.0f, 190.0f}, UIColors::darkA));
  borderGraphics.push_back(&UITemplates::Image(*root, "border", Vec2{0.5f, 0.05f}, Vec2{230.0f, 10.0f}, UIColors::gray));
  orderImage = &UITemplates::Image(*root, "order", Vec2{0.5f, 0.55f}, Vec2{100.0f, 100.0f}, UIColors::white);
  classIconMesh = &UITemplates::Image(*root, "class", Vec2{0.15f, 0.85f}, Vec2{40.0f, 40.0f}, UIColors::white);
  levelLabel = &UITemplates::Label(*root, "level", Vec2{0.5f, 0.15f}, Vec2{200.0f, 40.0f}, 26);
  noLevelImage = &UITemplates::Image(*root, "nolevel", Vec2{0.5f, 0.15f}, Vec2{40.0f, 40.0f}, UIColors::gray);
  itemGroup = &root->AddChild("item");
  itemGroup->SetFixed(Vec2{0.5f, 0.5f}, Vec2{200.0f, 160.0f});
  itemLabel = &UITemplates::Label(*itemGroup, "label", Vec2{0.5f, 0.5f}, Vec2{200.0f, 40.0f}, 24);
  // Only the root may catch the pointer, because the order window puts the cell's button on the
  // root. An image left as a raycast target would lie over it and could take the tap.
  for (UIElement* e : {selectionImage, backGraphics[0], borderGraphics[0], orderImage, classIconMesh, noLevelImage}) {
    e->raycastTarget = false;
  }
}

// Keeps the order's address for OnClick, so the description has to outlive its use by the cell.
// The level range is written only for an available order: limits of 5 and 10 show as "5-10", while
// an unavailable one gets the no-level image in the same spot.
void CraftOrderScrollItem::Init(const CraftBuildingExtensions::Order& order, bool isSelected, bool isAvailable) {
  HelperExtension::SetVisible(*itemGroup, false);
  _craftOrderDescription = &order;
  selectionImage->color = isSelected ? selectedColor : deselectedColor;
  HelperExtension::SetVisible(*levelLabel, isAvailable);
  HelperExtension::SetVisible(*noLevelImage, !isAvailable);
  if (isAvailable) {
    HelperExtension::SetText(levelLabel, std::to_string(order.FakeMinDropItemLevel) + "-" +
                                             std::to_string(order.FakeMaxDropItemLevel));
  }
  if (const auto* type = CraftBuildingExtensions::GetCraftingOrderTypeDescription(order)) {
    for (UIElement* g : borderGraphics) g->color = FromPacked(type->BorderColor);
    for (UIElement* g : backGraphics) g->color = FromPacked(type->BackColor);
    HelperExtension::SetSpriteWithTest(*orderImage, type->Icon);
  }
}

// The finished-craft form of the same cell: the item group with the drop's name takes the place of
// both level marks. It undoes the visibility set by the other Init, as that one undoes this, so
// one cell can switch between the two forms.
void CraftOrderScrollItem::Init(const Shared::CommonData::Yal::DropItem* generatedDrop, bool isSelected) {
  HelperExtension::SetVisible(*itemGroup, true);
  HelperExtension::SetVisible(*levelLabel, false);
  HelperExtension::SetVisible(*noLevelImage, false);
  if (generatedDrop != nullptr) {
    HelperExtension::SetText(itemLabel, ArvMeta::ItemsExtensions::GetLocalizedName(generatedDrop->ItemDescId));
  }
  selectionImage->color = isSelected ? selectedColor : deselectedColor;
}

// A cell does nothing until it has both a window and an order. The cell in the process view is
// never given a window, so it stays a plain display.
void CraftOrderScrollItem::OnClick() {
  if (_window != nullptr && _craftOrderDescription != nullptr) _window->SelectOrder(_craftOrderDescription);
}

// ---- CraftHeroSelectionWindow

CraftHeroSelectionWindow::CraftHeroSelectionWindow() : ArvBaseWindow("CraftHeroSelectionWindow") {
  // The constructor only builds the element tree. Click handlers are attached in Awake, the fixed
  // texts are set in OnRetain, and whatever depends on the inventory waits for OnShow.
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.05f}, Vec2{1000.0f, 60.0f}, 40);
  craftDescriptionLabel = &UITemplates::Label(root(), "description", Vec2{0.5f, 0.12f}, Vec2{1400.0f, 50.0f}, 26);
  craftLevelLabel = &UITemplates::Label(root(), "levels", Vec2{0.5f, 0.18f}, Vec2{800.0f, 40.0f}, 26);
  heroesRow = std::make_unique<HeroButtonsRow>(*this, root(), Vec2{0.5f, 0.35f});
  emptyHeroGroup = &UITemplates::Label(root(), "empty", Vec2{0.5f, 0.55f}, Vec2{800.0f, 50.0f}, 28);
  selectedHeroGroup = &root().AddChild("selected");
  selectedHeroGroup->SetFixed(Vec2{0.5f, 0.55f}, Vec2{800.0f, 120.0f});
  heroClassHeaderLabel = &UITemplates::Label(*selectedHeroGroup, "header", Vec2{0.5f, 0.2f}, Vec2{800.0f, 40.0f}, 26);
  heroClassLabel = &UITemplates::Label(*selectedHeroGroup, "class", Vec2{0.5f, 0.6f}, Vec2{600.0f, 40.0f}, 30);
  heroClassIconMesh = &UITemplates::Image(*selectedHeroGroup, "icon", Vec2{0.1f, 0.6f}, Vec2{60.0f, 60.0f},
                                          UIColors::white);
  // The anchor of -0.5 places this label outside its parent's box, 25 units past the edge of a
  // 50-unit group. It is a child so that it comes and goes with the hint shown while no hero is
  // chosen.
  heroClassDescriptionLabel = &UITemplates::Label(*emptyHeroGroup, "text", Vec2{0.5f, -0.5f}, Vec2{800.0f, 40.0f}, 22);
  chooseItemTypeLabel = &UITemplates::Label(root(), "choose", Vec2{0.5f, 0.7f}, Vec2{800.0f, 40.0f}, 26);
  UIElement& types = root().AddChild("types");
  types.SetFixed(Vec2{0.5f, 0.82f}, Vec2{1400.0f, 120.0f});
  // The types the layout offers: the sample's weapon and four kinds of gear.
  for (int16_t id = 1; id <= 5; ++id) {
    // Ids 1 to 5 map to anchors 0.1, 0.3, 0.5, 0.7 and 0.9. On the 1400-unit row that is a step of
    // 280, which leaves 40 units between buttons 240 wide.
    ArvButton& b = UITemplates::Button(*this, types, "type" + std::to_string(id),
                                       Vec2{0.1f + 0.2f * static_cast<float>(id - 1), 0.5f}, UIColors::buttonBlue);
    b.element().sizeDelta = Vec2{240.0f, 100.0f};
    equipmentTypeButtons.push_back(EquipmentTypeButton{id, &b});
  }
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.1f, 0.95f}, UIColors::gray);
}

void CraftHeroSelectionWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  for (EquipmentTypeButton& b : equipmentTypeButtons) {
    const int16_t id = b.equipmentItemType;
    b.button->onClick = [this, id] {
      // The handler holds only the type's id and looks the description up at the tap, so it does
      // not depend on a database pointer taken when the window awoke.
      const auto* db = CraftDb();
      const Shared::CommonData::Yal::EquipmentTypeDescription* type = nullptr;
      if (db != nullptr && db->EquipmentTypes.TryGetValue(id, type) && type != nullptr) OnOrderClick(*type);
    };
  }
  // The row reports an id; a hero that can no longer be found in the inventory makes the tap a
  // no-op.
  heroesRow->OnTap([this](ItemID heroId) {
    if (const HeroItem* hero = CraftHero(heroId)) OnHeroClick(*hero);
  });
}

void CraftHeroSelectionWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/craft_select_hero"));
  HelperExtension::SetText(heroClassDescriptionLabel, HelperExtension::Localize("window/craft_hero_class_description"));
  HelperExtension::SetText(heroClassHeaderLabel, HelperExtension::Localize("window/craft_for_hero_class"));
  HelperExtension::SetText(craftDescriptionLabel, HelperExtension::Localize("window/craft_description"));
  HelperExtension::SetText(chooseItemTypeLabel, HelperExtension::Localize("window/craft_choose_item_type"));
}

void CraftHeroSelectionWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Each opening starts without a hero. This has to come before RefreshHeroes and
  // OnSelectionChanged below, since both read mSlot.
  mSlot = ItemID::Invalid;
  closeButton->SetCaption(HelperExtension::Localize("button/close"));
  for (EquipmentTypeButton& b : equipmentTypeButtons) {
    const auto* db = CraftDb();
    const Shared::CommonData::Yal::EquipmentTypeDescription* type = nullptr;
    // A type the current database lacks hides its button instead of leaving one without a caption.
    // The null test after the lookup covers an entry that exists but holds no description.
    const bool known = db != nullptr && db->EquipmentTypes.TryGetValue(b.equipmentItemType, type) && type != nullptr;
    b.button->SetVisible(known);
    if (known) b.button->SetCaption(HelperExtension::Localize(type->Name));
  }
  ArvMeta::PlayerInventory* inventory = CraftInventory();
  const CraftBuildingClientItem* building = inventory != nullptr ? inventory->CraftBuildingItem : nullptr;
  int16_t min = -1;
  int16_t max = -1;
  // The range is shown only when the building exists and the lookup succeeds; otherwise the label
  // is cleared, so no range from an earlier opening stays behind.
  if (building != nullptr && CraftBuildingExtensions::GetCurrentLevelRange(*building, LEVEL_RANGE_EQUIPMENT_TYPE, min, max)) {
    std::string text = HelperExtension::Localize("window/craft_min_max_levels");
    // The minimum fills argument 0 and the maximum argument 1: for a range of 3 to 7 the text gets
    // 3 first, then 7. The localized term has to number its arguments the same way.
    text = Client::Hooks::ReplaceArgument(Client::Hooks::ReplaceArgument(text, 0, std::to_string(min)), 1,
                                          std::to_string(max));
    HelperExtension::SetText(craftLevelLabel, text);
  } else {
    HelperExtension::Clear(craftLevelLabel);
  }
  RefreshHeroes();
  OnSelectionChanged();
}

void CraftHeroSelectionWindow::OnRelease() {
  mSlot = ItemID::Invalid;
  heroesRow->Clear();
  HelperExtension::SetSpriteWithTest(*heroClassIconMesh, "");
  ArvBaseWindow::OnRelease();
}

// The first predicate decides which heroes are listed, the second which one is marked. The mark is
// worked out from mSlot during the refresh, so a change of mSlot must be followed by this call to
// become visible.
void CraftHeroSelectionWindow::RefreshHeroes() {
  heroesRow->Refresh([this](const HeroItem& hero) { return HeroFilter(hero); },
                     [this](const HeroItem& hero) { return hero.ItemId == mSlot; });
}

// A tap toggles: tapping hero 12 selects it, tapping 12 again clears the choice, and tapping 15
// instead moves the choice to 15. A busy hero leaves the choice as it was. Both returns are false,
// and the tap handler in Awake ignores the value.
bool CraftHeroSelectionWindow::OnHeroClick(const HeroItem& hero) {
  if (ArvMeta::HeroItemsExtensions::IsBusy(hero, true)) return false;
  mSlot = mSlot == hero.ItemId ? ItemID::Invalid : hero.ItemId;
  RefreshHeroes();
  OnSelectionChanged();
  return false;
}

// Goes by the resolved hero, not by the id alone, so a chosen hero that has left the inventory
// shows the same hint as no choice. The early return leaves old texts in the hero group, which is
// hidden by then.
void CraftHeroSelectionWindow::OnSelectionChanged() {
  const HeroItem* hero = CraftHero(mSlot);
  HelperExtension::SetVisible(*emptyHeroGroup, hero == nullptr);
  HelperExtension::SetVisible(*selectedHeroGroup, hero != nullptr);
  if (hero == nullptr) return;
  std::string name;
  HelperExtension::SetSpriteWithTest(*heroClassIconMesh, ClassIcon(*hero, &name));
  HelperExtension::SetText(heroClassLabel, name);
}

// Needs a chosen hero; without one, a tap on an equipment type has no effect.
void CraftHeroSelectionWindow::OnOrderClick(const Shared::CommonData::Yal::EquipmentTypeDescription& equipmentType) {
  const HeroItem* hero = CraftHero(mSlot);
  if (hero == nullptr || windowManager == nullptr) return;
  auto* orders = windowManager->Get<CraftOrderSelectionWindow>(WindowList::CraftOrderSelection);
  if (orders == nullptr) return;
  // Init must come before the opening: the order window's OnShow looks for a stored type and,
  // finding none, would take its choice from the building instead of this tap.
  orders->Init(equipmentType, *hero);
  windowManager->ProcessOpen(orders);
  windowManager->Close(this, false);
}

// ---- CraftOrderSelectionWindow

CraftOrderSelectionWindow::CraftOrderSelectionWindow() : ArvBaseWindow("CraftOrderSelectionWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  UIElement& resources = root().AddChild("resources");
  resources.SetFixed(Vec2{0.8f, 0.05f}, Vec2{600.0f, 60.0f});
  // The two item ids shown as resources. Each serves as the button's name suffix, as the key for
  // the icon in OnRetain and as the filter for the count in RefreshResources.
  for (int16_t id : {int16_t(13), int16_t(51)}) {
    ResourceWidget w;
    w.itemDescriptionId = id;
    // The list is still empty while the first button is made, which puts it at 0.25. The push at
    // the end of the pass then sends the second to 0.75. The layout holds two widgets; a third
    // would land on the second.
    w.button = &UITemplates::Button(*this, resources, "res" + std::to_string(id),
                                    Vec2{resourcesWidgets.empty() ? 0.25f : 0.75f, 0.5f}, UIColors::darkA);
    w.iconImage = &UITemplates::Image(w.button->element(), "icon", Vec2{0.15f, 0.5f}, Vec2{40.0f, 40.0f}, UIColors::white);
    w.iconImage->raycastTarget = false;
    w.countLabel = &UITemplates::Label(w.button->element(), "count", Vec2{0.6f, 0.5f}, Vec2{160.0f, 40.0f}, 24);
    resourcesWidgets.push_back(w);
  }
  selectionGroup = &root().AddChild("selection");
  selectionGroup->SetStretch();
  headerSelectionLabel = &UITemplates::Label(*selectionGroup, "header", Vec2{0.5f, 0.12f}, Vec2{1000.0f, 50.0f}, 34);
  UIElement& list = selectionGroup->AddChild("orders");
  list.SetFixed(Vec2{0.5f, 0.4f}, Vec2{1700.0f, 240.0f});
  // Room for the full row is taken first, so building the cells in place does not move those
  // already made.
  ordersScroll.reserve(ORDER_CELLS);
  for (int32_t i = 0; i < ORDER_CELLS; ++i) {
    // The centres step by a sixth of the row: index 0 at 0.083, index 1 at about 0.25, index 5 at
    // about 0.917. On 1700 units the step is some 283, against cells 240 wide.
    ordersScroll.emplace_back(list, "order" + std::to_string(i), Vec2{0.083f + 0.1667f * static_cast<float>(i), 0.5f});
  }
  requirementGroup = &selectionGroup->AddChild("requirement");
  requirementGroup->SetFixed(Vec2{0.5f, 0.7f}, Vec2{1200.0f, 100.0f});
  requirementTextLabel = &UITemplates::Label(*requirementGroup, "title", Vec2{0.5f, 0.25f}, Vec2{1200.0f, 40.0f}, 26);
  requirementValueLabel = &UITemplates::Label(*requirementGroup, "value", Vec2{0.5f, 0.75f}, Vec2{1200.0f, 40.0f}, 26);
  startDisabledButton = &UITemplates::Button(*this, *selectionGroup, "startDisabled", Vec2{0.5f, 0.85f}, UIColors::gray);
  canStartGroup = &selectionGroup->AddChild("canStart");
  canStartGroup->SetFixed(Vec2{0.5f, 0.78f}, Vec2{800.0f, 240.0f});
  timeHeaderLabel = &UITemplates::Label(*canStartGroup, "timeHeader", Vec2{0.5f, 0.1f}, Vec2{600.0f, 40.0f}, 24);
  timeValueLabel = &UITemplates::Label(*canStartGroup, "time", Vec2{0.5f, 0.3f}, Vec2{600.0f, 40.0f}, 28);
  startButton = &PriceDialogs::Button(*this, *canStartGroup, "start", Vec2{0.5f, 0.75f}, UIColors::buttonGreen);

  inProcessGroup = &root().AddChild("process");
  inProcessGroup->SetStretch();
  headerProcessLabel = &UITemplates::Label(*inProcessGroup, "header", Vec2{0.5f, 0.12f}, Vec2{1000.0f, 50.0f}, 34);
  selectedOrdersScrollItem = std::make_unique<CraftOrderScrollItem>(*inProcessGroup, "selected", Vec2{0.3f, 0.45f});
  timerHeaderLabel = &UITemplates::Label(*inProcessGroup, "timerHeader", Vec2{0.65f, 0.3f}, Vec2{600.0f, 40.0f}, 24);
  heroIconImage = &UITemplates::Image(*inProcessGroup, "hero", Vec2{0.45f, 0.3f}, Vec2{80.0f, 80.0f}, UIColors::white);
  UIElement& timer = inProcessGroup->AddChild("timer");
  timer.SetFixed(Vec2{0.65f, 0.4f}, Vec2{500.0f, 60.0f});
  UIElement& timerLabel = UITemplates::Label(timer, "label", Vec2{0.5f, 0.7f}, Vec2{500.0f, 30.0f}, 26);
  UIElement& bar = UITemplates::Image(timer, "bar", Vec2{0.5f, 0.15f}, Vec2{500.0f, 14.0f}, UIColors::darkA);
  UIElement& fill = bar.AddChild("fill");
  // Both horizontal anchors are 0 and the vertical ones span 0 to 1, so the fill starts with full
  // height and no anchored width at the bar's left edge. The progress bar widget created below
  // takes it over.
  fill.anchorMin = Vec2{0.0f, 0.0f};
  fill.anchorMax = Vec2{0.0f, 1.0f};
  fill.hasImage = true;
  fill.color = UIColors::progressBarBlue;
  timerWidget = std::make_unique<TimerWidget>(TimerLabel(&timerLabel), ArvProgressBarWidget(&fill));
  speedUpButton = &PriceDialogs::Button(*this, *inProcessGroup, "speedUp", Vec2{0.55f, 0.6f}, UIColors::buttonGreen);
  rewardedVideoSpeedUpButton =
      &UITemplates::Button(*this, *inProcessGroup, "videoSpeedUp", Vec2{0.8f, 0.6f}, UIColors::buttonBlue);
  // Lies between the two speed-up buttons. SetBuilding shows either this one or those two, never
  // both at once.
  collectButton = &UITemplates::Button(*this, *inProcessGroup, "collect", Vec2{0.65f, 0.6f}, UIColors::buttonGreen);
  rewardedVideoGroup = &inProcessGroup->AddChild("reroll");
  rewardedVideoGroup->SetFixed(Vec2{0.65f, 0.8f}, Vec2{800.0f, 120.0f});
  rewardedVideoLabel = &UITemplates::Label(*rewardedVideoGroup, "text", Vec2{0.5f, 0.2f}, Vec2{800.0f, 40.0f}, 24);
  rewardedVideoButton =
      &UITemplates::Button(*this, *rewardedVideoGroup, "button", Vec2{0.5f, 0.7f}, UIColors::buttonBlue);
  backButton = &UITemplates::Button(*this, root(), "back", Vec2{0.1f, 0.95f}, UIColors::gray);
  nameLabel = &UITemplates::Label(root(), "name", Vec2{0.5f, 0.04f}, Vec2{800.0f, 50.0f}, 36);
}

void CraftOrderSelectionWindow::Awake() {
  ArvBaseWindow::Awake();
  backButton->onClick = [this] { OnCustomCloseClick(); };
  startButton->onClick = [this] { OnStartClick(); };
  speedUpButton->onClick = [this] { OnSpeedUpClick(); };
  // The building is read at the tap and its id travels in the context, while the placement index
  // tells this speed-up request apart from the reroll one below. No result is handled here; the
  // view changes once an inventory update brings the building.
  rewardedVideoSpeedUpButton->onClick = [this] {
    const CraftBuildingClientItem* building = Building();
    if (building == nullptr) return;
    Client::Hooks::RewardedVideoContext context;
    context.PlacementIndex = SPEEDUP_PLACEMENT_INDEX;
    context.BuildingItemId = building->ItemId;
    IronSourceHelper::Instance().ShowRewardVideo(context, {});
  };
  startDisabledButton->onClickDisabled = [this] { OnStartDisabledClick(); };
  collectButton->onClick = [this] { OnCollectClick(); };
  rewardedVideoButton->onClick = [this] {
    const CraftBuildingClientItem* building = Building();
    if (building == nullptr) return;
    Client::Hooks::RewardedVideoContext context;
    context.PlacementIndex = REROLL_PLACEMENT_INDEX;
    context.BuildingItemId = building->ItemId;
    IronSourceHelper::Instance().ShowRewardVideo(context, {});
  };
  // Reached when the finished craft's drop cannot be replaced: SetBuilding disables the button in
  // that case, and the tap explains why instead of starting a video.
  rewardedVideoButton->onClickDisabled = [] {
    Client::Hooks::MetaScreens().ShowInfoMessage(
        HelperExtension::Localize("window/crafting_rewarded_video_button_disabled"));
  };
  // The index is captured, so a tap reads whatever order the cell holds by then. SetWindow closes
  // the loop: the cell's OnClick calls back into SelectOrder.
  for (size_t i = 0; i < ordersScroll.size(); ++i) {
    ArvButton& b = AddWidget<ArvButton>(*ordersScroll[i].root);
    b.onClick = [this, i] { ordersScroll[i].OnClick(); };
    ordersScroll[i].SetWindow(this);
  }
  // This button is kept disabled on purpose. Its only handler is onClickDisabled, which tells the
  // player which grade is missing; enabling it would leave it without an action. OnRetain sets the
  // same state again.
  startDisabledButton->SetDisable(true);
}

void CraftOrderSelectionWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(headerSelectionLabel, HelperExtension::Localize("window/craft_select_rarity_header"));
  HelperExtension::SetText(headerProcessLabel, HelperExtension::Localize("window/craft_in_process_header"));
  HelperExtension::SetText(requirementTextLabel, HelperExtension::Localize("window/requirement"));
  HelperExtension::SetText(timeHeaderLabel, HelperExtension::Localize("window/crafting_duration"));
  HelperExtension::SetText(timerHeaderLabel, HelperExtension::Localize("window/crafting_duration"));
  HelperExtension::SetText(rewardedVideoLabel, HelperExtension::Localize("window/crafting_rewarded_video"));
  startButton->SetCaption(HelperExtension::Localize("button/create"));
  startDisabledButton->SetCaption(HelperExtension::Localize("button/create"));
  speedUpButton->SetCaption(HelperExtension::Localize("button/complete"));
  collectButton->SetCaption(HelperExtension::Localize("button/collect"));
  rewardedVideoButton->SetCaption(HelperExtension::Localize("button/change"));
  backButton->SetCaption(HelperExtension::Localize("button/back"));
  // Kept as plain text because UIUpdate builds the caption from it anew each time, adding the time
  // on a second line.
  _rewardedVideoSpeedUpButtonText = HelperExtension::Localize("button/speed_up");
  startDisabledButton->SetDisable(true);
  const auto* db = CraftDb();
  for (ResourceWidget& w : resourcesWidgets) {
    const Shared::CommonData::ItemBaseDescription* d = nullptr;
    if (db != nullptr && db->Items.TryGetValue(w.itemDescriptionId, d) && d != nullptr) {
      HelperExtension::SetSpriteWithTest(*w.iconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
    }
  }
}

// Stores the choice and sets the hero's icon; the order list is not built until OnShow reaches
// SetBuilding. The equipment type is kept by address and must stay alive until OnRelease, while
// the hero is kept as an id and its class icon as a copied string.
void CraftOrderSelectionWindow::Init(const Shared::CommonData::Yal::EquipmentTypeDescription& equipmentType,
                                     const HeroItem& hero) {
  _equipmentTypeDescription = &equipmentType;
  _heroItem = hero.ItemId;
  _heroClassMesh = ClassIcon(hero);
  HelperExtension::SetSpriteWithTest(
      *heroIconImage, hero.itemDescription != nullptr ? ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*hero.itemDescription)
                                                      : "");
}

// Recovers the choice by going from the building to its order type, from there to the equipment
// type, and separately to the hero the order is for. Without a building the stored choice stays as
// it is.
void CraftOrderSelectionWindow::Init() {
  const CraftBuildingClientItem* building = Building();
  if (building == nullptr) return;
  const auto* type = CraftBuildingExtensions::TryGetCraftingOrderTypeDescription(*building);
  // Given an order type, this overload yields the equipment type. The call of the same name in
  // SetBuilding takes the building and yields the order.
  const auto* equipment = type != nullptr ? CraftBuildingExtensions::TryGetCraftingOrderDescription(*type) : nullptr;
  const HeroItem* hero = CraftBuildingExtensions::TryGetHeroItem(*building);
  // Whichever half was found is still stored. If the equipment type is the missing half, it stays
  // null and SetBuilding builds no order list.
  if (equipment == nullptr || hero == nullptr) {
    Shared::Log::e("CraftOrderSelectionWindow: the order in progress has no known type or hero");
    _equipmentTypeDescription = equipment;
    _heroItem = hero != nullptr ? hero->ItemId : ItemID::Invalid;
    return;
  }
  Init(*equipment, *hero);
}

const CraftBuildingClientItem* CraftOrderSelectionWindow::Building() const {
  ArvMeta::PlayerInventory* inventory = CraftInventory();
  return inventory != nullptr ? inventory->CraftBuildingItem : nullptr;
}

void CraftOrderSelectionWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Opened by the building rules without a choice: from the building.
  if (_equipmentTypeDescription == nullptr) Init();
  // The flag keeps a second OnShow without an OnHide between them from adding a second handler.
  // The handler captures this window, so the subscription must not outlast it.
  if (ArvMeta::PlayerInventory* inventory = CraftInventory(); inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>& items) {
      for (const ArvMeta::UpdatedItem& u : items) {
        // Picks the first updated item that is a craft building and passes over the others; a null
        // newItem casts to null and is skipped too.
        const auto* craft = dynamic_cast<const CraftBuildingClientItem*>(u.newItem);
        if (craft != nullptr) {
          SetBuilding(*craft);
          break;
        }
      }
      // Runs for every update, with or without the building in it, since a currency can change on
      // its own.
      RefreshResources();
    });
    mSubscribed = true;
  }
  RefreshResources();
  if (const CraftBuildingClientItem* building = Building()) {
    HelperExtension::SetText(nameLabel, CraftNameWithGrade(*building));
    SetBuilding(*building);
  }
}

// Leaves the updater first, so no countdown tick reaches a hidden window. The subscribed flag is
// cleared even when the inventory is already gone, so the next OnShow can subscribe again.
void CraftOrderSelectionWindow::OnHide() {
  UIUpdater::Remove(this);
  mRunning = false;
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = CraftInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  ArvBaseWindow::OnHide();
}

// Clearing the equipment type matters beyond tidiness: OnShow takes null as the sign that nobody
// passed a choice and falls back to the building. A type left here would be reused at the next
// opening. The order pointers go as well, so none is kept across openings.
void CraftOrderSelectionWindow::OnRelease() {
  UIUpdater::Remove(this);
  _heroClassMesh.clear();
  _selectedCraftOrderDescription = nullptr;
  _equipmentTypeDescription = nullptr;
  _heroItem = ItemID::Invalid;
  _orders.clear();
  HelperExtension::SetSpriteWithTest(*heroIconImage, "");
  ArvBaseWindow::OnRelease();
}

void CraftOrderSelectionWindow::RefreshResources() {
  ArvMeta::PlayerInventory* inventory = CraftInventory();
  for (ResourceWidget& w : resourcesWidgets) {
    // Counting from zero over all currencies adds up separate entries of the same item: 300 and
    // 200 of one description show as 500. Without an inventory the label shows zero.
    int32_t count = 0;
    if (inventory != nullptr) {
      for (const auto& [id, currency] : inventory->Currencies) {
        if (currency != nullptr && currency->DescId == w.itemDescriptionId) count += currency->Count();
      }
    }
    HelperExtension::SetIntApproximately(w.countLabel, count);
  }
}

// Lists the orders of one equipment type place by place, from the current grade upwards. What the
// current grade offers comes first, and later grades only extend the row, so the player also sees
// what an upgrade would add.
std::vector<const CraftOrderSelectionWindow::Order*> CraftOrderSelectionWindow::BuildOrderList(
    const Shared::CommonData::Yal::CraftBuildingItemDescription& building, int32_t currentGrade,
    int16_t equipmentTypeId, const EquipmentTypeOf& equipmentTypeOf) {
  std::vector<const Order*> orders;
  const auto& grades = building.CraftBuildingGrades;
  // The grade is used directly as the index of the first entry read. A negative grade starts at 0,
  // and one past the end skips the loop and gives an empty list.
  for (int32_t g = std::max(currentGrade, 0); static_cast<size_t>(g) < grades.size(); ++g) {
    const auto* level = grades[static_cast<size_t>(g)].get();
    if (level == nullptr || level->Orders == nullptr) continue;
    // Counts matching orders within this grade only. If the current grade has A and B and the next
    // has C, D and E, then C and D find places 1 and 2 taken, and E fills place 3: the list
    // becomes A, B, E. A later grade with two matches adds nothing.
    size_t k = 0;
    for (const auto& order : *level->Orders) {
      // Null orders and other equipment types are skipped before the count, so they take up no
      // place.
      if (!order || equipmentTypeOf(*order) != equipmentTypeId) continue;
      ++k;
      // The k-th order of this grade fills place k only when it is empty.
      if (orders.size() < k) orders.push_back(order.get());
    }
  }
  return orders;
}

// Chooses among three views: no order shows the selection, an unfinished order the countdown, a
// finished one its drop with the collect button. It runs on opening and on each update carrying
// the building, so it sets the groups' visibility both ways instead of assuming the previous view.
void CraftOrderSelectionWindow::SetBuilding(const CraftBuildingClientItem& building) {
  const bool ordered = building.CraftingOrderDescId.has_value();
  HelperExtension::SetVisible(*selectionGroup, !ordered);
  HelperExtension::SetVisible(*inProcessGroup, ordered);
  // Hidden up front and shown again only in the finished branch, so neither other view has to deal
  // with it.
  HelperExtension::SetVisible(*rewardedVideoGroup, false);
  if (ordered) {
    const Order* order = CraftBuildingExtensions::TryGetCraftingOrderDescription(building);
    if (!building.CraftCompleted && order != nullptr) {
      selectedOrdersScrollItem->Init(*order, false, true);
    } else if (building.CraftCompleted) {
      // Only the first item of the crafted drop is shown. The null start value covers a missing or
      // empty drop list, which the cell accepts.
      const Shared::CommonData::Yal::DropItem* first = nullptr;
      if (building.CraftedDrop && building.CraftedDrop->DropItems && !building.CraftedDrop->DropItems->empty()) {
        first = building.CraftedDrop->DropItems->front().get();
      }
      selectedOrdersScrollItem->Init(first, false);
    }
    // Comes on top of either Init, as neither of them sets the class icon.
    HelperExtension::SetSpriteWithTest(*selectedOrdersScrollItem->classIconMesh, _heroClassMesh);
    mRunning = !building.CraftCompleted;
    if (mRunning) {
      UIUpdater::Add(this);
    } else {
      UIUpdater::Remove(this);
    }
    // Called once by hand so the timer and the speed-up price are right at once, without waiting
    // for the first tick. For a finished craft it takes its own completed path.
    UIUpdate();
    speedUpButton->SetVisible(!building.CraftCompleted);
    rewardedVideoSpeedUpButton->SetVisible(!building.CraftCompleted);
    collectButton->SetVisible(building.CraftCompleted);
    if (building.CraftCompleted) {
      timerWidget->SetCompleteLayoutState();
      HelperExtension::SetVisible(*rewardedVideoGroup, true);
      rewardedVideoButton->SetEnable(building.CanReplaceCraftedDrop);
      return;
    }
    rewardedVideoSpeedUpButton->SetEnable(IronSourceHelper::Instance().IsAvailable(SPEEDUP_PLACEMENT) &&
                                          building.CanSpeedupCraftingOrder);
    return;
  }
  // No order means nothing to count down, so a ticker left from an earlier order is stopped before
  // the list is built.
  UIUpdater::Remove(this);
  mRunning = false;
  _orders.clear();
  if (building.craftBuildingItemDescription != nullptr && _equipmentTypeDescription != nullptr) {
    _orders = BuildOrderList(*building.craftBuildingItemDescription, building.Grade(), _equipmentTypeDescription->Id,
                             DatabaseEquipmentTypeOf);
  }
  // The first order becomes the selection whenever the list is rebuilt, so a building update also
  // resets an earlier pick. It comes from the current grade if that grade has an order of this
  // type, otherwise from the nearest higher one.
  SelectOrder(_orders.empty() ? nullptr : _orders.front());
}

// Maps order i to cell i and hides the cells left over: with four orders, the cells from index 4
// on disappear. Orders beyond the last cell are not shown.
void CraftOrderSelectionWindow::RefreshList() {
  const CraftBuildingClientItem* building = Building();
  for (size_t i = 0; i < ordersScroll.size(); ++i) {
    CraftOrderScrollItem& item = ordersScroll[i];
    const bool shown = i < _orders.size();
    HelperExtension::SetVisible(*item.root, shown);
    if (!shown) continue;
    const Order& order = *_orders[i];
    // Compared by id rather than by address, after ruling out an empty selection.
    const bool selected = _selectedCraftOrderDescription != nullptr && _selectedCraftOrderDescription->Id == order.Id;
    const bool available = building != nullptr && CraftBuildingExtensions::IsCurrentGradeContainsOrder(*building, order);
    item.Init(order, selected, available);
    HelperExtension::SetSpriteWithTest(*item.classIconMesh, _heroClassMesh);
  }
}

// Fills argument 0 with the building's name, 1 with the level the order needs and 2 with the
// current grade: "Forge", 4 and 2 for an order needing 4 at grade 2. It serves both the label
// under the list and the message of the disabled button, so the two agree.
std::string CraftOrderSelectionWindow::RequirementText(const Order& order) const {
  const CraftBuildingClientItem* building = Building();
  if (building == nullptr || building->craftBuildingItemDescription == nullptr) return std::string();
  const std::string name =
      building->itemDescription != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*building->itemDescription) : "";
  const int32_t needed =
      CraftBuildingExtensions::GetOrderRequiredLevel(*building->craftBuildingItemDescription, order, building->Grade());
  std::string text = HelperExtension::Localize("window/item_grade_requirement_text");
  text = Client::Hooks::ReplaceArgument(text, 0, name);
  text = Client::Hooks::ReplaceArgument(text, 1, std::to_string(needed));
  return Client::Hooks::ReplaceArgument(text, 2, std::to_string(building->Grade()));
}

void CraftOrderSelectionWindow::SelectOrder(const Order* order) {
  // Stored before RefreshList, which marks the selected cell from this field.
  _selectedCraftOrderDescription = order;
  RefreshList();
  const CraftBuildingClientItem* building = Building();
  if (order == nullptr || building == nullptr) {
    HelperExtension::SetVisible(*requirementGroup, false);
    HelperExtension::SetVisible(*canStartGroup, false);
    return;
  }
  // An order can be listed without being on offer, because BuildOrderList also adds those of
  // higher grades. This test decides between showing the requirement and showing time, price and
  // the start button.
  const bool offered = CraftBuildingExtensions::IsCurrentGradeContainsOrder(*building, *order);
  HelperExtension::SetVisible(*requirementGroup, !offered);
  HelperExtension::SetVisible(*canStartGroup, offered);
  startDisabledButton->SetVisible(!offered);
  if (offered) {
    Arv::StringBuilder time;
    Arv::StringBuilderExtensions::Append(time, order->Time(), false);
    HelperExtension::SetText(timeValueLabel, time.ToString());
    // An order without a price counts as free. ForceStart uses the same fallback, so the price
    // shown and the price checked agree.
    const Shared::CommonData::Yal::Price& price = order->Price ? *order->Price : Shared::CommonData::Yal::Price::Free();
    startButton->SetValuePrice(Shared::CommonData::Yal::ValuePrice(price), true);
  } else {
    HelperExtension::SetText(requirementValueLabel, RequirementText(*order));
  }
}

// Runs on each tick while registered with UIUpdater, and once directly from SetBuilding. It reads
// the building again every time and takes itself off the updater when it finds the craft
// completed.
void CraftOrderSelectionWindow::UIUpdate() {
  const CraftBuildingClientItem* building = Building();
  if (building == nullptr) return;
  if (building->CraftCompleted) {
    timerWidget->SetCompleteLayoutState();
    UIUpdater::Remove(this);
    mRunning = false;
    return;
  }
  const Shared::SystemTimeSpan remaining = CraftBuildingExtensions::GetCraftRemainingTime(*building);
  const Order* order = CraftBuildingExtensions::TryGetCraftingOrderDescription(*building);
  // An order that cannot be found gives a zero duration; the timer still receives the remaining
  // time, which comes from the building.
  const Shared::SystemTimeSpan duration = order != nullptr ? order->Time() : Shared::SystemTimeSpan();
  timerWidget->Update(remaining, duration, true);
  timerWidget->SetInProgressLayoutState();
  // Recomputed from the remaining time on each tick, so the price on the button keeps up with the
  // countdown.
  speedUpButton->SetValuePrice(ArvMeta::ItemsExtensions::GetValuePrice(remaining), false);
  const Shared::SystemTimeSpan video = ArvMeta::BuildingExtensions::GetRewardedVideoCraftSpeedUpTime(*building);
  const bool enabled = video.Ticks() > 0;
  rewardedVideoSpeedUpButton->SetEnable(enabled);
  // Starts from the stored text rather than the button's current caption; otherwise each tick
  // would append another time line.
  std::string caption = _rewardedVideoSpeedUpButtonText;
  if (enabled) {
    Arv::StringBuilder time;
    Arv::StringBuilderExtensions::Append(time, video, true);
    caption += "\n-" + time.ToString();
  }
  rewardedVideoSpeedUpButton->SetCaption(caption);
}

// When the building is ready for its next grade, the player is asked first. Confirming goes on
// with the craft; it does not start the upgrade.
void CraftOrderSelectionWindow::OnStartClick() {
  const CraftBuildingClientItem* building = Building();
  if (building == nullptr) return;
  if (ArvMeta::IWithGradeExtensions::IsReadyForGradeUp(*building, false, true)) {
    Client::Hooks::DialogRequest dialog;
    dialog.WindowId = WindowList::NeutralDialogWindow;
    dialog.Title = HelperExtension::Localize("window/craft_upgrade_available_title");
    dialog.Text = HelperExtension::Localize("window/craft_upgrade_available_desc");
    dialog.ConfirmCaption = HelperExtension::Localize("button/ok");
    dialog.CancelCaption = HelperExtension::Localize("button/cancel");
    dialog.OnConfirm = [this] { ForceStart(); };
    Client::Hooks::MetaScreens().ShowDialog(dialog);
    return;
  }
  ForceStart();
}

void CraftOrderSelectionWindow::ForceStart() {
  const Order* order = _selectedCraftOrderDescription;
  if (order == nullptr) return;
  // The price check answers through a callback, and the selection may change in the meantime. With
  // the id kept, starting order 7 and having an update reselect order 3 makes the callback see 3
  // instead of 7 and start nothing.
  const int16_t id = order->Id;
  const Shared::CommonData::Yal::Price& price = order->Price ? *order->Price : Shared::CommonData::Yal::Price::Free();
  ArvMeta::PriceExtensions::IsEnoughAsync(price, [this, id] {
    if (_selectedCraftOrderDescription != nullptr && _selectedCraftOrderDescription->Id == id) OnStartForce();
  });
}

// Runs after the price check, so building and order are read again instead of being carried over
// from the click.
void CraftOrderSelectionWindow::OnStartForce() {
  const CraftBuildingClientItem* building = Building();
  const Order* order = _selectedCraftOrderDescription;
  if (building == nullptr || order == nullptr) return;
  // A building being upgraded takes no order; the player gets an alert with its name and the
  // selection stays.
  if (building->IsOnUpgrade()) {
    const std::string name =
        building->itemDescription != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*building->itemDescription) : "";
    Client::Hooks::MetaScreens().ShowAlert(
        Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/building_is_gradingup_header"), 0, name),
        Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/building_is_gradingup_text"), 0, name),
        HelperExtension::Localize("button/ok"));
    return;
  }
  ArvMeta::PlayerInventory* inventory = CraftInventory();
  ArvMeta::Items::CraftSubService* craft = inventory != nullptr ? inventory->ItemsService().Craft() : nullptr;
  if (craft == nullptr) {
    Shared::Log::e("CraftOrderSelectionWindow: no craft service; order {0} not started", order->Id);
    return;
  }
  // Nothing is redrawn here. The window turns to the countdown when an inventory update delivers
  // the building with its order set.
  craft->Start(building->ItemId, _heroItem, order->Id);
}

void CraftOrderSelectionWindow::OnStartDisabledClick() {
  if (_selectedCraftOrderDescription == nullptr) return;
  Client::Hooks::MetaScreens().ShowInfoMessage(RequirementText(*_selectedCraftOrderDescription));
}

void CraftOrderSelectionWindow::OnSpeedUpClick() {
  const CraftBuildingClientItem* building = Building();
  if (building == nullptr) return;
  // This price serves only the check whether the player can pay. By the time the callback runs,
  // less time may remain, so the amount sent is computed separately there.
  const auto price = ArvMeta::ItemsExtensions::GetValuePrice(CraftBuildingExtensions::GetCraftRemainingTime(*building));
  ArvMeta::PriceExtensions::IsEnoughAsync(price, [this] {
    const CraftBuildingClientItem* now = Building();
    ArvMeta::PlayerInventory* inventory = CraftInventory();
    ArvMeta::Items::CraftSubService* craft = inventory != nullptr ? inventory->ItemsService().Craft() : nullptr;
    if (now == nullptr || craft == nullptr) return;
    // Priced again from what remains now.
    craft->ForceComplete(now->ItemId,
                         ArvMeta::ItemsExtensions::GetValuePrice(CraftBuildingExtensions::GetCraftRemainingTime(*now)));
  });
}

void CraftOrderSelectionWindow::OnCollectClick() {
  const CraftBuildingClientItem* building = Building();
  ArvMeta::PlayerInventory* inventory = CraftInventory();
  if (building == nullptr || inventory == nullptr || !building->CraftCompleted) return;
  // Room for one item is required before the request goes out; without it the craft stays finished
  // and can be collected later.
  if (!inventory->CanAddItemToInventory(1, true)) return;
  ArvMeta::Items::CraftSubService* craft = inventory->ItemsService().Craft();
  if (craft == nullptr) return;
  // The hero selection opens before this window closes, and the rewards are shown last, after that
  // switch. A reply without a response skips the rewards but still changes windows.
  craft->Complete(building->ItemId, [this](auto& reply) {
    if (windowManager != nullptr) {
      windowManager->Open(WindowList::CraftHeroSelection);
      windowManager->Close(this, false);
    }
    if (reply.Response() != nullptr) Client::Hooks::MetaScreens().ShowRewards(*reply.Response());
  });
}

// Without an order, back leads to the hero selection, the previous step. With one running or
// waiting to be collected there is no choice to return to, so the window just closes. A missing
// building counts as no order.
void CraftOrderSelectionWindow::OnCustomCloseClick() {
  const CraftBuildingClientItem* building = Building();
  const bool ordered = building != nullptr && building->CraftingOrderDescId.has_value();
  if (!ordered && windowManager != nullptr) windowManager->Open(WindowList::CraftHeroSelection);
  OnCloseClick();
}

// Each name maps to a factory, and a window is built only when its factory is called. The names
// repeat the strings the window constructors pass to their base class.
void CraftScreens::RegisterTemplates() {
  WindowTemplates::Register("CraftHeroSelectionWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new CraftHeroSelectionWindow()); });
  WindowTemplates::Register("CraftOrderSelectionWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new CraftOrderSelectionWindow()); });
}

}  // namespace Client::UI
