// The global map: its horizontal bounds and drag, the act points' progress,
// marks and enabled state read from the campaign, the selection mark on the
// next ready act, the alerts of locked features, the act a tap opens with
// and without the meta connection, and the focus a tutorial step asks for.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/base/GlobalMap.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/StoryTowerModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using Platform::Scene::Vector3;
using Testing::UiBase::Campaign;
using Testing::UiBase::SquadHero;

namespace {

// The view is 1920 x 1080 with an orthographic half height of 5: half its
// width is 5 x 16 / 9 world units.
constexpr float HALF_WIDTH = 5.0f * 1920.0f / 1080.0f;

class GlobalMap : public ::testing::Test {
 protected:
  void Connect(Campaign::Locks locks = Campaign::Locks()) {
    ASSERT_TRUE(meta().UseDatabase(HeroTables::Container()));
    ASSERT_TRUE(server().Start());
    ASSERT_TRUE(meta().ConnectTo(server()));
    // Two heroes of 187.5: m1 (100) is within reach, m4 (400) and h1 (900) not.
    ASSERT_TRUE(Testing::UiBase::PushTwoSquadHeroes(meta(), server()));
    campaign = std::make_unique<Campaign>(meta().Data(), locks);
    MakeUi();
  }
  void MakeUi() {
    UiRig::Options o;
    o.terms = {{"act.1.name", "Marsh"}, {"window/chapter", "Chapter"}};
    ui = std::make_unique<UiRig>(o);
  }
  GlobalMapWindow* OpenMap() {
    auto* w = ui->Manager().Open<GlobalMapWindow>(WindowList::GlobalMapWindow);
    ui->Run(0.2f);
    return w;
  }
  void TearDown() override {
    ui.reset();
    campaign.reset();
    MetaProtocol::Shutdown();
  }

  // Fresh for each case of a table.
  void Reset() {
    TearDown();
    mServer.reset();
    mMeta.reset();
    mMeta = std::make_unique<MetaRig>();
    mServer = std::make_unique<MetaServerDouble>();
  }
  MetaRig& meta() { return *mMeta; }
  MetaServerDouble& server() { return *mServer; }
  std::unique_ptr<MetaRig> mMeta = std::make_unique<MetaRig>();
  std::unique_ptr<MetaServerDouble> mServer = std::make_unique<MetaServerDouble>();
  std::unique_ptr<Campaign> campaign;
  std::unique_ptr<UiRig> ui;
};

}  // namespace

// Left bound, right bound, inside, and a map narrower than the view where
// the right bound wins; only a map wider than the view can be dragged.
TEST_F(GlobalMap, ClampKeepsTheViewInsideTheMap) {
  MakeUi();
  GlobalMapWindow* map = OpenMap();
  ASSERT_NE(map, nullptr);
  GlobalMapManager& m = map->manager();
  EXPECT_NEAR(m.cameraHalfWidth, HALF_WIDTH, 1e-4f);
  EXPECT_EQ(GlobalMapManager::instance, &m);
  struct Case {
    Vec2 constraints;
    float x;
    float expected;
    bool canDrag;
  };
  const Case cases[] = {
      {{-9.5f, 45.0f}, -5.0f, -9.5f + HALF_WIDTH, true},
      {{-9.5f, 45.0f}, 40.0f, 45.0f - HALF_WIDTH, true},
      {{-9.5f, 45.0f}, 10.0f, 10.0f, true},
      {{-3.0f, 3.0f}, 0.0f, 3.0f - HALF_WIDTH, false},
      {{-3.0f, 3.0f}, 20.0f, 3.0f - HALF_WIDTH, false},
  };
  for (const Case& c : cases) {
    m.xConstraints = c.constraints;
    const Vector3 clamped = m.ClampPos(Vector3(c.x, 1.5f, -10.0f));
    EXPECT_NEAR(clamped.x, c.expected, 1e-4f) << c.constraints.y << " " << c.x;
    EXPECT_FLOAT_EQ(clamped.y, 1.5f);
    EXPECT_FLOAT_EQ(clamped.z, -10.0f);
    m.cameraNode().SetPosition(Vector3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(m.CanDrag(), c.canDrag) << c.constraints.y;
  }
}

// A drag of 270 px to the left in 8 steps begins at its first step, so the
// other 7 move the view 7 / 8 x 270 x 10 / 1080 = 2.1875 world units to the
// right; on a narrow map neither drags nor focus move it.
TEST_F(GlobalMap, DragAndFocusMoveTheCameraOnlyOnAWideMap) {
  MakeUi();
  GlobalMapWindow* map = OpenMap();
  ASSERT_NE(map, nullptr);
  GlobalMapManager& m = map->manager();
  const float start = m.cameraNode().position().x;
  // The view starts at 0, inside the bounds.
  EXPECT_FLOAT_EQ(start, 0.0f);
  ASSERT_TRUE(ui->Drag("GlobalMapWindow/header", Vec2{-270.0f, 0.0f}));
  ui->Run(1.0f);
  EXPECT_NEAR(m.cameraNode().position().x, start + 2.1875f, 0.01f);
  EXPECT_FLOAT_EQ(m.cameraNode().position().y, 0.0f);

  // Act 12 stands at x 49.5: the focus stops at the right bound (53, no
  // campaign to end the map earlier); the rectangle given is the point's as
  // it stands now.
  Rect rect;
  ASSERT_TRUE(m.FindAndFocus(11, rect));
  const Rect now = ui->Find("GlobalMapWindow/acts/act11")->WorldRect();
  EXPECT_FLOAT_EQ(rect.x, now.x);
  EXPECT_FLOAT_EQ(rect.y, now.y);
  EXPECT_NEAR(m.targetPos.x, 53.0f - HALF_WIDTH, 1e-4f);
  ui->Run(1.0f);
  EXPECT_NEAR(m.cameraNode().position().x, 53.0f - HALF_WIDTH, 0.01f);
  const Vector3 before = m.targetPos;
  EXPECT_FALSE(m.FindAndFocus(55, rect));
  EXPECT_FLOAT_EQ(m.targetPos.x, before.x);

  // A map 10 wide round the view, narrower than its 17.8.
  const float fixed = m.cameraNode().position().x;
  m.xConstraints = Vec2{fixed - 5.0f, fixed + 5.0f};
  ASSERT_FALSE(m.CanDrag());
  ui->Drag("GlobalMapWindow/header", Vec2{300.0f, 0.0f});
  ui->Run(0.5f);
  EXPECT_FLOAT_EQ(m.cameraNode().position().x, fixed);
  ASSERT_TRUE(m.FindAndFocus(0, rect));
  ui->Run(0.5f);
  EXPECT_FLOAT_EQ(m.cameraNode().position().x, fixed);
}

// The map opens on the act to play next in the middle of the view: act 1
// stands at x 0, under the middle of the features' row (-6 to 6), and the
// view's half width of 8.89 fits between the left bound -9.5 and the right
// one, 3.5 past the rightmost point shown (the aggregator's 6: act 2 stands
// at 4.5, and acts 3 to 12 are not shown), so its centre lands on the
// canvas's, 960. A long drag to the left stops the view at 9.5 - 8.89.
TEST_F(GlobalMap, TheMapOpensOnTheNextActAndEndsAfterTheLastChapter) {
  Campaign::Locks locks;
  locks.actH1 = true;
  Connect(locks);
  GlobalMapWindow* map = OpenMap();
  ASSERT_NE(map, nullptr);
  GlobalMapManager& m = map->manager();
  ASSERT_EQ(m.SelectedId(), 0);
  EXPECT_NEAR(m.cameraNode().position().x, 0.0f, 1e-4f);
  const Rect act = ui->Find("GlobalMapWindow/acts/act0")->WorldRect();
  EXPECT_NEAR(act.x + act.w * 0.5f, 960.0f, 0.5f);
  EXPECT_FLOAT_EQ(m.xConstraints.y, 9.5f);
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(ui->Drag("GlobalMapWindow/header", Vec2{-900.0f, 0.0f}));
    ui->Run(1.0f);
  }
  EXPECT_NEAR(m.cameraNode().position().x, 9.5f - HALF_WIDTH, 0.01f);
  // Every point shown stays inside the view.
  for (const char* path : {"acts/act0", "acts/act1", "tower", "aggregator"}) {
    const Rect r = ui->Find(std::string("GlobalMapWindow/") + path)->WorldRect();
    EXPECT_GE(r.x, 0.0f) << path;
    EXPECT_LE(r.x + r.w, 1920.0f) << path;
  }
}

// The points of the two chapters under each campaign state.
TEST_F(GlobalMap, ActPointsShowProgressMarksAndTheNextAct) {
  struct Case {
    const char* name;
    bool lockHard;
    bool lockAct2;
    bool allDone;
    bool enabled0;
    std::string progress0;  // empty: hidden
    bool hard0;
    bool easy0;
    bool enabled1;
    std::string progress1;
    bool easy1;
    int32_t selected;
  };
  const Case cases[] = {
      // The open, unfinished hard act wins over the easy one; nothing is
      // ready (h1 needs 900, m4 400), and no feature is owned.
      {"hard open", false, false, false, true, "0/1", true, false, true, "0/2", true, -1},
      // Act 1 easy: m1 is within reach, so its point carries the mark.
      {"hard locked", true, false, false, true, "0/3", false, true, true, "0/2", true, 0},
      // A locked act 2: its point is disabled, without progress or mark.
      {"act 2 locked", true, true, false, true, "0/3", false, true, false, "", false, 0},
      // Both acts of chapter 1 done: enabled, no progress.
      {"chapter done", false, false, true, true, "", true, false, true, "0/2", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Campaign::Locks locks;
    locks.actH1 = c.lockHard;
    locks.act2 = c.lockAct2;
    Connect(locks);
    if (c.allDone) {
      for (const char* m : {"m1", "m2", "m3"}) campaign->Stars("act.1", m, 3);
      campaign->Stars("act.h1", "h1", 3);
    }
    GlobalMapWindow* map = OpenMap();
    ASSERT_NE(map, nullptr);
    GlobalMapManager& m = map->manager();
    GlobalMapProxy* p0 = m.FindProxy(0);
    GlobalMapProxy* p1 = m.FindProxy(1);
    ASSERT_NE(p0, nullptr);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(ui->Text("GlobalMapWindow/acts/act0/name"), "Chapter");
    EXPECT_EQ(ui->Text("GlobalMapWindow/acts/act0/caption"), "Marsh");
    EXPECT_EQ(p0->button->Enable(), c.enabled0);
    EXPECT_EQ(ui->Visible("GlobalMapWindow/acts/act0/progress"), !c.progress0.empty());
    if (!c.progress0.empty()) {
      EXPECT_EQ(ui->Text("GlobalMapWindow/acts/act0/progress/label"), c.progress0);
    }
    EXPECT_EQ(ui->Visible("GlobalMapWindow/acts/act0/hard"), c.hard0);
    EXPECT_EQ(ui->Visible("GlobalMapWindow/acts/act0/easy"), c.easy0);
    EXPECT_EQ(p1->button->Enable(), c.enabled1);
    EXPECT_EQ(ui->Visible("GlobalMapWindow/acts/act1/progress"), !c.progress1.empty());
    if (!c.progress1.empty()) {
      EXPECT_EQ(ui->Text("GlobalMapWindow/acts/act1/progress/label"), c.progress1);
    }
    EXPECT_EQ(ui->Visible("GlobalMapWindow/acts/act1/easy"), c.easy1);
    EXPECT_FALSE(ui->Visible("GlobalMapWindow/acts/act1/hard"));
    EXPECT_EQ(m.SelectedId(), c.selected);
    EXPECT_EQ(ui->Visible("GlobalMapWindow/selectedIndicator"), c.selected >= 0);
    // Points past the campaign's two chapters are not shown at all (an
    // empty tile would only puzzle).
    EXPECT_TRUE(ui->Visible("GlobalMapWindow/acts/act1"));
    EXPECT_FALSE(ui->Visible("GlobalMapWindow/acts/act2"));
    EXPECT_FALSE(ui->Visible("GlobalMapWindow/acts/act11"));
    Reset();
  }
}

// Every feature point explains its lock with its own alert, even though its
// button is disabled.
TEST_F(GlobalMap, LockedFeaturesShowTheirAlerts) {
  Connect();
  struct Case {
    const char* point;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"tower", "window/global_map_daily_feature_locked", "window/global_map_tower_locked"},
      {"asyncPvp", "window/global_map_daily_feature_locked", "window/global_map_async_pvp_locked"},
      {"dailyMission", "window/global_map_daily_feature_locked", "window/global_map_daily_mission_locked"},
      {"aggregator", "window/global_map_aggregator_feature_locked", "window/global_map_aggregator_locked"},
  };
  ASSERT_NE(OpenMap(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    ASSERT_TRUE(ui->Tap(std::string("GlobalMapWindow/") + c.point));
    ui->Run(0.2f);
    ASSERT_TRUE(ui->Manager().IsOpened(WindowList::AlertWindow));
    EXPECT_EQ(ui->Text("AlertWindow/panel/title"), std::string("!&?[") + c.title + "]?&!");
    EXPECT_EQ(ui->Text("AlertWindow/panel/label"), std::string("!&?[") + c.text + "]?&!");
    ui->Manager().Close(WindowList::AlertWindow, true);
    ui->Run(0.2f);
  }
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::CampaignMissionWindow));
}

// Connected, an open hard act is what its point opens; a locked act shows
// the notice of its requirement and opens nothing.
TEST_F(GlobalMap, ActTapsOpenTheCampaignOnTheRightAct) {
  Campaign::Locks locks;
  locks.act2 = true;
  Connect(locks);
  ASSERT_NE(OpenMap(), nullptr);
  ASSERT_TRUE(ui->Tap("GlobalMapWindow/acts/act0"));
  ui->Run(0.3f);
  auto* campaignWindow = ui->Manager().SearchWindow<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
  ASSERT_NE(campaignWindow, nullptr);
  EXPECT_EQ(campaignWindow->SelectedChapterUid(), "act.h1");
  ui->Manager().Close(WindowList::CampaignMissionWindow, true);
  ui->Run(0.3f);
  // The disabled act 2 still answers the tap, with the alert only.
  ASSERT_TRUE(ui->Tap("GlobalMapWindow/acts/act1"));
  ui->Run(0.3f);
  // The requirement's own notice: the info panel.
  EXPECT_EQ(ui->Stack(), (std::vector<std::string>{"GlobalMapWindow", "InfoPanelWindow"}));
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::CampaignMissionWindow));
}

// Without the meta connection a hard act opens whenever it exists, even a
// locked one.
TEST_F(GlobalMap, OfflineTheHardActOpensWhateverItsLock) {
  Campaign::Locks locks;
  locks.actH1 = true;
  campaign = std::make_unique<Campaign>(meta().Data(), locks);
  MakeUi();
  ASSERT_FALSE(MetaProtocol::IsConnected());
  GlobalMapWindow* map = OpenMap();
  ASSERT_NE(map, nullptr);
  map->manager().OnButtonClick(0);
  ui->Run(0.3f);
  auto* campaignWindow = ui->Manager().SearchWindow<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
  ASSERT_NE(campaignWindow, nullptr);
  EXPECT_EQ(campaignWindow->SelectedChapterUid(), "act.h1");
}

// The points a tutorial step looks for stand under the window's root, and
// the scene is off while the window is hidden.
TEST_F(GlobalMap, TutorialPathsAndTheSceneFollowTheWindow) {
  MakeUi();
  GlobalMapWindow* map = OpenMap();
  ASSERT_NE(map, nullptr);
  for (const char* path : {"acts/act0", "acts/act11", "tower", "asyncPvp", "dailyMission", "aggregator"}) {
    EXPECT_NE(map->root().Find(path), nullptr) << path;
  }
  const struct {
    const char* path;
    int32_t id;
  } ids[] = {{"tower", 100}, {"asyncPvp", 101}, {"dailyMission", 102}, {"aggregator", 103}, {"acts/act3", 3}};
  for (const auto& i : ids) {
    GlobalMapProxy* p = map->manager().FindProxy(i.id);
    ASSERT_NE(p, nullptr) << i.path;
    EXPECT_EQ(p->root, map->root().Find(i.path)) << i.path;
  }
  EXPECT_TRUE(map->manager().IsEnabled());
  ui->Manager().Close(WindowList::GlobalMapWindow, true);
  ui->Run(0.3f);
  EXPECT_FALSE(map->manager().IsEnabled());
}

// The walk from the map into a tower floor against the double: every act
// locked, the owned tower's point is open, the arena's locked, and the
// selection mark rests on the tower, the first feature available; a tap opens the tower window, whose start opens the squad screen;
// the floor starts with its hero, mission and power; back in the lobby the
// map opens again.
TEST(GlobalMapWalk, FromTheTowerPointIntoAFloorAndBack) {
  MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  auto tower = std::make_unique<Shared::Meta::Common::TowerMissionsBuildingClientItem>();
  tower->ItemId = Shared::ArvMeta::Items::ItemID(900);
  tower->DescId = 105;
  tower->SetGrade(1);
  std::vector<std::unique_ptr<ItemUpdateContainer>> first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      Shared::ArvMeta::Items::ItemID(500), int16_t(1), int16_t(1), int16_t(1), int16_t(2),
      std::vector<Shared::ArvMeta::Items::ItemID>{}, std::nullopt, 0, std::nullopt)));
  first.push_back(ItemUpdateContainer::Add(std::move(tower)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().TowerBuildingItem != nullptr; }));
  Testing::UiBase::StartedMission started;
  started.Record(meta.Data());
  Platform::Prefs::Preferences().SetInt("towerSelection_0", 0);
  Campaign::Locks locks;
  locks.act1 = true;
  locks.act2 = true;
  locks.actH1 = true;
  Campaign campaign(meta.Data(), locks);
  {
    UiRig ui;
    auto* map = ui.Manager().Open<GlobalMapWindow>(WindowList::GlobalMapWindow);
    ASSERT_NE(map, nullptr);
    ui.Run(0.2f);
    GlobalMapProxy* point = map->manager().FindProxy(100);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->button->Enable());
    EXPECT_FALSE(map->manager().FindProxy(101)->button->Enable());
    EXPECT_FALSE(map->manager().FindProxy(0)->button->Enable());
    EXPECT_EQ(map->manager().SelectedId(), 100);
    EXPECT_TRUE(ui.Visible("GlobalMapWindow/selectedIndicator"));
    // The owned tower's point names the feature and says what a tap does.
    EXPECT_EQ(ui.Text("GlobalMapWindow/tower/name"), Client::UI::HelperExtension::Localize("item/tower_name"));
    EXPECT_EQ(ui.Text("GlobalMapWindow/tower/caption"), Client::UI::HelperExtension::Localize("button/open"));
    // The view jumped to the mark: the tower's x 6 left of 0, held by the
    // map's left bound.
    EXPECT_NEAR(map->manager().cameraNode().position().x, -9.5f + HALF_WIDTH, 1e-3f);
    ASSERT_TRUE(ui.Tap("GlobalMapWindow/tower"));
    ui.Run(0.3f);
    ASSERT_FALSE(ui.Stack().empty());
    EXPECT_EQ(ui.Stack().back(), "TowerWindow");
    ASSERT_TRUE(ui.Tap("TowerWindow/start"));
    ui.Run(0.3f);
    ASSERT_TRUE(ui.Manager().IsOpened(WindowList::TowerMissionStart));
    ASSERT_TRUE(ui.Tap("TowerMissionStartWindow/heroes/hero0"));
    ui.Run(0.3f);
    ASSERT_TRUE(ui.Tap("TowerMissionStartWindow/start"));
    ASSERT_TRUE(meta.PumpUntil([&] {
      ui.Frame();
      return started.count == 1;
    }, std::chrono::seconds(3)));
    EXPECT_EQ(server.RequestsNaming("StartTowerMission"), 1u);
    EXPECT_EQ(started.heroes, std::vector<Shared::ArvMeta::Items::ItemID>{Shared::ArvMeta::Items::ItemID(500)});
    EXPECT_EQ(started.mission, "mission.mossbank_ford");
    EXPECT_EQ(started.power, 200);
    ui.Manager().CloseAll(true);
    ui.Run(0.3f);
    ASSERT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
    meta.Data().ProcessLobbyStartActions();
    ui.Run(0.3f);
    EXPECT_EQ(ui.Stack(), std::vector<std::string>{"GlobalMapWindow"});
    EXPECT_TRUE(map->manager().IsEnabled());
  }
  meta.Data().TryStartMissionPvE = nullptr;
  MetaProtocol::Shutdown();
}
