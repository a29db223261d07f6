#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/scene/ParticleSystem.h"

using Platform::Scene::ParticleSystem;

// Emission follows the rate across frames of any size, bursts land once a
// cycle, a one-shot system stops at its duration while its particles live
// on, and the cap holds.
TEST(ParticleSystem, EmitsAtItsRateAndBurstsOnceACycle) {
  struct Case {
    const char* what;
    float rate;
    std::vector<ParticleSystem::Burst> bursts;
    bool loop;
    float duration;
    int32_t maxParticles;
    std::vector<float> frames;
    size_t alive;
    bool playing;
  };
  const std::vector<Case> cases = {
      {"10/s over 0.57 s in uneven frames", 10.0f, {}, true, 1.0f, 100, {0.12f, 0.25f, 0.2f}, 5, true},
      // Frames end at 0.3, 0.6, 0.9, 1.2 and 1.45: the burst at 0.5 once.
      {"a burst at 0 and at 0.5, over two cycles", 0.0f, {{0.0f, 3}, {0.5f, 2}}, true, 1.0f, 100,
       {0.3f, 0.3f, 0.3f, 0.3f, 0.25f}, 8, true},
      {"one-shot: stops after its second", 7.5f, {}, false, 1.0f, 100, {0.6f, 0.6f, 0.6f}, 7, false},
      {"the cap", 100.0f, {}, true, 1.0f, 4, {0.5f}, 4, true},
  };
  for (const Case& c : cases) {
    ParticleSystem s(3);
    s.emissionRate = c.rate;
    s.bursts = c.bursts;
    s.loop = c.loop;
    s.duration = c.duration;
    s.maxParticles = c.maxParticles;
    s.startLifetime = 10.0f;
    s.Play();
    for (float dt : c.frames) s.Simulate(dt);
    EXPECT_EQ(s.Particles().size(), c.alive) << c.what;
    EXPECT_EQ(s.IsPlaying(), c.playing) << c.what;
  }
}

// Particles move at their start speed and die at their lifetime; a stop
// keeps them unless it clears; children follow unless told not to; the
// same seed emits the same directions.
TEST(ParticleSystem, LifetimesStopsChildrenAndSeeds) {
  ParticleSystem s(5);
  ParticleSystem child(9);
  s.children.push_back(&child);
  s.emissionRate = 0.0f;
  s.bursts = {{0.0f, 1}};
  s.startSpeed = 2.0f;
  s.startLifetime = 1.0f;
  s.Play();
  EXPECT_TRUE(child.IsPlaying());
  s.Simulate(0.1f);  // born at the end of this frame
  ASSERT_EQ(s.Particles().size(), 1u);
  s.Simulate(0.5f);
  const ParticleSystem::Particle& p = s.Particles()[0];
  EXPECT_NEAR(std::hypot(p.x, p.y), 1.0f, 1e-5f);
  s.Stop(false);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_TRUE(child.IsPlaying());
  s.Simulate(0.4f);
  EXPECT_EQ(s.Particles().size(), 1u) << "a stop keeps the living";
  s.Simulate(0.2f);
  EXPECT_TRUE(s.Particles().empty()) << "dead at its lifetime";

  s.Play();
  s.Simulate(0.1f);
  s.Stop(true, true);
  EXPECT_TRUE(s.Particles().empty());
  EXPECT_FALSE(child.IsPlaying());

  ParticleSystem a(42), b(42);
  for (ParticleSystem* x : {&a, &b}) {
    x->emissionRate = 20.0f;
    x->Play();
    x->Simulate(0.5f);
  }
  ASSERT_EQ(a.Particles().size(), b.Particles().size());
  for (size_t i = 0; i < a.Particles().size(); ++i) {
    EXPECT_EQ(a.Particles()[i].vx, b.Particles()[i].vx);
    EXPECT_EQ(a.Particles()[i].vy, b.Particles()[i].vy);
  }
  s.Simulate(-1.0f);
  s.Simulate(NAN);  // not a frame: nothing changes
}
