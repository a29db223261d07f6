#pragma once

// Five small unit components: aggro (what the unit's AI sees and wants to
// attack), the rune set (not replicated: its active runes travel in the
// creation message), the model (description, skin, visibility radius), the
// class mask (which also marks a corpse) and who steers the unit.

#include <cstdint>
#include <optional>
#include <vector>

#include "battle/common/abilitydata/ActiveRunes.h"
#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/units/IUnit.h"
#include "battle/common/units/UnitDataProviders.h"
#include "core/collections/HashDictionary.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Common {

class IUnitRunesData;
class IBaseUnitRuneItem;

// A set of entity ids enumerated in insertion order.
using EntityIdSet = Shared::HashDictionary<EntityId, bool>;

class IAggroComponent {
 public:
  virtual ~IAggroComponent() = default;
  virtual float Radius() const = 0;
  virtual const EntityIdSet& VisibleUnits() const = 0;
  virtual const EntityIdSet& PossibleTargets() const = 0;
  virtual EntityId CurrentTarget() const = 0;
};

class AggroComponent final : public EventBasedChangeableComponent<IAggroComponent, IUnitData> {
 public:
  AggroComponent() = default;
  static AggroComponent* Construct(IUnitData* owner);

  float Radius() const override { return mRadius; }
  const EntityIdSet& VisibleUnits() const override { return mVisibleUnits; }
  const EntityIdSet& PossibleTargets() const override { return mPossibleTargets; }
  EntityId CurrentTarget() const override { return mCurrentTarget; }

  // The trusted side's update (a bot's aggro command); a null collection is
  // no units. Sends only what changed: one AggroUpdate, then the new sets
  // in groups of six.
  void UpdateData(float radius, const std::vector<EntityId>* newVisibleUnits,
                  const std::vector<EntityId>* newPossibleTargets, EntityId newCurrentTarget);

  // A flags byte (radius, target, visible units, possible targets), then
  // what the flags announce; a set as a count byte and the ids (at most
  // 255: a longer set is logged and cut).
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

  // Groups of at most six ids, in order.
  static void ConvertToEvents(const EntityIdSet& ids, std::vector<ComponentEvents::UnitAggroIdList>& outList);

 private:
  static bool DiffersFrom(const EntityIdSet& set, const std::vector<EntityId>* ids);
  void SerializeSet(Serializer::IBinarySerializer& serializer, EntityIdSet& ids, const char* what);

  EntityIdSet mVisibleUnits;
  EntityIdSet mPossibleTargets;
  EntityId mCurrentTarget = EntityId::Invalid;
  float mRadius = 0.0f;
  bool mNeedSerialize = false;
  std::vector<ComponentEvents::UnitAggroIdList> mBuffer;
};

class IRuneSetComponent {
 public:
  virtual ~IRuneSetComponent() = default;
  virtual const std::optional<std::vector<uint8_t>>& ActiveRunesData() const = 0;
};

class RuneSetComponent final : public BaseComponent<IUnitData>, public IRuneSetComponent, public IActiveRunes {
 public:
  RuneSetComponent() = default;
  static RuneSetComponent* Construct(IUnitData* owner, const IUnitDataProviderStatic& unitData, const Battle::IWorld& world);
  void Init(IUnitData* owner, const IUnitDataProviderStatic& unitData, const Battle::IWorld& world);

  const std::optional<std::vector<uint8_t>>& ActiveRunesData() const override { return mActiveRunesData; }
  // Null without rune data; the assertion "Incorrect rune index: {0}" and
  // null outside the runes.
  const IBaseUnitRuneItem* GetRuneDesc(int32_t runeId) const;
  bool IsRuneEnabled(int32_t runeId) const override;
  // One rune evaluator per rune item under its tag, enabled as
  // IsRuneEnabled says; a tag already present is logged, left out and makes
  // the result false. Without rune data it adds nothing and answers true.
  bool FillFunctionsContext(FunctionsContextElements& ctxElements) const override;
  void DeInit() override;

 private:
  void FillBits();

  const IUnitRunesData* mUnitRunesDesc = nullptr;
  std::optional<std::vector<uint8_t>> mActiveRunesData;
};

class IUnitModelComponent {
 public:
  virtual ~IUnitModelComponent() = default;
  virtual int16_t DescriptionId() const = 0;
  virtual int16_t SkinId() const = 0;
  virtual float VisibilityRadius() const = 0;
};

class UnitModelComponent final : public EventBasedChangeableComponent<IUnitModelComponent, IUnitData> {
 public:
  UnitModelComponent() = default;
  static UnitModelComponent* Construct(IUnitData* owner, const IUnitDataProviderStatic& staticData);
  void Init(IUnitData* owner, const IUnitDataProviderStatic& staticData);

  int16_t DescriptionId() const override { return mData.Description; }
  int16_t SkinId() const override { return mData.SkinId; }
  float VisibilityRadius() const override { return mData.VisibilityRadius; }
  // A change sends the whole record.
  void SetDescriptionId(int16_t id);
  void SetSkinId(int16_t id);
  void SetVisibilityRadius(float radius);
  void InitParams(const IInitUnitParams& unitParams, bool redefineDescId);

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  ComponentEvents::UnitModelChangeEvent mData;
};

class IUnitClassTypeComponent {
 public:
  virtual ~IUnitClassTypeComponent() = default;
  virtual UnitClassValue ClassType() const = 0;
};

class UnitClassTypeComponent final : public EventBasedChangeableComponent<IUnitClassTypeComponent, IUnitData> {
 public:
  UnitClassTypeComponent() = default;
  static UnitClassTypeComponent* Construct(IUnitData* owner, const IUnitDataProviderStatic& staticData);
  void Init(IUnitData* owner, const IUnitDataProviderStatic& staticData);

  UnitClassValue ClassType() const override { return mCurrentClassType; }
  // Stores the value and always sends it, unchanged or not.
  void SetClassType(UnitClassValue value);
  // Sets the Corpse bit.
  void UnitDied();
  // Clears the Corpse bit.
  void UnitRevived();

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  UnitClassValue mCurrentClassType;
};

class IUnitControlComponent {
 public:
  virtual ~IUnitControlComponent() = default;
  virtual WorldType ControlledBy() const = 0;
};

class UnitControlComponent final : public EventBasedChangeableComponent<IUnitControlComponent, IUnitData> {
 public:
  UnitControlComponent() = default;
  static UnitControlComponent* Construct(IUnitData* owner);

  WorldType ControlledBy() const override { return mControlledBy; }
  void SetControlledBy(WorldType side);

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  WorldType mControlledBy = WorldType::Trusted;
};

}  // namespace Shared::Battle::Common
