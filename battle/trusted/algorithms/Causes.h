#pragma once

// The kinds of causes: immutable values that say why something exists (a
// cast, a passive ability, an event, a unit's existence, an impact
// invocation, an algorithm), chained to the cause of their creator. Peers
// compare them by value, so that a change recorded on one peer and replayed
// on another is recognised. They exist only in worlds with a peer
// synchronizer: every Construct answers null elsewhere, and every holder
// accepts null. Causes are shared by reference and never change; a
// nested cause is held the same way.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/sync/ICause.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

using Common::ICause;

// Registers the cause kinds in their rows of the peer synchronizer's model
// table (20 to 30); later calls do nothing.
void RegisterCauseModels();

class UnknownCause final : public ICause {
 public:
  // The shared instance.
  static const CausePtr& Instance();

  UnknownCause() = default;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  // Equal to nothing, itself included: it names nothing.
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override { return 0; }
  std::string ToString() const override { return "UnknownCause"; }
};

class AbilityCastCause final : public ICause {
 public:
  static CausePtr Construct(ID<Common::ICastAttempt> castId, const IServerWorld& world);

  AbilityCastCause() = default;
  explicit AbilityCastCause(ID<Common::ICastAttempt> castId) : mCastId(castId) {}
  ID<Common::ICastAttempt> CastId() const { return mCastId; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override { return mCastId.GetHashCode(); }
  std::string ToString() const override;

 private:
  ID<Common::ICastAttempt> mCastId = ID<Common::ICastAttempt>::Invalid;
};

class CauseStack final : public ICause {
 public:
  // Null without a synchronizer; otherwise the other cause when one is null
  // (which may be null too), else a stack of both.
  static CausePtr Construct(CausePtr originalCause, CausePtr newCause, const IServerWorld& world);

  CauseStack() = default;
  CauseStack(CausePtr originalCause, CausePtr newCause)
      : mOriginalCause(std::move(originalCause)), mNewCause(std::move(newCause)) {}
  const CausePtr& OriginalCause() const { return mOriginalCause; }
  const CausePtr& NewCause() const { return mNewCause; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override;
  std::string ToString() const override;

 private:
  CausePtr mOriginalCause;
  CausePtr mNewCause;
};

// The target types of the ids that name causes.
class IUnitSpawner;

template <class T>
class IDCause final : public ICause {
 public:
  static CausePtr Construct(ID<T> id, const IServerWorld& world) {
    if (world.Synchronizer() == nullptr) return nullptr;
    return std::make_shared<const IDCause>(id);
  }

  IDCause() = default;
  explicit IDCause(ID<T> id) : mId(id) {}
  ID<T> Id() const { return mId; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override {
    const auto* o = dynamic_cast<const IDCause*>(&other);
    return o != nullptr && (o == this || o->mId == mId);
  }
  int32_t GetHashCode() const override { return mId.GetHashCode(); }
  std::string ToString() const override;

 private:
  ID<T> mId = ID<T>::Invalid;
};

using SpawnerIDCause = IDCause<IUnitSpawner>;
using EntityIDCause = IDCause<Battle::IEntity>;
using FatIDCause = IDCause<Common::IFatAlgorithmSData>;

class PassiveAbilityCause final : public ICause {
 public:
  static CausePtr Construct(CausePtr casterCause, int32_t abilityId, Common::AbilitySlotId slotTypeId,
                            const IServerWorld& world);

  PassiveAbilityCause() = default;
  PassiveAbilityCause(CausePtr casterCause, int32_t abilityId, Common::AbilitySlotId slotTypeId)
      : mCasterCause(std::move(casterCause)), mAbilityId(abilityId), mSlotTypeId(slotTypeId) {}

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override;
  std::string ToString() const override;

 private:
  CausePtr mCasterCause;
  int32_t mAbilityId = 0;
  Common::AbilitySlotId mSlotTypeId = Common::AbilitySlotId::Invalid;
};

class UnitExistenceCause final : public ICause {
 public:
  static CausePtr Construct(CausePtr creationCause, int32_t generation, const IServerWorld& world);

  UnitExistenceCause() = default;
  UnitExistenceCause(CausePtr creationCause, int32_t generation)
      : mCreationCause(std::move(creationCause)), mGeneration(generation) {}

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override;
  std::string ToString() const override;

 private:
  CausePtr mCreationCause;
  int32_t mGeneration = 0;
};

class EventCause final : public ICause {
 public:
  // The event type every producer passes: a kill.
  static constexpr int32_t KillEvent = 2;
  static CausePtr Construct(int32_t eventType, CausePtr createCause, const IServerWorld& world);

  EventCause() = default;
  EventCause(int32_t eventType, CausePtr createCause) : mEventType(eventType), mCreateCause(std::move(createCause)) {}

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override;
  std::string ToString() const override;

 private:
  int32_t mEventType = 0;
  CausePtr mCreateCause;
};

class ImpactInvokeCause final : public ICause {
 public:
  static CausePtr Construct(CausePtr baseCause, int32_t impactIndex, int32_t invokeIndex, const IServerWorld& world);

  ImpactInvokeCause() = default;
  ImpactInvokeCause(CausePtr baseCause, int32_t impactIndex, int32_t invokeIndex)
      : mBaseCause(std::move(baseCause)), mImpactIndex(impactIndex), mInvokeIndex(invokeIndex) {}

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override;
  std::string ToString() const override;

 private:
  CausePtr mBaseCause;
  int32_t mImpactIndex = 0;
  int32_t mInvokeIndex = 0;
};

class FatAlgorithmCause final : public ICause {
 public:
  static CausePtr Construct(CausePtr baseCause, Common::FatAlgorithmId fatId, const IServerWorld& world);

  FatAlgorithmCause() = default;
  FatAlgorithmCause(CausePtr baseCause, Common::FatAlgorithmId fatId) : mBaseCause(std::move(baseCause)), mFatId(fatId) {}

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void WriteTo(JsonFactory::IJsonObject& json) const override;
  bool Equals(const ICause& other) const override;
  int32_t GetHashCode() const override;
  std::string ToString() const override;

 private:
  CausePtr mBaseCause;
  Common::FatAlgorithmId mFatId = Common::FatAlgorithmId::Invalid;
};

}  // namespace Shared::Battle::Trusted
