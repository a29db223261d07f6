#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/InventoryPanels.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Requirements.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/TreePaths.h"
#include "testing/app/HeroTables.h"
#include "testing/app/TutorialStages.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"


using namespace MetaWalkNames;
namespace {

constexpr int32_t WALK_MAIN_MENU = WindowList::MainMenuWindow;

// The lobby's main menu as far as the tutorial needs it: the heroes button
// and a decoy beside it.
class WalkMainMenu final : public ArvBaseWindow {
 public:
  WalkMainMenu() : ArvBaseWindow("MainMenuWindow") {
    root().SetStretch();
    UIElement& bar = root().AddChild("bar");
    bar.SetStretch();
    ArvButton& heroes = UITemplates::Button(*this, bar, "heroes", Vec2{0.2f, 0.8f}, UIColors::buttonGreen);
    heroes.onClick = [] { ArvWindowManager::Instance()->Open(WindowList::CharacterSelectWindow); };
    ArvButton& decoy = UITemplates::Button(*this, root(), "storeButton", Vec2{0.8f, 0.8f}, UIColors::darkBlue);
    decoy.onClick = [this] { ++decoyClicks; };
  }
  int32_t decoyClicks = 0;
};

std::unique_ptr<Shared::ArvMeta::Items::HeroItem> WalkHero(int16_t level) {
  return std::make_unique<Shared::ArvMeta::Items::HeroItem>(ItemID(500), HeroTables::HERO, HeroTables::HERO, level,
                                                            int16_t(2), std::vector<ItemID>{}, std::nullopt, 0,
                                                            std::nullopt);
}

std::unique_ptr<ArvMeta::Inventory::AccountClientItem> WalkAccount(std::vector<int16_t> stages) {
  auto a = std::make_unique<ArvMeta::Inventory::AccountClientItem>();
  a->ItemId = ItemID(1);
  a->DescId = 13;
  a->Name = "Knight";
  a->SetLevel(1);
  a->CompletedTutorialStages = std::move(stages);
  return a;
}

std::unique_ptr<Yal::TutorialConfigDescription> WalkStage(int16_t id, int32_t order, const std::string& asset,
                                                      int16_t finishLevel) {
  return Testing::App::TutorialStage(id, order, asset, true, finishLevel);
}

size_t WalkSent(const MetaServerDouble& server, const std::string& declaration) {
  return server.RequestCount(declaration);
}

std::vector<std::string> WalkErrors(const Testing::LogCapture& log, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& l : log.Texts()) {
    if (l.find(part) != std::string::npos) out.push_back(l);
  }
  return out;
}

}  // namespace

// A fresh player against the meta-server double and a tutorial of our own:
// a dialog, then levelling the first hero to 3 from the main menu. Only a
// tap inside the hole works, one outside shows the misclick text; the
// statistics texts come in the order worked out by hand; each stage reaches
// the server once; a new runner after the connection is back re-sends what
// the account lacks and starts nothing.
TEST(TutorialWalk, DialogAndHeroLevelUpAgainstTheMetaServerDouble) {
  Testing::LogCapture log;
  Testing::App::StatisticRecorder statistics;
  MetaRig meta;
  auto content = HeroTables::Container();
  content->Items.push_back(MetaTesting::Described<Yal::HeroBuildingItemDescription>(8));
  content->TutorialConfigDescription.push_back(WalkStage(102, 20, "HeroLevelUp", 3));
  content->TutorialConfigDescription.push_back(WalkStage(101, 10, "IntroDialog", 0));
  content->TutorialConfigDescription.push_back(WalkStage(103, 30, "Missing", 0));
  ASSERT_TRUE(meta.UseDatabase(std::move(content)));
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  Entries first;
  first.push_back(ItemUpdateContainer::Add(WalkAccount({})));
  first.push_back(ItemUpdateContainer::Add(WalkHero(1)));
  first.push_back(ItemUpdateContainer::Add(
      std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), HeroTables::SOFT, 500, int16_t(1))));
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  slots.push_back(std::make_unique<Shared::ArvMeta::HeroSlotClient>());
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroBuildingItem>(
      ItemID(700), int16_t(8), int16_t(1), 0, std::nullopt, false, std::move(slots), std::nullopt)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().HeroBuildingItem != nullptr; }));
  meta.Data().CurrentSceneName = "startup";

  UiRig::Options o;
  o.terms = {{"tutorial/missclick_heroes", "Tap the heroes"}, {"upgrade/level", "Level"}};
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = WALK_MAIN_MENU;
    e.name = "MainMenuWindow";
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new WalkMainMenu()); };
    s.data.push_back(std::move(e));
    Client::Battle::View::BattleWindowCatalogue::AddTo(s);
    TutorialWindows::AddTo(s);
  };
  UiRig ui(o);
  InventoryPanels::Install();
  ConfigurableTutorial::SetAssetSource(ConfigurableTutorial::FolderSource(std::string(CLIENT_CONTENT_SOURCE_DIR) + "/tutorial"));
  std::vector<bool> states;
  auto stateSubscription = ConfigurableTutorial::TutorStateWasChanged().Add([&](bool s) { states.push_back(s); });

  ConfigurableTutorial::TryCreate();
  ASSERT_NE(ConfigurableTutorial::Instance(), nullptr);
  // The missing asset is left out with one line; two entries remain.
  EXPECT_EQ(WalkErrors(log, "Missing.asset").size(), 1u);
  EXPECT_EQ(ConfigurableTutorial::Instance()->Steps().size(), 2u);
  ConfigurableTutorial::Instance()->TrySyncWithServer();
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  EXPECT_EQ(states, std::vector<bool>{true});

  // The dialog of the first step: two lines clicked through.
  ui.Frame();
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::IngameDialog));
  ui.Run(0.6f);
  ASSERT_TRUE(ui.Tap("IngameDialog/button"));
  ui.Run(0.2f);
  ASSERT_TRUE(ui.Tap("IngameDialog/button"));
  ui.Run(0.3f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::IngameDialog));

  // The second step has started at once: the main menu, then the pointer.
  ASSERT_TRUE(ConfigurableTutorial::IsRunning());
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::BlockingTutorialWindow));
  auto* blocking = ui.Manager().SearchWindow<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  ASSERT_NE(blocking, nullptr);
  ASSERT_NE(blocking->target(), nullptr);
  EXPECT_EQ(blocking->target()->name(), "heroes");
  EXPECT_EQ(blocking->target()->parent()->name(), "bar");
  // The hole is the button's rectangle; the highlight a square of its
  // width, at most its height and 15 units above and below.
  const Rect button = blocking->target()->WorldRect();
  const Rect hole = blocking->blockingClickRectTransform->WorldRect();
  const Rect fx = blocking->visualFxRectTransform->WorldRect();
  EXPECT_FLOAT_EQ(hole.w, button.w);
  EXPECT_FLOAT_EQ(hole.h, button.h);
  EXPECT_FLOAT_EQ(fx.w, button.w);
  EXPECT_FLOAT_EQ(fx.h, std::min(button.w, button.h + 30.0f));
  EXPECT_FLOAT_EQ(hole.x, button.x);
  EXPECT_FLOAT_EQ(hole.y, button.y);
  // The skippable step opened the skip window above the blocking window.
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::BlockingTutorialSkipWindow));
  const auto stack = ui.Stack();
  EXPECT_EQ(stack.back(), "BlockingTutorialSkipWindow");

  // A tap outside the hole is swallowed and shows the misclick text.
  auto* menu = ui.Manager().SearchWindow<WalkMainMenu>(WALK_MAIN_MENU);
  ASSERT_NE(menu, nullptr);
  ui.Tap("MainMenuWindow/storeButton");
  ui.Frame();
  EXPECT_EQ(menu->decoyClicks, 0);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Tap the heroes");
  // Inside the hole the button below takes it.
  ui.Run(0.2f);
  ASSERT_TRUE(ui.Tap("MainMenuWindow/bar/heroes"));
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::CharacterSelectWindow));
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::BlockingTutorialWindow));
  ASSERT_NE(blocking->target(), nullptr);
  EXPECT_EQ(blocking->target()->name(), "levelUp");

  // The level-up goes to the server; its push of level 3 ends the step.
  ui.Run(0.2f);
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/levelUp"));
  ASSERT_TRUE(meta.PumpUntil([&] { return WalkSent(server, "Heroes.StartHeroLevelUp") == 1; }));
  Entries raised;
  raised.push_back(ItemUpdateContainer::Update(WalkHero(3)));
  ASSERT_TRUE(server.PushItems(0, std::move(raised), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ConfigurableTutorial::IsRunning();
  }));
  ASSERT_TRUE(meta.PumpUntil([&] { return server.TutorialStages().size() == 2; }));
  EXPECT_EQ(server.TutorialStages(), (std::vector<int16_t>{101, 102}));
  EXPECT_FALSE(Client::UI::CustomEventSystem::IsInputBlocked());
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::BlockingTutorialSkipWindow));

  // Worked by hand: the dialog step reports the dialog window's opening
  // ([1]); the hero step opens the main menu with statistics off, points
  // ([1]), the heroes screen opens with statistics still off, statistics
  // go on, it points again ([2]); the push of level 3 opens the level-up
  // and the power-change announcements while the step still waits with
  // statistics on ([3], [4]); the blocking, skip and info windows are
  // never reported.
  const std::vector<std::string> expected = {
      "STEP_101_STARTED", "STEP_101_1_IngameDialog_OPEN", "STEP_101_FINISHED",
      "STEP_102_STARTED", "STEP_102_1_SetBlockingWindow", "STEP_102_2_SetBlockingWindow",
      "STEP_102_3_LevelUpWindow_OPEN", "STEP_102_4_PowerUpWindow_OPEN", "STEP_102_FINISHED"};
  EXPECT_EQ(statistics.TutorialSteps, expected);

  // The connection drops; the runner goes; the account came back with only
  // the first stage: the new runner finds the second done by its finish
  // requirement and re-sends it, starting nothing.
  ConfigurableTutorial::TryToDestroyTutorial();
  EXPECT_EQ(ConfigurableTutorial::Instance(), nullptr);
  Entries account;
  account.push_back(ItemUpdateContainer::Update(WalkAccount({101})));
  ASSERT_TRUE(server.PushItems(0, std::move(account), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    return meta.Inventory().AccountClientItem != nullptr &&
           meta.Inventory().AccountClientItem->CompletedTutorialStages.size() == 1;
  }));
  ConfigurableTutorial::TryCreate();
  ConfigurableTutorial::Instance()->TrySyncWithServer();
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  ASSERT_TRUE(meta.PumpUntil([&] { return server.TutorialStages().size() == 3; }));
  EXPECT_EQ(server.TutorialStages(), (std::vector<int16_t>{101, 102, 102}));

  ConfigurableTutorial::TryToDestroyTutorial();
  ConfigurableTutorial::TutorStateWasChanged().Remove(stateSubscription);
  ConfigurableTutorial::SetAssetSource({});
  InventoryPanels::Uninstall();
}
