#pragma once

// The context of a fat algorithm: the chain parallel to the algorithm tree
// (an ability's context is the root, each node created under it gets a
// child), the world, the cause and the world-owner flag, and the indexed
// providers of dynamic data that static data names by index. Indices come
// in three phases: the parent-context sources, what the owner registers
// during its construction, then the current-context sources; a failed
// append still takes its index, so later indices never shift.
//
// Every context also answers the root properties of the chain (ability id,
// caster, primal target, the formula sets, slot), forwarded to the owner
// of the root context through IRoot.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/DynamicDataRegistration.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/entities/IServerWorld.h"

namespace Shared::Battle {
class IActiveRunes;
}

namespace Shared::Battle::Trusted {

using Common::AlgorithmID;
using Common::FatAlgorithmContextSData;

class FatAlgorithm;
class ITrustedVariablesSet;
class ITrustedConstantsSet;
class ITrustedFunctionParamsSet;
class ITrustedFunctionSet;
class IAbilityFunctionContext;

// What the root of an algorithm tree (an ability or a root stub) answers
// for every node under it.
class IRoot {
 public:
  virtual ~IRoot() = default;
  virtual int32_t AbilityId() const = 0;
  virtual int32_t SlotLevel() const = 0;
  virtual bool IsAttack() const = 0;
  virtual IUnitProviderDData* Caster() = 0;
  virtual IUniversalTargetProvider* PrimalTarget() = 0;
  virtual IUniversalTargetProvider* CastAnchor() = 0;
  virtual IUnitProviderWrapper* FunctionContextTarget() = 0;
  virtual ITrustedVariablesSet* Variables() = 0;
  virtual ITrustedConstantsSet* Constants() = 0;
  virtual ITrustedFunctionParamsSet* FunctionParams() = 0;
  virtual ITrustedFunctionSet* Functions() = 0;
  virtual IAbilityFunctionContext* FunctionContext() = 0;
  // The caster's runes (read through the caster, so never a gone unit's).
  virtual const Battle::IActiveRunes* Runes() const = 0;
  virtual Common::AbilitySlotType SlotType() const = 0;
  virtual Common::AbilitySlotId SlotTypeId() const = 0;
  virtual void Terminate() = 0;
};

class FatAlgorithmContext : public Algorithm,
                            public IFatAlgorithmContextProvider,
                            public Common::IDDataRegistrator,
                            public IDynamicData,
                            public IRoot {
 public:
  using SData = std::shared_ptr<const FatAlgorithmContextSData>;

  // The dynamic data given to the factory for a root context: no parent.
  class RootContextDataSource final : public IFatAlgorithmContextProvider, public IDynamicData {
   public:
    static RootContextDataSource& Instance();
    FatAlgorithmContext* DDataContext() override { return nullptr; }
    IDynamicData* Clone() override { return nullptr; }
    void AddRef() override {}
    void Release() override {}
  };

  // A root context built from the record by the world's factory, with the
  // world, cause and world-owner flag set; null when the record's kind is
  // no context.
  static FatAlgorithmContext* CreateRootContext(CausePtr cause, bool isWorldOwnerInitiated,
                                                AlgorithmID abilityContexId, IServerWorld& world);

  // A root stub copied from the source context, in the world's list: the
  // provider to build under; null when the world took no stub.
  static IFatAlgorithmContextProvider* MakeRootStub(FatAlgorithmContext& sourceContext);

  // Construction by the factory: `dynamicData`'s context is the parent.
  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& dynamicData);
  // Construction as a copy of another context (root stubs).
  void InitConstructFrom(FatAlgorithmContext& from);

  void SetOwner(FatAlgorithm* owner);
  FatAlgorithm* GetOwner() const { return mOwner; }
  FatAlgorithmContext* Parent() const { return mParentContext; }
  FatAlgorithmContext* Root() const { return mCachedRootContext; }
  FatAlgorithmContext* GetRootContext();
  IServerWorld* World() const { return mWorld; }
  void SetWorld(IServerWorld* world) { mWorld = world; }
  const CausePtr& Cause() const { return mCause; }
  void SetCause(CausePtr cause) { mCause = std::move(cause); }
  bool IsWorldOwnerInitiated() const { return mIsWorldOwnerInitiated; }
  void SetWorldOwnerInitiated(bool value) { mIsWorldOwnerInitiated = value; }
  void SetForceCloneDataSources() { mForceCloneDataSources = true; }
  bool IsForceCloneDataSources() const { return mForceCloneDataSources; }
  IRoot* CachedRoot() const { return mCachedIRoot; }
  int32_t DDataCount() const { return static_cast<int32_t>(mDynamicDataProviders.size()); }

  // Runs once, in subscription order, when the context goes back to its pool.
  void SubscribeBeforeCollect(std::function<void()> callback) { mBeforeCollect.push_back(std::move(callback)); }

  // The provider at `id` as a T, or null with the assertions of a bad index
  // or a wrong type.
  template <class T>
  T* GetDData(int32_t id) {
    IDynamicData* entry = id >= 0 && id < DDataCount() ? mDynamicDataProviders[static_cast<size_t>(id)] : nullptr;
    if (entry != nullptr) {
      if (T* typed = dynamic_cast<T*>(entry)) return typed;
    }
    ReportMissingDData(id, TypeName<T>());
    return nullptr;
  }

  // Appends with an added reference; false (and a null entry) for null.
  bool AppendDData(IDynamicData* dData) { return AppendInternal(dData, false); }
  // Builds the data source in this context, appends what it offers (a clone
  // when asked) and releases the source.
  bool AppendDataSource(AlgorithmID provider, bool needClone);
  void LoadExtDDataProvidersFromSDataLokingToParentContext();
  void LoadExtDDataProvidersFromSDataLokingToCurrentContext();
  // The owner adopts a fat algorithm built in this context (not itself).
  void Registrate(FatAlgorithm* algorithm);
  // Restarts every provider that is a time line.
  void ResetDDataStartTime(Time time);

  // IFatAlgorithmContextProvider, IDynamicData
  FatAlgorithmContext* DDataContext() override { return this; }
  IDynamicData* Clone() override;
  void AddRef() override { Algorithm::AddRef(); }
  void Release() override { Algorithm::Release(); }

  // IDDataRegistrator: a run-time context, never an editor.
  bool IsEditor() const override { return false; }
  void AppendData(const std::type_info& type, void* dData) override;
  void AppendInfo(std::unique_ptr<Common::DynamicDataInfo> info) override { (void)info; }
  void SetDDataRestriction(const std::string& guid, int32_t restrictions) override {
    (void)guid;
    (void)restrictions;
  }

  // IRoot, forwarded to the root's owner.
  int32_t AbilityId() const override { return mCachedIRoot != nullptr ? mCachedIRoot->AbilityId() : -1; }
  int32_t SlotLevel() const override { return mCachedIRoot != nullptr ? mCachedIRoot->SlotLevel() : 0; }
  bool IsAttack() const override { return mCachedIRoot != nullptr && mCachedIRoot->IsAttack(); }
  IUnitProviderDData* Caster() override { return mCachedIRoot != nullptr ? mCachedIRoot->Caster() : nullptr; }
  IUniversalTargetProvider* PrimalTarget() override {
    return mCachedIRoot != nullptr ? mCachedIRoot->PrimalTarget() : nullptr;
  }
  IUniversalTargetProvider* CastAnchor() override {
    return mCachedIRoot != nullptr ? mCachedIRoot->CastAnchor() : nullptr;
  }
  IUnitProviderWrapper* FunctionContextTarget() override {
    return mCachedIRoot != nullptr ? mCachedIRoot->FunctionContextTarget() : nullptr;
  }
  ITrustedVariablesSet* Variables() override { return mCachedIRoot != nullptr ? mCachedIRoot->Variables() : nullptr; }
  ITrustedConstantsSet* Constants() override { return mCachedIRoot != nullptr ? mCachedIRoot->Constants() : nullptr; }
  ITrustedFunctionParamsSet* FunctionParams() override {
    return mCachedIRoot != nullptr ? mCachedIRoot->FunctionParams() : nullptr;
  }
  ITrustedFunctionSet* Functions() override { return mCachedIRoot != nullptr ? mCachedIRoot->Functions() : nullptr; }
  IAbilityFunctionContext* FunctionContext() override {
    return mCachedIRoot != nullptr ? mCachedIRoot->FunctionContext() : nullptr;
  }
  const Battle::IActiveRunes* Runes() const override {
    return mCachedIRoot != nullptr ? mCachedIRoot->Runes() : nullptr;
  }
  Common::AbilitySlotType SlotType() const override {
    return mCachedIRoot != nullptr ? mCachedIRoot->SlotType() : Common::AbilitySlotType::Invalid;
  }
  Common::AbilitySlotId SlotTypeId() const override {
    return mCachedIRoot != nullptr ? mCachedIRoot->SlotTypeId() : Common::AbilitySlotId::Invalid;
  }
  // Terminates the owner of the root context: any node can end its tree.
  void Terminate() override;

 protected:
  void Collect() override;

 private:
  bool AppendInternal(IDynamicData* dData, bool clone);
  void CacheRoot();
  void ReportMissingDData(int32_t id, const std::string& typeName) const;
  std::string OwnerTypeName() const;

  SData mStaticData;
  FatAlgorithmContext* mParentContext = nullptr;
  FatAlgorithm* mOwner = nullptr;
  FatAlgorithmContext* mCachedRootContext = nullptr;
  IRoot* mCachedIRoot = nullptr;
  IServerWorld* mWorld = nullptr;
  bool mForceCloneDataSources = false;
  CausePtr mCause;
  bool mIsWorldOwnerInitiated = false;
  std::vector<std::function<void()>> mBeforeCollect;
  std::vector<IDynamicData*> mDynamicDataProviders;
};

}  // namespace Shared::Battle::Trusted
