/*
 * Lists all ships in a fixed order, marks those up to the player's current ship as achieved, and
 * shows for the others the core building level that brings them. OnRetain collects and sorts the
 * descriptions, finds the current ship's position and then refills the scroll, whose cells are
 * filled through Refresh and ShipScrollItem::Init. Whether a ship is achieved is decided by
 * comparing positions, so the sort must come before the search for the current ship. Nothing is
 * bought here: the button checks a requirement built for its cell.
 */
#include "client/ui/heroes/ShipsWindow.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;

namespace {

// Fetched anew on each call and possibly null, which each caller tests.
ArvMeta::PlayerInventory* ShipsInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

}  // namespace

// ---- ShipScrollItem

ShipScrollItem::ShipScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1200.0f, 220.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  shipImage = &UITemplates::Image(cell, "ship", Vec2{0.12f, 0.5f}, Vec2{240.0f, 200.0f}, UIColors::white);
  shipImage->sprite.clear();
  // The image takes no part in hit testing, so it does not catch touches meant for the list.
  shipImage->raycastTarget = false;
  arrow = &UITemplates::Image(cell, "arrow", Vec2{0.12f, 1.0f}, Vec2{40.0f, 40.0f}, UIColors::yellow);
  arrow->raycastTarget = false;
  nameLabel = &UITemplates::Label(cell, "name", Vec2{0.5f, 0.25f}, Vec2{600.0f, 50.0f}, 36);
  descriptionLabel = &UITemplates::Label(cell, "description", Vec2{0.5f, 0.65f}, Vec2{600.0f, 90.0f}, 24);
  // The button and the achieved panel share one position and size; Init shows exactly one of them.
  buyButtonElement = &UITemplates::Image(cell, "buy", Vec2{0.87f, 0.5f}, Vec2{280.0f, 100.0f}, UIColors::buttonGreen);
  buyButtonElement->sprite = "UI/button";
  UIElement& caption = UITemplates::Label(*buyButtonElement, "caption", Vec2{0.5f, 0.5f}, Vec2{270.0f, 90.0f}, 24);
  caption.textColor = UIColors::black;
  // mBuyButton owns the button and buyButton is a plain pointer to the same object, valid as long
  // as the owner is not reset.
  mBuyButton = std::make_unique<ArvButton>(*buyButtonElement);
  buyButton = mBuyButton.get();
  buyButton->captionLabel = &caption;
  buyButton->canvasGroup = buyButtonElement;
  buyButton->onClick = [this] { OnBuyClick(); };
  achievedGroup = &UITemplates::Image(cell, "achieved", Vec2{0.87f, 0.5f}, Vec2{280.0f, 100.0f}, UIColors::green);
  achievedGroup->raycastTarget = false;
  achievedLabel = &UITemplates::Label(*achievedGroup, "label", Vec2{0.5f, 0.5f}, Vec2{270.0f, 90.0f}, 28);
}

ShipScrollItem::~ShipScrollItem() = default;

// Searches the core building's grades for one that drops this ship, writes its index to level and
// returns whether the building has reached it. If the ship is in grades[4], level is 4, and a
// building of grade 3 gives false while grade 4 gives true.
bool ShipScrollItem::GetUnlockAccountLevel(const ShipItemDescription& shipItemDescription, int32_t& level) {
  level = 0;
  ArvMeta::PlayerInventory* inventory = ShipsInventory();
  const ArvMeta::Inventory::CoreBuildingItem* core = inventory != nullptr ? inventory->CoreBuildingItem : nullptr;
  const auto* description =
      core != nullptr ? dynamic_cast<const Yal::BuildingItemDescription*>(core->itemDescription) : nullptr;
  // With no core building to check, the ship counts as available and level stays 0. The same
  // result is returned below when no grade drops the ship.
  if (description == nullptr) return true;
  const auto grades = description->Grades();
  for (size_t i = 0; i < grades.size(); ++i) {
    const Yal::ItemLevel* grade = grades[i];
    if (grade == nullptr || !grade->DropItems) continue;
    for (const auto& drop : grade->DropItems->Items) {
      if (drop != nullptr && drop->ItemDescId == shipItemDescription.Id) {
        // The index in the grade list serves as the level, and the first grade that drops the ship
        // wins.
        level = static_cast<int32_t>(i);
        return core->Grade() >= level;
      }
    }
  }
  return true;
}

// Cells are reused for different ships, so each call sets every part again, including visibility
// and the requirement.
void ShipScrollItem::Init(const ShipItemDescription& shipItemDescription, bool showArrow, bool unlocked) {
  WindowResourceHelperExtensions::LoadSprite(*shipImage, shipItemDescription.Icon().value_or(""));
  HelperExtension::SetVisible(*arrow, showArrow);
  HelperExtension::SetText(nameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(shipItemDescription));
  HelperExtension::SetText(descriptionLabel, ArvMeta::ItemsExtensions::GetLocalizedDescription(shipItemDescription));
  int32_t level = 0;
  // Only level is of interest here; the returned flag is dropped because the caller has already
  // decided what is unlocked.
  if (!unlocked) GetUnlockAccountLevel(shipItemDescription, level);
  // Level 0 means no grade was found or the ship comes with the first one, and the caption is then
  // empty. Level 4 puts "4" into argument 0 of the localized text.
  buyButton->SetCaption(level < 1 ? std::string()
                                  : Client::Hooks::ReplaceArgument(
                                        HelperExtension::Localize("window/the_core_building_level"), 0,
                                        std::to_string(level)));
  HelperExtension::SetVisible(*achievedGroup, unlocked);
  buyButton->SetVisible(!unlocked);
  // Dropped first so that a cell which moves on to an unlocked ship does not keep the previous
  // ship's requirement.
  _requirement.reset();
  // Describes what OnBuyClick checks: core building grade greater than or equal to level.
  if (!unlocked) {
    ArvMeta::PlayerInventory* inventory = ShipsInventory();
    _requirement = std::make_unique<Yal::ItemGradePlayerRequirement>();
    _requirement->Operation = Yal::RequirementOperation::GreaterThanOrEqual;
    // Grade has 16 bits, so the level is limited before the cast; 40000, for instance, becomes
    // 32767 instead of wrapping to a negative number.
    _requirement->Grade = static_cast<int16_t>(std::clamp<int32_t>(level, 0, INT16_MAX));
    _requirement->ItemDescId = inventory != nullptr && inventory->CoreBuildingItem != nullptr
                                   ? inventory->CoreBuildingItem->DescId
                                   : int16_t(0);
  }
}

// The requirement is null for an unlocked ship and after release, and a click then does nothing.
void ShipScrollItem::OnBuyClick() {
  // Only says what is missing: ships come with the core building's grades.
  if (_requirement) ArvMeta::RequirementsExtensions::Check(_requirement.get(), nullptr, true);
}

void ShipScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(achievedLabel, HelperExtension::Localize("window/achieved"));
}

// Stops the image load before the cell is given back, so that it does not carry over to the next
// ship shown in it.
void ShipScrollItem::OnRelease() {
  WindowResourceHelperExtensions::CancelLoading(*shipImage);
  _requirement.reset();
  ArvAbstractScrollItem::OnRelease();
}

// ---- ShipsWindow

int32_t ShipsWindow::ShipsComparer::Compare(const ShipItemDescription& a, const ShipItemDescription& b) {
  // Equal order values are decided by Id, so the sequence is repeatable although std::sort is not
  // stable: order 2 with Id 7 comes before order 2 with Id 9.
  if (a.order != b.order) return a.order < b.order ? -1 : 1;
  if (a.Id != b.Id) return a.Id < b.Id ? -1 : 1;
  return 0;
}

// The pool's lambda uses scroll, which is assigned in the body, so no cell may be created before
// that. The growing mMade counter gives each cell its own name.
ShipsWindow::ShipsWindow()
    : ArvBaseWindow("ShipsWindow"),
      mPool([this] { return std::make_unique<ShipScrollItem>(scroll->content(), "ship" + std::to_string(mMade++)); }),
      mProvider(this) {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.05f}, Vec2{1200.0f, 70.0f}, 44);
  UIElement& list = root().AddChild("list");
  list.SetFixed(Vec2{0.5f, 0.55f}, Vec2{1240.0f, 900.0f});
  scroll = &AddWidget<ArvVerticalScroll>(list);
  scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
  scroll->content().layoutGroup.spacing = 20.0f;
  scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  scroll->dataProvider = &mProvider;
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.05f}, UIColors::gray);
  closeButton->onClick = [this] { OnCloseClick(); };
}

void ShipsWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/ships_screen_header"));
  _shipItemDescriptions.clear();
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  const Yal::ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db != nullptr) {
    for (const auto& entry : db->Ships) {
      // Null entries are left out here, which lets the sort, the search and Refresh dereference
      // without a test.
      if (entry.second != nullptr) _shipItemDescriptions.push_back(entry.second);
    }
  }
  std::sort(_shipItemDescriptions.begin(), _shipItemDescriptions.end(), ShipsComparer{});
  // Stays -1 without an inventory, a current ship or a match in the list; index <= -1 is never
  // true for a valid index, so no ship is shown as achieved.
  _currentShipIndex = -1;
  ArvMeta::PlayerInventory* inventory = ShipsInventory();
  if (inventory != nullptr && inventory->ShipItem != nullptr) {
    for (size_t i = 0; i < _shipItemDescriptions.size(); ++i) {
      if (_shipItemDescriptions[i]->Id == inventory->ShipItem->DescId) _currentShipIndex = static_cast<int32_t>(i);
    }
  }
  // Comes last because filling the cells reads both the sorted list and _currentShipIndex.
  scroll->RefillCells(0, true);
}

void ShipsWindow::Refresh(ShipScrollItem& item, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _shipItemDescriptions.size()) return;
  const int32_t n = GetCount();
  // The arrow leads to the next ship, so the last cell has none: of 5 ships, index 4 gets false.
  // With a current index of 2, positions 0 to 2 are achieved and the rest are locked.
  item.Init(*_shipItemDescriptions[static_cast<size_t>(index)], index + 1 < n, index <= _currentShipIndex);
}

void ShipsWindow::OnRelease() {
  // Cells are cleared before the list that Refresh fills them from.
  scroll->ClearCells();
  _shipItemDescriptions.clear();
  ArvBaseWindow::OnRelease();
}

// Registers a factory, so a window is built when the factory is called and not at registration.
void ShipsScreens::RegisterTemplates() {
  WindowTemplates::Register("ShipsWindow", [] { return std::unique_ptr<ArvBaseWindow>(new ShipsWindow()); });
}

}  // namespace Client::UI
