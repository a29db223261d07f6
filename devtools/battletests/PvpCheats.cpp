/*
 * Builds the lobby menu pages for test battles and sends the resulting request to the battle
 * service. The hero, map and power are kept in the preferences, so the pages, their captions and
 * the request share no other state. A submenu stores its pick under the matching key and pops
 * itself, and the parent's captions then read the new value. StartBattle reads hero and power back
 * at the moment of the request and checks them against the loaded game data. The event co-op entry
 * takes a separate way: it opens the hero selection window and leaves the stored choices alone.
 */
#include "devtools/battletests/PvpCheats.h"

#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BattleService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/EventPrecombatModes.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "core/NumberText.h"
#include "log/Log.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/CoopModels.h"
#include "platform/prefs/Preferences.h"

namespace Devtools::BattleTests {

namespace {

using Cheats::CheatElement;
using Cheats::CheatList;
using Cheats::LobbyCheatsWindow;

// The co-op event the hero selection is opened for.
constexpr int16_t COOP_EVENT_DESC_ID = 377;

Platform::Prefs::IPreferences& PvpPrefs() { return Platform::Prefs::Preferences(); }

// May be null, as may the data reached through it, so each caller tests every step and falls back
// to an empty result or a log line.
Client::CoreLoop::CoreLoopData* PvpData() { return Client::CoreLoop::CoreLoopData::Current(); }

CheatList PvpList() { return std::make_shared<std::vector<CheatElement>>(); }

// A fresh installation chooses the first map.
void PvpInitOnce() {
  // An empty string counts as "not chosen yet". Any other stored text is kept, even an id that is
  // not in MAPS(), so this can run before every read without undoing a choice.
  if (PvpPrefs().GetString(PvpCheats::MAP_ID_PREF, "").empty()) PvpPrefs().SetString(PvpCheats::MAP_ID_PREF, PvpCheats::MAPS().front());
}

// The typed bot count or power: a whole number, else nothing happens.
std::optional<int32_t> PvpWholeNumber(const std::string& text, const char* what) {
  int32_t value = 0;
  if (!Shared::Numeric::TryParseInt32(text, value)) {
    // The log names the field by `what`, since power and bot count share this parser. The empty
    // result makes the caller skip its action and keep the old value.
    Shared::Log::e("PvpCheats: {0} '{1}' is not a whole number", what, text);
    return std::nullopt;
  }
  return value;
}

// Finds the event item and the window before changing anything, so an early return leaves the
// cheat page visible and no co-op event registered.
void SearchEventCoop(LobbyCheatsWindow& w) {
  Client::CoreLoop::CoreLoopData* data = PvpData();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  const auto* item = inventory != nullptr ? inventory->TryGetFirstItem(COOP_EVENT_DESC_ID) : nullptr;
  // A dynamic_cast of a null pointer gives null, so this one test covers missing data, a missing
  // inventory, a missing item and an item of another type.
  if (dynamic_cast<const Shared::Meta::Common::CoopGameEventClientItem*>(item) == nullptr) {
    Shared::Log::e("Item is null");
    return;
  }
  Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance();
  auto* select = m != nullptr ? m->Get<Client::UI::CharacterSelectWindow>(Client::UI::WindowList::CharacterSelectWindow)
                              : nullptr;
  if (select == nullptr) {
    Shared::Log::e("PvpCheats: no hero selection window");
    return;
  }
  // The event's own battle search: the hero chosen there is sent to the
  // co-op match-maker of this event.
  Client::UI::EventPrecombatModes::RegisterCoop(item->ItemId);
  // The mode is set after the event's item id is registered and before the window opens, so the
  // window starts with both in place.
  select->InitWithMode(Client::UI::EventPrecombatModes::Coop);
  m->ProcessOpen(select);
  w.SetBodyVisible(false);
}

}  // namespace

// Built on the first call and alive until the program ends, so the returned reference may be kept.
// The order matters: front() is the default map, which also means the list must not be empty.
const std::vector<std::string>& PvpCheats::MAPS() {
  static const std::vector<std::string> maps{"e6c4e221-1eb1-4861-9572-69b7127540f1",
                                             "2456c962-102e-47ca-bb41-659fc0eec8b9",
                                             "2eb310bb-9d80-4f5c-80f5-05166d020272"};
  return maps;
}

// The preference holds a 32-bit number, and the narrowing keeps its low 16 bits. An id of -1 is
// stored as -1, becomes 65535 as uint16_t and comes back as -1. Without a stored value the id is
// 0.
int16_t PvpCheats::GetHeroID() { return static_cast<int16_t>(static_cast<uint16_t>(PvpPrefs().GetInt(HERO_ID_PREF, 0))); }
void PvpCheats::SetHeroID(int16_t value) { PvpPrefs().SetInt(HERO_ID_PREF, value); }
// Reading may also write: the default map is stored first, so an empty preference is replaced
// before it is returned.
std::string PvpCheats::GetMapID() {
  PvpInitOnce();
  return PvpPrefs().GetString(MAP_ID_PREF, "");
}
void PvpCheats::SetMapID(const std::string& value) { PvpPrefs().SetString(MAP_ID_PREF, value); }
int32_t PvpCheats::GetPower() { return PvpPrefs().GetInt(POWER_PREF, 0); }
void PvpCheats::SetPower(int32_t value) { PvpPrefs().SetInt(POWER_PREF, value); }

// Gives no name while the item descriptions are not loaded or when the stored id matches no hero.
// Callers turn that into empty text, so the page can be built at any time.
std::optional<std::string> PvpCheats::GetHeroName() {
  Client::CoreLoop::CoreLoopData* data = PvpData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db == nullptr) return std::nullopt;
  const Shared::CommonData::Yal::HeroItemDescription* hero = nullptr;
  if (!db->Heroes.TryGetValue(GetHeroID(), hero) || hero == nullptr) return std::nullopt;
  return hero->Name();
}

std::optional<std::string> PvpCheats::GetMapName() { return GetMapName(GetMapID()); }

// Looks the id up in the loaded missions. No data and an unknown id give the same empty result, so
// a caller cannot tell the two apart.
std::optional<std::string> PvpCheats::GetMapName(const std::string& mapId) {
  Client::CoreLoop::CoreLoopData* data = PvpData();
  const auto* missions = data != nullptr ? data->MissionsData() : nullptr;
  const auto* mission = missions != nullptr ? missions->GetMission(mapId) : nullptr;
  if (mission == nullptr) return std::nullopt;
  return mission->Name;
}

// Without mission data every map counts as missing, which makes StartBattle refuse to start a
// battle until the data is there.
bool PvpCheats::IsMapExists(const std::string& mapId) {
  Client::CoreLoop::CoreLoopData* data = PvpData();
  const auto* missions = data != nullptr ? data->MissionsData() : nullptr;
  return missions != nullptr && missions->GetMission(mapId) != nullptr;
}

// The window is captured by reference and must outlive the element. The page itself is built on
// the click, not when the entry is made.
CheatElement PvpCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("PvP Cheats", [&cheatWindow] { cheatWindow.PushNewCheats(GetMainList(cheatWindow), "PvP Cheats"); });
}

// Captions that show a choice are functions, not fixed strings, so each call reads the current
// preference. The actions hold the window by reference, as in Get.
CheatList PvpCheats::GetMainList(LobbyCheatsWindow& w) {
  PvpInitOnce();
  CheatList list = PvpList();
  list->push_back(CheatElement("Search Event Coop", [&w] { SearchEventCoop(w); }));
  list->push_back(CheatElement([] { return "Map [" + GetMapName().value_or("") + "]"; },
                               [&w] { w.PushNewCheats(GetMaps(w), "Map"); }));
  // With id 12 and no matching description the caption is "Hero [12]"; a known hero's name follows
  // the bracket directly.
  list->push_back(CheatElement([] { return "Hero [" + std::to_string(GetHeroID()) + "]" + GetHeroName().value_or(""); },
                               [&w] { w.PushNewCheats(GetHeroes(w), "Hero"); }));
  list->push_back(CheatElement([] { return "Power " + std::to_string(GetPower()); }, [&w] {
    w.ShowInputField(
        [&w](const std::string& text) {
          if (const auto power = PvpWholeNumber(text, "power")) {
            // Stored before the refresh, so the redrawn caption can show the new power. Text that
            // is not a whole number changes nothing.
            SetPower(*power);
            w.Refresh();
          }
        },
        "0", {});
  }));
  list->push_back(CheatElement("Start PvP", [&w] {
    w.ShowInputField(
        [](const std::string& text) {
          // PvP uses its own fixed mission, so the map picked on the page has no effect here.
          if (const auto bots = PvpWholeNumber(text, "bot count")) StartBattle(START_PVP_MISSION, false, true, *bots);
        },
        "0", {});
  }));
  list->push_back(CheatElement("Start Coop", [&w] {
    w.ShowInputField(
        [](const std::string& text) {
          // The map is read when the bot count is confirmed, not when the page was built.
          if (const auto bots = PvpWholeNumber(text, "bot count")) StartBattle(GetMapID(), true, true, *bots);
        },
        "0", {});
  }));
  // Joining passes startBattle as false, which skips the map check in StartBattle, and asks for no
  // bots.
  list->push_back(CheatElement("Join", [] { StartBattle(GetMapID(), false, false, 0); }));
  return list;
}

CheatList PvpCheats::GetMaps(LobbyCheatsWindow& w) {
  CheatList list = PvpList();
  for (const std::string& uid : MAPS()) {
    // The id is copied into the action because it has to outlast this loop. A map without a known
    // name gets an empty caption but can still be picked.
    list->push_back(CheatElement(GetMapName(uid).value_or(""), [&w, uid] {
      SetMapID(uid);
      w.PopOldCheats();
    }));
  }
  return list;
}

// Offers the heroes of the player's inventory rather than all described ones. Without an inventory
// the page is empty.
CheatList PvpCheats::GetHeroes(LobbyCheatsWindow& w) {
  CheatList list = PvpList();
  Client::CoreLoop::CoreLoopData* data = PvpData();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory == nullptr) return list;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero == nullptr) continue;
    // The id is copied out so that the action does not hold on to the hero object, which may be
    // gone by the time of the click.
    const int16_t descId = hero->DescId;
    const auto* d = hero->itemDescription;
    const std::string tag = d != nullptr ? d->GetTag().value_or("") : "";
    list->push_back(CheatElement("[" + std::to_string(descId) + "]" + tag, [&w, descId] {
      SetHeroID(descId);
      w.PopOldCheats();
    }));
  }
  return list;
}

// Validates first, then enqueues. The hero must be known in every case, while the map matters just
// when a battle is to be started; a joining request goes out with whatever map id is stored.
void PvpCheats::StartBattle(const std::string& missionId, bool coop, bool startBattle, int32_t botsCount) {
  const bool heroKnown = [] {
    Client::CoreLoop::CoreLoopData* data = PvpData();
    const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
    const Shared::CommonData::Yal::HeroItemDescription* hero = nullptr;
    return db != nullptr && db->Heroes.TryGetValue(GetHeroID(), hero) && hero != nullptr;
  }();
  if (!heroKnown || (startBattle && !IsMapExists(missionId))) {
    Client::UI::BasePopupWindow::ShowAlert("Start Battle Failed", "Check the settings and try again",
                                           Client::Hooks::Localize("button/ok"), {});
    Shared::Log::e("Invalid hero");
    return;
  }
  Client::CoreLoop::CoreLoopData* data = PvpData();
  ArvMeta::BattleService* battles = data != nullptr ? data->BattleService() : nullptr;
  // Serves both the missing service below and the match-maker's failure callback. It captures
  // nothing, so it stays valid after this function has returned.
  auto failed = [] { Shared::Log::e("EnqueueToMatchMaker failed"); };
  if (battles == nullptr) {
    failed();
    return;
  }
  // Hero and power come from the preferences here, while mission, bots and flags come from the
  // caller. The outcome arrives through the two callbacks, which do no more than log it.
  battles->EnqueueToMatchMaker(GetHeroID(), missionId, botsCount, startBattle, coop, GetPower(),
                               [] { Shared::Log::i("EnqueueToMatchMaker succeeded"); }, failed);
}

}  // namespace Devtools::BattleTests
