#pragma once

// Drives one unit's skeletal animation from its animation requests: the
// locomotion on track 0, the weapon pose on 1, the aim pose on 2 (alpha =
// aim weight), reload on 3, the shot and named animations on 4 and the aimed
// shot (or the one-shot revive) on 5. Aim poses blend by the unit's
// rotation; death picks one of its set's animations at random from the UI's
// own generator, never the battle's.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "core/time/Time.h"
#include "platform/scene/SkeletalAnimation.h"

namespace Client::Battle::View {

using Platform::Scene::SkeletonAnimation;
using Platform::Scene::SkeletonClip;
using Platform::Scene::SkeletonData;
using Platform::Scene::TrackEntry;

// An animation set authored in the unit template.
struct SpineAnimationCache {
  std::string name;
  bool loop = false;
  // Skeleton animation names in role order.
  std::vector<std::string> rawNames;
  // The skeleton's animations of rawNames in order; names the skeleton
  // lacks are skipped, so later entries move up.
  std::vector<const SkeletonClip*> animations;

  void Resolve(const SkeletonData& skeleton);
};

class SpineController {
 public:
  static constexpr uint8_t IDLE_ID = 1;
  static constexpr uint8_t STUN_ID = 4;
  static constexpr uint8_t REVIVE_ID = 6;
  static constexpr uint8_t FIRST_SHOT_ID = 7;
  static constexpr int32_t TRACK_COUNT = 7;
  // Above the six of the shots and aims: a flinch as the unit is hit.
  static constexpr int32_t HIT_TRACK = 6;
  static constexpr std::string_view HIT_SET = "Hit";
  static constexpr std::string_view STUN_SET = "Stun";

  SpineController(SkeletonAnimation& skeletonAnimation,
                  const Shared::Battle::Common::AnimationNameTable& animationResolveMap,
                  std::vector<SpineAnimationCache> spineCache, std::function<void()> onDeathAnimationFinished,
                  std::function<void(bool)> onJumpStart, std::function<void(int32_t, float)> onSpineAnimationEvent);
  ~SpineController();
  SpineController(const SpineController&) = delete;
  SpineController& operator=(const SpineController&) = delete;

  void Init();
  void Reset();
  void Freeze(bool freeze);

  bool TryStartAnimation(uint8_t animationId, int32_t index, int32_t layer, bool loop, bool force, bool add);
  // The entry started, or null when nothing started.
  TrackEntry* StartAnimation(const SpineAnimationCache* set, int32_t index, int32_t layer, bool loop, bool force,
                             bool add);
  TrackEntry* StartAnimationByRawName(const SpineAnimationCache* set, int32_t index, int32_t layer, bool loop,
                                      bool force, bool add);
  bool CheckAnimationRunning(const SpineAnimationCache* set, int32_t index, int32_t layer) const;
  bool CheckJump(int32_t index) const;
  const SpineAnimationCache* GetJumpCache() const;
  void TrySetAlpha(int32_t layer, float alpha);
  void DisableAimLayers(bool full);
  uint8_t GetAnimationId(std::string_view animationName) const;
  static const SpineAnimationCache* FindAnimationCache(std::string_view name,
                                                       const std::vector<SpineAnimationCache>& spineCache);
  void SetAttackCache(uint8_t animationId, bool store);
  void SetupCurrentAttackAnimations();
  void UpdateController(float angle);
  void PlayAnimationByKey(uint8_t animationId, float speed, Shared::Time animStartTime, uint8_t moveFlags);
  void PlayAnimationByName(std::string_view name, bool loop);
  void PlayInterruptibleAnimation(int32_t index, uint8_t animationId);
  void PlayInterruptibleAnimation(int32_t index, std::string_view animationName);
  void StartInterruptible();
  void StopNamedAnimation();
  void UpdateReload(float progress);
  bool CheckReload() const;
  void ManageDeath(uint8_t deathAnimationId);
  // The "Hit" set once over everything else (nothing without the set).
  void PlayHit();
  // The stun's loop on the locomotion track while stunned; then the
  // movement's animation again.
  void SetStunned(bool stunned);
  bool Stunned() const { return mStunned; }

  // The set of an animation id, or null.
  const SpineAnimationCache* GetCache(uint8_t animationId) const;
  const SpineAnimationCache* CurrentAttackCache() const { return _currentAttackCache; }
  const SpineAnimationCache* LastAttackCache() const { return _lastAttackCache; }
  bool IsDead() const { return _isDead; }
  float LastAngle() const { return _lastAngle; }
  Platform::Scene::AnimationState& State() { return _skeletonAnimation->state; }

 private:
  // A pooled entry as it was when taken: null once the runtime reused it.
  struct EntryRef {
    TrackEntry* entry = nullptr;
    uint64_t serial = 0;
    EntryRef() = default;
    EntryRef(TrackEntry* e) : entry(e), serial(e != nullptr ? e->Serial() : 0) {}  // NOLINT: a handle
    TrackEntry* get() const { return entry != nullptr && !entry->Disposed() && entry->Serial() == serial ? entry : nullptr; }
    bool held() const { return entry != nullptr; }
  };

  void StartIdle();
  void Locomotion(uint8_t flags);
  void ManageShot(const SpineAnimationCache* set);
  TrackEntry* ManageAimBlending(int32_t layer, float angle, float weight, const SpineAnimationCache* set,
                                TrackEntry* entry, bool attack);
  bool IsRunning(int32_t layer, const SkeletonClip* clip) const;

  SkeletonAnimation* _skeletonAnimation;
  uint8_t _lastMoveFlags = 0;
  float _lastAngle = 0.0f;
  float _lastReloadProgress = 0.0f;
  EntryRef _weaponLayerTrackEntry;
  EntryRef _aimLayerTrackEntry;
  EntryRef _attackTrackEntry;
  std::vector<std::pair<uint8_t, const SpineAnimationCache*>> _generalAnimationCache;
  std::vector<SpineAnimationCache> _spineCache;
  const SpineAnimationCache* _runCache = nullptr;
  const SpineAnimationCache* _backCache = nullptr;
  const SpineAnimationCache* _jumpCache = nullptr;
  const SpineAnimationCache* _jumpRollCache = nullptr;
  const SpineAnimationCache* _sitCache = nullptr;
  const SpineAnimationCache* _currentAttackCache = nullptr;
  const SpineAnimationCache* _lastAttackCache = nullptr;
  Shared::Time _lastFrameAnimationTime = Shared::Time::Zero();
  EntryRef _deathTrackEntry;
  std::function<void()> _onDeathAnimationFinished;
  std::function<void(bool)> _onJumpStart;
  std::function<void(int32_t, float)> _onSpineAnimationEvent;
  bool _isDead = false;
  bool _isInterruptibleAnimation = false;
  bool mStunned = false;
};

}  // namespace Client::Battle::View
