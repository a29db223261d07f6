/*
 * Builds the developer cheat pages for login, project config, language, full wipe and account
 * actions. Each page's Get returns a single menu entry; clicking it makes GetElements build a
 * fresh list, which is pushed onto the cheat window. A label given as plain text is therefore
 * fixed when its list is built, while a label given as a function can follow later changes. Many
 * of the actions hold the window by reference, so it must outlive the entries. The actions work on
 * shared state: the stored preferences, the global game config and the current player data, which
 * may be absent.
 */
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/localization/LocalizationController.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/cheats/CheatPages.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/prefs/Preferences.h"

namespace Devtools::Cheats {

namespace {

CheatList NewList() { return std::make_shared<std::vector<CheatElement>>(); }

const char* OnOff(bool on) { return on ? "On" : "Off"; }

// A stored setting flips between 1 and anything else.
CheatElement StoredToggle(LobbyCheatsWindow& w, const std::string& label, const Client::PrefsValueBool& setting) {
  // Key and default are copied out because both lambdas run long after this call and must not
  // depend on the setting object.
  const std::string key = setting.Key();
  const int32_t def = setting.defaultValue ? 1 : 0;
  return CheatElement(
      [label, key, def] {
        // Only a stored 1 counts as on. With a default of true and nothing stored, the label reads
        // "On" and the first click writes 0; a stored 2 reads "Off" and the next click writes 1.
        return label + "(" + OnOff(Platform::Prefs::Preferences().GetInt(key, def) == 1) + ")";
      },
      [&w, key, def] {
        const int32_t now = Platform::Prefs::Preferences().GetInt(key, def);
        Platform::Prefs::Preferences().SetInt(key, now != 1 ? 1 : 0);
        // Refresh follows the write, so labels evaluated by it see the new value.
        w.Refresh();
      });
}

}  // namespace

// ---- Login params

CheatElement AuthCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Login params", [&cheatWindow] {
    cheatWindow.PushNewCheats(GetElements(cheatWindow), "Login params");
  });
}

CheatList AuthCheats::GetElements(LobbyCheatsWindow& w) {
  CheatList list = NewList();
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  // The id shown is 0 when no player data is loaded. It is read once, while the list is built, so
  // the label keeps that id until the page is opened again.
  const int64_t id = data != nullptr && data->PlayerData != nullptr ? data->PlayerData->PlayerID() : 0;
  list->push_back(CheatElement("Login by id(" + std::to_string(id) + ")", [&w] {
    w.ShowInputField(
        [&w](const std::string& text) {
          int64_t playerId = 0;
          auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), playerId);
          // The whole text has to be one number that fits int64_t: "42" passes, while "42a", "
          // 42", an empty text and an overflowing number are logged and dropped. A minus sign is
          // accepted. Returning here leaves the window body as it was.
          if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
            Shared::Log::e("Login by id: '{0}' is not a player id", text);
            return;
          }
          w.SetBodyVisible(false);
          if (w.reloginCallback()) w.reloginCallback()(playerId, text);
        },
        "", {});
  }));
  list->push_back(CheatElement("Create by save", [&w] {
    w.ShowInputField(
        [&w](const std::string& text) {
          w.SetBodyVisible(false);
          // The text is handed on unparsed, even when empty, with 0 in the place where the login
          // entry passes its parsed id.
          if (w.createBySaveCallback()) w.createBySaveCallback()(0, text);
        },
        "", {});
  }));
  return list;
}

// ---- Project config cheats

CheatElement ProjectConfigCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Project config cheats", [&cheatWindow] {
    cheatWindow.PushNewCheats(GetElements(cheatWindow), "Project config cheats");
  });
}

std::string ProjectConfigCheats::PrintConfig() { return Client::YALGameConfig::Data().ToJson(); }

CheatList ProjectConfigCheats::GetElements(LobbyCheatsWindow& w) {
  CheatList list = NewList();
  Client::YALGameConfig& config = Client::YALGameConfig::Data();
  list->push_back(StoredToggle(w, "Skip tutorial", config.skipTutorial));
  list->push_back(CheatElement([] { return std::string("Offline mode(") + OnOff(Client::YALGameConfig::Data().offlineMode) + ")"; },
                               [&w] {
                                 // This flips the field on the shared config object, unlike its
                                 // neighbours, which go through the preferences by key.
                                 Client::YALGameConfig::Data().offlineMode = !Client::YALGameConfig::Data().offlineMode;
                                 w.Refresh();
                               }));
  list->push_back(StoredToggle(w, "Dynamic Joystick", config.dynamicJoystick));
  list->push_back(StoredToggle(w, "Always Ask About Hard", config.alwaysAskAboutHardCurrency));
  list->push_back(StoredToggle(w, "Use Joystick Input", config.useJoystickInput));
  // The JSON is built at click time, so it reflects earlier toggles. It is passed as an argument
  // rather than as the format, which keeps its own braces from being read as placeholders.
  list->push_back(CheatElement("Print config", [] { Shared::Log::d("{0}", PrintConfig()); }));
  return list;
}

// ---- languages

CheatElement LangsCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement([] { return "Lang (" + Client::Localization::LocalizationController::CurrentLanguage() + ")"; },
                      [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Langs"); });
}

CheatList LangsCheats::GetElements(LobbyCheatsWindow&) {
  CheatList list = NewList();
  for (const std::string& language : Client::Localization::LocalizationController::GetAllLanguages()) {
    // The language is captured by value, since the loop reference is gone by the time the entry is
    // clicked.
    list->push_back(CheatElement(language, [language] {
      Client::Localization::LocalizationController::SetCurrentLanguage(language);
    }));
  }
  return list;
}

// ---- Clear All

CheatElement ClearAllCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Clear All", [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Clear All"); });
}

CheatList ClearAllCheats::GetElements(LobbyCheatsWindow& w) {
  CheatList list = NewList();
  // The inner lambda refers to the window itself, not to this local helper, so the entries stay
  // valid after the function returns.
  auto no = [&w] { return CheatElement("No", [&w] { w.PopOldCheats(); }); };
  list->push_back(no());
  list->push_back(no());
  // The wipe sits between two "No" entries on either side, so a stray click near it just goes back
  // a page.
  list->push_back(CheatElement("Clear All!!!1", [] { ClearAll(); }));
  list->push_back(no());
  list->push_back(no());
  return list;
}

// Wipes the player's local data if there is any, then the stored preferences, and reloads the
// config after the deletion. Quitting comes last, because the earlier steps must have run before
// the application goes down.
void ClearAllCheats::ClearAll() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data != nullptr && data->PlayerData != nullptr) data->PlayerData->WipeLocalData();
  Client::YALGameConfig::DeletePlayerPrefs();
  Client::YALGameConfig::LoadConfig({}, false);
  Client::Hooks::QuitApplication("Clear All");
}

void ClearAllCheats::ReturnBack(LobbyCheatsWindow& cheatWindow) { cheatWindow.PopOldCheats(); }

// ---- Account cheats

CheatElement AccountCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Account cheats", [&cheatWindow] {
    cheatWindow.PushNewCheats(GetElements(cheatWindow), "Account cheats");
  });
}

CheatList AccountCheats::GetElements(LobbyCheatsWindow&) {
  CheatList list = NewList();
  list->push_back(CheatElement(
      [] { return std::string("Rate Us! Native=") + (Client::Hooks::RateUs().IsRateUsSupported() ? "True" : "False"); },
      [] { Client::Hooks::RateUs().ShowRateUsPopup(); }));
  list->push_back(CheatElement([] { return std::string("Clear Auth data"); }, [] { TryClearAuthData(); }));
  list->push_back(CheatElement("Print httpReferrer", [] { Shared::Log::d("{0}", httpReferrer); }));
  return list;
}

// Nothing is cleared here; ClearAuthData runs only from the "Yes!" callback, and the cancel
// callback is empty.
void AccountCheats::TryClearAuthData() {
  Client::UI::BasePopupWindow::ShowDialog("Removing Auth data!", "Removing Auth data! Are you sure?", "Yes!", "Cancel",
                                          [] { ClearAuthData(); }, {}, Client::UI::WindowList::DialogWindow);
}

// Replaces the player info with a blank one and saves it, in that order, so that the blank info is
// what gets stored. Without player data only the alert appears. The alert's button calls this
// function again, so each "Got it!" repeats the clearing and raises the alert anew.
void AccountCheats::ClearAuthData() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data != nullptr && data->PlayerData != nullptr) {
    data->PlayerData->ChangePlayerInfo(Client::Auth::PlayerInfo{});
    data->PlayerData->Save();
  }
  // The alert cannot be left: the game has to be restarted by hand.
  Client::UI::BasePopupWindow::ShowAlert("Need to restart!", "Now, you need to restart the game manually.", "Got it!",
                                         [] { ClearAuthData(); });
}

}  // namespace Devtools::Cheats
