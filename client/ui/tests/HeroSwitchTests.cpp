#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameCharacterWindow.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "testing/ui/UiRig.h"

namespace {

using Client::Battle::View::HudWindows;
using Client::Battle::View::IngameCharacterWindow;
using Shared::Battle::Common::PlayerHero;
using Testing::Ui::UiRig;

class HeroSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiRig::Options o;
    o.windows = [](Client::UI::ArvWindowSettings& s) { HudWindows::AddTo(s); };
    rig = std::make_unique<UiRig>(o);
    window = rig->Manager().Open<IngameCharacterWindow>(Client::UI::WindowList::IngameCharacterWindow);
    ASSERT_NE(window, nullptr);
    for (int16_t id : {int16_t(11), int16_t(12), int16_t(13), int16_t(14)}) {
      heroes.push_back(std::make_unique<PlayerHero>());
      heroes.back()->SetHeroId(id);
      heroes.back()->SetSkinId(int16_t(id + 100));
      list.push_back(heroes.back().get());
    }
  }
  void Init(int32_t missionType) {
    window->Init(list, [this](int32_t i) { picked.push_back(i); }, missionType);
  }
  std::unique_ptr<UiRig> rig;
  IngameCharacterWindow* window = nullptr;
  std::vector<std::unique_ptr<PlayerHero>> heroes;
  std::vector<const PlayerHero*> list;
  std::vector<int32_t> picked;
};

// Portraits carry description ids, skin ids in the alternative missions.
TEST_F(HeroSwitchTest, PortraitIdsByMissionType) {
  Init(0);
  EXPECT_EQ(window->Units(), (std::vector<int16_t>{11, 12, 13, 14}));
  rig->Manager().Close(window, true);
  window = rig->Manager().Open<IngameCharacterWindow>(Client::UI::WindowList::IngameCharacterWindow);
  Init(11);
  EXPECT_EQ(window->Units(), (std::vector<int16_t>{111, 112, 113, 114}));
  EXPECT_EQ(window->Items().size(), 4u) << "the portraits of the first Init went back to the pool";
}

// The row of one portrait lies where the layout puts the row (24 units
// from the left), 68 units wide, in the first battle and in the next.
TEST_F(HeroSwitchTest, TheRowLiesAlikeInEveryBattle) {
  const std::vector<const PlayerHero*> one{list[0]};
  for (int32_t battle = 0; battle < 2; ++battle) {
    SCOPED_TRACE(battle);
    if (battle > 0) {
      rig->Manager().Close(window, true);
      window = rig->Manager().Open<IngameCharacterWindow>(Client::UI::WindowList::IngameCharacterWindow);
      ASSERT_NE(window, nullptr);
    }
    window->Init(one, [](int32_t) {}, 0);
    rig->Frame();
    ASSERT_EQ(window->Items().size(), 1u);
    const Client::UI::Rect r = window->Items()[0]->canvasGroup->WorldRect();
    EXPECT_FLOAT_EQ(r.x, 24.0f);
    EXPECT_FLOAT_EQ(r.w, 68.0f);
  }
}

// Leaving a hero puts it on a 10 s cooldown of real time that counts down
// in whole seconds, also while the battle time is frozen; re-selecting the
// active hero gives it none; the active, dead and cooling portraits refuse.
TEST_F(HeroSwitchTest, SwitchCooldownsOnTheRealClock) {
  Init(0);
  window->UpdateSelectedHero(11);
  EXPECT_TRUE(window->Items()[0]->IsSelected());
  EXPECT_FALSE(window->Items()[0]->IsCoolingDown());
  window->UpdateSelectedHero(11);
  EXPECT_FALSE(window->Items()[0]->IsCoolingDown()) << "re-selecting the active hero";
  window->UpdateSelectedHero(12);
  auto* left = window->Items()[0];
  EXPECT_TRUE(left->IsCoolingDown());
  EXPECT_EQ(left->cooldownLabel->text, "10");
  Client::UI::UITime::SetTimeScale(0.0f);
  rig->Run(0.5f);
  EXPECT_EQ(left->cooldownLabel->text, "9");
  EXPECT_FALSE(window->OnSelect(left)) << "cooling down";
  EXPECT_FALSE(window->OnSelect(window->Items()[1])) << "active";
  window->UpdateDeadHero(13);
  EXPECT_TRUE(window->Items()[2]->IsDead());
  EXPECT_FALSE(window->OnSelect(window->Items()[2])) << "dead";
  EXPECT_TRUE(picked.empty());
  rig->Run(9.6f);
  EXPECT_FALSE(left->IsCoolingDown());
  EXPECT_TRUE(window->OnSelect(left));
  EXPECT_EQ(picked, std::vector<int32_t>{0});
  Client::UI::UITime::SetTimeScale(1.0f);
}

// The gamepad's cycle skips what refuses and stops after count - 1 tries.
TEST_F(HeroSwitchTest, GamepadCycleStopsAfterCountMinusOneTries) {
  Init(0);
  window->UpdateSelectedHero(11);
  window->UpdateDeadHero(12);
  window->OnSelect(true);
  EXPECT_EQ(picked, std::vector<int32_t>{2}) << "12 is dead, 13 next";
  picked.clear();
  window->OnSelect(false);
  EXPECT_EQ(picked, std::vector<int32_t>{3}) << "back from 11 wraps to 14";
  picked.clear();
  window->UpdateDeadHero(13);
  window->UpdateDeadHero(14);
  window->OnSelect(true);
  EXPECT_TRUE(picked.empty());
  // Two portraits of one id: the updates act on the first.
  window->UpdateHealth(11, 0.5f);
  EXPECT_FLOAT_EQ(window->Items()[0]->progressBar->Progress(), 0.5f);
}

}  // namespace
