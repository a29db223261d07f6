#pragma once

// What every spawn point shares, below the battle script and the summoning
// impacts that build them: the pooled base over ISpawnPoint (identity,
// the enable gate, death), the spawn group contracts, the map spawner's
// contract the scenario and summons reach spawners through, and the world
// control a map spawn point changes the world with (its one implementation
// is the battle script's; a peer battle records it).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitDataConstructors.h"
#include "core/LocalEvent.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Common {
class AiConfiguration;
class IRandomShared;
}  // namespace Shared::Battle::Common

namespace Shared::Battle::Trusted {

class SpawnPoint : public Shared::Collectable, public ISpawnPoint {
 public:
  Type SpawnPointType() const override { return mSpawnPointType; }
  ID<Common::SpawnPointData> IdData() const override { return mIDData; }
  PlayerRole Role() const override { return mRole; }
  const std::string& Name() const override { return mName; }
  int32_t Id() const override { return mId; }
  Geom2d::Vector Position() const override { return mPosition; }
  bool Enable() const override { return mEnabled; }
  // A kind whose hook refuses the change stays as it is.
  void SetEnable(bool enable) override;
  bool IsDead() const override { return mIsDead; }
  // OnTick, while enabled.
  void Tick() override;
  void ReadyToDie() override { mIsDead = true; }
  bool UpdateReviveTime(IUnitImpl*, Time) override { return false; }
  bool UpdateStartSpawnDelayTime(Time, bool) override { return false; }
  void FinishBattle() override {}
  void Release() override { Shared::Collectable::Release(); }

 protected:
  SpawnPoint() = default;
  // Every kind calls it right after taking the object from its pool.
  void Init(Type spawnPointType, ID<Common::SpawnPointData> idData, PlayerRole role, std::string name, int32_t id,
            Geom2d::Vector position);
  virtual bool OnEnabled() { return false; }
  virtual bool OnDisabled() { return false; }
  virtual void OnTick() = 0;
  void Collect() override;

 private:
  Type mSpawnPointType = Type::UNUSED;
  ID<Common::SpawnPointData> mIDData = ID<Common::SpawnPointData>::Invalid;
  PlayerRole mRole = PlayerRole::InvalidRole;
  std::string mName;
  int32_t mId = ID<IUnitSpawner>::Invalid.mId;
  Geom2d::Vector mPosition;
  bool mEnabled = true;
  bool mIsDead = false;
};

class ISpawnGroup {
 public:
  virtual ~ISpawnGroup() = default;
  virtual const std::string& Name() const = 0;
  // Whether a preset's tag holds every one of the tags (case-insensitive
  // substrings); false for no tags.
  virtual bool ContainsPreset(const std::vector<std::string>& tags) const = 0;
  // Null when the group has none.
  virtual const std::vector<Geom2d::Vector>* WayPoints() const = 0;
};

class ISpawnGroupState {
 public:
  virtual ~ISpawnGroupState() = default;
  virtual int32_t GroupIndex() const = 0;
  virtual bool Enable() const = 0;
};

// How a corpse waits when nothing says otherwise, and how groups publish
// their routes.
struct SpawnGroups {
  static constexpr DeltaTime DEFAULT_DIE_RESPAWN_TIMEOUT = DeltaTime(4000);
  // Appends (name, the positions) when there is at least one position,
  // making the list first.
  static void FillWayPoints(const std::string& name, const std::vector<Geom2d::Vector>* wpList,
                            std::optional<ISpawnPointExt::GroupWayPoints>& wayPoints);
};

// A map spawner as the scenario, the AI and summons reach it.
class IUnitSpawner {
 public:
  using UnitSpawnedEvent = LocalEvent<IUnitSpawner*, IUnitImpl*>;
  using SpawnerActivatedEvent = LocalEvent<IUnitSpawner*>;
  using SpawnerCompleteEvent = LocalEvent<IUnitSpawner*, ISpawnGroupState*>;

  virtual ~IUnitSpawner() = default;
  virtual Common::HeroSpawnSubType SubType() const = 0;
  virtual ISpawnGroupState* GetGroupsState(const std::string& groupName) = 0;
  virtual bool IsGroupEnabled(const std::string& groupName) const = 0;
  // Every group for an empty name.
  virtual void RestoreSpawn(const std::string& groupName) = 0;
  virtual const std::vector<Geom2d::Vector>* GetWayPoints(const std::string& groupName) const = 0;
  virtual void SetGroupEnabledState(const std::string& groupName, bool enable, bool waitActiveWaveComplete) = 0;
  virtual UnitSpawnedEvent& UnitSpawned() = 0;
  virtual SpawnerActivatedEvent& SpawnerActivated() = 0;
  virtual SpawnerCompleteEvent& SpawnerComplete() = 0;
};

// The only way a map spawn point changes the world. In a peer battle a
// recording wrapper stands in front of it: Construct (recipe form),
// DynamicInit, Kill, both SetStrategy and InformAboutCreate replicate;
// the rest acts on the local world only.
class IWorldControlForSpawnPoint {
 public:
  virtual ~IWorldControlForSpawnPoint() = default;
  virtual IServerWorld& ServerWorld() = 0;
  virtual Battle::IWorld& World() = 0;
  virtual int32_t Id() const = 0;
  virtual IUnitImpl* FindUnit(EntityId id) = 0;
  // The unit of that id from the recipes, its spawn point found by data id.
  virtual IUnitImpl* Construct(EntityId id, const UnitStaticDataConstructor& staticCtor,
                               const UnitDynamicDataConstructor& dynamicCtor, ID<Common::SpawnPointData> spawnerId,
                               DeltaTime lifeTime, uint8_t timeoutDeathAnim) = 0;
  // The same from ready records (taken over) and a given spawn point and owner.
  virtual IUnitImpl* Construct(EntityId id, Common::UnitDataStatic* staticData,
                               Common::IUnitDataProviderDynamic* dynamicData, ISpawnPoint* spawner, ISpawnOwner* owner,
                               DeltaTime lifeTime, uint8_t timeoutDeathAnim) = 0;
  virtual Geom2d::Vector GetUnitPosition(EntityId id) = 0;
  // Revives the corpse in place from the recipe.
  virtual void DynamicInit(EntityId id, const UnitDynamicDataConstructor& dynamicCtor) = 0;
  virtual void MarkForDestroy(EntityId id) = 0;
  virtual float UnitHealthCoef(EntityId id, int32_t& totalDamage, int32_t& totalHeal) = 0;
  virtual void SetStrategy(EntityId id, Common::StrategyType strategyType, int32_t strategyTemplateId) = 0;
  // The configuration is shared so that a replay can hand on what it read
  // (none included).
  virtual void SetStrategy(EntityId id, Common::StrategyType strategyType, int32_t strategyTemplateId,
                           const std::shared_ptr<const Common::AiConfiguration>& aiConfig, PlayerRole owner) = 0;
  virtual Common::IRandomShared& Random() = 0;
  virtual void SetInvulnerable(EntityId id) = 0;
  virtual void RemoveInvulnerabilityForAll(ID<Common::SpawnPointData> idData) = 0;
  // The control's own spawn point gets ready to die.
  virtual void Kill() = 0;
};

// With the reports to the owning player's controllable heroes.
class IWorldControlForSpawnPointExt : public virtual IWorldControlForSpawnPoint {
 public:
  virtual void InformAboutCreate(EntityId id, bool respawn) = 0;
  virtual void InformAboutDeath(IUnitImpl* unit) = 0;
};

// A summon's spawn point as the peers drive it: the summoning peer records
// both calls, the others replay them on their decoys.
class ISummonSpawner {
 public:
  virtual ~ISummonSpawner() = default;
  // The summon with exactly that id; none when the point made one already.
  virtual IUnitImpl* Spawn(EntityId id) = 0;
  // The point gets ready to die.
  virtual void Kill() = 0;
};

// How the summoning peer tells the others that a summon's spawn point was
// built, with what they need to build its decoy.
class ISummonSpawnPointBuildInformer {
 public:
  virtual ~ISummonSpawnPointBuildInformer() = default;
  virtual void Inform(const CausePtr& cause, ID<IUnitSpawner> id, const std::string& tag, Common::SpawnSide side,
                      PlayerRole ownerRole, EntityId ownerId,
                      const std::optional<std::vector<uint8_t>>& ownerActiveRunesData, int16_t unitDescriptionId,
                      int16_t skinId, float viewAngle, const Common::InitRestrictions& initRestrictions,
                      Geom2d::Vector position, bool ownerSkinDependent, bool ownerRpgDependent) = 0;
};

}  // namespace Shared::Battle::Trusted
