// The squad screen in its arena and story modes: the enemy's power and the
// line names of the three slots, a filled slot's power and buttons, the
// arena's refusal of a squad short of three, the alert that closes the
// window once the arena drew new enemies, and a story squad too weak for
// its mission sent to the become-stronger window alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"


using namespace MetaWalkNames;
namespace {

// Two heroes of 187.5 power; an arena of three slots listing enemy 77 of
// 300 power, its next draw at 5000.
class SquadScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(meta.UseDatabase(HeroTables::Container()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    ASSERT_TRUE(Testing::UiBase::PushTwoSquadHeroes(meta, server));
    arena.ItemId = ItemID(600);
    for (int32_t i = 0; i < 3; ++i) {
      auto slot = std::make_unique<Shared::ArvMeta::HeroSlotClient>();
      slot->SlotIndex = static_cast<uint8_t>(i);
      arena.slots.push_back(std::move(slot));
    }
    Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient::Enemy enemy;
    enemy.PlayerId = 77;
    enemy.TotalPower = 300.0f;
    arena.Enemies.emplace();
    arena.Enemies->push_back(std::move(enemy));
    arena.NextEnemiesGenerateTime = 5000;
    meta.Inventory().AsyncPvpBuildingItem = &arena;
    UiRig::Options o;
    ui = std::make_unique<UiRig>(o);
  }
  void TearDown() override {
    ui.reset();
    meta.Inventory().AsyncPvpBuildingItem = nullptr;
    MetaProtocol::Shutdown();
  }
  TowerMissionStartWindow* OpenArena() {
    auto* w = ui->Manager().Get<TowerMissionStartWindow>(WindowList::TowerMissionStart);
    if (w == nullptr) return nullptr;
    w->InitWithAsyncPvp(77);
    ui->Manager().ProcessOpen(w);
    ui->Run(0.2f);
    return w;
  }

  MetaRig meta;
  MetaServerDouble server;
  Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient arena;
  std::unique_ptr<UiRig> ui;
};

std::string Key(const char* term) { return std::string("!&?[") + term + "]?&!"; }

}  // namespace

TEST_F(SquadScreen, TheArenaSquadAgainstItsEnemy) {
  TowerMissionStartWindow* w = OpenArena();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Mode(), TowerMissionStartWindow::WindowMode::AsyncPvp);
  EXPECT_EQ(w->AsyncPvpEnemyPlayerId(), 77);
  EXPECT_TRUE(ui->Visible("TowerMissionStartWindow/power"));
  EXPECT_FALSE(ui->Visible("TowerMissionStartWindow/tower"));
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/enemyText"), Key("window/pvp_enemy_power"));
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/enemyValue"), "300");
  // Three slots with their line names; the rest hidden.
  const char* lines[] = {"window/pvp_high_line", "window/pvp_mid_line", "window/pvp_bottom_line"};
  for (int32_t i = 0; i < 3; ++i) {
    const std::string slot = "TowerMissionStartWindow/slots/slot" + std::to_string(i);
    EXPECT_TRUE(ui->Visible(slot)) << i;
    EXPECT_EQ(ui->Text(slot + "/line"), Key(lines[i]));
    EXPECT_TRUE(ui->Visible(slot + "/empty"));
    EXPECT_FALSE(ui->Visible(slot + "/filled"));
    EXPECT_FALSE(ui->Visible(slot + "/remove"));
    // An empty slot's "choose a hero" stays inside its slot, so that the
    // prompts of neighbouring slots never run into one another.
    const Rect box = ui->Find(slot)->WorldRect();
    const Rect prompt = ui->Find(slot + "/empty/name")->WorldRect();
    EXPECT_GE(prompt.x, box.x) << i;
    EXPECT_LE(prompt.x + prompt.w, box.x + box.w) << i;
  }
  EXPECT_FALSE(ui->Visible("TowerMissionStartWindow/slots/slot3"));
  // The enemy lists no heroes: no pictures (no blank squares over the captions).
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(ui->Visible("TowerMissionStartWindow/power/enemy" + std::to_string(i))) << i;

  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/heroes/hero0"));
  ui->Run(0.2f);
  EXPECT_TRUE(ui->Visible("TowerMissionStartWindow/slots/slot0/filled"));
  EXPECT_FALSE(ui->Visible("TowerMissionStartWindow/slots/slot0/empty"));
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/slots/slot0/filled/power"), "187");
  EXPECT_TRUE(ui->Visible("TowerMissionStartWindow/slots/slot0/remove"));
  EXPECT_TRUE(ui->Visible("TowerMissionStartWindow/slots/slot0/weapon"));
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/playerValue"), "187");
  EXPECT_EQ(ui->TextColorOf("TowerMissionStartWindow/power/playerValue"), TowerMissionStartWindow::worsePowerColor);

  // Two of three: refused with its message, nothing sent.
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/heroes/hero1"));
  ui->Run(0.2f);
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/playerValue"), "375");
  EXPECT_EQ(ui->TextColorOf("TowerMissionStartWindow/power/playerValue"), TowerMissionStartWindow::betterPowerColor);
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/start"));
  ui->Run(0.2f);
  EXPECT_EQ(ui->Stack().back(), "InfoPanelWindow");
  EXPECT_EQ(ui->Text("InfoPanelWindow/hint"), Key("window/pvp_need_select_three_heroes"));
  meta.Pump(5);
  for (const auto& r : server.Requests()) EXPECT_EQ(r.first.find("AsyncPvp"), std::string::npos) << r.first;

  // The remove button frees the slot.
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/slots/slot0/remove"));
  ui->Run(0.2f);
  EXPECT_TRUE(ui->Visible("TowerMissionStartWindow/slots/slot0/empty"));
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/playerValue"), "187");
}

// New enemies drawn while the window is open: the alert, whose button
// closes the window.
TEST_F(SquadScreen, ANewEnemyDrawClosesTheArenaSquad) {
  TowerMissionStartWindow* w = OpenArena();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->CanShowAsyncPvp());
  arena.NextEnemiesGenerateTime = 9000;
  ArvMeta::UpdatedItem update(&arena, &arena, false, true, false);
  meta.Inventory().InventoryWasUpdated.Invoke(std::vector<ArvMeta::UpdatedItem>{update});
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_EQ(ui->Text("AlertWindow/panel/title"), Key("window/async_pvp_reroll_alert_title"));
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::TowerMissionStart));
  ASSERT_TRUE(ui->Tap("AlertWindow/panel/submit"));
  ui->Run(0.3f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::TowerMissionStart));
}

// A story squad of 187 against m2's 200 goes to the become-stronger window
// alone, and nothing is sent yet.
TEST_F(SquadScreen, AWeakStorySquadIsSentToBecomeStronger) {
  Testing::UiBase::Campaign campaign(meta.Data());
  auto* w = ui->Manager().Get<TowerMissionStartWindow>(WindowList::TowerMissionStart);
  ASSERT_NE(w, nullptr);
  w->InitWithStory("m2");
  ui->Manager().ProcessOpen(w);
  ui->Run(0.2f);
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/enemyText"), Key("window/power_recommended"));
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/power/enemyValue"), "200");
  EXPECT_EQ(ui->Text("TowerMissionStartWindow/slots/slot0/line"), "");
  // A story mission has no rival: no hero pictures over the caption.
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(ui->Visible("TowerMissionStartWindow/power/enemy" + std::to_string(i))) << i;
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/heroes/hero0"));
  ui->Run(0.2f);
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/start"));
  ui->Run(0.3f);
  EXPECT_EQ(ui->Stack(), std::vector<std::string>{"WhereToBecomeStrongerWindow"});
  meta.Pump(5);
  for (const auto& r : server.Requests()) EXPECT_NE(r.first, "StoryMissions.StartStoryMission");
}
