/*
 * Implements bounded counters, the component that owns them, and the component that turns
 * experience into a level. A counter change made through SetResourceValue first raises the
 * counter's own ValueChanged, which drives the progress component for heroes, and only then sends
 * the event and raises ResourcesChanged. Setup has an order: the experience counter must be
 * appended before SetResources looks for it. Teardown has one too: the progress component
 * unsubscribes from that counter, so it must be shut down before the counters are released.
 */
#include "battle/common/units/UnitProgressComponents.h"

#include "battle/common/descriptions/HeroProgress.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/entities/IWorld.h"
#include "core/Exceptions.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// Clamping comes before the comparison, so a request beyond a bound the value already sits at
// raises nothing: with maximum 100 and value 100, setting 150 returns silently.
void UnitResource::SetValue(int32_t value) {
  if (value < mMinValue) value = mMinValue;
  if (value > mMaxValue) value = mMaxValue;
  if (value == mValue) return;
  mValue = value;
  ValueChanged.Invoke(value);
}

// A maximum below the minimum is ignored, which keeps mMinValue <= mMaxValue. The limit is stored
// before SetValue so the clamp uses it: value 500 with a new limit of 300 becomes 300 and raises
// ValueChanged.
void UnitResource::SetMaxValueLimit(int32_t value) {
  if (value < mMinValue) return;
  mMaxValue = value;
  if (mValue > value) SetValue(value);
}

void UnitResource::SetMinValueLimit(int32_t value) {
  if (value > mMaxValue) return;
  mMinValue = value;
  if (mValue < value) SetValue(value);
}

ComponentEvents::UnitResourceChangeEvent UnitResource::ToChangeEvent() const {
  ComponentEvents::UnitResourceChangeEvent evt;
  evt.ResourceType = ResourcesType();
  evt.Quantity = mValue;
  return evt;
}

// Restores the freshly built state. Handlers are dropped as well, or the next user of a pooled
// counter would call listeners of the last one.
void UnitResource::Collect() {
  mValue = 0;
  mMinValue = 0;
  mMaxValue = 2147483647;
  ValueChanged.Clear();
}

// ---------------------------------------------------------------------------

UnitResourcesComponent* UnitResourcesComponent::Construct(IUnitData* owner) {
  UnitResourcesComponent* component = Shared::ObjectPool<UnitResourcesComponent>::Allocate();
  component->SetOwner(owner);
  return component;
}

// Keeps at most one counter per type, which the lookup by type and the stream format rely on. On a
// throw the counter is not stored, so it stays with the caller.
void UnitResourcesComponent::AppendResourceInternal(UnitResource* res) {
  if (res == nullptr) throw ArgumentNullException("res");
  if (GetResource(res->ResourcesType()) != nullptr) {
    throw ArgumentException("An item with the same key has already been added. Key: " +
                            std::to_string(unsigned(res->ResourcesType())));
  }
  mResources.push_back(res);
}

UnitResource* UnitResourcesComponent::GetResource(UnitResourcesType resType) const {
  for (UnitResource* res : mResources) {
    if (res->ResourcesType() == resType) return res;
  }
  return nullptr;
}

int32_t UnitResourcesComponent::GetResourceValue(UnitResourcesType resType) const {
  const UnitResource* res = GetResource(resType);
  return res != nullptr ? res->Value() : 0;
}

int32_t UnitResourcesComponent::SetResourceValue(UnitResourcesType resType, int32_t value, bool append) {
  UnitResource* res = GetResource(resType);
  if (res == nullptr) return 0;
  const int32_t before = res->Value();
  // Added as unsigned so that an overflow wraps instead of being undefined. The sum is then
  // clamped by SetValue: 30 with -50 appended gives -20, which becomes 0 under the default
  // minimum.
  if (append) value = int32_t(uint32_t(before) + uint32_t(value));
  res->SetValue(value);
  // Read back because clamping may have changed the request; events and listeners get the value
  // really stored.
  const int32_t after = res->Value();
  if (after == before) return after;
  if (IsMaster()) {
    ComponentEvents::UnitResourceChangeEvent evt;
    evt.ResourceType = resType;
    evt.Quantity = after;
    SendEvent(EventUnion::ConstructUnitResource(evt));
  } else {
    SetChanged();
  }
  ResourcesChanged.Invoke(resType, after);
  return after;
}

void UnitResourcesComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  if (!serializer.isReader()) {
    int32_t count = int32_t(mResources.size());
    serializer.Field("Count");
    serializer.Add(count);
    for (UnitResource* res : mResources) {
      uint8_t type = uint8_t(res->ResourcesType());
      int32_t value = res->Value();
      serializer.Field("Type");
      serializer.Add(type);
      serializer.Field("Value");
      serializer.Add(value);
    }
    return;
  }
  int32_t count = 0;
  serializer.Add(count);
  if (count < 0) throw InvalidDataException("A negative resources count: " + std::to_string(count));
  // Counters are matched by type, not position, and none are created here, so they must be
  // appended before reading.
  for (int32_t i = 0; i < count; ++i) {
    uint8_t type = 0;
    int32_t value = 0;
    serializer.Add(type);
    // Read before the lookup, so that skipping an unknown type still leaves the stream at the next
    // pair.
    serializer.Add(value);
    UnitResource* res = GetResource(UnitResourcesType(type));
    if (res == nullptr || res->Value() == value) continue;
    res->SetValue(value);
    ResourcesChanged.Invoke(UnitResourcesType(type), value);
  }
  SetChanged();
}

bool UnitResourcesComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitResource) return false;
  // The event carries an absolute quantity, hence no append; applying it twice gives the same
  // value.
  SetResourceValue(evt.UnitResource().ResourceType, evt.UnitResource().Quantity, false);
  return true;
}

void UnitResourcesComponent::DeInit() {
  for (UnitResource* res : mResources) res->Release();
  mResources.clear();
  ResourcesChanged.Clear();
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitProgressComponent* UnitProgressComponent::Construct(IUnitData* owner, const Battle::IWorld& world) {
  UnitProgressComponent* component = Shared::ObjectPool<UnitProgressComponent>::Allocate();
  component->Init(owner, world);
  return component;
}

// Units other than heroes stop after the basic fields and keep no table, and mUseProgression then
// makes SetResources do nothing. A hero without mission constants is logged and treated the same
// way.
void UnitProgressComponent::Init(IUnitData* owner, const Battle::IWorld& world) {
  SetOwner(owner);
  mGeneration = 0;
  mLevel = 1;
  mUseProgression = owner != nullptr && owner->ClassType().Matches(UnitClassType::Hero, false);
  if (!mUseProgression) return;
  const IMissionConstants* constants = world.MissionConstants();
  if (constants == nullptr) {
    Log::e("Hero {0} has no hero progress table", owner->Id());
    mUseProgression = false;
    return;
  }
  mHeroProgress = &constants->HeroProgress();
  mMaxLevel = mHeroProgress->GetMaxLevel(mMaxProgress, mMaxEquipProgress);
}

void UnitProgressComponent::SetResources(UnitResourcesComponent& resources) {
  if (!mUseProgression) return;
  mExpResource = resources.GetResource<IExperienceResource>();
  if (mExpResource == nullptr) return;
  // The cap is set before subscribing, so a value cut down here does not reach the handler; the
  // direct call below picks up the capped value instead.
  mExpResource->SetMaxValueLimit(mHeroProgress->MaximumExperience());
  mExpSubscription = mExpResource->SubscribeValueChanged([this](int32_t value) { OnExpirienceChangedInternal(value, false); });
  OnExpirienceChangedInternal(mExpResource->Value(), true);
}

// Consults the table only once the value reaches the next level's threshold. With a threshold of
// 100, a value of 60 just updates mExperience, while 100 looks the level up. The threshold starts
// at 0, so the first call with a non-negative value always does the lookup. lockNotify holds back
// the component refresh, not ProgressChanged.
void UnitProgressComponent::OnExpirienceChangedInternal(int32_t value, bool lockNotify) {
  bool changed;
  if (value < mNextLevelExperience) {
    changed = mExperience != value;
    mExperience = value;
  } else {
    const bool experienceChanged = mExperience != value;
    mExperience = value;
    int32_t level = mHeroProgress->GetLevel(value, mLevelStartExperience, mNextLevelExperience, mProgress, mEquipProgress);
    // Levels start at 1, so a lower table result is raised.
    if (level < 1) level = 1;
    const bool levelChanged = level != mLevel;
    mLevel = level;
    changed = experienceChanged || levelChanged;
    if (levelChanged) ProgressChanged.Invoke(mLevel);
  }
  if (changed && !lockNotify && mOnChanged != nullptr) mOnChanged->RefreshComponent(mSelf);
}

void UnitProgressComponent::SetGeneration(int16_t generation) {
  if (generation == mGeneration) return;
  mGeneration = generation;
  SendEvent(EventUnion::ConstructUnitGeneration(Shared::Union::Short(generation)));
}

void UnitProgressComponent::SetLevel(int32_t level) {
  if (level == mLevel) return;
  mLevel = level;
  SendEvent(EventUnion::ConstructUnitLevel(Shared::Union::Int(level)));
}

// Goes through locals so the same lines write and read: when writing, the values are stored back
// unchanged. No event is sent.
void UnitProgressComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  int16_t generation = mGeneration;
  int32_t level = mLevel;
  serializer.Field("Generation");
  serializer.Add(generation);
  serializer.Field("Level");
  serializer.Add(level);
  mGeneration = generation;
  mLevel = level;
}

bool UnitProgressComponent::ApplyEvent(EventUnion& evt) {
  switch (evt.Type()) {
    case EventUnion::EventUnionType::UnitGeneration:
      mGeneration = evt.UnitGeneration().Value();
      return true;
    case EventUnion::EventUnionType::UnitLevel:
      mLevel = evt.UnitLevel().Value();
      return true;
    default:
      return false;
  }
}

// The subscription goes first, while mExpResource is still set: its handler captured this
// component and would otherwise run on a pooled object.
void UnitProgressComponent::DeInit() {
  if (mExpResource != nullptr) mExpResource->UnsubscribeValueChanged(mExpSubscription);
  EventBasedChangeableComponent::DeInit();
  mUseProgression = false;
  mGeneration = 0;
  mHeroProgress = nullptr;
  mExpResource = nullptr;
  mExpSubscription = 0;
  mExperience = 0;
  mLevelStartExperience = 0;
  // Back to 0 so that the next owner's first experience value goes to the table.
  mNextLevelExperience = 0;
  mLevel = 0;
  mMaxLevel = 0;
  mProgress = 0.0f;
  mMaxProgress = 0.0f;
  mEquipProgress = 0.0f;
  mMaxEquipProgress = 0.0f;
  ProgressChanged.Clear();
}

}  // namespace Shared::Battle::Common
