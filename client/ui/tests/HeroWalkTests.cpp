#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/InventoryPanels.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "core/time/UnixTime.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"


using namespace MetaWalkNames;
namespace {

std::unique_ptr<Shared::ArvMeta::Items::HeroItem> Hero(int16_t level, int16_t grade) {
  return std::make_unique<Shared::ArvMeta::Items::HeroItem>(ItemID(500), HeroTables::HERO, HeroTables::HERO, level,
                                                            grade, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt);
}

constexpr int16_t EXPERIENCE = 217;

std::unique_ptr<Shared::ArvMeta::Items::CurrencyItem> Soft(int32_t count) {
  return std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), HeroTables::SOFT, count, int16_t(1));
}

std::unique_ptr<Shared::ArvMeta::Items::CurrencyItem> Experience(int32_t count) {
  return std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(601), EXPERIENCE, count, int16_t(70));
}

size_t Sent(const MetaServerDouble& server, const std::string& declaration) {
  return server.RequestCount(declaration);
}

}  // namespace

// The heroes screen against the meta-server double: the hero's numbers
// come from the hand-made tables; the level-up's price goes through the
// payment check, the request reaches the server, and the server's push of
// the raised hero and the lower currency redraws the panel, the currency
// counter and the power-change popup.
TEST(HeroWalk, LevelUpAgainstTheMetaServerDouble) {
  MetaRig meta;
  auto content = HeroTables::Container();
  content->Items.push_back(MetaTesting::Described<Shared::CommonData::Yal::HeroBuildingItemDescription>(8));
  // Levels 1 and 2 also cost 30 hero experience, which is capped at 100.
  for (auto& item : content->Items) {
    auto* hero = dynamic_cast<Shared::CommonData::Yal::HeroItemDescription*>(item.get());
    if (hero == nullptr || hero->Id != HeroTables::HERO) continue;
    for (size_t step : {size_t(1), size_t(2)}) hero->mLevels[step]->Price->Add(EXPERIENCE, 30);
  }
  auto experience = MetaTesting::Described<Shared::CommonData::Yal::CurrencyItemDescription>(EXPERIENCE);
  experience->StageIds = {70};
  experience->mStartStageId = 70;
  content->Items.push_back(std::move(experience));
  auto stage = std::make_unique<Shared::CommonData::Yal::CurrencyStageDescription>();
  stage->Id = 70;
  stage->MaxCount = 100;
  content->CurrencyStageDescriptions.push_back(std::move(stage));
  ASSERT_TRUE(meta.UseDatabase(std::move(content)));
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  Entries first;
  first.push_back(ItemUpdateContainer::Add(Hero(1, 2)));
  first.push_back(ItemUpdateContainer::Add(Soft(500)));
  first.push_back(ItemUpdateContainer::Add(Experience(80)));
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  slots.push_back(std::make_unique<Shared::ArvMeta::HeroSlotClient>());
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroBuildingItem>(
      ItemID(700), int16_t(8), int16_t(1), 0, std::nullopt, false, std::move(slots), std::nullopt)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().HeroBuildingItem != nullptr; }));

  UiRig::Options o;
  o.terms = {{"upgrade/level", "Level"}, {"window/reset_hero_level_title", "Reset"},
             {"window/reset_hero_levelreset_cap_title", "Too much"},
             {"window/reset_hero_levelreset_cap", "{0} over the cap"}};
  UiRig ui(o);
  InventoryPanels::Install();
  ASSERT_NE(ui.Manager().Open(WindowList::CharacterSelectWindow), nullptr);
  ui.Run(0.2f);
  // Grade 2, level 1: power (100 + 10 + 10) + (0 + 5) = 125 and the bonus
  // 0.5 of it: 187.5; health row 102 over grades 0..2: 220; attack -5.
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/level"), "Level 1");
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/power"), "187");
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/health"), "220");
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/damage"), "-5");
  EXPECT_EQ(ui.Text("CharacterSelectWindow/top/currency13/value"), "500");

  // Level 2's step: 100 soft, needing grade 2; the player pays.
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/levelUp"));
  ASSERT_TRUE(meta.PumpUntil([&] { return Sent(server, "Heroes.StartHeroLevelUp") == 1; }));
  Entries raised;
  raised.push_back(ItemUpdateContainer::Update(Hero(2, 2)));
  raised.push_back(ItemUpdateContainer::Update(Soft(400)));
  raised.push_back(ItemUpdateContainer::Update(Experience(50)));
  ASSERT_TRUE(server.PushItems(0, std::move(raised), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return ui.Text("CharacterSelectWindow/panel/level") == "Level 2";
  }));
  // Level 2: the level row adds 5 more: 130 and 65, 195.
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/power"), "195");
  EXPECT_EQ(ui.Text("CharacterSelectWindow/top/currency13/value"), "400");
  EXPECT_EQ(ui.Text("PowerUpWindow/panel/current"), "195");
  EXPECT_EQ(ui.Text("PowerUpWindow/panel/difference"), "+7");
  ui.Run(2.0f);

  // A reset gives back the experience of levels 1 and 2 (60); with 50 held
  // and a cap of 100, 10 would be lost: a second dialog says so.
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/resetLevel"));
  ui.Run(0.3f);
  EXPECT_EQ(ui.Text("DialogWithRewardAndPrice/panel/title"), "Reset");
  EXPECT_EQ(ui.Text("DialogWithRewardAndPrice/panel/rewards/content/reward0/count"), "60");
  ASSERT_TRUE(ui.Tap("DialogWithRewardAndPrice/panel/submit"));
  ui.Run(0.5f);
  EXPECT_EQ(ui.Text("DialogWithRewardAndPrice/panel/title"), "Too much");
  EXPECT_EQ(ui.Text("DialogWithRewardAndPrice/panel/label"), "<color=#EE7F8D>10 over the cap</color>");
  EXPECT_EQ(ui.Text("DialogWithRewardAndPrice/panel/rewards/content/reward0/count"), "10");
  EXPECT_EQ(Sent(server, "Heroes.ResetHeroLevels"), 0u);
  ASSERT_TRUE(ui.Tap("DialogWithRewardAndPrice/panel/submit"));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return Sent(server, "Heroes.ResetHeroLevels") == 1;
  }));

  // A grade-up: the request, then the pushed hero of grade 3 is announced
  // (once the reset's answer took the spinner away).
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow);
  }));
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/gradeUp")) << ::testing::PrintToString(ui.Stack());
  ASSERT_TRUE(meta.PumpUntil([&] { return Sent(server, "Heroes.StartHeroGradeUp") == 1; }));
  Entries graded;
  graded.push_back(ItemUpdateContainer::Update(Hero(2, 3)));
  ASSERT_TRUE(server.PushItems(0, std::move(graded), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return ui.Manager().IsOpened(WindowList::NewHeroGrade);
  }));
  ui.Manager().Close(WindowList::NewHeroGrade, true);
  ui.Manager().Close(WindowList::PowerUpWindow, true);
  ui.Run(0.5f);

  // Two new heroes pushed at once are announced one after the other (new
  // heroes are announced once the lobby has been loaded).
  meta.Data().isLobbyLoadedOnce = true;
  Entries newcomers;
  for (int32_t id : {510, 511}) {
    newcomers.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
        ItemID(id), int16_t(2), int16_t(2), int16_t(1), int16_t(id == 510 ? 1 : 3), std::vector<ItemID>{},
        std::nullopt, 0, std::nullopt)));
  }
  ASSERT_TRUE(server.PushItems(0, std::move(newcomers), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return ui.Manager().IsOpened(WindowList::NewHeroWindow);
  }));
  ui.Run(0.5f);
  auto starsShown = [&] {
    int32_t n = 0;
    for (int32_t i = 0; i < 5; ++i) n += ui.ColorOf("NewHeroWindow/panel/stars/star" + std::to_string(i)).a > 0 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(starsShown(), 1);
  ASSERT_TRUE(ui.Tap("NewHeroWindow/panel/continue"));
  ui.Run(0.5f);
  EXPECT_EQ(starsShown(), 3);
  ASSERT_TRUE(ui.Tap("NewHeroWindow/panel/continue"));
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::NewHeroWindow));

  // A hero past the tables (grade 9, level 7, an unknown skin) is shown as
  // far as it goes; the screen still works.
  {
    Testing::LogCapture log;
    Entries odd;
    odd.push_back(ItemUpdateContainer::Update(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
        ItemID(500), HeroTables::HERO, HeroTables::HERO, int16_t(7), int16_t(9), std::vector<ItemID>{}, std::nullopt,
        0, ItemID(999))));
    ASSERT_TRUE(server.PushItems(0, std::move(odd), 1));
    ASSERT_TRUE(meta.PumpUntil([&] {
      ui.Frame();
      return ui.Text("CharacterSelectWindow/panel/level") == "Level 7";
    }));
    ui.Run(0.5f);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "CharacterSelectWindow: hero 500 (grade 9, level 7) is past its tables");
  }
  // Its grade rose, so it was announced; past that, the other hero's cell
  // (level 1) still selects it.
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::NewHeroGrade));
  ui.Manager().Close(WindowList::NewHeroGrade, true);
  ui.Run(2.0f);
  std::string other;
  for (int32_t i = 0; i < 8 && other.empty(); ++i) {
    const std::string cell = "CharacterSelectWindow/list/content/hero" + std::to_string(i);
    if (ui.Visible(cell) && ui.Text(cell + "/level") == "1") other = cell;
  }
  ASSERT_FALSE(other.empty());
  ASSERT_TRUE(ui.Tap(other)) << other << ::testing::PrintToString(ui.Stack());
  ui.Run(0.5f);
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/level"), "Level 1");
  InventoryPanels::Uninstall();
  MetaProtocol::Shutdown();
}

// The reset button after a reset: disabled, its caption hidden and the
// time-out counting down in its place (never below zero); a tap on it says
// why. At level 1 it is disabled with its caption.
TEST(HeroWalk, TheResetTimeOutCountsDownOnTheResetButton) {
  MetaRig meta;
  auto content = HeroTables::Container();
  content->Items.push_back(MetaTesting::Described<Shared::CommonData::Yal::HeroBuildingItemDescription>(8));
  ASSERT_TRUE(meta.UseDatabase(std::move(content)));
  auto building = [](std::optional<int32_t> timeOut) {
    std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
    return std::make_unique<Shared::ArvMeta::Items::HeroBuildingItem>(ItemID(700), int16_t(8), int16_t(1), 0, std::nullopt,
                                                                     false, std::move(slots), timeOut);
  };
  const int32_t now = Shared::UnixTime::UnixTimeNow();
  Entries first;
  first.push_back(ItemUpdateContainer::Add(Hero(2, 2)));
  first.push_back(ItemUpdateContainer::Add(building(now + 2 * 3600 + 5 * 60)));
  meta.Inventory().OnItemsUpdated(first);
  UiRig::Options o;
  o.terms = {{"button/reset_hero_level", "Reset"}, {"window/reset_hero_deny", "Not yet"},
             {"window/no_hero_level_to_reset", "Nothing to reset"}};
  UiRig ui(o);
  auto* w = ui.Manager().Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow);
  ASSERT_NE(w, nullptr);
  ui.Manager().ProcessOpen(w);
  ui.Run(0.2f);
  EXPECT_TRUE(w->resetLevelButton->Disable());
  EXPECT_FALSE(ui.Visible("CharacterSelectWindow/panel/resetLevel/caption"));
  EXPECT_TRUE(ui.Visible("CharacterSelectWindow/panel/resetLevel/timer"));
  EXPECT_TRUE(w->ResetTimerRunning());
  // Two hours and some minutes: the hours lead the countdown.
  const std::string shown = ui.Text("CharacterSelectWindow/panel/resetLevel/timer");
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), '2') << shown;
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/resetLevel"));
  ui.Run(0.2f);
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Not yet");

  // A time-out already past shows zero, never a negative time; the same
  // as one that ends this second.
  Entries passed;
  passed.push_back(ItemUpdateContainer::Update(building(now - 600)));
  meta.Inventory().OnItemsUpdated(passed);
  ui.Run(0.5f);
  const std::string zero = ui.Text("CharacterSelectWindow/panel/resetLevel/timer");
  EXPECT_EQ(zero.find('-'), std::string::npos) << zero;
  Entries ending;
  ending.push_back(ItemUpdateContainer::Update(building(now - 5)));
  meta.Inventory().OnItemsUpdated(ending);
  ui.Run(0.5f);
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/resetLevel/timer"), zero);

  // No time-out: enabled with its caption, no timer.
  Entries free;
  free.push_back(ItemUpdateContainer::Update(building(std::nullopt)));
  meta.Inventory().OnItemsUpdated(free);
  ui.Run(0.5f);
  EXPECT_FALSE(w->resetLevelButton->Disable());
  EXPECT_TRUE(ui.Visible("CharacterSelectWindow/panel/resetLevel/caption"));
  EXPECT_FALSE(ui.Visible("CharacterSelectWindow/panel/resetLevel/timer"));
  EXPECT_FALSE(w->ResetTimerRunning());

  // Level 1: disabled with its caption; a tap says there is nothing to reset.
  Entries low;
  low.push_back(ItemUpdateContainer::Update(Hero(1, 2)));
  meta.Inventory().OnItemsUpdated(low);
  ui.Run(0.5f);
  EXPECT_TRUE(w->resetLevelButton->Disable());
  EXPECT_TRUE(ui.Visible("CharacterSelectWindow/panel/resetLevel/caption"));
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/resetLevel"));
  ui.Run(0.2f);
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Nothing to reset");
  ui.Manager().Close(WindowList::CharacterSelectWindow, true);
  ui.Run(0.2f);
  EXPECT_FALSE(w->ResetTimerRunning());
}
