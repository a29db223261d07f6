/*
 * Plays timed clips on numbered tracks and turns them into bone transforms. A frame goes through
 * SkeletonAnimation::Tick: Update moves the track times, fires events and brings in queued
 * entries, Apply lists what the tracks hold, and UpdatePose blends the clips into local bone
 * values and then world transforms. Entries live in one pool, and the track slots, queues and
 * mixing links are plain pointers into it, so an entry has to be unlinked when it is freed. Clips
 * and skin parts are pointed to inside the SkeletonData, which must outlive the state playing it.
 */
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
    // FireEvents walks the list as it stands, so this sort is what brings the events of one pass
    // out in time order. Being stable, it leaves two events at 0.5 in the order they were given.
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const SkeletonEvent& a, const SkeletonEvent& b) { return a.time < b.time; });
  }
}

// Delegates to the constructor above so that a rigged skeleton gets its events sorted too. Bone
// indexes are taken as given; ApplyClip skips a timeline whose index is out of range.
SkeletonData::SkeletonData(std::string name, std::vector<RigBone> bones, std::vector<RigSlot> slots,
                           std::vector<RigSkin> skins, std::vector<SkeletonClip> clips)
    : SkeletonData(std::move(clips)) {
  mName = std::move(name);
  mBones = std::move(bones);
  mSlots = std::move(slots);
  mSkins = std::move(skins);
}

const RigSkin* SkeletonData::FindSkin(std::string_view name) const {
  for (const RigSkin& s : mSkins) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

int32_t SkeletonData::FindBone(std::string_view name) const {
  for (size_t i = 0; i < mBones.size(); ++i) {
    if (mBones[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// Blends the two keys around the time. Angles are not wrapped: a turn from 350 to 10 degrees goes
// back through 180, not on through 360.
void RigTimeline::Sample(float time, float& a, float& b) const {
  if (keys.empty()) {
    // Without keys the neutral value of the kind comes back, so ApplyClip aims at the setup pose
    // or full opacity.
    a = b = kind == Kind::Scale || kind == Kind::Fade ? 1.0f : 0.0f;
    return;
  }
  // The negated test also sends a NaN time to the first key.
  if (!(time > keys.front().time)) {
    a = keys.front().a;
    b = keys.front().b;
    return;
  }
  if (time >= keys.back().time) {
    a = keys.back().a;
    b = keys.back().b;
    return;
  }
  // The last key at or before `time` (keys are few: a straight walk).
  size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= time) ++i;
  // The time is before the last key here, so i + 1 is in range. Of keys sharing a time the later
  // one wins: times 0, 1, 1, 2 sampled at 1 give i = 2.
  const RigKey& k0 = keys[i];
  const RigKey& k1 = keys[i + 1];
  const float span = k1.time - k0.time;
  float u = span > 0.0f ? (time - k0.time) / span : 1.0f;
  if (curve == RigCurve::Stepped) u = 0.0f;
  // Eases in and out: u = 0.25 becomes 0.0625 * 2.5 = 0.15625, while 0.5 stays 0.5.
  if (curve == RigCurve::Smooth) u = u * u * (3.0f - 2.0f * u);
  a = k0.a + (k1.a - k0.a) * u;
  b = k0.b + (k1.b - k0.b) * u;
}

// Scales first, then turns, then moves. With 90 degrees, sx = 2 and the place (5, 1), the point
// (1, 0) lands on (5, 3).
Affine2 Affine2::Of(float x, float y, float degrees, float sx, float sy) {
  const float r = degrees * 0.017453292519943295f;
  const float cs = std::cos(r), sn = std::sin(r);
  return Affine2{cs * sx, -sn * sy, sn * sx, cs * sy, x, y};
}

const SkeletonClip* SkeletonData::FindAnimation(std::string_view name) const {
  for (const SkeletonClip& c : mClips) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// IsEmptyAnimation compares against this address, so a clip that merely bears the same name counts
// as an ordinary one.
const SkeletonClip* SkeletonData::Empty() {
  static const SkeletonClip empty{"<empty>", 0.0f, {}, {}};
  return &empty;
}

float TrackEntry::AnimationTime() const {
  const float d = Duration();
  // A pose without length stands at 0; fmod by zero would give NaN.
  if (d <= 0.0f) return 0.0f;
  if (loop) return std::fmod(trackTime, d);
  return std::min(trackTime, d);
}

AnimationState::AnimationState(const SkeletonData& data) : mData(&data) {}

AnimationState::~AnimationState() = default;

// Grows the track list on demand, so a reference from an earlier call goes stale when a higher
// track is added. The track must not be negative, which the public methods check first.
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
  // The reset above cleared the disposed flag and the links, so a changed serial is what tells an
  // old holder that the entry now means something else.
  e->serial = mNextSerial++;
  e->animation = animation;
  e->trackIndex = track;
  e->loop = loop;
  e->mixDuration = defaultMix;
  return e;
}

// Returns the entry and the chain it mixes from to the pool. Its queue is only unlinked, not
// freed, so the caller must take care of that first. mAll still owns the memory, which lets a
// stale pointer ask for Disposed.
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

// The new entry's mixDuration must be set before this call, as it decides whether the old entry
// stays to mix out. Without interrupt the old queue is just unlinked: Update has already taken it
// over by then.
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
    // With no mixing time, or an empty animation that has no pose to blend from, the old entry
    // goes back at once.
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
        // Waits for the end of the pass under way. Length 2 and track time 5 give 2 * (1 + 2) = 6;
        // a mix of 0.2 then moves the start to 5.8.
        delay += d * (1.0f + std::floor(last->trackTime / d));
      } else {
        delay += std::max(d, last->trackTime);
      }
      delay -= e->mixDuration;
    } else {
      // A pose without length has no end to wait for, so the new entry is due at the present track
      // time and the given delay is dropped.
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
  // Has to come before SetCurrent, which reads it.
  e->mixDuration = std::max(0.0f, mixDuration);
  SetCurrent(track, e, true);
  return e;
}

TrackEntry* AnimationState::AddEmptyAnimation(int32_t track, float mixDuration, float delay) {
  const float saved = defaultMix;
  // AddAnimation takes the mix from defaultMix and subtracts it from the delay, so setting it on
  // the finished entry would leave the start time worked out with the wrong mix.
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

// The window includes from and excludes to, so an event on the border of two updates fires once,
// in the later one. With length 1, a looping step from 0.9 to 2.1 fires an event at 0.5 once, for
// the time 1.5.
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
      // The outgoing entry advances at the incoming entry's rate, and its events no longer fire.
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
      // The overshoot carries into the next entry: a delay of 1.0 reached at 1.25 leaves 0.25,
      // which a time scale of 2 turns into a start at 0.5.
      const float over = current->trackTime - n->delay;
      current->next = nullptr;
      TrackEntry* rest = n->next;
      n->next = nullptr;
      n->delay = 0.0f;
      n->trackTime = over * n->timeScale;
      SetCurrent(static_cast<int32_t>(i), n, false);
      // The rest of the queue now hangs on the new current entry, so several short entries can
      // pass in one update.
      n->next = rest;
      current = n;
      FireEvents(*current, 0.0f, current->trackTime);
      // With no time left over, a following entry of zero delay waits for the next update.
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

SkeletonAnimation::SkeletonAnimation(const SkeletonData& data) : state(data) {
  // The mix is copied once; a later change to the data's mix does not reach this state.
  state.defaultMix = std::max(0.0f, data.mix);
  const size_t bones = data.bones().size();
  mPose.local.resize(bones);
  mPose.world.resize(bones);
  mSkinParts.assign(data.slots().size(), nullptr);
  UpdatePose();
}

// Events fire inside Update, so a handler still sees the bones and applied poses of the previous
// tick.
void SkeletonAnimation::Tick(float delta) {
  state.Update(delta);
  state.Apply();
  if (Skeleton().Rigged()) UpdatePose();
}

// Clearing first makes an unknown skin fall back to the default parts, though its name is still
// kept. If a skin lists a slot twice, the last part wins.
void SkeletonAnimation::SetSkin(std::string_view skin) {
  mSkinName.assign(skin);
  const SkeletonData& data = Skeleton();
  std::fill(mSkinParts.begin(), mSkinParts.end(), nullptr);
  const RigSkin* s = data.FindSkin(skin);
  if (s == nullptr) return;
  for (const auto& [slot, part] : s->parts) {
    for (size_t i = 0; i < data.slots().size(); ++i) {
      if (data.slots()[i].name == slot) mSkinParts[i] = &part;
    }
  }
}

const std::string& SkeletonAnimation::SlotPart(size_t slot) const {
  static const std::string none;
  if (slot >= mSkinParts.size()) return none;
  // Null means the slot's own part, while a pointer to an empty string means the skin hides the
  // slot.
  return mSkinParts[slot] != nullptr ? *mSkinParts[slot] : Skeleton().slots()[slot].part;
}

void SkeletonAnimation::ApplyClip(const SkeletonClip& clip, float time, float alpha) {
  if (!(alpha > 0.0f)) return;
  alpha = std::min(alpha, 1.0f);
  const std::vector<RigBone>& bones = Skeleton().bones();
  for (const RigTimeline& t : clip.timelines) {
    float a = 0.0f, b = 0.0f;
    t.Sample(time, a, b);
    if (t.kind == RigTimeline::Kind::Fade) {
      mPose.alpha += (a - mPose.alpha) * alpha;
      continue;
    }
    if (t.bone < 0 || static_cast<size_t>(t.bone) >= bones.size()) continue;
    const RigBone& setup = bones[static_cast<size_t>(t.bone)];
    SkeletonPose::Local& l = mPose.local[static_cast<size_t>(t.bone)];
    switch (t.kind) {
      case RigTimeline::Kind::Rotate:
        // Moves from the value lower tracks left towards setup plus key. Setup 10, key 30 and
        // present value 10 at alpha 0.5 give 10 + (40 - 10) * 0.5 = 25.
        l.rotation += (setup.rotation + a - l.rotation) * alpha;
        break;
      case RigTimeline::Kind::Move:
        l.x += (setup.x + a - l.x) * alpha;
        l.y += (setup.y + b - l.y) * alpha;
        break;
      case RigTimeline::Kind::Scale:
        l.scaleX += (setup.scaleX * a - l.scaleX) * alpha;
        l.scaleY += (setup.scaleY * b - l.scaleY) * alpha;
        break;
      case RigTimeline::Kind::Fade:
        break;
    }
  }
}

void SkeletonAnimation::UpdatePose() {
  const std::vector<RigBone>& bones = Skeleton().bones();
  for (size_t i = 0; i < bones.size(); ++i) {
    const RigBone& b = bones[i];
    // Blending starts from the present values, so without this reset poses would pile up from
    // frame to frame.
    mPose.local[i] = SkeletonPose::Local{b.x, b.y, b.rotation, b.scaleX, b.scaleY};
  }
  mPose.alpha = 1.0f;
  // Tracks in order: a higher track lays its bones over the lower ones by
  // its alpha; an entry mixing in takes over from the one it replaces.
  for (size_t i = 0; i < state.TrackCount(); ++i) {
    const TrackEntry* current = state.GetCurrent(static_cast<int32_t>(i));
    if (current == nullptr) continue;
    float mix = 1.0f;
    const TrackEntry* from = current->MixingFrom();
    if (from != nullptr && current->mixDuration > 0.0f) {
      mix = std::min(1.0f, current->mixTime / current->mixDuration);
      if (!from->IsEmptyAnimation() && from->animation != nullptr) {
        // The outgoing clip goes on at its full alpha because the incoming one then covers it by
        // mix. With 10 going to 30 at mix 0.25 this gives 10 + 20 * 0.25 = 15; fading both would
        // pull the result towards the setup pose. An empty successor covers nothing, so there the
        // outgoing clip itself must fade.
        const float fromAlpha = current->IsEmptyAnimation() ? from->alpha * (1.0f - mix) : from->alpha;
        ApplyClip(*from->animation, from->AnimationTime(), fromAlpha);
      }
    }
    if (!current->IsEmptyAnimation() && current->animation != nullptr) {
      ApplyClip(*current->animation, current->AnimationTime(), current->alpha * mix);
    }
  }
  for (size_t i = 0; i < bones.size(); ++i) {
    const SkeletonPose::Local& l = mPose.local[i];
    const Affine2 local = Affine2::Of(l.x, l.y, l.rotation, l.scaleX, l.scaleY);
    const int32_t parent = bones[i].parent;
    // A parent counts only if it comes earlier, since its world transform must already be worked
    // out; otherwise the bone is placed as a root.
    mPose.world[i] = parent >= 0 && static_cast<size_t>(parent) < i ? mPose.world[static_cast<size_t>(parent)] * local
                                                                     : local;
  }
}

}  // namespace Platform::Scene
