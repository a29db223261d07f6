// The main road from the lobby into a story battle against the meta-server
// double: the global map, the campaign window on act 1 with its first open
// mission, the squad screen with the squad's power against the mission's,
// the start request as the double received it, the battle start with the
// squad, the mission and its power, and after the lobby returns the map
// with the campaign window over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tests/CampaignSquadRig.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/StoryTowerModels.h"
#include "platform/prefs/Preferences.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaBytes.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using Testing::UiBase::Campaign;

namespace {

std::vector<std::vector<uint8_t>> Requests(const MetaServerDouble& server, const std::string& declaration) {
  std::vector<std::vector<uint8_t>> of;
  for (const auto& [name, bytes] : server.Requests()) {
    if (name == declaration) of.push_back(bytes);
  }
  return of;
}

using Testing::Meta::Bytes;

// A connected player with two heroes of 187.5 power each (grade 2, level 1
// of the hand-made tables) and the test campaign.
class CampaignWalk : public ::testing::Test, protected Testing::UiBase::CampaignSquadRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Connect(HeroTables::Container()));
    ASSERT_TRUE(Testing::UiBase::PushTwoSquadHeroes(meta, server));
    UiRig::Options o;
    o.terms = {{"window/power_recommended", "Recommended"}, {"m1.name", "Mossy bank"}, {"act.1.name", "Marsh"}};
    Open(o);
  }
  void TearDown() override { Close(); }
};

}  // namespace

TEST_F(CampaignWalk, FromTheMapIntoAStoryBattleAndBack) {
  // The hard act stays locked: the map's first point leads to act 1.
  Campaign::Locks locks;
  locks.actH1 = true;
  campaign.reset();
  campaign = std::make_unique<Campaign>(meta.Data(), locks);
  ASSERT_NE(ui->Manager().Open(WindowList::GlobalMapWindow), nullptr);
  ui->Run(0.2f);
  EXPECT_EQ(ui->Text("GlobalMapWindow/acts/act0/caption"), "Marsh");
  ASSERT_TRUE(ui->Tap("GlobalMapWindow/acts/act0"));
  ui->Run(0.3f);
  auto* window = ui->Manager().SearchWindow<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->SelectedChapterUid(), "act.1");
  // Nothing played: m1 is the open mission and is chosen; m2 and m3 locked.
  EXPECT_EQ(window->SelectedMissionUid(), "m1");
  EXPECT_EQ(ui->Text("CampaignMissionWindow/panel/mission/index"), "1");
  EXPECT_EQ(ui->Text("CampaignMissionWindow/panel/mission/name"), "Mossy bank");
  EXPECT_TRUE(ui->Visible("CampaignMissionWindow/map/mission0/button"));
  EXPECT_FALSE(ui->Visible("CampaignMissionWindow/map/mission1/button"));
  EXPECT_EQ(ui->Text("CampaignMissionWindow/stars/count"), "0/9");
  // The back button lies wholly on the screen, clear of the title.
  {
    const Rect screen = ui->Find("CampaignMissionWindow")->WorldRect();
    const Rect back = ui->Find("CampaignMissionWindow/close")->WorldRect();
    const Rect title = ui->Find("CampaignMissionWindow/title")->WorldRect();
    EXPECT_GE(back.x, screen.x);
    EXPECT_GE(back.y, screen.y);
    EXPECT_LE(back.x + back.w, screen.x + screen.w);
    EXPECT_LE(back.y + back.h, screen.y + screen.h);
    EXPECT_LE(back.x + back.w, title.x);
  }
  // Two heroes of 187.5 reach m1's 100: the ready mark is on.
  EXPECT_TRUE(ui->Visible("CampaignMissionWindow/panel/mission/start/ready"));

  ASSERT_TRUE(ui->Tap("CampaignMissionWindow/panel/mission/start"));
  ui->Run(0.3f);
  auto* start = ui->Manager().SearchWindow<TowerMissionStartWindow>(WindowList::TowerMissionStart);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/enemyText"), "Recommended");
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/enemyValue"), "100");
  // No hero yet: 0 against 100 is worse, and Start looks not ready.
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/playerValue"), "0");
  EXPECT_EQ(ui->ColorOf("TowerMissionStartWindow/start"), UIColors::gray);
  EXPECT_EQ(ui->TextColorOf("TowerMissionStartWindow/power/playerValue"), TowerMissionStartWindow::worsePowerColor);
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/heroes/hero1"));
  ui->Run(0.5f);
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/playerValue"), "187");
  EXPECT_EQ(ui->TextColorOf("TowerMissionStartWindow/power/playerValue"), TowerMissionStartWindow::betterPowerColor);
  EXPECT_EQ(ui->ColorOf("TowerMissionStartWindow/start"), UIColors::buttonGreen);
  Testing::LogCapture log;
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/start"));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui->Frame();
    return started.count == 1;
  }, std::chrono::seconds(3))) << [&] { std::string t; for (auto& l : log.Texts()) t += l + "\n"; for (auto& [n, b] : server.Requests()) t += n + "\n"; for (auto& x : ui->Stack()) t += x + ","; return t; }();
  Shared::Meta::Common::StartStoryMissionRequest expected;
  expected.ActUid = "act.1";
  expected.MissionUid = "m1";
  expected.HeroItemIds = {ItemID(501)};
  expected.StoryMissionsBuildingItemId = ItemID(77);
  expected.ExpireTime = 1800;
  const auto sent = Requests(server, "StoryMissions.StartStoryMission");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Bytes(expected));
  EXPECT_EQ(started.heroes, std::vector<ItemID>{ItemID(501)});
  EXPECT_EQ(started.mission, "m1");
  EXPECT_EQ(started.power, 100);
  // The squad is remembered by hero description, the empty slots as 0.
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("storySelection_0", -1), HeroTables::HERO);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("storySelection_1", -1), 0);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("storySelection_2", -1), 0);

  // Battle loading closes every window; the lobby's return opens the map
  // and, the act not being finished, the campaign window over it.
  ui->Manager().CloseAll(true);
  ui->Run(0.3f);
  ASSERT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
  meta.Data().ProcessLobbyStartActions();
  ui->Run(0.3f);
  const auto stack = ui->Stack();
  ASSERT_GE(stack.size(), 2u);
  EXPECT_EQ(stack[stack.size() - 2], "GlobalMapWindow");
  EXPECT_EQ(stack.back(), "CampaignMissionWindow");
  auto* again = ui->Manager().SearchWindow<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->SelectedChapterUid(), "act.1");
}

// A squad without heroes is refused with its message, and the remembered
// squad is overwritten with zeros all the same.
TEST_F(CampaignWalk, AnEmptySquadIsRefusedButRemembered) {
  Platform::Prefs::Preferences().SetInt("storySelection_0", 5);
  auto* start = ui->Manager().Get<TowerMissionStartWindow>(WindowList::TowerMissionStart);
  ASSERT_NE(start, nullptr);
  start->InitWithStory("m1");
  ui->Manager().ProcessOpen(start);
  ui->Run(0.2f);
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/start"));
  ui->Run(0.1f);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("storySelection_0", -1), 0);
  EXPECT_TRUE(Requests(server, "StoryMissions.StartStoryMission").empty());
  EXPECT_EQ(started.count, 0);
  EXPECT_EQ(ui->Text("InfoPanelWindow/hint"), "!&?[window/hero_not_selected]?&!");
}

// A won first mission and a lost second one: the lost one stays the chosen
// open mission, only the line out of the won one is filled, the counter
// holds the won stars, a locked mission is refused with its message, and
// the hard button has no partner to offer for act 2.
TEST_F(CampaignWalk, StarsLinesAndLockedMissions) {
  campaign->Stars("act.1", "m1", 3);
  campaign->Stars("act.1", "m2", 0);
  auto* window = ui->Manager().Get<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
  ASSERT_NE(window, nullptr);
  window->Initialize("act.1");
  ui->Manager().ProcessOpen(window);
  ui->Run(0.3f);
  EXPECT_EQ(window->SelectedMissionUid(), "m2");
  EXPECT_EQ(ui->Text("CampaignMissionWindow/stars/count"), "3/9");
  // The stars' track reads against the chapter's back behind it: a
  // contrast of at least 3 to 1 of their relative luminances.
  auto luminance = [](Color c) {
    auto channel = [](uint8_t v) {
      const double x = v / 255.0;
      return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  const double track = luminance(ui->ColorOf("CampaignMissionWindow/stars/bar"));
  const double back = luminance(ui->ColorOf("CampaignMissionWindow/back"));
  EXPECT_GE((std::max(track, back) + 0.05) / (std::min(track, back) + 0.05), 3.0);
  EXPECT_EQ(ui->ColorOf("CampaignMissionWindow/map/line0"), CampaignMissionWindow::missionLineFilledColor);
  EXPECT_EQ(ui->ColorOf("CampaignMissionWindow/map/line1"), CampaignMissionWindow::missionLineEmptyColor);
  EXPECT_FALSE(ui->Visible("CampaignMissionWindow/map/line2"));
  EXPECT_TRUE(ui->Visible("CampaignMissionWindow/map/mission1/button"));
  EXPECT_FALSE(ui->Visible("CampaignMissionWindow/map/mission2/button"));
  MissionInfoData locked;
  locked.MissionUid = "m3";
  locked.IsEnabled = false;
  window->OnMissionButtonClick(locked);
  ui->Run(0.1f);
  EXPECT_EQ(ui->Text("InfoPanelWindow/hint"), "!&?[window/error_locked_mission]?&!");
  EXPECT_EQ(window->SelectedMissionUid(), "m2");
  // Act 1's hard partner is act.h1, whose act passes: both buttons open.
  EXPECT_FALSE(window->difficultyButtons[0]->Disable());
  EXPECT_FALSE(window->difficultyButtons[1]->Disable());
  // Switching to hard shows the partner act.
  window->difficultyButtons[1]->onClick();
  ui->Run(0.1f);
  EXPECT_EQ(window->SelectedChapterUid(), "act.h1");
  EXPECT_EQ(window->SelectedMissionUid(), "h1");
  EXPECT_EQ(ui->Text("CampaignMissionWindow/stars/count"), "0/3");
}

// The map point's parts show their art, not plain squares: the stars are
// the star lit or unlit by their tint, the point and the selection frames
// round the button, the next mission and the start's ready mark dots. The
// stars stand in a row above the selection frame and the dot under it, no
// two of them overlapping; the ready dot sits on the start button's corner.
TEST_F(CampaignWalk, PointPartsShowTheirArtClearOfEachOther) {
  campaign->Stars("act.1", "m1", 2);
  auto* window = ui->Manager().Get<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
  ASSERT_NE(window, nullptr);
  window->Initialize("act.1");
  ui->Manager().ProcessOpen(window);
  ui->Run(0.3f);
  ASSERT_EQ(window->SelectedMissionUid(), "m2");
  const std::string won = "CampaignMissionWindow/map/mission0/";
  const std::string next = "CampaignMissionWindow/map/mission1/";
  struct Art {
    std::string path;
    const char* sprite;
    int visible;  // -1: either
  };
  const Art arts[] = {
      {won + "stars/star0", "UI/star", 1},   {won + "stars/star2", "UI/star", 1},
      {won + "point", "UI/frame", 1},        {won + "selected", "UI/frame", 0},
      {next + "selected", "UI/frame", 1},    {next + "next", "UI/dot", 1},
      {next + "hard", "UI/dot", 0},         {"CampaignMissionWindow/panel/mission/start/ready", "UI/dot", 1},
      {"CampaignMissionWindow/difficulty/hardBadge", "UI/dot", -1},
  };
  for (const Art& a : arts) {
    const UIElement* e = ui->Find(a.path);
    ASSERT_NE(e, nullptr) << a.path;
    EXPECT_EQ(e->sprite, a.sprite) << a.path;
    if (a.visible >= 0) {
      EXPECT_EQ(ui->Visible(a.path), a.visible == 1) << a.path;
    }
  }
  // Two of m1's three stars lit, m2's unlit.
  EXPECT_EQ(ui->ColorOf(won + "stars/star1"), MissionPointerWidget::filledStarColor);
  EXPECT_EQ(ui->ColorOf(won + "stars/star2"), MissionPointerWidget::emptyStarColor);
  EXPECT_EQ(ui->ColorOf(next + "stars/star0"), MissionPointerWidget::emptyStarColor);
  EXPECT_EQ(ui->ColorOf(next + "point"), MissionPointerWidget::pointDefaultColor);

  auto rect = [&](const std::string& path) { return ui->Find(path)->WorldRect(); };
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
  };
  const Rect selection = rect(next + "selected");
  const Rect button = rect(next + "button");
  const Rect point = rect(next + "point");
  // The frames ring the button: the point's inside the selection's.
  EXPECT_LT(selection.x, point.x);
  EXPECT_LT(point.x, button.x);
  EXPECT_GT(selection.Bottom(), point.Bottom());
  EXPECT_GT(point.Bottom(), button.Bottom());
  std::vector<Rect> parts;
  for (int32_t i = 0; i < 3; ++i) parts.push_back(rect(next + "stars/star" + std::to_string(i)));
  for (const Rect& star : parts) EXPECT_LE(star.Bottom(), selection.y);
  parts.push_back(selection);
  parts.push_back(rect(next + "next"));
  EXPECT_GE(parts.back().y, selection.Bottom());
  for (size_t i = 0; i < parts.size(); ++i) {
    for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(overlap(parts[i], parts[j])) << i << " and " << j;
  }
  // The hard badge and the ready dot: each centred on its button's corner
  // quarter, top right.
  auto onCorner = [](const Rect& badge, const Rect& on) {
    const float cx = badge.x + badge.w * 0.5f, cy = badge.y + badge.h * 0.5f;
    return cx > on.x + on.w * 0.75f && cx <= on.Right() && cy >= on.y && cy < on.y + on.h * 0.25f;
  };
  EXPECT_TRUE(onCorner(rect(next + "hard"), button));
  EXPECT_TRUE(onCorner(rect("CampaignMissionWindow/panel/mission/start/ready"),
                       rect("CampaignMissionWindow/panel/mission/start")));
}
