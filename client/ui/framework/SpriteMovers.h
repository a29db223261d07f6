#pragma once

// Background sprites kept alive without authored animation: drifting ones
// that wrap around a range (plain and with per-sprite speeds and delays)
// and swaying ones around their resting angle. Each runs once per frame.

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/framework/UITime.h"
#include "platform/render/RenderTypes.h"

namespace Client::UI {

// A scene sprite as the movers see it: its world position, width and angle.
struct SceneSprite {
  Platform::Render::Vec2 position;
  float z = 0.0f;
  float width = 0.0f;
  float angle = 0.0f;
  bool visible = true;
};

class SpriteMover final : public IUIUpdate {
 public:
  // Speeds are drawn from `speedRange` for each sprite now.
  SpriteMover(std::vector<SceneSprite*> sprites, Platform::Render::Vec2 speedRange,
              Platform::Render::Vec2 moveRange = {-100.0f, 100.0f});
  ~SpriteMover() override;
  void UIUpdate() override;
  const std::vector<float>& speeds() const { return mSpeeds; }

 private:
  std::vector<SceneSprite*> mSprites;
  std::vector<float> mSpeeds;
  Platform::Render::Vec2 mMoveRange;
};

class ConfigurableSpriteMover final : public IUIUpdate {
 public:
  struct Entry {
    SceneSprite* renderer = nullptr;
    float speed = 0.0f;
    float delay = 0.0f;
    float currentDelay = 0.0f;
  };
  ConfigurableSpriteMover(std::vector<Entry> data, Platform::Render::Vec2 moveRange = {-100.0f, 100.0f});
  ~ConfigurableSpriteMover() override;
  void UIUpdate() override;
  std::vector<Entry> data;

 private:
  Platform::Render::Vec2 mMoveRange;
};

class RotatingSprites final : public IUIUpdate {
 public:
  explicit RotatingSprites(std::vector<SceneSprite*> targets, float globalSpeed = 1.0f, float force = 1.0f);
  ~RotatingSprites() override;
  void UIUpdate() override;

 private:
  std::vector<SceneSprite*> mTargets;
  std::vector<float> mLocalOffsets;
  float mGlobalSpeed;
  float mForce;
};

// The tuning of a swaying tree, read by the vegetation shader through its
// material; no behaviour of its own.
struct SpriteTree {
  std::vector<SceneSprite*> spriteRenderers;
  std::string treeMaterial;
  float amplitude = 0.01f;
  float defaultDepth = 0.0f;
  float amplitudeFadeOutDeathRange = 5.0f;
  float phaseShift = 0.5f;
  float speedMul = 0.7f;
  float globalPosRange = 250.0f;
  std::vector<SceneSprite*> spriteTransforms;
};

}  // namespace Client::UI
