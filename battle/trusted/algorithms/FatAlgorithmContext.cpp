/*
 * Builds the contexts that run parallel to the algorithm tree and fills their indexed lists of
 * dynamic data. A child context copies world, cause and world-owner flag from its parent, while a
 * root gets them from its creator or from the context it is copied from. Root and IRoot are
 * cached, so root properties are answered without walking the chain. Providers are held by
 * reference count from their append until Collect releases them and empties the context for its
 * pool.
 */
#include "battle/trusted/algorithms/FatAlgorithmContext.h"

#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

FatAlgorithmContext::RootContextDataSource& FatAlgorithmContext::RootContextDataSource::Instance() {
  static RootContextDataSource instance;
  return instance;
}

FatAlgorithmContext* FatAlgorithmContext::CreateRootContext(CausePtr cause, bool isWorldOwnerInitiated,
                                                            AlgorithmID abilityContexId, IServerWorld& world) {
  FatAlgorithmContext* context =
      AlgoFactoryOf(world).Build<FatAlgorithmContext>(abilityContexId, RootContextDataSource::Instance());
  if (context == nullptr) return nullptr;
  context->mWorld = &world;
  context->mCause = std::move(cause);
  context->mIsWorldOwnerInitiated = isWorldOwnerInitiated;
  return context;
}

void FatAlgorithmContext::InitConstruct(SData staticData, IFatAlgorithmContextProvider& dynamicData) {
  mStaticData = std::move(staticData);
  // Null for a root context, whose world, cause and flag are filled in by CreateRootContext after
  // the build.
  mParentContext = dynamicData.DDataContext();
  if (mParentContext != nullptr) {
    mWorld = mParentContext->mWorld;
    mCause = mParentContext->mCause;
    mIsWorldOwnerInitiated = mParentContext->mIsWorldOwnerInitiated;
  }
  CacheRoot();
  // Has to follow the copy of the world, because AppendDataSource builds each source through
  // mWorld's factory.
  LoadExtDDataProvidersFromSDataLokingToParentContext();
}

void FatAlgorithmContext::InitConstructFrom(FatAlgorithmContext& from) {
  CacheRoot();
  mStaticData = from.mStaticData;
  mWorld = from.mWorld;
  mCause = from.mCause;
  mIsWorldOwnerInitiated = from.mIsWorldOwnerInitiated;
  // Null entries go through the append too, so a provider at index 2 stays at index 2 even when
  // index 1 is empty or its clone fails.
  for (size_t i = 0; i < from.mDynamicDataProviders.size(); ++i) {
    if (!AppendInternal(from.mDynamicDataProviders[i], true)) Log::e("Invalid data source at index {0}", i);
  }
}

// A snapshot: a context that cached before its root received an owner keeps a null mCachedIRoot
// until its own SetOwner runs.
void FatAlgorithmContext::CacheRoot() {
  mCachedRootContext = GetRootContext();
  mCachedIRoot = mCachedRootContext != nullptr ? dynamic_cast<IRoot*>(mCachedRootContext->mOwner) : nullptr;
}

FatAlgorithmContext* FatAlgorithmContext::GetRootContext() {
  FatAlgorithmContext* context = this;
  while (context->mParentContext != nullptr) context = context->mParentContext;
  return context;
}

void FatAlgorithmContext::SetOwner(FatAlgorithm* owner) {
  mOwner = owner;
  CacheRoot();
}

void FatAlgorithmContext::LoadExtDDataProvidersFromSDataLokingToParentContext() {
  if (!mStaticData || !mStaticData->ContextDDataProvidersParentContext) return;
  const bool clone = mParentContext != nullptr && mParentContext->IsForceCloneDataSources();
  for (const AlgorithmID& id : *mStaticData->ContextDDataProvidersParentContext) AppendDataSource(id, clone);
}

// Kept apart from InitConstruct because these sources take the last indices: after two
// parent-context sources and one provider registered by the owner, the first one here gets index
// 3.
void FatAlgorithmContext::LoadExtDDataProvidersFromSDataLokingToCurrentContext() {
  if (!mStaticData || !mStaticData->ContextDDataProvidersCurrentContext) return;
  for (const AlgorithmID& id : *mStaticData->ContextDDataProvidersCurrentContext) AppendDataSource(id, false);
}

bool FatAlgorithmContext::AppendDataSource(AlgorithmID provider, bool needClone) {
  DDataSource* source = mWorld != nullptr ? AlgoFactoryOf(*mWorld).Build<DDataSource>(provider, *this) : nullptr;
  const bool ok = AppendInternal(source != nullptr ? source->DData() : nullptr, needClone);
  // Released only after the append, which has by then taken its own reference to the provider or
  // stored a clone.
  if (source != nullptr) source->Release();
  return ok;
}

bool FatAlgorithmContext::AppendInternal(IDynamicData* dData, bool clone) {
  if (dData == nullptr) {
    Log::e("Try uppend null dynamic data.");
    mDynamicDataProviders.push_back(nullptr);
    return false;
  }
  if (clone) {
    IDynamicData* copy = dData->Clone();
    if (copy == nullptr) Log::e("Cloned dynamic data is null.");
    // The clone gets no AddRef, so Clone must hand over a reference, which Collect later releases.
    mDynamicDataProviders.push_back(copy);
    return copy != nullptr;
  }
  dData->AddRef();
  mDynamicDataProviders.push_back(dData);
  return true;
}

void FatAlgorithmContext::AppendData(const std::type_info& type, void* dData) {
  // The engine registers providers as dynamic data (RegisterDData).
  if (type != typeid(IDynamicData)) {
    Log::e("Dynamic data of type {0} can't be registered in a context", Shared::TypeNameOf(type));
    mDynamicDataProviders.push_back(nullptr);
    return;
  }
  // The cast from void* adjusts nothing, so the caller must have passed a pointer that was already
  // an IDynamicData*, not one to the concrete class.
  AppendInternal(static_cast<IDynamicData*>(dData), false);
}

void FatAlgorithmContext::Registrate(FatAlgorithm* algorithm) {
  // The owner may be built in its own context, and the check keeps it from becoming its own child.
  if (algorithm != nullptr && algorithm != mOwner && mOwner != nullptr) mOwner->OnCreateFatChild(algorithm);
}

void FatAlgorithmContext::ResetDDataStartTime(Time time) {
  for (IDynamicData* entry : mDynamicDataProviders) {
    // The cast yields null for empty entries as well as for providers without a time line, so both
    // are skipped.
    if (auto* timeLine = dynamic_cast<ITimeLine*>(entry)) timeLine->ResetStartTime(time);
  }
}

IDynamicData* FatAlgorithmContext::Clone() {
  Log::e("Clone method for Fat Algorithm Context is not implemented, return null");
  return nullptr;
}

void FatAlgorithmContext::Terminate() {
  FatAlgorithmContext* root = mCachedRootContext != nullptr ? mCachedRootContext : GetRootContext();
  if (root->mOwner != nullptr) root->mOwner->Terminate();
}

std::string FatAlgorithmContext::OwnerTypeName() const {
  return mOwner != nullptr ? Shared::DemangledName(typeid(*mOwner)) : std::string("null");
}

void FatAlgorithmContext::ReportMissingDData(int32_t id, const std::string& typeName) const {
  if (id < 0 || id >= DDataCount()) {
    DBG::Diagnostics::Assert(false, "Can't find dynamic data in type {0} at index {1}", OwnerTypeName(), id);
  }
  DBG::Diagnostics::Assert(false, "Can't cast dynamic data in type \"{0}\" name \"{1}\" at index \"{2}\" ddata type \"{3}\"",
                           OwnerTypeName(), mOwner != nullptr ? mOwner->Name() : std::string("null"), id, typeName);
}

void FatAlgorithmContext::Collect() {
  // A callback may subscribe again: only the ones present now run.
  std::vector<std::function<void()>> callbacks;
  callbacks.swap(mBeforeCollect);
  // Runs before any field is reset, so callbacks can still reach the owner, world and providers.
  for (auto& callback : callbacks) callback();
  Algorithm::Collect();
  mCause.reset();
  mIsWorldOwnerInitiated = false;
  mStaticData.reset();
  mParentContext = nullptr;
  mOwner = nullptr;
  mCachedRootContext = nullptr;
  mCachedIRoot = nullptr;
  mWorld = nullptr;
  mForceCloneDataSources = false;
  for (IDynamicData* entry : mDynamicDataProviders) {
    // Gives back the one reference each entry holds; entries left by failed appends are null.
    if (entry != nullptr) entry->Release();
  }
  mDynamicDataProviders.clear();
}

}  // namespace Shared::Battle::Trusted
