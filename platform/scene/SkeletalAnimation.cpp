#include "platform/scene/SkeletalAnimation.h"

#include <algorithm>
#include <cmath>

namespace Platform::Scene {

namespace {
// A frame longer than this many passes of a looping animation reports the
// events of the last ones only, so a tiny clip cannot stall a long step.
constexpr int32_t MAX_EVENT_CYCLES = 64;
}  // namespace

SkeletonData::SkeletonData(std::vector<SkeletonClip> clips) : mClips(std::move(clips)) {
  for (SkeletonClip& c : mClips) {
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const SkeletonEvent& a, const SkeletonEvent& b) { return a.time < b.time; });
  }
}

const SkeletonClip* SkeletonData::FindAnimation(std::string_view name) const {
  for (const SkeletonClip& c : mClips) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const SkeletonClip* SkeletonData::Empty() {
  static const SkeletonClip empty{"<empty>", 0.0f, {}};
  return &empty;
}

float TrackEntry::AnimationTime() const {
  const float d = Duration();
  if (d <= 0.0f) return 0.0f;
  if (loop) return std::fmod(trackTime, d);
  return std::min(trackTime, d);
}

AnimationState::AnimationState(const SkeletonData& data) : mData(&data) {}

AnimationState::~AnimationState() = default;

TrackEntry*& AnimationState::Slot(int32_t track) {
  const auto index = static_cast<size_t>(track);
  if (index >= mTracks.size()) mTracks.resize(index + 1, nullptr);
  return mTracks[index];
}

TrackEntry* AnimationState::NewEntry(int32_t track, const SkeletonClip* animation, bool loop) {
  TrackEntry* e;
  if (!mFree.empty()) {
    e = mFree.back();
    mFree.pop_back();
  } else {
    mAll.push_back(std::make_unique<TrackEntry>());
    e = mAll.back().get();
  }
  *e = TrackEntry();
  e->serial = mNextSerial++;
  e->animation = animation;
  e->trackIndex = track;
  e->loop = loop;
  e->mixDuration = defaultMix;
  return e;
}

void AnimationState::Free(TrackEntry* entry) {
  while (entry != nullptr) {
    TrackEntry* from = entry->mixingFrom;
    entry->mixingFrom = nullptr;
    entry->next = nullptr;
    entry->disposed = true;
    mFree.push_back(entry);
    entry = from;
  }
}

void AnimationState::FreeQueue(TrackEntry* entry) {
  while (entry != nullptr) {
    TrackEntry* n = entry->next;
    entry->next = nullptr;
    Free(entry);
    entry = n;
  }
}

void AnimationState::SetCurrent(int32_t track, TrackEntry* entry, bool interrupt) {
  TrackEntry*& slot = Slot(track);
  TrackEntry* from = slot;
  slot = entry;
  if (from == nullptr) return;
  if (interrupt) {
    FreeQueue(from->next);
  }
  from->next = nullptr;
  if (entry->mixDuration > 0.0f && !from->IsEmptyAnimation()) {
    // Only the entry it replaces mixes out; older mixes end here.
    Free(from->mixingFrom);
    from->mixingFrom = nullptr;
    entry->mixingFrom = from;
  } else {
    Free(from);
  }
}

TrackEntry* AnimationState::SetAnimation(int32_t track, const SkeletonClip* animation, bool loop) {
  if (track < 0 || animation == nullptr) return nullptr;
  TrackEntry* e = NewEntry(track, animation, loop);
  SetCurrent(track, e, true);
  return e;
}

TrackEntry* AnimationState::SetAnimation(int32_t track, std::string_view name, bool loop) {
  return SetAnimation(track, mData->FindAnimation(name), loop);
}

TrackEntry* AnimationState::AddAnimation(int32_t track, const SkeletonClip* animation, bool loop, float delay) {
  if (track < 0 || animation == nullptr) return nullptr;
  TrackEntry* last = Slot(track);
  if (last == nullptr) {
    TrackEntry* e = NewEntry(track, animation, loop);
    SetCurrent(track, e, false);
    e->delay = 0.0f;
    return e;
  }
  while (last->next != nullptr) last = last->next;
  TrackEntry* e = NewEntry(track, animation, loop);
  if (delay <= 0.0f) {
    const float d = last->Duration();
    if (d != 0.0f) {
      if (last->loop) {
        delay += d * (1.0f + std::floor(last->trackTime / d));
      } else {
        delay += std::max(d, last->trackTime);
      }
      delay -= e->mixDuration;
    } else {
      delay = last->trackTime;
    }
  }
  e->delay = std::max(0.0f, delay);
  last->next = e;
  return e;
}

TrackEntry* AnimationState::SetEmptyAnimation(int32_t track, float mixDuration) {
  if (track < 0) return nullptr;
  TrackEntry* e = NewEntry(track, SkeletonData::Empty(), false);
  e->mixDuration = std::max(0.0f, mixDuration);
  SetCurrent(track, e, true);
  return e;
}

TrackEntry* AnimationState::AddEmptyAnimation(int32_t track, float mixDuration, float delay) {
  const float saved = defaultMix;
  defaultMix = std::max(0.0f, mixDuration);
  TrackEntry* e = AddAnimation(track, SkeletonData::Empty(), false, delay);
  defaultMix = saved;
  return e;
}

TrackEntry* AnimationState::GetCurrent(int32_t track) const {
  if (track < 0 || static_cast<size_t>(track) >= mTracks.size()) return nullptr;
  return mTracks[static_cast<size_t>(track)];
}

void AnimationState::ClearTrack(int32_t track) {
  if (track < 0 || static_cast<size_t>(track) >= mTracks.size()) return;
  TrackEntry*& slot = mTracks[static_cast<size_t>(track)];
  if (slot == nullptr) return;
  FreeQueue(slot->next);
  slot->next = nullptr;
  Free(slot);
  slot = nullptr;
}

void AnimationState::ClearTracks() {
  for (size_t i = 0; i < mTracks.size(); ++i) ClearTrack(static_cast<int32_t>(i));
}

void AnimationState::FireEvents(TrackEntry& entry, float from, float to) {
  if (!onEvent || entry.animation == nullptr || entry.animation->events.empty() || to <= from) return;
  const float d = entry.Duration();
  if (entry.loop && d > 0.0f) {
    float cycle = std::floor(from / d);
    const float lastCycle = std::floor(to / d);
    cycle = std::max(cycle, lastCycle - static_cast<float>(MAX_EVENT_CYCLES));
    for (; cycle <= lastCycle; cycle += 1.0f) {
      const float start = cycle * d;
      for (const SkeletonEvent& ev : entry.animation->events) {
        const float t = start + ev.time;
        if (t >= from && t < to) onEvent(entry, ev);
      }
    }
    return;
  }
  for (const SkeletonEvent& ev : entry.animation->events) {
    if (ev.time >= from && ev.time < to) onEvent(entry, ev);
  }
}

void AnimationState::Update(float delta) {
  delta *= timeScale;
  for (size_t i = 0; i < mTracks.size(); ++i) {
    TrackEntry* current = mTracks[i];
    if (current == nullptr) continue;
    const float d = delta * current->timeScale;
    if (current->mixingFrom != nullptr) {
      current->mixingFrom->trackTime += d;
      current->mixTime += d;
      if (current->mixTime >= current->mixDuration) {
        Free(current->mixingFrom);
        current->mixingFrom = nullptr;
      }
    } else {
      current->mixTime += d;
    }
    const float before = current->trackTime;
    current->trackTime += d;
    FireEvents(*current, before, current->trackTime);
    while (current->next != nullptr && current->trackTime >= current->next->delay) {
      TrackEntry* n = current->next;
      const float over = current->trackTime - n->delay;
      current->next = nullptr;
      TrackEntry* rest = n->next;
      n->next = nullptr;
      n->delay = 0.0f;
      n->trackTime = over * n->timeScale;
      SetCurrent(static_cast<int32_t>(i), n, false);
      n->next = rest;
      current = n;
      FireEvents(*current, 0.0f, current->trackTime);
      if (current->trackTime <= 0.0f) break;
    }
    // An empty entry that has mixed out and has nothing queued leaves the
    // track idle.
    if (current->IsEmptyAnimation() && current->next == nullptr && current->mixingFrom == nullptr &&
        current->mixTime >= current->mixDuration) {
      Free(current);
      mTracks[i] = nullptr;
    }
  }
}

void AnimationState::Apply() {
  mApplied.clear();
  for (size_t i = 0; i < mTracks.size(); ++i) {
    const TrackEntry* current = mTracks[i];
    if (current == nullptr) continue;
    float mix = 1.0f;
    if (current->mixingFrom != nullptr && current->mixDuration > 0.0f) {
      mix = std::min(1.0f, current->mixTime / current->mixDuration);
      const TrackEntry* from = current->mixingFrom;
      if (!from->IsEmptyAnimation()) {
        mApplied.push_back(AppliedPose{static_cast<int32_t>(i), from->animation, from->AnimationTime(),
                                       from->alpha * (1.0f - mix)});
      }
    }
    if (!current->IsEmptyAnimation()) {
      mApplied.push_back(
          AppliedPose{static_cast<int32_t>(i), current->animation, current->AnimationTime(), current->alpha * mix});
    }
  }
}

}  // namespace Platform::Scene
