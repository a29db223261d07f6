// A run without the bundles: the windows' texts come from the compiled
// content's language source, and their images are the layouts' shape
// sprites, asked of no resource system.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/view/ContentTexts.h"
#include "app/view/HudScreen.h"
#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/WindowList.h"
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

void WriteSource(const Testing::TempFolder& folder, const std::string& code, const std::string& text) {
  std::filesystem::create_directories(folder.Root() / "Localization");
  std::ofstream(folder.Root() / "Localization" / (code + ".json"), std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> Warnings(const Testing::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.Lines()) {
    if (line.Severity == "WARN") out.push_back(line.Text);
  }
  return out;
}

constexpr const char* ENGLISH = R"({"language":"English","code":"en","terms":{"window/stage_start_label":"Off you go",
  "window/heroes":{"one":"{0} hero","other":"{0} heroes"}}})";
constexpr const char* GERMAN = R"({"language":"German","code":"de","number":{"group":".","decimal":","},
  "terms":{"window/stage_start_label":"Los","window/heroes":{"one":"{0} Held","other":"{0} Helden"}}})";

}  // namespace

TEST(ContentTexts, TheContentsLanguageSourcesLocalizeWhileTheyLive) {
  struct Case {
    const char* name;
    const char* english;  // none: no file
    const char* german;
    const char* language;
    bool loaded;
    const char* fault;  // a part of Fault()
    const char* start;  // what "window/stage_start_label" shows
  };
  const std::vector<Case> cases{
      {"English asked", ENGLISH, GERMAN, "English", true, "", "Off you go"},
      {"German asked", ENGLISH, GERMAN, "German", true, "", "Los"},
      {"a language the sources lack gives English", ENGLISH, GERMAN, "Klingon", true, "", "Off you go"},
      {"no files", nullptr, nullptr, "English", false, "", "!&?[window/stage_start_label]?&!"},
      {"a file that is no source is left out", "{\"language\":", GERMAN, "English", true, "do not read", "Los"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::TempFolder folder("view-texts");
    if (c.english != nullptr) WriteSource(folder, "en", c.english);
    if (c.german != nullptr) WriteSource(folder, "de", c.german);
    {
      const ContentTexts texts(folder.Root().string(), c.language);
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

// The settings window's switch: the other language shows at once, the
// screens hear of it, counted texts and numbers follow its rules, and a
// missing term is told once per language.
TEST(ContentTexts, TheLanguageSwitchesLiveAndAMissingTermIsToldOnce) {
  Testing::TempFolder folder("view-texts");
  WriteSource(folder, "en", ENGLISH);
  WriteSource(folder, "de", GERMAN);
  Testing::LogCapture log;
  const ContentTexts texts(folder.Root().string(), "English");
  int32_t heard = 0;
  const auto subscription = Client::Hooks::LanguageChanged().Add([&heard] { ++heard; });
  EXPECT_EQ(Client::Hooks::LocalizeCount("window/heroes", 1), "1 hero");
  EXPECT_EQ(Client::Hooks::LocalizeCount("window/heroes", 12500), "12,500 heroes");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Client::Hooks::Localize("window/none"), "!&?[window/none]?&!");

  Client::Localization::LocalizationController::SetCurrentLanguage("German");
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(Client::Hooks::Localize("window/stage_start_label"), "Los");
  EXPECT_EQ(Client::Hooks::LocalizeCount("window/heroes", 1), "1 Held");
  EXPECT_EQ(Client::Hooks::LocalizeCount("window/heroes", -12500), "-12.500 Helden");
  EXPECT_EQ(Client::Hooks::FormatNumber(1234567), "1.234.567");
  EXPECT_EQ(Client::Hooks::Localize("window/none"), "!&?[window/none]?&!");
  // Again the same language: nothing to do.
  Client::Localization::LocalizationController::SetCurrentLanguage("German");
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(Warnings(log), (std::vector<std::string>{"Localization: the term 'window/none' has no text in English",
                                                     "Localization: the term 'window/none' has no text in German"}));
  Client::Hooks::LanguageChanged().Remove(subscription);
  Client::Localization::LocalizationController::SetCurrentLanguage("English");
}

// The sample's compiled content says what the battle's windows show, in
// both languages.
TEST(ContentTexts, TheSampleContentHasTheBattlesTexts) {
  {
    const ContentTexts texts(CLIENT_CONTENT_BUILD_DIR, "English");
    ASSERT_TRUE(texts.Loaded()) << texts.Fault();
    EXPECT_EQ(Client::Hooks::Localize("window/stage_start_label"), "Start!");
    EXPECT_EQ(Client::Hooks::Localize("window/stage_with_number"), "Stage {0}");
    EXPECT_EQ(Client::Hooks::Localize("window/mission_progress"), "Quests");
  }
  const ContentTexts texts(CLIENT_CONTENT_BUILD_DIR, "German");
  EXPECT_EQ(Client::Hooks::Localize("window/stage_start_label"), "Los!");
  EXPECT_EQ(Client::Hooks::Localize("quest.break_the_tyrant.progress"), "Besiege den Sumpftyrannen: {0}/{1}");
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
  // The dot shows the layouts' shape: the screen's own sprite of that name,
  // or, once the layouts are loaded (an earlier test in this process), drawn
  // by its name with no load at all.
  const bool byAsset = dot.spriteAsset != nullptr && dot.spriteAsset->name() == "UI/dot";
  const bool byName = dot.sprite == "UI/dot" && dot.enabledGraphic;
  EXPECT_TRUE(byAsset || byName) << "sprite '" << dot.sprite << "'";
  // Not a shape of the layouts: without bundles it stays unloaded.
  EXPECT_EQ(icon.spriteAsset, nullptr);
  EXPECT_EQ(helper->QueueSize(), 0u);
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
}

// Over the compiled content the atlas's icons load too (the canvas draws
// them from its page).
TEST(HudScreen, OverTheCompiledContentTheAtlasIconsLoad) {
  Testing::LogCapture log;
  App::View::HudScreen screen(640, 360, CLIENT_CONTENT_BUILD_DIR);
  EXPECT_EQ(screen.AtlasFault(), "");
  Client::UI::ArvWindowResourceHelper* helper = Client::UI::ArvWindowResourceHelper::Instance();
  ASSERT_NE(helper, nullptr);
  Client::UI::UIElement icon("icon");
  helper->LoadSprite(icon, "Icons/Items/Currency/hard");
  for (int i = 0; i < 3; ++i) Client::UI::UITime::Frame(0.02f);
  ASSERT_NE(icon.spriteAsset, nullptr);
  EXPECT_EQ(icon.sprite, "Icons/Items/Currency/hard");
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
}

namespace view_texts_result {

// The result window of a won battle, over the screen of a run without the
// bundles and the sample content's texts: words in every label, no key.
TEST(ContentTexts, TheResultWindowShowsWordsInEitherLanguage) {
  struct Case {
    const char* language;
    const char* title;
    const char* quest;
  };
  for (const Case& c : {Case{"English", "Quests", "Defeat the bog tyrant: 1/1"},
                        Case{"German", "Aufgaben", "Besiege den Sumpftyrannen: 1/1"}}) {
    SCOPED_TRACE(c.language);
    Testing::LogCapture log;
    const ContentTexts texts(CLIENT_CONTENT_BUILD_DIR, c.language);
    App::View::HudScreen screen(1280, 720, CLIENT_CONTENT_BUILD_DIR);
    Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance();
    ASSERT_NE(m, nullptr);
    auto* w = m->Open<Client::Battle::View::AfterBattleWindow>(Client::UI::WindowList::AfterBattleWindow);
    ASSERT_NE(w, nullptr);
    Shared::Battle::Trusted::QuestInfo quest;
    quest.ProgressInfo = "quest.break_the_tyrant.progress";
    quest.State = Shared::Battle::Trusted::PVEQuestState::Done;
    quest.CurrValue = 1;
    quest.MaxValue = 1;
    const std::vector<Shared::Battle::Trusted::QuestInfo> quests{quest};
    w->Initialize(&quests, Shared::Battle::Common::MissionType::BasePVE, Shared::Battle::Common::PlayerResultType::Win, [] {});
    for (int i = 0; i < 10; ++i) Client::UI::UITime::Frame(0.05f);
    const std::vector<std::string> snapshot = Client::UI::UICanvas::Snapshot(*m);
    std::string shown;
    for (const std::string& line : snapshot) shown += line + "\n";
    EXPECT_NE(shown.find(std::string("\"") + c.title + "\""), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("\"") + c.quest + "\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("!&?["), std::string::npos) << shown;
    for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("has no text"), std::string::npos) << line;
    m->Close(w, true);
  }
}

}  // namespace view_texts_result
