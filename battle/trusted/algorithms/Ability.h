#pragma once

// The root of one cast: built from a cast record when a unit casts from a
// slot, it owns the root context of its tree and answers the root
// properties for every node under it. It evaluates its rune values, holds
// the formula sets and the function context, runs its macro-actions every
// tick while alive, tells the caster's ability set when the cast starts
// and ends, and ends itself when its lifetime has run out.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "core/pools/Lists.h"

namespace Shared::Battle::Trusted {

namespace Predicates {
class BasePredicate;
}
namespace Actions {
class UnitResourceMacroaction;
}

// What a cast hands to its ability.
class IAbilityDData {
 public:
  virtual ~IAbilityDData() = default;
  virtual EntityId CasterId() const = 0;
  virtual const UniversalTarget& PrimalTarget() const = 0;
  virtual Common::AbilitySlotType SlotType() const = 0;
  virtual Common::AbilitySlotId SlotTypeId() const = 0;
  virtual int32_t AbilityId() const = 0;
  virtual int32_t SlotLevel() const = 0;
  // When the cast started: none for a cast made now (it starts at the end
  // of this tick); a cast replayed from another peer keeps its sender's.
  virtual std::optional<Time> StartTime() const = 0;
};

class Ability : public FatAlgorithm, public IRoot, public virtual IListedAbility, public ILogicImpactOwner {
 public:
  static constexpr int32_t mUseCaseMain = 5;
  static constexpr int32_t mUseCaseTrigger = 6;
  static constexpr int32_t UseCaseNumber = 6;

  // The cast's ability, or null for an ability id without an algorithm.
  static Ability* Apply(CastAction& castAction, IServerWorld& world, bool isWorldOwnerInitiated, CausePtr cause);
  // Installs Apply as the world's way of turning casts into abilities.
  static void RegisterCastBuilder();

  void InitConstruct(std::shared_ptr<const Common::AbilitySData> staticData,
                     IFatAlgorithmContextProvider& contextProvider, IAbilityDData* dynamicData);
  void LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) override;
  bool Start() override;

  int32_t GetActionsCount() const { return mActions != nullptr ? static_cast<int32_t>(mActions->size()) : 0; }
  Actions::AbilityMacroaction* GetAction(int32_t index) const { return (*mActions)[static_cast<size_t>(index)]; }
  DeltaTime CoolDown() const { return mCoolDown; }
  DeltaTime CastDuration() const { return mCastDuration; }
  float AbilityRange() const { return mAbilityRange; }
  bool IsChanneling() const { return mIsChanneling; }
  bool CanMove() const { return mCanMove; }
  bool CanRotate() const { return mCanRotate; }
  bool RotateToTarget() const { return mRotateToTarget; }
  bool HasFlag(Common::AbilityFlags flag) const { return (mFlags & (1u << uint32_t(flag))) != 0; }
  bool HasTags(uint32_t tags) const { return (mFlags & tags) != 0; }
  bool IsPassive() const override { return HasFlag(Common::AbilityFlags::Passive); }
  bool IsAlwaysAlive() const override { return HasFlag(Common::AbilityFlags::AlwaysAlive); }
  bool IsNotInterrupt() const override { return HasFlag(Common::AbilityFlags::NotInterrupt); }
  bool IsAttack() const override { return HasFlag(Common::AbilityFlags::Attack); }
  bool IsForceCast() const { return HasFlag(Common::AbilityFlags::ForceCast); }
  bool IsSetForceCastState() const { return HasFlag(Common::AbilityFlags::SetForceCastState); }
  bool CanSetCastState() const { return IsForceCast() ? IsSetForceCastState() : true; }

  // IListedAbility
  EntityId CasterId() const override { return mCasterId; }

  // IRoot
  int32_t AbilityId() const override { return mAbilityId; }
  int32_t SlotLevel() const override { return mSlotLevel; }
  IUnitProviderDData* Caster() override { return mCaster; }
  IUniversalTargetProvider* PrimalTarget() override { return mPrimalTarget; }
  IUniversalTargetProvider* CastAnchor() override { return mCastAnchor; }
  IUnitProviderWrapper* FunctionContextTarget() override { return mFunctionContextTargetWrapper; }
  ITrustedVariablesSet* Variables() override { return &mVariableSet; }
  ITrustedConstantsSet* Constants() override { return &mConstantsSet; }
  ITrustedFunctionParamsSet* FunctionParams() override { return &mFunctionParamsSet; }
  ITrustedFunctionSet* Functions() override { return &mFunctionSet; }
  IAbilityFunctionContext* FunctionContext() override { return &mFunctionContext; }
  const Battle::IActiveRunes* Runes() const override;
  Common::AbilitySlotType SlotType() const override { return mSlotType; }
  Common::AbilitySlotId SlotTypeId() const override { return mSlotTypeId; }
  void Terminate() override { FatAlgorithm::Terminate(); }

  // The logic impacts of the casting state and of the cast animation, made
  // by the layer that holds the impact kinds (installed at start-up); an
  // ability without them puts its caster into no casting state.
  struct CastStateImpacts {
    std::function<LogicImpact*(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                               bool channeling, bool canMove, bool canRotate, ILogicImpactOwner* owner)>
        MakeAbilityCast;
    std::function<LogicImpact*(EntityId casterId, ITrustedUnit* target, uint8_t animation, bool attack,
                               ILogicImpactOwner* owner)>
        MakeCastAnimation;
  };
  static void SetCastStateImpacts(CastStateImpacts impacts);

  // ILogicImpactOwner: an impact that ends by itself is not removed again.
  void ImpactTerminated(LogicImpact* impact) override;
  ID<LogicImpact> CastImpactId() const { return mCastImpactId; }
  ID<LogicImpact> CastAnimImpactId() const { return mCastAnimImpactId; }

  // Explicit resolution of what two bases name alike.
  bool IsAlive() const override { return FatAlgorithm::IsAlive(); }
  std::string Name() const override { return FatAlgorithm::Name(); }

 protected:
  bool CanStart() override;
  void InitStartTime() override;
  void Setup() override;
  void Update() override;
  void OnFailCancelDone(bool done) override;
  void Collect() override;
  // Where the cast goes, by kind.
  virtual void InitPrimalTarget(const UniversalTarget& primalTarget) = 0;
  IUnitImpl* CasterUnit() const { return mCaster != nullptr ? mCaster->Unit() : nullptr; }
  const Common::AbilitySData* StaticData() const { return mStaticData.get(); }
  void UpdateCastAnchor();

  UniversalTargetProviderWrapper* mPrimalTarget = nullptr;
  UniversalTargetProviderWrapper* mCastAnchor = nullptr;

 private:
  DeltaTime EvaluateCoolDown();
  ITrustedAbilitySet* CasterAbilitySet() const;

  int32_t mAbilityId = -1;
  int32_t mSlotLevel = 0;
  EntityId mCasterId = EntityId::Invalid;
  UnitProviderWrapper* mCaster = nullptr;
  UnitProviderWrapper* mFunctionContextTargetWrapper = nullptr;
  VariableSet mVariableSet;
  ConstantsSet mConstantsSet;
  FunctionParamsSet mFunctionParamsSet;
  FunctionSet mFunctionSet;
  AbilityFunctionContext mFunctionContext;
  bool mIsChanneling = false;
  bool mCanMove = false;
  bool mCanRotate = false;
  bool mRotateToTarget = false;
  uint32_t mFlags = 0;
  Common::AbilitySlotType mSlotType = Common::AbilitySlotType::Invalid;
  Common::AbilitySlotId mSlotTypeId = Common::AbilitySlotId::Invalid;
  DeltaTime mCoolDown;
  uint8_t mCastAnimation = 0;
  DeltaTime mCastDuration;
  float mAbilityRange = 0.0f;
  Shared::List<Actions::AbilityMacroaction*>* mActions = nullptr;
  bool mFirstUpdate = true;
  bool mCounted = false;
  // The caster's ability set was told of the work: only then is it told of
  // the end, so that a cast that never started leaves another running one
  // of its slot counted.
  bool mWorkStarted = false;
  // The cast's own start, when it has one (InitStartTime).
  std::optional<Time> mGivenStart;
  Predicates::BasePredicate* mCanStartPredicate = nullptr;
  // Applies the impact through the caster's logic set; its id, or invalid.
  ID<LogicImpact> ApplyToCaster(LogicImpact* impact);
  void LeaveCastState();
  ID<LogicImpact> mCastAnimImpactId = ID<LogicImpact>::Invalid;
  ID<LogicImpact> mCastImpactId = ID<LogicImpact>::Invalid;
  // Creates the ability's triggers on its first update.
  Actions::TriggerMacroaction* mTriggers = nullptr;
  // The effects on the caster, living until the ability's lifetime end.
  Actions::UnitResourceMacroaction* mResources = nullptr;
  // Attacks of a caster faster or slower than 1 cast and act sooner or later.
  void ApplyAttackSpeed();
  std::shared_ptr<const Common::AbilitySData> mStaticData;
};

// Kind 1.
class BasicRangeAttack : public Ability {
 protected:
  bool CanStart() override;
  void InitPrimalTarget(const UniversalTarget& primalTarget) override;
};

// Kind 2: lives until its owner ends it.
class PassiveAbility final : public BasicRangeAttack {};

// Kind 3: aimed along a direction, out to its range.
class SkillShotAbility final : public Ability {
 public:
  Geom2d::Vector GetCastPosition() const;

 protected:
  void InitPrimalTarget(const UniversalTarget& primalTarget) override;
};

}  // namespace Shared::Battle::Trusted
