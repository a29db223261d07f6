/*
 * Declares pooled counters, a component that owns a set of them by type, and a component that
 * follows the experience counter to keep a level and its progress. The components meet in
 * SetResources, where the progress component finds the experience counter by interface and
 * subscribes to it. Listeners can attach at three points: a single counter, the whole set, or the
 * level. Separate read-only interfaces for resources and progress expose the values without the
 * setters.
 */
#pragma once

// A hero's experience and gold (named counters with bounds) and a unit's
// life generation and level, derived for heroes from experience through the
// mission's hero progress table. Every unit has both components; only heroes
// get counters and progression.

#include <cstdint>
#include <vector>

#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/units/IUnit.h"
#include "core/LocalEvent.h"
#include "core/pools/Collectable.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle {

// What a holder may do with a counter without knowing its class: read it, cap it and listen to it.
// Setting the value is left to UnitResource.
class IUnitResource {
 public:
  using ValueEvent = LocalEvent<int32_t>;

  virtual ~IUnitResource() = default;
  virtual Common::UnitResourcesType ResourcesType() const = 0;
  virtual int32_t Value() const = 0;
  virtual void SetMaxValueLimit(int32_t value) = 0;
  // The returned subscription is the only handle for removal, so a subscriber with a shorter life
  // than the counter must keep it.
  virtual ValueEvent::Subscription SubscribeValueChanged(ValueEvent::Handler handler) = 0;
  virtual bool UnsubscribeValueChanged(ValueEvent::Subscription subscription) = 0;
};

class IUnitResources {
 public:
  virtual ~IUnitResources() = default;
  // 0 when the unit has no such counter.
  virtual int32_t GetResourceValue(Common::UnitResourcesType resType) const = 0;
};

// Read-only view of the progression values. For units without progression, the experience,
// threshold and progress values stay at 0.
class IUnitProgress {
 public:
  virtual ~IUnitProgress() = default;
  virtual int16_t Generation() const = 0;
  virtual int32_t Level() const = 0;
  virtual int32_t Experience() const = 0;
  virtual float Progress() const = 0;
  virtual float EquipProgress() const = 0;
  virtual int32_t LevelStartExperience() const = 0;
  virtual int32_t NextLevelExperience() const = 0;
  virtual int32_t MaxLevel() const = 0;
  virtual float MaxProgress() const = 0;
  virtual float MaxEquipProgress() const = 0;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class IHeroProgress;

// Inherits the interface virtually so that a concrete counter, which also gets it through its
// marker interface, has one shared base, and the accessors defined here satisfy both paths.
class UnitResource : public Shared::Collectable, public virtual Battle::IUnitResource {
 public:
  int32_t Value() const override { return mValue; }
  // Clamped into the bounds; a changed value raises ValueChanged.
  void SetValue(int32_t value);
  void SetMaxValueLimit(int32_t value) override;
  // The mirror of SetMaxValueLimit: a minimum above the maximum is ignored, and a current value
  // below the new minimum is raised to it.
  void SetMinValueLimit(int32_t value);
  int32_t MaxValue() const { return mMaxValue; }
  int32_t MinValue() const { return mMinValue; }
  ValueEvent::Subscription SubscribeValueChanged(ValueEvent::Handler handler) override {
    return ValueChanged.Add(std::move(handler));
  }
  bool UnsubscribeValueChanged(ValueEvent::Subscription subscription) override {
    return ValueChanged.Remove(subscription);
  }
  ComponentEvents::UnitResourceChangeEvent ToChangeEvent() const;

  // Handlers receive the value after clamping. They run inside SetValue, after the store, so
  // reading Value() from a handler gives the new number.
  ValueEvent ValueChanged;

 protected:
  UnitResource() = default;
  void Collect() override;

 private:
  int32_t mValue = 0;
  // The largest int32_t, so a counter has no effective upper bound until a limit is set.
  int32_t mMaxValue = 2147483647;
  int32_t mMinValue = 0;
};

// Empty marker interfaces: they let GetResource<T> find a counter by its role, without naming the
// concrete class.
class IExperienceResource : public virtual Battle::IUnitResource {};
class IGoldResource : public virtual Battle::IUnitResource {};

class ExperienceResource final : public UnitResource, public IExperienceResource {
 public:
  static ExperienceResource* Construct() { return Shared::ObjectPool<ExperienceResource>::Allocate(); }
  // This type is the counter's key in the component and its identity in events and in the stream.
  UnitResourcesType ResourcesType() const override { return UnitResourcesType::Experience; }
};

class GoldResource final : public UnitResource, public IGoldResource {
 public:
  static GoldResource* Construct() { return Shared::ObjectPool<GoldResource>::Allocate(); }
  UnitResourcesType ResourcesType() const override { return UnitResourcesType::Gold; }
};

class IUnitResourcesComponent {
 public:
  using ResourcesEvent = LocalEvent<UnitResourcesType, int32_t>;

  virtual ~IUnitResourcesComponent() = default;
  virtual UnitResource* GetResource(UnitResourcesType resType) const = 0;
  virtual ResourcesEvent::Subscription SubscribeResourcesChanged(ResourcesEvent::Handler handler) = 0;
  virtual bool UnsubscribeResourcesChanged(ResourcesEvent::Subscription subscription) = 0;
};

// Owns the appended counters until DeInit releases them, so pointers returned by AppendResource
// and GetResource must not be used after that.
class UnitResourcesComponent final : public EventBasedChangeableComponent<IUnitResourcesComponent, IUnitData>,
                                     public Battle::IUnitResources {
 public:
  UnitResourcesComponent() = default;
  static UnitResourcesComponent* Construct(IUnitData* owner);

  // Takes the resource over; a second one of a type raises
  // Shared::ArgumentException.
  template <class TRes>
  TRes* AppendResource(TRes* res) {
    // The check for null and duplicates runs first, so the pointer is returned only if the counter
    // was really added.
    AppendResourceInternal(res);
    return res;
  }
  // The first resource, in insertion order, that is a T.
  template <class T>
  T* GetResource() const {
    for (UnitResource* res : mResources) {
      // A dynamic_cast is needed because T may be a marker interface such as IExperienceResource,
      // which UnitResource itself does not derive from.
      if (T* typed = dynamic_cast<T*>(res)) return typed;
    }
    return nullptr;
  }
  UnitResource* GetResource(UnitResourcesType resType) const override;
  int32_t GetResourceValue(UnitResourcesType resType) const override;
  // The resource's value afterwards (0 without the resource); a change
  // sends the UnitResource event (master) and raises ResourcesChanged.
  int32_t SetResourceValue(UnitResourcesType resType, int32_t value, bool append);
  int32_t ResourcesCount() const { return int32_t(mResources.size()); }
  ResourcesEvent::Subscription SubscribeResourcesChanged(ResourcesEvent::Handler handler) override {
    return ResourcesChanged.Add(std::move(handler));
  }
  bool UnsubscribeResourcesChanged(ResourcesEvent::Subscription subscription) override {
    return ResourcesChanged.Remove(subscription);
  }

  // Raised with the type and the new value. A counter changed directly through its own SetValue
  // does not reach these listeners, so changes that others must see go through SetResourceValue.
  ResourcesEvent ResourcesChanged;

  // The count (Int32), then type (byte) and value (Int32) per resource;
  // reading skips types the unit lacks.
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  void AppendResourceInternal(UnitResource* res);

  // Searched linearly and kept in insertion order, which is also the order in which counters are
  // written.
  std::vector<UnitResource*> mResources;
};

class IUnitProgressComponent {
 public:
  using ProgressEvent = LocalEvent<int32_t>;

  virtual ~IUnitProgressComponent() = default;
  virtual ProgressEvent::Subscription SubscribeProgressChanged(ProgressEvent::Handler handler) = 0;
  virtual bool UnsubscribeProgressChanged(ProgressEvent::Subscription subscription) = 0;
};

// The level has several sources: experience through the table for heroes, SetLevel, a received
// event or a full read. Only a level found through the table raises ProgressChanged; SetLevel
// sends an event instead.
class UnitProgressComponent final : public EventBasedChangeableComponent<IUnitProgressComponent, IUnitData>,
                                    public Battle::IUnitProgress {
 public:
  UnitProgressComponent() = default;
  static UnitProgressComponent* Construct(IUnitData* owner, const Battle::IWorld& world);
  void Init(IUnitData* owner, const Battle::IWorld& world);
  // Heroes: follows the experience counter (capped at the table's maximum).
  void SetResources(UnitResourcesComponent& resources);

  int16_t Generation() const override { return mGeneration; }
  int32_t Level() const override { return mLevel; }
  int32_t Experience() const override { return mExperience; }
  float Progress() const override { return mProgress; }
  float EquipProgress() const override { return mEquipProgress; }
  int32_t LevelStartExperience() const override { return mLevelStartExperience; }
  int32_t NextLevelExperience() const override { return mNextLevelExperience; }
  int32_t MaxLevel() const override { return mMaxLevel; }
  float MaxProgress() const override { return mMaxProgress; }
  float MaxEquipProgress() const override { return mMaxEquipProgress; }
  bool UseProgression() const { return mUseProgression; }

  // A change sends UnitGeneration or UnitLevel.
  void SetGeneration(int16_t generation);
  void SetLevel(int32_t level);

  ProgressEvent::Subscription SubscribeProgressChanged(ProgressEvent::Handler handler) override {
    return ProgressChanged.Add(std::move(handler));
  }
  bool UnsubscribeProgressChanged(ProgressEvent::Subscription subscription) override {
    return ProgressChanged.Remove(subscription);
  }
  // Carries the new level, and is raised after mLevel and the experience thresholds have been
  // updated.
  ProgressEvent ProgressChanged;

  // Generation (Int16), then level (Int32).
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  // Handler for the experience counter, also called once by SetResources with lockNotify set to
  // take in the starting value.
  void OnExpirienceChangedInternal(int32_t value, bool lockNotify);

  // Not owned; it points into the mission constants, which must outlive its use here. Set only
  // while mUseProgression is true.
  const IHeroProgress* mHeroProgress = nullptr;
  // Borrowed from the resources component. Null for units without progression and for heroes that
  // have no experience counter.
  IExperienceResource* mExpResource = nullptr;
  Battle::IUnitResource::ValueEvent::Subscription mExpSubscription = 0;
  int16_t mGeneration = 0;
  // Last value taken from the counter, kept so that a repeated value is not reported as a change.
  int32_t mExperience = 0;
  int32_t mLevelStartExperience = 0;
  // Threshold for the next table lookup; experience below it leaves the level alone.
  int32_t mNextLevelExperience = 0;
  // 0 only outside the Init to DeInit span; Init starts it at 1.
  int32_t mLevel = 0;
  int32_t mMaxLevel = 0;
  float mProgress = 0.0f;
  float mMaxProgress = 0.0f;
  float mEquipProgress = 0.0f;
  float mMaxEquipProgress = 0.0f;
  bool mUseProgression = false;
};

}  // namespace Shared::Battle::Common
