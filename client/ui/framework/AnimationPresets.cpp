#include "client/ui/framework/AnimationPresets.h"

#include <algorithm>

namespace Client::UI {

namespace {
float Lerp01(float a, float b, float k) {
  const float c = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
  return a + (b - a) * c;
}
using Kind = AnimationMachine::Binding::Type;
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
    const float c = positionCurve.Evaluate(t);
    e->anchoredPosition = Vec2{delta.x * c, delta.y * c};
  }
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
        e->color = colorType == Type::alpha ? e->color.WithAlpha(g.a) : g;
        break;
      case Kind::CanvasGroup:
        e->hasCanvasGroup = true;
        e->canvasGroup.alpha = static_cast<float>(g.a) / 255.0f;
        break;
      default:
        break;
    }
  }
}

void AnimationPresetSetActive::Process(AnimationMachine::Binding& binding, float t, int32_t, int32_t) {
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
  m->SampleState(t);
}

void AnimationPresetNestedMachine::OnTrackStart(AnimationMachine::Binding& binding, int32_t, int32_t) {
  AnimationMachine* m = binding.animationMachine;
  if (m == nullptr || binding.type != Kind::AnimationMachine || stateTag == AnimationMachineStateTag::None) return;
  m->Stop();
  const int32_t index = FirstWithTag(*m, stateTag);
  if (index < 0) return;
  m->SampleState(index, 0.0f, false);
}

void AnimationPresetNestedMachine::OnTrackStop(AnimationMachine::Binding& binding, int32_t, int32_t) {
  AnimationMachine* m = binding.animationMachine;
  if (m == nullptr || binding.type != Kind::AnimationMachine) return;
  const AnimationMachine::State* s = m->CurrentState();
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
