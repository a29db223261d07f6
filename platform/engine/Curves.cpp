/*
 * Evaluates keyframed curves and colour gradients, and draws pseudo-random numbers from one shared
 * state. Curves and gradients sort their keys when built, and evaluation relies on that order to
 * find the two keys around a time. The random functions all work on a single process-wide state,
 * so each draw advances the sequence for every user. That state has no lock of its own.
 */
#include "platform/engine/Curves.h"

#include <algorithm>
#include <cmath>

namespace Platform::Engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : mKeys(std::move(keys)) {
  // Stable, so keys with equal times keep the order they were given in.
  std::stable_sort(mKeys.begin(), mKeys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero, so the slope is then flat.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({Keyframe{0.0f, value, 0.0f, 0.0f}}); }

float AnimationCurve::Evaluate(float time) const {
  if (mKeys.empty()) return 0.0f;
  // Written as a negation so that a NaN time also ends here, with the first value.
  if (!(time > mKeys.front().time)) return mKeys.front().value;
  if (!(time < mKeys.back().time)) return mKeys.back().value;
  // Stops at the first key later than the time, so a.time <= time < b.time holds for the pair
  // below.
  size_t i = 1;
  while (i < mKeys.size() && mKeys[i].time <= time) ++i;
  const Keyframe& a = mKeys[i - 1];
  const Keyframe& b = mKeys[i];
  const float dt = b.time - a.time;
  if (!(dt > 0.0f)) return b.value;
  const float t = (time - a.time) / dt;
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1;
  const float h10 = t3 - 2 * t2 + t;
  const float h01 = -2 * t3 + 3 * t2;
  const float h11 = t3 - t2;
  // Tangents are value per unit of time, so dt scales them to the 0..1 segment. Linear(0, 0, 2, 4)
  // at time 1 has t = 0.5 and slope 2, giving 0.125 * 2 * 2 + 0.5 * 4 - 0.125 * 2 * 2 = 2.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void AnimationCurve::AddKey(Keyframe key) {
  auto it = std::lower_bound(mKeys.begin(), mKeys.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  // lower_bound gives the first key not earlier than the new one, so an equal time can only be
  // found here.
  if (it != mKeys.end() && it->time == key.time) {
    *it = key;
    return;
  }
  mKeys.insert(it, key);
}

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas)
    : mColors(std::move(colors)), mAlphas(std::move(alphas)) {
  std::stable_sort(mColors.begin(), mColors.end(), [](auto& a, auto& b) { return a.time < b.time; });
  std::stable_sort(mAlphas.begin(), mAlphas.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

namespace {
uint8_t LerpByte(uint8_t a, uint8_t b, float t) {
  // Blends in float because b - a may be negative; 0 to 255 at 0.5 is 127.5, which rounds to 128.
  const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
// The index of the key at or after `t` (0 and size() - 1 at the ends) and
// the fraction from the key before it.
template <class Key>
size_t Segment(const std::vector<Key>& keys, float t, float& f) {
  f = 0.0f;
  // Reads the front key, so callers check for an empty list first.
  if (t <= keys.front().time) return 0;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
      return i;
    }
  }
  // Past the last key f is still 0, which makes the caller use that key alone.
  return keys.size() - 1;
}
}  // namespace

Render::Color Gradient::Evaluate(float time) const {
  // NaN and both infinities count as time 0.
  const float t = std::isfinite(time) ? std::clamp(time, 0.0f, 1.0f) : 0.0f;
  Render::Color out = Render::WHITE;
  float f = 0.0f;
  if (!mColors.empty()) {
    const size_t i = Segment(mColors, t, f);
    const Render::Color b = mColors[i].color;
    const Render::Color a = f > 0.0f && i > 0 ? mColors[i - 1].color : b;
    out = Render::Color{LerpByte(a.r, b.r, f), LerpByte(a.g, b.g, f), LerpByte(a.b, b.b, f), 255};
  }
  if (!mAlphas.empty()) {
    const size_t i = Segment(mAlphas, t, f);
    const uint8_t b = mAlphas[i].alpha;
    const uint8_t a = f > 0.0f && i > 0 ? mAlphas[i - 1].alpha : b;
    out.a = LerpByte(a, b, f);
  }
  return out;
}

namespace {
Random::State& GlobalState() {
  // The starting state is the one InitState(1) would produce.
  static Random::State state = [] {
    Random::State s;
    uint32_t x = 1;
    s.s0 = x;
    s.s1 = x = 1812433253u * x + 1;
    s.s2 = x = 1812433253u * x + 1;
    s.s3 = 1812433253u * x + 1;
    return s;
  }();
  return state;
}
}  // namespace

void Random::InitState(int32_t seed) {
  State s;
  uint32_t x = static_cast<uint32_t>(seed);
  s.s0 = x;
  s.s1 = x = 1812433253u * x + 1;
  s.s2 = x = 1812433253u * x + 1;
  s.s3 = 1812433253u * x + 1;
  // From an all-zero state the generator would return 0 forever.
  if ((s.s0 | s.s1 | s.s2 | s.s3) == 0) s.s3 = 1;
  GlobalState() = s;
}

Random::State Random::GetState() { return GlobalState(); }
void Random::SetState(State state) { GlobalState() = state; }

uint32_t Random::Next() {
  State& s = GlobalState();
  // Must be taken from s0 before the shift below overwrites it.
  uint32_t t = s.s0 ^ (s.s0 << 11);
  s.s0 = s.s1;
  s.s1 = s.s2;
  s.s2 = s.s3;
  s.s3 = s.s3 ^ (s.s3 >> 19) ^ t ^ (t >> 8);
  return s.s3;
}

// Keeps 23 bits, which a float holds exactly; dividing by the largest such number makes both 0 and
// 1 reachable.
float Random::value() { return static_cast<float>(Next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // Subtracted in 64 bits because the full int32 range, 4294967295, overflows a signed 32-bit
  // value.
  const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  // The remainder is taken before the addition: Range(5, 8) has span 3, and a draw of 10 gives 5 +
  // 1 = 6.
  return static_cast<int32_t>(static_cast<int64_t>(min) + Next() % span);
}

}  // namespace Platform::Engine
