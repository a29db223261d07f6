/*
 * Turns an accepted cast into an ability through builders shared by the whole process, and runs
 * the record's fields through a serializer. The caster pointer is not serialized, so a received
 * record needs Init before UnitId gives a valid id.
 */
#include "battle/trusted/entities/CastAction.h"

#include <mutex>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Trusted {

namespace {

// Set once at start-up by the layer that builds abilities.
CastAction::AbilityBuilder& Builder() {
  static CastAction::AbilityBuilder builder;
  return builder;
}

CastAction::AbilityBuilder& DefaultBuilder() {
  static CastAction::AbilityBuilder builder;
  return builder;
}

}  // namespace

void CastAction::SetAbilityBuilder(AbilityBuilder builder) { Builder() = std::move(builder); }
void CastAction::SetDefaultAbilityBuilder(AbilityBuilder builder) { DefaultBuilder() = std::move(builder); }

IListedAbility* CastAction::Apply(IServerWorld& world, bool isWorldOwnerInitiated, CausePtr cause) {
  // An explicitly set builder wins; setting an empty one brings the default back.
  const AbilityBuilder& builder = Builder() ? Builder() : DefaultBuilder();
  if (!builder) return nullptr;
  return builder(*this, world, isWorldOwnerInitiated, std::move(cause));
}

// Reads the caster pointer, not CasterId, so the two can differ until Init.
EntityId CastAction::UnitId() const { return mCaster != nullptr ? mCaster->Id() : EntityId::Invalid; }

bool CastAction::Serialize(Serializer::IBinarySerializer& dst) {
  using Serializer::Extensions::IdTypesExtensions;
  IdTypesExtensions::AddId(dst, CastId);
  IdTypesExtensions::AddId(dst, CasterId);
  dst.Add(mAbilityId);
  // A failed target leaves the slot fields untouched, though the ids before it have already gone
  // through.
  if (!mAbilityTarget.Serialize(dst)) return false;
  uint8_t slotType = uint8_t(mSlotType);
  dst.Add(slotType);
  // Stored back so that a value Add puts into the local reaches the member.
  mSlotType = Common::AbilitySlotType(slotType);
  int8_t slotId = mSlotTypeId.SerializeTo();
  dst.Add(slotId);
  mSlotTypeId = Common::AbilitySlotId(slotId);
  dst.Add(mSlotLevel);
  return true;
}

}  // namespace Shared::Battle::Trusted
