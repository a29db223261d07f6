/*
 * Turns a track's time into values on whatever the track is bound to: a UI element, a skeleton, a
 * particle system or another machine. OnTrackStart prepares a track, Process poses the target for
 * a given t, and OnTrackStop clears up. Element values are worked out afresh from t and assigned,
 * not added to the last frame's. What must last between calls sits in maps keyed by instance id,
 * filled at the start and erased at the stop, so the two calls belong in pairs. Image and mesh
 * changes pass through ShowSprite and ShowMesh, which skip a load for what is already shown.
 */
#include "client/ui/framework/AnimationPresets.h"

#include "platform/scene/ParticleSystem.h"
#include "platform/scene/SkeletalAnimation.h"

#include <algorithm>
#include <cmath>

#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "core/Numeric.h"
#include "platform/scene/SkeletalAnimation.h"

namespace Client::UI {

namespace {
// Clamps k first, so a curve that overshoots cannot leave the range a..b: Lerp01(10, 20, 1.5)
// gives 20, not 25.
float Lerp01(float a, float b, float k) {
  const float c = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
  return a + (b - a) * c;
}
using Kind = AnimationMachine::Binding::Type;
// None finds nothing, even if a state carries that tag. When several states share a tag, the
// lowest index wins; -1 means no match.
int32_t FirstWithTag(const AnimationMachine& m, int32_t tag) {
  if (tag == AnimationMachineStateTag::None) return -1;
  for (size_t i = 0; i < m.states.size(); ++i) {
    if (m.states[i].stateTag == tag) return static_cast<int32_t>(i);
  }
  return -1;
}
}  // namespace

void AnimationPresetUI::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  UIElement* e = binding.element;
  if (e == nullptr) return;
  if (animatePosition) {
    // The product replaces the anchored position and is not added to it: delta (100, 40) at a
    // curve value of 0.5 puts the element at (50, 20). The value is not clamped, so an
    // overshooting curve moves past delta.
    const float c = positionCurve.Evaluate(t);
    e->anchoredPosition = Vec2{delta.x * c, delta.y * c};
  }
  // Unlike position and scale, the turn passes through Lerp01 and stops at angle.x or angle.y when
  // the curve overshoots.
  if (animateRotation) e->rotation = Lerp01(angle.x, angle.y, rotationCurve.Evaluate(t));
  if (animateScale) {
    const float c = scaleCurve.Evaluate(t);
    e->localScale = Vec2{scale.x * c, scale.y * c};
  }
  if (animateColor) {
    const Color g = gradient.Evaluate(t);
    switch (binding.type) {
      case Kind::Graphic:
      case Kind::UIMesh:
      case Kind::Sprite:
        // The alpha type takes only the gradient's alpha and keeps the element's own red, green
        // and blue.
        e->color = colorType == Type::alpha ? e->color.WithAlpha(g.a) : g;
        break;
      case Kind::CanvasGroup:
        // A group takes only the gradient's alpha, scaled from 0..255 to 0..1: 51 becomes 0.2. The
        // flag is set along with it because ArvBaseWindow::IsShown ignores the group's alpha while
        // the flag is off.
        e->hasCanvasGroup = true;
        e->canvasGroup.alpha = static_cast<float>(g.a) / 255.0f;
        break;
      default:
        break;
    }
  }
}

// Draws every value whatever the animate flags say, so switching one flag does not shift the
// numbers the others get. There is one entry per instance, not per track: a second start for the
// same instance replaces the first draw.
void AnimationPresetUIRandom::OnTrackStart(AnimationMachine::Binding&, int32_t instanceID, int32_t) {
  using Platform::Engine::Random;
  Data d;
  d.delta.x = Random::Range(deltaFrom.x, deltaTo.x);
  d.delta.y = Random::Range(deltaFrom.y, deltaTo.y);
  d.scale.x = Random::Range(scaleFrom.x, scaleTo.x);
  d.scale.y = Random::Range(scaleFrom.y, scaleTo.y);
  d.angle.x = Random::Range(angleFrom.x, angleTo.x);
  d.angle.y = Random::Range(angleFrom.y, angleTo.y);
  _data[instanceID] = d;
}

void AnimationPresetUIRandom::OnTrackStop(AnimationMachine::Binding&, int32_t instanceID, int32_t) {
  _data.erase(instanceID);
}

void AnimationPresetUIRandom::Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t) {
  UIElement* e = binding.element;
  if (e == nullptr) return;
  auto it = _data.find(instanceID);
  // A sample with no open track finds no entry and falls back on a default Data; nothing is drawn
  // here, so the values stay still from frame to frame.
  const Data d = it != _data.end() ? it->second : Data{};
  if (animatePosition) {
    const float c = positionCurve.Evaluate(t);
    e->anchoredPosition = Vec2{d.delta.x * c, d.delta.y * c};
  }
  if (animateRotation) e->rotation = Lerp01(d.angle.x, d.angle.y, rotationCurve.Evaluate(t));
  if (animateScale) {
    const float c = scaleCurve.Evaluate(t);
    e->localScale = Vec2{d.scale.x * c, d.scale.y * c};
  }
}

void AnimationPresetMRS::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  UIElement* e = binding.element;
  if (e == nullptr) return;
  // The curves hold the coordinates themselves here, with no delta to multiply them by.
  if (animatePosition) e->anchoredPosition = Vec2{xCurve.Evaluate(t), yCurve.Evaluate(t)};
  if (animateRotation) e->rotation = rotationCurve.Evaluate(t);
  if (animateScale) {
    const float c = scaleCurve.Evaluate(t);
    e->localScale = Vec2{scaleFrom.x + (scaleTo.x - scaleFrom.x) * c, scaleFrom.y + (scaleTo.y - scaleFrom.y) * c};
  }
}

void AnimationPresetMaterialColor::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  if (binding.element == nullptr) return;
  if (binding.type == Kind::Sprite || binding.type == Kind::MeshRenderer) binding.element->color = color.Evaluate(t);
}

namespace {
using Platform::Engine::Random;

// Shows the sprite at path, or removes the current one when path is empty. Without a resource
// helper only the path is recorded on the element.
void ShowSprite(UIElement& e, const std::string& path) {
  if (ArvWindowResourceHelper* h = ArvWindowResourceHelper::Instance()) {
    // None also drops a frame still on its way.
    if (path.empty()) h->CancelLoading(e);
    // Process can call this each frame, so a load is asked for only when the path changes or no
    // asset is there yet. An empty path goes to the helper every time, so that the sprite is
    // cleared.
    if (path.empty() || e.sprite != path || e.spriteAsset == nullptr) h->LoadSprite(e, path);
    if (!path.empty()) e.hasImage = true;
    return;
  }
  e.sprite = path;
  if (!path.empty()) e.hasImage = true;
}

// Works like ShowSprite but compares against the loaded mesh's name, so it relies on a mesh being
// named by its path; otherwise each call would load again. Without a helper, a path that is not
// empty leaves the mesh as it is.
void ShowMesh(UIElement& e, const std::string& path) {
  e.hasMesh = true;
  if (ArvWindowResourceHelper* h = ArvWindowResourceHelper::Instance()) {
    if (path.empty()) h->CancelLoading(e);
    if (path.empty() || e.mesh == nullptr || e.mesh->name() != path) h->LoadMesh(e, path);
    return;
  }
  if (path.empty()) e.mesh = nullptr;
}

// The frame of `frames` at k (0..1, clamped into the list).
template <class List>
int32_t FrameIndex(const List& frames, float k) {
  // Must come before the clamp, whose upper bound would be -1, below its lower bound. Callers test
  // for the -1.
  if (frames.empty()) return -1;
  const int32_t count = static_cast<int32_t>(frames.size());
  // Splits 0..1 into equal shares: with 4 frames, k = 0.5 gives 2, and k = 1 gives 4, which the
  // clamp brings back to 3. The floor sends a k just below 0 to -1, which becomes frame 0.
  const int32_t i = Shared::Numeric::TruncToInt32(std::floor(k * static_cast<float>(count)));
  return std::clamp(i, 0, count - 1);
}

// A range's draw: 0 when its two ends are equal.
float DrawOrZero(Vec2 range) { return range.x == range.y ? 0.0f : Random::Range(range.x, range.y); }

Vec2 WorldCentre(const UIElement& e) {
  const Rect r = e.WorldRect();
  return Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}
}  // namespace

void AnimationPresetSprite::OnTrackStart(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.element != nullptr && !sprites.empty()) ShowSprite(*binding.element, sprites.front());
}

void AnimationPresetSprite::OnTrackStop(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.element != nullptr && hideSpriteAfterAnimation) ShowSprite(*binding.element, std::string());
}

void AnimationPresetSprite::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  UIElement* e = binding.element;
  if (e == nullptr || binding.type != Kind::Sprite) return;
  // Every group draws from the same seed: the binding's jitter is the same
  // each frame and each play, and nobody else's draws move.
  const Random::State saved = Random::GetState();
  // The seed depends on the binding alone: a randomNumber of 0.5 gives 1073741824 on every call.
  Random::InitState(Shared::Numeric::TruncToInt32(static_cast<double>(binding.randomNumber) * 2147483648.0));
  // Each group below goes back to this state before drawing, so turning posAnim on or off does not
  // change the jitter of the turn or the size.
  const Random::State seeded = Random::GetState();
  if (posAnim) {
    Random::SetState(seeded);
    const float rx = Random::Range(initRandomPosX.x, initRandomPosX.y);
    const float ry = Random::Range(initRandomPosY.x, initRandomPosY.y);
    // The order of the draws is part of the result: swapping these lines would move every element
    // that uses the preset. Depth has no curve and stays at its draw.
    const float rz = Random::Range(initRandomPosZ.x, initRandomPosZ.y);
    e->anchoredPosition = Vec2{rx + posXCurve.Evaluate(t), ry + posYCurve.Evaluate(t)};
    e->localZ = rz;
  }
  if (rotationAnim) {
    Random::SetState(seeded);
    const float r = Random::Range(initRandomRotation.x, initRandomRotation.y);
    e->rotation = r + rotationCurve.Evaluate(t);
  }
  if (sizeAnim) {
    Random::SetState(seeded);
    float sx = Random::Range(initRandomSizeX.x, initRandomSizeX.y);
    float sy = Random::Range(initRandomSizeY.x, initRandomSizeY.y);
    // A curve without keys leaves the drawn size alone instead of multiplying by whatever an empty
    // curve evaluates to.
    if (sizeXCurve.length() > 0) sx *= sizeXCurve.Evaluate(t);
    if (sizeYCurve.length() > 0) sy *= sizeYCurve.Evaluate(t);
    e->localScale = Vec2{sx, sy};
  }
  if (colorAnim) e->color = gradient.Evaluate(t);
  // Frames change only while the track runs, so a sample outside it does not bring back a sprite
  // that OnTrackStop removed.
  if (spriteAnim && binding.isRunning) {
    const int32_t i = FrameIndex(sprites, spriteCurveAnim ? spriteAnimationCurve.Evaluate(t) : t);
    if (i >= 0) ShowSprite(*e, sprites[static_cast<size_t>(i)]);
  }
  // Gives the shared generator back as it was found. A return added between the seeding and this
  // line would leave all later draws on this binding's sequence.
  Random::SetState(saved);
}

void AnimationPresetRandomSprite::OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t) {
  if (binding.element != nullptr && spriteAnim && !sprites.empty()) ShowSprite(*binding.element, sprites.front());
  if (!useRandom) return;
  RandomData d;
  // Position and turn are offsets added to a curve, and equal ends mean no offset: (5, 5) gives 0,
  // while (5, 9) gives a value from 5 to 9.
  d.randomPosX = DrawOrZero(initRandomPosX);
  d.randomPosY = DrawOrZero(initRandomPosY);
  d.randomRot = DrawOrZero(initRandomRotation);
  // Size is a factor, so equal ends give that end rather than 0, which would shrink the element to
  // nothing.
  d.randomSizeX = initRandomSizeX.x == initRandomSizeX.y ? initRandomSizeX.x
                                                         : Random::Range(initRandomSizeX.x, initRandomSizeX.y);
  // One end for y: the same scale both ways.
  d.randomSizeY = initRandomSizeY.x == initRandomSizeY.y ? d.randomSizeX
                                                         : Random::Range(initRandomSizeY.x, initRandomSizeY.y);
  _data[instanceID] = d;
}

void AnimationPresetRandomSprite::OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t) {
  if (binding.element != nullptr && hideSpriteAfterAnimation) ShowSprite(*binding.element, std::string());
  // useRandom has to keep its value from start to stop, or the entry made at the start stays in
  // the map.
  if (useRandom) _data.erase(instanceID);
}

void AnimationPresetRandomSprite::Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t) {
  UIElement* e = binding.element;
  if (e == nullptr || binding.type != Kind::Sprite) return;
  RandomData d;
  // Without random values the factors are 1, and the size curves alone set the scale.
  d.randomSizeX = 1.0f;
  d.randomSizeY = 1.0f;
  if (useRandom) {
    auto it = _data.find(instanceID);
    // With useRandom on but no entry for the instance, the default sizes are 0, so sizeAnim scales
    // the element to 0.
    d = it != _data.end() ? it->second : RandomData{};
  }
  if (posAnim) e->anchoredPosition = Vec2{d.randomPosX + posXCurve.Evaluate(t), d.randomPosY + posYCurve.Evaluate(t)};
  if (rotationAnim) e->rotation = d.randomRot + rotationCurve.Evaluate(t);
  if (sizeAnim) e->localScale = Vec2{d.randomSizeX * sizeXCurve.Evaluate(t), d.randomSizeY * sizeYCurve.Evaluate(t)};
  if (colorAnim) e->color = gradient.Evaluate(t);
  if (spriteAnim && binding.isRunning) {
    const int32_t i = FrameIndex(sprites, spriteCurveAnim ? spriteAnimationCurve.Evaluate(t) : t);
    if (i >= 0) ShowSprite(*e, sprites[static_cast<size_t>(i)]);
  }
}

int32_t AnimationPresetUIMesh::FrameAt(float t) const { return FrameIndex(frames, frameAnimationCurve.Evaluate(t)); }

void AnimationPresetUIMesh::OnTrackStart(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.element != nullptr && binding.type == Kind::UIMesh && !frames.empty()) ShowMesh(*binding.element, frames.front());
}

void AnimationPresetUIMesh::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  if (binding.element == nullptr || binding.type != Kind::UIMesh || !binding.isRunning) return;
  const int32_t i = FrameAt(t);
  if (i >= 0) ShowMesh(*binding.element, frames[static_cast<size_t>(i)]);
}

void AnimationPresetUIMesh::OnTrackStop(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.element != nullptr && binding.type == Kind::UIMesh && clearAfterAnimation) {
    ShowMesh(*binding.element, std::string());
  }
}

void AnimationPresetSkeleton::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  if (binding.type != Kind::Skeleton || binding.skeleton == nullptr || !binding.isRunning) return;
  Platform::Scene::SkeletonAnimation& skeleton = *binding.skeleton;
  Platform::Scene::AnimationState& state = skeleton.state;
  const Platform::Scene::TrackEntry* current = state.GetCurrent(0);
  // The animation is set only when another one, or none, is on the track; setting it each frame
  // would restart it each time.
  if (current == nullptr || current->animation == nullptr || current->animation->name != animationName) {
    // The entry loops whatever `loop` says. Stopping at the end is done further down by cutting
    // the step short.
    state.SetAnimation(0, animationName, true);
    state.Update(0.0f);
    state.Apply();
    skeleton.flipX = flipX;
  }
  // Fetched again because SetAnimation may just have replaced the entry read above.
  const Platform::Scene::TrackEntry* entry = state.GetCurrent(0);
  if (entry == nullptr) return;
  const float target = playbackCurve.Evaluate(t) * binding.trackDuration;
  const float time = entry->trackTime;
  // The state advances by steps, so the wanted time is turned into a difference: a curve value of
  // 0.5 on a track of length 2 aims at 1.0, and from 0.8 the step is 0.2. A falling curve gives a
  // negative step and plays backwards.
  float step = target - time;
  // Only forward steps are limited: at time 0.9 of a 1.0 long animation, a step of 0.3 is cut to
  // 0.1. Backward steps pass, so playback can leave the end again.
  if (!loop && step > 0.0f) {
    const float duration = entry->Duration();
    if (time >= duration) {
      step = 0.0f;
    } else if (time + step > duration) {
      step = duration - time;
    }
  }
  state.Update(step);
  state.Apply();
  skeleton.flipX = flipX;
}

void AnimationPresetParticles::OnTrackStart(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.type == Kind::ParticleSystem && binding.particleSystem != nullptr) binding.particleSystem->Play(false);
}

void AnimationPresetParticles::OnTrackStop(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.type != Kind::ParticleSystem || binding.particleSystem == nullptr) return;
  binding.particleSystem->Clear(false);
  binding.particleSystem->Stop(false);
}

void AnimationPresetZPosition::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  // Lerp01 keeps the depth between the two ends even when the curve overshoots.
  if (binding.element != nullptr) binding.element->localZ = Lerp01(zPosition.x, zPosition.y, positionCurve.Evaluate(t));
}

// All camera shake presets share this one event. It is created on first use, so a listener can
// subscribe before any preset exists.
Shared::Event<int32_t, bool>& AnimationPresetCameraShake::ExternalCameraShake() {
  static Shared::Event<int32_t, bool> event;
  return event;
}

void AnimationPresetCameraShake::OnTrackStart(AnimationMachine::Binding&, int32_t, int32_t) {
  // Only the priority is sent, so a listener cannot tell two open tracks of equal priority apart.
  if (!ExternalCameraShake().Empty()) ExternalCameraShake().Invoke(priority, true);
}

void AnimationPresetCameraShake::OnTrackStop(AnimationMachine::Binding&, int32_t, int32_t) {
  if (!ExternalCameraShake().Empty()) ExternalCameraShake().Invoke(priority, false);
}

void AnimationPresetArvSound::OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) {
  ArvSound* sound = ArvSound::Instance();
  if (sound == nullptr || preset == nullptr) return;
  // The place is read once, at the start; the sound does not follow an element that moves later.
  const Vec2 at = binding.element != nullptr ? WorldCentre(*binding.element) : Vec2{};
  // Tokens are kept by instance and then by track, so one preset used on two tracks of a machine
  // holds two separate sounds.
  auto& tokens = _soundTokens[instanceID];
  // A token still held for the track (a stop never came) is stopped first.
  auto old = tokens.find(trackIndex);
  if (old != tokens.end() && old->second != 0) sound->StopTrack(old->second);
  tokens[trackIndex] = sound->PlayTrack(*preset, at, loop);
}

void AnimationPresetArvSound::OnTrackStop(AnimationMachine::Binding&, int32_t instanceID, int32_t trackIndex) {
  auto machine = _soundTokens.find(instanceID);
  if (machine == _soundTokens.end()) return;
  auto token = machine->second.find(trackIndex);
  if (token == machine->second.end()) return;
  if (token->second != 0) {
    if (ArvSound* sound = ArvSound::Instance()) sound->StopTrack(token->second);
  }
  // The token is dropped even when the sound service is gone or the token was 0, and an emptied
  // inner map goes too, so the outer map does not grow with each instance.
  machine->second.erase(token);
  if (machine->second.empty()) _soundTokens.erase(machine);
}

// Counts held entries, including those whose token is 0.
size_t AnimationPresetArvSound::LiveTokens() const {
  size_t n = 0;
  for (const auto& [id, tokens] : _soundTokens) n += tokens.size();
  return n;
}

void AnimationPresetArvSoundOneShot::OnTrackStart(AnimationMachine::Binding& binding, int32_t, int32_t) {
  ArvSound* sound = ArvSound::Instance();
  if (sound == nullptr || preset == nullptr) return;
  // The returned token is not kept, so closing the track does not stop the sound.
  sound->PlayTrack(*preset, binding.element != nullptr ? WorldCentre(*binding.element) : Vec2{});
}

void AnimationPresetSetActive::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  // Sets the state from before the track opens: with `active` true, a sample at exactly 0 hides
  // the element, OnTrackStart shows it, and OnTrackStop hides it again unless `once` is set.
  if (binding.element != nullptr && t == 0.0f && !binding.isRunning) binding.element->activeSelf = !active;
}

void AnimationPresetSetActive::OnTrackStart(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.element != nullptr) binding.element->activeSelf = active;
}

void AnimationPresetSetActive::OnTrackStop(AnimationMachine::Binding& binding, int32_t, int32_t) {
  if (binding.element != nullptr && !once) binding.element->activeSelf = !active;
}

void AnimationPresetNestedMachine::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
  AnimationMachine* m = binding.animationMachine;
  if (m == nullptr || binding.type != Kind::AnimationMachine) return;
  if (stateTag == AnimationMachineStateTag::None || !binding.isRunning) return;
  // No index is given, so this samples the state that OnTrackStart selected; the start has to come
  // first.
  m->SampleState(t);
}

void AnimationPresetNestedMachine::OnTrackStart(AnimationMachine::Binding& binding, int32_t, int32_t) {
  AnimationMachine* m = binding.animationMachine;
  if (m == nullptr || binding.type != Kind::AnimationMachine || stateTag == AnimationMachineStateTag::None) return;
  // Runs before the lookup, so the nested machine is stopped even when no state has the tag.
  m->Stop();
  const int32_t index = FirstWithTag(*m, stateTag);
  if (index < 0) return;
  m->SampleState(index, 0.0f, false);
}

void AnimationPresetNestedMachine::OnTrackStop(AnimationMachine::Binding& binding, int32_t, int32_t) {
  AnimationMachine* m = binding.animationMachine;
  if (m == nullptr || binding.type != Kind::AnimationMachine) return;
  const AnimationMachine::State* s = m->CurrentState();
  // The tagged state may no longer be current when the track closes. It is then sampled at 1, its
  // end, so that the machine leaves the track from that pose.
  if (s == nullptr || s->stateTag != stateTag) {
    const int32_t index = FirstWithTag(*m, stateTag);
    if (index >= 0) m->SampleState(index, 1.0f, false);
  }
  if (stopExecution) {
    m->Stop();
  } else {
    m->SampleState(1.0f, false);
  }
}

}  // namespace Client::UI
