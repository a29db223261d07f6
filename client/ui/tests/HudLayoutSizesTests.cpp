// The battle's top of the screen at four sizes from 640x360 to 3840x2160
// (one a phone's 19.5:9 with notches at its sides): the boss bar with its
// name and count, the timer, the hero switch row of three portraits and
// the quest panel (folded and open) each lie inside the safe area and none
// overlaps another, nor the settings button.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameCharacterWindow.h"
#include "client/ui/battle/IngameSideQuestsWindow.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/WindowList.h"
#include "testing/battle/AimWorld.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using Client::UI::Rect;
using Client::UI::UIElement;
using Client::UI::WindowList;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Common::UnitClassType;
using Testing::Aiming::AimUnit;
using Testing::Ui::UiRig;

// What an element and its shown children cover, in screen pixels.
void Cover(const UIElement& e, float k, Rect& out, bool& any) {
  // Returning here skips the children too, so a hidden parent takes its whole subtree out of the
  // measure even where a child is itself active.
  if (!e.activeSelf) return;
  const Rect r = e.WorldRect();
  // A bare container draws nothing and adds no area of its own, but its children are still visited
  // below. The enabledGraphic flag gates only the image; text or a circle counts without it.
  const bool drawn = (e.hasImage && e.enabledGraphic) || !e.text.empty() || e.circle != nullptr;
  if (drawn && r.w > 0.0f && r.h > 0.0f) {
    const Rect px{r.x * k, r.y * k, r.w * k, r.h * k};
    // The first drawn rectangle replaces the caller's zero one. A union with that zero rectangle
    // would stretch the result to the screen's corner at 0,0.
    if (!any) {
      out = px;
      any = true;
    } else {
      const float x0 = std::min(out.x, px.x), y0 = std::min(out.y, px.y);
      const float x1 = std::max(out.Right(), px.Right()), y1 = std::max(out.y + out.h, px.y + px.h);
      out = Rect{x0, y0, x1 - x0, y1 - y0};
    }
  }
  for (const auto& child : e.children()) Cover(*child, k, out, any);
}

// If nothing under the element is drawn, the zero rectangle returned would overlap nothing on
// screen, so the overlap checks would pass unnoticed. The expectation here makes that case fail
// with the element's name.
Rect Covered(const UIElement& e, float k) {
  Rect r{};
  bool any = false;
  Cover(e, k, r, any);
  EXPECT_TRUE(any) << e.name();
  return r;
}

// The comparisons are strict, so parts that only touch do not overlap: with one ending at x = 10
// and the next starting at 10, 10 < 10 is false.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string Text(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " + std::to_string(r.h) + ")";
}

Shared::Battle::Trusted::QuestInfo Quest(int32_t id) {
  Shared::Battle::Trusted::QuestInfo q;
  q.ID = id;
  q.ProgressInfo = "a quest of some length to read: {0}/{1}";
  q.CurrValue = 0;
  q.MaxValue = 1;
  return q;
}

TEST(HudLayoutSizes, BossBarTimerAndQuestsKeepInTheSafeAreaApartAtEverySize) {
  struct Size {
    int32_t w, h;
    // The safe area's sides in pixels (a phone's notches).
    float left, right;
  };
  const Size sizes[] = {{640, 360, 0, 0}, {1280, 720, 0, 0}, {2340, 1080, 88, 88}, {3840, 2160, 0, 0}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    UiRig::Options o;
    o.width = s.w;
    o.height = s.h;
    o.windows = [](Client::UI::ArvWindowSettings& settings) {
      HudWindows::AddTo(settings);
      BattleWindowCatalogue::AddTo(settings);
    };
    UiRig rig(o);
    // Only the sides are inset. For 2340x1080 with 88 on each side, the area starts at x = 88, is
    // 2340 - 88 - 88 = 2164 wide and ends at 2252.
    const Rect safe{s.left, 0.0f, float(s.w) - s.left - s.right, float(s.h)};
    Client::UI::UIScreen::SetSafeArea(safe);
    rig.Frame();
    auto* hud = rig.Manager().Open<BattleHud>(WindowList::BattleHud);
    auto* units = rig.Manager().Open<IngameUnitUI>(WindowList::IngameUnitUI);
    auto* quests = rig.Manager().Open<IngameSideQuestsWindow>(WindowList::IngameSideQuests);
    auto* switchRow = rig.Manager().Open<IngameCharacterWindow>(WindowList::IngameCharacterWindow);
    ASSERT_TRUE(hud != nullptr && units != nullptr && quests != nullptr && switchRow != nullptr);
    // This vector owns the heroes and team only points at them. When it grows, the unique_ptrs
    // move but the heroes stay put, so the pointers already in team remain valid.
    std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>> heroes;
    std::vector<const Shared::Battle::Common::PlayerHero*> team;
    for (int16_t id : {int16_t(101), int16_t(102), int16_t(103)}) {
      heroes.push_back(std::make_unique<Shared::Battle::Common::PlayerHero>());
      heroes.back()->SetHeroId(id);
      team.push_back(heroes.back().get());
    }
    switchRow->Init(team, [](int32_t) {}, 0);
    AimUnit boss(7, PlayerRole(1, 0), UnitClassType::Boss, Geom2d::Vector::Zero);
    // The cast gives null if the unit UI made another kind of widget for this unit, and the
    // assertion then ends the test before bar is used.
    auto* bar = dynamic_cast<IngameBossUIWidget*>(units->Create(boss, UnitRole::Enemy));
    ASSERT_NE(bar, nullptr);
    bar->SetName("Bog Tyrant of the Long Name");
    bar->SetHpProgress(100, 100, 0, 0);
    for (int32_t id : {1, 2, 3}) quests->UpdateQuestInfo(Quest(id));
    // Cover skips an element with empty text, so the label needs some for its area to count
    // towards the timer.
    hud->scoreboardWidget->timeLabel->text = "00:00";
    rig.Frame();
    bar->PlaceAt(Platform::Engine::Vector3());
    rig.Frame();
    const float k = rig.Manager().canvasScaler().ScaleFactor();
    // These four are measured once, before the quest panel is toggled; only the panel is measured
    // again for each state.
    const Rect timer = Covered(*rig.Find("BattleHud/timer"), k);
    const Rect settings = Covered(*rig.Find("BattleHud/settings"), k);
    const Rect bossBar = Covered(bar->element(), k);
    const Rect heroRow = Covered(*rig.Find("IngameCharacterWindow/wrapper"), k);
    // Three portraits side by side, none on another.
    ASSERT_EQ(switchRow->Items().size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
      EXPECT_FALSE(Overlap(Covered(*switchRow->Items()[i - 1]->canvasGroup, k), Covered(*switchRow->Items()[i]->canvasGroup, k)));
    }
    for (bool open : {false, true}) {
      SCOPED_TRACE(open ? "quests open" : "quests folded");
      // Toggling only on a mismatch gives folded, then open, whichever state the window starts in.
      if (quests->IsShowed() != open) quests->Toggle();
      rig.Frame();
      const Rect panel = Covered(*rig.Find("IngameSideQuests/wrapper"), k);
      const std::vector<std::pair<const char*, Rect>> parts = {
          {"timer", timer}, {"boss bar", bossBar}, {"quests", panel}, {"settings", settings}, {"hero row", heroRow}};
      for (size_t i = 0; i < parts.size(); ++i) {
        const Rect& r = parts[i].second;
        // Half a pixel of rounding is allowed at the sides: with a left edge of 88, 87.5 passes
        // and 87.4 fails. Top and bottom get no such slack.
        EXPECT_GE(r.x, safe.x - 0.5f) << parts[i].first << " " << Text(r);
        EXPECT_LE(r.Right(), safe.Right() + 0.5f) << parts[i].first << " " << Text(r);
        EXPECT_GE(r.y, 0.0f) << parts[i].first << " " << Text(r);
        EXPECT_LE(r.y + r.h, float(s.h)) << parts[i].first << " " << Text(r);
        // Starting at i + 1 compares each pair once and no part with itself: five parts give ten
        // pairs per panel state.
        for (size_t j = i + 1; j < parts.size(); ++j) {
          EXPECT_FALSE(Overlap(r, parts[j].second))
              << parts[i].first << " " << Text(r) << " and " << parts[j].first << " " << Text(parts[j].second);
        }
      }
    }
    // The boss bar centres on the safe area, as the timer does.
    const Rect fill = Covered(*bar->element().Find("bar"), k);
    // For the notched size the expected centre is 88 + 2164 / 2 = 1170. The bar child is measured
    // alone because the name and count could shift the centre of the whole widget's area.
    EXPECT_NEAR(fill.x + fill.w * 0.5f, safe.x + safe.w * 0.5f, 1.0f);
    EXPECT_NEAR(timer.x + timer.w * 0.5f, safe.x + safe.w * 0.5f, 1.0f);
  }
}

}  // namespace
