/*
 * Shows what a building's next grade brings and costs, and starts the grade-up. Init fills the
 * widgets from the item handed in but keeps just its id, so a later tap works on the building as
 * the inventory holds it then. The tap passes through requirements, work in progress and price, in
 * that order, before the grade-up is tried and the window closes. The two button captions are read
 * in OnShow and used by Init, so Init has to come after OnShow.
 */
#include "client/ui/base/BuildingUpgradeWindow.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "core/text/Utf16.h"
#include "log/Log.h"
#include "meta/buildings/BuildingDescriptions.h"

namespace Client::UI {

using ArvMeta::Inventory::BuildingItem;
using ArvMeta::Inventory::ItemID;
using Shared::CommonData::Yal::ItemLevel;

namespace {

// Compared with ItemDescType() in OnUpgradeClick to choose which alert a busy building raises.
constexpr uint8_t MineBuildingId = 21;
constexpr uint8_t CraftBuildingId = 26;

// Gives null when the building has no description or when its description carries no grades.
// Callers treat both like a building with no next grade.
const Shared::CommonData::Yal::IWithGrades* GradesOf(const BuildingItem& building) {
  return dynamic_cast<const Shared::CommonData::Yal::IWithGrades*>(building.itemDescription);
}

}  // namespace

// Binds the fields to elements by their layout path. The binder is a local, so the stored
// addresses are of elements that must live on after it is gone.
BuildingUpgradeWindow::BuildingUpgradeWindow() : ArvBaseWindow("BuildingUpgradeWindow") {
  LayoutBinder layout(*this, "BuildingUpgradeWindow");
  iconImage = &layout.Element("panel/frame/icon");
  nameLabel = &layout.Element("panel/name");
  textLabel = &layout.Element("panel/text");
  unlocksGroup = &layout.Element("panel/unlocks");
  unlocksTitleLabel = &layout.Element("panel/unlocks/title");
  unlocksTextLabel = &layout.Element("panel/unlocks/text");
  requirementsGroup = &layout.Element("panel/requirements");
  requirementsTitleLabel = &layout.Element("panel/requirements/title");
  requirementsTextLabel = &layout.Element("panel/requirements/text");
  timeGroup = &layout.Element("panel/time");
  timeLabel = &layout.Element("panel/time/label");
  upgradeButton = &LayoutWidgets::PriceButton(*this, layout, "panel/upgrade");
  indicatorGroup = &layout.Element("panel/upgrade/ready");
  closeButton = &layout.Button("panel/close");
}

void BuildingUpgradeWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  upgradeButton->onClick = [this] { OnUpgradeClick(); };
}

void BuildingUpgradeWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(unlocksTitleLabel, HelperExtension::Localize("window/unlocks"));
  HelperExtension::SetText(requirementsTitleLabel, HelperExtension::Localize("window/requirements_header"));
  _buildText = HelperExtension::Localize("button/build");
  _upgradeText = HelperExtension::Localize("button/upgrade");
}

// Clearing the id also disarms a price check still under way: its callback compares the id it
// captured with mBuildingId and leaves when they differ.
void BuildingUpgradeWindow::OnRelease() {
  mBuildingId = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

// Looks the building up by id on each call instead of keeping a pointer. Null means no loop data,
// no id, or a building that is no longer in the inventory.
const BuildingItem* BuildingUpgradeWindow::Building() const {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  BuildingItem* building = nullptr;
  if (inventory == nullptr || !mBuildingId.IsValid() || !inventory->Buildings.TryGetValue(mBuildingId, building)) {
    return nullptr;
  }
  return building;
}

std::optional<std::string> BuildingUpgradeWindow::GetFirstRequirementText(const ArvMeta::Inventory::Item& item,
                                                                          const ItemLevel& levelData) {
  // An unmet requirement without a text is passed over and the search goes on. With the first met,
  // the second unmet but textless and the third unmet with a text, the third one's text is
  // returned.
  for (const auto& requirement : levelData.Requirements) {
    if (!requirement || ArvMeta::RequirementsExtensions::Check(requirement.get(), &item, false)) continue;
    std::string text = ArvMeta::RequirementsExtensions::GetText(requirement.get());
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

void BuildingUpgradeWindow::Init(const BuildingItem& buildingItem) {
  mBuildingId = buildingItem.ItemId;
  const auto* grades = GradesOf(buildingItem);
  const auto* d = buildingItem.itemDescription;
  const std::string name = d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string();
  // The number is that of the grade to come, like the picture below: a building whose Grade() is 3
  // is shown as 4.
  HelperExtension::SetText(nameLabel, name + " " + std::to_string(buildingItem.Grade() + 1));
  // The picture of the grade to come, its own art in the base where there is one.
  HelperExtension::SetSpriteWithTest(*iconImage, PlayerBaseArt::Picture(buildingItem, 1));
  const auto* building = buildingItem.buildingItemDescription;
  HelperExtension::SetText(textLabel, building != nullptr ? ArvMeta::BuildingExtensions::GetLocalizedText(*building)
                                                          : std::string());
  const ItemLevel* next = grades != nullptr ? ArvMeta::IWithGradeExtensions::GetNextGradeData(buildingItem, *grades) : nullptr;
  // Reached at the last grade or for a building without grades. Name, picture and text are already
  // set and stay; the parts that describe a next grade are hidden, and the ready badge goes with
  // the button it sits in.
  if (next == nullptr) {
    Shared::Log::e("BuildingUpgradeWindow: building {0} has no next grade", buildingItem.ItemId.mId);
    HelperExtension::SetVisible(*unlocksGroup, false);
    HelperExtension::SetVisible(*requirementsGroup, false);
    HelperExtension::SetVisible(*timeGroup, false);
    upgradeButton->SetVisible(false);
    return;
  }
  // Needed because an earlier Init may have hidden the button for a building without a next grade.
  upgradeButton->SetVisible(true);
  // One unlock is shown, the first. A missing unlock or one without a text hides the whole group,
  // title included.
  const auto* unlock = !next->Unlocks.empty() ? next->Unlocks[0].get() : nullptr;
  const auto unlockText = unlock != nullptr ? unlock->Text() : std::nullopt;
  HelperExtension::SetVisible(*unlocksGroup, unlockText.has_value());
  if (unlockText) HelperExtension::SetText(unlocksTextLabel, HelperExtension::Localize(*unlockText));
  const auto requirement = GetFirstRequirementText(buildingItem, *next);
  HelperExtension::SetVisible(*requirementsGroup, requirement.has_value());
  if (requirement) HelperExtension::SetText(requirementsTextLabel, *requirement);
  // A grade that takes no time hides the time group instead of showing a zero.
  const bool timed = next->Time.Ticks() > 0;
  HelperExtension::SetVisibleAndInteractable(*timeGroup, timed, false);
  if (timed) {
    Arv::StringBuilder text;
    Arv::StringBuilderExtensions::Append(text, next->Time, false);
    HelperExtension::SetText(timeLabel, text.ToString());
  }
  // A grade without a price counts as free. OnUpgradeClick uses the same fallback, so the price
  // shown and the price checked agree.
  const Shared::CommonData::Yal::Price& price = next->Price ? *next->Price : Shared::CommonData::Yal::Price::Free();
  upgradeButton->SetValuePrice(Shared::CommonData::Yal::ValuePrice(price), false);
  upgradeButton->SetCaption(ArvMeta::BuildingExtensions::IsPurchased(buildingItem, false) ? _upgradeText : _buildText);
  HelperExtension::SetVisible(*indicatorGroup, ArvMeta::IWithGradeExtensions::IsReadyForGradeUp(buildingItem, false, false));
}

void BuildingUpgradeWindow::OnUpgradeClick() {
  const BuildingItem* building = Building();
  const auto* grades = building != nullptr ? GradesOf(*building) : nullptr;
  const ItemLevel* next = grades != nullptr ? ArvMeta::IWithGradeExtensions::GetNextGradeData(*building, *grades) : nullptr;
  // The grade is worked out again at the tap; if the building or its next grade is gone, the tap
  // does nothing.
  if (next == nullptr) return;
  if (!ArvMeta::RequirementsExtensions::CheckWithAlert(&next->Requirements, building)) return;
  // A busy building is not upgraded. The two kinds named above explain themselves with an alert;
  // for other kinds the tap ends silently. Header and text are chosen by the same tests, so a
  // non-null header means a non-null text.
  if (building->IsWorkInProgress()) {
    const uint8_t kind = building->ItemDescType();
    const char* header = kind == MineBuildingId    ? "window/mining_work_in_progress_header"
                         : kind == CraftBuildingId ? "window/crafting_work_in_progress_header"
                                                   : nullptr;
    const char* text = kind == MineBuildingId    ? "window/mining_work_in_progress_text"
                       : kind == CraftBuildingId ? "window/crafting_work_in_progress_text"
                                                 : nullptr;
    if (header != nullptr) {
      Client::Hooks::MetaScreens().ShowAlert(HelperExtension::Localize(header), HelperExtension::Localize(text),
                                             HelperExtension::Localize("button/ok"));
    }
    return;
  }
  // The callback carries a copy of the id, as the building pointer may no longer be good when it
  // runs.
  const ItemID id = building->ItemId;
  const Shared::CommonData::Yal::Price& price = next->Price ? *next->Price : Shared::CommonData::Yal::Price::Free();
  ArvMeta::PriceExtensions::IsEnoughAsync(price, [this, id] {
    // Looked up again: the inventory may have changed meanwhile.
    if (mBuildingId != id) return;
    // The window closes even if the building was not found again. The callback holds a bare this,
    // so the window object has to outlive the wait.
    if (const BuildingItem* now = Building()) ArvMeta::IWithGradeExtensions::TryStartGradeUp(*now);
    if (windowManager != nullptr) windowManager->Close(this, false);
  });
}

}  // namespace Client::UI
