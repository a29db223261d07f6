/*
 * Runs tagged states by feeding normalized time to the presets of their tracks. Playing goes
 * through Begin, which finishes the current state and samples the start of the new one; AdvanceAll
 * then moves the live machines on, Apply hands the time to the tracks, and Finish loops, follows
 * the transition or goes idle. mCurrent indexes states, with -1 for idle, so the vector must not
 * shrink below it during play. The registry of machines has no lock, so creating, advancing and
 * destroying them belongs on one thread.
 */
#include "client/ui/framework/AnimationMachine.h"

#include <algorithm>
#include <cmath>

namespace Client::UI {

namespace {
float Clamp01(float v) {
  // Written as a negated comparison so that NaN also ends up as 0.
  if (!(v > 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}
struct MachineRegistry {
  std::vector<AnimationMachine*> live;
  int32_t nextId = 1;
};
// Built on first use, inside the first machine's constructor, so it is ready for machines of
// static storage and outlives them.
MachineRegistry& Machines() {
  static MachineRegistry registry;
  return registry;
}
}  // namespace

void AnimationMachine::Track::SetDurationX(float value) {
  float v = Clamp01(value);
  const float end = DurationY();
  if (v > end) v = end;
  duration.x = v;
}

void AnimationMachine::Track::SetDurationY(float value) {
  if (value < 0.0f) return;
  if (value > 1.0f) {
    duration.y = value > duration.x + 1.0f ? duration.x + 1.0f : value;
  } else {
    duration.y = value < duration.x ? duration.x : value;
  }
}

AnimationMachine::AnimationMachine() : mInstanceID(Machines().nextId++) { Machines().live.push_back(this); }

AnimationMachine::~AnimationMachine() {
  auto& live = Machines().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void AnimationMachine::AdvanceAll(float scaledDelta, float unscaledDelta) {
  auto& live = Machines().live;
  // A handler may create or destroy machines: walk by index, newcomers wait.
  const size_t n = live.size();
  for (size_t i = 0; i < n && i < live.size(); ++i) live[i]->Advance(scaledDelta, unscaledDelta);
}

size_t AnimationMachine::LiveCount() { return Machines().live.size(); }

void AnimationMachine::SetEnabled(bool value) { mEnabled = value; }

int32_t AnimationMachine::FindTag(int32_t stateTag) const {
  // None is also the default tag of a state, so untagged states cannot be found by tag.
  if (stateTag == AnimationMachineStateTag::None) return -1;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].stateTag == stateTag) return static_cast<int32_t>(i);
  }
  return -1;
}

bool AnimationMachine::HasState(int32_t stateTag) const { return FindTag(stateTag) >= 0; }

void AnimationMachine::Begin(int32_t index, float delay) {
  // The old state is sampled at its end, its running tracks are stopped and OnStateFinished is
  // raised before the new state takes over.
  if (mCurrent >= 0) Finish(false, 1.0f);
  mEnabled = true;
  mCurrentDelay = delay;
  mCurrent = index;
  // The first frame is applied at once, even when a delay still holds back the clock.
  SampleState(0.0f);
}

void AnimationMachine::PlayByTag(int32_t stateTag, float delay) {
  const int32_t index = FindTag(stateTag);
  if (index < 0) return;
  Begin(index, delay);
}

void AnimationMachine::PlayByIndex(int32_t index, float delay) {
  if (index < 0 || static_cast<size_t>(index) >= states.size()) return;
  Begin(index, delay);
}

void AnimationMachine::PlayByTagWithCheck(int32_t stateTag) {
  const State* current = CurrentState();
  if (current != nullptr && current->stateTag == stateTag) return;
  PlayByTag(stateTag, 0.0f);
}

void AnimationMachine::Stop() {
  if (mCurrent >= 0) {
    // A stopped state is put back to its first frame, whereas one replaced by Begin is left at its
    // last.
    Finish(false, 0.0f);
    mEnabled = false;
    mCurrent = -1;
    return;
  }
  mCurrentTime = 0.0f;
  mCurrentNormalizedTime = 0.0f;
  mCurrentUpdateDelay = 0.0f;
  mEnabled = false;
}

void AnimationMachine::SetIsPaused(bool isPause) {
  // Keeps Resume from enabling an idle machine.
  if (mCurrent < 0) return;
  mEnabled = !isPause;
}

void AnimationMachine::SampleState(float normalizedTime) {
  if (mCurrent < 0) return;
  const float t = Clamp01(normalizedTime);
  mCurrentTime = t * states[static_cast<size_t>(mCurrent)].duration;
  mCurrentNormalizedTime = t;
  Apply(t, true);
}

void AnimationMachine::SampleState(float normalizedTime, bool resume) {
  SampleState(normalizedTime);
  mEnabled = resume;
}

void AnimationMachine::SampleState(int32_t stateIndex, float normalizedTime, bool resume) {
  if (stateIndex < 0 || static_cast<size_t>(stateIndex) >= states.size()) return;
  mCurrent = stateIndex;
  SampleState(normalizedTime, resume);
}

// Switches directly: the old state gets neither stop hooks nor a finished event, and enabled stays
// as it was.
void AnimationMachine::SetCurrentState(int32_t stateIndex) {
  if (stateIndex < 0 || static_cast<size_t>(stateIndex) >= states.size()) return;
  mCurrent = stateIndex;
  SampleState(0.0f);
}

void AnimationMachine::ResetTimers(bool keepDelta) {
  mCurrentTime = keepDelta && mCurrent >= 0 ? mCurrentTime - states[static_cast<size_t>(mCurrent)].duration : 0.0f;
  mCurrentNormalizedTime = 0.0f;
  mCurrentUpdateDelay = 0.0f;
}

void AnimationMachine::Advance(float scaledDelta, float unscaledDelta) {
  if (!mEnabled || mCurrent < 0) return;
  const float delta = unscaled ? unscaledDelta : scaledDelta;
  // The delay uses up whole frames: the one that ends it does not move the state, and its excess
  // is not carried over.
  if (mCurrentDelay > 0.0f) {
    mCurrentDelay -= delta;
    return;
  }
  const float duration = states[static_cast<size_t>(mCurrent)].duration;
  mCurrentTime += delta;
  // A state of no length is at its end at once.
  mCurrentNormalizedTime = duration > 0.0f ? Clamp01(mCurrentTime / duration) : 1.0f;
  // updateDelay limits how often presets run while the clock goes on. A state that ends without
  // looping is still sampled at its end by Finish.
  if (mCurrentUpdateDelay > 0.0f) {
    mCurrentUpdateDelay -= delta;
  } else {
    Apply(mCurrentNormalizedTime, false);
    mCurrentUpdateDelay = updateDelay;
  }
  // mCurrent is tested again because a preset called from Apply may have stopped the machine.
  if (mCurrent >= 0 && mCurrentTime >= duration) Finish(true, 1.0f);
}

// Maps state time to the track's own 0 to 1. For a window from 0.75 to 1.25, t = 0.8 gives 0.05 /
// 0.5 = 0.1 and, after the wrap, t = 0.1 gives 1 - 0.15 / 0.5 = 0.7. Between 0.25 and 0.75 the
// track rests at 1.
float AnimationMachine::TrackTime(float t, float s, float e) {
  const float length = e - s;
  if (!(length > 0.0f)) return t >= s ? 1.0f : 0.0f;
  if (e <= 1.0f || t >= s) return Clamp01((t - s) / length);
  if (t <= e - 1.0f) return Clamp01(1.0f - ((e - 1.0f) - t) / length);
  return 1.0f;
}

void AnimationMachine::Apply(float t, bool sampling) {
  if (mCurrent < 0) return;
  State& state = states[static_cast<size_t>(mCurrent)];
  const size_t n = std::min(state.bindings.size(), state.tracks.size());
  for (size_t i = 0; i < n; ++i) {
    Track& track = state.tracks[i];
    Binding& binding = state.bindings[i];
    if (!track.isSet || track.isMuted || binding.type == Binding::Type::Empty || track.preset == nullptr) continue;
    const float s = track.duration.x;
    const float e = track.duration.y;
    binding.trackDuration = state.duration * (e - s);
    const bool running = e <= 1.0f ? (t >= s && t <= e) : (t >= s || t <= e - 1.0f);
    const bool was = binding.isRunning;
    binding.isRunning = running;
    const int32_t index = static_cast<int32_t>(i);
    if (running && !was) track.preset->OnTrackStart(binding, mInstanceID, index);
    const bool stopped = was && !running;
    // A track whose window was just passed gets one more Process before its stop hook, so it
    // settles at its end value even if no frame fell there. Sampling processes tracks outside
    // their window too.
    if (running || sampling || stopped) {
      float k = TrackTime(t, s, e);
      // A speed of 2 repeats the track within its window: k = 0.75 gives 1.5, of which 0.5 is
      // used.
      if (binding.speed > 1.0f) {
        const float m = k * binding.speed;
        k = m - std::floor(m);
      }
      if (state.inverse) k = 1.0f - k;
      track.preset->Process(binding, k, mInstanceID, index);
    }
    if (stopped) track.preset->OnTrackStop(binding, mInstanceID, index);
  }
}

// Tracks whose window reaches the end of the state are still running at the last sample, so their
// stop hook has to come from here.
void AnimationMachine::SendStopEvents() {
  if (mCurrent < 0) return;
  State& state = states[static_cast<size_t>(mCurrent)];
  const size_t n = std::min(state.bindings.size(), state.tracks.size());
  for (size_t i = 0; i < n; ++i) {
    Track& track = state.tracks[i];
    Binding& binding = state.bindings[i];
    if (!track.isSet || track.isMuted || binding.type == Binding::Type::Empty || !binding.isRunning) continue;
    if (track.preset != nullptr) track.preset->OnTrackStop(binding, mInstanceID, static_cast<int32_t>(i));
    binding.isRunning = false;
  }
}

void AnimationMachine::Finish(bool processing, float sample) {
  const int32_t index = mCurrent;
  const State& state = states[static_cast<size_t>(index)];
  const int32_t tag = state.stateTag;
  if (processing) {
    if (state.loop && state.duration > 0.0f) {
      // Keeping the overshoot stops laps from drifting: a time of 1.1 in a state of length 1 goes
      // on from 0.1. A lap sends no stop hooks, yet it raises OnStateFinished.
      mCurrentTime -= state.duration;
      mCurrentNormalizedTime = 0.0f;
      mCurrentUpdateDelay = 0.0f;
    } else {
      SampleState(sample);
      SendStopEvents();
      mCurrentTime = 0.0f;
      mCurrentNormalizedTime = 0.0f;
      mCurrentUpdateDelay = 0.0f;
      const int32_t next = state.onFinishTransition;
      if (next >= 0 && static_cast<size_t>(next) < states.size()) {
        mCurrent = next;
        mCurrentDelay = 0.0f;
        SampleState(0.0f);
      } else {
        mCurrent = -1;
        mEnabled = false;
      }
    }
  } else {
    SampleState(sample);
    SendStopEvents();
    mCurrentTime = 0.0f;
    mCurrentNormalizedTime = 0.0f;
    mCurrentUpdateDelay = 0.0f;
  }
  // Uses the copied tag because mCurrent may have changed by now. After a natural end the machine
  // is already in its next state or idle, so a handler can play another one.
  OnStateFinished.Invoke(tag);
}

}  // namespace Client::UI
