#pragma once

// The presentation an ability, status or dispatch puts into the battle:
// effects on units (particles, materials, status icons, camera effects,
// button locks) made as visual objects once an action's offset has passed
// since its macro-action started. The macro-action is the actions'
// controller: it says when the offsets count from, the unit the effects go
// on, how many there should be and until when they live.
//
// A resource action decides once, when it is built, whether it is active
// (its enabled rune value and its predicate); an inactive one never runs.
// The controller keeps its unit by id, so an owner that left the world
// gets no effects instead of a freed pointer.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/sync/CauseHistory.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/VisualObject.h"

namespace Shared::Battle::Trusted::Actions {

class IResourceActionController {
 public:
  virtual ~IResourceActionController() = default;
  virtual bool CanCreate(DeltaTime createOffset) = 0;
};

class IUnitResourceController : public virtual IResourceActionController {
 public:
  virtual IUnitImpl* Unit() = 0;
  virtual int32_t ResourceCount() const = 0;
  virtual int32_t ResourceLimitCount() const = 0;
  virtual Time TimeToLive() const = 0;
};

class ResourceAction : public Action {
 public:
  void InitConstruct(const Common::ResourceActionSData* staticData, IFatAlgorithmContextProvider& contextProvider,
                     IResourceActionController* controller);
  bool Invoke() override;

  template <class T>
  T* Controller() const {
    return dynamic_cast<T*>(mController);
  }
  IUnitImpl* Caster() const;
  int32_t AbilityId() const;
  Common::ResourceID EffectId() const { return mEffectId; }
  bool IsActive() const { return mIsActive; }

 protected:
  virtual bool NeedCreate() = 0;
  virtual bool CreateResource() = 0;
  virtual void InvokeUpdate() {}
  virtual void UpdateState() {}
  void Collect() override;

  friend class UnitResourceMacroaction;

 private:
  IResourceActionController* mController = nullptr;
  Common::ResourceID mEffectId = Common::ResourceID::Invalid;
  bool mIsEnabled = false;
  DeltaTime mOffset;
  bool mIsActive = false;
};

class UnitResourceAction : public ResourceAction {
 public:
  void InitConstruct(std::shared_ptr<const Common::LifetimeControlledResourceActionSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider, IUnitResourceController* controller);
  virtual void Clear(bool restart) { (void)restart; }
  IUnitResourceController* UnitController() const { return mUnitController; }
  DeltaTime LifeTime() const { return mLifeTime; }
  bool LifeByParent() const { return mLifeByParent; }

 protected:
  void Collect() override;
  // Asks the world for one object of kind T on the controller's unit.
  template <class T>
  T* Create(const std::function<void(T*)>& lateConstruct);

 private:
  std::shared_ptr<const Common::LifetimeControlledResourceActionSData> mRecord;
  IUnitResourceController* mUnitController = nullptr;
  DeltaTime mLifeTime;
  bool mLifeByParent = false;
};

// One visual object of kind TVisObj, made once.
template <class TVisObj>
class SimpleUnitResourceAction : public UnitResourceAction {
 public:
  void Clear(bool restart) override {
    ReleaseCreated(true, restart);
    if (restart) mWasCreated = false;
  }
  TVisObj* Effect() const { return mEffect; }

 protected:
  // Before the world adds the object to the unit.
  virtual void LateConstruct(TVisObj* effect) { (void)effect; }
  bool NeedCreate() override { return !mWasCreated; }
  bool CreateResource() override {
    mEffect = Create<TVisObj>([this](TVisObj* effect) { LateConstruct(effect); });
    // A refused creation is not tried again.
    mWasCreated = true;
    return true;
  }
  void InvokeUpdate() override {
    if (mEffect != nullptr && mEffect->IsDestroyed()) ReleaseCreated(false, true);
  }
  void ReleaseCreated(bool needSetDestroy, bool includeSelfControlled) {
    TVisObj* effect = mEffect;
    mEffect = nullptr;
    VisualObject::Release(effect, needSetDestroy, includeSelfControlled);
  }
  void Collect() override {
    UnitResourceAction::Collect();
    mWasCreated = false;
    ReleaseCreated(false, false);
  }

  TVisObj* mEffect = nullptr;
  bool mWasCreated = false;
};

// Kind 23.
class MaterialResourceAction final : public SimpleUnitResourceAction<MaterialObject> {};
// Kind 20.
class CameraEffectAction final : public SimpleUnitResourceAction<CameraObject> {};
// Kind 19.
class ButtonsLockEffectAction final : public SimpleUnitResourceAction<ButtonsLockObject> {};

// Kind 24: a status icon with the status's time to live and stacks.
class StatusResourceAction final : public SimpleUnitResourceAction<StatusObject> {
 protected:
  void LateConstruct(StatusObject* effect) override;
  void UpdateState() override;
};

// Kind 22: effects, one or one per unit of the controller's count.
class FxResourceAction final : public UnitResourceAction {
 public:
  void InitConstruct(std::shared_ptr<const Common::FxActionSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider, IUnitResourceController* controller);
  void Clear(bool restart) override;
  int32_t EffectsCount() const { return static_cast<int32_t>(mResources.size()); }
  FxObject* EffectAt(int32_t index) const { return mResources[static_cast<size_t>(index)]; }

 protected:
  bool NeedCreate() override;
  bool CreateResource() override;
  void InvokeUpdate() override { Actualize(); }
  void Collect() override;

 private:
  void CreateFx();
  void Actualize();

  bool mCreateByParentCount = false;
  std::vector<FxObject*> mResources;
  int32_t mLastCreationCount = 0;
};

class IDispatchResourceActionController : public virtual IResourceActionController {
 public:
  virtual ITrajectory* Trajectory() = 0;
  virtual bool IsMutableTrajectory() const = 0;
};

// The world's dispatch objects as dispatch resources make and remove them;
// the trusted world implements it. The synced calls go through the world's
// dispatch builder wrapper (recorded for the peers of a relay battle); the
// others act on this world only.
class IDispatchResourceWorld {
 public:
  virtual ~IDispatchResourceWorld() = default;
  virtual IDispatchImpl* CreateDispatchObject(EntityId dispatchId, EntityId casterId, Common::ResourceID effectId,
                                              ITrajectory* trajectory, bool isMutableTrajectory) = 0;
  virtual IDispatchImpl* BuildSyncedDispatchObject(const CausePtr& cause, EntityId dispatchId, EntityId casterId,
                                                   PlayerRole casterRole, Common::ResourceID effectId,
                                                   ITrajectory* trajectory, bool isMutableTrajectory) = 0;
  virtual void MarkSyncedDispatchForDestroy(const CausePtr& cause, EntityId dispatchId) = 0;
  virtual void MarkDispatchForDestroy(const CausePtr& cause, EntityId dispatchId) = 0;
  // The causes under which dispatches were made, by dispatch id.
  virtual Common::CauseHistory<EntityId>& DispatchCreateCauseHistory() = 0;
};

// Kind 21: the dispatch object that shows a target dispatch, made once.
class DispatchResourceAction final : public ResourceAction {
 public:
  void InitConstruct(std::shared_ptr<const Common::ResourceActionSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider, IDispatchResourceActionController* controller);
  // Removes the dispatch object it made; it is not made again.
  void Clear();
  EntityId DispatchId() const { return mDispatchId; }

 protected:
  bool NeedCreate() override { return !mWasCreated; }
  bool CreateResource() override;
  void Collect() override;

 private:
  std::shared_ptr<const Common::ResourceActionSData> mRecord;
  IDispatchResourceActionController* mDispatchController = nullptr;
  EntityId mDispatchId = EntityId::Invalid;
  CausePtr mDispatchCause;
  bool mIsDispatchSync = false;
  bool mWasCreated = false;
  FatAlgorithmContext* mContext = nullptr;
};

// The controller of a set of resource actions: offsets count from its start.
template <class TAction>
class ResourceMacroaction : public ActionSet<TAction>, public virtual IResourceActionController {
 public:
  void InitConstruct(std::shared_ptr<const Common::ActionSetSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    mRecord = std::move(staticData);
    ActionSet<TAction>::InitConstruct(mRecord.get(), contextProvider);
    FatAlgorithmContext* context = contextProvider.DDataContext();
    mWorld = context != nullptr ? context->World() : nullptr;
    SetupStartTime();
  }
  void SetupStartTime() { mStartTime = mWorld != nullptr ? mWorld->TickStart() : Time::Zero(); }
  bool CanCreate(DeltaTime createOffset) override {
    return mWorld != nullptr && mWorld->TickStart() - mStartTime >= GetOffset(createOffset);
  }
  virtual DeltaTime GetOffset(DeltaTime offset) const { return offset; }
  Time StartTime() const { return mStartTime; }

 protected:
  void Collect() override {
    ActionSet<TAction>::Collect();
    mRecord.reset();
    mWorld = nullptr;
    mStartTime = Time::Zero();
  }

  IServerWorld* mWorld = nullptr;
  Time mStartTime;

 private:
  std::shared_ptr<const Common::ActionSetSData> mRecord;
};

// Kind 26: the effects of an ability on its caster or of a status on its target.
class UnitResourceMacroaction final : public ResourceMacroaction<UnitResourceAction>, public IUnitResourceController {
 public:
  UnitResourceAction* CreateAction(AlgorithmID actionId) override;
  void LateConstruct(IUnitImpl* unit, int32_t limitCount, Time timeToLive);
  // Offsets are divided by the speed (attack speed) unless it is exactly 1.
  void SetSpeedUp(float speed);
  // Between 1 and the limit; a change marks an update.
  void SetResourceCount(int32_t count);
  void SetTimeToLive(Time timeToLive);
  void InvokeActions() override;
  void Clear(bool restart);
  DeltaTime GetOffset(DeltaTime offset) const override;

  IUnitImpl* Unit() override;
  int32_t ResourceCount() const override { return mResourceCount; }
  int32_t ResourceLimitCount() const override { return mResourceLimitCount; }
  Time TimeToLive() const override { return mTimeToLive; }
  bool CanCreate(DeltaTime createOffset) override { return ResourceMacroaction::CanCreate(createOffset); }

 protected:
  void Collect() override;

 private:
  EntityId mUnitId = EntityId::Invalid;
  float mSpeedUp = 1.0f;
  bool mSpeedUpOffset = false;
  Time mTimeToLive;
  int32_t mResourceCount = 1;
  int32_t mResourceLimitCount = 1;
  bool mNeedUpdateExistance = false;
};

// Kind 25: the dispatch objects of a target dispatch along its trajectory.
class DispatchResourceMacroaction final : public ResourceMacroaction<DispatchResourceAction>,
                                          public IDispatchResourceActionController {
 public:
  DispatchResourceAction* CreateAction(AlgorithmID actionId) override;
  // Keeps the trajectory with a reference of its own.
  void LateConstruct(ITrajectory* trajectory, bool isMutableTrajectory);
  void Clear();

  ITrajectory* Trajectory() override { return mTrajectory; }
  bool IsMutableTrajectory() const override { return mIsMutableTrajectory; }
  bool CanCreate(DeltaTime createOffset) override { return ResourceMacroaction::CanCreate(createOffset); }

 protected:
  void Collect() override;

 private:
  ITrajectory* mTrajectory = nullptr;
  bool mIsMutableTrajectory = false;
};

// The factory rows of the resource kinds.
void RegisterResourceActionKinds();

}  // namespace Shared::Battle::Trusted::Actions
