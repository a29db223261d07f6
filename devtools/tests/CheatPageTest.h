#pragma once

// The fixture of the cheat menu's page tests over the sample content: the
// developers' configuration, the sample's meta data and missions, the
// test's own preferences and the window rig with the test's windows, the
// lobby's cheat menu shown with its body open. TearDown undoes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/config/YALGameConfig.h"
#include "client/app/core/CoreLoopData.h"
#include "client/ui/framework/ArvWindowSettings.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "devtools/tests/DevelopersConfig.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace DevtoolsTest {

class CheatPageTest : public ::testing::Test {
 protected:
  // `windows` adds the test's own windows.
  void ShowMenu(std::function<void(Client::UI::ArvWindowSettings&)> windows) {
    LoadDevelopersConfig(meta.App().Dir().Root());
    ASSERT_TRUE(meta.LoadSample());
    meta.Data().SetMissionsData(provider.TryLoadMissionData().Value);
    previousPrefs = Platform::Prefs::SetPreferences(&prefs);
    Testing::Ui::UiRig::Options o;
    o.windows = std::move(windows);
    ui = std::make_unique<Testing::Ui::UiRig>(o);
    w = Devtools::Cheats::LobbyCheatsWindow::ShowLobbyCheats();
    ASSERT_NE(w, nullptr);
    w->SetBodyVisible(true);
  }
  void TearDown() override {
    ui.reset();
    Platform::Prefs::SetPreferences(previousPrefs);
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
  }

  // Taps the entry of the shown page with that name.
  void Choose(const std::string& name) {
    const std::vector<std::string> names = w->EntryNames();
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        w->OnScrollItemClick(int32_t(i));
        return;
      }
    }
    ADD_FAILURE() << "no entry '" << name << "' on " << w->PathText();
  }
  // Types `text` into the page's input and submits it.
  void Submit(const std::string& text) {
    ASSERT_TRUE(w->InputVisible());
    w->inputField->SetValue(text);
    w->onSubmit->onClick();
  }

  Testing::LogCapture log;
  Testing::App::MetaRig meta;
  Shared::Battle::Trusted::Content::FolderResourcesProvider provider{std::filesystem::path(CLIENT_CONTENT_DIR)};
  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::IPreferences* previousPrefs = nullptr;
  std::unique_ptr<Testing::Ui::UiRig> ui;
  Devtools::Cheats::LobbyCheatsWindow* w = nullptr;
};

}  // namespace DevtoolsTest
