/*
 * Implements the logic impacts that change a unit's damage, healing, shield, immunities, kill
 * rewards and RPG parameters. A static Construct takes an object from its pool and fills the base
 * part, then its own fields; Apply hands the values to a component of the target together with the
 * impact's id; Collect puts the fields back to their defaults for the next use. Serialize serves
 * both reading and writing, so the order of its calls is the data format. After a read,
 * ConstructPostDeserialize checks or rebuilds what did not travel, such as the static record
 * behind a damage modifier.
 */
#include "battle/trusted/impacts/ModifierImpacts.h"

#include <cmath>
#include <string>

#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/ValueImpacts.h"
#include "battle/trusted/units/TrustedUnitProgressComponents.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Trusted {

using Common::InfluenceType;
using Common::RpgParameter;

namespace {

// A pooled object may have been used before, and Construct does not set every field.
// StatusImmunityImpact, for instance, relies on Collect having cleared mReadParams and
// mReadHolder.
template <class T>
T* Take() {
  return Shared::ObjectPool<T>::Allocate();
}

}  // namespace

// --- damage modifiers ------------------------------------------------------------------------

void DamageModifyImpact::ConstructInternal(ImpactType impactType, EntityId casterId, ITrustedUnit* target,
                                           ILogicImpactOwner* owner, Common::AlgorithmID algorithmId,
                                           InfluenceType influence, const Common::DamageModifyParams* modifierParams,
                                           float value, bool isRelative) {
  LogicImpact::ConstructInternal(impactType, casterId, target, owner);
  mInfluence = influence;
  mRelative = isRelative;
  // Only the size is kept; whether it raises or lowers damage follows from the class. Both -0.25
  // and 0.25 are stored as 0.25, which DamageReduceImpact passes on as a reduction and
  // DamageAmplifyImpact as an amplification.
  mModValue = std::fabs(value);
  mAlgorithmId = algorithmId;
  // The record of the id keeps the parameters alive as long as this impact.
  if (algorithmId.IsValid()) mRecord = StaticDataFactory::Instance().GetSData<Common::DamageModifySData>(algorithmId);
  // Parameters given by the caller win; the record's are used only when none were given. With an
  // invalid id and no parameters, mValue is set up with null.
  if (modifierParams == nullptr && mRecord != nullptr) modifierParams = mRecord->ModifyParams.get();
  mValue.InitConstruct(casterId, mModValue, modifierParams);
}

// Rebuilds mValue after a read. Only the id of the record travels, so the parameters come from the
// receiver's own static data, and an invalid id leaves the value without any. The base runs first,
// as CasterId() is needed below.
bool DamageModifyImpact::ConstructPostDeserialize(IServerWorld& world) {
  if (!LogicImpact::ConstructPostDeserialize(world)) return false;
  mRecord = mAlgorithmId.IsValid() ? StaticDataFactory::Instance().GetSData<Common::DamageModifySData>(mAlgorithmId)
                                   : nullptr;
  mValue.InitConstruct(CasterId(), mModValue, mRecord != nullptr ? mRecord->ModifyParams.get() : nullptr);
  return true;
}

bool DamageModifyImpact::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = LogicImpact::Serialize(dst);
  int32_t influence = int32_t(mInfluence);
  dst.Add(influence);
  // When reading, any number other than Outgoing becomes Incoming, so Apply always has one of its
  // two cases. When writing, the assignment leaves either of these values unchanged.
  mInfluence = influence == int32_t(InfluenceType::Outgoing) ? InfluenceType::Outgoing : InfluenceType::Incoming;
  dst.Add(mRelative);
  dst.Add(mModValue);
  // The id's Serialize stands before the && so that it runs even if the base part failed; in the
  // other order the id would be skipped and the following data would shift.
  ok = mAlgorithmId.Serialize(dst) && ok;
  return ok;
}

void DamageModifyImpact::Collect() {
  LogicImpact::Collect();
  mInfluence = InfluenceType::Incoming;
  mRelative = false;
  mModValue = 0.0f;
  mAlgorithmId = Common::AlgorithmID::Invalid;
  mValue.Clear();
  // Gives up this impact's share of the record. It goes after mValue.Clear(), since mValue was set
  // up with a pointer to parameters inside that record.
  mRecord.reset();
}

DamageAmplifyImpact* DamageAmplifyImpact::Construct(EntityId casterId, ITrustedUnit* target,
                                                    Common::AlgorithmID algorithmId, InfluenceType influence,
                                                    const Common::DamageModifyParams* modifierParams, float value,
                                                    bool isRelative, ILogicImpactOwner* owner) {
  DamageAmplifyImpact* impact = Take<DamageAmplifyImpact>();
  impact->ConstructInternal(ImpactType::DamageAmplify, casterId, target, owner, algorithmId, influence,
                            modifierParams, value, isRelative);
  return impact;
}

void DamageAmplifyImpact::Apply() {
  ITrustedUnit* target = Target();
  if (target == nullptr) return;
  // Outgoing changes go to the target's attack component, incoming ones to its defense component.
  // A target without the chosen component is left alone; an outgoing modifier never falls through
  // to defense.
  if (Influence() == InfluenceType::Outgoing) {
    if (ITrustedUnitAttack* attack = target->TrustedUnitAttack()) attack->SetOutgoingDamageAmplifier(Id(), Value(), Relative());
  } else if (ITrustedUnitDefense* defense = target->TrustedUnitDefense()) {
    defense->SetIncomingDamageAmplifier(Id(), Value(), Relative());
  }
}

DamageReduceImpact* DamageReduceImpact::Construct(EntityId casterId, ITrustedUnit* target,
                                                  Common::AlgorithmID algorithmId, InfluenceType influence,
                                                  const Common::DamageModifyParams* modifierParams, float value,
                                                  bool isRelative, ILogicImpactOwner* owner) {
  DamageReduceImpact* impact = Take<DamageReduceImpact>();
  impact->ConstructInternal(ImpactType::DamageReduce, casterId, target, owner, algorithmId, influence,
                            modifierParams, value, isRelative);
  return impact;
}

void DamageReduceImpact::Apply() {
  ITrustedUnit* target = Target();
  if (target == nullptr) return;
  if (Influence() == InfluenceType::Outgoing) {
    if (ITrustedUnitAttack* attack = target->TrustedUnitAttack()) attack->SetOutgoingDamageReduction(Id(), Value(), Relative());
  } else if (ITrustedUnitDefense* defense = target->TrustedUnitDefense()) {
    defense->SetIncomingDamageReduction(Id(), Value(), Relative());
  }
}

// --- heal modifiers ------------------------------------------------------------------------

void HealModifyImpact::ConstructHeal(ImpactType type, EntityId casterId, ITrustedUnit* target, float value,
                                     bool isRelative, ILogicImpactOwner* owner) {
  LogicImpact::ConstructInternal(type, casterId, target, owner);
  mRelative = isRelative;
  // As with damage, the sign is dropped and the class gives the direction: -0.5 and 0.5 both
  // become 0.5. There is no influence here, so both heal kinds go to the target's defense
  // component.
  mValue = std::fabs(value);
}

bool HealModifyImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  dst.Add(mRelative);
  dst.Add(mValue);
  return ok;
}

void HealModifyImpact::Collect() {
  LogicImpact::Collect();
  mRelative = false;
  mValue = 0.0f;
}

HealAmplifyImpact* HealAmplifyImpact::Construct(EntityId casterId, ITrustedUnit* target, float value,
                                                bool isRelative, ILogicImpactOwner* owner) {
  HealAmplifyImpact* impact = Take<HealAmplifyImpact>();
  impact->ConstructHeal(ImpactType::HealAmplify, casterId, target, value, isRelative, owner);
  return impact;
}

void HealAmplifyImpact::Apply() {
  ITrustedUnit* target = Target();
  ITrustedUnitDefense* defense = target != nullptr ? target->TrustedUnitDefense() : nullptr;
  if (defense != nullptr) defense->SetHealAmplifier(Id(), Value(), Relative());
}

HealReduceImpact* HealReduceImpact::Construct(EntityId casterId, ITrustedUnit* target, float value, bool isRelative,
                                              ILogicImpactOwner* owner) {
  HealReduceImpact* impact = Take<HealReduceImpact>();
  impact->ConstructHeal(ImpactType::HealReduce, casterId, target, value, isRelative, owner);
  return impact;
}

void HealReduceImpact::Apply() {
  ITrustedUnit* target = Target();
  ITrustedUnitDefense* defense = target != nullptr ? target->TrustedUnitDefense() : nullptr;
  if (defense != nullptr) defense->SetHealReduction(Id(), Value(), Relative());
}

// --- shield, lethal-damage catching --------------------------------------------------------

ShieldImpact* ShieldImpact::Construct(EntityId casterId, ITrustedUnit* target, float value, ILogicImpactOwner* owner) {
  ShieldImpact* impact = Take<ShieldImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::Shield, casterId, target, owner);
  // Unlike the damage and heal modifiers, the shield keeps its value exactly as given, sign
  // included.
  impact->mValue = value;
  return impact;
}

void ShieldImpact::Apply() {
  ITrustedUnit* target = Target();
  ITrustedUnitDefense* defense = target != nullptr ? target->TrustedUnitDefense() : nullptr;
  if (defense != nullptr) defense->AddShield(Id(), mValue);
}

bool ShieldImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  dst.Add(mValue);
  return ok;
}

void ShieldImpact::Collect() {
  LogicImpact::Collect();
  mValue = 0.0f;
}

CatchLethalDamageImpact* CatchLethalDamageImpact::Construct(EntityId casterId, ITrustedUnit* target,
                                                            ILogicImpactOwner* owner) {
  CatchLethalDamageImpact* impact = Take<CatchLethalDamageImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::CatchLethalDamage, casterId, target, owner);
  return impact;
}

void CatchLethalDamageImpact::Apply() {
  ITrustedUnit* target = Target();
  ITrustedUnitParams* params = target != nullptr ? target->TrustedUnitParams() : nullptr;
  // The impact carries no value of its own: the id is all that is passed, and it goes to the
  // unit's parameters, not to its defense component.
  if (params != nullptr) params->CatchLethalDamage(Id());
}

// --- immunities ------------------------------------------------------------------------------

ImmunityImpact* ImmunityImpact::Construct(EntityId casterId, ITrustedUnit* target, std::span<const int32_t> overrides,
                                          bool dispell, ILogicImpactOwner* owner) {
  ImmunityImpact* impact = Take<ImmunityImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::ImpactImmunity, casterId, target, owner);
  // The overrides are copied, so the caller's span has to be valid only during this call.
  impact->mRulesOverrides.assign(overrides.begin(), overrides.end());
  impact->mDispellImmunity = dispell;
  return impact;
}

bool ImmunityImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  dst.Add(mRulesOverrides);
  dst.Add(mDispellImmunity);
  return ok;
}

bool ImmunityImpact::ConstructPostDeserialize(IServerWorld& world) {
  // Accepts only an impact fresh from reading, with no target yet and the matching type. More than
  // MAX entries could not all be different valid types, so a longer list is refused before the
  // loop; repeats in a shorter list pass.
  if (Target() != nullptr || Type() != ImpactType::ImpactImmunity ||
      mRulesOverrides.size() > size_t(ImpactType::MAX)) {
    return false;
  }
  for (int32_t type : mRulesOverrides) {
    // Entries are impact types stored as numbers, valid from 0 to MAX - 1; a single one outside
    // that range rejects the whole impact before the base part is completed.
    if (type < 0 || type >= int32_t(ImpactType::MAX)) return false;
  }
  return LogicImpact::ConstructPostDeserialize(world);
}

void ImmunityImpact::Collect() {
  LogicImpact::Collect();
  mRulesOverrides.clear();
  mDispellImmunity = false;
}

StatusImmunityImpact* StatusImmunityImpact::Construct(IStatusInfo* status, EntityId casterId, ITrustedUnit* target,
                                                      const Common::StatusCheckParamsData* immunityParams,
                                                      bool dispell, int32_t blockLimit, ILogicImpactOwner* owner) {
  StatusImmunityImpact* impact = Take<StatusImmunityImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::StatusImmunity, casterId, target, owner);
  // Only the pointer is stored, so the parameters must outlive this impact's use of them. An
  // impact that was read points to its own copy in mReadParams instead.
  impact->mImmunityParams = immunityParams;
  impact->mDispell = dispell;
  impact->mBlockLimit = blockLimit;
  impact->mStatus = status;
  // This reference keeps the status info usable for HolderStatusId and is given back in Collect,
  // so each constructed impact must be collected exactly once.
  if (status != nullptr) status->AddRef();
  return impact;
}

// Finds the id of the status that holds this impact. An impact built by Construct with a status
// looks it up on each call, so the answer turns Invalid once the target or its logic set is gone;
// one that was read has no mStatus and returns the id it received.
StatusId StatusImmunityImpact::HolderStatusId() const {
  if (mStatus == nullptr) return mReadHolder;
  ITrustedUnit* target = Target();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  if (set == nullptr) return StatusId::Invalid;
  // Found by its info among the unit's.
  IStatusControl* control = set->GetStatus(mStatus->AlgorithmId(), CasterId());
  // The lookup by algorithm and caster may return a different status than the holder, so the info
  // pointer has to match as well before its id is used.
  return control != nullptr && control->Info() == mStatus ? control->GetStatusId() : StatusId::Invalid;
}

void StatusImmunityImpact::Apply() {
  ITrustedUnit* target = Target();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  if (set == nullptr) return;
  // The immunity is set before matching statuses are cancelled, so it is already in place for
  // anything the cancelling sets off. Null parameters are still passed here, but they end the
  // method on the next line, as there is nothing to match against.
  set->SetStatusImmunity(Id(), mImmunityParams, mBlockLimit);
  if (!mDispell || mImmunityParams == nullptr) return;
  // The holding status is spared.
  set->CancelStatus(*mImmunityParams, EntityId::Invalid, HolderStatusId(), std::string());
}

bool StatusImmunityImpact::ConstructPostDeserialize(IServerWorld& world) {
  if (Target() != nullptr || Type() != ImpactType::StatusImmunity) return false;
  if (mReadParams.has_value()) {
    // Checks the received parameters before the base part is completed: a state beyond Negative or
    // a name list longer than MAX_READ_NAMES rejects the impact. An impact without parameters, or
    // parameters without a name list, passes.
    if (uint8_t(mReadParams->State) > uint8_t(Common::StatusState::Negative)) return false;
    if (mReadParams->NameIds.has_value() && mReadParams->NameIds->size() > MAX_READ_NAMES) return false;
  }
  return LogicImpact::ConstructPostDeserialize(world);
}

bool StatusImmunityImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  // A presence flag goes first, because the parameters are optional and a reader must know whether
  // their fields follow.
  bool present = mImmunityParams != nullptr;
  dst.Add(present);
  if (dst.isReader()) {
    mReadParams.reset();
    mImmunityParams = nullptr;
    if (present) {
      mReadParams.emplace();
      mReadParams->Serialize(dst);
      // mImmunityParams now points into this same object, so Apply works alike for built and read
      // impacts. Whatever resets mReadParams must also clear this pointer, as is done above and in
      // Collect.
      mImmunityParams = &*mReadParams;
    }
  } else if (present) {
    // The cast is needed because the shared Serialize is not const; this branch is reached only
    // when writing.
    const_cast<Common::StatusCheckParamsData*>(mImmunityParams)->Serialize(dst);
  }
  dst.Add(mDispell);
  dst.Add(mBlockLimit);
  // A writer sends the holder's id as resolved at this moment, since the mStatus pointer has no
  // meaning for a peer. For a reader the starting value does not matter, as Add replaces it.
  int32_t holder = HolderStatusId().SerializeTo();
  dst.Add(holder);
  if (dst.isReader()) mReadHolder = StatusId(holder);
  return ok;
}

void StatusImmunityImpact::Collect() {
  LogicImpact::Collect();
  mImmunityParams = nullptr;
  mDispell = false;
  mBlockLimit = 0;
  mReadParams.reset();
  mReadHolder = StatusId::Invalid;
  if (mStatus != nullptr) {
    IStatusInfo* status = mStatus;
    // The field is cleared before Release, so nothing that Release sets off can reach the status
    // through this impact.
    mStatus = nullptr;
    status->Release();
  }
}

// --- kill reward modifiers -------------------------------------------------------------------

void ModifyValueByUnitClassImpact::ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                                     Common::UnitClassValue modifyClassMask, float value,
                                                     ILogicImpactOwner* owner) {
  LogicImpact::ConstructInternal(type, casterId, target, owner);
  mValue.InitConstruct(value, modifyClassMask);
}

template <class TResource>
void ModifyValueByUnitClassImpact::ApplyTo(const char* missingText) {
  ITrustedUnit* target = Target();
  if (target == nullptr) return;
  // A missing component makes the cast give null, so it ends in the same error log as a missing
  // resource. A missing target returns silently above, as there is no unit to name in the message.
  auto* resources = dynamic_cast<TrustedResourcesComponent*>(target->TrustedResources());
  TResource* resource = resources != nullptr ? resources->GetTrustedResource<TResource>() : nullptr;
  if (resource == nullptr) {
    Log::e(missingText, target->UnitUntrusted()->Id().SerializeTo(), target->Tag());
    return;
  }
  // What is passed is the address of this impact's own value, so anything read through it later
  // changes once Collect clears mValue.
  resource->SetKillModifier(Id(), &mValue);
}

void ModifyValueByUnitClassImpact::Collect() {
  LogicImpact::Collect();
  mValue.Clear();
}

KillExperienceModifyImpact* KillExperienceModifyImpact::Construct(EntityId casterId, ITrustedUnit* target,
                                                                  Common::UnitClassValue modifyClassMask, float value,
                                                                  ILogicImpactOwner* owner) {
  KillExperienceModifyImpact* impact = Take<KillExperienceModifyImpact>();
  impact->ConstructInternal(ImpactType::KillExpModifier, casterId, target, modifyClassMask, value, owner);
  return impact;
}

void KillExperienceModifyImpact::Apply() {
  ApplyTo<TrustedExperienceResource>("Experience resource not exists at unit [{0}, {1}]");
}

KillGoldModifyImpact* KillGoldModifyImpact::Construct(EntityId casterId, ITrustedUnit* target,
                                                      Common::UnitClassValue modifyClassMask, float value,
                                                      ILogicImpactOwner* owner) {
  KillGoldModifyImpact* impact = Take<KillGoldModifyImpact>();
  impact->ConstructInternal(ImpactType::KillGoldModifier, casterId, target, modifyClassMask, value, owner);
  return impact;
}

void KillGoldModifyImpact::Apply() { ApplyTo<TrustedGoldResource>("Gold resource not exists at unit [{0}, {1}]"); }

// --- RPG parameters ----------------------------------------------------------------------------


RpgParameterModifierImpact* RpgParameterModifierImpact::Construct(EntityId casterId, ITrustedUnit* target,
                                                                  Common::RpgParameter rpgParameter, float value,
                                                                  bool isPercent, ILogicImpactOwner* owner) {
  RpgParameterModifierImpact* impact = Take<RpgParameterModifierImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::RpgParameterModifier, casterId, target, owner);
  impact->mValue = value;
  impact->mRpgParameter = rpgParameter;
  impact->mIsPercent = isPercent;
  return impact;
}

void RpgParameterModifierImpact::Apply() {
  // The target goes on without a null check here, unlike in the other Apply methods. Value and
  // percent flag are passed as given, so a negative value keeps its sign.
  RpgParameterModifier::Apply(Target(), Id(), CasterId(), mRpgParameter, mValue, mIsPercent);
}

bool RpgParameterModifierImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  dst.Add(mValue);
  dst.Add(mIsPercent);
  // The parameter travels as a 32-bit number through a local, which is written back in both
  // directions; for a writer this changes nothing.
  int32_t parameter = int32_t(mRpgParameter);
  dst.Add(parameter);
  mRpgParameter = Common::RpgParameter(parameter);
  return ok;
}

void RpgParameterModifierImpact::Collect() {
  LogicImpact::Collect();
  mValue = 0.0f;
  // The reset value is MAX, not a zero as for mValue, so the object does not keep the parameter of
  // its previous use.
  mRpgParameter = Common::RpgParameter::MAX;
  mIsPercent = false;
}

}  // namespace Shared::Battle::Trusted
