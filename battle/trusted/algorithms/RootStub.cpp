/*
 * Makes a root that can answer for an algorithm chain after the source cast is gone. MakeRootStub
 * takes a pooled context, which copies the source, allocates its stub and offers that stub to the
 * world. Init copies what the source answers into the stub's own wrappers and sets, so the source
 * must still be intact during the call. Update ends the stub when it has no children left, and
 * Collect empties it for reuse by the pool.
 */
#include "battle/trusted/algorithms/RootStub.h"

#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

IFatAlgorithmContextProvider* FatAlgorithmContext::MakeRootStub(FatAlgorithmContext& sourceContext) {
  RootStubContext* context = Shared::ObjectPool<RootStubContext>::Allocate();
  // The context is not released on failure, since by then its stub owns it and both go together.
  if (!context->InitConstruct(sourceContext)) return nullptr;
  return context;
}

bool RootStubContext::InitConstruct(FatAlgorithmContext& from) {
  InitConstructFrom(from);
  RootStub* stub = Shared::ObjectPool<RootStub>::Allocate();
  // The stub owns this context from here on.
  stub->Init(*this, from);
  IServerWorld* world = World();
  if (world == nullptr) {
    stub->Release();
    return false;
  }
  return world->AddRootStub(stub);
}

void RootStub::Init(FatAlgorithmContext& context, FatAlgorithmContext& from) {
  FatAlgorithm::Construct(context);
  mAbilityId = from.AbilityId();
  mSlotLevel = from.SlotLevel();
  IUnitProviderDData* caster = from.Caster();
  mCaster = UnitProviderWrapper::Create(caster != nullptr ? caster->Unit() : nullptr);
  mPrimalTarget = UniversalTargetProviderWrapper::Create();
  if (IUniversalTargetProvider* target = from.PrimalTarget()) mPrimalTarget->SetTarget(target->Target());
  mCastAnchor = UniversalTargetProviderWrapper::Create();
  if (IUniversalTargetProvider* anchor = from.CastAnchor()) mCastAnchor->SetTarget(anchor->Target());
  IUnitProviderWrapper* functionTarget = from.FunctionContextTarget();
  mFunctionContextTarget = UnitProviderWrapper::Create(functionTarget != nullptr ? functionTarget->GetUnit() : nullptr);
  // Cloned into sets the stub holds itself, so they do not depend on the source's life; a set the
  // source lacks leaves the stub's one empty.
  if (ITrustedVariablesSet* variables = from.Variables()) variables->Clone(mVariableSet);
  if (ITrustedConstantsSet* constants = from.Constants()) constants->Clone(mConstantsSet);
  if (ITrustedFunctionParamsSet* params = from.FunctionParams()) params->Clone(mFunctionParamsSet);
  if (ITrustedFunctionSet* functions = from.Functions()) functions->Clone(mFunctionSet);
  mIsAttack = from.IsAttack();
  mSlotType = from.SlotType();
  mSlotTypeId = from.SlotTypeId();
  FatAlgorithmContext* sourceRoot = from.GetRootContext();
  FatAlgorithm* sourceOwner = sourceRoot != nullptr ? sourceRoot->GetOwner() : nullptr;
  if (sourceOwner != nullptr) {
    SetNameId(sourceOwner->NameId());
    GetLifeTimeProvider()->SetStart(sourceOwner->StartTime());
  }
  // Has to follow the cloning of the functions above, because an empty set leaves the function
  // context without its set-up.
  if (!mFunctionSet.IsEmpty()) mFunctionContext.InitConstruct(context);
}

const Battle::IActiveRunes* RootStub::Runes() const {
  IUnitImpl* caster = mCaster != nullptr ? mCaster->Unit() : nullptr;
  return caster != nullptr ? caster->ActiveRunes() : nullptr;
}

void RootStub::Update() {
  // No Finish of its own: the stub only outlives its children.
  if (ChieldsCount() == 0) MakeDead();
}

void RootStub::Terminate() { TerminateChieldren(); }

void RootStub::Collect() {
  mFunctionContext.Clear();
  FatAlgorithm::Collect();
  mAbilityId = 0;
  mSlotLevel = 0;
  // The loop walks the members' addresses so that each is nulled after its release; CasterId and
  // Runes test mCaster for null.
  for (UnitProviderWrapper** wrapper : {&mCaster, &mFunctionContextTarget}) {
    if (*wrapper != nullptr) (*wrapper)->Release();
    *wrapper = nullptr;
  }
  for (UniversalTargetProviderWrapper** wrapper : {&mPrimalTarget, &mCastAnchor}) {
    if (*wrapper != nullptr) (*wrapper)->Release();
    *wrapper = nullptr;
  }
  mVariableSet.Clear();
  mConstantsSet.Clear();
  mFunctionParamsSet.Clear();
  mFunctionSet.Clear();
  mIsAttack = false;
  mSlotType = Common::AbilitySlotType::Invalid;
  mSlotTypeId = Common::AbilitySlotId::Invalid;
}

}  // namespace Shared::Battle::Trusted
