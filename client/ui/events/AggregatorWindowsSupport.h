/*
 * Gives the aggregator windows one way to reach the current game state. Each look-up starts from
 * the current CoreLoopData, or from an item already found through it, and follows the chain from
 * inventory to building item, description and battle pass. A missing link ends the chain with
 * null, zero or an empty string, so a caller tests only the final result. Nothing is cached here:
 * every call reads the state anew, and the pointers handed out stay owned by that state.
 */
#pragma once

// What the windows of AggregatorWindows share: small look-ups and row helpers.

#include "client/ui/events/AggregatorWindows.h"
#include <algorithm>
#include <utility>
#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/AggregatorMissionQuestExtensions.h"
#include "client/app/inventory/BattlePassExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"

namespace Client::UI {

using AggregatorRules = ArvMeta::AggregatorItemExtensions;
using ArvMeta::Inventory::ItemID;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;

namespace AggregatorWindowsSupport {


inline constexpr Color AGG_CLEAR{0, 0, 0, 0};

inline Client::CoreLoop::CoreLoopData* AggData() { return Client::CoreLoop::CoreLoopData::Current(); }

inline ArvMeta::PlayerInventory* AggInventory() {
  auto* data = AggData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

inline const AggregatorRules::Item* AggBuilding() {
  ArvMeta::PlayerInventory* inventory = AggInventory();
  return inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
}

inline const Yal::AggregatorMissionsBuildingDataDescription* AggBuildingData(const AggregatorRules::Item& item) {
  return item.aggregatorMissionsBuildingDescription != nullptr ? item.aggregatorMissionsBuildingDescription->Data
                                                               : nullptr;
}

inline const Yal::ItemsDescriptions* AggDatabase() {
  auto* data = AggData();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

// Zero stands for an unknown player, both before the loop data exists and while PlayerData is
// unset, so a caller comparing ids should not take 0 for a real one.
inline int64_t AggOwnId() {
  auto* data = AggData();
  return data != nullptr && data->PlayerData ? data->PlayerData->PlayerID() : 0;
}

inline std::string AggAccountName() {
  ArvMeta::PlayerInventory* inventory = AggInventory();
  return inventory != nullptr && inventory->AccountClientItem != nullptr ? inventory->AccountClientItem->Name
                                                                         : std::string();
}

inline std::string AggL(std::string_view term) { return HelperExtension::Localize(term); }

// Takes the text by value and moves it on, so calls can be nested to fill argument 0, then 1,
// without copying the string at each step.
inline std::string AggWith(std::string text, int32_t index, const std::string& value) {
  return Client::Hooks::ReplaceArgument(std::move(text), index, value);
}

// Clamps at zero: a remaining time of minus 30 seconds comes back as zero, so a countdown does not
// run below it. Missing loop data also gives zero, which a caller cannot tell from a moment
// already past.
inline Shared::SystemTimeSpan AggRemainingTo(int32_t seconds) {
  auto* data = AggData();
  Shared::SystemTimeSpan left =
      data != nullptr ? data->ServerTime().GetRemainingTime(seconds) : Shared::SystemTimeSpan::Zero();
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

// Stops at the first matching item, whatever else the update holds. An empty list gives false.
inline bool IsBuildingUpdate(const std::vector<ArvMeta::UpdatedItem>& items) {
  for (const auto& item : items) {
    if (item.itemDescriptionType == 42) return true;
  }
  return false;
}

// The pass is still owned by the building's description data; the raw pointer is only valid while
// that data lives.
inline const Yal::BattlePassComponentDescription* AggPass(const AggregatorRules::Item& item) {
  const auto* data = AggBuildingData(item);
  return data != nullptr ? data->BattlePass.get() : nullptr;
}

inline ArvWindowManager* AggManager() { return ArvWindowManager::Instance(); }


}  // namespace AggregatorWindowsSupport
}  // namespace Client::UI
