/*
 * Builds the callbacks through which the heroes screen shows, starts and remembers a battle for
 * three kinds of event. The callbacks capture ids and indexes by value and look the event or
 * building up again on each call, so they hold no pointer into an inventory that may have changed
 * since registration. A target that is gone yields empty texts and zero power. Each mode reads and
 * writes its own remembered hero.
 */
#include "client/ui/events/EventPrecombatModes.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/HalloweenGameEventExtensions.h"
#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/CoopWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/models/CoopModels.h"
#include "meta/models/HalloweenModels.h"

namespace Client::UI {

namespace {

ArvMeta::PlayerInventory* ModesInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null when there is no inventory, when the id is not held, or when the held event is of another
// type than T. TryGet gives a pointer to the stored pointer, hence the two steps before the cast.
template <class T>
const T* HeldEvent(ArvMeta::ItemID eventId) {
  const ArvMeta::PlayerInventory* inventory = ModesInventory();
  if (inventory == nullptr) return nullptr;
  const auto* const* held = inventory->GameEvents.TryGet(eventId);
  return held != nullptr ? dynamic_cast<const T*>(*held) : nullptr;
}

void CloseHeroes() { Client::Hooks::WindowStack().CloseWindow(WindowList::CharacterSelectWindow, false); }

// Any missing link, from the core loop data to the mission itself, gives an empty name, so callers
// need no check of their own.
std::string ModeMissionName(const std::string& missionUid) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* missions = data != nullptr ? data->MissionsData() : nullptr;
  const auto* mission = missions != nullptr ? missions->GetMission(missionUid) : nullptr;
  return mission != nullptr ? HelperExtension::Localize(mission->DisplayName) : std::string();
}

// The inventory has a single field for this building, so the id is compared: a mode bound to
// another building gets null instead of the wrong building's missions.
const ArvMeta::Inventory::AggregatorMissionsBuildingClientItem* ModeBuilding(ArvMeta::ItemID buildingId) {
  const ArvMeta::PlayerInventory* inventory = ModesInventory();
  const auto* building = inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
  return building != nullptr && building->ItemId == buildingId ? building : nullptr;
}

}  // namespace

// Only the event id is bound here; the current map is found each time the mission info is asked
// for.
void EventPrecombatModes::RegisterCoop(ArvMeta::ItemID eventId) {
  using CoopItem = Shared::Meta::Common::CoopGameEventClientItem;
  PrecombatMode mode;
  mode.missionInfo = [eventId] {
    PrecombatMode::MissionInfo info{HelperExtension::Localize("button/coop_mode"), std::string()};
    const CoopItem* event = HeldEvent<CoopItem>(eventId);
    const auto* description = event != nullptr ? event->coopGameEventDescription : nullptr;
    if (description == nullptr) return info;
    // Only the first map marked Current counts. The loop stops there even if that map has no
    // description, and the mission name then stays empty.
    for (const auto& map : event->Maps) {
      if (map.State != CoopItem::Map::MapState::Current) continue;
      const auto* mapDescription = ArvMeta::GameEventsMarks::GetMapDescription(*description, map);
      if (mapDescription != nullptr) info.missionName = HelperExtension::Localize(mapDescription->Name);
      break;
    }
    return info;
  };
  mode.recommendedPower = [] { return 0.0f; };
  // Asks the server for a battle and leaves the heroes screen open until an answer comes; both the
  // success and the failure handler close it.
  mode.start = [eventId](const ArvMeta::Inventory::HeroItem& hero) {
    ArvMeta::PlayerInventory* inventory = ModesInventory();
    auto* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
    // Checked at the start and not at registration, since the event may have left the inventory
    // while the player was choosing a hero.
    if (inventory == nullptr || missions == nullptr ||
        !ArvMeta::GameEventsExtensions::HasEvent(inventory->GameEvents, eventId)) {
      CloseHeroes();
      return;
    }
    using Response = Shared::Meta::Common::FindCoopBattleRequest::Response;
    missions->FindCoopBattle(
        hero.ItemId, eventId,
        [eventId](NewProtocol::IRequestSuccess<Response>& success) {
          const Response* reply = success.Response();
          // A delivered reply may still carry a refusal. Anything but Success opens no search
          // window and is logged, with -1 standing for a reply without a body.
          if (reply != nullptr && reply->ResultCode == Response::Result::Success) {
            // The search window waits for this event's outcome.
            ArvWindowManager* m = ArvWindowManager::Instance();
            auto* search = m != nullptr ? m->OpenExclusive<SyncPveMatchmakingSearchWindow>(
                                              WindowList::SyncPveMatchmakingSearchWindow)
                                        : nullptr;
            // The typed window needs the event id, which Init hands over after opening. If the
            // manager gives no such window, the window stack's hook is asked by id alone.
            if (search != nullptr) {
              search->Init(eventId);
            } else {
              Client::Hooks::WindowStack().OpenExclusive(WindowList::SyncPveMatchmakingSearchWindow);
            }
          } else {
            Shared::Log::e("MissionsSubService.FindCoopBattle() r.Response.ResultCode={0}",
                           reply != nullptr ? int32_t(reply->ResultCode) : -1);
          }
          // Reached for an accepted and a refused search alike, and after the search window has
          // been asked for.
          CloseHeroes();
        },
        [] { CloseHeroes(); });
  };
  mode.remembered = [](const ArvMeta::LastSelectedHeroesItemsIds& r) { return r.GetHeroItemIdForCoop(); };
  mode.remember = [](ArvMeta::LastSelectedHeroesItemsIds& r, ArvMeta::ItemID id) { r.SetHeroItemIdForCoop(id); };
  PrecombatModes::Register(Coop, std::move(mode));
}

void EventPrecombatModes::RegisterHalloween(ArvMeta::ItemID eventId, int32_t dayIndex) {
  using Event = Shared::Meta::Common::HalloweenGameEventClientItem;
  PrecombatMode mode;
  // Both texts start empty and are filled separately, so a day without a description still shows
  // the event's name as the battle mode.
  mode.missionInfo = [eventId, dayIndex] {
    PrecombatMode::MissionInfo info;
    const Event* event = HeldEvent<Event>(eventId);
    const auto* description = event != nullptr ? event->halloweenGameEventDescription : nullptr;
    if (description == nullptr) return info;
    const auto* typed = description->TypedData;
    if (typed != nullptr && typed->Visual != nullptr) info.battleMode = HelperExtension::Localize(typed->Visual->Name);
    const auto* missions = typed != nullptr ? typed->Missions.get() : nullptr;
    // The day index comes from the opener, so it is checked against the described days before use;
    // a negative one must be caught before the cast to size_t, which would make it huge.
    if (missions != nullptr && dayIndex >= 0 && size_t(dayIndex) < missions->Days.size() &&
        missions->Days[size_t(dayIndex)] != nullptr) {
      info.missionName = HelperExtension::Localize(missions->Days[size_t(dayIndex)]->Name);
    }
    return info;
  };
  // The power is that of the day's next map, so it is worked out on each call and can change as
  // maps are completed. An inactive event or a day without a next map gives 0.
  mode.recommendedPower = [eventId, dayIndex] {
    const Event* event = HeldEvent<Event>(eventId);
    if (event == nullptr || !event->Active) return 0.0f;
    const auto* map = ArvMeta::HalloweenGameEventExtensions::GetNextMap(*event, dayIndex);
    return map != nullptr ? float(map->MissionPower) : 0.0f;
  };
  // The event must still be held and active. Otherwise the heroes screen is closed and no mission
  // is started; when all is in place, HalloweenStartMission takes over with the hero, the event
  // and the day.
  mode.start = [eventId, dayIndex](const ArvMeta::Inventory::HeroItem& hero) {
    const Event* event = HeldEvent<Event>(eventId);
    ArvMeta::PlayerInventory* inventory = ModesInventory();
    auto* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
    if (event == nullptr || !event->Active || missions == nullptr) {
      CloseHeroes();
      return;
    }
    missions->HalloweenStartMission(hero, *event, dayIndex);
  };
  mode.remembered = [](const ArvMeta::LastSelectedHeroesItemsIds& r) { return r.GetHeroItemIdForHalloween(); };
  mode.remember = [](ArvMeta::LastSelectedHeroesItemsIds& r, ArvMeta::ItemID id) { r.SetHeroItemIdForHalloween(id); };
  PrecombatModes::Register(Halloween, std::move(mode));
}

// The building and the map point are bound together; mission name, required power and start all go
// through the same building check, so they agree on the target.
void EventPrecombatModes::RegisterAggregator(ArvMeta::ItemID buildingId, int32_t mapPointIndex) {
  using Rules = ArvMeta::AggregatorItemExtensions;
  PrecombatMode mode;
  mode.missionInfo = [buildingId, mapPointIndex] {
    PrecombatMode::MissionInfo info{HelperExtension::Localize("button/aggregator_mode"), std::string()};
    if (const auto* building = ModeBuilding(buildingId)) info.missionName = ModeMissionName(Rules::GetMissionUid(*building, mapPointIndex));
    return info;
  };
  mode.recommendedPower = [buildingId, mapPointIndex] {
    const auto* building = ModeBuilding(buildingId);
    return building != nullptr ? float(Rules::GetRequiredPower(*building, mapPointIndex)) : 0.0f;
  };
  // The start rules get the hero's id, not the hero item, and run only while the inventory still
  // has this building.
  mode.start = [buildingId, mapPointIndex](const ArvMeta::Inventory::HeroItem& hero) {
    if (const auto* building = ModeBuilding(buildingId)) Rules::TryStartMission(*building, mapPointIndex, hero.ItemId);
  };
  mode.remembered = [](const ArvMeta::LastSelectedHeroesItemsIds& r) { return r.GetHeroItemIdForAggregator(); };
  mode.remember = [](ArvMeta::LastSelectedHeroesItemsIds& r, ArvMeta::ItemID id) { r.SetHeroItemIdForAggregator(id); };
  PrecombatModes::Register(Aggregator, std::move(mode));
}

// Takes back all three names, whichever of them were registered.
void EventPrecombatModes::UnregisterAll() {
  PrecombatModes::Unregister(Coop);
  PrecombatModes::Unregister(Halloween);
  PrecombatModes::Unregister(Aggregator);
}

}  // namespace Client::UI
