#include <gtest/gtest.h>

#include "client/ui/framework/SpriteMovers.h"
#include "client/ui/framework/UITime.h"

using namespace Client::UI;

TEST(SpriteMovers, DriftWrapsAtTheRightBound) {
  UITime::Reset();
  SceneSprite s;
  s.position.x = 99.5f;
  SpriteMover mover({&s}, {10.0f, 10.0f});
  UITime::Frame(0.1f);
  EXPECT_FLOAT_EQ(s.position.x, -100.0f);
  UITime::Frame(0.1f);
  EXPECT_FLOAT_EQ(s.position.x, -99.0f);
  UITime::Reset();
}

TEST(SpriteMovers, ConfigurableWaitsOutsideThenReentersFromTheOtherSide) {
  struct Case {
    float delay;
    int framesOutside;  // frames of 0.1 s it keeps its place just outside
  };
  for (const Case c : {Case{2.0f, 20}, Case{0.0f, 0}}) {
    UITime::Reset();
    SceneSprite s;
    s.width = 20.0f;
    s.position.x = 110.5f;
    ConfigurableSpriteMover mover({{&s, 10.0f, c.delay, 0.0f}});
    // 0.1 s later its left edge (x - 10) is 1.5 past the right bound.
    UITime::Frame(0.1f);
    int waited = 0;
    while (s.position.x == 111.5f && waited < 100) {
      UITime::Frame(0.1f);
      ++waited;
    }
    EXPECT_NEAR(waited, c.framesOutside, 1) << c.delay;
    // Re-entered from the left: the right edge a frame's travel or so
    // inside the left bound.
    const float inside = s.position.x + 10.0f - -100.0f;
    EXPECT_GE(inside, c.delay > 0.0f ? 1.4f : -100.0f) << c.delay;
    EXPECT_LE(inside, 2.6f) << c.delay;
    if (c.delay == 0.0f) {
      EXPECT_NEAR(inside, 1.5f, 1e-3f);
    }
  }
  UITime::Reset();
}

TEST(SpriteMovers, SwayLeavesHiddenTargetsAlone) {
  UITime::Reset();
  SceneSprite shown, hidden;
  shown.angle = 5.0f;
  hidden.angle = 7.0f;
  hidden.visible = false;
  RotatingSprites sway({&shown, &hidden}, 1.0f, 2.0f);
  UITime::Frame(1.0f);
  EXPECT_NEAR(shown.angle, 5.0f + std::sin(1.0f) * 2.0f, 1e-5f);
  EXPECT_EQ(hidden.angle, 7.0f);
  UITime::Reset();
}
