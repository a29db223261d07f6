#pragma once

// A headless particle system: an emitter that, while playing, emits at a
// rate per second (plus bursts at given times) into particles that move at
// their start velocity and die at the end of their lifetime. A system that
// does not loop stops emitting after its duration; its particles live on.
// Child systems play, stop and clear with their parent unless the call
// says otherwise. Directions come from the system's own seeded generator,
// so two systems of one seed emit alike. Nothing here draws: the view reads
// the particles.

#include <cstdint>
#include <vector>

namespace Platform::Scene {

class ParticleSystem {
 public:
  struct Particle {
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float age = 0.0f;
    float lifetime = 0.0f;
  };
  struct Burst {
    float time = 0.0f;
    int32_t count = 0;
  };

  float emissionRate = 10.0f;
  std::vector<Burst> bursts;
  // Seconds; at least 0.
  float startLifetime = 1.0f;
  float startSpeed = 1.0f;
  // Seconds of one cycle.
  float duration = 1.0f;
  bool loop = true;
  int32_t maxParticles = 100;
  float originX = 0.0f, originY = 0.0f;
  std::vector<ParticleSystem*> children;

  explicit ParticleSystem(uint32_t seed = 1) : mRandom(seed == 0 ? 1u : seed) {}

  void Play(bool withChildren = true);
  // Stops emitting; with `clear` the living particles go too.
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  bool IsPlaying() const { return mPlaying; }
  // Emission time into the current cycle.
  float Time() const { return mTime; }
  // Advances the system (and its children) by dt seconds.
  void Simulate(float dt);
  const std::vector<Particle>& Particles() const { return mParticles; }

 private:
  void Emit(int32_t count);
  float NextUnit();

  bool mPlaying = false;
  float mTime = 0.0f;
  float mEmitDebt = 0.0f;
  uint32_t mRandom;
  std::vector<Particle> mParticles;
};

}  // namespace Platform::Scene
