/*
 * Turns a summoning ability into a unit in the battle. Summon::Apply settles position, facing,
 * unit description and cause, then builds an ImpactSpawner, adds it to the world and ticks it. The
 * spawner's OnTick sends Spawn and Kill through the pointer that TryWrap returned, so in a peer
 * battle both calls pass the recording wrapper before they reach the point. Replayed calls arrive
 * at the same Spawn and Kill, which first check who sent them. The summon's death sets a timer
 * through PushCorpse, and a later OnTick ends the spawner when that timer is due. Spawners come
 * from a pool, so each Collect must restore the starting values.
 */
#include "battle/trusted/impacts/Summon.h"

#include <string>
#include <utility>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/sync/Synchronizer.h"
#include "battle/common/units/UnitAttributes.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
// Written by the build from replication/TrustedWrappers.wrappers.
#include "generated/wrappers/WrapperISummonSpawner.h"

namespace Shared::Battle::Trusted {

using Common::SpawnSide;
using Common::SpawnViewDirection;

// --- summoner spawn point ----------------------------------------------------------------------

PlayerRole SummonerSpawnPoint::GetBattleTeam(const Common::BattleTopology& topology, SpawnSide side,
                                             PlayerRole ownerRole) {
  switch (side) {
    case SpawnSide::Ally:
      return ownerRole;
    // Goes from the owner's role to its team, from there to the opposing team, and takes that
    // team's first role.
    case SpawnSide::Enemy: {
      const Common::Team opponent = Common::TeamExt::GetOpponentTeam(Common::TeamExt::GetTeamId(topology, ownerRole));
      return Common::TeamExt::FindTeam(topology, opponent).FirstRole();
    }
    case SpawnSide::Neutral:
      return topology.Environment().FirstRole();
    case SpawnSide::Left:
    case SpawnSide::PvE_Player:
      return Common::TeamExt::FindTeam(topology, Common::Team::Blue1).FirstRole();
    case SpawnSide::Right:
    case SpawnSide::PvE_Environment:
      return Common::TeamExt::FindTeam(topology, Common::Team::Red2).FirstRole();
    case SpawnSide::Special:
      return topology.God().FirstRole();
  }
  // Reached for a side that has no case above.
  return topology.VoidTeam().FirstRole();
}

void SummonerSpawnPoint::InitConstruct(CausePtr cause, bool isWorldOwnerInitiated, IServerWorld& world, int32_t id,
                                       std::string tag, SpawnSide side, PlayerRole ownerRole, float viewAngle,
                                       Geom2d::Vector position, EntityId ownerId,
                                       std::optional<std::vector<uint8_t>> ownerActiveRunesData,
                                       const Common::UnitDescription* unitDescription, int16_t skinId,
                                       const Common::IInitRestrictions* initRestrictions, bool ownerSkinDependent,
                                       bool ownerRpgDependent, DeltaTime lifeTime, uint8_t timeoutDeathAnim) {
  mCause = std::move(cause);
  mWorld = &world;
  mIsWorldOwnerInitiated = isWorldOwnerInitiated;
  const Common::BattleTopology* topology = world.Topology();
  // Without a topology the side cannot be resolved, and the summon fights for its owner's role.
  const PlayerRole role = topology != nullptr ? GetBattleTeam(*topology, side, ownerRole) : ownerRole;
  // The tag is passed here by name and moved into mTag only further down; moving it earlier would
  // leave the base with an emptied string.
  Init(Type::Common, ID<Common::SpawnPointData>::Invalid, role, tag, id, position);
  mUnitDescription = unitDescription;
  mSkinID = skinId;
  mOwnerActiveRunesData = std::move(ownerActiveRunesData);
  mTag = std::move(tag);
  mViewAngle = viewAngle;
  mInitRestrictions.Init(initRestrictions);
  mSide = side;
  mOwnerRole = ownerRole;
  mOwnerId = ownerId;
  mOwnerSkinDependent = ownerSkinDependent;
  mOwnerRpgDependent = ownerRpgDependent;
  mTTL = lifeTime;
  mTimeoutDeathAnim = timeoutDeathAnim;
  // An invalid id means that nothing has been spawned yet; Spawn and OnTick both rely on it.
  mSummonId = EntityId::Invalid;
}

ISummonSpawner* SummonerSpawnPoint::TryWrap() {
  // With no synchronizer there is no peer to tell, so calls go directly to this point.
  if (mWorld == nullptr || mWorld->Synchronizer() == nullptr) return this;
  ISummonSpawnPointBuildInformer* informer = mWorld->GetSummonSpawnPointBuildInformer();
  IServerWorld::SummonSpawnPointsContext* summons = mWorld->ContextForSummonSpawnPoints();
  // The cause keys the sub-context on every peer: without one the other
  // peers could never find this point's calls.
  if (informer == nullptr || summons == nullptr || mCause == nullptr) {
    Log::e("Summon spawn point {0} is not replicated: no cause or no informer", mTag);
    return this;
  }
  // Lifetime, strategy and way points are not among the announced values, so a decoy built from
  // them knows none of the three. A missing unit description is announced as -1.
  informer->Inform(mCause, ID<IUnitSpawner>(Id()), mTag, mSide, mOwnerRole, mOwnerId, mOwnerActiveRunesData,
                   mUnitDescription != nullptr ? mUnitDescription->DescriptionId() : int16_t(-1), mSkinID, mViewAngle,
                   mInitRestrictions, Position(), mOwnerSkinDependent, mOwnerRpgDependent);
  auto* context = summons->NewSubContext(mCause, "SummonSP");
  auto wrapper = std::make_unique<WrapperISummonSpawner>(context, this);
  // Taken before the move, which hands over ownership but leaves the object where it is. The
  // pointer stays good until Collect resets mWrapper.
  ISummonSpawner* result = wrapper.get();
  mWrapper = std::move(wrapper);
  return result;
}

IUnitImpl* SummonerSpawnPoint::Spawn(EntityId id) {
  // A point spawns once: after the first accepted call mSummonId is valid, and a repeated or
  // replayed Spawn answers null.
  if (mSummonId.IsValid() || mWorld == nullptr || mUnitDescription == nullptr) return nullptr;
  if (!IsReplayFromOwner("Spawn")) return nullptr;
  // Set before the unit is built, so the point counts as used even if the repository returns no
  // unit.
  mSummonId = id;
  // The unit gets the point's Role(), already resolved from the side, and not the summoner's. For
  // side Enemy that is a role of the opposing team.
  Common::UnitDataStatic* staticData = Common::UnitDataStatic::Construct(
      Role(), mUnitDescription->ClassType(), mUnitDescription->DescriptionId(), mSkinID);
  staticData->ExtraInit(mOwnerActiveRunesData, std::nullopt, nullptr);
  // The record points at this point's restrictions, which outlive it.
  Common::UnitDataDynamic* dynamicData =
      Common::UnitDataDynamic::Construct(mUnitDescription, &mInitRestrictions, Position(), Geom2d::Rotation(mViewAngle),
                                         mTag, mTag, mTag, 0, false);
  const UnitP2pSyncInfo info(true, mCause, mCause, mIsWorldOwnerInitiated);
  return mWorld->UnitRepository().Construct(info, id, staticData, dynamicData, this, this, mTTL, mTimeoutDeathAnim);
}

// Ends the point only; the summoned unit is marked for destroy separately, in
// ImpactSpawner::OnTick.
void SummonerSpawnPoint::Kill() {
  if (IsReplayFromOwner("Kill")) ReadyToDie();
}

bool SummonerSpawnPoint::IsReplayFromOwner(const char* call) const {
  if (mWorld == nullptr) return false;
  LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>* sync = mWorld->Synchronizer();
  // An applying role is present only while a peer's call is being replayed. Without one the call
  // is local and passes.
  if (sync == nullptr || !sync->ApplyingRole()) return true;
  const PlayerRole sender = *sync->ApplyingRole();
  // Judged by the summoner's role and not by Role(): for side Enemy the two differ, and the
  // summoning peer must still be let through.
  if (mWorld->IsModificationAllowedFor(sender, mOwnerRole, mOwnerRole)) return true;
  Log::e("{0} of summon spawn point {1} replayed from {2} is dropped", call, Id(), sender.ToString());
  return false;
}

void SummonerSpawnPoint::Collect() {
  // A null world marks a point already collected, which is why mWorld is cleared only near the
  // end, after the steps that need it.
  if (mWorld == nullptr) return;
  SpawnPoint::Collect();
  // The context holds the wrapper as its receiver: the context goes first.
  if (IServerWorld::SummonSpawnPointsContext* summons = mWorld->ContextForSummonSpawnPoints()) {
    // The cause is the key of the sub-context, so it has to be kept until this call and is cleared
    // afterwards.
    if (mCause != nullptr) summons->RemoveSubContext(mCause);
  }
  mWrapper.reset();
  mIsWorldOwnerInitiated = false;
  mUnitDescription = nullptr;
  mSkinID = -1;
  mOwnerActiveRunesData.reset();
  mTag.clear();
  mViewAngle = 0.0f;
  mInitRestrictions.Clear();
  mSide = SpawnSide::Ally;
  mOwnerRole = PlayerRole::InvalidRole;
  mOwnerId = EntityId::Invalid;
  mOwnerSkinDependent = false;
  mOwnerRpgDependent = false;
  mTTL = DeltaTime::Zero();
  mTimeoutDeathAnim = 0;
  mSummonId = EntityId::Invalid;
  mWorld = nullptr;
  mCause = nullptr;
}

// --- impact spawner ------------------------------------------------------------------------------

namespace {

// "Gate.North": group North of spawn point Gate; "Gate": group Gate of it.
std::optional<std::vector<Geom2d::Vector>> SummonWayPoints(IServerWorld& world, const std::string& spawnWayPoints) {
  if (spawnWayPoints.empty()) return std::nullopt;
  const size_t dot = spawnWayPoints.find('.');
  // Without a dot, find gives npos and substr takes the whole text, so point and group share one
  // name.
  const std::string pointName = spawnWayPoints.substr(0, dot);
  std::string groupName = pointName;
  if (dot != std::string::npos) {
    const size_t next = spawnWayPoints.find('.', dot + 1);
    // Anything after a second dot is ignored. In "Gate.North.Extra" the dots are at 4 and 10, so
    // 10 - 4 - 1 = 5 characters are taken from index 5: "North".
    groupName = spawnWayPoints.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
  }
  auto* spawner = dynamic_cast<IUnitSpawner*>(world.FindSpawner(pointName));
  // The cast gives null both for an unknown name and for a spawner of another kind, so the two
  // share one message.
  if (spawner == nullptr) {
    Log::e("Spawn point {0} not found", pointName);
    return std::nullopt;
  }
  const std::vector<Geom2d::Vector>* wayPoints = spawner->GetWayPoints(groupName);
  if (wayPoints == nullptr || wayPoints->empty()) {
    Log::e("Way points are empty or group {0} not exist in spawn point {1}", groupName, pointName);
    return std::nullopt;
  }
  // Returns a copy, so the summon's path does not depend on the other spawn point afterwards.
  return *wayPoints;
}

}  // namespace

ImpactSpawner* ImpactSpawner::Construct(CausePtr cause, bool isWorldOwnerInitiated, int32_t spawnerId,
                                        IServerWorld& world, const Common::SummonSData& sData, IUnitImpl& owner,
                                        const Common::UnitDescription& unitDescription, DeltaTime ttl,
                                        Geom2d::Vector position, float viewAngle, uint8_t timeoutDeathAnim) {
  // A negative skin in the data means the caster's own skin is tried on the summon.
  const bool skinDependent = sData.SkinID < 0;
  int16_t skin = skinDependent ? owner.SkinId() : sData.SkinID;
  const Common::UnitSkinSetData* skins = unitDescription.SkinData();
  // Skin 0 needs no lookup, and a skin the unit lacks falls back to it. With -1 in the data and a
  // caster wearing 3, a unit without skin 3 silently gets 0, since a caster's skin need not exist
  // on the summon. With 3 written in the data the same fallback is logged.
  if (skin != 0 && (skins == nullptr || !skins->IsSkinExists(skin))) {
    if (!skinDependent) Log::e("Skin {0} from unit {1} not exists", skin, unitDescription.DescriptionId());
    skin = 0;
  }
  std::optional<std::vector<uint8_t>> runes;
  // A caster whose runes are not a rune set leaves this empty, and the summon is built without
  // rune data.
  if (const auto* runeSet = dynamic_cast<const Common::IRuneSetComponent*>(owner.ActiveRunes())) {
    runes = runeSet->ActiveRunesData();
  }
  ImpactSpawner* spawner = ObjectPool<ImpactSpawner>::Allocate();
  // The spawner stores the address of the unit description, so the world's descriptions must
  // outlive it.
  spawner->InitConstruct(std::move(cause), isWorldOwnerInitiated, world, spawnerId, sData.Tag.value_or(std::string()),
                         sData.Side, owner.Role(), viewAngle, position, owner.Id(), std::move(runes), &unitDescription,
                         skin, sData.Restrictions.get(), skinDependent, sData.ImportRpgFromOwner, ttl,
                         timeoutDeathAnim);
  std::optional<std::vector<Geom2d::Vector>> wayPoints =
      SummonWayPoints(world, sData.SpawnWayPoints.value_or(std::string()));
  // Must follow InitConstruct, because TryWrap announces the fields set there and needs the world
  // and the cause. Without this pointer OnTick does nothing.
  spawner->mSummonSpawner = spawner->TryWrap();
  spawner->mStrategy = sData.Strategy;
  spawner->mStrategyTemplateId = sData.StrategyTemplateId;
  spawner->mDestroyDeadImmidiately = sData.DestroyDeadImmidiately;
  spawner->mWayPoints = std::move(wayPoints);
  return spawner;
}

void ImpactSpawner::FillWayPoints(std::optional<GroupWayPoints>& wayPoints) {
  SpawnGroups::FillWayPoints(Name(), WayPoints(), wayPoints);
}

void ImpactSpawner::PushCorpse(EntityId) {
  IServerWorld* world = World();
  if (world == nullptr) return;
  // Until this runs the time is Infinity and OnTick never ends the spawner. With the immediate
  // flag it becomes the start of the current tick, which the next OnTick has already reached.
  mTimeToSpawnerDie =
      world->TickStart() + (mDestroyDeadImmidiately ? DeltaTime::Zero() : SpawnGroups::DEFAULT_DIE_RESPAWN_TIMEOUT);
}

IUnitImpl* ImpactSpawner::Spawn(EntityId id) {
  IUnitImpl* unit = SummonerSpawnPoint::Spawn(id);
  // The strategy is set only when the base really built a unit, so a refused or repeated call
  // changes nothing. A decoy has the base Spawn alone and sets no strategy.
  if (unit != nullptr) World()->SetStrategy(mStrategy, mStrategyTemplateId, nullptr, unit, unit);
  return unit;
}

void ImpactSpawner::OnTick() {
  IServerWorld* world = World();
  if (IsDead() || world == nullptr || mSummonSpawner == nullptr) return;
  // Called through mSummonSpawner and not on this object, so that the wrapper can record it. The
  // id is generated here and travels as the argument, which lets every peer build the unit under
  // the same id.
  if (!SummonId().IsValid()) mSummonSpawner->Spawn(EntityId(world->EntityIdSource().GenNewId()));
  if (world->TickStart() >= mTimeToSpawnerDie) {
    // Read before Kill, so that the lookup below does not depend on what the point still holds
    // after its end.
    const EntityId summon = SummonId();
    mSummonSpawner->Kill();
    // The summon may be gone from the repository by now; then there is nothing left to mark.
    if (IUnitImpl* unit = world->UnitRepository().Find(summon)) unit->MarkForDestroy();
  }
}

void ImpactSpawner::Collect() {
  SummonerSpawnPoint::Collect();
  // An old time left in a pooled spawner would end the next summon on its first tick.
  mTimeToSpawnerDie = Time::Infinity();
  mWayPoints.reset();
  // May have pointed at the wrapper, which the base Collect has just destroyed.
  mSummonSpawner = nullptr;
  mStrategy = Common::StrategyType::Undefined;
  mStrategyTemplateId = 0;
  mDestroyDeadImmidiately = false;
}

// --- decoy -----------------------------------------------------------------------------------

SummonerDecoySpawnPoint* SummonerDecoySpawnPoint::Construct(
    CausePtr cause, IServerWorld& world, int32_t id, std::string tag, SpawnSide side, PlayerRole ownerRole,
    EntityId ownerId, std::optional<std::vector<uint8_t>> ownerActiveRunesData,
    const Common::UnitDescription* unitDescription, int16_t skinId, float viewAngle,
    const Common::IInitRestrictions* initRestrictions, Geom2d::Vector position, bool ownerSkinDependent,
    bool ownerRpgDependent) {
  SummonerDecoySpawnPoint* decoy = ObjectPool<SummonerDecoySpawnPoint>::Allocate();
  // The lifetime is infinite because the decoy does not time its summon; its end comes with the
  // replayed Kill. The cause is the summoning peer's, so that both sides can find the same
  // sub-context.
  decoy->InitConstruct(std::move(cause), false, world, id, std::move(tag), side, ownerRole, viewAngle, position,
                       ownerId, std::move(ownerActiveRunesData), unitDescription, skinId, initRestrictions,
                       ownerSkinDependent, ownerRpgDependent, DeltaTime::Infinity(), 3);
  return decoy;
}

// --- the impact ----------------------------------------------------------------------------------

void Summon::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                           IStatusInfo* status, IUnitProviderDData* affectorProvider,
                           IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  // Without data the node stays inert: Apply sees the null and summons nothing.
  if (mSData == nullptr) return;
  FatAlgorithmContext* context = Context();
  ITrajectoryProvider* provider =
      context != nullptr ? context->GetDData<ITrajectoryProvider>(mSData->TrajectoryProviderId) : nullptr;
  // Takes a reference on the trajectory, which Collect gives back with Free.
  Shared::Collectable::Set(mSpawnTrajectory, provider != nullptr ? provider->Trajectory() : nullptr);
  // Evaluated once, when the node is set up, so a later change of the runes does not alter the
  // lifetime given to the spawner.
  mTimeToLife = RuneParameterTrusted::Evaluate(mSData->TimeToLife, fatAlgorithmContextProvider, 0);
}

float Summon::ViewAngle(IUnitImpl& owner, Geom2d::Vector position) const {
  // Reads the data and the trajectory without checks, so it may be called only after Apply has
  // tested both. Angles are in radians.
  switch (mSData->ViewDirection) {
    case SpawnViewDirection::Ignore:
      return 0.0f;
    case SpawnViewDirection::ViewOnCamera:
      return ViewOnCameraAngle;
    case SpawnViewDirection::Random: {
      IServerWorld* world = World();
      Common::IRandomShared* random = world != nullptr ? world->Random() : nullptr;
      // Scales the draw to a full turn: 0.25 gives 1.570796, a quarter turn. Without a random
      // source the angle is 0.
      return random != nullptr ? static_cast<float>(random->NextDouble()) * 6.283184f : 0.0f;
    }
    case SpawnViewDirection::ToCaster:
      // The vector runs from the summon to the caster: with the caster at (0, 0) and the summon at
      // (3, 0) it is (-3, 0). FromCaster below uses the opposite, (3, 0).
      return (owner.Position() - position).ToRadiansAngle();
    case SpawnViewDirection::FromCaster:
      return (position - owner.Position()).ToRadiansAngle();
    case SpawnViewDirection::AsCaster:
      return owner.Direction().Angle();
    case SpawnViewDirection::ByTrajectory:
      return mSpawnTrajectory->Tangent().ToRadiansAngle();
  }
  return 0.0f;
}

bool Summon::Apply(Time time) {
  IUnitImpl* owner = Affector();
  if (!InstantaneousImpact::Apply(time)) return false;
  IServerWorld* world = World();
  FatAlgorithmContext* context = Context();
  if (mSData == nullptr || mSpawnTrajectory == nullptr || owner == nullptr || world == nullptr || context == nullptr) {
    return true;
  }
  const Geom2d::Vector position = mSpawnTrajectory->Position();
  const float viewAngle = ViewAngle(*owner, position);
  const Common::Descriptions* descriptions = world->Descriptions();
  const Common::UnitDescription* description =
      descriptions != nullptr ? descriptions->GetUnitDescription(mSData->UnitDescriptionID) : nullptr;
  if (description == nullptr) {
    Log::e("UnitData description not found, Id: {0}", mSData->UnitDescriptionID);
    return true;
  }
  // Drawn before the cause is settled because both branches need it: one records it in the cause
  // history, the other makes the cause out of it. The number is used up even if the summon is then
  // refused.
  const int32_t spawnerId = world->UnitSpawnerSource().GenNewId();
  CausePtr cause;
  if (world->IsAbilityWithCauseFullyQualified(context->AbilityId())) {
    cause = context->Cause();
    // Tested before the history is touched, so a peer that did not initiate the ability leaves no
    // entry for this cause.
    if (!context->IsWorldOwnerInitiated()) return true;
    // Refuses a cause that is already recorded, so one cause brings in one summon.
    if (!world->SummonSpawnPointCauseHistory().TryAddCause(cause, spawnerId, world->TickEnd())) return true;
  } else {
    // The ability's cause is not enough here, so the new spawner id serves as the key. Being newly
    // generated it needs no history check, only the right to make the change.
    cause = SpawnerIDCause::Construct(ID<IUnitSpawner>(spawnerId), *world);
    if (!IsModificationAllowed()) return true;
  }
  ImpactSpawner* spawner =
      ImpactSpawner::Construct(std::move(cause), context->IsWorldOwnerInitiated(), spawnerId, *world, *mSData, *owner,
                               *description, mTimeToLife, position, viewAngle, mSData->TimeoutDeathAnim);
  // Added before the tick, so the world already knows the spawner when its unit is built.
  world->AddSpawner(spawner);
  spawner->Tick();
  return true;
}

void Summon::Collect() {
  InstantaneousImpact::Collect();
  // Balances the Set in InitConstruct; the node must not use the trajectory afterwards.
  Shared::Collectable::Free(mSpawnTrajectory);
  mSData = nullptr;
  mTimeToLife = DeltaTime::Zero();
}

}  // namespace Shared::Battle::Trusted
