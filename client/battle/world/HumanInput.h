#pragma once

// The player's own hero: once per client logic tick the sticks and buttons
// of its session's BattleInput (with what was pressed and let go since the last tick)
// become at most one move, one weapon change and one cast command, in that
// order. Keeps the current target (automatic choice by
// priority score, aim assist along the aim stick), one target selector per
// button and the aim of the button being held.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/slots/AbilitySlot.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/UserStrategy.h"

namespace Client::Battle::Untrusted {

class HumanInput final : public Strategy, public IUserInputHandler {
 public:
  static constexpr float POWER_THRESHOLD_JUMP = 0.8f;
  static constexpr float COS_ANGLE_THRESHOLD_JUMP = 0.7f;
  static constexpr float POWER_THRESHOLD_CROUCH = 0.5f;
  static constexpr float COS_ANGLE_THRESHOLD_CROUCH = 0.7f;
  static constexpr float COS_ANGLE_THRESHOLD_CROUCH_HOLD = 0.57f;
  // Below this share of a tick's full-speed distance the stick does not move.
  static constexpr float MOVE_THRESHOLD = 0.1f;
  // Direction search keeps candidates within this cosine of the best one.
  static constexpr float DIRECTION_GROUP_THRESHOLD = 0.01f;
  static constexpr int32_t BUTTONS = 16;
  // Buttons 0..8 carry ability slots.
  static constexpr int32_t SLOT_BUTTONS = 9;

  // `world` is the client world (also read as IWorld) and `input` the
  // store its session's controls write; both borrowed.
  HumanInput(Shared::Battle::IWorld& world, BattleInput& input);
  ~HumanInput() override;
  HumanInput(const HumanInput&) = delete;
  HumanInput& operator=(const HumanInput&) = delete;

  // The factory the user strategy component makes human input with: over
  // the client world's input store (none: no human input).
  static void InstallAsHumanInput();

  // Whether pushing the move stick up also jumps: the player's setting,
  // read through what the application's configuration installs when it is
  // made (off until then).
  static void SetJumpByJoystickSetting(bool (*setting)()) { sJumpByJoystick = setting; }
  static bool JumpByJoystick() { return sJumpByJoystick != nullptr && sJumpByJoystick(); }

  static Common::AbilitySlotType GetSlot(JoystickButtonType buttonType, Common::AbilitySlotId& slotTypeId,
                                         Common::AbilitySlotId currentAttackSlot);
  // The slot a button casts and shows: the attack follows the current
  // attack slot, every other button keeps its own slot (BUTTON_1 the slot
  // 1 whose ability it shows, not the attack's).
  static Common::AbilitySlotType GetButtonSlot(JoystickButtonType buttonType, Common::AbilitySlotId& slotTypeId,
                                               Common::AbilitySlotId currentAttackSlot);
  // The buttons tried after the attack, in order, while none casts.
  static constexpr JoystickButtonType CAST_ORDER[] = {
      JoystickButtonType::BUTTON_1, JoystickButtonType::BUTTON_2,  JoystickButtonType::BUTTON_3,
      JoystickButtonType::BUTTON_4, JoystickButtonType::BUTTON_5,  JoystickButtonType::BUTTON_6,
      JoystickButtonType::SPECIAL,  JoystickButtonType::SUMMON_PW,
  };

  // What this input sent since it was made: move commands (those that
  // tried a jump among them) and cast commands.
  // (The same summed over every human input of a store: its `Sent`.)
  using Sent = BattleInputSent;
  const Sent& SentCommands() const { return mSent; }
  static JoystickButtonType GetButtonType(Common::AbilitySlotType slotType, Common::AbilitySlotId slotId);

  std::string ToString() const;

  // --- Strategy ---
  void AttachTo(Shared::Battle::IUnit* unit) override;
  void UpdateAbilitySet() override;
  void Attaching(Shared::Battle::IUnit* unit) override;
  void Detaching() override;
  void OnDie() override;
  void ProcessStep(Shared::Battle::IWorld& world, ICommandWriter& commandSet) override;

  // --- IUserInputHandler ---
  void SetJumpEnabled(bool value) override { _isJumpEnabled = value; }
  void SwitchWeapon() override { _isWeaponSwitchPressed = true; }
  void SetTargetListener(ITargetListener* targetListener) override { _targetListener = targetListener; }
  void SetAttackSlot(Common::AbilitySlotId slotId) override;

  // For the HUD and tests.
  Shared::Battle::IUnit* Target() const { return _target; }
  const Common::UniversalTarget& CurrentUniversalTarget() const { return _universalTarget; }
  JoystickButtonType ActiveActionType() const { return _activeActionType; }
  Common::AbilitySlotId CurrentAttackSlot() const { return _currentAttackSlot; }
  const TargetSelector* GetTargetSelector(JoystickButtonType button) const;
  // The candidates the button's automatic choice walks, in the listener's
  // order (the button's slot data; none without a slot).
  void CollectTargets(JoystickButtonType button, std::vector<Shared::Battle::IUnit*>& result) const;
  // The automatic choice for the button's slot, without changing the target.
  Shared::Battle::IUnit* ChooseBestTarget(JoystickButtonType button);
  // Aim assist along `direction` for the button (the current target stays).
  Shared::Battle::IUnit* FindTargetByDirection(Geom2d::Vector direction, JoystickButtonType button, float threshold);
  // Both of the above for the button's slot in one walk over the candidates:
  // `best` as ChooseBestTarget gives it, `inDirection` as
  // FindTargetByDirection does.
  void SearchTargets(Geom2d::Vector direction, JoystickButtonType button, float threshold,
                     Shared::Battle::IUnit*& best, Shared::Battle::IUnit*& inDirection);

 private:
  struct MoveDelta {
    Geom2d::Vector delta;
    bool isTryJump = false;
    bool isTryCrouch = false;
  };
  struct SlotSubscription {
    Common::IAbilitySlotInfo* slot = nullptr;
    Common::IAbilitySlotInfo::ChangedEvent::Subscription id = 0;
  };

  Shared::Battle::IUnitParams* Params() const;
  bool CanSelfMove() const;
  bool CanSelfRotate() const;
  MoveDelta CalculateMoveDelta(Shared::Battle::IUnit& unit);
  // Whether the client unit moves freely (no jump-and-run solver): its
  // replicated inertial state says so. Units of no client data do not.
  static bool Flies(const Shared::Battle::IUnit& unit);
  Common::Commands::TryCastAbilityCommandData* ManageAbilityButton(JoystickButtonType button, bool& isCasting);
  Common::Commands::TryCastAbilityCommandData* BuildCast(Common::AbilitySlotType slotType, Common::AbilitySlotId id,
                                               const Common::IAbilitySlotInfo& slot);
  Geom2d::Vector GetCastPosition(const Common::ITargetSelectorData* d) const;
  TargetSelector* SelectorFor(JoystickButtonType button);
  bool IsTargetValid(bool isNotIgnoreUntargetable, const Shared::Battle::IUnit* target,
                     const Shared::Battle::IUnit* caster, Geom2d::Vector castPos, float attackRange,
                     Common::UnitSide side, const std::vector<Common::UnitClassValue>& priorities,
                     std::optional<float> knownDistance = std::nullopt) const;
  bool IsTargetValid(bool isNotIgnoreUntargetable, const Shared::Battle::IUnit* target,
                     const Common::ITargetSelectorData* d, Geom2d::Vector castPos) const;
  Common::UnitSide GetUnitSide(const Shared::Battle::IUnit* unit) const;
  // With `distances`, each candidate's distance from `position` to its body
  // beside it.
  void GetAllTargets(std::vector<Shared::Battle::IUnit*>& result, Geom2d::Vector position, float distance,
                     Common::UnitSide side, Common::UnitClassValue classMask,
                     std::vector<float>* distances = nullptr) const;
  float BodyDistance(Geom2d::Vector position, const Shared::Battle::IUnit* unit) const;
  // `distance`: the unit's body from castPos.
  float GetTargetPriorityScore(const Shared::Battle::IUnit* unit, float distance, float maxDistance) const;
  // The walk behind the automatic choice (with `best`) and the direction
  // search (with `inDirection`, along a non-zero `direction`).
  void ScanTargets(const Common::ITargetSelectorUnitData& u, Geom2d::Vector castPos, bool ignoreUntargetable,
                   Geom2d::Vector direction, float threshold, Shared::Battle::IUnit** best,
                   Shared::Battle::IUnit** inDirection);
  void ManageBestTarget(bool isNotIgnoreUntargetable, const Common::ITargetSelectorData* d, JoystickButtonType button,
                        Geom2d::Vector castPos);
  const Common::ITargetSelectorData* SlotData(JoystickButtonType button, bool& isNotIgnoreUntargetable) const;
  Shared::Battle::IUnit* BestOf(const Common::ITargetSelectorUnitData& u, Geom2d::Vector castPos);
  bool IsUniversalTargetValid(bool isNotIgnoreUntargetable, const Common::ITargetSelectorData* d,
                              Geom2d::Vector castPos, const Common::UniversalTarget& target);
  void SetTarget(Shared::Battle::IUnit* target);
  bool UpdateTargetSelector(JoystickButtonType button, Common::IAbilitySlotInfo*& slotInfo);
  void UpdateSelectorFromSlot(JoystickButtonType button, const Common::IAbilitySlotInfo* slot);
  void AttachSlots();
  void DetachSlots();
  void UpdateAbilitySlotInfo(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                             Common::AbilitySlotChangeState changeState);

  Shared::Battle::IWorld& _world;
  Common::AbilitySlotId _currentAttackSlot{0};
  std::array<std::optional<TargetSelector>, BUTTONS> _targetSelectors;
  std::array<Shared::Time, BUTTONS> _abilitySlotReplaceTime{};
  ITargetListener* _targetListener = nullptr;
  bool _isJumpEnabled = false;
  bool _isWeaponSwitchPressed = false;
  std::vector<Shared::Battle::IUnit*> _closestManualTargets;
  std::vector<Shared::Battle::IUnit*> _targetsSearch;
  std::vector<float> mTargetsDistance;
  Shared::Battle::IUnit* _target = nullptr;
  Common::UniversalTarget _universalTarget;
  JoystickButtonType _activeActionType = JoystickButtonType::ATTACK;
  bool mPrevCrouchState = false;
  std::array<SlotSubscription, SLOT_BUTTONS> mSlotSubscriptions{};
  // The tick's input (BattleInput::TakeTick of mInput).
  std::array<Geom2d::Vector, 2> mAxis{};
  std::array<bool, BUTTONS> mButtons{};
  Sent mSent;
  BattleInput& mInput;
  static inline bool (*sJumpByJoystick)() = nullptr;
};

}  // namespace Client::Battle::Untrusted
