#pragma once

// The presets windows and controls are animated with: a UI element moved,
// scaled, turned and tinted or faded (`AnimationPresetUI`), an element
// switched on and off (`AnimationPresetSetActive`) and a nested machine
// played (`AnimationPresetNestedMachine`); the same moves from values drawn
// per machine when its track opens (`AnimationPresetUIRandom`); position,
// turn and scale from curves (`AnimationPresetMRS`); a colour from a
// gradient (`AnimationPresetMaterialColor`); sprite frames with a
// repeatable jitter per binding (`AnimationPresetSprite`) or values drawn
// per machine (`AnimationPresetRandomSprite`); mesh frames
// (`AnimationPresetUIMesh`); depth (`AnimationPresetZPosition`); the
// level's camera shake (`AnimationPresetCameraShake`) and sounds
// (`AnimationPresetArvSound`, `AnimationPresetArvSoundOneShot`). Sprites
// and meshes are asset paths, put in through the resource helper when
// there is one.

#include <map>
#include <string>
#include <vector>

#include "client/ui/framework/AnimationMachine.h"
#include "core/Event.h"
#include "platform/engine/Curves.h"

namespace Client::UI {

using Platform::Engine::AnimationCurve;
using Platform::Engine::Gradient;

class AnimationPresetUI final : public AnimationMachinePreset {
 public:
  enum class Type : int32_t { replace = 0, alpha = 1 };
  bool animatePosition = false;
  AnimationCurve positionCurve;
  Vec2 delta;
  bool animateScale = false;
  AnimationCurve scaleCurve;
  Vec2 scale{1.0f, 1.0f};
  bool animateRotation = false;
  AnimationCurve rotationCurve;
  Vec2 angle;
  bool animateColor = false;
  Type colorType = Type::replace;
  Gradient gradient;

  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
};

// Shared by every machine: the drawn values live under the machine's
// instance id from track start to track stop.
class AnimationPresetUIRandom final : public AnimationMachinePreset {
 public:
  struct Data {
    Vec2 delta;
    Vec2 scale;
    Vec2 angle;
  };
  bool animatePosition = false;
  AnimationCurve positionCurve;
  Vec2 deltaFrom, deltaTo;
  bool animateScale = false;
  AnimationCurve scaleCurve;
  Vec2 scaleFrom, scaleTo;
  bool animateRotation = false;
  AnimationCurve rotationCurve;
  Vec2 angleFrom, angleTo;

  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  size_t LiveData() const { return _data.size(); }

 private:
  std::map<int32_t, Data> _data;
};

// Position from two curves, turn from one, scale between two values by a
// curve (unclamped; depth scale 0).
class AnimationPresetMRS final : public AnimationMachinePreset {
 public:
  bool animatePosition = false;
  AnimationCurve xCurve;
  AnimationCurve yCurve;
  bool animateRotation = false;
  AnimationCurve rotationCurve;
  bool animateScale = false;
  AnimationCurve scaleCurve;
  Vec2 scaleFrom;
  Vec2 scaleTo;
  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
};

// The colour of a sprite or a mesh renderer from a gradient.
class AnimationPresetMaterialColor final : public AnimationMachinePreset {
 public:
  Gradient color;
  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
};

class AnimationPresetSprite final : public AnimationMachinePreset {
 public:
  bool spriteAnim = false;
  std::vector<std::string> sprites;
  bool spriteCurveAnim = false;
  AnimationCurve spriteAnimationCurve;
  bool colorAnim = false;
  Gradient gradient;
  bool posAnim = false;
  Vec2 initRandomPosX, initRandomPosY, initRandomPosZ;
  AnimationCurve posXCurve, posYCurve;
  bool sizeAnim = false;
  Vec2 initRandomSizeX{1.0f, 1.0f}, initRandomSizeY{1.0f, 1.0f};
  AnimationCurve sizeXCurve, sizeYCurve;
  bool rotationAnim = false;
  Vec2 initRandomRotation;
  AnimationCurve rotationCurve;
  bool hideSpriteAfterAnimation = true;

  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
};

class AnimationPresetRandomSprite final : public AnimationMachinePreset {
 public:
  struct RandomData {
    float randomPosX = 0.0f, randomPosY = 0.0f, randomRot = 0.0f, randomSizeX = 0.0f, randomSizeY = 0.0f;
  };
  bool spriteAnim = false;
  std::vector<std::string> sprites;
  bool spriteCurveAnim = false;
  AnimationCurve spriteAnimationCurve;
  bool colorAnim = false;
  Gradient gradient;
  bool posAnim = false;
  AnimationCurve posXCurve, posYCurve;
  bool sizeAnim = false;
  AnimationCurve sizeXCurve, sizeYCurve;
  bool rotationAnim = false;
  AnimationCurve rotationCurve;
  bool hideSpriteAfterAnimation = true;
  bool useRandom = false;
  Vec2 initRandomPosX, initRandomPosY, initRandomRotation;
  Vec2 initRandomSizeX{1.0f, 1.0f}, initRandomSizeY{1.0f, 1.0f};

  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  size_t LiveData() const { return _data.size(); }

 private:
  std::map<int32_t, RandomData> _data;
};

class AnimationPresetUIMesh final : public AnimationMachinePreset {
 public:
  std::vector<std::string> frames;
  AnimationCurve frameAnimationCurve;
  bool clearAfterAnimation = false;
  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  // The frame shown at `t` (clamped into the frames), -1 without frames.
  int32_t FrameAt(float t) const;
};

// Plays a named animation of the bound skeleton on track 0 at the time
// the playback curve gives for the track's time (scaled by the track's
// length), forwards or back; without `loop` it stops at the animation's
// end. The machine alone advances the skeleton.
class AnimationPresetSkeleton final : public AnimationMachinePreset {
 public:
  std::string animationName;
  AnimationCurve playbackCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  bool flipX = false;
  bool loop = false;
  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
};

// Plays the bound particle system while the track is open (its children
// stay as they are); at the track's end the system stops and its
// particles go.
class AnimationPresetParticles final : public AnimationMachinePreset {
 public:
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void Process(AnimationMachine::Binding&, float, int32_t, int32_t) override {}
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
};

class AnimationPresetZPosition final : public AnimationMachinePreset {
 public:
  Vec2 zPosition;
  AnimationCurve positionCurve;
  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
};

// Asks the level for a camera shake while the track is open; nothing
// happens without a listener.
class AnimationPresetCameraShake final : public AnimationMachinePreset {
 public:
  int32_t priority = 0;
  // (priority, on): the level subscribes.
  static Shared::Event<int32_t, bool>& ExternalCameraShake();
  void Process(AnimationMachine::Binding&, float, int32_t, int32_t) override {}
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
};

class ArvSoundBasePreset;

// A sound for the open track (looping or not), stopped when it closes.
class AnimationPresetArvSound final : public AnimationMachinePreset {
 public:
  ArvSoundBasePreset* preset = nullptr;
  bool loop = false;
  void Process(AnimationMachine::Binding&, float, int32_t, int32_t) override {}
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  size_t LiveTokens() const;

 private:
  std::map<int32_t, std::map<int32_t, int32_t>> _soundTokens;
};

class AnimationPresetArvSoundOneShot final : public AnimationMachinePreset {
 public:
  ArvSoundBasePreset* preset = nullptr;
  void Process(AnimationMachine::Binding&, float, int32_t, int32_t) override {}
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
};

class AnimationPresetSetActive final : public AnimationMachinePreset {
 public:
  bool active = true;
  bool once = false;
  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
};

// Plays `stateTag` on the bound machine when the track opens, samples it
// at the track time while open, stops it when the track closes (unless
// `stopExecution` is off: it stays posed at its end).
class AnimationPresetNestedMachine final : public AnimationMachinePreset {
 public:
  int32_t stateTag = 0;
  bool stopExecution = true;
  void Process(AnimationMachine::Binding& binding, float t, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStart(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
  void OnTrackStop(AnimationMachine::Binding& binding, int32_t instanceID, int32_t trackIndex) override;
};

}  // namespace Client::UI
