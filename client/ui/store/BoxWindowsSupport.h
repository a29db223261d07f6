/*
 * Reaches the player's state through the current CoreLoopData, fetched anew on every call so that
 * no pointer is kept here between calls. The pointer look-ups return null as soon as a link of
 * that chain is missing, and their callers have to test for it. The other helpers build on them: a
 * countdown that never goes below zero, a text popup, and the turning of a pack's fake drop ids
 * into descriptions a grid can list.
 */
#pragma once

// What the windows of BoxWindows share: small look-ups and row helpers.

#include "client/ui/store/BoxWindows.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ContainersExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/SubServices.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/RewardedVideo.h"
#include "client/ui/store/StoreExtensions.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/ConfigDescriptions.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using Shared::CommonData::ItemType;
using PackState = Shared::ArvMeta::Items::ContainerPackClient::PackState;
using ArvMeta::ContainersExtensions;

namespace BoxWindowsSupport {


inline const Client::CoreLoop::CoreLoopData* BoxData() { return Client::CoreLoop::CoreLoopData::Current(); }

inline ArvMeta::PlayerInventory* BoxInventory() {
  const Client::CoreLoop::CoreLoopData* data = BoxData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

inline ArvMeta::Items::ContainersSubService* BoxContainers() {
  ArvMeta::PlayerInventory* inventory = BoxInventory();
  return inventory != nullptr ? inventory->ItemsService().Containers() : nullptr;
}

inline const Yal::ItemsDescriptions* BoxItems() {
  const Client::CoreLoop::CoreLoopData* data = BoxData();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

// Both a passed moment and absent game data come back as zero, so a caller cannot tell them apart.
// A remainder of minus 30 seconds, for instance, returns zero and never shows as a negative timer.
inline Shared::SystemTimeSpan RemainingTo(int64_t seconds) {
  const Client::CoreLoop::CoreLoopData* data = BoxData();
  if (data == nullptr) return Shared::SystemTimeSpan::Zero();
  Shared::SystemTimeSpan left = const_cast<Client::CoreLoop::CoreLoopData*>(data)->ServerTime().GetRemainingTime(seconds);
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

// Takes a localization key, not finished text: the key is looked up here, next to the fixed header
// and button keys.
inline void DescriptionAlert(const std::string& description) {
  BasePopupWindow::ShowAlert(HelperExtension::Localize("window/container_description_header"),
                             HelperExtension::Localize(description), HelperExtension::Localize("button/ok"));
}

// The pack's fake drops as equipment descriptions, in list order; an id
// that names none is left out with an error line.
inline bool FakeDropEquipment(const Yal::ContainersPackDescription& pack,
                       std::vector<const Shared::CommonData::ItemBaseDescription*>& out) {
  // The old content of the output goes first, so a caller may reuse one vector. With ids 5, 9 and
  // 7 where 9 is no equipment, it ends up holding 5 and 7 and the result is false. A pack without
  // fake drops gives an empty vector and true.
  out.clear();
  const Yal::ItemsDescriptions* items = BoxItems();
  bool complete = true;
  for (int16_t id : pack.FakeDropItems()) {
    // Without item descriptions every id counts as not found, so each one is logged and the output
    // stays empty.
    const Yal::EquipmentItemDescription* const* found = items != nullptr ? items->Equipments.TryGet(id) : nullptr;
    if (found == nullptr || *found == nullptr) {
      Shared::Log::e("Box pack {0}: fake drop {1} is no equipment", pack.Id, id);
      complete = false;
      continue;
    }
    out.push_back(*found);
  }
  return complete;
}


}  // namespace BoxWindowsSupport
}  // namespace Client::UI
