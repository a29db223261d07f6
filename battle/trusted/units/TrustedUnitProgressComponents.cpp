/*
 * Works out a unit's stats from its level and buffs, turns its equipment into weapon slots and
 * extra stats, and passes on changes of its resources. Base values come from growth parameters,
 * evaluated by progress, generation and class, and merged buffs are added on top when a stat is
 * read. The equipment component fills its stat list in Setup and hands it out in CollectBuffs, so
 * Setup has to run before the UpdateBuffs that should count it. The progress and resources
 * components each subscribe to their core in Init and must drop that subscription in DeInit, while
 * the core pointer is still held.
 */
#include "battle/trusted/units/TrustedUnitProgressComponents.h"

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/descriptions/WeaponAbilities.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using namespace Common;

// Progress

TrustedUnitProgressComponent* TrustedUnitProgressComponent::Construct(IUnitImpl* owner, UnitProgressComponent* core,
                                                                      IServerWorld* world) {
  TrustedUnitProgressComponent* component = ObjectPool<TrustedUnitProgressComponent>::Allocate();
  component->Init(owner, core, world);
  return component;
}

void TrustedUnitProgressComponent::Init(IUnitImpl* owner, UnitProgressComponent* core, IServerWorld* world) {
  SetOwner(owner);
  mCore = core;
  mWorld = world;
  mLevelReceiveTime = Time::Zero();
  if (mCore != nullptr) {
    // The callback captures this object, so it must not outlive the component's use. mSubscribed
    // tells DeInit that there is a subscription to drop.
    mSubscription = mCore->SubscribeProgressChanged([this](int32_t level) { OnProgressChanged(level); });
    mSubscribed = true;
  }
}

void TrustedUnitProgressComponent::InitRpgParams(const IInitRPGParams* rpgParams, int16_t generation, int32_t level,
                                                 bool useBuffs) {
  if (mCore != nullptr) {
    mCore->SetGeneration(generation);
    mCore->SetLevel(level);
  }
  // Kept as a pointer, so the parameters must live until DeInit. Until this is set, base values
  // read as 0.
  mRpgParams = rpgParams;
  // Takes effect at the next UpdateBuffs, as nothing is collected here.
  mUseBuffs = useBuffs;
}

namespace {

template <class T>
float Evaluate(const IGrowParameter<T>* parameter, float progress, int32_t generation, UnitClassValue unitClass) {
  // A stat the description does not define counts as 0.
  return parameter != nullptr ? float(parameter->Evaluate(progress, generation, unitClass)) : 0.0f;
}

}  // namespace

float TrustedUnitProgressComponent::GetBaseValue(RpgParameter parameter) const {
  const int32_t index = int32_t(parameter);
  // LAST_PARAMETER itself is still valid. CooldownReduction has no growth parameter here, so
  // asking for its base is logged and gives 0, though GetBuffValue can still sum buffs for it.
  if (index < 0 || index > LAST_PARAMETER || parameter == RpgParameter::CooldownReduction) {
    Log::e("Unknown parameter \"{0}\"", index);
    return 0.0f;
  }
  // Not logged, unlike an unknown parameter: the component simply has no parameters yet, or no
  // longer.
  if (mRpgParams == nullptr) return 0.0f;
  // Without a core the value is that of progress 0 and generation 0.
  const float progress = mCore != nullptr ? mCore->Progress() : 0.0f;
  const int32_t generation = mCore != nullptr ? mCore->Generation() : 0;
  const UnitClassValue unitClass = GetOwner() != nullptr ? GetOwner()->ClassType() : UnitClassValue();
  const IInitRPGParams& d = *mRpgParams;
  switch (parameter) {
    case RpgParameter::MaxHealth:
      return Evaluate(d.Health(), progress, generation, unitClass);
    case RpgParameter::Armor:
      return Evaluate(d.Armor(), progress, generation, unitClass);
    case RpgParameter::MagicResistance:
      return Evaluate(d.MagicResistance(), progress, generation, unitClass);
    case RpgParameter::HealthRegeneration:
      return Evaluate(d.HealthRegenerationBase(), progress, generation, unitClass);
    case RpgParameter::AttackDamage:
      return Evaluate(d.AttackDamage(), progress, generation, unitClass);
    case RpgParameter::ArmorPenetration:
      return Evaluate(d.ArmorPenetration(), progress, generation, unitClass);
    case RpgParameter::CriticalStrikeChance:
      return Evaluate(d.CriticalStrikeChanceBase(), progress, generation, unitClass);
    case RpgParameter::CriticalStrikeDamage:
      return Evaluate(d.CriticalStrikeDamageBase(), progress, generation, unitClass);
    case RpgParameter::AttackSpeed:
      return Evaluate(d.AttackSpeedBase(), progress, generation, unitClass);
    case RpgParameter::LifeSteal:
      return Evaluate(d.LifeStealBase(), progress, generation, unitClass);
    case RpgParameter::AbilityPower:
      return Evaluate(d.AbilityPower(), progress, generation, unitClass);
    case RpgParameter::MagicPenetration:
      return Evaluate(d.MagicPenetration(), progress, generation, unitClass);
    case RpgParameter::SpellVamp:
      return Evaluate(d.SpellVampBase(), progress, generation, unitClass);
    case RpgParameter::Speed:
      return Evaluate(d.SpeedBase(), progress, generation, unitClass);
    case RpgParameter::Tenacity:
      return Evaluate(d.TenacityBase(), progress, generation, unitClass);
    default:
      // An index within the range but without a case gives 0 and no log line.
      return 0.0f;
  }
}

// Equip progress is read here and not when the buffs are merged, so a change of it shows at the
// next read without a new UpdateBuffs.
float TrustedUnitProgressComponent::GetBuffValue(RpgParameter parameter) const {
  float sum = 0.0f;
  for (const BuffDataRaw& buff : mBuffList) {
    if (buff.Parameter() != parameter) continue;
    const float equip = mCore != nullptr ? mCore->EquipProgress() : 0.0f;
    // With an equip progress of 0.5, a progress buff of 20 adds 10 and a plain buff of 20 adds 20.
    sum += buff.IsProgressParam() ? buff.Value() * equip : buff.Value();
  }
  return sum;
}

float TrustedUnitProgressComponent::GetRPGProgressParam(RpgParameter parameter) const {
  // A base of 500 with those two buffs gives 530.
  return GetBaseValue(parameter) + GetBuffValue(parameter);
}

// This getter and those below it down to EquipProgress give 0 without a core, so they can be
// called after DeInit.
int16_t TrustedUnitProgressComponent::Generation() const { return mCore != nullptr ? mCore->Generation() : 0; }
int32_t TrustedUnitProgressComponent::Level() const { return mCore != nullptr ? mCore->Level() : 0; }
int32_t TrustedUnitProgressComponent::MaxLevel() const { return mCore != nullptr ? mCore->MaxLevel() : 0; }
int32_t TrustedUnitProgressComponent::Experience() const { return mCore != nullptr ? mCore->Experience() : 0; }
float TrustedUnitProgressComponent::Progress() const { return mCore != nullptr ? mCore->Progress() : 0.0f; }
float TrustedUnitProgressComponent::EquipProgress() const { return mCore != nullptr ? mCore->EquipProgress() : 0.0f; }

void TrustedUnitProgressComponent::UpdateBuffs() {
  // Cleared even when buffs are off, so the old ones do not linger.
  mBuffList.clear();
  if (mUseBuffs) {
    mCollected.clear();
    for (IBuffSource* source : mBuffSources) source->CollectBuffs(mCollected);
    mCollectedViews.clear();
    // Addresses are taken after the last source has added its buffs. Taken earlier, they could
    // dangle when the list grows and moves its elements.
    for (const BuffDataRaw& buff : mCollected) mCollectedViews.push_back(&buff);
    mBuffList = MergeBuffsHelper::MergeBuffs(mCollectedViews);
  }
  // Clients are told in either case, since switching buffs off changes the stats too.
  UpdateProgressClients();
}

void TrustedUnitProgressComponent::UpdateProgressClients() {
  // Clients get the component itself and read from it the values they need.
  for (IProgressClient* client : mProgressClients) client->UpdateProgress(*this);
}

// Run by the core's progress subscription. The merged buffs are left as they are, because a level
// change alters how they are scaled and not which ones there are.
void TrustedUnitProgressComponent::OnProgressChanged(int32_t progressLevel) {
  // Set first, so that event handlers and clients already see the new time.
  if (mWorld != nullptr) mLevelReceiveTime = mWorld->TickStart();
  IUnitImpl* owner = GetOwner();
  // A dead unit raises no level-up event, but its clients are still updated below, so the stats
  // follow the level.
  if (owner != nullptr && owner->IsAlive() && mWorld != nullptr) {
    mWorld->EventManager().Rise(Events::LevelUpEvent::Construct(owner->Id(), progressLevel));
  }
  UpdateProgressClients();
}

void TrustedUnitProgressComponent::DeInit() {
  mProgressClients.clear();
  mBuffSources.clear();
  mBuffList.clear();
  mUseBuffs = false;
  mLevelReceiveTime = Time::Zero();
  // Needs mCore, so it comes before the pointer is cleared.
  if (mSubscribed && mCore != nullptr) mCore->UnsubscribeProgressChanged(mSubscription);
  mSubscribed = false;
  mCore = nullptr;
  mWorld = nullptr;
  mRpgParams = nullptr;
  BaseComponent::DeInit();
}

// Meta equipment

TrustedUnitMetaEquipmentComponent* TrustedUnitMetaEquipmentComponent::Construct(
    UnitData* trustedUnitImpl, std::shared_ptr<PlayerItems> playerItems, ITrustedAbilitySet* trustedAbilitySet,
    ITrustedUnitSelectedActiveSlotComponent* selection, IServerWorld* world,
    TrustedUnitProgressComponent* progressComponent) {
  TrustedUnitMetaEquipmentComponent* component = ObjectPool<TrustedUnitMetaEquipmentComponent>::Allocate();
  component->SetOwner(trustedUnitImpl);
  component->mTrustedUnitImpl = trustedUnitImpl;
  // The items are shared and this component holds a share until DeInit. The other arguments are
  // kept as bare pointers and must outlive its use.
  component->mPlayerItems = std::move(playerItems);
  component->mTrustedAbilitySet = trustedAbilitySet;
  component->mTrustedUnitSelectedActiveSlotComponent = selection;
  component->mWorld = world;
  component->mProgressComponent = progressComponent;
  return component;
}

// A null result means the item has no weapon ability, and the callers then skip the item.
const IAbilitySlotData* TrustedUnitMetaEquipmentComponent::WeaponAbility(int16_t itemId) const {
  return WeaponMainAbility(mWorld != nullptr ? mWorld->ItemsDescriptions() : nullptr, itemId);
}

void TrustedUnitMetaEquipmentComponent::Setup() {
  // Running Setup again would otherwise list each stat twice.
  mRpgParams.clear();
  if (mTrustedUnitImpl == nullptr) return;
  const UnitClassValue classType = mTrustedUnitImpl->ClassType();
  // Heroes take their stats from their items, summoned units take none, and the rest get the
  // topology's mob coefficients.
  if (classType.Matches(UnitClassType::Hero, false)) {
    SetupItems();
    return;
  }
  if (classType.Matches(UnitClassType::Summoned, false) || mProgressComponent == nullptr) return;
  const BattleTopology* topology = mWorld != nullptr ? mWorld->Topology() : nullptr;
  if (topology == nullptr) return;
  // The entry is handed out as a buff on top of the base, so the coefficient is the extra share: a
  // base of 1000 and a coefficient of 0.5 give an entry of 500, for 1500 in all. The base is read
  // now, so InitRpgParams must have run, and a later level does not change the entry until the
  // next Setup.
  mRpgParams.emplace_back(RpgParameter::MaxHealth,
                          mProgressComponent->GetBaseValue(RpgParameter::MaxHealth) * topology->GetMobHpCoef());
  mRpgParams.emplace_back(RpgParameter::AttackDamage,
                          mProgressComponent->GetBaseValue(RpgParameter::AttackDamage) * topology->GetMobAdCoef());
  mRpgParams.emplace_back(RpgParameter::AbilityPower,
                          mProgressComponent->GetBaseValue(RpgParameter::AbilityPower) * topology->GetMobApCoef());
}

void TrustedUnitMetaEquipmentComponent::SetupItems() {
  // Gathered first and appended in one call at the end.
  std::vector<std::pair<const IAbilitySlotData*, AbilitySlotId>> weapons;
  bool secondaryAvailable = false;
  ITrustedUnitSelectedActiveSlotComponent* selection = mTrustedUnitSelectedActiveSlotComponent;
  if (mPlayerItems != nullptr) {
    if (mPlayerItems->WeaponFirst != nullptr) {
      // An item without an ability gets neither a slot nor a weapon id in the selection.
      if (const IAbilitySlotData* ability = WeaponAbility(mPlayerItems->WeaponFirst->ItemId)) {
        weapons.emplace_back(ability, TrustedUnitSelectedActiveSlotComponent::MAIN_WEAPON_SLOT_ID);
        if (selection != nullptr) selection->SetMainWeaponId(mPlayerItems->WeaponFirst->ItemId);
      }
    }
    if (mPlayerItems->WeaponSecond != nullptr) {
      if (const IAbilitySlotData* ability = WeaponAbility(mPlayerItems->WeaponSecond->ItemId)) {
        weapons.emplace_back(ability, TrustedUnitSelectedActiveSlotComponent::SECONDARY_WEAPON_SLOT_ID);
        if (selection != nullptr) selection->SetSecondWeaponId(mPlayerItems->WeaponSecond->ItemId);
        // Set inside the ability check, so a second weapon that cannot be used does not open the
        // slot.
        secondaryAvailable = true;
      }
    }
    // The special weapon gets a slot, but its item id is not passed to the selection.
    if (mPlayerItems->Special != nullptr) {
      if (const IAbilitySlotData* ability = WeaponAbility(mPlayerItems->Special->ItemId)) {
        weapons.emplace_back(ability, TrustedUnitSelectedActiveSlotComponent::SPECIAL_WEAPON_SLOT_ID);
      }
    }
    // The stats count even if none of the weapons has an ability.
    SetupRpgParams(&mPlayerItems->RpgParams);
  }
  // Also called without any items, so that the selection is told the slot is closed.
  if (selection != nullptr) selection->SetSecondarySlotAvalible(secondaryAvailable);
  if (mPlayerItems != nullptr && mTrustedAbilitySet != nullptr) {
    for (const auto& entry : mPlayerItems->AdditionalPassiveAbilities) {
      if (entry == nullptr) continue;
      // Starts as Invalid for each entry. The same variable goes to both calls, so the level is
      // set on the slot it names after the ability went in, and the order of the calls matters.
      AbilitySlotId slotId = AbilitySlotId::Invalid;
      mTrustedAbilitySet->SetSlotAbility(entry->AbilityId, AbilitySlotType::Passive, slotId);
      mTrustedAbilitySet->SetSlotLevel(AbilitySlotType::Passive, slotId, entry->Level);
    }
  }
  if (!weapons.empty() && mTrustedAbilitySet != nullptr) mTrustedAbilitySet->AppendSlots(weapons, true);
}

void TrustedUnitMetaEquipmentComponent::SetupRpgParams(const std::vector<std::unique_ptr<MetaRpgParam>>* rpgParams) {
  if (rpgParams == nullptr) return;
  for (const auto& param : *rpgParams) {
    // Appends without merging, so two entries for one stat both stay in the list.
    if (param != nullptr) mRpgParams.emplace_back(param->RpgParameter, param->Value);
  }
}

// Gives the items' own list, not mRpgParams, so the mob entries from Setup are not in it. The
// pointer holds only as long as the items do.
const std::vector<std::unique_ptr<MetaRpgParam>>* TrustedUnitMetaEquipmentComponent::GetMetaRpgParams() const {
  return mPlayerItems != nullptr ? &mPlayerItems->RpgParams : nullptr;
}

void TrustedUnitMetaEquipmentComponent::CollectBuffs(std::vector<BuffDataRaw>& list) {
  // Adds to what is there without clearing it, since UpdateBuffs passes one list through all
  // sources.
  for (const auto& [parameter, value] : mRpgParams) list.emplace_back(parameter, value, false);
}

// Puts a weapon into one of the two weapon slots during play. The player's items and the stat list
// are not touched, so the new weapon brings its ability but no stats.
void TrustedUnitMetaEquipmentComponent::AddItem(int16_t itemId, bool primarySlot, bool selectSlot) {
  const IAbilitySlotData* ability = WeaponAbility(itemId);
  // Checked before anything is written, so a failed call leaves the weapon id and the slot as they
  // were.
  if (ability == nullptr || mTrustedAbilitySet == nullptr) return;
  ITrustedUnitSelectedActiveSlotComponent* selection = mTrustedUnitSelectedActiveSlotComponent;
  if (primarySlot) {
    if (selection != nullptr) selection->SetMainWeaponId(itemId);
    mTrustedAbilitySet->SetSlotAbility(*ability, TrustedUnitSelectedActiveSlotComponent::MAIN_WEAPON_SLOT_ID);
    // Selected last, when the slot already holds the new ability.
    if (selectSlot && selection != nullptr) selection->SelectPrimarySlot();
  } else {
    if (selection != nullptr) selection->SetSecondWeaponId(itemId);
    mTrustedAbilitySet->SetSlotAbility(*ability, TrustedUnitSelectedActiveSlotComponent::SECONDARY_WEAPON_SLOT_ID);
    // The slot may have been closed by SetupItems, so it is opened before it can be selected.
    if (selection != nullptr) selection->SetSecondarySlotAvalible(true);
    if (selectSlot && selection != nullptr) selection->SelectSecondarySlot();
  }
}

void TrustedUnitMetaEquipmentComponent::DeInit() {
  mTrustedUnitImpl = nullptr;
  // Gives up this component's share. The items go away if nobody else holds them, and with them
  // the list from GetMetaRpgParams.
  mPlayerItems.reset();
  mTrustedAbilitySet = nullptr;
  mTrustedUnitSelectedActiveSlotComponent = nullptr;
  mWorld = nullptr;
  mProgressComponent = nullptr;
  mRpgParams.clear();
  BaseComponent::DeInit();
}

// Resources

TrustedExperienceResource* TrustedExperienceResource::Construct(IServerWorld* world, IExperienceResource* core) {
  TrustedExperienceResource* res = ObjectPool<TrustedExperienceResource>::Allocate();
  res->Init(world, core);
  return res;
}

TrustedGoldResource* TrustedGoldResource::Construct(IServerWorld* world, IGoldResource* core) {
  TrustedGoldResource* res = ObjectPool<TrustedGoldResource>::Allocate();
  res->Init(world, core);
  return res;
}

TrustedResourcesComponent* TrustedResourcesComponent::Construct(UnitResourcesComponent* coreComponent,
                                                                IServerWorld* world) {
  TrustedResourcesComponent* component = ObjectPool<TrustedResourcesComponent>::Allocate();
  component->Init(coreComponent, world);
  return component;
}

void TrustedResourcesComponent::Init(UnitResourcesComponent* coreComponent, IServerWorld* world) {
  ComponentWrapper::Init(coreComponent != nullptr ? coreComponent->GetOwner() : nullptr, coreComponent);
  mWorld = world;
  if (mCore != nullptr) {
    // Passes the core's changes on through ResourcesChanged, so listeners can subscribe here and
    // need not know the core.
    mSubscription = mCore->SubscribeResourcesChanged(
        [this](UnitResourcesType type, int32_t value) { ResourcesChanged.Invoke(type, value); });
    mSubscribed = true;
  }
}

void TrustedResourcesComponent::SendResourceBluePrint(EntityId target, UnitResourcesType resType, int32_t value) {
  if (mWorld == nullptr) return;
  // An invalid target stands for the owner itself, so the message then names the same unit as
  // source and target.
  const EntityId owner = GetOwner() != nullptr ? GetOwner()->Id() : EntityId::Invalid;
  mWorld->MessageTransportSyncP2p().SendMessage(
      Common::ChangeResource::Construct(owner, target.IsValid() ? target : owner, resType, value));
}

// The target goes into the message alone. The value is written to this unit's core, whichever
// target is named.
int32_t TrustedResourcesComponent::SetResourceValue(EntityId target, UnitResourcesType resType, int32_t value,
                                                    bool append, bool sendNotify) {
  // Sent before the write and with the value as passed in: when appending, the message carries the
  // amount and not the new total.
  if (sendNotify) SendResourceBluePrint(target, resType, value);
  return mCore != nullptr ? mCore->SetResourceValue(resType, value, append) : 0;
}

int32_t TrustedResourcesComponent::GetResourceValue(UnitResourcesType resType) const {
  return mCore != nullptr ? mCore->GetResourceValue(resType) : 0;
}

void TrustedResourcesComponent::FillParameters(UnitParameterList& list) {
  // Each wrapped resource adds its own parameters to the same list.
  for (auto& entry : mWrappers) entry.second->FillParameters(list);
}

void TrustedResourcesComponent::DeInit() {
  // Needs mCore, so it comes before the wrapper's DeInit.
  if (mSubscribed && mCore != nullptr) mCore->UnsubscribeResourcesChanged(mSubscription);
  mSubscribed = false;
  ResourcesChanged.Clear();
  ComponentWrapper::DeInit();
  // The wrappers are released while the map still holds them, as after Clear they could no longer
  // be reached from here.
  for (auto& entry : mWrappers) entry.second->ReleaseResource();
  mWrappers.Clear();
  mWorld = nullptr;
}

}  // namespace Shared::Battle::Trusted
