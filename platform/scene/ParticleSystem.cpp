/*
 * Ages, moves and removes particles by a time step, then emits new ones while playing. Simulate
 * walks the step cycle by cycle and passes burst and rate counts to Emit, which draws each
 * direction from NextUnit. Stopping ends only emission, so remaining particles still move on later
 * Simulate calls. Calls recurse through children, skipping null and self entries, so the links
 * must not form a longer loop.
 */
#include "platform/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace Platform::Scene {

void ParticleSystem::Play(bool withChildren) {
  // A system already playing keeps its time and debt; the call still reaches its children.
  if (!mPlaying) {
    mPlaying = true;
    mTime = 0.0f;
    mEmitDebt = 0.0f;
  }
  if (withChildren) {
    for (ParticleSystem* c : children) {
      if (c != nullptr && c != this) c->Play(true);
    }
  }
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  mPlaying = false;
  if (clear) mParticles.clear();
  if (withChildren) {
    for (ParticleSystem* c : children) {
      if (c != nullptr && c != this) c->Stop(true, clear);
    }
  }
}

void ParticleSystem::Clear(bool withChildren) {
  mParticles.clear();
  if (withChildren) {
    for (ParticleSystem* c : children) {
      if (c != nullptr && c != this) c->Clear(true);
    }
  }
}

float ParticleSystem::NextUnit() {
  // xorshift32: the same seed emits the same directions everywhere.
  mRandom ^= mRandom << 13;
  mRandom ^= mRandom >> 17;
  mRandom ^= mRandom << 5;
  // 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(mRandom >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int32_t count) {
  constexpr float TWO_PI = 6.28318530718f;
  for (int32_t i = 0; i < count; ++i) {
    // At the cap the rest of the count is dropped, not deferred.
    if (static_cast<int32_t>(mParticles.size()) >= maxParticles) return;
    const float a = NextUnit() * TWO_PI;
    Particle p;
    p.x = originX;
    p.y = originY;
    p.vx = std::cos(a) * startSpeed;
    p.vy = std::sin(a) * startSpeed;
    p.lifetime = std::max(0.0f, startLifetime);
    mParticles.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  // The negated test also turns away NaN.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  // The living move and age; the dead go, in order.
  for (Particle& p : mParticles) {
    p.age += dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
  }
  mParticles.erase(std::remove_if(mParticles.begin(), mParticles.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   mParticles.end());
  if (mPlaying) {
    const float cycle = duration > 0.0f ? duration : 0.0f;
    float from = mTime;
    float left = dt;
    while (left > 0.0f) {
      // With duration 1, mTime 0.75 and dt 0.5, one step of 0.25 ends the cycle and another leaves
      // mTime at 0.25. Without a duration, dt is one step.
      const float room = cycle > 0.0f ? cycle - from : left;
      const float step = std::min(left, std::max(room, 0.0f));
      const float to = from + step;
      for (const Burst& b : bursts) {
        if (b.time >= from && (b.time < to || (step == 0.0f && b.time == from))) Emit(b.count);
      }
      if (emissionRate > 0.0f && std::isfinite(emissionRate)) {
        mEmitDebt += emissionRate * step;
        // The fraction carries over: rate 10 and step 0.25 give 2.5, so 2 are emitted and 0.5
        // waits.
        const auto whole = static_cast<int32_t>(std::min(mEmitDebt, static_cast<float>(maxParticles)));
        mEmitDebt -= static_cast<float>(whole);
        Emit(whole);
      }
      left -= step;
      from = to;
      if (cycle > 0.0f && from >= cycle) {
        if (!loop) {
          mPlaying = false;
          from = cycle;
          break;
        }
        from = 0.0f;
      }
      if (step == 0.0f) break;
    }
    mTime = from;
  }
  // Children advance even when this system is not playing.
  for (ParticleSystem* c : children) {
    if (c != nullptr && c != this) c->Simulate(dt);
  }
}

}  // namespace Platform::Scene
