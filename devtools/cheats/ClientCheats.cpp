#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/battletests/BattleCheats.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "devtools/battletests/TransportTestSuite.h"
#include "devtools/cheats/CheatPages.h"
#include "log/Log.h"

namespace Devtools::Cheats {

namespace {

using Client::UI::ArvWindowManager;
using Client::UI::BasePopupWindow;
using Client::UI::HelperExtension;
using Client::UI::WindowList;

enum class Hide { No, Before, After };

// Opens a window of the catalogue; one without it logs and opens nothing.
bool OpenSample(const std::string& entry, int32_t windowId, bool exclusive) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr || m->settings().Find(windowId) == nullptr) {
    Shared::Log::e("Windows: '{0}' opens nothing: window {1} is not in the catalogue", entry, windowId);
    return false;
  }
  if (exclusive) return m->OpenExclusive<Client::UI::ArvBaseWindow>(windowId) != nullptr;
  return m->Open(windowId) != nullptr;
}

constexpr const char* kSomeLabel = "Some label. Some label. Some label. Some label. Some label.";
constexpr const char* kSomeText = "Some text some text some text some text some text some text some text";

struct WindowRow {
  const char* name;
  Hide hide;
  int32_t windowId;
  bool exclusive;
  void (*action)();
};

void AlertSample() {
  BasePopupWindow::ShowAlert("Some title", kSomeLabel, "Kk", [] { Shared::Log::d("ShowAlertWindow -> OnSubmit"); });
}

void DialogSample() {
  BasePopupWindow::ShowDialog("Some title", kSomeLabel, "Yes!", "Cancel",
                              [] { Shared::Log::d("ShowDialogWindow -> OnSubmit"); },
                              [] { Shared::Log::d("ShowDialogWindow -> OnCancel"); }, WindowList::DialogWindow);
}

void InputTwoSample() {
  BasePopupWindow::ShowInputDialog("Some title", kSomeText, HelperExtension::Localize("button/ok"),
                                   HelperExtension::Localize("button/close"), "Some inputted text here",
                                   [](const std::string& text) { Shared::Log::d("submit: [{0}]", text); },
                                   [] { Shared::Log::d("cancel"); }, 0);
}

// The page, in its order.
const std::vector<WindowRow>& Rows() {
  static const std::vector<WindowRow> rows = {
      {"Show Mail Window", Hide::No, 137, false, nullptr},
      {"Show AggregatorNewSeason", Hide::No, 132, false, nullptr},
      {"Show AggregatorScoreWindow", Hide::After, 128, false, nullptr},
      {"Show Second Runes Wndws", Hide::No, 134, false, nullptr},
      {"Show Runes Merge +", Hide::No, 135, false, nullptr},
      {"Show Runes Merge --", Hide::No, 135, false, nullptr},
      {"Show Box Rewarded Video", Hide::No, 101, false, nullptr},
      {"Show New League Up", Hide::No, 94, false, nullptr},
      {"Show New League Stay", Hide::No, 94, false, nullptr},
      {"Show New League Down", Hide::No, 94, false, nullptr},
      {"Show NewLeaderBoardPlace", Hide::Before, 95, false, nullptr},
      {"Show NewLeaderBoardPlace w/ Promo", Hide::Before, 95, false, nullptr},
      {"Show Rewards Window", Hide::Before, WindowList::RewardsWindow, false, nullptr},
      {"Show NewHero Grade", Hide::Before, 78, true, nullptr},
      {"Show Where To Find", Hide::Before, 67, false, nullptr},
      {"Show New Hero Window", Hide::Before, 38, true, nullptr},
      {"Show New Hero Skin Window", Hide::Before, 120, true, nullptr},
      {"Show New Weapon Window", Hide::Before, 37, true, nullptr},
      {"Show New Ship Window", Hide::Before, 57, true, nullptr},
      {"Show Fight", Hide::Before, 104, false, nullptr},
      {"Show Deconstruct Effect Window", Hide::No, 52, true, nullptr},
      {"Show Account Selection Window", Hide::No, 51, false, nullptr},
      {"Show Account LevelUp Window", Hide::Before, WindowList::AccountLevelUpWindow, false, nullptr},
      {"Show OpenContainer Window", Hide::Before, 49, false, nullptr},
      {"Show GenericOffer Window", Hide::Before, 74, false, nullptr},
      {"Show SelectOffer Window", Hide::Before, 73, false, nullptr},
      {"Show OfferWith 2 Items Window", Hide::Before, 79, false, nullptr},
      {"Show OfferWith 6 Items Window", Hide::Before, 72, false, nullptr},
      {"Show OfferWith 2 Items Window v2", Hide::Before, 145, false, nullptr},
      {"Show OfferWith 6 Items Window v2", Hide::Before, 144, false, nullptr},
      {"Show Win Window", Hide::Before, 18, false, nullptr},
      {"Show Defeat Window", Hide::Before, 18, false, nullptr},
      {"Show Input 1 Window", Hide::Before, WindowList::InputAlertWindow, false, nullptr},
      {"Show Input 2 Window", Hide::Before, WindowList::InputDialogWindow, false, &InputTwoSample},
      {"Show Input WithPrice Window", Hide::Before, 65, false, nullptr},
      {"Show Countdown Window", Hide::Before, 59, true, nullptr},
      {"Show Countdown After Pause", Hide::Before, 59, true, nullptr},
      {"Show HelpControl Window", Hide::Before, 61, true, nullptr},
      {"Show NewWave Window", Hide::Before, 64, true, nullptr},
      {"Show TutorComplete Window", Hide::Before, WindowList::TutorialComplete, false, nullptr},
      {"Show Alert Window", Hide::No, WindowList::AlertWindow, false, &AlertSample},
      {"Show Dialog Window", Hide::No, WindowList::DialogWindow, false, &DialogSample},
      {"Show Rewards Popup", Hide::No, 81, false, nullptr},
      {"Show Rewards Popup With Ads", Hide::No, 81, false, nullptr},
      {"Show Rewards Popup With Button", Hide::No, 81, false, nullptr},
      {"Show Equipment Window", Hide::No, 87, false, nullptr},
      {"Show Global Map Window", Hide::No, 97, false, nullptr},
      {"Show Debug Loading Sprites Window", Hide::No, 105, false, nullptr},
      {"Show Matchmaking", Hide::No, 112, false, nullptr},
  };
  return rows;
}

}  // namespace

void ClientCheats::HideCheats() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (auto* w = m->OpenExclusive<LobbyCheatsWindow>(WindowList::LobbyCheatsWindow)) w->SetBodyVisible(false);
}

CheatElement ClientCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Windows", [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Windows"); });
}

CheatList ClientCheats::GetElements(LobbyCheatsWindow&) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  for (const WindowRow& row : Rows()) {
    const WindowRow r = row;
    list->push_back(CheatElement([name = std::string(r.name)] { return name; }, [r] {
      ArvWindowManager* m = ArvWindowManager::Instance();
      if (m == nullptr || m->settings().Find(r.windowId) == nullptr) {
        OpenSample(r.name, r.windowId, r.exclusive);
        return;
      }
      if (r.hide == Hide::Before) HideCheats();
      if (r.action != nullptr) {
        r.action();
      } else {
        OpenSample(r.name, r.windowId, r.exclusive);
      }
      if (r.hide == Hide::After) HideCheats();
    }));
  }
  return list;
}

// ---- Game events

namespace {

CheatElement EventEntry(LobbyCheatsWindow& w, const std::string& name, const std::string& command) {
  return CheatElement(name, [&w, command] {
    w.ShowInputField(
        [&w, command](const std::string& typed) {
          ServerCheats::SendCheat(command + " " + typed);
          w.PopOldCheats();
        },
        "0", {});
  });
}

const Shared::CommonData::Yal::ItemsDescriptions* EventsDatabase() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

ArvMeta::PlayerInventory* EventsInventory() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

std::string TagOf(const Shared::CommonData::Yal::GameEventDescription* d) {
  return d != nullptr ? d->GetTag().value_or("") : std::string();
}

}  // namespace

CheatElement GameEventsCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Game Events", [&cheatWindow] { cheatWindow.PushNewCheats(GetMainList(cheatWindow), "Game Events"); });
}

CheatList GameEventsCheats::GetMainList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  list->push_back(CheatElement("Enable", [&w] { w.PushNewCheats(GetEnableList(w), "Enable"); }));
  list->push_back(CheatElement("Disable", [&w] { w.PushNewCheats(GetDisableList(w), "Disable"); }));
  list->push_back(CheatElement("Disable by Desc", [&w] { w.PushNewCheats(GetDisableByDescList(w), "Disable by Desc"); }));
  list->push_back(CheatElement("Hard Disable", [&w] { w.PushNewCheats(GetHardDisableList(w), "Hard Disable"); }));
  list->push_back(CheatElement("Coop", [&w] {
    auto coop = std::make_shared<std::vector<CheatElement>>();
    coop->push_back(CheatElement("Next day", [] { ServerCheats::SendCheat("coopnextday"); }));
    w.PushNewCheats(coop, "Coop");
  }));
  return list;
}

CheatList GameEventsCheats::GetEnableList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  if (const auto* db = EventsDatabase()) {
    for (const auto& [id, d] : db->GameEvents) list->push_back(EventEntry(w, TagOf(d), "enablegameevent " + std::to_string(id)));
  }
  return list;
}

CheatList GameEventsCheats::GetDisableByDescList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  if (const auto* db = EventsDatabase()) {
    for (const auto& [id, d] : db->GameEvents) list->push_back(EventEntry(w, TagOf(d), "disablegameevent " + std::to_string(id)));
  }
  return list;
}

CheatList GameEventsCheats::GetDisableList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  if (ArvMeta::PlayerInventory* inventory = EventsInventory()) {
    for (const auto& [id, e] : inventory->GameEvents) {
      if (e == nullptr) continue;
      list->push_back(EventEntry(w, TagOf(e->gameEventDescription), "disablegameevent " + std::to_string(e->DescId)));
    }
  }
  return list;
}

CheatList GameEventsCheats::GetHardDisableList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  if (ArvMeta::PlayerInventory* inventory = EventsInventory()) {
    for (const auto& [id, e] : inventory->GameEvents) {
      if (e == nullptr) continue;
      list->push_back(EventEntry(w, TagOf(e->gameEventDescription), "harddisablegameevent " + id.ToString()));
    }
  }
  return list;
}

// ---- the root rows

void CheatPages::Register() {
  static const bool once = [] {
    CheatRoots::Register("Meta cheats", &ServerCheats::Get);
    CheatRoots::Register("Battle cheats", &BattleTests::BattleCheats::Get);
    CheatRoots::Register("Precombat", &BattleTests::PrecombatCheats::Get);
    CheatRoots::Register("Battle settings", &BattleTests::BattleSettingsCheats::Get);
    CheatRoots::Register("Windows", &ClientCheats::Get);
    CheatRoots::Register("Inventory", &InventoryListCheats::Get);
    CheatRoots::Register("Project config cheats", &ProjectConfigCheats::Get);
    CheatRoots::Register("Account cheats", &AccountCheats::Get);
    CheatRoots::Register("Lang", &LangsCheats::Get);
    CheatRoots::Register("Login params", &AuthCheats::Get);
    CheatRoots::Register("Clear All", &ClearAllCheats::Get);
    CheatRoots::Register("Transport testing suite", &BattleTests::TransportTestSuiteCheats::Get);
    return true;
  }();
  (void)once;
}

}  // namespace Devtools::Cheats
