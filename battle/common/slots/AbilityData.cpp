/*
 * Turns an ability id, name or slot item into an AbilityData and keeps that object's
 * level-dependent values current. The name and slot look-ups end in the id overload, which fetches
 * the shared record from the ResourceFactory and returns null when there is none. The constructor
 * evaluates the cooldown once and caches it; UpdateSlotLevelParameters evaluates it again when the
 * level moves. Target selectors come from a process-wide builder that has to be installed before
 * abilities are built, or they get no selector.
 */
#include "battle/common/slots/AbilityData.h"

#include <atomic>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/RuneParameter.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

namespace {
// Null until Install runs. The release store pairs with the acquire load in Build, so a thread
// that sees the builder also sees what the installing thread wrote before it.
std::atomic<TargetSelectorDataBuilder::Builder> sBuilder{nullptr};
}  // namespace

void TargetSelectorDataBuilder::Install(Builder builder) { sBuilder.store(builder, std::memory_order_release); }

std::unique_ptr<ITargetSelectorData> TargetSelectorDataBuilder::Build(const TargetSelectorResData* resourceData,
                                                                      const Battle::IActiveRunes* activeRunes,
                                                                      int32_t slotLevel,
                                                                      bool isNotIgnoreUntargetable) {
  // One load into a local: the null test and the call use the same pointer even if Install runs in
  // between.
  const Builder builder = sBuilder.load(std::memory_order_acquire);
  if (builder == nullptr) return nullptr;
  return builder(resourceData, activeRunes, slotLevel, isNotIgnoreUntargetable);
}

AbilityData::AbilityData(std::shared_ptr<const AbilityResData> resData, const Battle::IActiveRunes* activeRunes,
                         int32_t slotLevel)
    : mSlotLevel(slotLevel), mAbilityResData(std::move(resData)) {
  // Reads go through the member, because resData has already been moved from.
  mCooldown = RuneParameter::EvaluateDeltaTime(mAbilityResData->Cooldown.get(), activeRunes, mSlotLevel);
  // Read at the base value, not at the slot level.
  mCanIgnoreSelfMoveRestriction = RuneParameter::EvaluateBool(mAbilityResData->CISMR.get(), activeRunes, 0);
  // Stays null when no builder is installed at this moment; a later level change doesn't try
  // again.
  mTargetSelectorData = TargetSelectorDataBuilder::Build(mAbilityResData->TargetSelector.get(), activeRunes,
                                                         slotLevel, mAbilityResData->IsNotIgnoreUntargetable());
}

void AbilityData::UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) {
  if (slotLevel == mSlotLevel) return;
  mSlotLevel = slotLevel;
  // The self-move flag is left alone: it was read at level 0, so a new slot level has no bearing
  // on it.
  mCooldown = RuneParameter::EvaluateDeltaTime(mAbilityResData->Cooldown.get(), activeRunes, mSlotLevel);
  if (mTargetSelectorData != nullptr) mTargetSelectorData->UpdateSlotLevelParameters(activeRunes, mSlotLevel);
}

// --- GetAbilityHelper -------------------------------------------------------------

bool GetAbilityHelper::CheckAbility(const std::string& name, int32_t& abilityId) {
  abilityId = ResourceFactory::Instance().GetAbilityId(name);
  return abilityId >= 0;
}

std::shared_ptr<const AbilityResData> GetAbilityHelper::GetAbilityResData(int32_t abilId) {
  ResourceFactory& factory = ResourceFactory::Instance();
  const ResourceID resId = factory.GetAbilityResourceId(abilId);
  if (!resId.IsValid()) return nullptr;
  return factory.Build<AbilityResData>(resId);
}

std::shared_ptr<const AbilityResData> GetAbilityHelper::GetAbilityResData(int32_t abilId, std::string& name) {
  // The name is looked up on its own and written even when the record turns out to be missing.
  name = ResourceFactory::Instance().GetAbilityName(abilId);
  return GetAbilityResData(abilId);
}

std::unique_ptr<AbilityData> GetAbilityHelper::GetAbilityData(int32_t abilId, const Battle::IActiveRunes* activeRunes,
                                                              int32_t slotLevel) {
  std::shared_ptr<const AbilityResData> resData = GetAbilityResData(abilId);
  if (resData == nullptr) return nullptr;
  return std::make_unique<AbilityData>(std::move(resData), activeRunes, slotLevel);
}

std::unique_ptr<AbilityData> GetAbilityHelper::GetAbilityData(const std::string& name, int32_t& abilId,
                                                              const Battle::IActiveRunes* activeRunes,
                                                              int32_t slotLevel) {
  abilId = ResourceFactory::Instance().GetAbilityId(name);
  return GetAbilityData(abilId, activeRunes, slotLevel);
}

std::unique_ptr<AbilityData> GetAbilityHelper::GetAbilityData(const IAbilitySlotData& slot, double& cooldown,
                                                              const Battle::IActiveRunes* activeRunes,
                                                              int32_t slotLevel) {
  cooldown = 0.0;
  const auto& items = slot.GetSlotItems();
  // Only the first item counts; an empty slot or a null item becomes -1 and goes through the same
  // look-up.
  const int32_t abilityId = !items.empty() && items[0] != nullptr ? items[0]->AbilityId : -1;
  std::unique_ptr<AbilityData> data = GetAbilityData(abilityId, activeRunes, slotLevel);
  if (data == nullptr) {
    Log::e("Ability for slot [{0}, {1}] not found!!!", int32_t(slot.GetSlotType()), int32_t(slot.GetSlotTypeId().mId));
    return nullptr;
  }
  cooldown = data->Cooldown().Seconds();
  // With an 8 s ability and a 20 s global cooldown this slot reports 20; with a zero global
  // cooldown it reports 8.
  if (slot.GetSlotType() == AbilitySlotType::Active && slot.GetSlotTypeId().mId == 3 &&
      !slot.GetGlobalCooldown().IsZero()) {
    cooldown = slot.GetGlobalCooldown().Seconds();
  }
  return data;
}

void GetAbilityHelper::GetAbilityInfo(const IAbilityShortData* shortData, AbilityInfoData& shortDesc) {
  shortDesc = AbilityInfoData{};
  if (shortData == nullptr) return;
  // No runes and level 0 will do, since the three tags come straight from the record.
  std::unique_ptr<AbilityData> data = GetAbilityData(shortData->GetAbilityId(), nullptr, 0);
  if (data == nullptr) return;
  shortDesc.NameTag = data->NameLocalizeTag();
  shortDesc.DescriptionTag = data->DescLocalizeTag();
  shortDesc.BattleDescriptionTag = data->BattleDescLocalizeTag();
}

}  // namespace Shared::Battle::Common
