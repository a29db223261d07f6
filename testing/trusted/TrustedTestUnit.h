#pragma once

// A trusted unit for tests of the trusted world until the entity domain
// builds real ones: the shared unit data with the trusted contracts over
// it. It moves by the deltas it is given (self moves only while its
// parameters allow), dies by losing its health, tracks its changes per
// player, and stands in for the strategy, ability set, position and
// defense components with small recorders the tests read.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/common/units/UnitData.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/TrustedSynchronizer.h"
#include "battle/trusted/entities/UnitLogicSet.h"

namespace Testing::Trusted {

using Shared::Battle::Common::EntityId;
using Shared::Battle::Common::PlayerRole;
using namespace Shared::Battle::Trusted;

class TrustedTestUnit;

// Counts what the world asks of a strategy; a step may push commands.
class TestStrategyComponent final : public ITrustedStrategyComponent {
 public:
  void OnNewTick(IServerWorld&) override { ++NewTicks; }
  // The step is counted even without a StepCommand. The callback runs anew on each step, so it can
  // return a different command every time, or null to push nothing.
  void ProcessStep(IServerWorld&, CommandWriter& commandSet) override {
    ++Steps;
    if (StepCommand) {
      if (Shared::Battle::Common::Commands::CommandData* cmd = StepCommand()) commandSet.Push(cmd);
    }
  }
  void SetBaseStrategy(Shared::Battle::Trusted::Strategy*) override {}
  void PushImpactStrategy(Shared::Battle::Trusted::Strategy*, Shared::ID<LogicImpact>) override {}
  void SendCommand(const std::string&) override {}
  bool Paused() const override { return mPaused; }
  void SetPaused(bool paused) override { mPaused = paused; }
  bool Enabled() const override { return mEnabled; }
  void SetEnabled(bool enabled) override { mEnabled = enabled; }

  int32_t NewTicks = 0;
  int32_t Steps = 0;
  std::function<Shared::Battle::Common::Commands::CommandData*()> StepCommand;

 private:
  // These flags are stored and read back but not consulted by OnNewTick or ProcessStep: a paused
  // strategy that is still called keeps counting steps and pushing commands.
  bool mPaused = false;
  bool mEnabled = true;
};

// Logs what is asked of the abilities without keeping any slots, so most answers are constants.
// Edits to slots go to SlotCalls, while the running of abilities (work, cast, complete) goes to
// Calls; since these are separate lists, the order between an edit and a cast cannot be read from
// them. The cast counters are the one piece of state that a logged request changes.
class TestAbilitySet final : public ITrustedAbilitySet {
 public:
  // Counted before the callback is asked, so Autostarts also covers calls that push no command.
  void AutostartPassiveByCooldown(CommandWriter& commandSet) override {
    ++Autostarts;
    if (PassiveCommand) {
      if (Shared::Battle::Common::Commands::CommandData* cmd = PassiveCommand()) commandSet.Push(cmd);
    }
  }
  // The slot type is dropped here, so slots of different types with the same id look alike in
  // Upgrades. StartReloadSlotClip records its ids the same way.
  bool TryUpgradeAbilitySlot(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId id) override {
    Upgrades.push_back(id.SerializeTo());
    return true;
  }
  bool AutoUpgrade() override {
    ++AutoUpgrades;
    return true;
  }
  bool StartReloadSlotClip(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId id,
                           bool isBackground) override {
    Reloads.push_back(id.SerializeTo());
    // Holds the flag of the latest reload, whereas Reloads keeps the ids of all of them.
    ReloadBackground = isBackground;
    return true;
  }
  void ToggleBlockCooldown() override { ++CooldownToggles; }
  void ReduceCooldown(Shared::Battle::Common::AbilitySlotType type, const SlotIds& ids, float value, bool isPercent,
                      bool reduceReloadTimers) override {
    // For a slot type numbered 1, ids 2 and 3, a value of 1.5, percent on and reload timers off,
    // the entry reads "reduce 1:2,3 1.5 yn".
    SlotCalls.push_back("reduce " + SlotText(type, ids) + " " + FloatText(value) + " " + Flag(isPercent) +
                        Flag(reduceReloadTimers));
  }
  void ReduceCooldownToZero(Shared::Battle::Common::AbilitySlotType type, const SlotIds& ids, bool dropCombo,
                            bool reduceReloadTimers) override {
    SlotCalls.push_back("zero " + SlotText(type, ids) + " " + Flag(dropCombo) + Flag(reduceReloadTimers));
  }
  void ResetAbilityToGlobalCooldown(Shared::Battle::Common::AbilitySlotType type, const SlotIds& ids) override {
    SlotCalls.push_back("global " + SlotText(type, ids));
  }
  void ResetAbilityToCooldown(Shared::Battle::Common::AbilitySlotType type, const SlotIds& ids,
                              Shared::DeltaTime cooldown) override {
    // The cooldown is written in milliseconds: slot 2 of type 1 with one and a half seconds gives
    // "cooldown 1:2 1500".
    SlotCalls.push_back("cooldown " + SlotText(type, ids) + " " + std::to_string(cooldown.MilliSeconds()));
  }
  bool ReplaceSlot(Shared::Battle::Common::AbilitySlotType type, Shared::Battle::Common::AbilitySlotId from,
                   Shared::Battle::Common::AbilitySlotId to, Shared::Time till) override {
    // An infinite end time is written as "inf" in place of a millisecond count, as in "replace 1:2
    // by 5 till inf". The false below is returned whatever was asked, so a test has to look at the
    // log, not at the result.
    SlotCalls.push_back("replace " + SlotText(type, {from}) + " by " + std::to_string(to.SerializeTo()) + " till " +
                        (till.IsInfinity() ? std::string("inf") : std::to_string(till.MilliSeconds())));
    return false;
  }
  void ResetSlotsReplacement() override { SlotCalls.push_back("reset replacements"); }
  // This overload and the next one leave no trace in SlotCalls; a slot set through them is refused
  // silently. The long overload further down is the one that logs and accepts.
  bool SetSlotAbility(const Shared::Battle::Common::IAbilitySlotData&, Shared::Battle::Common::AbilitySlotId) override {
    return false;
  }
  bool SetSlotAbility(int32_t, Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId&) override {
    return false;
  }
  // A passive slot asked for with the invalid id gets PassiveSlotId.
  bool SetSlotAbility(int32_t abilityId, Shared::Battle::Common::AbilitySlotType type,
                      Shared::Battle::Common::AbilitySlotId& id, bool removeOnDeath, uint16_t castCountLimit,
                      uint8_t castsInRound, Shared::DeltaTime clipReloadCooldown,
                      Shared::DeltaTime startBackgroundReloadOffset, bool isAutoClipReload, bool removeOnCastLimit,
                      bool isAutoConsumeCast, uint8_t rechargePoints, uint8_t rechargePointsPerSec,
                      bool modifyClipCount) override {
    // The id is an in-out parameter, so the caller learns which slot it got. The assignment has to
    // come before the text is built, or the log would show the invalid id instead of the one given
    // out.
    if (type == Shared::Battle::Common::AbilitySlotType::Passive && !id.IsValid()) id = PassiveSlotId;
    // The fields follow the parameter order, with three neighbouring flags joined. Ability 40 in
    // slot 1:2, kept on death, limit 3, one cast a round, 500 ms reload, no offset, automatic clip
    // reload, the other flags off and no recharge reads "insert 40 1:2 n 3 1 500 0 ynn 0 0 n". The
    // uint8_t values print as digits because std::to_string takes them as integers.
    SlotCalls.push_back("insert " + std::to_string(abilityId) + " " + SlotText(type, {id}) + " " +
                        Flag(removeOnDeath) + " " + std::to_string(castCountLimit) + " " +
                        std::to_string(castsInRound) + " " + std::to_string(clipReloadCooldown.MilliSeconds()) + " " +
                        std::to_string(startBackgroundReloadOffset.MilliSeconds()) + " " + Flag(isAutoClipReload) +
                        Flag(removeOnCastLimit) + Flag(isAutoConsumeCast) + " " + std::to_string(rechargePoints) +
                        " " + std::to_string(rechargePointsPerSec) + " " + Flag(modifyClipCount));
    return true;
  }
  bool RemoveSlot(Shared::Battle::Common::AbilitySlotType type, Shared::Battle::Common::AbilitySlotId id,
                  bool terminateWorking) override {
    SlotCalls.push_back("remove " + SlotText(type, {id}) + " " + Flag(terminateWorking));
    return false;
  }
  bool SetAvailableCastCount(Shared::Battle::Common::AbilitySlotType type, Shared::Battle::Common::AbilitySlotId id,
                             int32_t count, bool isDelta, bool canIncreaseLimit) override {
    // The request is logged and nothing else: CastsTotal and CastsInClip keep their values, so a
    // later GetAvailableCastCount does not reflect it.
    SlotCalls.push_back("casts " + SlotText(type, {id}) + " " + std::to_string(count) + " " + Flag(isDelta) +
                        Flag(canIncreaseLimit));
    return false;
  }
  void ChangeSlotChargeProgress(Shared::Battle::Common::AbilitySlotType type, Shared::Battle::Common::AbilitySlotId id,
                                float delta) override {
    SlotCalls.push_back("charge " + SlotText(type, {id}) + " " + FloatText(delta));
  }
  bool CancelReloadSlotClip(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId,
                            bool) override {
    // Unlike starting a reload, cancelling one is not recorded.
    return false;
  }
  bool CanUpgradeSlots() const override { return true; }
  bool HasAvailableUpgrades() const override { return true; }
  bool IsSlotUpgradable(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId) const override {
    return true;
  }
  bool SetSlotLevel(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId, int32_t) override {
    return false;
  }
  void AppendSlots(const std::vector<std::pair<const Shared::Battle::Common::IAbilitySlotData*,
                                               Shared::Battle::Common::AbilitySlotId>>&,
                   bool) override {}
  void StartAbilityWork(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId id) override {
    Calls.push_back("work " + std::to_string(id.SerializeTo()));
  }
  void StartSlotCast(Shared::Battle::Common::AbilitySlotType slotType, Shared::Battle::Common::AbilitySlotId id, Shared::Time start,
                     Shared::DeltaTime coolDown) override {
    // The slot type is missing from the text but is passed to SlotCasts. Slot 2 started at one
    // second with a half-second cooldown gives "cast 2 at 1000 cooldown 500".
    Calls.push_back("cast " + std::to_string(id.SerializeTo()) + " at " + std::to_string(start.MilliSeconds()) +
                    " cooldown " + std::to_string(coolDown.MilliSeconds()));
    // Runs after the entry is added, so a callback that reads Calls finds its own cast there.
    if (SlotCasts) SlotCasts(slotType, id, start, coolDown);
  }
  void CompleteAbility(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId id) override {
    Calls.push_back("complete " + std::to_string(id.SerializeTo()));
  }
  bool GetAvailableCastCount(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId,
                             int32_t& castsTotal, int32_t& castsInClip) override {
    // Both counts are written even when CanTellCasts is false, so the caller's variables have
    // values on either answer.
    castsTotal = CastsTotal;
    castsInClip = CastsInClip;
    return CanTellCasts;
  }
  bool ConsumeCastsCount(Shared::Battle::Common::AbilitySlotType type, Shared::Battle::Common::AbilitySlotId id,
                         int32_t count) override {
    // Logs the count asked for, which can be larger than the count spent below.
    SlotCalls.push_back("consume " + SlotText(type, {id}) + " " + std::to_string(count));
    // The clip caps the spending, and the same amount leaves the total. With 3 in the clip and 10
    // in total, a request for 5 spends 3, leaving 0 and 7, and the method still returns true.
    const int32_t spent = count < CastsInClip ? count : CastsInClip;
    CastsInClip -= spent;
    CastsTotal -= spent;
    return true;
  }

  // "type:id,id": the slot type's number and the ids.
  static std::string SlotText(Shared::Battle::Common::AbilitySlotType type, const SlotIds& ids) {
    std::string text = std::to_string(int32_t(type)) + ":";
    // The comma goes in front of every id but the first. An empty list leaves just the type and
    // the colon, such as "1:".
    for (size_t i = 0; i < ids.size(); ++i) text += (i == 0 ? "" : ",") + std::to_string(ids[i].SerializeTo());
    return text;
  }
  // One letter per flag, which is why several flags can be joined without a separator and still be
  // read by position.
  static std::string Flag(bool value) { return value ? "y" : "n"; }
  static std::string FloatText(float value) {
    // std::to_string prints six decimals, so 1.5 arrives as "1.500000" and is cut to "1.5".
    // Stripping stops at the decimal point, which protects the zeros of whole numbers: 100 becomes
    // "100." and then "100". A value too small for six decimals comes out as "0".
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }

  int32_t Autostarts = 0;
  // The slot edits, as text, in order.
  std::vector<std::string> SlotCalls;
  // The id handed to a passive slot inserted without one. It is not advanced after use, so two
  // such inserts both get 7 unless the test changes it in between.
  Shared::Battle::Common::AbilitySlotId PassiveSlotId = Shared::Battle::Common::AbilitySlotId(7);
  std::vector<int32_t> Upgrades;
  int32_t AutoUpgrades = 0;
  std::vector<int32_t> Reloads;
  // Starts as true, so a false here proves that a reload was asked for in the foreground, while a
  // true proves nothing until Reloads has an entry.
  bool ReloadBackground = true;
  int32_t CooldownToggles = 0;
  std::vector<std::string> Calls;
  // The result of GetAvailableCastCount. It does not affect ConsumeCastsCount, which goes on
  // spending.
  bool CanTellCasts = true;
  int32_t CastsTotal = 100;
  int32_t CastsInClip = 100;
  // Asked once per AutostartPassiveByCooldown call; a null result pushes nothing, as with
  // StepCommand.
  std::function<Shared::Battle::Common::Commands::CommandData*()> PassiveCommand;
  // When set, each slot cast is also handed on (to a real slot set).
  std::function<void(Shared::Battle::Common::AbilitySlotType, Shared::Battle::Common::AbilitySlotId, Shared::Time,
                     Shared::DeltaTime)>
      SlotCasts;
};

// Fixed figures for the unit-info request; hits, heals and modifiers
// change nothing.
class TestCombatFigures final : public ITrustedUnitDefense, public ITrustedUnitAttack, public ITrustedUnitAbility {
 public:
  using ChangeHPType = Shared::Battle::Common::ChangeHPType;
  using ChangeHPMode = Shared::Battle::Common::ChangeHPMode;
  using ImpactId = Shared::ID<LogicImpact>;

  int32_t ApplyDamage(const CausePtr&, IUnitImpl*, bool, bool, ChangeHPType, ChangeHPMode, float, bool& catched,
                      bool& absorbed, float& delta) override {
    // The three out parameters are cleared so that a caller reading them after the call finds
    // "nothing happened" rather than leftovers.
    catched = false;
    absorbed = false;
    delta = 0.0f;
    return 0;
  }
  int32_t Heal(const CausePtr&, float, bool) override { return 0; }
  int32_t HealByStealingHP(const CausePtr&, float, ChangeHPMode, ChangeHPType, bool) override { return 0; }
  void SetMaxHealthModifier(ImpactId, float, bool) override {}
  void AddShield(ImpactId, float) override {}
  void SetHealthRegenerationModifier(ImpactId, float, bool) override {}
  void SetArmorModifier(ImpactId, float, bool) override {}
  void SetMagicResistanceModifier(ImpactId, float, bool) override {}
  void SetIncomingDamageAmplifier(ImpactId, DamageModifyData*, bool) override {}
  void SetIncomingDamageReduction(ImpactId, DamageModifyData*, bool) override {}
  void SetHealAmplifier(ImpactId, float, bool) override {}
  void SetHealReduction(ImpactId, float, bool) override {}
  void SetLifeStealModifier(ImpactId, float, EntityId) override {}
  void SetSpellVampModifier(ImpactId, float, EntityId) override {}
  void SetTenacityModifier(ImpactId, float, EntityId) override {}
  // The non-zero figures run from 1 to 13 across the three interfaces without a repeat, so a value
  // that lands in the wrong field of a reply can be traced to its getter. Tenacity is the one a
  // test can change.
  float HealthRegeneration() const override { return 1.0f; }
  float Armor() const override { return 2.0f; }
  float MagicResistance() const override { return 3.0f; }
  float LifeSteal() const override { return 4.0f; }
  float SpellVamp() const override { return 5.0f; }
  // This zero is not the unit's life. Real health sits in the health component of the shared data,
  // which KillMe changes and this object does not read.
  int32_t Health() const override { return 0; }
  int32_t MaxHealth() const override { return 0; }
  int32_t Shield() const override { return 0; }
  float Tenacity() const override { return TenacityValue; }
  // What Tenacity answers.
  float TenacityValue = 6.0f;
  float MaxHealthBase() const override { return 0.0f; }
  float HealthCoeff() const override { return 0.0f; }
  int32_t TotalDamage() const override { return 0; }
  int32_t TotalHeal() const override { return 0; }

  float GetAbilityPowerBase() const override { return 0.0f; }
  void SetAbilityPowerModifier(ImpactId, float, bool) override {}
  float GetAttackDamageBase() const override { return 0.0f; }
  void SetAttackDamageModifier(ImpactId, float, bool) override {}
  void SetMagicPenetrationModifier(ImpactId, float, bool) override {}
  void SetArmorPenetrationModifier(ImpactId, float, bool) override {}
  void SetCriticalStrikeChanceModifier(ImpactId, float) override {}
  void SetCriticalStrikeDamageModifier(ImpactId, float) override {}
  void SetOutgoingDamageAmplifier(ImpactId, DamageModifyData*, bool) override {}
  void SetOutgoingDamageReduction(ImpactId, DamageModifyData*, bool) override {}
  float AbilityPower() const override { return 7.0f; }
  float AttackDamage() const override { return 8.0f; }
  float MagicPenetration() const override { return 9.0f; }
  float ArmorPenetration() const override { return 10.0f; }
  float CriticalStrikeChance() const override { return 11.0f; }
  float CriticalStrikeDamage() const override { return 12.0f; }
  float AbilityPowerBase() const override { return 0.0f; }
  float AttackDamageBase() const override { return 0.0f; }
  float OutgoingDamage(IUnitImpl*, float baseDamage, bool, ChangeHPType, ChangeHPMode, bool,
                       bool& isCritical) override {
    // A hit is reported as not critical and keeps its base damage, even though
    // CriticalStrikeChance answers 11: the figures are for display requests and do not feed into
    // this result.
    isCritical = false;
    return baseDamage;
  }

  void SetCooldownReductionModifier(ImpactId, float) override {}
  float CooldownReduction() const override { return 13.0f; }
  // The callback is dropped and not kept, since the cooldown reduction is a constant and has no
  // change to announce. The handle is 0 for every caller, and removing it does nothing.
  uint64_t AddCooldownReductionNotifier(std::function<void()>) override { return 0; }
  void RemoveCooldownReductionNotifier(uint64_t) override {}
  bool IsLocked() const override { return false; }
  void Lock(bool) override {}
};

// One object fills several roles: it wraps the shared data, is the unit the world works with, and
// serves as its own position and resource component. The getters for those last two return the
// unit itself, so their calls land on the same state. The remaining components are members or
// pointers supplied by the test.
class TrustedTestUnit final : public Shared::Battle::Common::UnitWrapper,
                              public IUnitImpl,
                              public ITrustedUnitPosition,
                              public ITrustedResourcesComponent {
 public:
  // Takes one reference on the data; `view` gives the tick, `world` (may be
  // null) is what World() answers.
  TrustedTestUnit(Shared::Battle::Common::UnitData* data, const Shared::Battle::IWorldView* view, IServerWorld* world,
                  IUnitEventNotifier* notifier, bool sharedData, ISpawnPoint* spawner = nullptr);
  ~TrustedTestUnit() override;

  // Shared unit
  Shared::Battle::Common::WorldType InWorld() const override { return Shared::Battle::Common::WorldType::Trusted; }
  Shared::Battle::UnitMovementType MovementType() const override { return Shared::Battle::UnitMovementType::Free; }
  Shared::TimeSpan CurrentIdlePeriod() const override { return IdlePeriod; }
  // A missing core component counts as ready, so a unit with nothing left to mark does not hold up
  // its removal.
  bool IsReadyToDestroy() const override {
    return CoreComponent() == nullptr || CoreComponent()->IsReadyForDestroy();
  }
  void Destroy() override;
  // The qualified call matters here and in the next two methods: without the base class name, each
  // would call itself without end.
  Shared::Battle::Common::UnitData* Data() const override { return UnitWrapper::Data(); }
  bool IsAlive() const override { return UnitWrapper::IsAlive(); }
  PlayerRole Role() const override { return UnitWrapper::Role(); }

  // ITrustedEntity
  Shared::Battle::Common::IChangeableComponentManagerEx* ChangeableComponents() const override;
  void Tick() override { ++Ticks; }
  void FinalizeChunk() override;
  void MarkForDestroy() override;

  // ITrustedUnit
  IServerWorld* World() const override { return mWorld; }
  Shared::Battle::IUnit* UnitUntrusted() override { return this; }
  Shared::Battle::Common::EntityId TrustedUnitId() override { return Shared::Battle::Common::UnitWrapper::Id(); }
  ITrustedUnitParams* TrustedUnitParams() const override { return ParamsStandIn; }
  IUnitLogicSet* LogicSet() const override { return LogicSetStandIn; }
  ITrustedUnitDefense* TrustedUnitDefense() const override {
    return DefenseStandIn != nullptr ? DefenseStandIn : &mFigures;
  }
  ITrustedUnitSpeed* TrustedUnitSpeed() const override { return SpeedStandIn; }
  ITrustedUnitAttack* TrustedUnitAttack() const override {
    return AttackStandIn != nullptr ? AttackStandIn : &mFigures;
  }
  ITrustedUnitAbility* TrustedUnitAbility() const override { return &mFigures; }
  ITrustedSpawnerController* TrustedSpawnerController() const override { return SpawnerControllerStandIn; }
  ITrustedUnitTag* TrustedUnitTag() const override { return nullptr; }
  ITrustedAbilitySet* TrustedAbilitySet() const override { return &AbilitySetStandIn; }
  ITrustedStrategyComponent* TrustedStrategy() const override {
    if (StrategyStandIn != nullptr) return StrategyStandIn;
    return mStrategyGate != nullptr ? mStrategyGate : &Strategy;
  }
  // The strategy as the wrappers factory hands it out (a gate in a peer
  // world); the unit ends the gate with itself.
  void WrapStrategy(IWrappersFactoryTrusted& wrappers) {
    ITrustedStrategyComponent* wrapped = wrappers.TryWrap(static_cast<ITrustedStrategyComponent*>(&Strategy));
    // When the factory returns the same object, the gate stays null. Storing it anyway would make
    // the destructor delete a member of this unit.
    if (wrapped != &Strategy) mStrategyGate = wrapped;
  }
  ITrustedLifeTime* LifeTime() const override { return nullptr; }
  // The getter is const but the interface it returns is not, hence the cast. TrustedPosition does
  // the same.
  ITrustedResourcesComponent* TrustedResources() const override { return const_cast<TrustedTestUnit*>(this); }
  ITrustedUnitProgress* TrustedProgress() const override { return nullptr; }
  ITrustedUnitPosition* TrustedPosition() const override { return const_cast<TrustedTestUnit*>(this); }
  // The shape is recorded: the description id worn, 0 for its own.
  void ApplyPolymorhp(int16_t descriptionID, uint8_t, bool, EntityId) override { Shape = descriptionID; }
  // Leaves the same value as a unit that never changed shape, so a test that needs to see the
  // change has to read Shape before this call.
  void ClearPolymorhp() override { Shape = 0; }
  void Terminate(uint8_t deathAnimId) override;
  std::string Name() const override { return "test unit"; }
  std::string SpawnerName() const override { return ""; }
  std::string SpawnGroupName() const override { return ""; }
  std::string Tag() const override { return mTag; }
  void SetTag(std::string tag) { mTag = std::move(tag); }
  bool IsSelfMoving() const override { return false; }
  Shared::Battle::Trusted::CharacterRole CharacterRole() const override {
    return Shared::Battle::Trusted::CharacterRole::Undefined;
  }

  // IUnitProvider, ILogicImpactOwner
  EntityId UnitId() const override { return Id(); }
  IUnitImpl* Unit() override { return this; }
  void ImpactTerminated(LogicImpact*) override {}

  // IUnitImpl
  const UnitP2pSyncInfo& P2PSyncInfo() const override { return mP2PSyncInfo; }
  std::string SkinName() const override { return ""; }
  bool IsActive() const override { return IsAlive(); }
  ITrustedSynchronizerComponent* Synchronizer() override { return mSynchronizer; }
  ISpawnPoint* Spawner() const override { return mSpawner; }
  void OnConstructInit(const Shared::Battle::Common::IUnitDataProviderDynamic* unitData) override;
  // Refused unless AcceptEffects; an accepted one is held (with a reference)
  // until ClearEffects or the unit's end.
  bool AddEffect(CausePtr cause, Shared::Battle::Trusted::VisualObject* visualObject, bool needSync) override;
  void ClearEffects();
  bool Rotate(Geom2d::Rotation direction) override;
  bool MoveTime(Shared::DeltaTime) override { return false; }
  // A forced move goes to OnForcedMove; without one it moves nothing and
  // reports a collision.
  bool ForcedMove(Shared::DeltaTime duration, Geom2d::Vector delta, UnitMoveType moveType, bool dontRotate) override {
    return OnForcedMove ? OnForcedMove(duration, delta, moveType, dontRotate) : false;
  }
  // The callback must do any moving itself, as ForcedMove just passes its result back unchanged.
  std::function<bool(Shared::DeltaTime, Geom2d::Vector, UnitMoveType, bool)> OnForcedMove;
  void KillMe(bool respawn) override;
  // The mark is logged without effect: KillMe does not look at it, so a marked unit still dies.
  void MarkInvulnerable(bool mark) override { InvulnerableMarks.push_back(mark); }
  // Forwards to the resource component's method, so both entry points work on the one mResource.
  int32_t SetResource(EntityId target, Shared::Battle::Common::UnitResourcesType type, int32_t value, bool append,
                      bool sendNotify) override {
    return SetResourceValue(target, type, value, append, sendNotify);
  }
  void UpdateAggroData(float radius, std::span<const EntityId> newVisibleUnits,
                       std::span<const EntityId> newPossibleTargets, EntityId newCurrentTarget) override;
  Shared::Battle::Common::EntityCreateMessage* SerializeStaticData() override { return Data()->SerializeStaticData(); }
  Geom2d::Vector GeometryPosition() const override { return Position(); }
  float GeometrySize() const override { return 0.5f; }
  ITrustedUnitMetaEquipmentComponent* TrustedUnitMetaEquipment() const override { return MetaEquipmentStandIn; }
  bool TryChangeActiveSlot() override {
    ++SlotChanges;
    return true;
  }
  bool Move(Shared::DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation rotation, bool isTryJump,
            bool isTryCrouch) override;
  void SetCustomSpawnAnimation(const std::string&) override {}
  void TurnOnCustomAnimation(const std::string&, bool) override {}
  void TurnOffCustomAnimation(const std::string&) override {}
  Geom2d::Rotation InitDirection() const override { return Geom2d::Rotation::Identity; }
  bool IsRaycastHit() const override { return false; }
  Geom2d::Vector RaycastNormal() const override { return Geom2d::Vector::Zero; }
  Shared::Battle::Common::IBaseUnitImpl& BaseUnit() override { return *this; }

  // ITrustedUnitPosition
  void TrustedSelfMove(Shared::DeltaTime duration, Geom2d::Vector position, Geom2d::Rotation rotation) override;

  // ITrustedResourcesComponent
  int32_t SetResourceValue(EntityId, Shared::Battle::Common::UnitResourcesType, int32_t value, bool append,
                           bool) override {
    // One number serves every target and resource type, without limits. Setting 10 and appending 5
    // gives 15; appending 3 for another type then gives 18.
    mResource = append ? mResource + value : value;
    return mResource;
  }

  // Mutable because TrustedStrategy is const yet returns a pointer through which the world changes
  // the counters. The ability set and the figures are mutable for the same reason.
  mutable TestStrategyComponent Strategy;
  ITrustedStrategyComponent* mStrategyGate = nullptr;
  mutable TestAbilitySet AbilitySetStandIn;
  int32_t Ticks = 0;
  int32_t Finalized = 0;
  int32_t SlotChanges = 0;
  int32_t Terminations = 0;
  // Tells something once Terminations is above zero; before that, 0 is just the starting value. A
  // direct KillMe does not set it.
  uint8_t LastDeathAnim = 0;
  int16_t Shape = 0;
  // False both before any kill and after KillMe(false), so it does not show by itself that the
  // unit died.
  bool LastKillRespawn = false;
  float AggroRadius = 0.0f;
  // This list and the next are replaced by each UpdateAggroData call, not added to.
  std::vector<EntityId> AggroVisible;
  std::vector<EntityId> AggroTargets;
  EntityId AggroCurrent = EntityId::Invalid;
  std::string mTag;
  bool AcceptEffects = false;
  // What LogicSet answers (not owned); null by default.
  IUnitLogicSet* LogicSetStandIn = nullptr;
  // The fixed figures the unit answers without stand-ins.
  TestCombatFigures& Figures() const { return mFigures; }
  // A defense a test gives the unit in place of the fixed figures.
  ITrustedUnitDefense* DefenseStandIn = nullptr;
  // An attack in place of the fixed figures and restriction parameters a
  // test gives the unit (not owned); none by default.
  ITrustedUnitAttack* AttackStandIn = nullptr;
  ITrustedUnitParams* ParamsStandIn = nullptr;
  // The idle period strategies read; zero from zero by default.
  Shared::TimeSpan IdlePeriod;
  // A strategy slot or speed a test gives the unit (not owned); null by default.
  ITrustedStrategyComponent* StrategyStandIn = nullptr;
  ITrustedUnitSpeed* SpeedStandIn = nullptr;
  // Equipment a test gives the unit (not owned); none by default.
  ITrustedUnitMetaEquipmentComponent* MetaEquipmentStandIn = nullptr;
  std::vector<bool> InvulnerableMarks;
  // A spawner link a test gives the unit (not owned); null by default.
  ITrustedSpawnerController* SpawnerControllerStandIn = nullptr;
  // Object is a raw pointer standing for one reference. Copying an entry adds none and erasing it
  // from Effects releases none, so entries should leave through ClearEffects.
  struct HeldEffect {
    Shared::Battle::Trusted::VisualObject* Object;
    CausePtr Cause;
    bool NeedSync;
  };
  std::vector<HeldEffect> Effects;

 private:
  [[maybe_unused]] const Shared::Battle::IWorldView* mView;  // kept for the unit parts that come
  IServerWorld* mWorld;
  // May be null, in which case a death goes unannounced. Like the world and the spawner, it is not
  // freed by the unit.
  IUnitEventNotifier* mNotifier;
  ISpawnPoint* mSpawner;
  UnitP2pSyncInfo mP2PSyncInfo;
  // Built in the constructor's body, after the base class has taken the data, and freed on Destroy
  // or at the unit's end.
  TrustedUnitSynchronizerComponent* mSynchronizer = nullptr;
  mutable TestCombatFigures mFigures;
  int32_t mResource = 0;
};

}  // namespace Testing::Trusted
