#pragma once

// Summons: the instantaneous impact node that brings a unit into the battle
// on its caster's behalf, and the one-shot spawn points it builds for that.
// The node builds an impact spawner, registers it with the world and ticks
// it once, so the summon appears in the same logic tick; the spawner gives
// the summon its strategy, watches it and dies after it (at once or after
// the corpse delay). In a peer battle the summoning peer announces the
// spawner and records its spawn and its end; every other peer builds a
// decoy spawner that spawns and ends only when those calls replay.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "battle/trusted/impacts/Impact.h"

namespace Shared::Battle::Trusted {

// A spawn point that spawns one summoned unit in its whole life, on behalf
// of its owner (the caster), which it stands for as the unit's spawn owner.
class SummonerSpawnPoint : public SpawnPoint, public ISpawnOwner, public ISummonSpawner {
 public:
  // The role a summon of that side fights for: the caster's own (Ally), the
  // first role of the caster's opponent team (Enemy), of the environment
  // (Neutral), of team 1 (Left, PvE_Player), of team 2 (Right,
  // PvE_Environment), of God (Special), of the void team otherwise.
  static PlayerRole GetBattleTeam(const Common::BattleTopology& topology, Common::SpawnSide side,
                                  PlayerRole ownerRole);

  // ISpawnOwner
  EntityId OwnerId() const override { return mOwnerId; }
  bool SkinDependent() const override { return mOwnerSkinDependent; }
  bool RpgDependent() const override { return mOwnerRpgDependent; }

  // ISummonSpawner: the unit is built by the world's unit repository with
  // this point as its spawner and spawn owner. A replay counts only from a
  // peer that may change the summoner's units; any other is logged and
  // dropped, on the summoning peer as on the others.
  IUnitImpl* Spawn(EntityId id) override;
  void Kill() override;

  // The point keeps the wrapper that the peers' replays of its spawn and
  // end reach it through (its sub-context holds it as a receiver).
  void KeepWrapper(std::unique_ptr<ISummonSpawner> wrapper) { mWrapper = std::move(wrapper); }
  // What records a call for the other peers: the wrapper, or the point
  // itself outside peer battles.
  ISummonSpawner& Replicated() { return mWrapper != nullptr ? *mWrapper : *this; }

  const CausePtr& Cause() const { return mCause; }
  bool IsWorldOwnerInitiated() const { return mIsWorldOwnerInitiated; }
  const Common::UnitDescription* UnitDescription() const { return mUnitDescription; }
  int16_t SkinID() const { return mSkinID; }
  const std::optional<std::vector<uint8_t>>& OwnerActiveRunesData() const { return mOwnerActiveRunesData; }
  const std::string& Tag() const { return mTag; }
  float ViewAngle() const { return mViewAngle; }
  const Common::InitRestrictions& InitRestrictions() const { return mInitRestrictions; }
  Common::SpawnSide Side() const { return mSide; }
  PlayerRole OwnerRole() const { return mOwnerRole; }
  DeltaTime TTL() const { return mTTL; }
  uint8_t TimeoutDeathAnim() const { return mTimeoutDeathAnim; }
  EntityId SummonId() const { return mSummonId; }

 protected:
  SummonerSpawnPoint() = default;
  void InitConstruct(CausePtr cause, bool isWorldOwnerInitiated, IServerWorld& world, int32_t id, std::string tag,
                     Common::SpawnSide side, PlayerRole ownerRole, float viewAngle, Geom2d::Vector position,
                     EntityId ownerId, std::optional<std::vector<uint8_t>> ownerActiveRunesData,
                     const Common::UnitDescription* unitDescription, int16_t skinId,
                     const Common::IInitRestrictions* initRestrictions, bool ownerSkinDependent,
                     bool ownerRpgDependent, DeltaTime lifeTime, uint8_t timeoutDeathAnim);
  // Itself outside peer battles. In one, the peers are told first, then the
  // point opens its "SummonSP" sub-context and answers the recording
  // wrapper over itself.
  ISummonSpawner* TryWrap();
  IServerWorld* World() const { return mWorld; }
  // Harmless a second time.
  void Collect() override;

 private:
  bool IsReplayFromOwner(const char* call) const;

  CausePtr mCause;
  bool mIsWorldOwnerInitiated = false;
  IServerWorld* mWorld = nullptr;
  const Common::UnitDescription* mUnitDescription = nullptr;
  int16_t mSkinID = -1;
  std::optional<std::vector<uint8_t>> mOwnerActiveRunesData;
  std::string mTag;
  float mViewAngle = 0.0f;
  Common::InitRestrictions mInitRestrictions;
  Common::SpawnSide mSide = Common::SpawnSide::Ally;
  PlayerRole mOwnerRole = PlayerRole::InvalidRole;
  EntityId mOwnerId = EntityId::Invalid;
  bool mOwnerSkinDependent = false;
  bool mOwnerRpgDependent = false;
  DeltaTime mTTL = DeltaTime::Zero();
  uint8_t mTimeoutDeathAnim = 0;
  EntityId mSummonId = EntityId::Invalid;
  std::unique_ptr<ISummonSpawner> mWrapper;
};

// The real spawner of a summon, its own single spawn group.
class ImpactSpawner final : public SummonerSpawnPoint,
                            public ISpawnGroup,
                            public ISpawnGroupState,
                            public ISpawnPointExt {
 public:
  // From the pool: the skin (the caster's for a negative data skin), the
  // way points the data names, the strategy; wrapped for the peers.
  static ImpactSpawner* Construct(CausePtr cause, bool isWorldOwnerInitiated, int32_t spawnerId, IServerWorld& world,
                                  const Common::SummonSData& sData, IUnitImpl& owner,
                                  const Common::UnitDescription& unitDescription, DeltaTime ttl,
                                  Geom2d::Vector position, float viewAngle, uint8_t timeoutDeathAnim);

  // The spawn point's and the group's name: the tag.
  const std::string& Name() const override { return SpawnPoint::Name(); }
  // As a group: always on.
  bool Enable() const override { return true; }
  int32_t GroupIndex() const override { return 0; }
  bool ContainsPreset(const std::vector<std::string>&) const override { return false; }
  const std::vector<Geom2d::Vector>* WayPoints() const override { return mWayPoints ? &*mWayPoints : nullptr; }
  void FillWayPoints(std::optional<GroupWayPoints>& wayPoints) override;
  ISpawnGroupState* GetPresetGroup(const std::vector<std::string>&) override { return nullptr; }

  // The summon died: the spawner goes at the next tick, or once the corpse
  // delay has passed.
  void PushCorpse(EntityId unitId) override;
  bool UpdateReviveTime(IUnitImpl*, Time) override { return true; }
  bool UpdateStartSpawnDelayTime(Time, bool) override { return false; }
  // The base spawn, then the summon's strategy.
  IUnitImpl* Spawn(EntityId id) override;

  Common::StrategyType Strategy() const { return mStrategy; }
  Time TimeToSpawnerDie() const { return mTimeToSpawnerDie; }

 protected:
  // Spawns the summon once, then ends the spawner when its corpse timer
  // has run out (a summon still there is marked for destroy).
  void OnTick() override;
  void Collect() override;

 private:
  ISummonSpawner* mSummonSpawner = nullptr;
  Common::StrategyType mStrategy = Common::StrategyType::Undefined;
  int32_t mStrategyTemplateId = 0;
  Time mTimeToSpawnerDie = Time::Infinity();
  bool mDestroyDeadImmidiately = false;
  std::optional<std::vector<Geom2d::Vector>> mWayPoints;
};

// What a peer that did not summon holds for another peer's summon spawner:
// it never spawns, times or dies by itself; the replayed calls of the
// summoning peer make it do so.
class SummonerDecoySpawnPoint final : public SummonerSpawnPoint {
 public:
  static SummonerDecoySpawnPoint* Construct(CausePtr cause, IServerWorld& world, int32_t id, std::string tag,
                                            Common::SpawnSide side, PlayerRole ownerRole, EntityId ownerId,
                                            std::optional<std::vector<uint8_t>> ownerActiveRunesData,
                                            const Common::UnitDescription* unitDescription, int16_t skinId,
                                            float viewAngle, const Common::IInitRestrictions* initRestrictions,
                                            Geom2d::Vector position, bool ownerSkinDependent, bool ownerRpgDependent);

  void PushCorpse(EntityId) override {}

 protected:
  void OnTick() override {}
  void Collect() override { SummonerSpawnPoint::Collect(); }
};

class Summon final : public InstantaneousImpact {
 public:
  using SData = std::shared_ptr<const Common::SummonSData>;
  // Three quarters of a turn.
  static constexpr float ViewOnCameraAngle = 4.712388f;

  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  // True also when nothing is summoned (no trajectory, no description, a
  // cause used already, a change this peer may not make); false only when
  // the impact may not act.
  bool Apply(Time time) override;
  DeltaTime TimeToLife() const { return mTimeToLife; }

 protected:
  void Collect() override;

 private:
  float ViewAngle(IUnitImpl& owner, Geom2d::Vector position) const;

  // Where the summon comes into the battle; a reference of its own.
  ITrajectory* mSpawnTrajectory = nullptr;
  SData mSData;
  DeltaTime mTimeToLife = DeltaTime::Zero();
};

}  // namespace Shared::Battle::Trusted
