/*
 * Holds the animation state of one unit and the vocabulary it is expressed in. The static helper
 * packs movement booleans into one byte of flags and tests them again, while the interface
 * separates the questions and commands from the class that stores the answers. The component keeps
 * a core record, a temporary idle and a custom animation side by side, each with its own changed
 * mark. Movement flags, speed and the strong animation's start time are read straight from the
 * core record, whereas the current state, id and name are worked out by separate methods.
 */
#pragma once

// Which animation a unit shows: idle, running with the movement flags, a
// strong animation chosen by the battle logic, a temporary idle or a custom
// animation named by data, or its death animation while it is dead. The
// core state (12 bytes), the temporary idle and the custom animation change
// and travel separately.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/units/IUnit.h"
#include "core/pools/ObjectPool.h"
#include "core/time/Time.h"

namespace Shared::Battle {

// Animation ids, layers, animator keys and movement flag bits both sides share.
class AnimationTolvaneHelper {
 public:
  static constexpr uint8_t ID_NONE = 0;
  static constexpr uint8_t ID_IDLE = 1;
  static constexpr uint8_t ID_RUN = 2;
  static constexpr uint8_t ID_DEATH = 3;
  static constexpr uint8_t ID_STUN = 4;
  static constexpr uint8_t ID_DEATH2 = 5;
  static constexpr uint8_t ID_REVIVE = 6;

  static constexpr uint8_t LOCOMOTION_LAYER = 0;
  static constexpr uint8_t WEAPON_LAYER = 1;
  static constexpr uint8_t AIM_LAYER = 2;
  static constexpr uint8_t RELOAD_LAYER = 3;
  static constexpr uint8_t ATTACK_LAYER = 4;
  static constexpr uint8_t ATTACK_AIM_LAYER = 5;

  static constexpr const char* RUN_ANIMATOR_KEY = "Run";
  static constexpr const char* WALK_BACK_ANIMATOR_KEY = "WalkBack";
  static constexpr const char* JUMP_ANIMATOR_KEY = "Jump";
  static constexpr const char* JUMP_ROLL_ANIMATOR_KEY = "Jumproll";
  static constexpr const char* FLY_ANIMATOR_KEY = "Fly";
  static constexpr const char* AIM_ANIMATOR_KEY = "Aim";
  static constexpr const char* BACK_ANIMATOR_KEY = "Back";
  static constexpr const char* SIT_ANIMATOR_KEY = "Sit";
  static constexpr const char* DEATH = "Death";
  static constexpr const char* IDLE_KEY = "Idle";

  // Each flag is its own power of two, so flags combine by OR without touching each other: running
  // backwards is 1 | 8 = 9. All six together make 63, which leaves two bits of the byte free.
  static constexpr uint8_t RUN_FLAG = 1;
  static constexpr uint8_t JUMP_FLAG = 2;
  static constexpr uint8_t FLY_FLAG = 4;
  static constexpr uint8_t BACK_FLAG = 8;
  static constexpr uint8_t START_JUMP_FLAG = 16;
  static constexpr uint8_t CROUCH_FLAG = 32;

  // Running backwards while crouched gives 1 | 8 | 32 = 41. The six parameters are all bool, so
  // the compiler accepts swapped arguments; keep to the order given here. The cast is needed
  // because OR works on int.
  static constexpr uint8_t Construct(bool isRun, bool isJump, bool isFly, bool isBack, bool isStartJump, bool isCrouch) {
    return uint8_t((isRun ? RUN_FLAG : 0) | (isJump ? JUMP_FLAG : 0) | (isFly ? FLY_FLAG : 0) | (isBack ? BACK_FLAG : 0) |
                   (isStartJump ? START_JUMP_FLAG : 0) | (isCrouch ? CROUCH_FLAG : 0));
  }
  static constexpr bool IsAny(uint8_t flags) { return flags != 0; }
  // Ignores the back bit: flags 8 give false, flags 9 give true because the run bit remains. The
  // cast cuts the complement, computed as int, down to the byte 247.
  static constexpr bool IsAnyNotBack(uint8_t flags) { return (flags & uint8_t(~BACK_FLAG)) != 0; }
  static constexpr bool IsRun(uint8_t flags) { return (flags & RUN_FLAG) != 0; }
  static constexpr bool IsJump(uint8_t flags) { return (flags & JUMP_FLAG) != 0; }
  static constexpr bool IsFly(uint8_t flags) { return (flags & FLY_FLAG) != 0; }
  static constexpr bool IsBack(uint8_t flags) { return (flags & BACK_FLAG) != 0; }
  // Tests a different bit from IsJump: flags 16 are a start jump but not a jump, and flags 18 are
  // both.
  static constexpr bool IsStartJump(uint8_t flags) { return (flags & START_JUMP_FLAG) != 0; }
  static constexpr bool IsCrouch(uint8_t flags) { return (flags & CROUCH_FLAG) != 0; }
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

// A forward declaration is enough here, as this header only stores and passes pointers to it; code
// that uses its members needs the full type.
class UnitData;

class IUnitAnimationStateComponent {
 public:
  virtual ~IUnitAnimationStateComponent() = default;
  virtual AnimState CurrAnimState() const = 0;
  virtual uint8_t MoveFlags() const = 0;
  virtual uint8_t AnimationId() const = 0;
  // Returned by value, so the caller's string stays the same when the state changes later.
  virtual std::string AnimationName() const = 0;
  virtual float Speed() const = 0;
  virtual Time StrongAnimationStartTime() const = 0;
  virtual bool IsLoop() const = 0;
  virtual void Idle() = 0;
  virtual void SetMoveFlags(uint8_t moveFlags, float spead) = 0;
  virtual void SetStrongAnimation(uint8_t animId, float spead, Time startTime) = 0;
  virtual void SetDeathAnimation(uint8_t animation) = 0;
  virtual void TrySetIdle() = 0;
  virtual void SetTmpIdleAnimation(const std::optional<std::string>& animationName) = 0;
  virtual void TurnOnCustomAnimation(const std::optional<std::string>& animationName, bool isLoop) = 0;
  virtual void TurnOffCustomAnimation(const std::optional<std::string>& animationName) = 0;
  virtual void SetOnBeforeProcessChangeFlag(std::function<void()> action) = 0;
};

class UnitAnimationStateComponent final
    : public EventBasedChangeableComponent<IUnitAnimationStateComponent, IUnitData> {
 public:
  UnitAnimationStateComponent() = default;
  static UnitAnimationStateComponent* Construct(UnitData* owner);
  void Init(UnitData* owner);

  AnimState CurrAnimState() const override;
  uint8_t MoveFlags() const override { return mCore.MoveFlags(); }
  uint8_t AnimationId() const override;
  std::string AnimationName() const override;
  float Speed() const override { return mCore.Speed(); }
  Time StrongAnimationStartTime() const override { return mCore.StrongAnimationStartTime(); }
  // Speaks of the custom animation only; it tells nothing about the core state or the temporary
  // idle.
  bool IsLoop() const override { return mIsCustomAnimationLoop; }
  void Idle() override;
  void SetMoveFlags(uint8_t moveFlags, float spead) override;
  void SetStrongAnimation(uint8_t animId, float spead, Time startTime) override;
  void SetDeathAnimation(uint8_t animation) override { mCore.SetDeathAnimation(animation); }
  void TrySetIdle() override;
  void SetTmpIdleAnimation(const std::optional<std::string>& animationName) override;
  void TurnOnCustomAnimation(const std::optional<std::string>& animationName, bool isLoop) override;
  void TurnOffCustomAnimation(const std::optional<std::string>& animationName) override;
  // There is one slot: a second call replaces the first action, and an empty function removes it.
  void SetOnBeforeProcessChangeFlag(std::function<void()> action) override { mBeforeProcessingAction = std::move(action); }

  // A reference to the live record, not a snapshot; copy it to compare the state before and after
  // a change.
  const ComponentEvents::UnitAnimationStateChangeEvent& Core() const { return mCore; }
  bool IsNeedTmpIdleAnimationSet() const { return mIsNeedTmpIdleAnimationSet; }
  bool IsTmpIdleAnimationSet() const { return mIsTmpIdleAnimationSet; }
  const std::optional<std::string>& TmpIdleAnimationName() const { return mTmpIdleAnimationName; }
  bool IsNeedCustomAnimation() const { return mIsNeedCustomAnimation; }
  const std::optional<std::string>& CustomAnimationName() const { return mCustomAnimationName; }

  // The speed clamped to 0 .. 2.55, in hundredths.
  static uint8_t PackSpeed(float speed);
  // Byte 150 becomes 1.5 and 255 becomes 2.55. Since PackSpeed clamps, a speed of 5 comes back as
  // 2.55, and steps finer than 0.01 are lost.
  static float UnpackSpeed(uint8_t data) { return float(data) / 100.0f; }

  // The core record, the temporary idle flags and name, the custom flag,
  // name and loop.
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  bool OwnerDead() const;
  void TryShowTmpIdleAnimation();
  void DropShownTmpIdle();
  void SendChanges();

  // The base class is typed on IUnitData; this pointer keeps the concrete type that Construct and
  // Init receive.
  UnitData* mOwnerData = nullptr;
  ComponentEvents::UnitAnimationStateChangeEvent mCore;
  // Two flags rather than one, so that a temporary idle can be wanted without being set at that
  // moment.
  bool mIsNeedTmpIdleAnimationSet = false;
  bool mIsTmpIdleAnimationSet = false;
  // Names may be absent (null), which the full state keeps apart from empty.
  std::optional<std::string> mTmpIdleAnimationName;
  // Kept apart from the name because an absent name is a value of its own and so cannot stand for
  // "off".
  bool mIsNeedCustomAnimation = false;
  std::optional<std::string> mCustomAnimationName;
  bool mIsCustomAnimationLoop = false;
  // One mark for each separately sent part. They are local bookkeeping and are not among the
  // fields the full state carries.
  bool mChangedCore = false;
  bool mChangedTmpIdleAnimation = false;
  bool mChangedCustomAnimation = false;
  // Keeps whatever the callable captured until it is replaced or cleared; objects captured by
  // pointer must live at least that long.
  std::function<void()> mBeforeProcessingAction;
  LocalEvent<>::Subscription mBeforeSubscription = 0;
};

}  // namespace Shared::Battle::Common
