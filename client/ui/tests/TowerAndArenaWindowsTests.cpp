// The tower's queue, preview and revive popup; the co-operative damage
// shares and countdown; the arena's rows and scores.

#include <gtest/gtest.h>

#include "client/ui/battle/IngameSyncPveDamageWindow.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/BattleWindowsTestHost.h"

namespace tower_and_arena_windows_test {

using namespace Client::UI;
using namespace Client::Battle::View;
using BattleWindowsTest::Answer;
using BattleWindowsTest::FakeHud;
using Testing::Ui::UiRig;

// The stage term takes its number through {0}. The fixed words are what the preview and damage
// titles are compared with.
const std::vector<std::pair<std::string, std::string>> TERMS = {
    {"window/stage_with_number", "Stage {0}"}, {"window/tower_next_hero", "Next hero"},
    {"window/sync_pve_damage_title", "Damage"}};

// Makes heroes from pairs of id and health, where a health of 0 is a dead hero. The skin is ten
// times the id, so hero 2 wears skin 20; that is the pair the tests pass to UpdateHero.
std::vector<std::unique_ptr<PlayerHero>> Heroes(std::vector<std::pair<int16_t, float>> idAndHealth) {
  std::vector<std::unique_ptr<PlayerHero>> out;
  for (auto [id, health] : idAndHealth) {
    auto h = std::make_unique<PlayerHero>();
    h->SetHeroId(id);
    h->SetSkinId(static_cast<int16_t>(id * 10));
    h->SetHealthCoeff(health);
    out.push_back(std::move(h));
  }
  return out;
}
// Borrowed pointers in the same order. The vector passed in still owns the heroes and has to live
// as long as the pointers are used.
std::vector<const PlayerHero*> View(const std::vector<std::unique_ptr<PlayerHero>>& heroes) {
  std::vector<const PlayerHero*> out;
  for (const auto& h : heroes) out.push_back(h.get());
  return out;
}
// Writes a row as one character per item: S for selected, x for disabled, a dot for neither.
// Selected is asked first, so an item that is both shows as S. A row of a dead, a current and a
// waiting hero reads "xS.".
std::string Marks(const std::vector<IngameTowerHeroItem*>& items) {
  std::string s;
  for (const IngameTowerHeroItem* i : items) s += i->IsSelected() ? 'S' : (i->IsDisabled() ? 'x' : '.');
  return s;
}

// The rig is declared last and so destroyed first: its windows go away while the inventory and the
// HUD still exist.
class TowerTest : public ::testing::Test {
 protected:
  // The first test sees these arguments as "Stage 2" with the checkpoint label on.
  TowerTest() : inventory({false, true, false}, 1), rig(BattleWindowsTest::RigOptions(TERMS)) {}
  BattleWindowsTest::TowerInventory inventory;
  FakeHud hud;
  UiRig rig;
};

// The queue starts with the dead marked out; the battle's first living hero
// previews nothing; every later change freezes the battle for the preview
// on the real clock, then the countdown, then resumes.
TEST_F(TowerTest, QueueMarksAndPreviewFreezeTheBattleUntilTheCountdownEnds) {
  // Hero 1 is dead, hero 2 has full health and hero 3 half, so the first living index is 1.
  auto heroes = Heroes({{1, 0.0f}, {2, 1.0f}, {3, 0.5f}});
  auto* w = rig.Manager().Open<IngameTowerWindow>(WindowList::IngameTowerWindow);
  ASSERT_NE(w, nullptr);
  w->Init(View(heroes), 0);
  EXPECT_EQ(w->FirstAliveIndex(), 1);
  // Before any hero has entered the battle, the living ones are both marked selected; half health
  // counts as alive.
  EXPECT_EQ(Marks(w->SmallItems()), "xSS");
  EXPECT_EQ(w->stageLabel->text, "Stage 2");
  EXPECT_TRUE(w->checkpointLabel->activeSelf);
  EXPECT_EQ(w->bigPreviewLabel->text, "Next hero");
  EXPECT_FALSE(w->PreviewShown());

  // Hero 2 is the first living one, so its entry narrows the selection to a single item but shows
  // no preview and does not freeze the battle.
  w->UpdateHero(2, 20);
  EXPECT_EQ(Marks(w->SmallItems()), "xS.");
  EXPECT_FALSE(w->PreviewShown());
  EXPECT_FALSE(inventory.rig.Data().FreezeBattle());
  ASSERT_EQ(w->BigItems().size(), 3u);
  // Colour tells dead from living, and the animation state tells who is current: hero 3 has the
  // living colour although it is not selected.
  EXPECT_EQ(w->BigItems()[0]->characterImage->color, Client::Battle::View::CharacterSelectItem::characterUnpurchasedColor);
  EXPECT_EQ(w->BigItems()[1]->characterImage->color, Client::Battle::View::CharacterSelectItem::characterPurchasedColor);
  EXPECT_EQ(w->BigItems()[2]->characterImage->color, Client::Battle::View::CharacterSelectItem::characterPurchasedColor);
  EXPECT_EQ(w->BigItems()[1]->animationMachine.CurrentState()->stateTag, AnimationMachineStateTag::OnSelect);
  EXPECT_EQ(w->BigItems()[0]->animationMachine.CurrentState()->stateTag, AnimationMachineStateTag::OnDeselect);

  // Moving on to hero 3 marks hero 2 as out together with hero 1, and this time the preview
  // freezes the battle.
  w->UpdateHero(3, 30);
  EXPECT_EQ(Marks(w->SmallItems()), "xxS");
  EXPECT_TRUE(w->PreviewShown());
  EXPECT_TRUE(inventory.rig.Data().FreezeBattle());
  // With the time scale at 0 the game clock stands still, so the preview can end just by real
  // time.
  UITime::SetTimeScale(0.0f);
  rig.Run(2.9f);
  EXPECT_TRUE(w->PreviewShown());
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::Countdown));
  // 2.9 s and 0.2 s make 3.1 s, past the preview's end, which the two checks place between 2.9 and
  // 3.1 s. The countdown takes over with the battle still frozen.
  rig.Run(0.2f);
  EXPECT_FALSE(w->PreviewShown());
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::Countdown));
  EXPECT_TRUE(inventory.rig.Data().FreezeBattle());
  // The scale is static and has to be put back, or later tests would run with a stopped clock.
  UITime::SetTimeScale(1.0f);
  rig.Run(3.2f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::Countdown));
  // The freeze is lifted when the countdown has closed, not when the preview ends.
  EXPECT_FALSE(inventory.rig.Data().FreezeBattle());
}

// Going to the background clears the preview without a countdown.
TEST_F(TowerTest, ClearStopsThePreviewWithoutTheCountdown) {
  auto heroes = Heroes({{1, 1.0f}, {2, 1.0f}});
  auto* w = rig.Manager().Open<IngameTowerWindow>(WindowList::IngameTowerWindow);
  w->Init(View(heroes), 0);
  // Hero 1 is the first living one here, so going straight to hero 2 already counts as a change
  // and shows the preview.
  w->UpdateHero(2, 20);
  EXPECT_TRUE(w->PreviewShown());
  w->Clear();
  // Longer than the preview of about 3 s, so a countdown that was still due would be open by now.
  rig.Run(4.0f);
  EXPECT_FALSE(w->PreviewShown());
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::Countdown));
  // Released, the portraits go back to their pools.
  rig.Manager().Close(w, true);
  EXPECT_TRUE(w->SmallItems().empty());
  EXPECT_TRUE(w->BigItems().empty());
}

class FakeRules final : public ITowerReviveRules {
 public:
  bool can = true;
  bool succeed = true;
  int32_t tries = 0;
  bool CanRevive(const TowerBuilding&) override { return can; }
  void TryRevive(TowerBuilding&, std::function<void()> onSuccess, std::function<void()> onError) override {
    ++tries;
    if (succeed) onSuccess();
    else onError();
  }
};

// Meta connection down or no rules: the popup declines at once. The
// connection is down in this rig, so the popup never offers the price.
TEST_F(TowerTest, ThePopupDeclinesAtOnceWhenOfflineOrWithoutRevives) {
  FakeRules rules;
  TowerMissionsBuildingExtensions::SetRules(&rules);
  for (bool can : {true, false}) {
    SCOPED_TRACE(can);
    rules.can = can;
    // Answers pile up in the handler, so they are emptied to let each pass compare its own.
    hud.handler.answers.clear();
    auto* w = rig.Manager().Open<IngameTowerPopup>(WindowList::IngameTowerPopup);
    ASSERT_NE(w, nullptr);
    w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameTowerPopup));
    rig.Run(0.5f);
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameTowerPopup));
    // The whole list is compared: one refusal, not repeated while the popup closes.
    EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::IngameTowerPopup, false, 0}}));
  }
  // Refusing does not go through TryRevive, even in the pass where the rules would allow a revive.
  EXPECT_EQ(rules.tries, 0);
  // The rules are set for the whole program and point to a local here, so they are taken out
  // before it goes out of scope.
  TowerMissionsBuildingExtensions::SetRules(nullptr);
}

// Sets null itself so as not to depend on what ran before. The error count is read right after the
// call, so the error callback has to run before TryRevive returns; the success callback fails the
// test if it runs.
TEST(TowerMissionsBuildingExtensions, WithoutRulesNothingRevivesAndTheErrorRuns) {
  TowerMissionsBuildingExtensions::SetRules(nullptr);
  Shared::Meta::Common::TowerMissionsBuildingClientItem building;
  EXPECT_FALSE(TowerMissionsBuildingExtensions::CanRevive(building));
  int32_t errors = 0;
  TowerMissionsBuildingExtensions::TryRevive(building, [] { FAIL(); }, [&] { ++errors; });
  EXPECT_EQ(errors, 1);
}

TEST(IngameSyncPveDamageWindow, SharesOfTheDamageAndFolding) {
  // A hit is a value and whether the ally dealt it. reported is the player's share as AddDamage
  // hands it back, or -1 if it was left untouched.
  struct Case {
    std::vector<std::pair<int32_t, bool>> hits;
    int32_t player;
    int32_t ally;
    int32_t reported;
  };
  // Hits come in as negative values. With 1 from the player and 2 from the ally the total is 3,
  // which gives 33 and 67 percent. A hit of 0 leaves the total at 0, where there is no share to
  // work out, so both labels stay at 0.
  const std::vector<Case> cases = {
      {{{-10, true}}, 0, 100, 0},
      {{{-5, false}, {-5, true}}, 50, 50, 50},
      {{{-1, false}, {-2, true}}, 33, 67, 33},
      {{{0, false}}, 0, 0, -1},  // nothing counted: nothing reported
      {{{-7, false}}, 100, 0, 100},
  };
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto* w = rig.Manager().Open<IngameSyncPveDamageWindow>(WindowList::IngameSyncPveDamageWindow);
    ASSERT_NE(w, nullptr);
    // From the second pass on, this also shows that the previous totals were dropped when the
    // window closed.
    EXPECT_EQ(w->playerWrapper.damagePercentLabel->text, "0%");
    EXPECT_EQ(w->playerWrapper.playerDamageTitleLabel->text, "Damage");
    // AddDamage writes to this by reference. A start value of -1 cannot be mistaken for a real
    // share of 0 percent.
    int32_t reported = -1;
    for (auto [value, ally] : cases[i].hits) w->AddDamage(value, ally, reported);
    EXPECT_EQ(reported, cases[i].reported);
    EXPECT_EQ(w->playerWrapper.damagePercentLabel->text, std::to_string(cases[i].player) + "%");
    EXPECT_EQ(w->allyWrapper.damagePercentLabel->text, std::to_string(cases[i].ally) + "%");
    // The bar follows the whole percent of the label: 0.33 in the third case, not a third.
    EXPECT_FLOAT_EQ(w->playerWrapper.damageProgress->Progress(), static_cast<float>(cases[i].player) / 100.0f);
    // Folding keeps the totals; release unfolds and forgets them.
    const int32_t total = w->TotalDamage();
    EXPECT_EQ(w->itemsRoot->WorldRect().w, 520.0f);
    rig.Run(0.2f);
    ASSERT_TRUE(rig.Tap("IngameSyncPveDamageWindow/items/fold"));
    EXPECT_FALSE(w->IsShowed());
    EXPECT_EQ(w->itemsRoot->WorldRect().w, 100.0f);
    EXPECT_FALSE(HelperExtension::IsVisible(*w->contentCanvasGroup));
    // A scale of -1 mirrors the arrow, so it points the other way while the window is folded.
    EXPECT_EQ(w->arrowIconTransform->localScale.x, -1.0f);
    EXPECT_EQ(w->TotalDamage(), total);
    // The window is closed while still folded, so the checks after it see the release both unfold
    // it and clear the totals.
    rig.Manager().Close(w, true);
    EXPECT_TRUE(w->IsShowed());
    EXPECT_EQ(w->TotalDamage(), 0);
    EXPECT_EQ(w->TotalDamageAlly(), 0);
  }
}

// The ally is passed as null, and its row simply keeps an empty name. Closing clears the player's
// name, so the next battle does not start with it.
TEST(IngameSyncPveDamageWindow, RowsShowTheNamesOfThePlayersThatAreThere) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<IngameSyncPveDamageWindow>(WindowList::IngameSyncPveDamageWindow);
  auto player = PlayerData::CreatePlayerData(Heroes({{1, 1.0f}}), std::string("Ayla"));
  w->InitWithHeroes(player.get(), nullptr);
  EXPECT_EQ(w->playerWrapper.playerNick->text, "Ayla");
  EXPECT_EQ(w->allyWrapper.playerNick->text, "");
  rig.Manager().Close(w, true);
  EXPECT_EQ(w->playerWrapper.playerNick->text, "");
}

// 3 s: the label shows 3, 2, 1 as the time passes below each, then closes.
TEST(IngameCoopCountdown, CountsTheSecondsAndClosesBelowZero) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  // Get hands out the window without opening it, so the starting seconds can be set before
  // ProcessOpen uses them.
  auto* w = rig.Manager().Get<IngameCoopCountdown>(WindowList::IngameCoopCountdown);
  ASSERT_NE(w, nullptr);
  w->defaultRemainingSeconds = 3.0f;
  rig.Manager().ProcessOpen(w);
  struct Step {
    float seconds;
    std::string label;
    bool open;
  };
  // The label is the time left, rounded up: 2.95 s reads 3, 1.95 reads 2, 0.95 reads 1, and 0.05
  // still reads 1. The last step brings the time to -0.05, where the window closes with its label
  // left at 1; a 0 is not shown.
  const std::vector<Step> steps = {{0.05f, "3", true}, {1.0f, "2", true}, {1.0f, "1", true}, {0.9f, "1", true},
                                   {0.1f, "1", false}};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    rig.Run(steps[i].seconds);
    EXPECT_EQ(w->secondsLabel->text, steps[i].label);
    EXPECT_EQ(rig.Manager().IsOpened(WindowList::IngameCoopCountdown), steps[i].open);
  }
}

// Knock-outs walk the row: passed icons are out, the next is selected, and
// the count passed is the other side's score.
TEST(IngameAsyncPVPWindow, KnockOutsMarkTheRowAndScoreTheOtherSide) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto ally = Heroes({{1, 1.0f}, {2, 1.0f}, {3, 1.0f}});
  // Hero 7 enters the row already dead, which is what makes the enemy row and its count differ
  // from the ally's below.
  auto enemy = Heroes({{7, 0.0f}, {8, 1.0f}});
  auto* w = rig.Manager().Open<IngameAsyncPVPWindow>(WindowList::IngameAsyncPVPWindow);
  ASSERT_NE(w, nullptr);
  w->Init("me", "them", View(ally), View(enemy));
  EXPECT_EQ(w->playerName1->text, "me");
  EXPECT_EQ(w->playerName2->text, "them");
  EXPECT_EQ(w->playerScore1->text, "0");
  EXPECT_EQ(Marks(w->AllyItems()), "S..");
  // Only the first can be selected, and only alive; dead ones before the
  // first living one are out.
  EXPECT_EQ(Marks(w->EnemyItems()), "x.");
  // The unit is the id of the hero knocked out, and allySide tells which row it belongs to.
  struct Step {
    bool allySide;
    int16_t unit;
    std::string allyMarks, enemyMarks, score1, score2;
  };
  // The score is the position reached in the row, not a tally of calls. Knocking out ally 1 gives
  // the other side 1. Enemy 8 stands second, behind the dead 7, so its fall takes the player's
  // score from 0 straight to 2.
  const std::vector<Step> steps = {
      {true, 1, "xS.", "x.", "0", "1"},
      {true, 2, "xxS", "x.", "0", "2"},
      {false, 8, "xxS", "xx", "2", "2"},
      {true, 3, "xxx", "xx", "2", "3"},  // the last: the row's length, none selected
      {true, 99, "xxx", "xx", "2", "3"}, // not in the row: the whole row
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    if (steps[i].allySide) w->UpdateAlly(steps[i].unit);
    else w->UpdateEnemy(steps[i].unit);
    // Both rows and both scores are compared after each step, so an update that touched the wrong
    // side would show at once.
    EXPECT_EQ(Marks(w->AllyItems()), steps[i].allyMarks);
    EXPECT_EQ(Marks(w->EnemyItems()), steps[i].enemyMarks);
    EXPECT_EQ(w->playerScore1->text, steps[i].score1);
    EXPECT_EQ(w->playerScore2->text, steps[i].score2);
  }
  // Releasing the window empties its rows, as with the tower's portraits.
  rig.Manager().Close(w, true);
  EXPECT_TRUE(w->AllyItems().empty());
}

}  // namespace tower_and_arena_windows_test
