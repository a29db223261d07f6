/*
 * Answers yes-or-no questions about the state of a battle: what a unit is, how two units or
 * targets relate, which runes and variables are set, what a formula yields. InitConstruct binds a
 * predicate to its context and turns the ids of its static data into providers; Evaluate then
 * reads the units, positions or values through them at the moment of the call, so one predicate
 * can answer differently over time. The unit bases check their providers first and pass the units
 * on to a derived Test. Predicates made of others keep operand ids and build the operands when
 * first evaluated. Collect undoes InitConstruct, derived part first and base last.
 */
#include "battle/trusted/algorithms/Predicates.h"

#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "core/TypeName.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted::Predicates {

namespace {
// Operands evaluated inside one another on this thread: a tree deeper than
// this refers to itself.
thread_local int32_t tOperandDepth = 0;
constexpr int32_t MAX_OPERAND_DEPTH = 64;
}  // namespace

// Reports a missing or broken input and changes nothing; the caller still has to return its own
// answer. The text goes through the owning algorithm when there is one, and straight to the log
// when the predicate has no context or the context has no owner.
void BasePredicate::Fail(const std::string& place) const {
  FatAlgorithm* owner = mContext != nullptr ? mContext->GetOwner() : nullptr;
  const std::string text = place + ", Predicate type: " + Shared::TypeNameOfObject(*this);
  if (owner != nullptr) {
    owner->ContextInfo(text, true, false);
  } else {
    Log::e("{0}", text);
  }
}

// Only the operand's id is stored here. The provider is kept by address because the operand is
// built later, so it must stay alive until Collect clears the pointer.
void SinglePredicate::InitSingle(const Common::SinglePredicateSData* staticData,
                                 IFatAlgorithmContextProvider& contextProvider) {
  BindContext(contextProvider);
  mContextProvider = &contextProvider;
  mPredicateId = staticData != nullptr ? staticData->Predicate1 : AlgorithmID::Invalid;
}

bool SinglePredicate::EvaluateOperand(AlgorithmID& id, BasePredicate*& operand) {
  // The test comes before the increment, so depths 0 to 63 pass: 64 operands may be open inside
  // one another and the 65th answers false. This return leaves the counter alone, since nothing
  // has been added to it yet.
  if (tOperandDepth >= MAX_OPERAND_DEPTH) {
    Log::e("Predicate {0} nests its operands more than {1} deep: the data refers to itself", id.ToString(),
           MAX_OPERAND_DEPTH);
    return false;
  }
  // Raised before the build as well as the evaluation, so operands evaluated while this one is
  // being built would count too. It must be lowered again on the way out, because the counter is
  // shared by all predicates on the thread.
  ++tOperandDepth;
  // Builds on first use and then reuses the operand. Both arguments are references to the caller's
  // fields, so what is built here lasts until the caller's Collect releases it.
  if (operand == nullptr && id.IsValid() && World() != nullptr && mContextProvider != nullptr) {
    operand = AlgoFactoryOf(*World()).Build<BasePredicate>(id, *mContextProvider);
    // A failed build clears the id, so later evaluations skip the factory and answer false at
    // once.
    if (operand == nullptr) id = AlgorithmID::Invalid;
  }
  const bool result = operand != nullptr && operand->Evaluate();
  --tOperandDepth;
  return result;
}

void SinglePredicate::Collect() {
  if (mPredicate != nullptr) {
    // The field is emptied before Release, so that anything reaching this predicate during the
    // release finds no operand to use or release twice.
    BasePredicate* operand = mPredicate;
    mPredicate = nullptr;
    operand->Release();
  }
  mPredicateId = AlgorithmID::Invalid;
  mContextProvider = nullptr;
  BasePredicate::Collect();
}

void DoublePredicate::InitConstruct(std::shared_ptr<const Common::DoublePredicateSData> staticData,
                                    IFatAlgorithmContextProvider& contextProvider) {
  InitSingle(staticData.get(), contextProvider);
  mPredicateId2 = staticData ? staticData->Predicate2 : AlgorithmID::Invalid;
}

// Releases the second operand here and leaves the first, with the provider and the context, to the
// base.
void DoublePredicate::Collect() {
  if (mPredicate2 != nullptr) {
    BasePredicate* operand = mPredicate2;
    mPredicate2 = nullptr;
    operand->Release();
  }
  mPredicateId2 = AlgorithmID::Invalid;
  SinglePredicate::Collect();
}

}  // namespace Shared::Battle::Trusted::Predicates

namespace Shared::Battle::Trusted::Predicates {

// --- Unit kinds ----------------------------------------------------------------------------

void UnitEvaluator::InitConstruct(std::shared_ptr<const Common::Predicate1SData> staticData,
                                  IFatAlgorithmContextProvider& contextProvider) {
  BindContext(contextProvider);
  FatAlgorithmContext* context = Context();
  // Without a context or data the provider stays null. Construction does not fail then; each
  // Evaluate reports it and answers false.
  if (context != nullptr && staticData) mUnitProvider = context->GetDData<IUnitProvider>(staticData->DataSource);
}

IUnitImpl* UnitEvaluator::CheckValidData() const {
  if (mUnitProvider == nullptr) {
    Fail("Unit provider is null");
    return nullptr;
  }
  IUnitImpl* unit = mUnitProvider->Unit();
  if (unit == nullptr) Fail("Unit in unit provider is null");
  return unit;
}

bool UnitEvaluator::Evaluate() {
  IUnitImpl* unit = CheckValidData();
  // Test takes a reference and may rely on a live unit, since a null one stops here.
  return unit != nullptr && Test(*unit);
}

void UnitEvaluator::Collect() {
  mUnitProvider = nullptr;
  BasePredicate::Collect();
}

bool IsUntargetable::Test(IUnitImpl& unit) const {
  const Battle::IUnitParams* params = unit.UnitParams();
  return params != nullptr && params->Untargetable();
}

void IsCharacterRole::InitConstruct(std::shared_ptr<const Common::IsCharacterRoleSData> staticData,
                                    IFatAlgorithmContextProvider& contextProvider) {
  // The pointer is passed as a copy, so it can still be read on the next line.
  UnitEvaluator::InitConstruct(staticData, contextProvider);
  if (staticData) mRole = staticData->CharacterRole;
}

void IsCharacterRole::Collect() {
  // InitConstruct leaves the role untouched when it gets no data, so the default has to be
  // restored here or an old role would carry over.
  mRole = Common::CharacterRole::Undefined;
  UnitEvaluator::Collect();
}

void ShapeState::InitConstruct(std::shared_ptr<const Common::ShapeStateSData> staticData,
                               IFatAlgorithmContextProvider& contextProvider) {
  UnitEvaluator::InitConstruct(staticData, contextProvider);
  if (staticData) mShapeState = staticData->ShapeState;
}

void ShapeState::Collect() {
  mShapeState = Common::ShapeStateType::Base;
  UnitEvaluator::Collect();
}

// --- Unit pairs --------------------------------------------------------------------------------

void UnitsComparator::InitConstructBase(const Common::Predicate2SData* staticData,
                                        IFatAlgorithmContextProvider& contextProvider, bool optionalSecondary) {
  BindContext(contextProvider);
  FatAlgorithmContext* context = Context();
  if (context == nullptr || staticData == nullptr) return;
  mUnitProvider = context->GetDData<IUnitProvider>(staticData->DataSource);
  // A negative second source means "no second unit" where the predicate allows that: with -1 the
  // target provider stays null, while 0 is looked up as usual. Predicates that need both units
  // pass false and look up whatever index they are given.
  if (optionalSecondary && staticData->DataSource2 < 0) return;
  mTargetUnitProvider = context->GetDData<IUnitProvider>(staticData->DataSource2);
}

bool UnitsComparator::CheckValidData(bool checkTarget) const {
  if (mUnitProvider == nullptr) {
    Fail("Unit provider is null");
    return false;
  }
  if (mUnitProvider->Unit() == nullptr) {
    Fail("Unit in unit provider is null");
    return false;
  }
  // Predicates that can do without a second unit stop here, so its absence is not reported as a
  // failure.
  if (!checkTarget) return true;
  if (mTargetUnitProvider == nullptr) {
    Fail("Target unit provider is null");
    return false;
  }
  if (mTargetUnitProvider->Unit() == nullptr) {
    Fail("Unit in target unit provider is null");
    return false;
  }
  return true;
}

bool UnitsComparator::Evaluate() {
  if (!CheckValidData(ChecksTarget())) return false;
  // Read even when the target was not checked, so Test may receive null and has to handle it. The
  // first unit is dereferenced below on the strength of the check above.
  IUnitImpl* target = mTargetUnitProvider != nullptr ? mTargetUnitProvider->Unit() : nullptr;
  return Test(*mUnitProvider->Unit(), target);
}

void UnitsComparator::Collect() {
  mUnitProvider = nullptr;
  mTargetUnitProvider = nullptr;
  BasePredicate::Collect();
}

bool IsAlly::Test(IUnitImpl& unit, IUnitImpl* target) const {
  return target != nullptr && Common::BattleTopology::IsAlly(unit.Role(), target->Role());
}

bool IsEnemy::Test(IUnitImpl& unit, IUnitImpl* target) const {
  return target != nullptr && Common::BattleTopology::IsEnemy(unit.Role(), target->Role());
}

bool IsSpawnedBy::Test(IUnitImpl& unit, IUnitImpl* target) const {
  // A unit the map placed has no spawner: not spawned by anyone.
  const ITrustedSpawnerController* spawner = target != nullptr ? target->TrustedSpawnerController() : nullptr;
  // The direction matters: the second unit is the one that was spawned, the first its possible
  // owner. If the first has id 7, the answer is true when the second's spawner names 7 as owner;
  // swapping the sources asks a different question.
  return spawner != nullptr && spawner->SpawnOwnerId() == unit.Id();
}

void HasStatus::InitConstruct(std::shared_ptr<const Common::HasStatusSData> staticData,
                              IFatAlgorithmContextProvider& contextProvider) {
  // The second unit is optional here. The raw pointer is used before the next line moves the data
  // into the field, where it stays because Test reads the status parameters each time.
  InitConstructBase(staticData.get(), contextProvider, true);
  mStaticData = std::move(staticData);
}

bool HasStatus::Test(IUnitImpl& unit, IUnitImpl* target) const {
  const IUnitLogicSet* logicSet = unit.LogicSet();
  if (logicSet == nullptr || !mStaticData || !mStaticData->StatusParams) return false;
  // With no second unit the search is made with the invalid id in place of a caster's.
  const EntityId casterId = target != nullptr ? target->Id() : EntityId::Invalid;
  return logicSet->HasStatus(*mStaticData->StatusParams, casterId);
}

void HasStatus::Collect() {
  mStaticData.reset();
  UnitsComparator::Collect();
}

// --- Universal-target pairs ---------------------------------------------------------------------

void TwoUniversalTargetPredicate::InitTargets(const Common::Predicate2SData* staticData,
                                              IFatAlgorithmContextProvider& contextProvider) {
  BindContext(contextProvider);
  mWorld = World();
  FatAlgorithmContext* context = Context();
  if (context == nullptr || staticData == nullptr) return;
  mTargetProvider1 = context->GetDData<IUniversalTargetProvider>(staticData->DataSource);
  mTargetProvider2 = context->GetDData<IUniversalTargetProvider>(staticData->DataSource2);
}

void TwoUniversalTargetPredicate::Collect() {
  mWorld = nullptr;
  mTargetProvider1 = nullptr;
  mTargetProvider2 = nullptr;
  BasePredicate::Collect();
}

void Distance::InitConstruct(std::shared_ptr<const Common::DistanceSData> staticData,
                             IFatAlgorithmContextProvider& contextProvider) {
  InitTargets(staticData.get(), contextProvider);
  mStaticData = std::move(staticData);
}

bool Distance::Evaluate() {
  // The base check has to run first, because both providers are dereferenced below with no test of
  // their own.
  if (!TwoUniversalTargetPredicate::Evaluate() || mWorld == nullptr || !mStaticData) return false;
  UniversalTarget first = mTargetProvider1->Target();
  UniversalTarget second = mTargetProvider2->Target();
  Geom2d::Vector d = first.Position(*mWorld) - second.Position(*mWorld);
  // Snaps rounding noise to an exact zero, so that two targets on the same spot compare as
  // distance 0. Other offsets keep their length: (3, 4) gives 5, which is the left side of the
  // comparison with Value.
  if (d.NearZero()) d = Geom2d::Vector::Zero;
  return Common::CompareValuesHelper::CompareValues(mStaticData->Operation, d.Magnitude(), mStaticData->Value);
}

void Distance::Collect() {
  mStaticData.reset();
  TwoUniversalTargetPredicate::Collect();
}

void MutualOrientation::InitConstruct(std::shared_ptr<const Common::MutualOrientationSData> staticData,
                                      IFatAlgorithmContextProvider& contextProvider) {
  InitTargets(staticData.get(), contextProvider);
  mStaticData = std::move(staticData);
}

namespace {

// Where a target looks: its direction when it has one or stands for an
// entity, else along x.
Geom2d::Vector Facing(const UniversalTarget& target, const IServerWorld& world) {
  using Common::UniversalTargetType;
  switch (target.Type()) {
    case UniversalTargetType::None:
    case UniversalTargetType::Position: return Geom2d::Vector::Abscissa;
    default: return target.Direction(world).Direction().Normalized();
  }
}

}  // namespace

bool MutualOrientation::Evaluate() {
  using Common::MutualOrientationType;
  if (!TwoUniversalTargetPredicate::Evaluate() || mWorld == nullptr || !mStaticData) return false;
  UniversalTarget first = mTargetProvider1->Target();
  UniversalTarget second = mTargetProvider2->Target();
  Geom2d::Vector d = second.Position(*mWorld) - first.Position(*mWorld);
  // Targets on one spot have no direction between them, so x stands in. If both also look along x,
  // the first counts as facing and the second as turned away.
  if (d.NearZero()) d = Geom2d::Vector::Abscissa;
  // NaN is not above 0: a broken facing faces nothing.
  const bool a = Geom2d::Vector::Dot(Facing(first, *mWorld), d) > 0.0f;
  const bool b = Geom2d::Vector::Dot(Facing(second, *mWorld), -d) > 0.0f;
  // The first word of each name is the first target, the second word the other. With the first at
  // (0, 0), the second at (5, 0) and both looking along x, d is (5, 0): the dots are positive and
  // negative, giving FaceToBack. A target looking exactly sideways has a dot of 0 and counts as
  // turned away.
  const MutualOrientationType relation = a ? (b ? MutualOrientationType::FaceToFace : MutualOrientationType::FaceToBack)
                                           : (b ? MutualOrientationType::BackToFace : MutualOrientationType::BackToBack);
  return relation == mStaticData->Orientation;
}

void MutualOrientation::Collect() {
  mStaticData.reset();
  TwoUniversalTargetPredicate::Collect();
}

// --- The root's runes and variables -------------------------------------------------------------

void RuneIsEnabled::InitConstruct(std::shared_ptr<const Common::RuneIsEnabledSData> staticData,
                                  IFatAlgorithmContextProvider& contextProvider) {
  BindContext(contextProvider);
  mRuneId = staticData ? staticData->RuneId : 0;
}

bool RuneIsEnabled::Evaluate() {
  // Read through the root each time: the runes are the caster's, who may be
  // gone.
  mUnitRunesData = Context() != nullptr ? Context()->Runes() : nullptr;
  return mUnitRunesData != nullptr && mUnitRunesData->IsRuneEnabled(mRuneId);
}

void RuneIsEnabled::Collect() {
  mRuneId = 0;
  mUnitRunesData = nullptr;
  BasePredicate::Collect();
}

void VariableIs::InitConstruct(std::shared_ptr<const Common::VariableIsSData> staticData,
                               IFatAlgorithmContextProvider& contextProvider) {
  BindContext(contextProvider);
  // Looked up once and kept, unlike the runes above, which are fetched again on each evaluation.
  mVariables = Context() != nullptr ? Context()->Variables() : nullptr;
  mStaticData = std::move(staticData);
}

bool VariableIs::Evaluate() {
  if (!mStaticData) return false;
  // Without a variable store the comparison still runs, with 0 as the value, so the answer can be
  // true.
  int32_t value = 0;
  if (mVariables != nullptr) mVariables->GetValue(mStaticData->VariableId, value);
  // Both sides pass through float, which holds whole numbers exactly up to 16777216.
  return Common::CompareValuesHelper::CompareValues(mStaticData->Operation, static_cast<float>(value),
                                                    static_cast<float>(mStaticData->Value));
}

void VariableIs::Collect() {
  mVariables = nullptr;
  mStaticData.reset();
  BasePredicate::Collect();
}

void FormulaPredicate::InitConstruct(std::shared_ptr<const Common::FormulaPredicateSData> staticData,
                                     IFatAlgorithmContextProvider& contextProvider) {
  BindContext(contextProvider);
  // Just the provider id and the calculator are kept, so the static data need not outlive this
  // call. Without data or context the calculator stays null and Evaluate answers false.
  if (!staticData || Context() == nullptr) return;
  mUnitProviderId = staticData->UnitProviderId;
  mExpression = ExpressionCalculator::Create(*Context(), staticData->FormulaId);
}

bool FormulaPredicate::Evaluate() {
  IUnitImpl* target = nullptr;
  if (mExpression == nullptr || Context() == nullptr) return false;
  if (!ExpressionCalculator::GetTarget(*Context(), mUnitProviderId, target)) return false;
  bool result = false;
  // Two answers come back: the return value tells whether the formula could be computed, and
  // result holds what it yielded. Only the first being false is reported; a formula that computes
  // to false is an ordinary answer.
  if (!mExpression->Evaluate(target, result)) {
    Fail("Failed formula evaluation");
    return false;
  }
  return result;
}

void FormulaPredicate::Collect() {
  // The calculator is this predicate's to release; the field is cleared first, as with the
  // operands above.
  if (mExpression != nullptr) {
    ExpressionCalculator* calculator = mExpression;
    mExpression = nullptr;
    calculator->Release();
  }
  mUnitProviderId = -1;
  BasePredicate::Collect();
}

}  // namespace Shared::Battle::Trusted::Predicates
