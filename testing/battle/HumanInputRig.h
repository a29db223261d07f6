/*
 * These pieces stand in for what surrounds human input. ScriptedPlayer turns a tick number into
 * stick and button state, and RecordingTargetListener supplies candidate units and logs the calls
 * it receives. SelectorRecord builds a targeting record, which a FakeSlot takes over and wraps in
 * selector data, and FakeAbilitySet holds such slots. The set and a FakeParams are attached to an
 * AimUnit through its Abilities and Params pointers, which are borrowed, so both must outlive
 * their use by the unit. Changing a slot's targeting takes three steps in order: edit Record, call
 * Rebuild, then Notify if subscribers should hear of it.
 */
#pragma once

// Playing a hero by hand in tests and benchmarks: a scripted player that
// writes a BattleInput before each tick, a recording target listener that
// hands human input the units to search, and a small hero kit (slots with
// target selector data, an ability set, unit parameters) for the aiming
// world of AimWorld.h. No test framework here.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/UserStrategy.h"
#include "testing/battle/AimWorld.h"
#include "testing/battle/FakeSlotSet.h"

namespace Testing::PlayerInput {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using Client::Battle::JoystickButtonType;
using Geom2d::Vector;

// One tick of the player's hands: both sticks and the buttons held.
struct InputFrame {
  Vector Move;
  Vector Aim;
  // A button stays down only while each frame lists it: to hold one over ticks 3 and 4, put it in
  // both frames.
  std::vector<JoystickButtonType> Held;
};

// Writes frame i of its script into a BattleInput before tick i; past the
// end the sticks are centred and nothing is held.
class ScriptedPlayer {
 public:
  ScriptedPlayer() = default;
  explicit ScriptedPlayer(std::vector<InputFrame> script) : mScript(std::move(script)) {}

  void Add(InputFrame frame) { mScript.push_back(std::move(frame)); }
  // The script keeps no cursor; the tick alone picks the frame, so ticks can be repeated or
  // skipped and one script can drive several inputs.
  void Apply(size_t tick, BattleInput& input) const {
    // Reset comes before the length check, so a tick past the end still clears what the previous
    // frame left. With three frames, ticks 0 to 2 play and tick 3 leaves the input reset.
    input.Reset();
    if (tick >= mScript.size()) return;
    const InputFrame& frame = mScript[tick];
    input.Axis[BattleInput::MOVE] = frame.Move;
    input.Axis[BattleInput::AIM] = frame.Aim;
    for (JoystickButtonType b : frame.Held) input.SetButtonState(int32_t(b), true);
  }
  size_t Length() const { return mScript.size(); }

 private:
  std::vector<InputFrame> mScript;
};

// The HUD's side, recorded: returns the units it was given and notes every
// call human input makes.
class RecordingTargetListener final : public Client::Battle::ITargetListener {
 public:
  // The span views mUnits directly, so a later SetUnits can invalidate one still being held.
  std::span<IUnit* const> Units() const override {
    ++UnitsAsked;
    return mUnits;
  }
  // Calls are logged as they come, repeats and null included, so a test can check their number and
  // order. The pointers are not owned.
  void TargetToAttackChanged(IUnit* target) override { TargetChanges.push_back(target); }
  void OnAbilityAim(const IAbilitySlotInfo* slotInfo) override { Aims.push_back(slotInfo); }
  void OnAbilityShot() override { ++Shots; }
  // No camera is involved: the input is only scaled. ClampScale 0.5 turns (1, 0) into (0.5, 0),
  // and the default of 1 leaves it unchanged.
  Vector ClampInputByCamera(Vector rawInput) override {
    ++Clamps;
    return ClampScale * rawInput;
  }

  // Copies the pointers, not the units. The list does not follow the world, so call this again
  // after adding or forgetting units there.
  void SetUnits(std::span<IUnit* const> units) { mUnits.assign(units.begin(), units.end()); }

  mutable int32_t UnitsAsked = 0;
  std::vector<IUnit*> TargetChanges;
  std::vector<const IAbilitySlotInfo*> Aims;
  int32_t Shots = 0;
  int32_t Clamps = 0;
  float ClampScale = 1.0f;

 private:
  std::vector<IUnit*> mUnits;
};

// Unit parameters as plain switches.
class FakeParams final : public IUnitParams {
 public:
  uint32_t UnitFlags() const override { return 0; }
  // Read from the same switch as CanSelfMove, so the two answers cannot contradict each other;
  // rotation is paired the same way.
  bool NoSelfMove() const override { return !SelfMove; }
  bool NoSelfRotate() const override { return !SelfRotate; }
  bool NoForceMove() const override { return false; }
  // This flag is the only thing that reports an attack ban: CanAttackByTime stays true and
  // NoAttackTillTime stays at its default. NoCast works likewise.
  bool NoAttack() const override { return NoAttackFlag; }
  bool NoCast() const override { return NoCastFlag; }
  bool Untargetable() const override { return false; }
  bool Unaffectable() const override { return false; }
  bool Invulnerable() const override { return false; }
  bool Freeze() const override { return false; }
  bool Hidden() const override { return false; }
  bool CatchLetalDamage() const override { return false; }
  bool InTheSky() const override { return false; }
  bool InTheSkyVisual() const override { return false; }
  bool Silence() const override { return false; }
  bool Disarm() const override { return false; }
  bool Uncontrollable() const override { return false; }
  AbilityCastType CastingType() const override { return AbilityCastType(0); }
  bool Casting() const override { return CastingFlag; }
  bool CanSelfMove() const override { return SelfMove; }
  bool CanSelfRotate() const override { return SelfRotate; }
  bool CanForceMove() const override { return true; }
  bool IsVisible(PlayerRole) const override { return true; }
  Time SelfMoveReadiness() const override { return MoveReadiness; }
  Time CastingTillTime() const override { return Time(); }
  Time NoCastTillTime() const override { return Time(); }
  Time NoAttackTillTime() const override { return Time(); }
  Time InTheSkyTillTime() const override { return Time(); }
  bool CanAttackByTime(Time) const override { return true; }
  bool CanCastByTime(Time) const override { return true; }
  bool CanMoveByTime(Time) const override { return true; }

  bool SelfMove = true;
  bool SelfRotate = true;
  bool NoAttackFlag = false;
  bool NoCastFlag = false;
  bool CastingFlag = false;
  // Independent of SelfMove: turning that switch on or off leaves this time as it was, so a test
  // that depends on readiness sets it itself.
  Time MoveReadiness = Time::Infinity();
};

// A slot with a target selector record of its own.
class FakeSlot final : public IAbilitySlotInfo {
 public:
  FakeSlot(AbilitySlotType type, AbilitySlotId id, int32_t abilityId, std::unique_ptr<TargetSelectorResData> record)
      : Type(type), Id(id), Ability(abilityId), mRecord(std::move(record)) {
    // Tests the member because the parameter has been moved from by now. The data is built on a
    // raw pointer to the record, which the slot therefore keeps; without a record, TargetSelector
    // returns null.
    if (mRecord) mData = std::make_unique<TargetSelectorData>(mRecord.get(), nullptr, 0, false);
  }

  AbilitySlotType SlotType() const override { return Type; }
  // ReportedId changes only what the slot says of itself. With Id 1 and ReportedId 3, the set
  // still finds the slot under 1, while the slot answers 3.
  AbilitySlotId SlotTypeId() const override { return ReportedId.IsValid() ? ReportedId : Id; }
  int32_t SlotLevel() const override { return 0; }
  bool IsLocked() const override { return false; }
  bool HasSlotUpgrade() const override { return false; }
  AbilitySlotId UpgradeSynonymId() const override { return AbilitySlotId::Invalid; }
  AbilitySlotId ActiveItemId() const override { return AbilitySlotId(0); }
  int32_t AbilityId() const override { return Ability; }
  std::string AbilityName() const override { return "ability" + std::to_string(Ability); }
  bool IsPublic() const override { return true; }
  bool IsRemoveOnDeath() const override { return false; }
  Time CastReadiness() const override { return Time(); }
  Time ClipReloadComplete() const override { return Time(); }
  Time TimeReadyToUse() const override { return Time(); }
  Time LastCastLockTime() const override { return Time(); }
  bool UseCastLimits() const override { return false; }
  bool IsEndlessCasts() const override { return true; }
  bool CanCastByCountLimit() const override { return true; }
  int32_t CastCountLimit() const override { return 0; }
  int32_t CastsInClip() const override { return 0; }
  DeltaTime ClipReloadCooldown() const override { return DeltaTime(); }
  int32_t AvailableCastCount() const override { return 0; }
  int32_t AvailableCastInClipCount() const override { return 0; }
  bool IsRemoveOnCastLimit() const override { return false; }
  bool CanRemoveByCastCountLimit() const override { return false; }
  bool IsAutoConsumeCast() const override { return false; }
  bool IsClipReloading() const override { return false; }
  bool IsBackgroundReloading() const override { return false; }
  DeltaTime StartBackgroundReloadOffset() const override { return DeltaTime(); }
  uint8_t RechargePoints() const override { return 0; }
  uint8_t RechargePointsPerSec() const override { return 0; }
  bool CanRecharge() const override { return false; }
  float RechargeProgress() const override { return 0.0f; }
  bool Recharging() const override { return false; }
  float RechargeProgressPoints() const override { return 0.0f; }
  bool ModifyClipCount() const override { return false; }
  DeltaTime CastCooldown() const override { return DeltaTime(); }
  bool IsDynamicCooldown() const override { return false; }
  bool IsAttack() const override { return Attack; }
  bool IsLastInCombo() const override { return true; }
  bool IsSelfMove() const override { return false; }
  bool CanIgnoreSelfMoveRestriction() const override { return false; }
  bool IsPassive() const override { return false; }
  bool IsForceCast() const override { return ForceCast; }
  bool IsNotIgnoreUntargetable() const override { return NotIgnoreUntargetable; }
  bool IsNotInterrupt() const override { return false; }
  // The pointer changes with Rebuild, so a caller that wants the current data has to ask again;
  // one obtained earlier still points at live data.
  const ITargetSelectorData* TargetSelector() const override { return mData.get(); }
  std::string AnimationName() const override { return {}; }
  // The time is ignored; Castable alone decides.
  bool CanCast(Time) const override { return Castable; }
  float CooldownModificator() const override { return 1.0f; }
  int32_t ItemsCount() const override { return 1; }
  const IAbilitySlotItemInfo* GetItem(int32_t) const override { return nullptr; }
  DeltaTime GlobalCooldown() const override { return DeltaTime(); }
  std::string NameLocalizeTag() const override { return {}; }
  std::string DescLocalizeTag() const override { return {}; }
  // The slot knows a single ability, so the index is 0 even when the answer is false; check the
  // result before using it.
  bool ContainsAbility(int32_t abilityId, int32_t& index) const override {
    index = 0;
    return abilityId == Ability;
  }
  // Handlers run only when a test calls Notify. Neither Rebuild nor a write to the public fields
  // triggers them.
  ChangedEvent::Subscription SubscribeOnActiveAbilityChanged(ChangedEvent::Handler handler) override {
    return Changed.Add(std::move(handler));
  }
  bool UnsubscribeOnActiveAbilityChanged(ChangedEvent::Subscription subscription) override {
    return Changed.Remove(subscription);
  }

  // The selector record, to change before `Rebuild`.
  TargetSelectorResData& Record() { return *mRecord; }
  // New selector data from the record (a changed ability); the old data
  // stay alive, as a slot's previous item does until its holders let go.
  void Rebuild() {
    // Retired rather than freed, because pointers handed out by TargetSelector may still be in
    // use. Moving the unique_ptr does not move the object it owns, so those pointers keep their
    // address.
    mRetired.push_back(std::move(mData));
    // Unlike the constructor, this does not check for a record, so call it only on a slot that was
    // made with one. The arguments match the constructor's, so only edits to the record make a
    // difference.
    mData = std::make_unique<TargetSelectorData>(mRecord.get(), nullptr, 0, false);
  }
  // Sends the slot's real Id even when ReportedId is set.
  void Notify() { Changed.Invoke(Type, Id, AbilitySlotChangeState(0)); }

  // Type, Id and Ability are public because FakeSlotSet compares them directly on each search.
  // Changing one after the slot was added changes what it is found under at once.
  AbilitySlotType Type;
  AbilitySlotId Id;
  // Set: the slot says it is this one (a synonym standing in).
  AbilitySlotId ReportedId = AbilitySlotId::Invalid;
  int32_t Ability;
  bool Attack = false;
  bool ForceCast = false;
  bool NotIgnoreUntargetable = false;
  bool Castable = true;
  ChangedEvent Changed;

 private:
  // Declared before mData and mRetired so that it is destroyed after them: both hold data built on
  // this record.
  std::unique_ptr<TargetSelectorResData> mRecord;
  std::unique_ptr<TargetSelectorData> mData;
  // Gains one entry per Rebuild and is emptied only when the slot is destroyed.
  std::vector<std::unique_ptr<TargetSelectorData>> mRetired;
};

// A set of fake slots by (type, id), with replacements.
using FakeAbilitySet = Testing::Battle::FakeSlotSet<FakeSlot>;

// A selector record: kind, attack range, the side, class mask and
// priorities of its targets, the automatic range and whether it aims at a
// unit.
inline std::unique_ptr<TargetSelectorResData> SelectorRecord(int32_t kind, float range, float autoCastRange,
                                                             UnitSide side = UnitSide::Enemy,
                                                             UnitClassValue mask = UnitClassType::Minion,
                                                             std::vector<UnitClassValue> priorities = {
                                                                 UnitClassType::Minion},
                                                             bool targetable = true) {
  // Wraps a number as a rune value with one base value and no influences. The braces matter:
  // std::vector<float>{v} is one element equal to v, not v elements.
  auto rune = [](float v) {
    auto r = std::make_unique<FloatRuneResourceData>();
    r->SetBaseValue(std::vector<float>{v});
    return r;
  };
  auto record = std::make_unique<TargetSelectorResData>();
  record->GeomData = std::make_unique<TargetSelectorGeomResData>();
  record->GeomData->AreaOfEffectType = kind;
  // Separate from AutoCastRange below: a range of 5 with an autoCastRange of 8 gives an attack
  // range of 5 and an automatic range of 8.
  record->GeomData->AttackRange = rune(range);
  // The same for every kind. For another angle, change it through FakeSlot::Record and call
  // Rebuild.
  record->GeomData->SectorAngle = rune(90.0f);
  record->UnitData = std::make_unique<TargetSelectorUnitResData>();
  record->UnitData->Side = side;
  record->UnitData->ClassMask = mask;
  record->UnitData->Priorities = std::move(priorities);
  record->UnitData->Targetible = targetable;
  record->UnitData->AutoCastRange = rune(autoCastRange);
  // Left at its defaults, but present, so a reader of the record finds an object here and not
  // null.
  record->UIData = std::make_unique<TargetSelectorUIResData>();
  return record;
}

}  // namespace Testing::PlayerInput
