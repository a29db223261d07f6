/*
 * Turns animation ids, move flags, an aim angle and reload progress into clips on the skeleton's
 * numbered tracks. The constructor resolves the authored sets against the skeleton, and the id
 * table, the named shortcuts and the attack pointers then point into that one vector of sets.
 * Requests start clips as they arrive, while UpdateController blends the aim, notices that a shot
 * or the death clip has ended and puts the weapon pose back. The runtime reuses its track entries,
 * so those kept between calls sit in an EntryRef and are tested for null before use. ManageDeath
 * drops the attack sets and stops the aim work until Init.
 */
#include "client/ui/battle/SpineController.h"

#include <cmath>

#include "battle/common/units/UnitAnimationStateComponent.h"
#include "log/Log.h"
#include "platform/engine/Curves.h"

namespace Client::Battle::View {

using Helper = Shared::Battle::AnimationTolvaneHelper;

namespace {
// 0xF7 leaves out the bit of value 8, so flags of exactly 8 count as standing still: 8 & 0xF7 is
// 0.
constexpr uint8_t SPINE_MOVING_MASK = 0xF7;  // any flag but Back
constexpr int32_t SPINE_WEAPON_TRACK = 1, SPINE_AIM_TRACK = 2, SPINE_RELOAD_TRACK = 3, SPINE_ATTACK_TRACK = 4, SPINE_ATTACK_AIM_TRACK = 5;  // tracks
bool SpineHasFlag(uint8_t flags, uint8_t flag) { return (flags & flag) != 0; }
}  // namespace

// Indices into animations can differ from those into rawNames: with names a, b, c and no clip b, c
// is animations[1] but rawNames[2]. The clips belong to the skeleton, which has to outlive the
// set.
void SpineAnimationCache::Resolve(const SkeletonData& skeleton) {
  animations.clear();
  for (const std::string& raw : rawNames) {
    const SkeletonClip* clip = skeleton.FindAnimation(raw);
    if (clip != nullptr) animations.push_back(clip);
  }
}

SpineController::SpineController(SkeletonAnimation& skeletonAnimation,
                                 const Shared::Battle::Common::AnimationNameTable& animationResolveMap,
                                 std::vector<SpineAnimationCache> spineCache,
                                 std::function<void()> onDeathAnimationFinished, std::function<void(bool)> onJumpStart,
                                 std::function<void(int32_t, float)> onSpineAnimationEvent)
    : _skeletonAnimation(&skeletonAnimation),
      _spineCache(std::move(spineCache)),
      _onDeathAnimationFinished(std::move(onDeathAnimationFinished)),
      _onJumpStart(std::move(onJumpStart)),
      _onSpineAnimationEvent(std::move(onSpineAnimationEvent)) {
  const SkeletonData& skeleton = skeletonAnimation.Skeleton();
  for (SpineAnimationCache& set : _spineCache) set.Resolve(skeleton);
  // The table and the shortcuts below keep addresses of elements of _spineCache, so that vector
  // must not grow or be reordered from here on.
  for (const auto& [id, name] : animationResolveMap) {
    // An id without a name, or whose name has no set, stays out of the table; GetCache then
    // answers null and requests for it start nothing.
    if (!name) continue;
    const SpineAnimationCache* set = FindAnimationCache(*name, _spineCache);
    if (set != nullptr) _generalAnimationCache.emplace_back(id, set);
  }
  // These stay null for sets the template lacks. StartAnimation and CheckAnimationRunning accept a
  // null set, so Locomotion passes them on untested.
  _runCache = FindAnimationCache(Helper::RUN_ANIMATOR_KEY, _spineCache);
  _backCache = FindAnimationCache(Helper::WALK_BACK_ANIMATOR_KEY, _spineCache);
  _jumpCache = FindAnimationCache(Helper::JUMP_ANIMATOR_KEY, _spineCache);
  _jumpRollCache = FindAnimationCache(Helper::JUMP_ROLL_ANIMATOR_KEY, _spineCache);
  _sitCache = FindAnimationCache(Helper::SIT_ANIMATOR_KEY, _spineCache);
  State().onEvent = [this](const TrackEntry&, const Platform::Scene::SkeletonEvent& e) {
    if (_onSpineAnimationEvent) _onSpineAnimationEvent(e.intValue, e.floatValue);
  };
}

// The event handler captures this, so it has to go before the controller does. The skeleton must
// still exist at this point.
SpineController::~SpineController() { State().onEvent = nullptr; }

const SpineAnimationCache* SpineController::GetCache(uint8_t animationId) const {
  for (const auto& [id, set] : _generalAnimationCache) {
    if (id == animationId) return set;
  }
  return nullptr;
}

const SpineAnimationCache* SpineController::FindAnimationCache(std::string_view name,
                                                               const std::vector<SpineAnimationCache>& spineCache) {
  for (const SpineAnimationCache& set : spineCache) {
    if (set.name == name) return &set;
  }
  return nullptr;
}

// 0 stands for "no such set". SetAttackCache, which is handed this id, does nothing for an id
// missing from the table.
uint8_t SpineController::GetAnimationId(std::string_view animationName) const {
  for (const auto& [id, set] : _generalAnimationCache) {
    if (set->name == animationName) return id;
  }
  return 0;
}

// Not forced, so asking again while the idle loop plays leaves it running instead of restarting
// it.
void SpineController::StartIdle() { TryStartAnimation(IDLE_ID, 0, 0, true, false, false); }

void SpineController::Init() {
  mStunned = false;
  StartIdle();
  // Without dropping the old death entry, a unit taken into use again could report its previous
  // death as finished.
  _deathTrackEntry = EntryRef();
  _isDead = false;
  _isInterruptibleAnimation = false;
}

// Forgets what was tracked but leaves the tracks playing; StartInterruptible and ManageDeath
// therefore empty the layers with DisableAimLayers as well.
void SpineController::Reset() {
  _lastAngle = 0.0f;
  _lastMoveFlags = 0;
  _weaponLayerTrackEntry = EntryRef();
  _attackTrackEntry = EntryRef();
  _lastFrameAnimationTime = Shared::Time::Zero();
}

void SpineController::Freeze(bool freeze) { State().timeScale = freeze ? 0.0f : 1.0f; }

// True says only that the id has a set. It is also returned when the index is out of range or the
// clip was already running and nothing new started.
bool SpineController::TryStartAnimation(uint8_t animationId, int32_t index, int32_t layer, bool loop, bool force,
                                        bool add) {
  const SpineAnimationCache* set = GetCache(animationId);
  if (set == nullptr) return false;
  StartAnimation(set, index, layer, loop, force, add);
  return true;
}

bool SpineController::IsRunning(int32_t layer, const SkeletonClip* clip) const {
  const TrackEntry* current = _skeletonAnimation->state.GetCurrent(layer);
  return current != nullptr && clip != nullptr && current->animation == clip;
}

// The index counts resolved clips. Unless forced, a clip that is already current on the layer is
// left alone and null comes back, so null does not mean that the layer is empty. Only the current
// entry is compared, not queued ones.
TrackEntry* SpineController::StartAnimation(const SpineAnimationCache* set, int32_t index, int32_t layer, bool loop,
                                            bool force, bool add) {
  if (set == nullptr || index < 0 || static_cast<size_t>(index) >= set->animations.size()) return nullptr;
  const SkeletonClip* clip = set->animations[static_cast<size_t>(index)];
  if (!force && IsRunning(layer, clip)) return nullptr;
  return add ? State().AddAnimation(layer, clip, loop, 0.0f) : State().SetAnimation(layer, clip, loop);
}

// Here the index counts authored names: a clip the skeleton lacks gives null instead of shifting
// to the next one.
TrackEntry* SpineController::StartAnimationByRawName(const SpineAnimationCache* set, int32_t index, int32_t layer,
                                                     bool loop, bool force, bool add) {
  if (set == nullptr || index < 0 || static_cast<size_t>(index) >= set->rawNames.size()) return nullptr;
  const std::string& name = set->rawNames[static_cast<size_t>(index)];
  const SkeletonClip* clip = _skeletonAnimation->Skeleton().FindAnimation(name);
  if (clip == nullptr) return nullptr;
  if (!force) {
    const TrackEntry* current = State().GetCurrent(layer);
    if (current != nullptr && current->animation != nullptr && current->animation->name == name) return nullptr;
  }
  return add ? State().AddAnimation(layer, clip, loop, 0.0f) : State().SetAnimation(layer, clip, loop);
}

bool SpineController::CheckAnimationRunning(const SpineAnimationCache* set, int32_t index, int32_t layer) const {
  if (set == nullptr || index < 0 || static_cast<size_t>(index) >= set->animations.size()) return false;
  return IsRunning(layer, set->animations[static_cast<size_t>(index)]);
}

// Entry 0 of a jump set is the take-off, 1 the loop in the air and 2 the landing. Both sets are
// asked because a take-off prefers the roll set while a fall uses the plain one.
bool SpineController::CheckJump(int32_t index) const {
  return CheckAnimationRunning(_jumpCache, index, 0) || CheckAnimationRunning(_jumpRollCache, index, 0);
}

const SpineAnimationCache* SpineController::GetJumpCache() const {
  return _jumpRollCache != nullptr ? _jumpRollCache : _jumpCache;
}

void SpineController::TrySetAlpha(int32_t layer, float alpha) {
  TrackEntry* current = State().GetCurrent(layer);
  if (current != nullptr) current->alpha = alpha;
}

// Empties the tracks but not the EntryRefs that point at their entries; callers reset those or set
// the layers up again.
void SpineController::DisableAimLayers(bool full) {
  if (full) {
    State().SetEmptyAnimation(SPINE_WEAPON_TRACK, 0.0f);
    State().SetEmptyAnimation(SPINE_AIM_TRACK, 0.0f);
    State().SetEmptyAnimation(SPINE_RELOAD_TRACK, 0.0f);
  }
  State().SetEmptyAnimation(SPINE_ATTACK_AIM_TRACK, 0.0f);
  State().SetEmptyAnimation(SPINE_ATTACK_TRACK, 0.0f);
}

// With store, the set also becomes the one UpdateController returns to after a shot from another
// set. A set of fewer than two clips has no weapon pose, so the tracks are left as they are.
void SpineController::SetAttackCache(uint8_t animationId, bool store) {
  const SpineAnimationCache* set = GetCache(animationId);
  if (set == nullptr) return;
  _currentAttackCache = set;
  if (store) _lastAttackCache = set;
  if (set->animations.size() > 1) {
    SetupCurrentAttackAnimations();
    UpdateController(_lastAngle);
  }
}

void SpineController::SetupCurrentAttackAnimations() {
  const SpineAnimationCache* set = _currentAttackCache;
  if (set == nullptr) return;
  if (set->animations.size() < 2 || set->loop) {
    _weaponLayerTrackEntry = EntryRef();
    _aimLayerTrackEntry = EntryRef();
    return;
  }
  // In a set of six or more, entry 0 is the upward aim and entry 1 the weapon pose; a shorter set
  // has its weapon pose at 0.
  StartAnimation(set, set->animations.size() > 5 ? 1 : 0, SPINE_WEAPON_TRACK, true, false, false);
  // Read back from the track, because StartAnimation also returns null when the pose was already
  // running.
  _weaponLayerTrackEntry = State().GetCurrent(SPINE_WEAPON_TRACK);
  if (TrackEntry* w = _weaponLayerTrackEntry.get()) w->alpha = 1.0f;
  StartAnimation(set, 0, SPINE_AIM_TRACK, true, false, false);
  _aimLayerTrackEntry = State().GetCurrent(SPINE_AIM_TRACK);
  // The aim pose stays hidden until UpdateController gives it a weight.
  if (TrackEntry* a = _aimLayerTrackEntry.get()) a->alpha = 0.0f;
}

// Picks the upward or downward variant by the sign of the angle and sets its weight. A swap
// replaces the track's entry, so the caller must keep the returned one. The set and the entry must
// not be null.
TrackEntry* SpineController::ManageAimBlending(int32_t layer, float angle, float weight,
                                               const SpineAnimationCache* set, TrackEntry* entry, bool attack) {
  auto pick = [set](size_t index) -> const SkeletonClip* {
    return index < set->animations.size() ? set->animations[index] : nullptr;
  };
  const SkeletonClip* up = pick(attack ? 3 : 0);
  const SkeletonClip* down = pick(attack ? 5 : 2);
  const bool loop = !attack;
  TrackEntry* result = entry;
  // At exactly 0 the present clip stays; its weight is 0 there anyway.
  const SkeletonClip* wanted = angle < 0.0f ? down : angle > 0.0f ? up : nullptr;
  if (wanted != nullptr && entry->animation != wanted) {
    // Carrying the time over lets a shot go on across the horizon: 0.2 seconds into the upward
    // clip becomes 0.2 seconds into the downward one.
    const float time = entry->trackTime;
    result = State().SetAnimation(layer, wanted, loop);
    result->trackTime = time;
  }
  result->alpha = weight;
  return result;
}

void SpineController::UpdateController(float angle) {
  // Tested before the _isDead return below, which would otherwise hide the end of the death clip.
  // The entry is dropped before the callback, so the end is reported once even if the callback
  // releases the unit.
  if (TrackEntry* death = _deathTrackEntry.get(); death != nullptr && death->IsComplete()) {
    _deathTrackEntry = EntryRef();
    if (_onDeathAnimationFinished) _onDeathAnimationFinished();
  }
  _lastAngle = angle;
  if (_isDead) return;
  // When a shot has ended, a second pass gives the restored weapon pose its alphas and aim weight
  // in the same call. It cannot go on further, since the attack entry is cleared by then.
  for (;;) {
    if (CheckAnimationRunning(_jumpRollCache, 1, 0)) {
      // The rolling body hides weapon, aim, reload and shots, yet the check for an ended shot
      // below still runs.
      for (int32_t layer = 1; layer <= SPINE_ATTACK_AIM_TRACK; ++layer) TrySetAlpha(layer, 0.0f);
    } else {
      TrySetAlpha(SPINE_WEAPON_TRACK, 1.0f);
      TrySetAlpha(SPINE_RELOAD_TRACK, 1.0f);
      TrySetAlpha(SPINE_ATTACK_TRACK, 1.0f);
      if (_currentAttackCache == nullptr || _isInterruptibleAnimation) return;
      // Folds the left half onto the right, since the skeleton is mirrored for it: 150 becomes 30
      // and -150 becomes -30.
      float folded = _lastAngle;
      if (folded < -90.0f) folded = -180.0f - folded;
      if (folded > 90.0f) folded = 180.0f - folded;
      // Only sets of six entries and more have aimed variants to blend: a
      // shorter set's shot on track 4 keeps its full alpha.
      if (_currentAttackCache->animations.size() >= 6) {
        // Level gives 0, 45 degrees 0.5 and straight up or down 1. A running reload forces 0, so
        // the aim pose does not pull at it.
        float weight = std::fabs(folded / 90.0f);
        if (CheckReload()) weight = 0.0f;
        if (TrackEntry* aim = _aimLayerTrackEntry.get()) {
          _aimLayerTrackEntry = ManageAimBlending(SPINE_AIM_TRACK, folded, weight, _currentAttackCache, aim, false);
        }
        // Asks held() and not get(): an entry the runtime has reused must still reach the check
        // for an ended shot.
        if (!_attackTrackEntry.held()) return;
        if (TrackEntry* attack = _attackTrackEntry.get(); attack != nullptr && !attack->IsComplete()) {
          _attackTrackEntry = ManageAimBlending(SPINE_ATTACK_AIM_TRACK, folded, weight, _currentAttackCache, attack, true);
        }
      }
    }
    // An attack entry the runtime took back (its track moved on) has ended too.
    const TrackEntry* attack = _attackTrackEntry.get();
    const bool attackEnded = _attackTrackEntry.held() && (attack == nullptr || attack->IsComplete());
    // A looping set is not ended here; its shot stays until something else replaces it.
    if (!attackEnded || _currentAttackCache == nullptr || _currentAttackCache->loop) return;
    if (_lastAttackCache != nullptr) _currentAttackCache = _lastAttackCache;
    _attackTrackEntry = EntryRef();
    DisableAimLayers(false);
    SetupCurrentAttackAnimations();
  }
}

// Chooses the clip of track 0 by priority: crouching, then landing or running, then the air.
// PlayAnimationByKey calls it only when the flags change and updates _lastMoveFlags afterwards, so
// the previous flags can still be read here.
void SpineController::Locomotion(uint8_t flags) {
  const uint8_t last = _lastMoveFlags;
  if (SpineHasFlag(flags, Helper::CROUCH_FLAG)) {
    const bool run = SpineHasFlag(flags, Helper::RUN_FLAG);
    // The sit set holds still, moving and moving backwards, in that order.
    const int32_t entry = run && SpineHasFlag(flags, Helper::BACK_FLAG) ? 2 : run ? 1 : 0;
    StartAnimation(_sitCache, entry, 0, true, false, false);
    return;
  }
  if (SpineHasFlag(flags, Helper::START_JUMP_FLAG) && _onJumpStart) _onJumpStart(SpineHasFlag(last, Helper::FLY_FLAG));
  const bool jump = SpineHasFlag(flags, Helper::JUMP_FLAG);
  const bool fly = SpineHasFlag(flags, Helper::FLY_FLAG);
  if (!jump && !fly) {
    // The landing clip is for a unit that comes down without running and still shows the air loop;
    // a running one goes straight to its run or back loop.
    if (SpineHasFlag(last, Helper::FLY_FLAG) && !SpineHasFlag(flags, Helper::RUN_FLAG) && CheckJump(1)) {
      const SpineAnimationCache* set = CheckAnimationRunning(_jumpRollCache, 1, 0) ? _jumpRollCache : _jumpCache;
      StartAnimation(set, 2, 0, false, true, false);
      TryStartAnimation(IDLE_ID, 0, 0, true, false, true);
      return;
    }
    // Standing still is left to PlayAnimationByKey, which starts the idle loop after this.
    if (!SpineHasFlag(flags, Helper::RUN_FLAG)) return;
    StartAnimation(SpineHasFlag(flags, Helper::BACK_FLAG) ? _backCache : _runCache, 0, 0, true, false, false);
    return;
  }
  // The take-off or the air loop is already showing, and starting again would replay the take-off.
  if (CheckJump(0) || CheckJump(1)) return;
  if (jump) {
    const SpineAnimationCache* set = GetJumpCache();
    StartAnimation(set, 0, 0, false, true, false);
    StartAnimation(set, 1, 0, true, true, true);
    return;
  }
  // Airborne without a jump, such as a fall: straight into the air loop with no take-off.
  StartAnimation(_jumpCache, 1, 0, true, false, false);
}

// Starts one shot on track 4, or on 4 and 5 for a set with aimed variants, and keeps the entry
// whose end UpdateController waits for.
void SpineController::ManageShot(const SpineAnimationCache* set) {
  _currentAttackCache = set;
  if (set->animations.empty()) return;
  SetupCurrentAttackAnimations();
  const size_t n = set->animations.size();
  if (n < 3) {
    if (set->loop) {
      if (n == 1) {
        _attackTrackEntry = StartAnimation(set, 0, SPINE_ATTACK_TRACK, true, true, false);
      } else {
        // The first clip leads in once and the second loops behind it; the loop is the entry
        // tracked.
        StartAnimation(set, 0, SPINE_ATTACK_TRACK, false, true, false);
        _attackTrackEntry = StartAnimation(set, 1, SPINE_ATTACK_TRACK, true, true, true);
      }
    } else {
      // In a set of two, entry 0 is the weapon pose, so the shot is entry 1; a single clip is the
      // shot itself.
      _attackTrackEntry = StartAnimation(set, n == 2 ? 1 : 0, SPINE_ATTACK_TRACK, false, true, false);
      // A rig's shot moves bones the locomotion moves too: once over, it
      // blends back out instead of holding its last pose.
      if (_skeletonAnimation->Skeleton().Rigged() && _attackTrackEntry.get() != nullptr) {
        State().AddEmptyAnimation(SPINE_ATTACK_TRACK, State().defaultMix, 0.0f);
      }
    }
    _weaponLayerTrackEntry = EntryRef();
    _aimLayerTrackEntry = EntryRef();
    State().SetEmptyAnimation(SPINE_ATTACK_AIM_TRACK, 0.0f);
    State().SetEmptyAnimation(SPINE_WEAPON_TRACK, 0.0f);
    State().SetEmptyAnimation(SPINE_AIM_TRACK, 0.0f);
  } else {
    // Entry 4 is the shot held level. Entry 3 is its upward variant, which ManageAimBlending
    // weights or swaps for entry 5 when aiming down.
    StartAnimation(set, 4, SPINE_ATTACK_TRACK, false, true, false);
    _attackTrackEntry = StartAnimation(set, 3, SPINE_ATTACK_AIM_TRACK, false, true, false);
  }
  State().SetEmptyAnimation(SPINE_RELOAD_TRACK, 0.0f);
  // Weights the new shot at once instead of showing it unaimed until the next update.
  UpdateController(_lastAngle);
}

void SpineController::PlayAnimationByKey(uint8_t animationId, float /*speed*/, Shared::Time animStartTime,
                                         uint8_t moveFlags) {
  if (animationId == REVIVE_ID) {
    StartAnimation(GetCache(REVIVE_ID), 0, SPINE_ATTACK_AIM_TRACK, false, false, false);
    State().AddEmptyAnimation(SPINE_ATTACK_AIM_TRACK, 0.0f, 0.0f);
    // Poses the skeleton at once, so the revive's first frame shows without waiting for the next
    // tick.
    State().Update(0.0f);
    State().Apply();
    return;
  }
  // A stunned unit keeps its stun's loop; its movement is taken up again
  // when it comes to.
  if (mStunned) {
    _lastMoveFlags = moveFlags;
    // Counts the shot as seen, so it is not played late once the stun is over.
    if (animationId >= FIRST_SHOT_ID) _lastFrameAnimationTime = animStartTime;
    return;
  }
  if (moveFlags != _lastMoveFlags) {
    Locomotion(moveFlags);
    _lastMoveFlags = moveFlags;
  }
  if (animationId >= FIRST_SHOT_ID) {
    const SpineAnimationCache* set = GetCache(animationId);
    // The start time identifies a shot: the same request arriving again with the same time is not
    // a new one.
    if (set != nullptr && animStartTime != _lastFrameAnimationTime) ManageShot(set);
    _lastFrameAnimationTime = animStartTime;
  }
  // Idle must not cut off an interruptible animation or a landing, which has its own idle queued
  // behind it.
  if ((moveFlags & SPINE_MOVING_MASK) == 0 && !_isInterruptibleAnimation && !CheckJump(2)) StartIdle();
}

void SpineController::PlayAnimationByName(std::string_view name, bool loop) {
  const SpineAnimationCache* set = FindAnimationCache(name, _spineCache);
  if (set == nullptr) {
    Shared::Log::e("Animation not found! {0}", name);
    return;
  }
  if (CheckJump(1)) {
    TryStartAnimation(IDLE_ID, 0, 0, true, true, false);
    // The roll loop had set these two alphas to 0, which would hide the named animation.
    TrySetAlpha(SPINE_ATTACK_TRACK, 1.0f);
    TrySetAlpha(SPINE_ATTACK_AIM_TRACK, 1.0f);
  }
  StartAnimationByRawName(set, 0, SPINE_ATTACK_TRACK, loop, true, false);
  if (!loop) State().AddEmptyAnimation(SPINE_ATTACK_TRACK, 0.0f, 0.0f);
  State().SetEmptyAnimation(SPINE_ATTACK_AIM_TRACK, 0.0f);
}

// The flag keeps UpdateController from its aim work and PlayAnimationByKey from falling back to
// idle; it stays set until Init.
void SpineController::StartInterruptible() {
  _isInterruptibleAnimation = true;
  Reset();
  DisableAimLayers(true);
}

void SpineController::PlayInterruptibleAnimation(int32_t index, uint8_t animationId) {
  StartInterruptible();
  StartAnimation(GetCache(animationId), index, 0, true, true, false);
}

void SpineController::PlayInterruptibleAnimation(int32_t index, std::string_view animationName) {
  const SpineAnimationCache* set = FindAnimationCache(animationName, _spineCache);
  // Left before anything is cleared, so an unknown name keeps the present animation.
  if (set == nullptr) return;
  StartInterruptible();
  StartAnimation(set, index, 0, true, true, false);
}

void SpineController::StopNamedAnimation() {
  DisableAimLayers(false);
  SetupCurrentAttackAnimations();
}

// A track that was emptied still has a current entry; its duration of 0 tells it from a real
// reload.
bool SpineController::CheckReload() const {
  const TrackEntry* current = _skeletonAnimation->state.GetCurrent(SPINE_RELOAD_TRACK);
  return current != nullptr && current->animation != nullptr && current->animation->duration != 0.0f;
}

void SpineController::UpdateReload(float progress) {
  if (_currentAttackCache == nullptr) return;
  // Only the step between none and some matters: going from 0.3 to 0.8 changes nothing.
  const float requested = progress > 0.0f ? 1.0f : 0.0f;
  if (requested == _lastReloadProgress) return;
  const bool running = CheckReload();
  if (requested == 0.0f && running) State().SetEmptyAnimation(SPINE_RELOAD_TRACK, 0.0f);
  if (requested != 0.0f && !running) {
    DisableAimLayers(false);
    // Entry 6 opens the reload once, then entry 7 loops until the progress is back at 0.
    StartAnimation(_currentAttackCache, 6, SPINE_RELOAD_TRACK, false, true, false);
    StartAnimation(_currentAttackCache, 7, SPINE_RELOAD_TRACK, true, true, true);
  }
  _lastReloadProgress = requested;
}

void SpineController::PlayHit() {
  if (_isDead || mStunned) return;
  const SpineAnimationCache* set = FindAnimationCache(HIT_SET, _spineCache);
  if (set == nullptr || set->animations.empty()) return;
  State().SetAnimation(HIT_TRACK, set->animations.front(), false);
  State().AddEmptyAnimation(HIT_TRACK, State().defaultMix, 0.0f);
}

void SpineController::SetStunned(bool stunned) {
  if (stunned == mStunned || _isDead) return;
  mStunned = stunned;
  if (stunned) {
    const SpineAnimationCache* set = GetCache(STUN_ID);
    if (set == nullptr || set->animations.empty()) set = FindAnimationCache(STUN_SET, _spineCache);
    if (set == nullptr || set->animations.empty()) return;
    State().SetAnimation(0, set->animations.front(), true);
    State().SetEmptyAnimation(HIT_TRACK, 0.0f);
    return;
  }
  // Back to what the unit's movement shows.
  const uint8_t flags = _lastMoveFlags;
  // Cleared so that Locomotion does not take flags from before the stun for the previous state,
  // which could pick a landing or an air jump.
  _lastMoveFlags = 0;
  if ((flags & SPINE_MOVING_MASK) != 0) {
    Locomotion(flags);
    _lastMoveFlags = flags;
  } else {
    TryStartAnimation(IDLE_ID, 0, 0, true, true, false);
  }
}

void SpineController::ManageDeath(uint8_t deathAnimationId) {
  _isDead = true;
  // Both go, so that nothing can bring a weapon pose back over the death clip.
  _currentAttackCache = nullptr;
  _lastAttackCache = nullptr;
  Reset();
  DisableAimLayers(true);
  const SpineAnimationCache* set = GetCache(deathAnimationId);
  if (set != nullptr && !set->animations.empty()) {
    const int32_t pick =
        Platform::Engine::Random::Range(int32_t{0}, static_cast<int32_t>(set->animations.size()));
    _deathTrackEntry = State().SetAnimation(0, set->animations[static_cast<size_t>(pick)], false);
    return;
  }
  // With no clip to wait for, the end is reported within this call; the unit may already be
  // released when it returns.
  if (_onDeathAnimationFinished) _onDeathAnimationFinished();
}

}  // namespace Client::Battle::View
