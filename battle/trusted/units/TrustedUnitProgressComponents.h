/*
 * Passes parameter buffs from registered sources to a unit's progress and wraps its core resources
 * for the trusted side. A buff source writes flat buffs into a list it is handed; the progress
 * component keeps its own buff list and knows the clients that depend on it. The meta equipment is
 * one such source and also holds a pointer to the progress component. Resource wrappers subscribe
 * to a core resource in Init, pass its value changes on through their own event, and end the
 * subscription in Collect. The resources component keeps these wrappers by resource type.
 */
#pragma once

// A unit's parameter values before any in-battle modifier, and its
// resources. The progress component follows level and progress, computes
// each RPG parameter's base from the description's growth, adds the buffs
// of its sources and tells its clients to refresh; the meta equipment
// brings a hero's weapons, passives and flat bonuses into the battle and
// scales other units by the mission. The resources component changes
// experience and gold, and holds the kill-reward modifiers of heroes.

#include <cstdint>
#include <utility>
#include <vector>

#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/entities/Components.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/DamageModifyData.h"
#include "battle/trusted/units/TrustedAbilitySetComponent.h"
#include "battle/trusted/units/UnitParameter.h"
#include "core/LocalEvent.h"
#include "core/collections/HashDictionary.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted {

// Flat buffs a component hands the progress component.
class IBuffSource {
 public:
  virtual ~IBuffSource() = default;
  // The vector belongs to the caller and the method returns nothing, so a source delivers its
  // buffs only by writing to list.
  virtual void CollectBuffs(std::vector<Common::BuffDataRaw>& list) = 0;
};

// Has two faces: a component owned by an IUnitImpl, and the ITrustedUnitProgress interface through
// which base and buff values are read.
class TrustedUnitProgressComponent final : public Common::BaseComponent<IUnitImpl>, public ITrustedUnitProgress {
 public:
  static constexpr int32_t LAST_PARAMETER = 15;

  TrustedUnitProgressComponent() = default;
  static TrustedUnitProgressComponent* Construct(IUnitImpl* owner, Common::UnitProgressComponent* core,
                                                 IServerWorld* world);
  void Init(IUnitImpl* owner, Common::UnitProgressComponent* core, IServerWorld* world);
  void InitRpgParams(const Common::IInitRPGParams* rpgParams, int16_t generation, int32_t level, bool useBuffs);

  // The pointer starts as null, so a reader that may run before InitRpgParams has to allow for
  // that.
  const Common::IInitRPGParams* RpgParams() const { return mRpgParams; }
  float GetRPGProgressParam(Common::RpgParameter parameter) const override;
  // "Unknown parameter \"{0}\"" and 0 for one the description has no growth for.
  float GetBaseValue(Common::RpgParameter parameter) const override;
  float GetBuffValue(Common::RpgParameter parameter) const override;

  int16_t Generation() const;
  int32_t Level() const;
  int32_t MaxLevel() const;
  int32_t Experience() const;
  float Progress() const;
  float EquipProgress() const;
  Time LevelReceiveTime() const { return mLevelReceiveTime; }
  bool UseBuffs() const { return mUseBuffs; }

  // Clients refresh in registration order; sources are asked in theirs.
  void AddProgressClient(IProgressClient* client) { mProgressClients.push_back(client); }
  // The pointer is stored as given, with no check for null or duplicates: a source registered
  // twice takes two places in the list. It must stay valid for as long as the list is used.
  void AddBuffSource(IBuffSource* source) { mBuffSources.push_back(source); }
  void UpdateBuffs();
  void UpdateProgressClients();
  void DeInit() override;

 private:
  void OnProgressChanged(int32_t progressLevel);

  Common::UnitProgressComponent* mCore = nullptr;
  IServerWorld* mWorld = nullptr;
  Time mLevelReceiveTime;
  // A plain pointer that does not keep its object alive, so the parameters must outlive their use
  // here.
  const Common::IInitRPGParams* mRpgParams = nullptr;
  std::vector<IProgressClient*> mProgressClients;
  std::vector<IBuffSource*> mBuffSources;
  std::vector<Common::BuffDataRaw> mBuffList;
  bool mUseBuffs = false;
  Common::IUnitProgressComponent::ProgressEvent::Subscription mSubscription = 0;
  // Tells whether mSubscription holds a live handle, so the handle's initial 0 needs no special
  // meaning.
  bool mSubscribed = false;
  // Scratch of the buff refresh, kept for its capacity.
  std::vector<Common::BuffDataRaw> mCollected;
  // Non-owning pointers. If they point into a vector such as mCollected, that vector must not grow
  // while they are in use, since growth can move its elements.
  std::vector<const Common::IBuffData*> mCollectedViews;
};

class ITrustedUnitMetaEquipmentComponent {
 public:
  virtual ~ITrustedUnitMetaEquipmentComponent() = default;
  virtual void AddItem(int16_t itemId, bool primarySlot, bool selectSlot) = 0;
  virtual void RemoveItem(bool primarySlot) = 0;
  // Null without player items.
  virtual const std::vector<std::unique_ptr<Common::MetaRpgParam>>* GetMetaRpgParams() const = 0;
};

// Being an IBuffSource, it can be registered through AddBuffSource, so the progress component can
// ask for bonuses without knowing about equipment.
class TrustedUnitMetaEquipmentComponent final : public Common::BaseComponent<Common::IUnitData>,
                                                public ITrustedUnitMetaEquipmentComponent,
                                                public IBuffSource {
 public:
  TrustedUnitMetaEquipmentComponent() = default;
  static TrustedUnitMetaEquipmentComponent* Construct(Common::UnitData* trustedUnitImpl,
                                                      std::shared_ptr<Common::PlayerItems> playerItems,
                                                      ITrustedAbilitySet* trustedAbilitySet,
                                                      ITrustedUnitSelectedActiveSlotComponent* selection,
                                                      IServerWorld* world,
                                                      TrustedUnitProgressComponent* progressComponent);

  void AddItem(int16_t itemId, bool primarySlot, bool selectSlot) override;
  void RemoveItem(bool) override {}
  const std::vector<std::unique_ptr<Common::MetaRpgParam>>* GetMetaRpgParams() const override;
  void CollectBuffs(std::vector<Common::BuffDataRaw>& list) override;

  // Weapons, passives and bonuses for a hero; the mission's scaling for
  // other units that are not summons.
  void Setup();
  // Takes the same type that GetMetaRpgParams returns. The unique_ptr elements are reached through
  // const, so ownership stays with the caller's vector.
  void SetupRpgParams(const std::vector<std::unique_ptr<Common::MetaRpgParam>>* rpgParams);
  // Returns a reference to the component's own vector, not a copy: later changes show through it,
  // and iterators taken from it do not survive growth.
  const std::vector<std::pair<Common::RpgParameter, float>>& Bonuses() const { return mRpgParams; }
  void DeInit() override;

 private:
  void SetupItems();
  const Common::IAbilitySlotData* WeaponAbility(int16_t itemId) const;

  Common::UnitData* mTrustedUnitImpl = nullptr;
  // Shared ownership keeps the player items alive while this component refers to them, unlike the
  // plain pointers around it, which must be kept valid from outside.
  std::shared_ptr<Common::PlayerItems> mPlayerItems;
  ITrustedAbilitySet* mTrustedAbilitySet = nullptr;
  ITrustedUnitSelectedActiveSlotComponent* mTrustedUnitSelectedActiveSlotComponent = nullptr;
  IServerWorld* mWorld = nullptr;
  TrustedUnitProgressComponent* mProgressComponent = nullptr;
  std::vector<std::pair<Common::RpgParameter, float>> mRpgParams;
};

// A trusted resource wrapper with the kill-reward modifiers of impacts.
class ITrustedUnitResource : public ITrustedUnitParamsProvider {
 public:
  virtual Common::UnitResourcesType ResourcesType() const = 0;
  virtual int32_t Value() const = 0;
  virtual void SetKillModifier(ID<LogicImpact> impactId, ModifyValueByUnitClassData* value) = 0;
  // 0 without entries, else the sum of the entries for the target's class.
  virtual float GetKillModifier(Common::UnitClassValue targetClass) const = 0;
  virtual void ReleaseResource() = 0;
};

// Adapts one core resource of type TRes. Without a core it still answers: type Unknown, value 0,
// and limit changes are ignored. One Init is paired with one Collect, and between them the core
// has to stay alive.
template <class TRes>
class TrustedUnitResource : public Shared::Collectable, public ITrustedUnitResource {
 public:
  using ValueEvent = LocalEvent<int32_t>;

  virtual void Init(IServerWorld* world, TRes* core) {
    mWorld = world;
    mCore = core;
    if (mCore != nullptr) {
      // The handler captures this, so it must be detached before the object is reused, which
      // Collect does. A second Init without a Collect in between would overwrite the handle and
      // leave the first handler attached.
      mSubscription = mCore->SubscribeValueChanged([this](int32_t value) { OnValueChanged(value); });
    }
  }
  TRes* Core() const { return mCore; }
  IServerWorld* World() const { return mWorld; }
  // AppendResource uses this as the dictionary key, so the core must be set before the wrapper is
  // added. Wrappers without a core would share the key Unknown.
  Common::UnitResourcesType ResourcesType() const override {
    return mCore != nullptr ? mCore->ResourcesType() : Common::UnitResourcesType::Unknown;
  }
  int32_t Value() const override { return mCore != nullptr ? mCore->Value() : 0; }
  void SetMaxValueLimit(int32_t value) {
    if (mCore != nullptr) mCore->SetMaxValueLimit(value);
  }
  void SetKillModifier(ID<LogicImpact> impactId, ModifyValueByUnitClassData* value) override {
    if (value == nullptr) return;
    // Percent on input, a fraction in the list.
    value->SetValue(value->Value() / 100.0f);
    mKillModifierParam.Push(impactId, value);
  }
  float GetKillModifier(Common::UnitClassValue targetClass) const override {
    return ModifyValueByUnitClassData::GetValue(targetClass, mKillModifierParam);
  }
  // Hands out the address of a member, so the list entry is valid only as long as this wrapper is.
  void FillParameters(UnitParameterList& list) override { list.push_back(&mKillModifierParam); }
  // ITrustedUnitResource does not derive from Collectable, so this gives holders of the bare
  // interface a way to release the wrapper.
  void ReleaseResource() override { Release(); }

  ValueEvent ValueChanged;

 protected:
  void OnValueChanged(int32_t value) { ValueChanged.Invoke(value); }
  // Undoes Init and drops modifiers and listeners, so nothing from this use reaches the next one.
  void Collect() override {
    mKillModifierParam.Clear();
    // Must run before mCore is set to null; otherwise the check would skip it and the core would
    // go on calling a handler of a released wrapper.
    if (mCore != nullptr) mCore->UnsubscribeValueChanged(mSubscription);
    ValueChanged.Clear();
    mCore = nullptr;
    mWorld = nullptr;
  }

 private:
  IServerWorld* mWorld = nullptr;
  TRes* mCore = nullptr;
  typename Battle::IUnitResource::ValueEvent::Subscription mSubscription = 0;
  UnitParameter<ModifyValueByUnitClassData*> mKillModifierParam;
};

// Fixes the core type and adds only a factory. As a class of its own it can be told from the gold
// wrapper by the cast in GetTrustedResource.
class TrustedExperienceResource final : public TrustedUnitResource<Common::IExperienceResource> {
 public:
  static TrustedExperienceResource* Construct(IServerWorld* world, Common::IExperienceResource* core);
};

class TrustedGoldResource final : public TrustedUnitResource<Common::IGoldResource> {
 public:
  static TrustedGoldResource* Construct(IServerWorld* world, Common::IGoldResource* core);
};

class TrustedResourcesComponent final
    : public Common::ComponentWrapper<Common::UnitResourcesComponent, Common::IUnitData>,
      public ITrustedResourcesComponent,
      public ITrustedUnitParamsProvider {
 public:
  using ResourcesEvent = LocalEvent<Common::UnitResourcesType, int32_t>;

  TrustedResourcesComponent() = default;
  static TrustedResourcesComponent* Construct(Common::UnitResourcesComponent* coreComponent, IServerWorld* world);
  void Init(Common::UnitResourcesComponent* coreComponent, IServerWorld* world);

  int32_t SetResourceValue(EntityId target, Common::UnitResourcesType resType, int32_t value, bool append,
                           bool sendNotify) override;
  // The first wrapper that is a T.
  template <class T>
  T* GetTrustedResource() const {
    for (const auto& entry : mWrappers) {
      // The dictionary stores the bare interface, so the concrete type is found by a cast. Ask for
      // a concrete wrapper type: a base that several wrappers share would match whichever comes
      // first in the dictionary's order.
      if (T* typed = dynamic_cast<T*>(entry.second)) return typed;
    }
    return nullptr;
  }
  template <class T>
  T* GetResource() const {
    // Reaches the core resource itself, whereas GetTrustedResource returns the wrapper around it.
    // Null when the component has no core.
    return mCore != nullptr ? mCore->GetResource<T>() : nullptr;
  }
  // One wrapper per type: a second one of a type is released.
  template <class T>
  T* AppendResource(T* res) {
    if (res == nullptr) return nullptr;
    // The key is read from the wrapper at this moment. With a gold wrapper already stored, a
    // second gold wrapper fails here and the stored one stays.
    if (!mWrappers.TryAdd(res->ResourcesType(), res)) {
      // The rejected wrapper is given up here, so after a null result the caller must not touch
      // the pointer it passed in.
      res->ReleaseResource();
      return nullptr;
    }
    return res;
  }
  int32_t GetResourceValue(Common::UnitResourcesType resType) const;
  void FillParameters(UnitParameterList& list) override;
  void DeInit() override;

  ResourcesEvent ResourcesChanged;

 private:
  void SendResourceBluePrint(EntityId target, Common::UnitResourcesType resType, int32_t value);

  IServerWorld* mWorld = nullptr;
  HashDictionary<Common::UnitResourcesType, ITrustedUnitResource*> mWrappers;
  Common::IUnitResourcesComponent::ResourcesEvent::Subscription mSubscription = 0;
  bool mSubscribed = false;
};

}  // namespace Shared::Battle::Trusted
