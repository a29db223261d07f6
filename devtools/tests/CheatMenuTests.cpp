#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/events/EventPrecombatModes.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UILoopWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "devtools/cheats/CheatPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/models/CoopModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "net/models/TickData.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"
#include "client/ui/tests/CampaignContent.h"
#include "devtools/battletests/BattleTestPages.h"
#include "devtools/battletests/PvpCheats.h"

using namespace Devtools::Cheats;
using Client::Network::MetaProtocol;
using Client::UI::WindowList;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Testing::Ui::UiRig;

namespace {

// The built-in configuration of the run (its developer flag) in the rig's
// folder; the external layers are left to the test.
class BuiltInConfig {
 public:
  BuiltInConfig(MetaRig& meta, bool developersBuild) {
    const std::filesystem::path root = meta.App().Dir() / "builtin";
    std::filesystem::create_directories(root / "YALConfig");
    std::ofstream(root / "YALConfig" / "config.json")
        << R"({"buildVersion":"1.2.3","developersBuild":)" << (developersBuild ? "true" : "false") << "}";
    Platform::Resources::BuiltInResources::SetRoot(root.string());
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
  }
  ~BuiltInConfig() {
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
  }
};

UiRig::Options CheatOptions() {
  UiRig::Options o;
  o.windows = [](Client::UI::ArvWindowSettings& s) {
    Devtools::BattleTests::BattleTestPages::AddTo(s);
    Client::UI::TutorialWindows::AddTo(s);
  };
  return o;
}

// Taps the entry of that name, scrolling the list to it as a developer
// would.
bool TapEntry(UiRig& ui, const std::string& name) {
  // Past the click lock of the last tap.
  ui.Run(0.2f);
  for (int32_t attempt = 0; attempt < 60; ++attempt) {
    Client::UI::UIElement* content = ui.Find("LobbyCheatsWindow/body/list/content");
    if (content == nullptr) return false;
    for (const auto& child : content->children()) {
      if (!child->activeSelf) continue;
      const std::string path = "LobbyCheatsWindow/body/list/content/" + child->name();
      if (ui.Text(path + "/label") == name && ui.Tap(path)) {
        ui.Run(0.2f);
        return true;
      }
    }
    // Down the list first, then back up.
    ui.Wheel("LobbyCheatsWindow/body/list", attempt < 25 ? -2.0f : 2.0f);
    ui.Run(0.1f);
  }
  return false;
}

bool HasLine(const Testing::LogCapture& log, const std::string& line) {
  for (const std::string& l : log.Texts()) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace

// The account server's configuration may say developersBuild: the menu
// still stays shut unless the built-in configuration says so.
TEST(CheatsGate, OnlyTheBuiltInConfigurationOpensTheMenu) {
  MetaRig meta;
  {
    BuiltInConfig builtIn(meta, false);
    // An unsigned answer is refused, and a remote one never sets the
    // switch: it comes from the built-in text alone.
    EXPECT_FALSE(Client::YALGameConfig::LoadConfig(R"({"developersBuild":true})", true));
    EXPECT_FALSE(Client::YALGameConfig::Data().developersBuild);
    UiRig ui(CheatOptions());
    EXPECT_FALSE(CheatsGate::DevelopersBuild());
    EXPECT_EQ(LobbyCheatsWindow::ShowLobbyCheats(), nullptr);
    EXPECT_EQ(LobbyCheatsWindow::ShowAuthCheats({}, {}), nullptr);
    EXPECT_FALSE(ui.Manager().IsOpened(WindowList::LobbyCheatsWindow));
  }
  BuiltInConfig builtIn(meta, true);
  UiRig ui(CheatOptions());
  EXPECT_TRUE(CheatsGate::DevelopersBuild());
  // Through the loop's lobby entry point.
  Client::UI::UILoopWindows loop(nullptr, nullptr);
  CheatWindows::InstallHooks(loop);
  loop.ShowLobbyCheats();
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::LobbyCheatsWindow));
}

// The battle's debug output reaches the open cheat menu: its stats panel
// shows at the debug module's opacity, the texts land in the labels their
// paths name (others are dropped), and the panel hides with the display.
TEST(CheatMenuWalk, DebugOutputFillsTheStatsPanel) {
  MetaRig meta;
  BuiltInConfig builtIn(meta, true);
  UiRig ui(CheatOptions());
  LobbyCheatsWindow* w = LobbyCheatsWindow::ShowLobbyCheats();
  ASSERT_NE(w, nullptr);
  ui.Frame();
  EXPECT_FALSE(w->StatsPanelVisible());
  Client::Battle::View::XDebugModule x;
  x.InstantiatePrefab("stats", "any/path", {}, 0.0f);
  EXPECT_TRUE(w->StatsPanelVisible());
  EXPECT_TRUE(ui.Visible("LobbyCheatsWindow/stats"));
  EXPECT_FLOAT_EQ(ui.Find("LobbyCheatsWindow/stats")->EffectiveAlpha(), 0.75f);
  const struct {
    const char* path;
    const char* label;
    const char* text;
  } cases[] = {{"Data/hp", "LobbyCheatsWindow/stats/hero/hp", "1200"},
               {"TargetData/power", "LobbyCheatsWindow/stats/target/power", "77"},
               {"TargetData/hp", "LobbyCheatsWindow/stats/target/hp", "900"},
               {"Data/speed", "LobbyCheatsWindow/stats/hero/speed", "4.5"}};
  for (const auto& c : cases) x.SetText("stats", c.path, c.text);
  x.SetText("stats", "Data/nothing", "lost");
  for (const auto& c : cases) EXPECT_EQ(ui.Text(c.label), c.text) << c.path;
  // The first text cleared the labels no text has reached yet.
  EXPECT_EQ(ui.Text("LobbyCheatsWindow/stats/hero/power"), "");
  x.DestroyInstance("stats");
  EXPECT_FALSE(w->StatsPanelVisible());
  // Shown again, the menu starts with the panel hidden.
  x.InstantiatePrefab("stats", "", {}, 0.0f);
  ui.Manager().Close(WindowList::LobbyCheatsWindow, true);
  x.Forget();
  ASSERT_NE(LobbyCheatsWindow::ShowLobbyCheats(), nullptr);
  EXPECT_FALSE(ui.Visible("LobbyCheatsWindow/stats"));
}

// "Meta cheats" > "Give items" > "Soft", submitted: the double gets the
// command, the log says it succeeded, the inventory follows the push; the
// navigation is kept per variant across hiding; refused commands send
// nothing.
TEST(CheatMenuWalk, GiveSoftAgainstTheMetaServerDouble) {
  Testing::LogCapture log;
  MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(Testing::App::HeroTables::Container()));
  BuiltInConfig builtIn(meta, true);
  UiRig ui(CheatOptions());

  // Without a connection nothing goes out.
  EXPECT_FALSE(ServerCheats::SendCheat("giveitem 13 1"));
  EXPECT_TRUE(HasLine(log, "Meta cheat 'giveitem 13 1' not sent: no meta connection"));

  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));

  LobbyCheatsWindow* w = LobbyCheatsWindow::ShowLobbyCheats();
  ASSERT_NE(w, nullptr);
  ui.Frame();
  // Newly shown, the lobby menu is collapsed to its toggle.
  EXPECT_FALSE(w->BodyVisible());
  ASSERT_TRUE(ui.Tap("LobbyCheatsWindow/toggle"));
  ui.Run(0.2f);
  EXPECT_TRUE(w->BodyVisible());
  // The lobby's rows in their places, every page registered.
  const auto roots = w->EntryNames();
  ASSERT_EQ(roots.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(roots.begin(), roots.begin() + 8),
            (std::vector<std::string>{"Meta cheats", "Precombat", "Battle settings", "Inventory", "Windows",
                                      "Performance monitoring", "Project config cheats", "Account cheats"}));
  EXPECT_EQ(roots[8].rfind("Lang (", 0), 0u);
  EXPECT_EQ(roots[9], "Balance Room");
  EXPECT_EQ(roots[10], "Transport testing suite");
  EXPECT_EQ(roots[11], "Async Test");
  EXPECT_EQ(w->PathText(), "> Lobby\n>");
  EXPECT_EQ(ui.Text("LobbyCheatsWindow/body/path"), "> Lobby\n>");
  EXPECT_FALSE(ui.Visible("LobbyCheatsWindow/body/back"));

  ASSERT_TRUE(TapEntry(ui, "Meta cheats"));
  EXPECT_EQ(w->PathText(), "> Lobby\n> Meta cheats\n>");
  ASSERT_TRUE(TapEntry(ui, "Give items"));
  ASSERT_TRUE(TapEntry(ui, "Soft"));
  ASSERT_TRUE(w->InputVisible());
  EXPECT_EQ(ui.Text("LobbyCheatsWindow/input/field/text"), "giveitem 13 50000");
  ASSERT_TRUE(ui.Tap("LobbyCheatsWindow/input/submit"));
  ui.Frame();
  EXPECT_FALSE(w->InputVisible());
  ASSERT_TRUE(meta.PumpUntil([&] { return HasLine(log, "Meta cheat 'giveitem 13 50000' succeeded"); }));
  Shared::Protocol::CheatData expected(std::string("giveitem 13 50000"));
  size_t cheats = 0;
  for (const auto& [name, bytes] : server.Requests()) {
    if (name != "Cheat") continue;
    ++cheats;
    EXPECT_EQ(bytes, server.WriteAsRequests(expected));
  }
  EXPECT_EQ(cheats, 1u);
  std::vector<std::unique_ptr<ItemUpdateContainer>> soft;
  soft.push_back(ItemUpdateContainer::Add(
      std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), int16_t(13), 50000, int16_t(1))));
  ASSERT_TRUE(server.PushItems(0, std::move(soft), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().GetItemsCount(13, 0) == 50000; }));

  // Hidden and shown again: the same page, path and back button.
  ui.Manager().Close(WindowList::LobbyCheatsWindow, true);
  ui.Run(0.3f);
  w = LobbyCheatsWindow::ShowLobbyCheats();
  ASSERT_NE(w, nullptr);
  ui.Frame();
  EXPECT_EQ(w->PathText(), "> Lobby\n> Meta cheats\n> Give items\n>");
  EXPECT_EQ(w->EntryNames()[7], "Soft");
  // The battle variant has its own root.
  ui.Manager().Close(WindowList::LobbyCheatsWindow, true);
  ui.Run(0.3f);
  w = LobbyCheatsWindow::ShowBattleCheats(nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->PathText(), "> Battle\n>");
  const std::vector<std::string> battleRoots = w->EntryNames();
  ASSERT_GE(battleRoots.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(battleRoots.begin(), battleRoots.begin() + 3),
            (std::vector<std::string>{"Battle cheats", "Meta cheats", "Battle settings"}));

  // Too long, or blank: refused with a line, nothing sent.
  const size_t before = server.Requests().size();
  EXPECT_FALSE(ServerCheats::SendCheat(std::string(65, 'a')));
  EXPECT_FALSE(ServerCheats::SendCheat("   "));
  meta.Pump(5);
  EXPECT_EQ(server.Requests().size(), before);
  int32_t refused = 0;
  for (const std::string& l : log.Texts()) refused += l.find("not sent: a command has 1 to 64 characters") != std::string::npos;
  EXPECT_EQ(refused, 2);
}

// The pages walked by name: back, the windows page with its sample windows
// (a window the catalogue lacks logs and opens nothing), the configuration
// page with its secrets masked, clear-all through the quit hook, the
// authorization menu's login by id.
TEST(CheatMenuWalk, PagesByName) {
  Testing::LogCapture log;
  MetaRig meta;
  BuiltInConfig builtIn(meta, true);
  UiRig ui(CheatOptions());
  LobbyCheatsWindow* w = LobbyCheatsWindow::ShowLobbyCheats();
  ASSERT_NE(w, nullptr);
  w->SetBodyVisible(true);

  ASSERT_TRUE(TapEntry(ui, "Windows"));
  EXPECT_EQ(w->EntryNames().size(), 49u);
  ASSERT_TRUE(TapEntry(ui, "Show Alert Window"));
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_EQ(ui.Text("AlertWindow/panel/title"), "Some title");
  ui.Manager().Close(WindowList::AlertWindow, true);
  ui.Run(0.3f);
  ASSERT_TRUE(TapEntry(ui, "Show TutorComplete Window"));
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::TutorialComplete));
  // It hid the menu's body first.
  EXPECT_FALSE(w->BodyVisible());
  ui.Manager().Close(WindowList::TutorialComplete, true);
  w->SetBodyVisible(true);
  ui.Run(0.3f);
  const auto before = ui.Stack();
  ASSERT_TRUE(TapEntry(ui, "Show Debug Loading Sprites Window"));
  EXPECT_TRUE(
      HasLine(log, "Windows: 'Show Debug Loading Sprites Window' opens nothing: window 105 is not in the catalogue"));
  EXPECT_EQ(ui.Stack(), before);
  // The mail window is in the catalogue: it opens over the menu.
  ASSERT_TRUE(TapEntry(ui, "Show Mail Window"));
  EXPECT_TRUE(ui.Manager().IsOpened(137));

  // Back to the root: the back button hides itself there.
  ASSERT_TRUE(ui.Tap("LobbyCheatsWindow/body/back"));
  ui.Run(0.2f);
  EXPECT_EQ(w->PathText(), "> Lobby\n>");
  EXPECT_FALSE(ui.Visible("LobbyCheatsWindow/body/back"));

  ASSERT_TRUE(TapEntry(ui, "Project config cheats"));
  EXPECT_EQ(w->EntryNames()[0], "Skip tutorial(Off)");
  ASSERT_TRUE(TapEntry(ui, "Skip tutorial(Off)"));
  EXPECT_EQ(w->EntryNames()[0], "Skip tutorial(On)");
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("skipTutorial", 0), 1);
  Client::YALGameConfig::Data().halvoSecretKeyiOS = "s3cretvalue";
  ASSERT_TRUE(TapEntry(ui, "Print config"));
  bool printed = false;
  for (const std::string& l : log.Texts()) {
    EXPECT_EQ(l.find("s3cretvalue"), std::string::npos);
    printed = printed || l.find("\"halvoSecretKeyiOS\":\"***\"") != std::string::npos;
  }
  EXPECT_TRUE(printed);
  ASSERT_TRUE(ui.Tap("LobbyCheatsWindow/body/back"));
  ui.Run(0.2f);

  // Clear all: the "No" rows go back; the third clears and quits.
  std::vector<std::string> quits;
  Client::Hooks::SetQuitPath([&](const std::string& reason) { quits.push_back(reason); });
  ui.Manager().Close(WindowList::LobbyCheatsWindow, true);
  ui.Run(0.3f);
  bool relogged = false;
  int64_t reloginId = -1;
  w = LobbyCheatsWindow::ShowAuthCheats([&](int64_t id, const std::string&) { reloginId = id; relogged = true; }, {});
  ASSERT_NE(w, nullptr);
  ui.Frame();
  EXPECT_TRUE(w->BodyVisible());
  ASSERT_GE(w->EntryNames().size(), 4u);
  EXPECT_EQ(w->EntryNames()[0], "Login params");
  EXPECT_EQ(w->EntryNames()[2].rfind("Lang (", 0), 0u);
  EXPECT_EQ(w->EntryNames()[3], "Clear All");
  // Usable before login.
  EXPECT_EQ(w->EntryNames()[4], "Transport testing suite");
  ASSERT_TRUE(TapEntry(ui, "Login params"));
  ASSERT_TRUE(TapEntry(ui, "Login by id(0)"));
  ui.Type("abc");
  ASSERT_TRUE(ui.Tap("LobbyCheatsWindow/input/submit"));
  EXPECT_FALSE(relogged);
  ASSERT_TRUE(TapEntry(ui, "Login by id(0)"));
  ui.Type("42");
  ASSERT_TRUE(ui.Tap("LobbyCheatsWindow/input/submit"));
  EXPECT_TRUE(relogged);
  EXPECT_EQ(reloginId, 42);
  w->PopOldCheats();
  w->SetBodyVisible(true);
  ASSERT_TRUE(TapEntry(ui, "Clear All"));
  ASSERT_TRUE(TapEntry(ui, "No"));
  EXPECT_EQ(w->PathText(), "> Auth\n>");
  ASSERT_TRUE(TapEntry(ui, "Clear All"));
  Platform::Prefs::Preferences().SetString("PlayerState0", "kept?");
  ASSERT_TRUE(TapEntry(ui, "Clear All!!!1"));
  EXPECT_EQ(quits, std::vector<std::string>{"Clear All"});
  EXPECT_FALSE(Platform::Prefs::Preferences().HasKey("PlayerState0"));
  EXPECT_FALSE(Platform::Prefs::Preferences().HasKey("skipTutorial"));
  Client::Hooks::SetQuitPath({});
}

// "Inventory" walked by name: the kinds filter the items; a building at
// grade 0 offers "giveitem" with its description id, sent to the double,
// and its page is rebuilt on the reply.
TEST(CheatMenuWalk, InventoryAndBuildings) {
  Testing::LogCapture log;
  MetaRig meta;
  auto content = Testing::App::HeroTables::Container();
  content->Items.push_back(MetaTesting::Described<Shared::CommonData::Yal::HeroBuildingItemDescription>(8));
  ASSERT_TRUE(meta.UseDatabase(std::move(content)));
  BuiltInConfig builtIn(meta, true);
  UiRig ui(CheatOptions());
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  std::vector<std::unique_ptr<ItemUpdateContainer>> first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), Testing::App::HeroTables::HERO, Testing::App::HeroTables::HERO, int16_t(1), int16_t(1),
      std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
  first.push_back(ItemUpdateContainer::Add(
      std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), Testing::App::HeroTables::SOFT, 5, int16_t(1))));
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroBuildingItem>(
      ItemID(700), int16_t(8), int16_t(0), 0, std::nullopt, false, std::move(slots), std::nullopt)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().HeroBuildingItem != nullptr; }));

  LobbyCheatsWindow* w = LobbyCheatsWindow::ShowLobbyCheats();
  ASSERT_NE(w, nullptr);
  w->SetBodyVisible(true);
  ASSERT_TRUE(TapEntry(ui, "Inventory"));
  const auto names = w->EntryNames();
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[0], "Buildings");
  EXPECT_EQ(names[6], "Account lvl 0 0/0");
  ASSERT_TRUE(TapEntry(ui, "Heroes"));
  ASSERT_EQ(w->EntryNames().size(), 2u);
  EXPECT_EQ(w->EntryNames()[0], "Unhide all");
  EXPECT_EQ(w->EntryNames()[1].rfind("[1]'", 0), 0u);
  EXPECT_NE(w->EntryNames()[1].find("Id#500"), std::string::npos);
  w->PopOldCheats();
  ASSERT_TRUE(TapEntry(ui, "Buildings"));
  ASSERT_EQ(w->EntryNames().size(), 1u);
  const std::string title = w->EntryNames()[0];
  ASSERT_TRUE(TapEntry(ui, title));
  EXPECT_EQ(w->EntryNames(), (std::vector<std::string>{"Item Info", "Grade Up: 0 -> 1"}));
  ASSERT_TRUE(TapEntry(ui, "Grade Up: 0 -> 1"));
  ASSERT_TRUE(meta.PumpUntil([&] { return HasLine(log, "Meta cheat 'giveitem 8 1' succeeded"); }));
  Shared::Protocol::CheatData expected(std::string("giveitem 8 1"));
  bool sent = false;
  for (const auto& [name, bytes] : server.Requests()) sent = sent || (name == "Cheat" && bytes == server.WriteAsRequests(expected));
  EXPECT_TRUE(sent);
  // The reply rebuilt the building's page in place.
  EXPECT_EQ(w->PathText(), "> Lobby\n> Inventory\n> Buildings\n> " + title + "\n>");
  ASSERT_TRUE(TapEntry(ui, "Item Info"));
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_EQ(ui.Text("AlertWindow/panel/title"), title);
}

// "Meta cheats" > "PvP Cheats": the page in its order, a fresh installation
// on the first map; a hero without description blocks every request with
// the alert; chosen hero, power and bots reach the double's match-maker,
// "Start PvP" always on its fixed mission, "Start Coop" and "Join" on the
// chosen map; a power that is no number changes nothing.
TEST(CheatMenuWalk, PvpTestBattlesReachTheMatchMaker) {
  using Devtools::BattleTests::PvpCheats;
  Testing::LogCapture log;
  MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(Testing::App::HeroTables::Container()));
  BuiltInConfig builtIn(meta, true);
  for (const char* key : {PvpCheats::HERO_ID_PREF, PvpCheats::MAP_ID_PREF, PvpCheats::POWER_PREF}) {
    Platform::Prefs::Preferences().DeleteKey(key);
  }
  {
    auto container = std::make_unique<Shared::Battle::Common::MissionsDataContainer>();
    auto easy = std::make_unique<Shared::Battle::Common::MissionsDifficultyInfo>();
    easy->Level = Shared::Battle::Common::DifficultyLevel::Easy;
    std::vector<std::string> uids = PvpCheats::MAPS();
    uids.push_back(PvpCheats::START_PVP_MISSION);
    easy->ChaptersInfoList.push_back(Testing::UiBase::Chapter("pvp", uids));
    container->Difficulties.push_back(std::move(easy));
    auto map = std::make_unique<Shared::Battle::Common::MissionsData>();
    map->InitInternal(std::move(container));
    meta.Data().SetMissionsData(std::move(map));
  }
  UiRig ui(CheatOptions());
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  std::vector<std::unique_ptr<ItemUpdateContainer>> hero;
  hero.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), Testing::App::HeroTables::HERO, Testing::App::HeroTables::HERO, int16_t(1), int16_t(2),
      std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
  meta.Inventory().OnItemsUpdated(hero);

  LobbyCheatsWindow* w = LobbyCheatsWindow::ShowLobbyCheats();
  ASSERT_NE(w, nullptr);
  w->SetBodyVisible(true);
  ui.Frame();
  ASSERT_TRUE(TapEntry(ui, "Meta cheats"));
  ASSERT_GE(w->EntryNames().size(), 2u);
  EXPECT_EQ(w->EntryNames()[1], "PvP Cheats");
  ASSERT_TRUE(TapEntry(ui, "PvP Cheats"));
  EXPECT_EQ(w->PathText(), "> Lobby\n> Meta cheats\n> PvP Cheats\n>");
  const std::string first = PvpCheats::MAPS()[0];
  EXPECT_EQ(w->EntryNames(), (std::vector<std::string>{"Search Event Coop", "Map [" + first + "]", "Hero [0]", "Power 0",
                                                       "Start PvP", "Start Coop", "Join"}));

  // Hero 0 has no description: the alert, and nothing sent.
  ASSERT_TRUE(TapEntry(ui, "Join"));
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_EQ(ui.Text("AlertWindow/panel/title"), "Start Battle Failed");
  EXPECT_TRUE(HasLine(log, "Invalid hero"));
  ui.Manager().Close(WindowList::AlertWindow, true);
  ui.Run(0.2f);

  // No co-op event item: nothing opens.
  ASSERT_TRUE(TapEntry(ui, "Search Event Coop"));
  EXPECT_TRUE(HasLine(log, "Item is null"));
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::CharacterSelectWindow));

  ASSERT_TRUE(TapEntry(ui, "Hero [0]"));
  const auto heroes = w->EntryNames();
  ASSERT_EQ(heroes.size(), 1u);
  EXPECT_EQ(heroes[0].rfind("[1]", 0), 0u);
  ASSERT_TRUE(TapEntry(ui, heroes[0]));
  const std::string heroRow = "Hero [1]" + PvpCheats::GetHeroName().value_or("");
  EXPECT_EQ(w->EntryNames()[2], heroRow);

  // Types into the input that an entry opened (its "0" replaced) and submits.
  auto submit = [&](const std::string& entry, const std::string& text) {
    if (!TapEntry(ui, entry) || !w->InputVisible()) return false;
    ui.Backspace();
    ui.Type(text);
    if (!ui.Tap("LobbyCheatsWindow/input/submit")) return false;
    ui.Run(0.2f);
    return true;
  };
  ASSERT_TRUE(submit("Power 0", "x1"));
  EXPECT_EQ(PvpCheats::GetPower(), 0);
  ASSERT_TRUE(submit("Power 0", "250"));
  EXPECT_EQ(w->EntryNames()[3], "Power 250");
  ASSERT_TRUE(submit("Start PvP", "2"));
  ASSERT_TRUE(TapEntry(ui, "Map [" + first + "]"));
  EXPECT_EQ(w->EntryNames(), PvpCheats::MAPS());
  ASSERT_TRUE(TapEntry(ui, PvpCheats::MAPS()[2]));
  EXPECT_EQ(w->EntryNames()[1], "Map [" + PvpCheats::MAPS()[2] + "]");
  ASSERT_TRUE(submit("Start Coop", "1"));
  ASSERT_TRUE(TapEntry(ui, "Join"));
  using FindBattle = MetaServerDouble::FindBattle;
  const std::vector<FindBattle> expected{{1, PvpCheats::START_PVP_MISSION, 2, true, false, 250},
                                         {1, PvpCheats::MAPS()[2], 1, true, true, 250},
                                         {1, PvpCheats::MAPS()[2], 0, false, false, 250}};
  ASSERT_TRUE(meta.PumpUntil([&] { return server.FindBattles().size() == expected.size(); }));
  EXPECT_EQ(server.FindBattles(), expected);
  EXPECT_TRUE(HasLine(log, "EnqueueToMatchMaker succeeded"));
  MetaProtocol::Shutdown();
}

// "PvP Cheats" > "Search Event Coop" with the co-op event held: the hero
// selection opens on the event's battle search, the cheat window's body
// hides, and the battle button sends the event's co-op search with the
// chosen hero to the meta-server double.
TEST(CheatMenuWalk, SearchEventCoopOpensTheEventsHeroSelectionAndReachesTheCoopMatchMaker) {
  namespace Yal = Shared::CommonData::Yal;
  namespace MetaCommon = Shared::Meta::Common;
  constexpr int16_t COOP_EVENT = 377;
  Testing::LogCapture log;
  MetaRig meta;
  {
    auto container = Testing::App::HeroTables::Container();
    auto description = MetaTesting::Described<Yal::CoopGameEventDescription>(COOP_EVENT);
    description->DataId = 600;
    auto data = std::make_unique<Yal::CoopGameEventDescriptionData>();
    data->Id = 600;
    container->Items.push_back(std::move(description));
    container->GameEventDescriptionDatas.push_back(std::move(data));
    ASSERT_TRUE(meta.UseDatabase(std::move(container)));
  }
  BuiltInConfig builtIn(meta, true);
  UiRig::Options options = CheatOptions();
  options.terms = {{"button/coop_mode", "Co-op"}};
  UiRig ui(options);
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  items.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), Testing::App::HeroTables::HERO, Testing::App::HeroTables::HERO, int16_t(1), int16_t(2),
      std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
  std::vector<MetaCommon::CoopGameEventClientItem::Map> maps(1);
  maps[0] = MetaCommon::CoopGameEventClientItem::Map{1, MetaCommon::CoopGameEventClientItem::Map::MapState::Current,
                                                     std::nullopt};
  items.push_back(ItemUpdateContainer::Add(std::make_unique<MetaCommon::CoopGameEventClientItem>(
      ItemID(830), COOP_EVENT, true, 1, std::nullopt, std::vector<int16_t>{}, false,
      std::make_unique<Shared::CommonData::Yal::Price>(), std::move(maps))));
  meta.Inventory().OnItemsUpdated(items);
  ASSERT_NE(meta.Inventory().TryGetFirstItem(COOP_EVENT), nullptr);

  LobbyCheatsWindow* w = LobbyCheatsWindow::ShowLobbyCheats();
  ASSERT_NE(w, nullptr);
  w->SetBodyVisible(true);
  ui.Frame();
  ASSERT_TRUE(TapEntry(ui, "Meta cheats"));
  ASSERT_TRUE(TapEntry(ui, "PvP Cheats"));
  ASSERT_TRUE(TapEntry(ui, "Search Event Coop"));
  EXPECT_FALSE(HasLine(log, "Item is null"));
  auto* select = ui.Manager().SearchWindow<Client::UI::CharacterSelectWindow>(WindowList::CharacterSelectWindow);
  ASSERT_NE(select, nullptr);
  EXPECT_FALSE(w->BodyVisible());
  // The event's battle view with the owned hero chosen.
  EXPECT_TRUE(select->IsBattle());
  ASSERT_NE(select->modeLabel, nullptr);
  EXPECT_EQ(select->modeLabel->text, "Co-op");
  ASSERT_NE(select->SelectedHeroItem(), nullptr);
  EXPECT_EQ(select->SelectedHeroItem()->ItemId, ItemID(500));

  ASSERT_NE(select->battleButton, nullptr);
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Tap(select->battleButton->element().Path()));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return server.RequestsNaming("FindCoopBattle") == 1;
  }));
  MetaCommon::FindCoopBattleRequest expected(ItemID(830), ItemID(500));
  const std::vector<uint8_t> bytes = server.WriteAsRequests(expected);
  bool sent = false;
  for (const auto& [declaration, request] : server.Requests()) {
    if (declaration.find("FindCoopBattle") != std::string::npos) sent = request == bytes;
  }
  EXPECT_TRUE(sent);
  ui.Manager().CloseAll(true);
  Client::UI::EventPrecombatModes::UnregisterAll();
  MetaProtocol::Shutdown();
}
