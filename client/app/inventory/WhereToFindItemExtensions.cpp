/*
 * Decides whether a where-to-find entry can be used now, whether its goal is done, and how to take
 * the player there. The checks read the player's inventory and the design data afresh on each call
 * and keep nothing between calls. TryToOpen ties them together: it turns away entries that are not
 * available, deals with a window that is already open, and otherwise opens a building, a window or
 * a campaign mission. OpenWithDefaultInitialization is its last step for plain windows and does
 * nothing for a window id it does not list.
 */
#include "client/app/inventory/WhereToFindItemExtensions.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Items.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Requirements.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/models/GameEventModels.h"
#include "client/app/inventory/OffersExtensions.h"
#include "meta/models/OfferModels.h"
#include "meta/models/StoryTowerModels.h"
#include "battle/common/descriptions/MissionsData.h"
#include "log/Log.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;
using WhereTypes = Yal::WhereToFindItem::WhereToFindItemTypes;

namespace {

// Owning the item is not enough: the grade must have reached the description's start grade. With a
// start grade of 1, a building at grade 0 is in the inventory but not purchased. A building
// without a description counts as not purchased.
bool IsBuildingPurchased(const Inventory::BuildingItem& building) {
  return building.buildingItemDescription != nullptr && building.Grade() >= building.buildingItemDescription->StartGrade();
}

// Null covers three cases alike: the entry is not an event entry, there is no inventory, or the
// player has no such event. Callers treat them all as no event.
const Inventory::GameEventClientItem* EventOf(const Yal::WhereToFindItem& entry) {
  const auto* atEvent = dynamic_cast<const Yal::WhereToFindItemAtEvent*>(&entry);
  const PlayerInventory* inventory = RulesInventory();
  if (atEvent == nullptr || inventory == nullptr) return nullptr;
  return ItemsExtensions::TryGetFirstItem(inventory->GameEvents, atEvent->Event);
}


const Inventory::OfferClientItem* FirstOfferTagged(const std::string& tag) {
  const PlayerInventory* inventory = RulesInventory();
  return inventory != nullptr ? OffersExtensions::TryGetFirstOfferByTag(inventory->Offers, tag) : nullptr;
}

bool HasCurrentOfferTagged(const std::string& tag) { return FirstOfferTagged(tag) != nullptr; }

namespace Windows {
// These ids are compared with the Window of the entries and handed to the window stack, so they
// must stay equal to the ids both of them use.
constexpr int32_t CharacterSelect = 12;
constexpr int32_t LobbyCheats = 14;
constexpr int32_t Tasks = 23;
constexpr int32_t InfoPanel = 26;
constexpr int32_t CampaignMission = 28;
constexpr int32_t DailyMissions = 29;
constexpr int32_t Bank = 32;
constexpr int32_t WhereToFind = 67;
constexpr int32_t Equipment = 87;
constexpr int32_t MainAsyncPvp = 93;
constexpr int32_t MetaEvents = 107;
constexpr int32_t BankPopup = 113;
constexpr int32_t BuyBattlePass = 123;
}  // namespace Windows

// Compared with the event's ItemDescType, so that an event entry opens the battle pass window for
// this kind of event only.
constexpr uint8_t BattlePassGameEventKind = 40;

// The first value replaces argument 0, the second argument 1 and so on; each pass works on the
// result of the one before.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
  int32_t index = 0;
  for (const std::string& value : values) text = Client::Hooks::ReplaceArgument(std::move(text), index++, value);
  return text;
}

// The topmost open window, passing over the info panel and the cheat
// window (the topmost itself when only those are open); 0 for none.
int32_t TopWindowId() {
  // The ids are read from the back, where the topmost window stands. Open windows 32, 26, 14 give
  // 32, while 26, 14 alone give 14.
  const std::vector<int32_t> ids = Client::Hooks::WindowStack().OpenWindowIds();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (*it != Windows::InfoPanel && *it != Windows::LobbyCheats) return *it;
  }
  return ids.empty() ? 0 : ids.back();
}

void CloseWhereToFind() { Client::Hooks::WindowStack().CloseWindow(Windows::WhereToFind, false); }

}  // namespace

const Inventory::BuildingItem* WhereToFindItemExtensions::TryGetBuilding(const WhereToFindItem& entry) {
  const PlayerInventory* inventory = RulesInventory();
  if (!entry.BuildingDescriptionId || inventory == nullptr) return nullptr;
  return ItemsExtensions::TryGetFirstItem(inventory->Buildings, *entry.BuildingDescriptionId);
}

// A type not listed here is never available, so a new kind of entry stays closed until it gets a
// case.
bool WhereToFindItemExtensions::IsAvailable(const WhereToFindItem& entry) {
  switch (entry.Type()) {
    case WhereTypes::Common: {
      // Asked before the lookup, because TryGetBuilding also returns null for an entry without a
      // building id, and that entry must count as available, not as one whose building is missing.
      if (!entry.BuildingDescriptionId) return true;
      const Inventory::BuildingItem* building = TryGetBuilding(entry);
      return building != nullptr && IsBuildingPurchased(*building);
    }
    case WhereTypes::Event:
    case WhereTypes::Offer:
      // For these two, complete means that there is nothing to go to: the event is missing or not
      // active, or no offer has the tag. The opposite is therefore exactly available.
      return !IsComplete(entry);
    case WhereTypes::Shelf:
    case WhereTypes::ComingSoon:
      return true;
    default:
      return false;
  }
}

bool WhereToFindItemExtensions::IsAvailable(const std::vector<std::unique_ptr<WhereToFindItem>>* entries) {
  return GetFirstAvailable(entries) != nullptr;
}

// The order of the list is the order of preference. Null entries are passed over, and the result
// still belongs to the list, so it must not be kept longer than the list lives.
const Yal::WhereToFindItem* WhereToFindItemExtensions::GetFirstAvailable(
    const std::vector<std::unique_ptr<WhereToFindItem>>* entries) {
  if (entries == nullptr) return nullptr;
  for (const auto& entry : *entries) {
    if (entry != nullptr && IsAvailable(*entry)) return entry.get();
  }
  return nullptr;
}

// Shelf and coming soon entries fall to the default and are never complete.
bool WhereToFindItemExtensions::IsComplete(const WhereToFindItem& entry) {
  switch (entry.Type()) {
    case WhereTypes::Common:
      return IsCompleteCommon(entry);
    case WhereTypes::Event: {
      const Inventory::GameEventClientItem* event = EventOf(entry);
      return event == nullptr || !event->Active;
    }
    case WhereTypes::Offer: {
      const auto* inOffer = dynamic_cast<const Yal::WhereToFindItemInOffer*>(&entry);
      return inOffer == nullptr || !HasCurrentOfferTagged(inOffer->OfferTag);
    }
    default:
      return false;
  }
}

// One star on the mission is enough. An entry without a mission has nothing to finish, and without
// story missions in the inventory there are no stars to read; both give false.
bool WhereToFindItemExtensions::IsCompleteCommon(const WhereToFindItem& entry) {
  if (entry.MissionUid.empty()) return false;
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr || inventory->StoryMissions == nullptr) return false;
  return StoryMissionsBuildingExtensions::GetStarsForMission(*inventory->StoryMissions, entry.MissionUid) > 0;
}

bool WhereToFindItemExtensions::IsAlreadyOpened(const WhereToFindItem& entry) {
  // Because of this answer TryToOpen goes on to its opening path each time, where the event can be
  // selected even while the window is open.
  if (entry.Window == Windows::MetaEvents) return false;
  return Client::Hooks::WindowStack().IsWindowOpen(entry.Window);
}

std::string WindowDescriptionExtensions::GetLocalizedTitle(int32_t windowId) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return {};
  // TryGet yields a pointer to the stored pointer, so both the missing entry and the stored null
  // have to be tested.
  const Yal::WindowDescription* const* description = db->Windows.TryGet(windowId);
  if (description == nullptr || *description == nullptr) return {};
  return Client::Hooks::Localize((*description)->title);
}

void WhereToFindItemExtensions::SetLocalizedHeaderToLabel(const WhereToFindItem& entry, std::string& label) {
  if (entry.MissionUid.empty()) {
    label = WindowDescriptionExtensions::GetLocalizedTitle(entry.Window);
    return;
  }
  const Client::CoreLoop::CoreLoopData* data = RulesData();
  const Shared::Battle::Common::MissionsData* missions = data != nullptr ? data->MissionsData() : nullptr;
  int32_t chapter = 0;
  int32_t mission = 0;
  std::string name;
  if (missions == nullptr || !missions->GetChapterNumberAndMissionName(entry.MissionUid, chapter, mission, name)) {
    // The label is the caller's and may hold the text of another entry, so it is cleared rather
    // than left as it was.
    label.clear();
    return;
  }
  // Chapter 2, mission 5 fills argument 0 with "2", argument 1 with "5" and argument 2 with the
  // translated name.
  label = Fill(Client::Hooks::Localize("window/mission_name_format"),
               {std::to_string(chapter), std::to_string(mission), Client::Hooks::Localize(name)});
}

// The order of the branches matters: each one returns, and the later ones rely on what the earlier
// ones have ruled out.
void WhereToFindItemExtensions::TryToOpen(const WhereToFindItem& entry) {
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  Client::Hooks::IStoreWindows& store = Client::Hooks::StoreWindows();
  const uint8_t kind = entry.Type();
  // Must come before the availability check, which answers true for coming soon entries and would
  // let them through to the opening code.
  if (kind == WhereTypes::ComingSoon) {
    Client::Hooks::MetaScreens().ShowInfoMessage(Client::Hooks::Localize("window/feature_coming_soon"));
    return;
  }
  if (!IsAvailable(entry)) {
    // The requirement alert names the building that is missing.
    if (const Inventory::BuildingItem* building = TryGetBuilding(entry)) {
      Yal::ItemDescItemRequirement requirement;
      requirement.Operation = Yal::RequirementOperation::Equal;
      // The requirement lives only for this call and asks for the building the entry names. The
      // result is not needed, as the entry is refused either way. When no building is found, the
      // call ends without a message.
      requirement.ItemDescId = building->DescId;
      RequirementsExtensions::Check(&requirement, nullptr, true);
    }
    return;
  }
  // Handled before any look at entry.Window: an offer is reached by its tag alone, after the
  // full-screen windows have made room for it.
  if (kind == WhereTypes::Offer) {
    CloseWhereToFind();
    stack.CloseAllFullScreenWindows();
    const auto* inOffer = dynamic_cast<const Yal::WhereToFindItemInOffer*>(&entry);
    if (const Inventory::OfferClientItem* offer = inOffer != nullptr ? FirstOfferTagged(inOffer->OfferTag) : nullptr)
      store.ShowOffer(*offer);
    return;
  }
  if (IsAlreadyOpened(entry)) {
    // An open window is acted on only when it is on top, the info panel and the cheat window
    // aside. Beneath another window it is left alone.
    if (TopWindowId() != entry.Window) return;
    switch (entry.Window) {
      case Windows::Bank:
      case Windows::Equipment:
        stack.SelectTab(entry.Window, entry.TabId);
        break;
      case Windows::BankPopup:
        if (kind == WhereTypes::Shelf) {
          stack.ShowWhereToFindEntry(Windows::BankPopup, entry, false);
        } else {
          Shared::Log::e("WhereToFindItemExtensions.TryToOpen() Unexpected whereToFindItem.Type={0}", int32_t(kind));
        }
        break;
      case Windows::BuyBattlePass:
        OpenWithDefaultInitialization(entry);
        break;
      default:
        break;
    }
    return;
  }
  // Has to precede the building branch: a common battle pass entry carries a building id, and
  // TryGetBuilding would send it to that building's own window instead.
  if (entry.Window == Windows::BuyBattlePass) {
    stack.CloseWindow(Windows::BuyBattlePass, false);
    OpenWithDefaultInitialization(entry);
    return;
  }
  // A building takes precedence over the window and the mission; the mission path is used only
  // when no building was found.
  if (const Inventory::BuildingItem* building = TryGetBuilding(entry)) {
    BuildingExtensions::OpenBuildingWindow(*building, true);
  } else if (entry.MissionUid.empty()) {
    // Matters for the meta events window, which can still be open here because IsAlreadyOpened
    // denies it; it is closed first and then opened anew.
    stack.CloseWindow(entry.Window, false);
    OpenWithDefaultInitialization(entry);
  } else {
    const Client::CoreLoop::CoreLoopData* data = RulesData();
    const Shared::Battle::Common::MissionsData* missions = data != nullptr ? data->MissionsData() : nullptr;
    const auto* mission = missions != nullptr ? missions->GetMission(entry.MissionUid) : nullptr;
    const PlayerInventory* inventory = RulesInventory();
    const Yal::StoryMissionsBuildingItemDescription* story =
        inventory != nullptr && inventory->StoryMissions != nullptr
            ? inventory->StoryMissions->storyMissionsBuildingItemDescription
            : nullptr;
    // The act is found through the mission's parent chapter. A gap anywhere on the way (data,
    // mission, chapter or story description) leaves it null and ends in the one log line below.
    const Yal::StoryAct* act = nullptr;
    if (mission != nullptr && mission->ParentChapter != nullptr && story != nullptr) {
      act = StoryMissionsBuildingExtensions::GetStoryActDescription(*story, mission->ParentChapter->Uid);
    }
    if (act == nullptr) {
      Shared::Log::e("WhereToFindItemExtensions.TryToOpen() no story act for mission '{0}'", entry.MissionUid);
    } else if (RequirementsExtensions::CheckWithAlert(&act->Requirements(), nullptr)) {
      stack.ShowWhereToFindEntry(Windows::CampaignMission, entry, true);
    }
  }
  // Reached after the building, window and mission paths, also when the mission could not be
  // opened.
  CloseWhereToFind();
}

void WhereToFindItemExtensions::OpenWithDefaultInitialization(const WhereToFindItem& entry) {
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  Client::Hooks::IStoreWindows& store = Client::Hooks::StoreWindows();
  Client::Hooks::IEventWindows& events = Client::Hooks::EventWindows();
  const uint8_t kind = entry.Type();
  switch (entry.Window) {
    case Windows::CharacterSelect:
    case Windows::Tasks:
    case Windows::CampaignMission:
    case Windows::DailyMissions:
      stack.OpenExclusive(entry.Window);
      break;
    case Windows::Bank:
      store.OpenBank(entry.TabId);
      break;
    case Windows::Equipment:
      stack.OpenExclusive(Windows::Equipment);
      stack.SelectTab(Windows::Equipment, entry.TabId);
      break;
    case Windows::MainAsyncPvp:
      stack.ShowWhereToFindEntry(Windows::MainAsyncPvp, entry, true);
      break;
    case Windows::MetaEvents:
      // Only an event entry names an event to select; another kind of entry just brings up the
      // window.
      if (const auto* atEvent = dynamic_cast<const Yal::WhereToFindItemAtEvent*>(&entry)) {
        events.SelectMetaEventByDescriptionId(atEvent->Event);
      } else {
        stack.OpenExclusive(Windows::MetaEvents);
      }
      break;
    case Windows::BankPopup:
      if (kind == WhereTypes::Shelf) {
        stack.ShowWhereToFindEntry(Windows::BankPopup, entry, true);
      } else {
        Shared::Log::e("WhereToFindItemExtensions.OpenWithDefaultInitialization() Unexpected whereToFindItem.Type={0}",
                       int32_t(kind));
      }
      break;
    // Two kinds of entry may lead here. A common one must name the aggregator building the player
    // has, an event one must point to an active event of the battle pass kind; otherwise nothing
    // opens. The checks stand here too because this method can be called without TryToOpen.
    case Windows::BuyBattlePass: {
      const PlayerInventory* inventory = RulesInventory();
      if (inventory == nullptr) break;
      if (kind == WhereTypes::Common) {
        const auto* aggregator = inventory->AggregatorMissionsBuildingItem;
        if (aggregator != nullptr && entry.BuildingDescriptionId && *entry.BuildingDescriptionId == aggregator->DescId)
          stack.ShowWhereToFindEntry(Windows::BuyBattlePass, entry, true);
      } else if (kind == WhereTypes::Event) {
        const Inventory::GameEventClientItem* event = EventOf(entry);
        if (event != nullptr && event->Active && event->ItemDescType() == BattlePassGameEventKind)
          stack.ShowWhereToFindEntry(Windows::BuyBattlePass, entry, true);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace ArvMeta
