/*
 * Stateless helpers that turn missing data into harmless defaults: no rune gives an invalid id, no
 * description gives perk 0, and no inventory gives a null service. The functions are inline so
 * that several .cpp files can include this header without clashing definitions. The aliases above
 * the inner namespace land in Client::UI for each file that includes it.
 */
#pragma once

// What the windows of RuneWidgets share: small look-ups and row helpers.

#include "client/ui/heroes/RuneWidgets.h"
#include "client/ui/framework/LayoutBinder.h"
#include <algorithm>
#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsComparer.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "meta/items/ConfigDescriptions.h"

namespace Client::UI {

using ArvMeta::EquipmentExtensions;
using ArvMeta::HeroItemsExtensions;
using ArvMeta::RunesExtensions;
using ArvMeta::Inventory::BaseEquipmentItemClient;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using ArvMeta::Inventory::RuneClientItem;
using Shared::CommonData::Yal::RpgParam;
using RwView = ArvMeta::ItemWithCountNanoPoolObject;

namespace RuneWidgetsSupport {


// A null that carries its type. SecondRuneMergerWidget::Init has two overloads with four arguments
// that differ only in the third pointer, and a bare nullptr there could not choose between them.
inline constexpr const RuneClientItem* RwkNoRune = nullptr;

// Lets a missing rune be stored directly as an empty selection.
inline ItemID RwIdOf(const RuneClientItem* rune) { return rune != nullptr ? rune->ItemId : ItemID::Invalid; }

// Perk 0 as a filter means all perks, so a rune without a description equals none of the filters 1
// to 4.
inline int16_t RwPerkOf(const RuneClientItem& rune) { return rune.runeItemDescription != nullptr ? rune.runeItemDescription->perkId : int16_t(0); }

// One rune entry is enough; an empty list gives false. Tabs use this to skip a rebuild when only
// other kinds of items changed.
inline bool RwHasRuneKind(const std::vector<ArvMeta::UpdatedItem>& updated) {
  for (const auto& u : updated) {
    if (u.itemDescriptionType == Shared::CommonData::Yal::ItemType::RuneId) return true;
  }
  return false;
}

// Null without a player inventory, so callers test the result before they send a request.
inline ArvMeta::Items::RunesSubService* RwRunes() {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  return inventory != nullptr ? inventory->ItemsService().Runes() : nullptr;
}

// Cancel has no handler and leaves everything as it was. The answer comes through onOk, so the
// callback should read the selection when it runs instead of capturing item pointers.
inline void RwAskToUnselectDialog(std::function<void()> onOk) {
  BasePopupWindow::ShowDialog(HelperExtension::Localize("window/rune_will_be_unselected_title"),
                              HelperExtension::Localize("window/rune_will_be_unselected_text"),
                              HelperExtension::Localize("button/ok"), HelperExtension::Localize("button/cancel"),
                              std::move(onOk), nullptr, WindowList::DialogWindow);
}

// The rune's main parameter and value on a parameter row; cleared without
// a perk or rune.
inline void RwSetRuneRpgParameter(ItemInfoWidget::RpgParameterLabels& labels,
                         const Shared::CommonData::Yal::RunePerkDescription* perk, const RuneClientItem* rune) {
  // perk is only tested for null here; the parameter and value on the row come from the rune
  // itself.
  if (perk == nullptr || rune == nullptr || rune->runeItemDescription == nullptr) {
    labels.Clear();
    return;
  }
  const auto* main = RunesExtensions::GetMainRpgParameterDescription(*rune);
  if (main == nullptr) {
    labels.Clear();
    return;
  }
  const float value = RunesExtensions::GetRpgParam(*rune->runeItemDescription, main->Id, rune->Grade, rune->Level,
                                                   &rune->RpgParamsIndexes);
  labels.SetRpgParameter(main, value, RunesExtensions::GetMicroIcon(*rune->runeItemDescription, rune->Grade));
}

// row is a path prefix: "a/row0" binds "a/row0/text", "a/row0/icon" and "a/row0/value". The struct
// only borrows these elements.
inline ItemInfoWidget::RpgParameterLabels RwRow(LayoutBinder& layout, const std::string& row) {
  ItemInfoWidget::RpgParameterLabels r;
  r.textLabel = &layout.Element(row + "/text");
  r.iconImage = &layout.Element(row + "/icon");
  r.valueLabel = &layout.Element(row + "/value");
  return r;
}


}  // namespace RuneWidgetsSupport
}  // namespace Client::UI
