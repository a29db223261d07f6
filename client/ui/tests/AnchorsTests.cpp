/*
 * Checks anchor lookup on a small scene tree and the delayed reading of anchor positions. The
 * first two tests register nodes by type, then compare the addresses that lookups return, with the
 * unit's own node as the fallback, and capture the log to pin the exact warnings. The last test
 * moves a unit step by step, pushes a sample after each move and compares the interpolated result
 * with hand-computed values.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "client/ui/battle/AnchorsManager.h"
#include "testing/LogCapture.h"

using namespace Client::Battle::View;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;

TEST(Anchors, RegisteredLiveNodesOrTheUnitsOwn) {
  SceneNode unit("Knight");
  SceneNode& body = unit.AddChild("Body");
  SceneNode& head = body.AddChild("Head");
  SceneNode& second = unit.AddChild("Body2");
  SceneNode& weapon = unit.AddChild("Weapon");
  SceneNode& muzzle = weapon.AddChild("Muzzle");
  AnchorsManager m(unit);
  m.AddAnchor(AnchorType::Body, body);
  m.AddAnchor(AnchorType::Head, head);
  // A second Body on purpose: lookup by type keeps the first one, while GetAnchorTransforms still
  // lists both.
  m.AddAnchor(AnchorType::Body, second);
  m.AddAnchor(AnchorType::Cast, muzzle);
  {
    Testing::LogCapture log;
    m.Awake();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Text, "AnchorsManager.InitAnchorsDictionary: object with name: Knight have two anchors with type Body");
  }
  struct Case {
    AnchorType type;
    SceneNode* node;
    bool has;
  } cases[] = {
      {AnchorType::Body, &body, true}, {AnchorType::Head, &head, true}, {AnchorType::Cast, &muzzle, true},
      {AnchorType::UI, &unit, false},  {static_cast<AnchorType>(42), &unit, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(&m.GetAnchor(c.type), c.node) << AnchorTypeName(c.type);
    EXPECT_EQ(m.HasAnchor(c.type), c.has) << AnchorTypeName(c.type);
  }
  std::vector<SceneNode*> live;
  m.GetAnchorTransforms(live);
  EXPECT_EQ(live, (std::vector<SceneNode*>{&body, &head, &second, &muzzle}));
  // The weapon is swapped: the old muzzle is gone with its weapon.
  weapon.Detach(false).reset();
  // The weapon and muzzle references dangle from here on, so the checks below compare only with
  // nodes still alive.
  EXPECT_FALSE(m.HasAnchor(AnchorType::Cast));
  EXPECT_EQ(&m.GetAnchor(AnchorType::Cast), &unit);
  // The same vector is passed again without clearing; the exact match shows that the call replaces
  // its old contents.
  m.GetAnchorTransforms(live);
  EXPECT_EQ(live, (std::vector<SceneNode*>{&body, &head, &second}));
  SceneNode& newMuzzle = unit.AddChild("Weapon2").AddChild("Muzzle");
  m.SetAnchor(AnchorType::Cast, newMuzzle);
  EXPECT_EQ(&m.GetAnchor(AnchorType::Cast), &newMuzzle);
  m.Clear();
  m.GetAnchorTransforms(live);
  EXPECT_TRUE(live.empty());
}

TEST(Anchors, ATemplateWithoutPairsSaysSoOnce) {
  SceneNode unit("Slime");
  AnchorsManager m(unit);
  Testing::LogCapture log;
  // Awake is not called here, so the message has to come from the lookups themselves, and two of
  // them may log it only once.
  EXPECT_EQ(&m.GetAnchor(AnchorType::Ground), &unit);
  EXPECT_FALSE(m.HasAnchor(AnchorType::Ground));
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "AnchorsManager.InitAnchorsDictionary: _anchorPairs == null");
}

TEST(Anchors, PredictionHistoryReadsTheDelayedSamples) {
  SceneNode unit("Hero");
  SceneNode& body = unit.AddChild("Body");
  body.localPosition = Vector3(0, 1, 0);
  std::vector<AnchorPair> anchors{{AnchorType::Body, &body}};
  PredictionHistory h(unit, anchors);
  EXPECT_EQ(h.Count(), 1u);
  EXPECT_EQ(h.FromPrePosition(), 1.0f);
  // Pushing x = 1, 2, 3, 4 with 2.25 ticks of delay: at most three samples,
  // read three quarters of the way from the sample before the oldest.
  struct Step {
    float x;
    size_t count;
    // After x = 4 the samples are 2, 3, 4 and the one before is 1, so the read gives 1 + 0.75 * (2
    // - 1) = 1.75, which is 4 - 2.25. The first two steps read 0 because the starting sample is
    // still the oldest.
    float readX;
  } steps[] = {{1, 2, 0.0f}, {2, 3, 0.0f}, {3, 3, 0.75f}, {4, 3, 1.75f}, {5, 3, 2.75f}};
  for (const Step& s : steps) {
    unit.localPosition = Vector3(s.x, 0, 0);
    h.Push(unit, anchors, 2.25f);
    EXPECT_EQ(h.Count(), s.count) << s.x;
    EXPECT_NEAR(h.FromPrePosition(), 0.75f, 1e-6f);
    EXPECT_NEAR(h.Position().x, s.readX, 1e-5f) << s.x;
    AnchorInfo a;
    ASSERT_TRUE(h.TryGetAnchor(AnchorType::Body, a));
    EXPECT_NEAR(a.p.x, s.readX, 1e-5f) << "the anchor's world position, as delayed";
    EXPECT_NEAR(a.p.y, 1.0f, 1e-5f);
  }
  AnchorInfo none;
  EXPECT_FALSE(h.TryGetAnchor(AnchorType::Head, none)) << "in neither sample: the live node serves";
  // Taken after the steps have filled the history to three samples, so further pushes at the same
  // delay need no new ones.
  const size_t made = h.SamplesMade();
  for (int i = 0; i < 50; ++i) h.Push(unit, anchors, 2.25f);
  EXPECT_EQ(h.SamplesMade(), made) << "a warm history reuses its samples";
  // A delay that is no number keeps one sample.
  h.Push(unit, anchors, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(h.Count(), 1u);
}
