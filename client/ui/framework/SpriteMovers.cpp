/*
 * Moves or tilts scene sprites a little on every UI tick. The three movers register with UIUpdater
 * when constructed and leave it when destroyed, two of them skipping registration if they have no
 * sprites. They hold plain pointers, so the sprites must outlive the mover.
 */
#include "client/ui/framework/SpriteMovers.h"

#include <cmath>

#include "platform/engine/Curves.h"

namespace Client::UI {

SpriteMover::SpriteMover(std::vector<SceneSprite*> sprites, Platform::Render::Vec2 speedRange,
                         Platform::Render::Vec2 moveRange)
    : mSprites(std::move(sprites)), mMoveRange(moveRange) {
  for (size_t i = 0; i < mSprites.size(); ++i) mSpeeds.push_back(Platform::Engine::Random::Range(speedRange.x, speedRange.y));
  if (!mSprites.empty()) UIUpdater::Add(this);
}

SpriteMover::~SpriteMover() { UIUpdater::Remove(this); }

void SpriteMover::UIUpdate() {
  const float dt = UITime::deltaTime();
  for (size_t i = 0; i < mSprites.size(); ++i) {
    float x = mSprites[i]->position.x + dt * mSpeeds[i];
    // Wraps at the right end only and drops the overshoot: with a range of -100 to 100, 100.5
    // becomes -100.
    if (x > mMoveRange.y) x = mMoveRange.x;
    mSprites[i]->position.x = x;
  }
}

ConfigurableSpriteMover::ConfigurableSpriteMover(std::vector<Entry> entries, Platform::Render::Vec2 moveRange)
    : data(std::move(entries)), mMoveRange(moveRange) {
  UIUpdater::Add(this);
}

ConfigurableSpriteMover::~ConfigurableSpriteMover() { UIUpdater::Remove(this); }

void ConfigurableSpriteMover::UIUpdate() {
  const float dt = UITime::deltaTime();
  const float span = mMoveRange.y - mMoveRange.x;
  for (Entry& entry : data) {
    if (entry.renderer == nullptr) continue;
    SceneSprite& s = *entry.renderer;
    const float e = s.width / 2.0f;
    float x = s.position.x + entry.speed * dt;
    const bool outLeft = x + e < mMoveRange.x;
    const bool outRight = x - e > mMoveRange.y;
    if (outLeft || outRight) {
      if (entry.delay > 0.0f) {
        // Written on the first frame outside only, which parks the sprite just out of view while
        // the delay adds up.
        if (entry.currentDelay == 0.0f) s.position.x = x;
        entry.currentDelay += dt;
        if (entry.currentDelay <= entry.delay) continue;
        entry.currentDelay = 0.0f;
      }
      if (outLeft) {
        x += 2.0f * e + span;
      } else {
        // Keeps the overshoot: width 10 and range -100 to 100 turn 105.5 into -104.5, with the
        // right edge just in view.
        x -= 2.0f * e + span;
      }
    }
    s.position.x = x;
  }
}

RotatingSprites::RotatingSprites(std::vector<SceneSprite*> targets, float globalSpeed, float force)
    : mTargets(std::move(targets)), mGlobalSpeed(globalSpeed), mForce(force) {
  for (SceneSprite* t : mTargets) mLocalOffsets.push_back(t->angle);
  if (!mTargets.empty()) UIUpdater::Add(this);
}

RotatingSprites::~RotatingSprites() { UIUpdater::Remove(this); }

void RotatingSprites::UIUpdate() {
  const float now = UITime::realtimeSinceStartup();
  for (size_t i = 0; i < mTargets.size(); ++i) {
    SceneSprite& t = *mTargets[i];
    if (!t.visible) continue;
    // Computed from the resting angle and absolute time, so nothing accumulates and a sprite
    // hidden for a while needs no catching up. The position terms put sprites out of step.
    t.angle = mLocalOffsets[i] + std::sin(t.position.x + t.position.y + t.z + now * mGlobalSpeed) * mForce;
  }
}

}  // namespace Client::UI
