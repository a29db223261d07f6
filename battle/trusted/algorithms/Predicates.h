#pragma once

// The yes-or-no nodes of algorithm trees: asked by abilities before they
// start, by actions and macro-actions before they run, by triggers before
// they fire. Each reads its operands from the dynamic data of the context
// it was built in; combinators build their operands on first need, so a
// branch that a short circuit skips costs nothing. A missing operand makes
// a predicate false.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"

namespace Shared::Battle::Trusted::Predicates {

using Common::AlgorithmID;

class BasePredicate : public Algorithm {
 public:
  virtual bool Evaluate() = 0;
  IServerWorld* World() const { return mContext != nullptr ? mContext->World() : nullptr; }
  FatAlgorithmContext* Context() const { return mContext; }

 protected:
  void BindContext(IFatAlgorithmContextProvider& contextProvider) { mContext = contextProvider.DDataContext(); }
  // "{0}, Predicate type: {1}" through the owner of the context.
  void Fail(const std::string& place) const;
  void Collect() override { mContext = nullptr; }

 private:
  FatAlgorithmContext* mContext = nullptr;
};

// Kind 118.
class True final : public BasePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::PredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    (void)staticData;
    BindContext(contextProvider);
  }
  bool Evaluate() override { return true; }
};

// A combinator over operands built on first need.
class SinglePredicate : public BasePredicate {
 protected:
  void InitSingle(const Common::SinglePredicateSData* staticData, IFatAlgorithmContextProvider& contextProvider);
  bool EvaluateLeftPredicate() { return EvaluateOperand(mPredicateId, mPredicate); }
  // Builds the operand when missing; false when none can be built (the id
  // is then forgotten, so that it is reported once) or the operands nest
  // deeper than a sound tree does (self-referring data).
  bool EvaluateOperand(AlgorithmID& id, BasePredicate*& operand);
  void Collect() override;

 private:
  IFatAlgorithmContextProvider* mContextProvider = nullptr;
  AlgorithmID mPredicateId = AlgorithmID::Invalid;
  BasePredicate* mPredicate = nullptr;
};

// Kind 116.
class Not final : public SinglePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::SinglePredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    InitSingle(staticData.get(), contextProvider);
  }
  bool Evaluate() override { return !EvaluateLeftPredicate(); }
};

class DoublePredicate : public SinglePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::DoublePredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);

 protected:
  bool EvaluateRigthPredicate() { return EvaluateOperand(mPredicateId2, mPredicate2); }
  void Collect() override;

 private:
  AlgorithmID mPredicateId2 = AlgorithmID::Invalid;
  BasePredicate* mPredicate2 = nullptr;
};

// Kind 97: the second operand only when the first holds.
class And final : public DoublePredicate {
 public:
  bool Evaluate() override { return EvaluateLeftPredicate() && EvaluateRigthPredicate(); }
};

// Kind 117: the second operand only when the first does not hold.
class Or final : public DoublePredicate {
 public:
  bool Evaluate() override { return EvaluateLeftPredicate() || EvaluateRigthPredicate(); }
};

// --- Unit kinds --------------------------------------------------------------------------

// A test of the unit of one provider; false (reported) without one.
class UnitEvaluator : public BasePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::Predicate1SData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Evaluate() override;

 protected:
  // The provider's unit, or null after the report.
  IUnitImpl* CheckValidData() const;
  virtual bool Test(IUnitImpl& unit) const = 0;
  void Collect() override;

  IUnitProvider* mUnitProvider = nullptr;
};

// Kind 119.
class IsAlive final : public UnitEvaluator {
 protected:
  bool Test(IUnitImpl& unit) const override { return unit.IsAlive(); }
};

// The class-mask kinds: any shared bit.
template <Common::UnitClassType TClass>
class IsOfClass : public UnitEvaluator {
 protected:
  bool Test(IUnitImpl& unit) const override { return unit.ClassType().Matches(TClass, false); }
};
// Kinds 121, 122, 123, 125, 126.
class IsHero final : public IsOfClass<Common::UnitClassType::Hero> {};
class IsMinion final : public IsOfClass<Common::UnitClassType::Minion> {};
class IsNeutral final : public IsOfClass<Common::UnitClassType::Neutral> {};
class IsSummoned final : public IsOfClass<Common::UnitClassType::Summoned> {};
class IsTower final : public IsOfClass<Common::UnitClassType::Tower> {};

// Kind 124: the unit has a spawner controller.
class IsSpawn final : public UnitEvaluator {
 protected:
  bool Test(IUnitImpl& unit) const override { return unit.TrustedSpawnerController() != nullptr; }
};

// Kind 127.
class IsUntargetable final : public UnitEvaluator {
 protected:
  bool Test(IUnitImpl& unit) const override;
};

// Kind 120.
class IsCharacterRole final : public UnitEvaluator {
 public:
  void InitConstruct(std::shared_ptr<const Common::IsCharacterRoleSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);

 protected:
  bool Test(IUnitImpl& unit) const override { return int32_t(unit.CharacterRole()) == int32_t(mRole); }
  void Collect() override;

 private:
  Common::CharacterRole mRole = Common::CharacterRole::Undefined;
};

// Kind 128.
class ShapeState final : public UnitEvaluator {
 public:
  void InitConstruct(std::shared_ptr<const Common::ShapeStateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);

 protected:
  bool Test(IUnitImpl& unit) const override { return unit.ShapeState() == mShapeState; }
  void Collect() override;

 private:
  Common::ShapeStateType mShapeState = Common::ShapeStateType::Base;
};

// --- Unit pairs ---------------------------------------------------------------------------

class UnitsComparator : public BasePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::Predicate2SData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    InitConstructBase(staticData.get(), contextProvider, false);
  }
  bool Evaluate() override;

 protected:
  // A negative second index with `optionalSecondary` leaves it unasked.
  void InitConstructBase(const Common::Predicate2SData* staticData, IFatAlgorithmContextProvider& contextProvider,
                         bool optionalSecondary);
  // False after the report of what is missing; the second unit only when
  // `checkTarget`.
  bool CheckValidData(bool checkTarget) const;
  virtual bool ChecksTarget() const { return true; }
  virtual bool Test(IUnitImpl& unit, IUnitImpl* target) const = 0;
  void Collect() override;

  IUnitProvider* mUnitProvider = nullptr;
  IUnitProvider* mTargetUnitProvider = nullptr;
};

// Kind 130.
class IsAlly final : public UnitsComparator {
 protected:
  bool Test(IUnitImpl& unit, IUnitImpl* target) const override;
};
// Kind 131.
class IsEnemy final : public UnitsComparator {
 protected:
  bool Test(IUnitImpl& unit, IUnitImpl* target) const override;
};
// Kind 132: the second unit was spawned by the first.
class IsSpawnedBy final : public UnitsComparator {
 protected:
  bool Test(IUnitImpl& unit, IUnitImpl* target) const override;
};
// Kind 133.
class Self final : public UnitsComparator {
 protected:
  bool Test(IUnitImpl& unit, IUnitImpl* target) const override { return target != nullptr && unit.Id() == target->Id(); }
};
// Kind 129: from the second unit as caster when there is one.
class HasStatus final : public UnitsComparator {
 public:
  void InitConstruct(std::shared_ptr<const Common::HasStatusSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);

 protected:
  bool ChecksTarget() const override { return false; }
  bool Test(IUnitImpl& unit, IUnitImpl* target) const override;
  void Collect() override;

 private:
  std::shared_ptr<const Common::HasStatusSData> mStaticData;
};

// --- Universal-target pairs -----------------------------------------------------------------

class TwoUniversalTargetPredicate : public BasePredicate {
 public:
  bool Evaluate() override { return mTargetProvider1 != nullptr && mTargetProvider2 != nullptr; }

 protected:
  void InitTargets(const Common::Predicate2SData* staticData, IFatAlgorithmContextProvider& contextProvider);
  void Collect() override;

  IServerWorld* mWorld = nullptr;
  IUniversalTargetProvider* mTargetProvider1 = nullptr;
  IUniversalTargetProvider* mTargetProvider2 = nullptr;
};

// Kind 98.
class Distance final : public TwoUniversalTargetPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::DistanceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Evaluate() override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::DistanceSData> mStaticData;
};

// Kind 115.
class MutualOrientation final : public TwoUniversalTargetPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::MutualOrientationSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Evaluate() override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::MutualOrientationSData> mStaticData;
};

// --- The root's runes and variables -----------------------------------------------------------

class FatContextEvaluator : public BasePredicate {};

// Kind 99: false when the root has no runes.
class RuneIsEnabled final : public FatContextEvaluator {
 public:
  void InitConstruct(std::shared_ptr<const Common::RuneIsEnabledSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Evaluate() override;

 protected:
  void Collect() override;

 private:
  uint8_t mRuneId = 0;
  const Battle::IActiveRunes* mUnitRunesData = nullptr;
};

// Kind 100.
class VariableIs final : public FatContextEvaluator {
 public:
  void InitConstruct(std::shared_ptr<const Common::VariableIsSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Evaluate() override;

 protected:
  void Collect() override;

 private:
  ITrustedVariablesSet* mVariables = nullptr;
  std::shared_ptr<const Common::VariableIsSData> mStaticData;
};

// Kind 101.
class FormulaPredicate final : public BasePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::FormulaPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool Evaluate() override;

 protected:
  void Collect() override;

 private:
  int32_t mUnitProviderId = -1;
  ExpressionCalculator* mExpression = nullptr;
};

}  // namespace Shared::Battle::Trusted::Predicates
