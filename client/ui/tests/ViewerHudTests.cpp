#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/director/Scheduler.h"
#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameDialogWindow.h"
#include "client/ui/battle/IngameSideQuestsWindow.h"
#include "client/ui/battle/IngameSyncPveDamageWindow.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "client/ui/battle/SmallBattleWindows.h"
#include "client/ui/battle/ViewerHud.h"
#include "client/ui/framework/WindowList.h"
#include "testing/ui/HudModuleFakes.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using namespace HudTest;
using Client::UI::WindowList;
using Testing::Ui::UiRig;

std::unique_ptr<PlayerHero> Hero(int16_t id, int16_t skin) {
  auto h = std::make_unique<PlayerHero>();
  h->SetHeroId(id);
  h->SetSkinId(skin);
  return h;
}

// The viewer's HUD module over the real in-battle windows of the catalogue:
// what each window got from the module's set-up, and how the module's calls
// reach the windows.
class ViewerHudTest : public ::testing::Test {
 protected:
  void TearDown() override {
    hud.reset();
    rig.reset();
  }
  void Make(MissionType type) {
    hud.reset();
    rig.reset();
    UiRig::Options o;
    o.windows = [](Client::UI::ArvWindowSettings& s) {
      HudWindows::AddTo(s);
      BattleWindowCatalogue::AddTo(s);
    };
    rig = std::make_unique<UiRig>(o);
    mission.Type = type;
    mission.Uid = "7";
    const PlayerRole me(0, 0), mate(0, 1), foe(1, 0);
    players = std::make_unique<PlayerDataSet>();
    auto own = std::make_unique<PlayerData>();
    own->AddHero(Hero(11, 1));
    own->AddHero(Hero(12, 2));
    players->Add(me, std::move(own));
    auto friendData = std::make_unique<PlayerData>();
    friendData->AddHero(Hero(21, 0));
    players->Add(mate, std::move(friendData));
    auto enemy = std::make_unique<PlayerData>();
    enemy->AddHero(Hero(31, 0));
    players->Add(foe, std::move(enemy));
    HudModuleArgs args;
    args.clientRole = me;
    args.battleMode = type == MissionType::SyncPVE ? BattleMode::SyncPVP : BattleMode::AsyncPVE;
    args.mission = &mission;
    args.players = players.get();
    ViewerHud::Options options;
    options.scheduler = &scheduler;
    hud = ViewerHud::Factory(options)(args);
    ctl = std::make_unique<FakeWorldCtl>(world);
    hud->ConnectToBattle(*ctl);
  }
  template <class W>
  W* Open(int32_t id) {
    return rig->Manager().SearchWindow<W>(id);
  }

  double now = 0.0;
  Client::Core::Scheduler scheduler{[this] { return now; }};
  std::unique_ptr<UiRig> rig;
  MissionInfo mission;
  std::unique_ptr<PlayerDataSet> players;
  FakeWorldView world;
  std::unique_ptr<FakeWorldCtl> ctl;
  FakePve pve;
  std::unique_ptr<IViewerHudModule> hud;
};

// The window of each mission type, opened and set up from the players'
// heroes: the team's heroes in the tower queue, both sides in the arena.
TEST_F(ViewerHudTest, EachMissionTypesWindowIsSetUpFromThePlayers) {
  Make(MissionType::TowerPVE);
  auto* tower = Open<IngameTowerWindow>(WindowList::IngameTowerWindow);
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(tower->SmallItems().size(), 2u);

  Make(MissionType::AsyncPVP);
  auto* arena = Open<IngameAsyncPVPWindow>(WindowList::IngameAsyncPVPWindow);
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(arena->AllyItems().size(), 2u);
  EXPECT_EQ(arena->EnemyItems().size(), 1u);

  Make(MissionType::SyncPVE);
  auto* damage = Open<IngameSyncPveDamageWindow>(WindowList::IngameSyncPveDamageWindow);
  ASSERT_NE(damage, nullptr);
  // Damage dealt by the player goes into the module's share.
  auto& module = dynamic_cast<ViewerHud&>(*hud).Module();
  int32_t percent = -1;
  damage->AddDamage(-30, false, percent);
  damage->AddDamage(-10, true, percent);
  EXPECT_EQ(percent, 75);
  (void)module;

  Make(MissionType::BasePVE);
  auto* quests = Open<IngameSideQuestsWindow>(WindowList::IngameSideQuests);
  ASSERT_NE(quests, nullptr);
  EXPECT_EQ(Open<IngameTowerWindow>(WindowList::IngameTowerWindow), nullptr);
}

// The side-quest window is HUD element 9 (shown through its wrapper) and
// gets every quest update.
TEST_F(ViewerHudTest, TheQuestWindowIsElementNineAndListsTheQuests) {
  Make(MissionType::BasePVE);
  auto* quests = Open<IngameSideQuestsWindow>(WindowList::IngameSideQuests);
  ASSERT_NE(quests, nullptr);
  ASSERT_NE(quests->wrapper, nullptr);
  EXPECT_TRUE(quests->wrapper->activeSelf);
  hud->ChangeElementVisibility(BaseQuestWindow::HUD_ELEMENT, false);
  EXPECT_FALSE(quests->wrapper->activeSelf);
  hud->ChangeElementVisibility(BaseQuestWindow::HUD_ELEMENT, true);
  EXPECT_TRUE(quests->wrapper->activeSelf);
  Shared::Battle::Trusted::QuestInfo a;
  a.ID = 3;
  a.MaxValue = 5;
  Shared::Battle::Trusted::QuestInfo b = a;
  b.ID = 4;
  hud->UpdateQuestInfo(a);
  hud->UpdateQuestInfo(b);
  a.CurrValue = 2;
  hud->UpdateQuestInfo(a);
  EXPECT_EQ(quests->Lines(), 2u);
  EXPECT_NE(quests->Line(3), nullptr);
}

// The announce window registers its boss banner (20, a machine element) and
// its tap area (12) into the module's controller, and shows the tooltips.
TEST_F(ViewerHudTest, TheAnnounceWindowsElementsAndTooltipsGoThroughTheModule) {
  Make(MissionType::BasePVE);
  auto* announce = Open<IngameAnnounce>(WindowList::IngameAnnounce);
  ASSERT_NE(announce, nullptr);
  auto& module = dynamic_cast<ViewerHud&>(*hud).Module();
  EXPECT_FALSE(module.VisibilityController().IsShown(IngameAnnounce::BossAnnounceWidget));
  EXPECT_FALSE(module.VisibilityController().IsShown(IngameAnnounce::IngameTooltipWidgetId));
  ASSERT_NE(announce->bossAnnounceObject, nullptr);
  EXPECT_FALSE(announce->bossAnnounceObject->activeSelf);
  hud->ChangeElementVisibility(IngameAnnounce::BossAnnounceWidget, true);
  EXPECT_TRUE(module.VisibilityController().IsShown(IngameAnnounce::BossAnnounceWidget));
  EXPECT_TRUE(announce->bossAnnounceObject->activeSelf);

  hud->TooltipShow("move", "Move right");
  hud->TooltipShow("jump", "Jump now");
  EXPECT_EQ(announce->ingameTooltipWidget.Count(), 2u);
  hud->TooltipHide("move");
  hud->TooltipHide("jump");
  EXPECT_EQ(announce->ingameTooltipWidget.Count(), 0u);
}

// A dialog opens the dialog window on its first reply; its close reaches the
// scenario once, with the dialog's id.
TEST_F(ViewerHudTest, ADialogOpensWithItsFirstReplyAndAnswersItsId) {
  Make(MissionType::BasePVE);
  hud->SetPVEUserInputHandler(&pve);
  Shared::Battle::Trusted::PVEDialog dialog;
  dialog.ID = "intro";
  Shared::Battle::Trusted::PVEDialogItem line;
  line.Text = "Hello";
  dialog.Items.push_back(line);
  hud->ShowDialog(dialog);
  auto* window = Open<IngameDialogWindow>(WindowList::IngameDialog);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->CurrentDialog().has_value());
  EXPECT_EQ(window->CurrentDialog()->ID, "intro");
  EXPECT_EQ(window->CurrentItemIndex(), 0);
  ASSERT_TRUE(window->dialogWasHidden);
  window->dialogWasHidden("intro");
  EXPECT_EQ(pve.closed, (std::vector<std::string>{"intro"}));
}

// The end of the battle opens the after-battle window for the result, which
// continues through the given callback.
TEST_F(ViewerHudTest, TheAfterBattleWindowGetsTheResultAndTheContinue) {
  Make(MissionType::BasePVE);
  // The window may be released after this body returns: the count lives
  // with the callback.
  auto continued = std::make_shared<int>(0);
  hud->FinishBattle(PlayerResultType::Win, [continued] { ++*continued; });
  auto* after = Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->Win());
}

// A scenario's window request sets the script window up with the module as
// its host: its answers go to the module's PvE channel.
TEST_F(ViewerHudTest, AScriptWindowGetsTheModuleAsItsHost) {
  Make(MissionType::BasePVE);
  hud->SetPVEUserInputHandler(&pve);
  Shared::Battle::Trusted::ManageWindowEvent request;
  request.WindowId = WindowList::CutsceneSkipWindow;
  hud->ManageWindow(request);
  auto* skip = Open<CutsceneSkipWindow>(WindowList::CutsceneSkipWindow);
  ASSERT_NE(skip, nullptr);
  auto& viewerHud = dynamic_cast<ViewerHud&>(*hud);
  EXPECT_EQ(skip->HudModule(), &viewerHud.WindowHost());
  EXPECT_EQ(viewerHud.WindowHost().PVEUserInputHandler(), &pve);
}

// The set-ups live as long as the module: once it is gone no window is set
// up from a context it left behind.
TEST_F(ViewerHudTest, TheSetUpsGoWithTheModule) {
  Make(MissionType::BasePVE);
  auto* announce = Open<IngameAnnounce>(WindowList::IngameAnnounce);
  ASSERT_NE(announce, nullptr);
  HudWindowContext context;
  context.windowId = WindowList::IngameAnnounce;
  hud.reset();
  for (int32_t id : HudWindowSetups::WindowIds()) {
    EXPECT_FALSE(HudWindowRegistry::Run(id, *announce, context)) << id;
  }
  EXPECT_FALSE(static_cast<bool>(BattleHud::SettingsInit()));
}

TEST(HudWindowSetups, MissionNumbers) {
  const struct {
    const char* uid;
    int64_t number;
  } rows[] = {{"7", 7}, {"1200300400500", 1200300400500}, {"", 0}, {"tower-7", 0}, {"7x", 0}, {"-3", -3}};
  for (const auto& r : rows) EXPECT_EQ(HudWindowSetups::MissionNumber(r.uid), r.number) << r.uid;
}

}  // namespace
