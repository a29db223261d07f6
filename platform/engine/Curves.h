#pragma once

// Keyframed float curves and colour gradients evaluated at a time, and the
// seedable global random generator of the UI (its state can be saved and
// restored, so an effect can draw a repeatable sequence without disturbing
// anyone else's).

#include <cstdint>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace Platform::Engine {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  bool operator==(const Keyframe&) const = default;
};

// Cubic Hermite segments between keys sorted by time; before the first key
// the first value, after the last the last value; no keys give 0.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // Straight line from (t0, v0) to (t1, v1) (tangents the slope).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float value);

  float Evaluate(float time) const;
  // Inserts keeping the keys sorted; a key at the same time replaces it.
  void AddKey(Keyframe key);
  const std::vector<Keyframe>& keys() const { return mKeys; }
  size_t length() const { return mKeys.size(); }

 private:
  std::vector<Keyframe> mKeys;
};

struct GradientColorKey {
  Render::Color color;
  float time = 0.0f;
};
struct GradientAlphaKey {
  uint8_t alpha = 255;
  float time = 0.0f;
};

// Colour and alpha keys blended linearly, each list on its own; a time is
// clamped to 0..1. No colour keys give white, no alpha keys opaque.
class Gradient {
 public:
  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
  Render::Color Evaluate(float time) const;
  const std::vector<GradientColorKey>& colorKeys() const { return mColors; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return mAlphas; }

 private:
  std::vector<GradientColorKey> mColors;
  std::vector<GradientAlphaKey> mAlphas;
};

// xorshift128 over a seed; one global instance for the UI.
class Random {
 public:
  struct State {
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    bool operator==(const State&) const = default;
  };
  static void InitState(int32_t seed);
  static State GetState();
  static void SetState(State state);
  // [0, 1] inclusive of both ends.
  static float value();
  // [min, max] for floats.
  static float Range(float min, float max);
  // [min, max) for integers; min when max <= min.
  static int32_t Range(int32_t min, int32_t max);

 private:
  static uint32_t Next();
};

}  // namespace Platform::Engine
