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
#include <utility>
#include <vector>

namespace Platform::Scene {

struct SkeletonEvent {
  std::string name;
  float time = 0.0f;
  int32_t intValue = 0;
  float floatValue = 0.0f;
};

// How a timeline runs between two keys.
enum class RigCurve : uint8_t { Linear = 0, Stepped = 1, Smooth = 2 };

// One key of a timeline: its time in seconds and up to two values.
struct RigKey {
  float time = 0.0f;
  float a = 0.0f;
  float b = 0.0f;
  bool operator==(const RigKey&) const = default;
};

// What a clip moves: a bone's turn (degrees added to its setup turn), its
// move (added to its setup place), its scale (times its setup scale), or
// the whole skeleton's opacity (0 to 1).
struct RigTimeline {
  enum class Kind : uint8_t { Rotate = 0, Move = 1, Scale = 2, Fade = 3 };
  Kind kind = Kind::Rotate;
  // The bone (its index in the skeleton); unused by Fade.
  int32_t bone = -1;
  RigCurve curve = RigCurve::Smooth;
  // Rising times.
  std::vector<RigKey> keys;
  // The values at `time` (before the first key: the first; after the last:
  // the last).
  void Sample(float time, float& a, float& b) const;
  bool operator==(const RigTimeline&) const = default;
};

struct SkeletonClip {
  SkeletonClip() = default;
  SkeletonClip(std::string clipName, float seconds, std::vector<SkeletonEvent> clipEvents = {},
               std::vector<RigTimeline> clipTimelines = {})
      : name(std::move(clipName)),
        duration(seconds),
        events(std::move(clipEvents)),
        timelines(std::move(clipTimelines)) {}
  std::string name;
  // Seconds; 0 for a pose.
  float duration = 0.0f;
  // Sorted by time.
  std::vector<SkeletonEvent> events;
  // Empty for a clip that only times (no bones move).
  std::vector<RigTimeline> timelines;
};

// The bones of a rigged skeleton, parents before children; each in its
// parent's space (x right, y up, world units, degrees counter-clockwise).
struct RigBone {
  std::string name;
  int32_t parent = -1;
  float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
  bool operator==(const RigBone&) const = default;
};

// A drawing place on a bone, in draw order: the part (a drawn sprite)
// shown there by default, none when empty.
struct RigSlot {
  std::string name;
  int32_t bone = 0;
  std::string part;
  bool operator==(const RigSlot&) const = default;
};

// A skin: other parts in some slots (an empty part hides the slot); its
// colours are drawn into parts of its own ("part@skin") by the art
// generator.
struct RigSkin {
  std::string name;
  std::vector<std::pair<std::string, std::string>> parts;
  bool operator==(const RigSkin&) const = default;
};

class SkeletonData {
 public:
  SkeletonData() = default;
  explicit SkeletonData(std::vector<SkeletonClip> clips);
  // A rigged skeleton: its bones, slots, skins and clips (the clips'
  // timelines name the bones by index).
  SkeletonData(std::string name, std::vector<RigBone> bones, std::vector<RigSlot> slots, std::vector<RigSkin> skins,
               std::vector<SkeletonClip> clips);
  // Ordinal comparison; null when the skeleton has none of that name.
  const SkeletonClip* FindAnimation(std::string_view name) const;
  const std::vector<SkeletonClip>& animations() const { return mClips; }
  // The shared "<empty>" animation of no length that a track mixes out to.
  static const SkeletonClip* Empty();

  const std::string& name() const { return mName; }
  bool Rigged() const { return !mBones.empty(); }
  const std::vector<RigBone>& bones() const { return mBones; }
  const std::vector<RigSlot>& slots() const { return mSlots; }
  const std::vector<RigSkin>& skins() const { return mSkins; }
  const RigSkin* FindSkin(std::string_view name) const;
  int32_t FindBone(std::string_view name) const;
  // Seconds of blending between two animations of a track set without one.
  float mix = 0.0f;

 private:
  std::string mName;
  std::vector<RigBone> mBones;
  std::vector<RigSlot> mSlots;
  std::vector<RigSkin> mSkins;
  std::vector<SkeletonClip> mClips;
};

// A 2D affine map: (x, y) -> (a x + b y + tx, c x + d y + ty).
struct Affine2 {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
  Affine2 operator*(const Affine2& o) const {
    return Affine2{a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
                   a * o.tx + b * o.ty + tx, c * o.tx + d * o.ty + ty};
  }
  void Map(float x, float y, float& ox, float& oy) const {
    ox = a * x + b * y + tx;
    oy = c * x + d * y + ty;
  }
  static Affine2 Of(float x, float y, float degrees, float sx, float sy);
};

// The pose of a rigged skeleton after its last Apply: each bone's place in
// its parent and in the skeleton, and the skeleton's opacity.
struct SkeletonPose {
  struct Local {
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
  };
  std::vector<Local> local;
  std::vector<Affine2> world;
  float alpha = 1.0f;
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
  // The entry this one mixes in over (null when none).
  const TrackEntry* MixingFrom() const { return mixingFrom; }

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
  explicit SkeletonAnimation(const SkeletonData& data);
  const SkeletonData& Skeleton() const { return state.data(); }
  // Advances the tracks, records their poses and, for a rigged skeleton,
  // poses its bones (no allocation once made).
  void Tick(float delta);
  // The bones as the tracks hold them now (setup pose without tracks).
  void UpdatePose();
  const SkeletonPose& Pose() const { return mPose; }
  // The part a slot shows under the current skin (empty: none).
  const std::string& SlotPart(size_t slot) const;
  // The skin whose parts show ("" or unknown: the default parts).
  void SetSkin(std::string_view skin);
  const std::string& SkinName() const { return mSkinName; }

  AnimationState state;
  // Drawn mirrored on x.
  bool flipX = false;

 private:
  void ApplyClip(const SkeletonClip& clip, float time, float alpha);

  SkeletonPose mPose;
  std::string mSkinName;
  // Per slot: the skin's part, or null for the slot's own.
  std::vector<const std::string*> mSkinParts;
};

}  // namespace Platform::Scene
