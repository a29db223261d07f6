#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/UITime.h"
#include "client/ui/heroes/UnitPreview.h"
#include "meta/items/EquipmentDescriptions.h"
#include "platform/scene/SkeletalAnimation.h"

using namespace Client::UI;
using Platform::Scene::SkeletonAnimation;
using Platform::Scene::SkeletonClip;
using Platform::Scene::SkeletonData;

namespace {

// A figure of two skeletal graphics with the animations idle, intro, hold,
// wave and jump (1 s each).
struct Figure {
  Figure()
      : data(std::vector<SkeletonClip>{{"idle", 1.0f, {}}, {"intro", 1.0f, {}}, {"hold", 1.0f, {}},
                                       {"wave", 1.0f, {}}, {"jump", 1.0f, {}}}),
        a(data),
        b(data) {
    anchor = &root.AddChild("anchor");
    behaviour = std::make_unique<PreviewUnitBehaviour>(root);
    behaviour->skeletalGraphics = {{&root.AddChild("g0"), &a}, {&root.AddChild("g1"), &b}};
    behaviour->weaponAnchor = anchor;
  }
  // The animation each graphic's track 0 plays now, then what it queues.
  static std::string Track(const SkeletonAnimation& s) {
    const Platform::Scene::TrackEntry* e = s.state.GetCurrent(0);
    return e != nullptr && e->animation != nullptr ? e->animation->name + (e->loop ? "~" : "") : "-";
  }
  SkeletonData data;
  SkeletonAnimation a;
  SkeletonAnimation b;
  UIElement root{"figure"};
  UIElement* anchor = nullptr;
  std::unique_ptr<PreviewUnitBehaviour> behaviour;
};

Shared::CommonData::Yal::WeaponItemDescription Weapon(int16_t id, const std::string& asset) {
  Shared::CommonData::Yal::WeaponItemDescription w;
  w.Id = id;
  w.WeaponPreviewAsset = asset;
  return w;
}

PointerEventData Primary() {
  PointerEventData e;
  e.button = 0;
  return e;
}

class UnitPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    PreviewTemplates::Clear();
    PreviewTemplates::SetWeapon("weapons/sword", "intro", "hold");
    PreviewTemplates::SetWeapon("weapons/half", "intro", "");
    UITime::Frame(1.0f);
    PreviewUnitBehaviour::LockTime() = 0.0f;
    PreviewUnitBehaviour::RandomRange() = [this](int32_t count) {
      counts.push_back(count);
      return pick;
    };
  }
  void TearDown() override {
    PreviewTemplates::Clear();
    PreviewUnitBehaviour::RandomRange() = nullptr;
  }
  std::vector<int32_t> counts;
  int32_t pick = 1;
};

}  // namespace

// A weapon with both animations plays its intro and queues its loop; the
// same weapon again keeps its preview (and does not restart); a weapon
// without a template drops the old preview and gives none; one naming a
// single animation attaches without touching the figure's animation.
TEST_F(UnitPreview, WeaponsAttachReplaceAndDetach) {
  Figure f;
  const auto sword = Weapon(201, "weapons/sword");
  PreviewWeaponBehaviour* first = f.behaviour->SetWeapon(sword);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->root->parent(), f.anchor);
  EXPECT_EQ(first->root->localScale.x, 1.0f);
  EXPECT_EQ(first->image->sprite, "weapons/sword");
  EXPECT_EQ(Figure::Track(f.a), "intro");
  EXPECT_EQ(Figure::Track(f.b), "intro");
  EXPECT_EQ(f.behaviour->LastLoopAnimation(), "hold");
  f.a.Tick(1.5f);
  EXPECT_EQ(Figure::Track(f.a), "hold~");
  EXPECT_EQ(f.behaviour->SetWeapon(sword), first);
  EXPECT_EQ(Figure::Track(f.a), "hold~") << "the same weapon does not restart";
  EXPECT_EQ(f.anchor->children().size(), 1u);

  const auto bare = Weapon(202, "");
  EXPECT_EQ(f.behaviour->SetWeapon(bare), nullptr);
  EXPECT_EQ(f.behaviour->PreviewWeapon(), nullptr);
  EXPECT_TRUE(f.anchor->children().empty());

  const auto half = Weapon(203, "weapons/half");
  ASSERT_NE(f.behaviour->SetWeapon(half), nullptr);
  EXPECT_EQ(Figure::Track(f.a), "hold~");

  // Without an anchor the figure holds nothing.
  f.behaviour->weaponAnchor = nullptr;
  f.behaviour->ClearWeapon();
  EXPECT_EQ(f.behaviour->SetWeapon(sword), nullptr);
}

// Taps: one click animation per 0.1 s of real time, across figures; the
// pick is uniform over the entries; the figure goes back to its loop; a
// figure without click animations plays nothing but still takes the lock;
// only the primary button counts.
TEST_F(UnitPreview, TapsPlayOneAnimationPerLockAcrossFigures) {
  Figure f;
  Figure other;
  f.behaviour->clickAnimations = {{"wave", nullptr}, {"jump", nullptr}};
  other.behaviour->clickAnimations = {{"wave", nullptr}};
  f.behaviour->SetAnimation("idle", true, 0);
  f.a.Tick(0.1f);
  EXPECT_EQ(Figure::Track(f.a), "idle~");

  PointerEventData e = Primary();
  f.behaviour->OnPointerClick(e);
  EXPECT_EQ(counts, (std::vector<int32_t>{2}));
  EXPECT_EQ(Figure::Track(f.a), "jump");
  f.a.Tick(1.5f);
  EXPECT_EQ(Figure::Track(f.a), "idle~") << "back to the loop";

  UITime::Frame(0.05f);
  f.behaviour->OnPointerClick(e);
  other.behaviour->OnPointerClick(e);
  EXPECT_EQ(counts.size(), 1u) << "within the lock: ignored on every figure";
  EXPECT_EQ(Figure::Track(other.a), "-");

  UITime::Frame(0.06f);
  pick = 0;
  other.behaviour->OnPointerClick(e);
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(Figure::Track(other.a), "wave");

  // The secondary button is no tap.
  UITime::Frame(0.2f);
  PointerEventData secondary = Primary();
  secondary.button = 1;
  f.behaviour->OnPointerClick(secondary);
  EXPECT_EQ(counts.size(), 2u);

  // No click animations: nothing plays, but the lock starts.
  Figure quiet;
  quiet.behaviour->OnPointerClick(e);
  EXPECT_EQ(Figure::Track(quiet.a), "-");
  f.behaviour->OnPointerClick(e);
  EXPECT_EQ(counts.size(), 2u);
}

// Switching drawing off and on reaches every graphic; an empty name plays
// nothing.
TEST_F(UnitPreview, EnableAndEmptyNames) {
  Figure f;
  f.behaviour->SetEnable(false);
  for (const auto& g : f.behaviour->skeletalGraphics) EXPECT_FALSE(g.element->enabledGraphic);
  f.behaviour->SetEnable(true);
  for (const auto& g : f.behaviour->skeletalGraphics) EXPECT_TRUE(g.element->enabledGraphic);
  f.behaviour->SetAnimation("", true, 0);
  EXPECT_EQ(Figure::Track(f.a), "-");
  EXPECT_EQ(f.behaviour->LastLoopAnimation(), "");
}

