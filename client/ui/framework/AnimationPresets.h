#pragma once

// The presets windows and controls are animated with: a UI element moved,
// scaled, turned and tinted or faded (`AnimationPresetUI`), an element
// switched on and off (`AnimationPresetSetActive`) and a nested machine
// played (`AnimationPresetNestedMachine`); the same moves from values drawn
// per machine when its track opens (`AnimationPresetUIRandom`); position,
// turn and scale from curves (`AnimationPresetMRS`); a colour from a
// gradient (`AnimationPresetMaterialColor`).

#include <map>

#include "client/ui/framework/AnimationMachine.h"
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
