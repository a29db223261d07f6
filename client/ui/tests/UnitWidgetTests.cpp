#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/framework/WindowList.h"
#include "platform/scene/SceneCamera.h"
#include "testing/battle/AimWorld.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using Platform::Engine::Vector3;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Common::UnitClassType;
using Shared::Battle::Common::UnitClassValue;
using Testing::Aiming::AimUnit;
using Testing::Ui::UiRig;

// The layer on a 1920x1080 screen under an orthographic camera 10 units
// before z = 0 with a half height of 5 (half width 8.889).
class UnitWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiRig::Options o;
    o.windows = [](Client::UI::ArvWindowSettings& s) { HudWindows::AddTo(s); };
    rig = std::make_unique<UiRig>(o);
    node.localPosition = Vector3(0, 0, -10);
    camera.orthographicSize = 5.0f;
    IngameUnitUI::BattleCamera() = &camera;
    layer = rig->Manager().Open<IngameUnitUI>(Client::UI::WindowList::IngameUnitUI);
    ASSERT_NE(layer, nullptr);
  }
  void TearDown() override {
    IngameUnitUI::BattleCamera() = nullptr;
    rig.reset();
  }
  static float Fill(const Client::UI::UIElement* bar) { return bar->anchorMax.x; }

  std::unique_ptr<UiRig> rig;
  Platform::Scene::SceneNode node{"camera"};
  Platform::Scene::SceneCamera camera{node};
  IngameUnitUI* layer = nullptr;
};

// The template by class and role (any-bit class matches).
TEST_F(UnitWidgetTest, TemplateByClassAndRole) {
  using T = IngameUnitUI::Template;
  const struct {
    UnitClassValue type;
    UnitRole role;
    T expected;
  } rows[] = {
      {UnitClassType::Hero, UnitRole::Player, T::Hero},      {UnitClassType::Hero, UnitRole::Ally, T::Ally},
      {UnitClassType::Hero, UnitRole::Enemy, T::Enemy},      {UnitClassType::Summoned, UnitRole::Player, T::AllySummon},
      {UnitClassType::Summoned, UnitRole::Enemy, T::Unit},   {UnitClassType::Boss, UnitRole::Enemy, T::Boss},
      {UnitClassType::Boss, UnitRole::Player, T::Boss},      {UnitClassType::Minion, UnitRole::Enemy, T::Unit},
      {UnitClassType::Minion, UnitRole::Player, T::Unit},
  };
  for (const auto& r : rows) {
    AimUnit unit(1, PlayerRole(0, 0), r.type, Geom2d::Vector::Zero);
    EXPECT_EQ(IngameUnitUI::TemplateOf(unit, r.role), r.expected) << int(r.expected);
  }
  AimUnit a(1, PlayerRole(0, 0), UnitClassType::Minion, Geom2d::Vector::Zero);
  AimUnit b(2, PlayerRole(1, 0), UnitClassType::Minion, Geom2d::Vector::Zero);
  IngameUnitUIWidget* wa = layer->Create(a, UnitRole::Enemy);
  IngameUnitUIWidget* wb = layer->Create(b, UnitRole::Enemy);
  ASSERT_NE(wa, nullptr);
  EXPECT_NE(wa, wb);
  EXPECT_EQ(layer->Pools(), 1u) << "one pool per template";
  wa->Release();
  EXPECT_EQ(layer->Create(b, UnitRole::Enemy), wa) << "back from its pool";
}

// An enemy's bar shows only once it is hurt, where its anchor projects,
// and only while that lies inside the view.
TEST_F(UnitWidgetTest, EnemyBarsAppearWhenHurtAtTheirProjection) {
  AimUnit enemy(3, PlayerRole(1, 0), UnitClassType::Minion, Geom2d::Vector::Zero);
  IngameUnitUIWidget* w = layer->Create(enemy, UnitRole::Enemy);
  w->SetHpProgress(100, 100, 0, 0);
  w->UpdatePosition(Vector3(0, 2.5f, 0), &camera);
  EXPECT_FALSE(w->IsVisible()) << "full health";
  w->SetHpProgress(60, 100, 0, 0);
  w->UpdatePosition(Vector3(0, 2.5f, 0), &camera);
  EXPECT_TRUE(w->IsVisible());
  EXPECT_NEAR(w->element().anchoredPosition.x, 960.0f, 1e-2f);
  EXPECT_NEAR(w->element().anchoredPosition.y, 270.0f, 1e-2f);
  EXPECT_FLOAT_EQ(Fill(w->arvHealthBar.healthImage), 0.6f);
  w->UpdatePosition(Vector3(9.5f, 0, 0), &camera);
  EXPECT_FALSE(w->IsVisible()) << "off the right edge";
}

// Units standing together: the widget placed later stands a row over the
// one it would cover, so that neither name nor bar is drawn over the
// other; a unit two world units away (216 px, more than the two widgets'
// half widths) keeps its own place.
TEST_F(UnitWidgetTest, WidgetsOfUnitsStandingTogetherStackInsteadOfOverlapping) {
  AimUnit a(1, PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  AimUnit b(2, PlayerRole(0, 1), UnitClassType::Hero, Geom2d::Vector::Zero);
  AimUnit c(3, PlayerRole(0, 2), UnitClassType::Hero, Geom2d::Vector::Zero);
  IngameUnitUIWidget* wa = layer->Create(a, UnitRole::Ally);
  IngameUnitUIWidget* wb = layer->Create(b, UnitRole::Ally);
  IngameUnitUIWidget* wc = layer->Create(c, UnitRole::Ally);
  ASSERT_NE(wa, nullptr);
  ASSERT_NE(wb, nullptr);
  ASSERT_NE(wc, nullptr);
  for (int32_t frame = 0; frame < 3; ++frame) {
    wa->UpdatePosition(Vector3(0, 0, 0), &camera);
    wb->UpdatePosition(Vector3(0.1f, 0, 0), &camera);
    wc->UpdatePosition(Vector3(2.0f, 0, 0), &camera);
    rig->Frame();
    // At the screen's middle (960, 540); b one row up.
    EXPECT_NEAR(wa->element().anchoredPosition.y, 540.0f, 1e-2f);
    EXPECT_NEAR(wb->element().anchoredPosition.y, 540.0f - IngameUnitUIWidget::STACK_ROW, 1e-2f);
    EXPECT_NEAR(wc->element().anchoredPosition.y, 540.0f, 1e-2f);
    const Client::UI::Rect nameA = wa->element().Find("name")->WorldRect();
    const Client::UI::Rect barB = wb->element().Find("bar")->WorldRect();
    EXPECT_LE(barB.y + barB.h, nameA.y + 0.01f) << "b's bar stands clear above a's name";
  }
}

// The hit trail of a hero: it waits 0.25 s, then drains at half the
// maximum a second (a full bar in 2 s), a short one in exactly 0.15 s; a
// second hit while it runs waits at least 0.18 s; a heal cuts it so that
// health and trail never pass the maximum.
TEST_F(UnitWidgetTest, HeroHitTrailTimings) {
  AimUnit hero(4, PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  IngameUnitUIWidget* w = layer->Create(hero, UnitRole::Player);
  ArvHealthBar& bar = w->arvHealthBar;
  w->SetHpProgress(1000, 1000, 0, 0);
  EXPECT_EQ(bar.hit, 0);
  w->SetHpProgress(400, 1000, 0, 0);
  EXPECT_EQ(bar.hit, 600);
  EXPECT_FLOAT_EQ(w->HitSpeed(), 500.0f);
  EXPECT_FLOAT_EQ(w->HitWaiting(), 0.25f);
  EXPECT_FLOAT_EQ(Fill(bar.hitImage), 1.0f);
  for (int i = 0; i < 15; ++i) w->UpdateHealthHit(1.0f / 60.0f);
  EXPECT_EQ(bar.hit, 600) << "still waiting";
  for (int i = 0; i < 60; ++i) w->UpdateHealthHit(1.0f / 60.0f);
  EXPECT_NEAR(bar.hit, 100, 10) << "about one second of draining at 500 a second";
  w->SetHpProgress(300, 1000, 0, 0);
  EXPECT_NEAR(bar.hit, 200, 10);
  EXPECT_FLOAT_EQ(w->HitWaiting(), 0.18f) << "a hit during a trail";
  w->SetHpProgress(950, 1000, 0, 0);
  EXPECT_LE(bar.health + bar.hit, 1000) << "a heal cuts the trail";
  // A small hit drains in 0.15 s once it starts.
  w->SetHpProgress(1000, 1000, 0, 0);
  for (int i = 0; i < 200; ++i) w->UpdateHealthHit(1.0f / 60.0f);
  ASSERT_EQ(bar.hit, 0);
  w->SetHpProgress(970, 1000, 0, 0);
  EXPECT_FLOAT_EQ(w->HitSpeed(), 30.0f / 0.15f);
  // A bar of 100 at 60 frames a second still drains (50 a second is less
  // than one point a frame).
  AimUnit small(5, PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  IngameUnitUIWidget* s = layer->Create(small, UnitRole::Ally);
  s->SetHpProgress(100, 100, 0, 0);
  s->SetHpProgress(20, 100, 0, 0);
  for (int i = 0; i < 60 * 3; ++i) s->UpdateHealthHit(1.0f / 60.0f);
  EXPECT_EQ(s->arvHealthBar.hit, 0);
  // Other widgets have no trail.
  AimUnit minion(6, PlayerRole(1, 0), UnitClassType::Minion, Geom2d::Vector::Zero);
  IngameUnitUIWidget* m = layer->Create(minion, UnitRole::Enemy);
  m->SetHpProgress(100, 100, 0, 0);
  m->SetHpProgress(50, 100, 0, 0);
  EXPECT_EQ(m->arvHealthBar.hit, 0);
}

// The shield bar shows from the first shield point and hides without one;
// reload and clip marks belong to the player's hero only.
TEST_F(UnitWidgetTest, ShieldReloadAndLowAmmo) {
  AimUnit hero(4, PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  IngameUnitUIWidget* w = layer->Create(hero, UnitRole::Player);
  w->SetHpProgress(100, 100, 0, 50);
  EXPECT_FALSE(w->arvHealthBar.ShieldShown());
  w->SetHpProgress(100, 100, 1, 50);
  EXPECT_TRUE(w->arvHealthBar.ShieldShown());
  EXPECT_FLOAT_EQ(Fill(w->arvHealthBar.shieldBarImage), 1.0f / 50.0f);
  w->SetHpProgress(100, 100, 0, 50);
  EXPECT_FALSE(w->arvHealthBar.ShieldShown());
  int sounds = 0;
  w->reloadSound = [&](Client::UI::Vec2) { ++sounds; };
  w->SetReload(0.5f);
  w->SetReload(0.6f);
  EXPECT_EQ(sounds, 1);
  EXPECT_GT(w->reloadCanvasGroup->canvasGroup.alpha, 0.0f);
  w->SetReload(0.0f);
  EXPECT_EQ(w->reloadCanvasGroup->canvasGroup.alpha, 0.0f);
  w->SetAmmo(2, 10);
  EXPECT_GT(w->lowAmmo->canvasGroup.alpha, 0.0f);
  w->SetAmmo(3, 10);
  EXPECT_EQ(w->lowAmmo->canvasGroup.alpha, 0.0f);
  AimUnit mate(5, PlayerRole(0, 1), UnitClassType::Hero, Geom2d::Vector::Zero);
  IngameUnitUIWidget* other = layer->Create(mate, UnitRole::Ally);
  other->SetReload(0.5f);
  other->SetAmmo(0, 10);
  EXPECT_EQ(other->reloadCanvasGroup, nullptr) << "the ally template has neither";
}

// Boss bars: ten bars, the count of those left and the fill of the last
// (at least 0.03), the colour pair by bar index.
TEST_F(UnitWidgetTest, BossBars) {
  AimUnit boss(7, PlayerRole(1, 0), UnitClassType::Boss, Geom2d::Vector::Zero);
  auto* w = dynamic_cast<IngameBossUIWidget*>(layer->Create(boss, UnitRole::Enemy));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsVisible()) << "the boss display does not wait for a hit";
  const struct {
    int32_t hp;
    const char* count;
    float fill;
    size_t pair;
  } rows[] = {{100000, "10", 1.0f, 1 + (9 - 1) % 2}, {95000, "10", 0.5f, 1 + (9 - 1) % 2},
              {55000, "6", 0.5f, 1 + (5 - 1) % 2},  {12345, "2", 0.2345f, 1},
              {100, "1", 0.03f, 0},                 {0, "1", 0.03f, 0}};
  for (const auto& r : rows) {
    w->SetHpProgress(r.hp, 100000, 500, 500);
    EXPECT_EQ(w->counterLabel->text, r.count) << r.hp;
    EXPECT_NEAR(w->Fill(), r.fill, 1e-4f) << r.hp;
    EXPECT_EQ(w->progressBarImage->color, w->colors[r.pair].progressBarColor) << r.hp;
    EXPECT_EQ(w->progressBarBackQuad->color, w->colors[r.pair].backColor) << r.hp;
  }
}

// Damage numbers: a ring of eight (the ninth reuses the first), the amount
// clamped to 0..999999, "K" from 10000 at 1.1 scale; each fades and ends
// on its own.
TEST_F(UnitWidgetTest, DamageNumbersRing) {
  const struct {
    int32_t amount;
    const char* text;
    float scale;
  } rows[] = {{0, "0", 1.0f},          {9999, "9999", 1.0f},   {10000, "10K", 1.1f},
              {1234567, "999K", 1.1f}, {-50, "0", 1.0f},       {999999, "999K", 1.1f},
              {45, "45", 1.0f},        {10999, "10K", 1.1f},   {7, "7", 1.0f}};
  int32_t n = 0;
  for (const auto& r : rows) {
    layer->SpawnDamageWidget(Vector3(0, 0, 0), r.amount, false, false);
    const IngameDamageWidget* d = layer->Damages()[size_t(n % 8)];
    EXPECT_EQ(d->text->text, r.text) << r.amount;
    EXPECT_FLOAT_EQ(d->ScaleMultiplier(), r.scale) << r.amount;
    ++n;
  }
  EXPECT_EQ(layer->Damages()[0]->text->text, "7") << "the ninth reuses the first";
  EXPECT_EQ(layer->LastIndex(), 1);
  rig->Frame();
  const IngameDamageWidget* d = layer->Damages()[0];
  EXPECT_TRUE(d->Running());
  EXPECT_GT(d->text->textColor.a, 0);
  rig->Run(1.5f);
  for (const IngameDamageWidget* each : layer->Damages()) {
    EXPECT_FALSE(each->Running());
    EXPECT_FALSE(each->text->enabledGraphic);
  }
  // Without a camera a number ends at once.
  IngameUnitUI::BattleCamera() = nullptr;
  layer->SpawnDamageWidget(Vector3(0, 0, 0), 5, true, true);
  rig->Frame();
  EXPECT_FALSE(layer->Damages()[1]->Running());
}


// Numbers that run at once at one unit never overlap: checked frame by
// frame with each text's box at its own scale (the font's size high, its
// digits 0.64 of the size wide each, the widest digit of the font), also
// for numbers begun while the first ones rise; they start above the unit's
// bar and name, stay within two rows and a rise of it, rise and fade;
// criticals are larger.
TEST_F(UnitWidgetTest, SimultaneousNumbersStandApartRiseAndFadeAndCriticalsAreLarger) {
  AimUnit hero(3, PlayerRole(1, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  auto* bar = dynamic_cast<IngameUnitUIWidget*>(layer->Create(hero, UnitRole::Player));
  ASSERT_NE(bar, nullptr);
  bar->PlaceAt(Vector3(0, 0, 0));
  rig->Frame();
  // The name over the bar, in canvas units (y down).
  const Client::UI::UIElement* name = bar->element().Find("name");
  ASSERT_NE(name, nullptr);
  const float nameTop = name->WorldRect().y;
  const float fontSize = 40.0f;  // content/ui's DamageNumber
  const auto check = [&](const char* when) {
    std::vector<const IngameDamageWidget*> running;
    for (const IngameDamageWidget* d : layer->Damages()) {
      if (d->Running()) running.push_back(d);
    }
    for (size_t i = 0; i < running.size(); ++i) {
      const IngameDamageWidget* a = running[i];
      // Its text's bottom stays above the name.
      EXPECT_LT(a->Placed().y + fontSize * a->text->localScale.y * 0.5f, nameTop + 1.0f) << when;
      // A burst stays close: its lowest row's start, two rows and the
      // whole rise (90) above the name at most.
      EXPECT_GT(a->Placed().y, nameTop - IngameDamageWidget::START_LIFT - 2.0f * IngameUnitUI::STACK_ROW - 90.0f) << when;
      for (size_t j = i + 1; j < running.size(); ++j) {
        const IngameDamageWidget* b = running[j];
        const float gapY = std::fabs(a->Placed().y - b->Placed().y);
        const float needY = fontSize * 0.5f * (a->text->localScale.y + b->text->localScale.y);
        const float gapX = std::fabs(a->Placed().x - b->Placed().x);
        const float needX = 0.5f * 0.64f * fontSize *
                            (float(a->text->text.size()) * a->text->localScale.x + float(b->text->text.size()) * b->text->localScale.x);
        EXPECT_TRUE(gapY >= needY - 0.01f || gapX >= needX - 0.01f)
            << when << ": " << a->text->text << " and " << b->text->text << " " << gapX << "/" << needX << " " << gapY << "/" << needY;
      }
    }
  };
  layer->SpawnDamageWidget(Vector3(0, 0, 0), 12, false, false);
  layer->SpawnDamageWidget(Vector3(0, 0, 0), 99, true, false);
  layer->SpawnDamageWidget(Vector3(0, 0, 0), 13, false, true);
  const IngameDamageWidget* first = layer->Damages()[0];
  const IngameDamageWidget* crit = layer->Damages()[1];
  rig->Frame();
  const float startY = first->Placed().y;
  const uint8_t startAlpha = first->text->textColor.a;
  for (int32_t f = 0; f < 20; ++f) {
    rig->Frame();
    check("the first burst");
    EXPECT_GT(crit->text->localScale.y, first->text->localScale.y) << "a critical is larger at every moment";
  }
  // More while the first rise: they fill the gaps left below.
  layer->SpawnDamageWidget(Vector3(0.1f, 0, 0), 7, false, false);
  layer->SpawnDamageWidget(Vector3(0, 0, 0), 150, true, false);
  for (int32_t f = 0; f < 30; ++f) {
    rig->Frame();
    check("the second burst");
  }
  EXPECT_LT(first->Placed().y, startY - 30.0f) << "it rose";
  ASSERT_TRUE(first->Running());
  EXPECT_LT(first->text->textColor.a, startAlpha) << "it fades at the end of its life";
  rig->Run(1.5f);
  for (const IngameDamageWidget* d : layer->Damages()) EXPECT_FALSE(d->Running());
}

}  // namespace
