#pragma once

// The headless skeletal animation runtime: skeleton data holds named
// animations (a duration and timed events carrying an integer and a float);
// an animation state plays them on numbered tracks. A track has a current
// entry (loop flag, alpha, track time, completion, mix from the entry it
// replaced) and a queue of entries that follow it. Entries are pooled by the
// state: a replaced entry goes back to the pool, so a pointer to it is only
// good until its track moves on (as with any pooled runtime). Nothing here
// draws: each Apply records the poses the tracks hold, which tests read.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Scene {

struct SkeletonEvent {
  std::string name;
  float time = 0.0f;
  int32_t intValue = 0;
  float floatValue = 0.0f;
};

struct SkeletonClip {
  std::string name;
  // Seconds; 0 for a pose.
  float duration = 0.0f;
  // Sorted by time.
  std::vector<SkeletonEvent> events;
};

class SkeletonData {
 public:
  SkeletonData() = default;
  explicit SkeletonData(std::vector<SkeletonClip> clips);
  // Ordinal comparison; null when the skeleton has none of that name.
  const SkeletonClip* FindAnimation(std::string_view name) const;
  const std::vector<SkeletonClip>& animations() const { return mClips; }
  // The shared "<empty>" animation of no length that a track mixes out to.
  static const SkeletonClip* Empty();

 private:
  std::vector<SkeletonClip> mClips;
};

class TrackEntry {
 public:
  const SkeletonClip* animation = nullptr;
  int32_t trackIndex = 0;
  bool loop = false;
  float alpha = 1.0f;
  float trackTime = 0.0f;
  float timeScale = 1.0f;
  // Seconds after the previous entry's start (queued entries only).
  float delay = 0.0f;
  float mixDuration = 0.0f;
  float mixTime = 0.0f;

  float Duration() const { return animation != nullptr ? animation->duration : 0.0f; }
  // True once the track time reached the animation's end (a looping entry:
  // after its first pass).
  bool IsComplete() const { return trackTime >= Duration(); }
  // Where the pose stands in the animation.
  float AnimationTime() const;
  bool IsEmptyAnimation() const { return animation == SkeletonData::Empty(); }
  // Changes each time the pool hands the entry out again; with Disposed it
  // tells a holder whether its pointer still means the entry it took.
  uint64_t Serial() const { return serial; }
  bool Disposed() const { return disposed; }

 private:
  friend class AnimationState;
  uint64_t serial = 0;
  bool disposed = false;
  TrackEntry* next = nullptr;
  TrackEntry* mixingFrom = nullptr;
  float lastTime = -1.0f;
};

// One track's pose of the last Apply.
struct AppliedPose {
  int32_t track = 0;
  const SkeletonClip* animation = nullptr;
  float time = 0.0f;
  // The entry's alpha, times the mix progress while it mixes in.
  float alpha = 0.0f;
  bool operator==(const AppliedPose&) const = default;
};

class AnimationState {
 public:
  explicit AnimationState(const SkeletonData& data);
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  float timeScale = 1.0f;
  // Seconds of mixing an entry set or queued without one (the empty
  // animations take theirs from the call).
  float defaultMix = 0.0f;
  // Every event an entry passes during Update, in track then time order.
  std::function<void(const TrackEntry&, const SkeletonEvent&)> onEvent;

  const SkeletonData& data() const { return *mData; }
  // Replaces the track's current entry and empties its queue.
  TrackEntry* SetAnimation(int32_t track, const SkeletonClip* animation, bool loop);
  // Null (and no change) when the skeleton has no such animation.
  TrackEntry* SetAnimation(int32_t track, std::string_view name, bool loop);
  // Queues after the last entry of the track; a delay of 0 or less starts it
  // when the last one completes (plus the delay, less its mix), or at once
  // on an idle track.
  TrackEntry* AddAnimation(int32_t track, const SkeletonClip* animation, bool loop, float delay);
  TrackEntry* SetEmptyAnimation(int32_t track, float mixDuration);
  TrackEntry* AddEmptyAnimation(int32_t track, float mixDuration, float delay);
  TrackEntry* GetCurrent(int32_t track) const;
  // Every track to nothing (entries back to the pool).
  void ClearTracks();
  void ClearTrack(int32_t track);

  // Advances every track by delta x timeScale (x the entry's own scale).
  void Update(float delta);
  // Records each track's pose (the empty animation poses nothing).
  void Apply();
  const std::vector<AppliedPose>& AppliedPoses() const { return mApplied; }
  size_t TrackCount() const { return mTracks.size(); }
  // Entries the state ever made (a warm state makes no more).
  size_t EntriesMade() const { return mAll.size(); }

 private:
  TrackEntry* NewEntry(int32_t track, const SkeletonClip* animation, bool loop);
  void Free(TrackEntry* entry);
  void FreeQueue(TrackEntry* entry);
  void SetCurrent(int32_t track, TrackEntry* entry, bool interrupt);
  void FireEvents(TrackEntry& entry, float from, float to);
  TrackEntry*& Slot(int32_t track);

  const SkeletonData* mData;
  std::vector<TrackEntry*> mTracks;
  std::vector<std::unique_ptr<TrackEntry>> mAll;
  std::vector<TrackEntry*> mFree;
  std::vector<AppliedPose> mApplied;
  uint64_t mNextSerial = 1;
};

// The component on a unit's scene node: the skeleton, its state and the
// per-frame step (update by the frame time, then apply).
class SkeletonAnimation {
 public:
  explicit SkeletonAnimation(const SkeletonData& data) : state(data) {}
  const SkeletonData& Skeleton() const { return state.data(); }
  void Tick(float delta) {
    state.Update(delta);
    state.Apply();
  }

  AnimationState state;
  // The skeleton drawn mirrored left to right.
  bool flipX = false;
};

}  // namespace Platform::Scene
