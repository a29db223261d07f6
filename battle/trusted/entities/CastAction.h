#pragma once

// One accepted cast: the cast attempt, the caster, the ability, the target
// and the slot. The casts queue builds the ability from it; in a peer
// battle the record travels to the other peers in its serialized form (the
// caster unit and the root context stay behind).

#include <cstdint>
#include <functional>
#include <optional>

#include "battle/common/data/UniversalTarget.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/trusted/entities/FatAlgorithms.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Trusted {

class FatAlgorithmContext;

class CastAction final : public Serializer::IDataStruct {
 public:
  // Builds the ability of a cast (the algorithm engine registers it); null
  // when the ability id has no algorithm.
  using AbilityBuilder =
      std::function<IListedAbility*(CastAction& castAction, IServerWorld& world, bool isWorldOwnerInitiated, CausePtr cause)>;
  static void SetAbilityBuilder(AbilityBuilder builder);
  // What builds abilities while no other builder is set: the algorithm
  // engine installs it at start-up.
  static void SetDefaultAbilityBuilder(AbilityBuilder builder);

  CastAction() = default;
  CastAction(ID<Common::ICastAttempt> castId, EntityId casterId, int32_t abilityId, Common::UniversalTarget abilityTarget,
             Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId, int32_t slotLevel)
      : CastId(castId),
        CasterId(casterId),
        mAbilityId(abilityId),
        mAbilityTarget(abilityTarget),
        mSlotType(slotType),
        mSlotTypeId(slotTypeId),
        mSlotLevel(slotLevel) {}

  void Init(IUnitImpl* caster) { mCaster = caster; }
  // The ability, or null.
  IListedAbility* Apply(IServerWorld& world, bool isWorldOwnerInitiated, CausePtr cause);

  int32_t AbilityId() const { return mAbilityId; }
  int32_t SlotLevel() const { return mSlotLevel; }
  Common::AbilitySlotType SlotType() const { return mSlotType; }
  Common::AbilitySlotId SlotTypeId() const { return mSlotTypeId; }
  const Common::UniversalTarget& PrimalTarget() const { return mAbilityTarget; }
  IUnitImpl* Caster() const { return mCaster; }
  FatAlgorithmContext* DDataContext() const { return mRootContext; }
  void SetRootContext(FatAlgorithmContext* context) { mRootContext = context; }
  EntityId UnitId() const;
  // When the cast started, for a cast that did not start now (a cast
  // another peer made); none: at the end of this tick. Stays on this peer.
  std::optional<Time> StartTime() const { return mStartTime; }
  void SetStartTime(Time start) { mStartTime = start; }

  // Cast id, caster id, ability id (32 bits each), the target, slot type
  // (8 bits unsigned), slot id (8 bits signed), slot level (32 bits).
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  ID<Common::ICastAttempt> CastId = ID<Common::ICastAttempt>::Invalid;
  EntityId CasterId = EntityId::Invalid;

 private:
  int32_t mAbilityId = -1;
  Common::UniversalTarget mAbilityTarget;
  Common::AbilitySlotType mSlotType = Common::AbilitySlotType::Invalid;
  Common::AbilitySlotId mSlotTypeId = Common::AbilitySlotId::Invalid;
  int32_t mSlotLevel = 0;
  IUnitImpl* mCaster = nullptr;
  FatAlgorithmContext* mRootContext = nullptr;
  std::optional<Time> mStartTime;
};

class ICastsActionQueue {
 public:
  virtual ~ICastsActionQueue() = default;
  virtual bool ApplyCast(CastAction& castAction, bool isWorldOwnerInitiated, CausePtr cause) = 0;
};

}  // namespace Shared::Battle::Trusted
