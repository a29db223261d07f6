#pragma once

// Tagged animation states: a state has a duration and tracks, each track a
// shared preset run in a window of the state's normalized time through its
// binding. Code plays tags and hears which tag finished; what a state looks
// like is data. A state or a track of length 0 is over as soon as it starts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/UIElement.h"
#include "core/Event.h"

namespace Platform::Scene {
class ParticleSystem;
class SkeletonAnimation;
}

namespace Client::UI {

struct AnimationMachineStateTag {
  static constexpr int32_t None = 0;
  static constexpr int32_t Default = 1;
  static constexpr int32_t Custom2 = 2;
  static constexpr int32_t Custom3 = 3;
  static constexpr int32_t Custom4 = 4;
  static constexpr int32_t Custom5 = 5;
  static constexpr int32_t OnShow = 10;
  static constexpr int32_t OnHide = 11;
  static constexpr int32_t OnEnabled = 20;
  static constexpr int32_t OnClickEnabled = 21;
  static constexpr int32_t OnClickDownEnabled = 22;
  static constexpr int32_t OnDisalbed = 23;
  static constexpr int32_t OnClickDisalbed = 24;
  static constexpr int32_t OnClickDownDisalbed = 25;
  static constexpr int32_t OnSelect = 26;
  static constexpr int32_t Selected = 27;
  static constexpr int32_t OnDeselect = 28;
  static constexpr int32_t Deselected = 29;
  static constexpr int32_t Locked = 30;
  static constexpr int32_t OnUnlock = 31;
  static constexpr int32_t OnCooldownEnd = 40;
  static constexpr int32_t OnGrade = 41;
  static constexpr int32_t OnWork = 42;
  static constexpr int32_t OnFinish = 43;
  static constexpr int32_t OnCooldownStart = 44;
  static constexpr int32_t OnIdle = 45;
  static constexpr int32_t OnLeft = 46;
  static constexpr int32_t OnRight = 47;
  static constexpr int32_t ReadyToCollect = 48;
  static constexpr int32_t AlreadyCollected = 49;
  static constexpr int32_t CannotBeCollected = 50;
  static constexpr int32_t Win = 51;
  static constexpr int32_t Lose = 52;
  static constexpr int32_t Common = 53;
  static constexpr int32_t Epic = 54;
  static constexpr int32_t Legendary = 55;
  static constexpr int32_t Before = 56;
  static constexpr int32_t During = 57;
  static constexpr int32_t After = 58;
  static constexpr int32_t Increased = 59;
  static constexpr int32_t Stayed = 60;
  static constexpr int32_t Decreased = 61;
};

class AnimationMachine;
class AnimationMachinePreset;

class AnimationMachine {
 public:
  struct Binding {
    enum class Type : int32_t {
      Empty = 0,
      Graphic = 1,
      Sprite = 2,
      Transform = 3,
      ParticleSystem = 4,
      Skeleton = 5,
      CanvasGroup = 6,
      MeshRenderer = 7,
      UIMesh = 8,
      AnimationMachine = 9,
      RectTransform = 10,
    };
    float randomNumber = 0.0f;
    float speed = 1.0f;
    bool isRunning = false;
    float trackDuration = 0.0f;
    Type type = Type::Empty;
    // The bound element (every UI kind), a nested machine and a skeleton.
    UIElement* element = nullptr;
    AnimationMachine* animationMachine = nullptr;
    Platform::Scene::SkeletonAnimation* skeleton = nullptr;
    Platform::Scene::ParticleSystem* particleSystem = nullptr;

    void Set(UIElement* target, Type kind) {
      if (target == nullptr) return;
      Reset();
      element = target;
      type = kind;
    }
    void Set(AnimationMachine* machine) {
      if (machine == nullptr) return;
      Reset();
      animationMachine = machine;
      type = Type::AnimationMachine;
    }
    void Set(Platform::Scene::ParticleSystem* target) {
      if (target == nullptr) return;
      Reset();
      particleSystem = target;
      type = Type::ParticleSystem;
    }
    void Set(Platform::Scene::SkeletonAnimation* target) {
      if (target == nullptr) return;
      Reset();
      skeleton = target;
      type = Type::Skeleton;
    }
    void Reset() {
      type = Type::Empty;
      element = nullptr;
      animationMachine = nullptr;
      skeleton = nullptr;
      particleSystem = nullptr;
    }
  };

  struct Track {
    bool isSet = true;
    bool isMuted = false;
    // Shared, owned by whoever authored it (a preset library).
    AnimationMachinePreset* preset = nullptr;
    // x start, y end (above 1 wraps around), fractions of the state.
    Vec2 duration{0.0f, 1.0f};
    float DurationX() const { return duration.x; }
    void SetDurationX(float value);
    float DurationY() const { return duration.y > 1.0f ? duration.y - 1.0f : duration.y; }
    void SetDurationY(float value);
  };

  struct State {
    float duration = 1.0f;
    int32_t stateTag = 0;
    int32_t onFinishTransition = -1;
    bool loop = false;
    bool inverse = false;
    std::vector<Track> tracks;
    std::vector<Binding> bindings;
  };

  AnimationMachine();
  ~AnimationMachine();
  AnimationMachine(const AnimationMachine&) = delete;
  AnimationMachine& operator=(const AnimationMachine&) = delete;

  std::vector<State> states;
  bool unscaled = false;
  float updateDelay = 0.0f;
  Shared::Event<int32_t> OnStateFinished;

  bool enabled() const { return mEnabled; }
  void SetEnabled(bool value);
  int32_t InstanceID() const { return mInstanceID; }

  void PlayByTag(int32_t stateTag, float delay = 0.0f);
  void PlayByIndex(int32_t index, float delay = 0.0f);
  void PlayByTagWithCheck(int32_t stateTag);
  void Stop();
  void Pause() { SetIsPaused(true); }
  void Resume() { SetIsPaused(false); }
  void SetIsPaused(bool isPause);
  void SampleState(float normalizedTime);
  void SampleState(float normalizedTime, bool resume);
  void SampleState(int32_t stateIndex, float normalizedTime, bool resume);
  void SetCurrentState(int32_t stateIndex);
  void ResetTimers(bool keepDelta);

  bool HasState(int32_t stateTag) const;
  const State* CurrentState() const { return mCurrent >= 0 ? &states[static_cast<size_t>(mCurrent)] : nullptr; }
  float CurrentTime() const { return mCurrentTime; }
  float CurrentNormalizedTime() const { return mCurrentNormalizedTime; }

  // One frame: only while enabled with a current state. `scaledDelta` and
  // `unscaledDelta` as the clocks give them.
  void Advance(float scaledDelta, float unscaledDelta);

  // Every machine that exists, for the frame routine that advances them.
  static void AdvanceAll(float scaledDelta, float unscaledDelta);
  static size_t LiveCount();

 private:
  void Apply(float t, bool sampling);
  void Finish(bool processing, float sample);
  void SendStopEvents();
  int32_t FindTag(int32_t stateTag) const;
  void Begin(int32_t index, float delay);
  static float TrackTime(float t, float s, float e);

  int32_t mCurrent = -1;
  float mCurrentTime = 0.0f;
  float mCurrentNormalizedTime = 0.0f;
  float mCurrentDelay = 0.0f;
  float mCurrentUpdateDelay = 0.0f;
  bool mEnabled = false;
  int32_t mInstanceID;
};

// A shared asset driving one kind of binding from a normalized time.
class AnimationMachinePreset {
 public:
  virtual ~AnimationMachinePreset() = default;
  virtual void Process(AnimationMachine::Binding& binding, float normalizedTime, int32_t instanceID,
                       int32_t trackIndex) = 0;
  virtual void OnTrackStart(AnimationMachine::Binding&, int32_t, int32_t) {}
  virtual void OnTrackStop(AnimationMachine::Binding&, int32_t, int32_t) {}
};

}  // namespace Client::UI
