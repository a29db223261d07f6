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
