// A run without the bundles: the windows' texts come from the compiled
// content's language source, and their images are the layouts' shape
// sprites, asked of no resource system.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/view/HudOverlay.h"
#include "client/app/hooks/Texts.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UITime.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/TreePaths.h"

namespace {

using App::View::ContentTexts;

std::vector<std::string> Errors(const Testing::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.Lines()) {
    if (line.Severity == "ERROR") out.push_back(line.Text);
  }
  return out;
}

void WriteSource(const Testing::TempFolder& folder, const std::string& text) {
  std::filesystem::create_directories(folder.Root() / "Localization");
  std::ofstream(folder.Root() / "Localization" / "en.json", std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(ContentTexts, TheContentsLanguageSourceLocalizesWhileItLives) {
  struct Case {
    const char* name;
    const char* source;  // none: no file
    bool loaded;
    const char* fault;   // a part of Fault()
    const char* start;   // what "window/stage_start_label" shows
  };
  const std::vector<Case> cases{
      {"a source of one language", R"({"language":"English","code":"en","terms":{"window/stage_start_label":"Go"}})",
       true, "", "Go"},
      {"a source of two, the code's chosen",
       R"({"languages":[{"name":"German","code":"de","terms":{"window/stage_start_label":"Los"}},)"
       R"({"name":"English","code":"en","terms":{"window/stage_start_label":"Off you go"}}]})",
       true, "", "Off you go"},
      {"no file", nullptr, false, "", "!&?[window/stage_start_label]?&!"},
      {"a file that is no source", "{\"language\":", false, "do not read", "!&?[window/stage_start_label]?&!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::TempFolder folder("view-texts");
    if (c.source != nullptr) WriteSource(folder, c.source);
    {
      const ContentTexts texts(folder.Root().string());
      EXPECT_EQ(texts.Loaded(), c.loaded);
      if (*c.fault == '\0') {
        EXPECT_EQ(texts.Fault(), "");
      } else {
        EXPECT_NE(texts.Fault().find(c.fault), std::string::npos) << texts.Fault();
      }
      EXPECT_EQ(Client::Hooks::Localize("window/stage_start_label"), c.start);
      // A term the source lacks shows untranslated.
      EXPECT_EQ(Client::Hooks::Localize("window/none"), "!&?[window/none]?&!");
    }
    EXPECT_EQ(Client::Hooks::Localize("window/stage_start_label"), "!&?[window/stage_start_label]?&!");
  }
}

// The sample's compiled content says what the battle's announcement shows.
TEST(ContentTexts, TheSampleContentHasTheBattlesStartLabel) {
  const ContentTexts texts(CLIENT_CONTENT_BUILD_DIR);
  ASSERT_TRUE(texts.Loaded()) << texts.Fault();
  EXPECT_EQ(Client::Hooks::Localize("window/stage_start_label"), "Start!");
  EXPECT_EQ(Client::Hooks::Localize("window/stage_with_number"), "Stage {0}");
}

TEST(HudScreen, TheWindowsImagesAreTheLayoutsShapesAndNoResourceSystemIsAsked) {
  Testing::LogCapture log;
  App::View::HudScreen screen(640, 360);
  Client::UI::ArvWindowResourceHelper* helper = Client::UI::ArvWindowResourceHelper::Instance();
  ASSERT_NE(helper, nullptr);
  Client::UI::UIElement dot("dot");
  Client::UI::UIElement icon("icon");
  helper->LoadSprite(dot, "UI/dot");
  helper->LoadSprite(icon, "Icons/Items/Currency/hard");
  for (int i = 0; i < 3; ++i) Client::UI::UITime::Frame(0.02f);
  ASSERT_NE(dot.spriteAsset, nullptr);
  EXPECT_EQ(dot.spriteAsset->name(), "UI/dot");
  // Not a shape of the layouts: without bundles it stays unloaded.
  EXPECT_EQ(icon.spriteAsset, nullptr);
  EXPECT_EQ(helper->QueueSize(), 0u);
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
}
