/*
 * Runs the authoritative side of a battle: it owns the server-only data, turns client input and AI
 * decisions into commands, and sends the resulting state to the clients. CollectCommands and
 * ProcessStrategies fill one command queue, which ProcessCommands applies and empties. Changes to
 * units and dispatches gather in their synchronizers until SendSyncWorld writes them into a queue
 * per role. Unit and dispatch repositories report additions and removals through handlers set in
 * the constructor, so create messages and last updates go out without the creating code asking for
 * them. With a peer synchronizer, ownership questions go to PeerOwnership; without one, this world
 * counts as owner of everything. Destroy undoes the constructor's subscriptions and must run while
 * the shared data and transport still exist.
 */
#include "battle/trusted/world/TrustedLogic.h"

#include "battle/trusted/algorithms/AbilityParamsEvaluator.h"

#include "battle/trusted/entities/SpawnPoints.h"

#include "battle/trusted/ai/AiResources.h"

#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/world/TrustedSyncModels.h"

#include <algorithm>
#include <exception>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/common/units/UnitAttributes.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Common::BattleTopology;
using Common::EntitiesUpdateMessage;
using Common::LogicMessage;
using Common::UnitClassType;
using Common::Commands::CommandData;
using Common::Commands::CommandType;
using DBG::Diagnostics;

namespace {

// Room for the base strategies: units a spawn point is likely to make over a
// battle, and at least this many.
constexpr size_t STRATEGIES_PER_SPAWN_POINT = 16;
constexpr size_t MIN_STRATEGIES = 64;

// Ids r + kP: a source whose next id can be read, so that the spawner
// source can continue after the script's own ids.
template <class T>
class StrideIdSource final : public IDSource<T> {
 public:
  // prevId is the id before the first one handed out, not the first id itself. Sources with the
  // same stride and different prevId below that stride give ids that cannot collide: with stride
  // 4, prevId 1 stays on 1 modulo 4 and prevId 2 on 2 modulo 4.
  StrideIdSource(int32_t prevId, int32_t stride) : mCounter(prevId, stride) {}
  int32_t GenNewId() override { return mCounter.Next(); }
  // Reads the coming id without using it up. The sum is taken unsigned because signed overflow is
  // undefined, while unsigned addition wraps.
  int32_t NextId() const {
    return int32_t(uint32_t(mCounter.Last()) + uint32_t(mCounter.Stride()));
  }

 private:
  IdDetail::IdCounter<int32_t> mCounter;
};

const char* FinishStateName(Common::BattleFinishState state) {
  switch (state) {
    case Common::BattleFinishState::Normal: return "Normal";
    case Common::BattleFinishState::NoPlayers: return "NoPlayers";
    case Common::BattleFinishState::Surrender: return "Surrender";
    case Common::BattleFinishState::Cheat: return "Cheat";
  }
  // Reached for a value outside the listed states, for example one cast from a number, so the log
  // line still gets a readable text.
  return "Unknown";
}

}  // namespace

// --- Commands -----------------------------------------------------------------

void Implementator::Process(ITrustedWorldController& world, Common::ICommandQueue<CommandData*>& commands) {
  // Count is read on each pass, so a command appended to this queue while another is being applied
  // is handled in the same call. Otherwise the Clear below would drop it without a Release.
  for (int32_t i = 0; i < commands.Count(); ++i) {
    CommandData* command = commands[i];
    if (command == nullptr) {
      Diagnostics::Assert(false, "Command is null");
      continue;
    }
    world.Factory().ApplyCmd(command, world);
    // The queue holds the reference handed over by whoever pushed the command, and it ends here.
    // The released pointer stays in its slot until Clear, so nothing may read earlier slots during
    // the loop.
    command->Release();
  }
  commands.Clear();
}

// --- Server data --------------------------------------------------------------

ServerOnlyData::ServerOnlyData(TrustedLogic& world, std::unique_ptr<BattleScript> battleScript,
                               Common::SharedData& sharedData)
    : mBattleScript(std::move(battleScript)) {
  // The order of these lines matters: the client table reads the topology from the script stored
  // just above, and the selector and geometry manager are built on the unit and dispatch
  // repositories, which must therefore exist first.
  mClients = std::make_unique<Trusted::ClientDB>(world, mBattleScript->Topology());
  mBattleEvents = Statistics::ConstructBattleEventList(world);
  mUnits = std::make_unique<UnitRepository>(world, &world, sharedData.UnitsSource());
  mDispatches = std::make_unique<DispatchRepository>(world, sharedData.DispatchesSource());
  mSelector = std::make_unique<ServerObjectSelector>(*mUnits, *mDispatches);
  mGeometryManager = std::make_unique<Common::GeometryManager<IUnitImpl, IDispatchImpl>>(*mUnits, *mDispatches);
  // The lambda keeps a reference to the world, so this consumer must not be called after the world
  // is gone.
  SendMessageConsumer = std::make_unique<Common::GUIDebugSendMessageConsumer>(
      [&world](PlayerRole role, Common::LogicMessage* message) { world.SendMessage(role, message); });
  mXDebug.AddConsumer(SendMessageConsumer.get());
}

ServerOnlyData::~ServerOnlyData() { Cleanup(); }

// Called by TrustedLogic::Destroy and again by the destructor. Each list is emptied before its
// elements are released, so the second call finds nothing to release twice. The repositories
// themselves stay allocated, which keeps look-ups through them possible between the two calls.
void ServerOnlyData::Cleanup() {
  mEventManager.Clear(true);
  std::map<int32_t, AbilityParamsEvaluator*> evaluators;
  // Swapping into a local first means that a Release which reaches back into this cache sees an
  // empty map and cannot disturb the loop.
  evaluators.swap(mAbilityParamsEvaluators);
  for (auto& [abilityId, evaluator] : evaluators) {
    // GetAbilityParamsEvaluator also caches failed constructions as null, so entries here may be
    // null.
    if (evaluator != nullptr) evaluator->Release();
  }
  mDispatches->ClearAll();
  mUnits->ClearAll();
  std::vector<ISpawnPoint*> spawners;
  spawners.swap(mSpawners);
  for (ISpawnPoint* spawner : spawners) spawner->Release();
  mCheatCodes.clear();
  auto releaseAll = [](auto& list) {
    auto left = std::move(list);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly
    // before any Release can run code that looks at the list.
    list.clear();
    for (auto* alg : left) alg->Release();
  };
  releaseAll(mAbilities);
  releaseAll(mTDispatches);
  releaseAll(mFDispatches);
  releaseAll(mStatuses);
  releaseAll(mRootStubs);
  mGlobalTriggers.Release();
  mDebugTriggers.Release();
}

// --- Per-role queue -----------------------------------------------------------

RoleFullSendData::RoleFullSendData()
    : mProtocolWriter(Serializer::TrivialFactory::Instance()), mUpdateMessage(EntitiesUpdateMessage::Construct()) {}

void RoleFullSendData::Enqueue(EntityId entityId, Common::ComponentId componentId, Common::EventUnion* eventData) {
  mUpdateMessage->AddChangeEvent(entityId, componentId, eventData);
}

// Hands the pending message to the caller and starts a new one, so Enqueue has a message to write
// to right after. Bytes collected in the writer become the message's data, and the writer is reset
// so that they are not sent again with the next message. With no bytes written, the message
// carries just its change events.
EntitiesUpdateMessage* RoleFullSendData::ExtractMessage() {
  if (mProtocolWriter.ByteSize() > 0) {
    int32_t size = 0;
    const std::vector<uint8_t>& bytes = mProtocolWriter.Writer.ShowByteDataUnsafe(size);
    mUpdateMessage->SetData(Shared::ByteArray::Allocate(bytes, 0, size));
    mProtocolWriter.Reset();
  }
  EntitiesUpdateMessage* message = mUpdateMessage;
  mUpdateMessage = EntitiesUpdateMessage::Construct();
  return message;
}

// Frees the message still pending. The pointer is not cleared, so this must be called once and
// nothing may be enqueued afterwards; TrustedLogic::Destroy ensures the single call through its
// mDestroyed flag.
void RoleFullSendData::Destroy() { Shared::Collectable::Free(mUpdateMessage); }

// --- Construction -------------------------------------------------------------

TrustedLogic::TrustedLogic(PlayerRole role, ITrustedFactoryMap& factory, const Common::BattleData& battleData,
                           Common::SharedData& sharedData, std::unique_ptr<BattleScript> battleScript,
                           Common::ITrustedSideTransport& transport, const Common::PlayerDataSet* playersData,
                           IBattleStatisticsTracker* statisticsTracker, IAIResourcesHandler* aiResourcesHandler,
                           const Shared::IDateTimeProvider& clock, ILogicInfoPresenterProxy* lipProxy,
                           IP2PSynchronizer* p2pSynchronizer)
    : mRole(role),
      mFactory(factory),
      mSharedData(sharedData),
      mStatisticsTracker(statisticsTracker),
      mCommandQueueWrapper(&mCommandQueue),
      mTransport(transport),
      mDescriptions(battleData.UnitDescriptions),
      mMissionConstants(battleData.MapData != nullptr ? &battleData.MapData->MissionConstants() : nullptr),
      mAbilitySlotUpgradeSettings(battleData.MapData != nullptr ? &battleData.MapData->AbilitySlotUpgradeSettings()
                                                                : nullptr),
      mBattleScriptType(battleData.BattleScriptType),
      mBattleMode(battleData.BattleMode),
      mItemsDescriptions(battleData.ItemsDescriptions),
      mHeroes(playersData),
      mMissionType(battleData.MissionType),
      mClock(clock) {
  Log::i("Starting TrustedLogic. P2PMode:{0}, Role:{1} ", p2pSynchronizer != nullptr ? "on" : "off", role.ToString());
  // The rows its peers' frames name models by.
  RegisterTrustedSyncModels();
  mSharedData.SetWorld(this);

  // Destroy unsubscribes by position: 0 is units added, 1 units before remove, 2 dispatches added,
  // 3 dispatches before remove. Adding or reordering a subscription here needs the same change
  // there.
  mSubscriptions.push_back(
      mSharedData.UnitsSource().SubscribeOnAdded([this](Common::IUnitData* unitData) { OnAddUnit(unitData); }));
  mSubscriptions.push_back(mSharedData.UnitsSource().SubscribeOnBeforeRemove(
      [this](Common::IUnitData* unitData) { OnBeforeRemoveUnit(unitData); }));
  mSubscriptions.push_back(mSharedData.DispatchesSource().SubscribeOnAdded(
      [this](Common::IDispatchData* dispatchData) { OnAddDispatch(dispatchData); }));
  mSubscriptions.push_back(mSharedData.DispatchesSource().SubscribeOnBeforeRemove(
      [this](Common::IDispatchData* dispatchData) { OnBeforeRemoveDispatch(dispatchData); }));

  // The script moves into the server data, so the battleScript parameter is empty from here on and
  // the script is reached through mServerData. The repository handlers below are attached before
  // the script's Init, so units it creates there are announced like later ones.
  mServerData = std::make_unique<ServerOnlyData>(*this, std::move(battleScript), sharedData);
  mServerData->mClients->SubscribeOnActiveHeroChanged(
      [this](PlayerRole r, IUnitImpl* prev, IUnitImpl* next) { OnActiveHeroChanged(r, prev, next); });
  mServerData->mUnits->OnAdded().Add([this](IUnitImpl* unit) { OnAddUnitImpl(unit); });
  mServerData->mUnits->OnBeforeRemove().Add([this](IUnitImpl* unit, bool notify) { OnRemovingUnitImpl(unit, notify); });
  mServerData->mDispatches->OnAdded().Add([this](IDispatchImpl* dispatch) { OnAddDispatchImpl(dispatch); });
  mServerData->mDispatches->OnBeforeRemove().Add(
      [this](IDispatchImpl* dispatch, bool notify) { OnRemovingDispatchImpl(dispatch, notify); });

  const BattleTopology& topology = mServerData->mBattleScript->Topology();
  // A role the topology does not know may give a negative index, which becomes 0, and the player
  // count is raised to at least 1 so that no stride is zero.
  const int32_t r = std::max(0, topology.GetRoleIndex(role));
  const int32_t p = std::max(1, topology.GetPlayersCount());
  // Casts step by twice the player count from twice the role index, so cast ids are even on all
  // peers. For role index 1 of 4 players they lie on 2 modulo 8, while the entity ids below lie on
  // 1 modulo 4.
  mCastIdSource = std::make_unique<StrideIdSource<ICastAttempt>>(2 * r, 2 * p);
  mEntityIdSource = std::make_unique<StrideIdSource<Battle::IEntity>>(r, p);
  // Trigger ids, like the script's spawner ids below, start from 0 with stride 1 whatever the role
  // is, so peers that create the same objects in the same order number them alike.
  mTriggerIdSource = std::make_unique<StrideIdSource<ITrigger>>(0, 1);
  mAlgorithmIdSource = std::make_unique<StrideIdSource<IAlgorithmId>>(r, p);
  mVisualObjectIdSource = std::make_unique<StrideIdSource<Common::IVisualObject>>(r, p);
  // The plain pointer is kept to read NextId after the script has run; mUnitSpawnerSource owns the
  // object.
  auto* scriptSpawners = new StrideIdSource<IUnitSpawner>(0, 1);
  mUnitSpawnerSource.reset(scriptSpawners);

  if (lipProxy != nullptr && lipProxy->IsEnabled()) {
    mOwnLogicInfoCollector = std::make_unique<TrustedLogicInfoCollector>(*lipProxy);
    mLogicInformer = mOwnLogicInfoCollector.get();
    mLogicInfoCollector = mOwnLogicInfoCollector.get();
  } else {
    // The shared stub stands in when nobody collects logic info, so both pointers are set in
    // either case and SendSyncWorld can call the informer without a check.
    mLogicInformer = &LogicInfoCollectorStub::Instance();
    mLogicInfoCollector = &LogicInfoCollectorStub::Instance();
  }

  // Before the script sets its spawn points up under "SpawnPoints".
  if (p2pSynchronizer != nullptr) mPeer = std::make_unique<PeerWorldSync>(*this, *p2pSynchronizer, r, p);

  mConnectSubscription = mTransport.SubscribeOnConnect([this](PlayerRole r2) { OnConnect(r2); });
  mDisconnectSubscription = mTransport.SubscribeOnDisconnect([this](PlayerRole r2) { OnDisconnect(r2); });
  // The environment is connected like a client, from time zero, which lets CollectCommands advance
  // its clock together with the players'.
  mServerData->mClients->Connect(topology.Environment().FirstRole(), Time::Zero());

  mServerData->mBattleScript->Init(*this, battleData.MapData, playersData);
  mBattleFinishDelayTime = DeltaTime(BATTLE_FINISH_DELAY_MS);
  // A handler given by the caller stays the caller's and must outlive this world, as just a plain
  // pointer is kept. One built here belongs to mOwnAiResources.
  if (aiResourcesHandler == nullptr) {
    mOwnAiResources = Ai::BuildStaticResources();
    aiResourcesHandler = mOwnAiResources.get();
  }
  mServerData->aiResources = aiResourcesHandler;
  aiResourcesHandler->Init(*this, battleData, sharedData, *mServerData);
  // Done after the script's Init, when the number of spawn points is known. Ten spawn points
  // reserve 160 entries; three would give 48, so the minimum of 64 is used.
  mBaseStrategies.reserve(
      std::max<size_t>(mServerData->mSpawners.size() * STRATEGIES_PER_SPAWN_POINT, MIN_STRATEGIES));
  // Clients behind a transport that is not shared have to be told about changed areas by message.
  // The callback captures this world, so Destroy replaces it with an empty one under the same
  // condition.
  if (!mTransport.IsSharedTransport() && mSharedData.Movement != nullptr) {
    mSharedData.Movement->SetAreaCollisionMaskCallback(
        [this](int32_t areaId, Common::CollisionMask mask) { onSetAreaPassability(areaId, mask); });
  }
  // NextId must be read before the assignment below, which destroys the object scriptSpawners
  // points to. If the script used ids 1 to 5, next is 6; role index 1 of 4 players then continues
  // with 11, 15, 19, and role index 0 with 10, 14, 18. No peer's new id meets a script id or
  // another peer's.
  const int32_t next = scriptSpawners->NextId();
  mUnitSpawnerSource = std::make_unique<StrideIdSource<IUnitSpawner>>(r + next, p);
}

TrustedLogic::~TrustedLogic() { Destroy(); }

// The null checks cover calls that arrive while ServerOnlyData is still being built: mServerData
// is assigned only once that constructor has returned.
bool TrustedLogic::IsControlByPlayer(PlayerRole role, EntityId id) const {
  return mServerData != nullptr && mServerData->mClients != nullptr && mServerData->mClients->IsControlByPlayer(role, id);
}

// May be called directly and then again by the destructor; the flag makes the second call do
// nothing. The order goes from the outside in: the transport closes first, entities are cleared
// while the shared subscriptions still stand, and the subscriptions and the world pointer go last.
void TrustedLogic::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  mTransport.Close();
  mTransport.UnsubscribeOnConnect(mConnectSubscription);
  mTransport.UnsubscribeOnDisconnect(mDisconnectSubscription);
  if (!mTransport.IsSharedTransport() && mSharedData.Movement != nullptr) {
    mSharedData.Movement->SetAreaCollisionMaskCallback({});
  }
  // Commands pushed after the last tick's processing are still owned here.
  for (int32_t i = 0; i < mCommandQueue.Count(); ++i) {
    if (Common::Commands::CommandData* command = mCommandQueue[i]) command->Release();
  }
  mCommandQueue.Clear();
  // Clears entities before the role queues are freed, because removal handlers can still write
  // final updates into those queues through GetRoleSendData.
  mServerData->Cleanup();
  for (auto& [role, data] : mSendDatas) data->Destroy();
  if (mPeer) {
    // The shared units and dispatches hold contexts of the peer's tree, which
    // goes with the world: they go first.
    mSharedData.UnitsSource().ClearAll();
    mSharedData.DispatchesSource().ClearAll();
  }
  // The indices follow the order in which the constructor filled mSubscriptions.
  mSharedData.UnitsSource().UnsubscribeOnAdded(mSubscriptions[0]);
  mSharedData.UnitsSource().UnsubscribeOnBeforeRemove(mSubscriptions[1]);
  mSharedData.DispatchesSource().UnsubscribeOnAdded(mSubscriptions[2]);
  mSharedData.DispatchesSource().UnsubscribeOnBeforeRemove(mSubscriptions[3]);
  mSharedData.SetWorld(nullptr);
  // The peer goes only after the shared units and dispatches that refer to its tree were cleared
  // above.
  mPeer.reset();
}

// The topology belongs to the battle script inside mServerData, so the pointer is good for as long
// as the server data lives. Cleanup leaves the script in place.
const BattleTopology* TrustedLogic::Topology() const { return &mServerData->mBattleScript->Topology(); }

// --- Ownership ----------------------------------------------------------------

bool TrustedLogic::IsModificationAllowed(PlayerRole modifier, PlayerRole target) const {
  return IsModificationAllowedFor(mRole, modifier, target);
}

// Asks the question from the viewpoint of the given peer instead of this world's role. Without a
// peer synchronizer there is a single authority, so the answer is true for any pair of roles.
bool TrustedLogic::IsModificationAllowedFor(PlayerRole peer, PlayerRole modifier, PlayerRole target) const {
  if (!mPeer) return true;
  return PeerOwnership::IsModificationAllowed(*Topology(), *mServerData->mClients, peer, modifier, target);
}

// Decides whether this world is the one to drive an object of that role. ProcessBattleScript uses
// it to start passives for owned units, so two peers do not both start them for a player's unit.
bool TrustedLogic::IsObjectOwner(PlayerRole objectRole) const {
  if (!mPeer) return true;
  return PeerOwnership::IsObjectOwner(*Topology(), *mServerData->mClients, mRole, objectRole);
}

bool TrustedLogic::IsObjectOwnerFor(PlayerRole peer, PlayerRole objectRole) const {
  if (!mPeer) return true;
  return PeerOwnership::IsObjectOwner(*Topology(), *mServerData->mClients, peer, objectRole);
}

bool TrustedLogic::IsEnvironmentObject(PlayerRole casterRole) const {
  const BattleTopology& topology = *Topology();
  return topology.Environment().HasRole(casterRole) || topology.God().HasRole(casterRole);
}

bool TrustedLogic::IsAbilityWithCauseFullyQualified(int32_t abilityId) const {
  return Common::ResourcesHelper::Instance().IsAbilityWithCauseFullyQualified(abilityId);
}

PlayerRole TrustedLogic::GetWorldRole(PlayerRole role) const {
  const BattleTopology& topology = *Topology();
  // Roles outside the environment team speak for themselves and are returned unchanged.
  if (!topology.Environment().HasRole(role)) return role;
  // The environment's objects are replayed behind the buffer of the peer
  // that speaks for God, a player's once God's peer left.
  const PlayerRole god = PeerOwnership::ActingGod(topology, *mServerData->mClients);
  // When no acting god can be named, the topology's first God role is the fallback.
  return god.IsValid() ? god : topology.God().FirstRole();
}

// --- Look-ups -----------------------------------------------------------------

IUnitImpl* TrustedLogic::FindUnitImpl(EntityId id) const { return mServerData->mUnits->Find(id); }

IDispatchImpl* TrustedLogic::FindDispatchImpl(EntityId id) const { return mServerData->mDispatches->Find(id); }

// Goes through the implementation look-up and casts across to the other interface. An unknown id
// gives null, since a dynamic_cast of a null pointer is null.
Battle::IDispatch* TrustedLogic::FindDispatch(EntityId id) const {
  return dynamic_cast<Battle::IDispatch*>(FindDispatchImpl(id));
}

// The world takes the spawner over: ProcessBattleScript releases it once it is dead, and Cleanup
// releases those left. Null is dropped here, which is why the loops over mSpawners use their
// elements without a check.
void TrustedLogic::AddSpawner(ISpawnPoint* spawner) {
  if (spawner != nullptr) mServerData->mSpawners.push_back(spawner);
}

ISpawnPoint* TrustedLogic::FindSpawner(ID<Common::SpawnPointData> idData) const {
  for (ISpawnPoint* spawner : mServerData->mSpawners) {
    // A spawner can be dead and still listed until the spawner loop in ProcessBattleScript reaches
    // it, so the dead are skipped here.
    if (!spawner->IsDead() && spawner->IdData() == idData) return spawner;
  }
  return nullptr;
}

ISpawnPoint* TrustedLogic::FindSpawnerById(int32_t spawnerId) const {
  for (ISpawnPoint* spawner : mServerData->mSpawners) {
    if (!spawner->IsDead() && spawner->Id() == spawnerId) return spawner;
  }
  return nullptr;
}

ISpawnPoint* TrustedLogic::FindSpawner(const std::string& name) const {
  for (ISpawnPoint* spawner : mServerData->mSpawners) {
    // The first spawner with the name decides the result. If it is not a unit spawner the answer
    // is null, even if a later one has the same name.
    if (spawner->Name() == name) return dynamic_cast<IUnitSpawner*>(spawner) != nullptr ? spawner : nullptr;
  }
  return nullptr;
}

// Takes ownership in every case: on false the trigger has been released and the caller must not
// touch it again. The trigger is started before it is added, so a start that succeeded is
// cancelled when the set refuses it, for instance for a duplicate id or during a walk. A trigger
// that failed to start is released without Cancel.
bool TrustedLogic::AddTrigger(ITrigger* trigger) {
  if (trigger == nullptr) return false;
  const bool started = trigger->Start();
  if (started && mServerData->mGlobalTriggers.Add(trigger)) return true;
  if (started) trigger->Cancel();
  trigger->Release();
  return false;
}

// Follows the same start, add, cancel and release rules as AddTrigger, but for the debug set,
// which has its own ids and its own walk state.
bool TrustedLogic::AddDebugTrigger(ITrigger* trigger) {
  if (trigger == nullptr) return false;
  const bool started = trigger->Start();
  if (started && mServerData->mDebugTriggers.Add(trigger)) return true;
  if (started) trigger->Cancel();
  trigger->Release();
  return false;
}

// --- Messages -----------------------------------------------------------------

bool TrustedLogic::SendMessage(const Common::BattleTeam& team, LogicMessage* message) {
  mTransport.BroadcastEvent(team, message);
  return true;
}

bool TrustedLogic::SendMessage(PlayerRole role, LogicMessage* message) {
  SendEvent(role, message);
  return true;
}

bool TrustedLogic::SendMessage(LogicMessage* message) {
  mTransport.BroadcastEvent(message);
  return true;
}

// InvalidRole stands for all receivers and turns the send into a broadcast. The add handlers rely
// on this to announce new units and dispatches to everyone.
void TrustedLogic::SendEvent(PlayerRole receiver, LogicMessage* data) {
  if (receiver == PlayerRole::InvalidRole) {
    mTransport.BroadcastEvent(data);
  } else {
    mTransport.SendEvent(receiver, data);
  }
}

// --- Algorithms ---------------------------------------------------------------

bool TrustedLogic::CompleteAbilities(EntityId unitId, const AbilsSelector& predicate) {
  // The predicate has two outputs: its result selects the ability, and needDone selects how it
  // ends, Done for true and Cancel for false. An empty predicate cancels all living abilities of
  // the unit. The result tells whether at least one ability was ended.
  bool any = false;
  std::vector<IListedAbility*>& abilities = mServerData->mAbilities;
  // Walked by index with the size read on each pass, because Done or Cancel can run code that adds
  // abilities, and a growing vector would invalidate iterators.
  for (size_t i = 0; i < abilities.size(); ++i) {
    IListedAbility* ability = abilities[i];
    if (!ability->IsAlive() || ability->CasterId() != unitId) continue;
    bool needDone = false;
    if (predicate && !predicate(*ability, needDone)) continue;
    if (predicate && needDone) {
      ability->Done();
    } else {
      ability->Cancel();
    }
    any = true;
  }
  return any;
}

bool TrustedLogic::CompleteAbilities(EntityId unitId, Common::AbilitySlotType slotType,
                                     Common::AbilitySlotId slotTypeId, bool done) {
  return CompleteAbilities(unitId, [&](IListedAbility& ability, bool& needDone) {
    needDone = done;
    return ability.SlotType() == slotType && ability.SlotTypeId() == slotTypeId;
  });
}

// Passives marked as always alive survive the death. Other passives end as passivesDone says, and
// everything else is cancelled, since needDone stays false for it. When a unit dies by its timer,
// OnDie passes true, so its passives finish with Done while its other abilities are cancelled.
bool TrustedLogic::CompleteAbilitiesByDeath(EntityId unitId, bool passivesDone) {
  return CompleteAbilities(unitId, [&](IListedAbility& ability, bool& needDone) {
    if (ability.IsPassive()) {
      if (ability.IsAlwaysAlive()) return false;
      needDone = passivesDone;
    }
    return true;
  });
}

bool TrustedLogic::TerminateAbilities(EntityId unitId, Common::AbilitySlotType slotType,
                                      Common::AbilitySlotId slotTypeId) {
  // Both calls are made before their results are combined. Written as one || expression, the stubs
  // would be left running whenever an ability had been terminated.
  const bool abilities = TerminateFat(mServerData->mAbilities, unitId, slotType, slotTypeId);
  const bool stubs = TerminateFat(mServerData->mRootStubs, unitId, slotType, slotTypeId);
  return abilities || stubs;
}

bool TrustedLogic::TerminateTargetStatuses(EntityId unitId) {
  bool any = false;
  for (size_t i = 0; i < mServerData->mStatuses.size(); ++i) {
    IListedStatus* status = mServerData->mStatuses[i];
    if (status->Target() != unitId) continue;
    status->Terminate();
    any = true;
  }
  return any;
}

bool TrustedLogic::RemoveFromTargets(EntityId unitId) {
  bool any = false;
  for (size_t i = 0; i < mServerData->mTDispatches.size(); ++i) {
    // The call stands left of || so that it is made for each dispatch; with any on the left, the
    // walk would stop removing after the first hit.
    any = mServerData->mTDispatches[i]->TryRemoveFromTargets(unitId) || any;
  }
  return any;
}

void TrustedLogic::EmitAbilitiesSignal(EntityId unitId, Common::AbilitySlotType slotType,
                                       Common::AbilitySlotId slotTypeId, const std::string& signal) {
  for (size_t i = 0; i < mServerData->mAbilities.size(); ++i) {
    IListedAbility* ability = mServerData->mAbilities[i];
    // The signal goes to all matching abilities of the unit in that slot, not just the first, and
    // abilities that cannot invoke slots now are passed over.
    if (ability->CanInvokeSlots() && ability->CasterId() == unitId && ability->SlotType() == slotType &&
        ability->SlotTypeId() == slotTypeId) {
      ability->TryInvokeCustomSlot(signal);
    }
  }
}

// Leaves needDone at false, so the matching abilities are cancelled rather than done. Abilities
// marked as not interruptible keep running.
bool TrustedLogic::CompleteActiveAbilities(EntityId unitId) {
  return CompleteAbilities(unitId, [](IListedAbility& ability, bool&) {
    return ability.SlotType() == Common::AbilitySlotType::Active && !ability.IsNotInterrupt();
  });
}

bool TrustedLogic::CompleteActiveAbilities(EntityId unitId, bool isAttack) {
  return CompleteAbilities(unitId, [isAttack](IListedAbility& ability, bool&) {
    return ability.SlotType() == Common::AbilitySlotType::Active && !ability.IsNotInterrupt() &&
           ability.IsAttack() == isAttack;
  });
}

bool TrustedLogic::ApplyCast(CastAction& castAction, bool isWorldOwnerInitiated, CausePtr cause) {
  // Apply may give no ability, in which case there is nothing to add and the cast counts as
  // failed. The cause is moved and must not be used after this line.
  IListedAbility* ability = castAction.Apply(*this, isWorldOwnerInitiated, std::move(cause));
  return ability != nullptr && AddAbility(ability);
}

void TrustedLogic::OnDie(IUnitImpl* unit, bool byTimer) {
  if (unit != nullptr) CompleteAbilitiesByDeath(unit->Id(), byTimer);
}

// --- Dispatches ---------------------------------------------------------------

IDispatchImpl* TrustedLogic::CreateDispatchObject(EntityId dispatchId, EntityId casterId, Common::ResourceID effectId,
                                                  ITrajectory* trajectory, bool isMutableTrajectory) {
  // Without a trajectory there is no dispatch. Otherwise the static part takes the trajectory's
  // end points, and the dynamic part takes its current position and a rotation along its tangent,
  // so a trajectory already under way starts the dispatch where it stands.
  if (trajectory == nullptr) return nullptr;
  Common::DispatchDataStatic* staticData = Common::DispatchDataStatic::Construct(
      effectId, casterId, trajectory->From(), trajectory->To(), isMutableTrajectory);
  const Geom2d::Vector tangent = trajectory->Tangent();
  Common::DispatchDataDynamic* dynamicData = Common::DispatchDataDynamic::Construct(
      trajectory->Position(), Geom2d::Rotation(tangent.ToRadiansAngle()), 0.0f);
  return mServerData->mDispatches->Construct(dispatchId, staticData, dynamicData, trajectory);
}

IDispatchImpl* TrustedLogic::BuildDispatchObject(const CausePtr&, EntityId dispatchId, EntityId casterId, PlayerRole,
                                                 Common::ResourceID effectId, ITrajectory* trajectory,
                                                 bool isMutableTrajectory) {
  return CreateDispatchObject(dispatchId, casterId, effectId, trajectory, isMutableTrajectory);
}

void TrustedLogic::MarkDispatchForDestroy(const CausePtr&, EntityId dispatchId) {
  // The dispatch is just marked here and an unknown id is ignored. Marked dispatches are collected
  // by ClearDestroyed in DestroyEntities, so pointers held by the current step are not pulled
  // away.
  if (IDispatchImpl* dispatch = FindDispatchImpl(dispatchId)) dispatch->MarkForDestroy();
}

// --- Controller ---------------------------------------------------------------

void TrustedLogic::AddCheatCode(std::unique_ptr<AbstractCheat> cheat) {
  // Cheats are queued and run later by ProcessCheats, not at the moment they arrive.
  if (cheat != nullptr) mServerData->mCheatCodes.push_back(std::move(cheat));
}

bool TrustedLogic::PlayerActivateControl(PlayerRole role, int32_t slotID) {
  if (ControllableHeroes* heroes = mServerData->mClients->GetPlayerRoleControlledHeroSet(role)) {
    heroes->AssumeControl(slotID);
  }
  return true;
}

// Tells the clients only when the value changes. A client that joins while strategies are paused
// learns of it from OnConnect.
void TrustedLogic::PauseStrategies(bool isPause) {
  if (mSharedData.mPauseAllStrategies == isPause) return;
  Log::i("PauseStrategies({0})", isPause);
  mSharedData.mPauseAllStrategies = isPause;
  SendMessage(Common::RefreshAIPolicyMessage::Construct(isPause));
}

void TrustedLogic::PauseGameTime(bool isPause) {
  if (mSharedData.mGameTimePaused == isPause) return;
  Log::i("PauseGameTime({0})", isPause);
  mSharedData.mGameTimePaused = isPause;
}

bool TrustedLogic::CompleteAllQuests() {
  // Scripts that do not offer the cheat interface cannot be forced to win, and the call then
  // reports false.
  auto* cheats = dynamic_cast<IBattleScriptCheatCode*>(mServerData->mBattleScript.get());
  if (cheats == nullptr) return false;
  cheats->ForceWin();
  return true;
}

// --- Tick steps ---------------------------------------------------------------

void TrustedLogic::ProcessBattleScript() {
  mSummonSpawnPointCauseHistory.ClumpsOldCauses(GameTime());
  mDispatchCreateCauseHistory.ClumpsOldCauses(GameTime());
  mTransport.PrepareForTick(*this);
  mServerData->mBattleScript->Tick();
  // The other peers end this peer's units' chunks here as they replay.
  if (mPeer) mPeer->ChunksEnd().Record();
  // Runs after the script's tick, so whatever the script did to the units and dispatches still
  // belongs to the chunk being closed.
  for (IUnitImpl* unit : mServerData->mUnits->All()) unit->FinalizeChunk();
  for (IDispatchImpl* dispatch : mServerData->mDispatches->All()) dispatch->FinalizeChunk();

  std::vector<ISpawnPoint*>& spawners = mServerData->mSpawners;
  // The index moves on only when the spawner stays. With A, B, C in the list and B dead at index
  // 1, the erase puts C at index 1 and the next pass ticks it.
  for (size_t i = 0; i < spawners.size();) {
    ISpawnPoint* spawner = spawners[i];
    const ISpawnPoint::Type type = spawner->SpawnPointType();
    // The pause holds back monster and creep spawn points; the other types go on ticking.
    if (mSharedData.mPauseSpawners && (type == ISpawnPoint::Type::Monster || type == ISpawnPoint::Type::Creep)) {
      ++i;
      continue;
    }
    spawner->Tick();
    if (spawner->IsDead()) {
      // Taken out of the list before Release, so code that Release may run does not find a spawner
      // that is going away.
      spawners.erase(spawners.begin() + std::ptrdiff_t(i));
      spawner->Release();
    } else {
      ++i;
    }
  }

  for (IUnitImpl* unit : mServerData->mUnits->All()) {
    // Environment and God units pass on each peer, while players' units pass on the owning peer.
    // Without a peer synchronizer IsObjectOwner is true and no unit is skipped.
    if (!IsEnvironmentObject(unit->Role()) && !IsObjectOwner(unit->Role())) continue;
    if (ITrustedAbilitySet* abilitySet = unit->TrustedAbilitySet()) abilitySet->AutostartPassiveByCooldown(mCommandQueue);
  }
  mHealthRegeneration.Tick(*this);
  ProcessBattleEnd();
}

// Counts down while nobody is connected and starts again from the full delay as soon as one client
// is, so a short gap between a leave and a rejoin does not end the battle.
void TrustedLogic::ProcessBattleEnd() {
  if (mServerData->mClients->ConnectedClientCount() != 0) {
    mBattleFinishDelayTime = DeltaTime(BATTLE_FINISH_DELAY_MS);
    return;
  }
  // The remaining time may go below zero: with 40 ms left and a tick of 50 ms it becomes -10,
  // which the comparison with 1 catches.
  mBattleFinishDelayTime = mBattleFinishDelayTime - TickSpan().Length();
  if (mBattleFinishDelayTime.MilliSeconds() < 1) {
    Log::i("Finish battle due to no active players");
    FinishBattle(std::nullopt, Common::BattleFinishState::NoPlayers);
  }
}

void TrustedLogic::ProcessAbilities() {
  // Frames received from the peers are applied first, so what they bring is in the lists when this
  // step ticks them.
  if (mPeer) mPeer->ApplyReceived(TickSpan().Length());
  TickFatAlgorithm(mServerData->mAbilities);
  TickFatAlgorithm(mServerData->mTDispatches);
  TickFatAlgorithm(mServerData->mFDispatches);
  // Statuses go through a schedule that is given the tick's start, unlike the other lists, which
  // are ticked as a whole.
  mServerData->mStatusSchedule.Tick(mServerData->mStatuses, TickStart());
  TickFatAlgorithm(mServerData->mRootStubs);
  // Comes before both trigger sets, so global and debug triggers run against the event manager in
  // the same frozen state. ResetEvents clears it in a later step.
  mServerData->mEventManager.Freeze();
  mServerData->mGlobalTriggers.Tick();
  mServerData->mDebugTriggers.Tick();
}

// True only for an existing unit of a different role. An invalid id, as in a command without a
// target, and an id with no unit give false.
bool TrustedLogic::AddressesOtherRole(EntityId id, PlayerRole client) const {
  if (!id.IsValid()) return false;
  IUnitImpl* unit = FindUnitImpl(id);
  return unit != nullptr && unit->Role() != client;
}

// Checks in three layers: the type must be accepted from clients, the target must not be another
// role's unit, and then the caster or source role is compared by type. The static casts rely on
// Type telling the command's real class, so a new case must name the class that goes with its
// type. Types without a case rest on the first two checks.
bool TrustedLogic::IsAdmitted(PlayerRole client, const CommandData& command) const {
  using namespace Common::Commands;
  if (!CommandType::AcceptedFromClient(command.Type())) return false;
  if (AddressesOtherRole(command.Target(), client)) return false;
  switch (command.Type()) {
    case CommandType::Cast:
      return !AddressesOtherRole(static_cast<const TryCastAbilityCommandData&>(command).Caster(), client);
    case CommandType::CancelAbility:
    case CommandType::UpgradeAbility:
    case CommandType::ReloadAbilitySlotClip:
      return !AddressesOtherRole(static_cast<const SlotCommandData&>(command).Caster(), client);
    case CommandType::ActiveHero:
      return static_cast<const SetActiveHeroCommandData&>(command).SourcePlayerRole() == client;
    case CommandType::CheatCommand: {
      const auto& cheat = static_cast<const CheatCommandData&>(command);
      return cheat.SourcePlayerRole() == client && !AddressesOtherRole(cheat.CasterId(), client);
    }
    default:
      return true;
  }
}

void TrustedLogic::CollectCommands() {
  List<Common::ClientInfo>* clients = mTransport.ExtractClientsCommands(TickSpan());
  const bool shared = mTransport.IsSharedTransport();
  for (Common::ClientInfo& client : *clients) {
    IUnitImpl* hero = nullptr;
    // With a shared transport the hero stays null and is not consulted; the controlled test below
    // lets those commands through first.
    if (!shared) {
      if (ControllableHeroes* heroes = mServerData->mClients->GetPlayerRoleControlledHeroSet(client.Role)) {
        hero = FindUnitImpl(heroes->CurrentHeroId());
      }
    }
    for (auto& block : client.ticksData) {
      if (block == nullptr) continue;
      // Moves the client's own logic time forward by the length of the block. The new time goes
      // back with the block's tick id and creation time, which lets the client match the answer to
      // what it sent.
      const Time logicTime = mServerData->mClients->ProcessCommandBlock(client.Role, block->Length());
      if (!shared) {
        SendEvent(client.Role, Common::SyncTimeMessage::Construct(block->TickId(), logicTime, mClock.Now(),
                                                                  block->CreationTime()));
      }
      for (auto& ref : block->Commands()) {
        if (ref == nullptr) continue;
        Shared::IReleasable* pooled = nullptr;
        // The command leaves the block here and this loop becomes responsible for it. It ends in
        // one of three ways: deleted, pushed on to the queue, or released.
        CommandData* command = ref.Detach(pooled);
        if (pooled == nullptr) {
          // Only pooled commands can be handed on and released.
          delete command;
          continue;
        }
        // Commands count only while the client's current hero is under the control of the
        // untrusted world. Without a hero or a control component, or while the hero is controlled
        // from elsewhere, they are released unapplied.
        const bool controlled = shared || (hero != nullptr && hero->BaseUnit().ControlComponent() != nullptr &&
                                           hero->BaseUnit().ControlComponent()->ControlledBy() == Common::WorldType::Untrusted);
        if (controlled && IsAdmitted(client.Role, *command)) {
          mCommandQueueWrapper->Push(command);
        } else {
          command->Release();
        }
      }
    }
  }
  Lists<Common::ClientInfo>::Free(clients);
  if (!shared) SendSharedStates();
  // The environment's clock moves by the length of the tick rather than by the length of received
  // blocks.
  mServerData->mClients->ProcessCommandBlock(Topology()->Environment().FirstRole(), TickSpan().Length());
}

void TrustedLogic::ProcessStrategies() {
  const Time zero = Time::Zero();
  if (!mTransport.IsSharedTransport() && mMissionConstants != nullptr) {
    const bool startPhase = TickStart() < zero + mMissionConstants->AiActivationStartBatlleTime();
    for (const auto& client : mServerData->mClients->Clients()) {
      // A client whose last AFK state was not Active gets a window of zero, so recentlyGone is
      // false and its hero's AI is not held back after a disconnect.
      const DeltaTime window =
          client->LastAfkState() == AfkState::Active ? mMissionConstants->AiActivationDisconnectTime() : DeltaTime(0);
      const bool recentlyGone = !client->IsConnected() && (TickStart() - client->DisconnectedTime()) < window;
      // A bot's AI waits until some player has connected. A player's hero waits during the start
      // phase and for a while after the disconnect: with a window of 30 s, a player gone for 10 s
      // still has a paused AI, and one gone for 30 s no longer does.
      const bool paused = client->IsPlayerBot() ? !mIsFirftPlayerConnected : (startPhase || recentlyGone);
      auto it = mAiPaused.find(client->Role());
      // A role without an entry counts as not paused, so SetPaused is called on changes and not on
      // each tick.
      const bool last = it != mAiPaused.end() && it->second;
      if (paused == last) continue;
      mAiPaused[client->Role()] = paused;
      if (IUnitImpl* hero = client->ControllableHeroes().CurrentHero()) {
        if (ITrustedStrategyComponent* strategy = hero->TrustedStrategy()) strategy->SetPaused(paused);
      }
    }
  }
  if (mServerData->aiResources != nullptr) mServerData->aiResources->Tick(*this);
  // The strategies walk a copy of the unit list, since a step may add units and so change the
  // repository's own list. The copy is a member, which keeps its memory from tick to tick.
  std::vector<IUnitImpl*>& units = mStrategyUnits;
  const auto& all = mServerData->mUnits->All();
  // Doubling: assign alone would grow to the exact count at every spawn.
  if (units.capacity() < all.size()) units.reserve(std::max(all.size(), 2 * units.capacity()));
  units.assign(all.begin(), all.end());
  // All strategies see the new tick before any of them takes a step, and they see it even while
  // strategies are paused, because the pause is checked after this loop.
  for (IUnitImpl* unit : units) {
    if (!unit->ClassType().IsAlive()) continue;
    if (ITrustedStrategyComponent* strategy = unit->TrustedStrategy()) strategy->OnNewTick(*this);
  }
  if (mSharedData.mPauseAllStrategies) return;
  const bool heroesWait =
      mMissionConstants != nullptr && TickStart() < zero + mMissionConstants->BotsAiActivationStartBatlleTime();
  for (IUnitImpl* unit : units) {
    if (!unit->ClassType().IsAlive()) continue;
    // During the opening phase heroes are held back while other living units already take their
    // steps.
    if (heroesWait && unit->ClassType().Matches(UnitClassType::Hero, false)) continue;
    if (ITrustedStrategyComponent* strategy = unit->TrustedStrategy()) strategy->ProcessStep(*this, *mCommandQueueWrapper);
  }
}

void TrustedLogic::ProcessCommands() { mServerData->mImplementator.Process(*this, mCommandQueue); }

void TrustedLogic::ProcessCheats() {
  std::vector<std::unique_ptr<AbstractCheat>> cheats;
  // A cheat that queues another one adds it to the now empty list, so it runs at the next call and
  // does not disturb this loop.
  cheats.swap(mServerData->mCheatCodes);
  for (auto& cheat : cheats) {
    // One cheat's error ends that cheat only; the tick and the later cheats go on.
    try {
      cheat->Apply();
    } catch (const std::exception& error) {
      Log::e("Error during process cheat command {0}, exception {1}", cheat->Data().CommandLine(), error.what());
    }
  }
}

void TrustedLogic::RefreshEntities() {
  // The count is taken before the loop, so units created by a Tick wait for the next refresh: with
  // three units and one spawned by the first, indices 0 to 2 are ticked. The second bound covers a
  // list that shrinks, and the list is fetched anew on each pass because it may have been
  // reallocated.
  const size_t units = mServerData->mUnits->All().size();
  for (size_t i = 0; i < units && i < mServerData->mUnits->All().size(); ++i) mServerData->mUnits->All()[i]->Tick();
  const size_t dispatches = mServerData->mDispatches->All().size();
  for (size_t i = 0; i < dispatches && i < mServerData->mDispatches->All().size(); ++i) {
    mServerData->mDispatches->All()[i]->Tick();
  }
}

void TrustedLogic::DestroyEntities() {
  // The true asks for notification, so OnRemovingEntity can queue an entity's last changes before
  // it disappears.
  mServerData->mUnits->ClearDestroyed(true);
  mServerData->mDispatches->ClearDestroyed(true);
}

void TrustedLogic::PostProcessBattleScript() { mServerData->mBattleScript->PostTick(); }

void TrustedLogic::SendSyncWorld() {
  if (mPeer) mPeer->SendFrame();
  auto units = mServerData->mUnits->All();
  auto dispatches = mServerData->mDispatches->All();
  // Behind a shared transport nothing is serialized: changed components are processed in place and
  // the change marks are cleared at once.
  if (mTransport.IsSharedTransport()) {
    for (IUnitImpl* unit : units) {
      if (auto* components = unit->ChangeableComponents()) components->ProcessChangedComponents();
      unit->Synchronizer()->ClearChangedComponents();
    }
    for (IDispatchImpl* dispatch : dispatches) {
      if (auto* components = dispatch->ChangeableComponents()) components->ProcessChangedComponents();
      dispatch->Synchronizer()->ClearChangedComponents();
    }
  } else {
    for (const PlayerRole role : mTransport.EnumerateClients()) {
      RoleFullSendData& queue = GetRoleSendData(role);
      for (IUnitImpl* unit : units) unit->Synchronizer()->BroadcastUpdates(role, queue, false);
      for (IDispatchImpl* dispatch : dispatches) dispatch->Synchronizer()->BroadcastUpdates(role, queue, false);
      // Each client gets one message per call, which also holds updates queued earlier, such as
      // the final ones of entities removed in DestroyEntities.
      SendEvent(role, queue.ExtractMessage());
    }
    // The change marks are cleared only after all roles have been served. Cleared inside the loop
    // above, they would be lost for the roles still to come.
    for (IUnitImpl* unit : units) unit->Synchronizer()->ClearChangedComponents();
    for (IDispatchImpl* dispatch : dispatches) dispatch->Synchronizer()->ClearChangedComponents();
  }
  mLogicInformer->PushCollectedData();
  // Sent last, so the tick data follows the entity updates it closes.
  mTransport.SendTickData(TickId(), TickSpan(), GameTime());
}

void TrustedLogic::ResetEvents() { mServerData->mEventManager.Clear(false); }

// --- Per-player updates -------------------------------------------------------

RoleFullSendData& TrustedLogic::GetRoleSendData(PlayerRole role) {
  auto it = mSendDatas.find(role);
  // The queue is created on first use. The map holds it by pointer, so a returned reference stays
  // good when further roles are added.
  if (it == mSendDatas.end()) it = mSendDatas.emplace(role, std::make_unique<RoleFullSendData>()).first;
  return *it->second;
}

// Null means there is no full state to attach, either because the transport is shared or because
// the entity has no changeable components. Callers then send the create message with its static
// data alone.
Shared::ByteArray* TrustedLogic::GetEntityFullData(ITrustedEntity& entityImpl) {
  if (mTransport.IsSharedTransport()) return nullptr;
  Common::IChangeableComponentManagerEx* components = entityImpl.ChangeableComponents();
  if (components == nullptr) return nullptr;
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  components->SerializeFull(writer);
  const std::vector<uint8_t> bytes = writer.ToArray();
  return Shared::ByteArray::Allocate(bytes, 0, int32_t(bytes.size()));
}

void TrustedLogic::SendUnitCreateEvent(PlayerRole receiver, IUnitImpl& unit) {
  Common::EntityCreateMessage* message = unit.SerializeStaticData();
  if (message == nullptr) return;
  Shared::ByteArray* data = GetEntityFullData(unit);
  if (data != nullptr) message->SetData(data);
  SendEvent(receiver, message);
  // The synchronizer is told about a full state only when it went to one named role; a broadcast
  // names none. After SendEvent data serves just as a yes or no and must not be read, since it was
  // handed to the message.
  if (data != nullptr && receiver != PlayerRole::InvalidRole && unit.Synchronizer() != nullptr) {
    unit.Synchronizer()->OnFullStateSent(receiver);
  }
}

// Works like SendUnitCreateEvent, including the notice to the synchronizer. A dispatch without
// static data is skipped and still reported as true.
bool TrustedLogic::SendEntityCreateEvent(PlayerRole receiver, IDispatchImpl& dispatchData) {
  Common::EntityCreateMessage* message = dispatchData.SerializeStaticData();
  if (message == nullptr) return true;
  Shared::ByteArray* data = GetEntityFullData(dispatchData);
  if (data != nullptr) message->SetData(data);
  SendEvent(receiver, message);
  if (data != nullptr && receiver != PlayerRole::InvalidRole && dispatchData.Synchronizer() != nullptr) {
    dispatchData.Synchronizer()->OnFullStateSent(receiver);
  }
  return true;
}

// Sends each shared state only after a change and clears its mark right after the send, so it goes
// out once. Clients joining later do not depend on these marks, as OnConnect sends them the
// current values.
void TrustedLogic::SendSharedStates() {
  if (mSharedData.LogicTimeScaleChanged()) {
    SendMessage(Common::TimeScaleMessage::Construct(mSharedData.LogicTimeScale()));
    mSharedData.SetLogicTimeScaleChanged(false);
  }
  // A null summary means there is nothing to send, so the changed marks are left alone.
  if (Common::StatisticsMessage* summary = Common::StatisticsMessage::ConstructSummary(mSharedData.StatSummary(), false)) {
    SendMessage(summary);
    mSharedData.StatSummary().ClearChanged();
  }
  if (mSharedData.SpawnTimes().IsChanged()) {
    SendSpawnTimesEvent(PlayerRole::InvalidRole, mSharedData.SpawnTimes());
    mSharedData.SpawnTimes().ClearChanged();
  }
}

bool TrustedLogic::SendSpawnTimesEvent(PlayerRole receiver, Common::SpawnTimes& times) {
  SendEvent(receiver, Common::SpawnTimesMessage::Construct(TickEnd(), &times));
  return true;
}

void TrustedLogic::onSetAreaPassability(int32_t areaId, Common::CollisionMask mask) {
  SendMessage(Common::SetAreaPassabilityMessage::Construct(areaId, mask));
}

void TrustedLogic::OnAddUnit(Common::IUnitData* unitData) {
  mSharedData.Dashboard().SetMaxParam("Unit", 1);
  unitData->SetComponentEventListener(mFactory.GetEntityEventListener());
}

void TrustedLogic::OnBeforeRemoveUnit(Common::IUnitData*) { mSharedData.Dashboard().SetMaxParam("Unit", -1); }

void TrustedLogic::OnAddDispatch(Common::IDispatchData* dispatchData) {
  dispatchData->SetComponentEventListener(mFactory.GetEntityEventListener());
}

void TrustedLogic::OnBeforeRemoveDispatch(Common::IDispatchData*) {}

void TrustedLogic::OnAddUnitImpl(IUnitImpl* unit) { SendUnitCreateEvent(PlayerRole::InvalidRole, *unit); }

void TrustedLogic::OnAddDispatchImpl(IDispatchImpl* dispatch) {
  SendEntityCreateEvent(PlayerRole::InvalidRole, *dispatch);
}

void TrustedLogic::OnRemovingEntity(ITrustedEntity& entity, ITrustedSynchronizerComponent* synchronizer, bool notify) {
  if (synchronizer == nullptr) return;
  if (notify) {
    if (mTransport.IsSharedTransport()) {
      if (auto* components = entity.ChangeableComponents()) components->ProcessChangedComponents();
    } else {
      for (const PlayerRole role : mTransport.EnumerateClients()) {
        // The entity will be gone when SendSyncWorld next walks the repositories, so its last
        // changes go into the role queues now and leave with the next message.
        synchronizer->BroadcastUpdates(role, GetRoleSendData(role), true);
      }
    }
  }
  // Done with or without notification, so no change marks are left on an entity that is being
  // removed.
  synchronizer->ClearChangedComponents();
}

void TrustedLogic::OnRemovingUnitImpl(IUnitImpl* unit, bool notifyChangedComponents) {
  const int32_t key = unit->Id().SerializeTo();
  auto owned = BaseStrategyAt(key);
  // BaseStrategyAt gives the first entry not below the key, so the key itself has to be compared
  // as well.
  if (owned != mBaseStrategies.end() && owned->first == key) {
    // The unit must let go of the base strategy first, because the erase destroys it and would
    // leave the component with a dangling pointer.
    if (ITrustedStrategyComponent* strategy = unit->TrustedStrategy()) strategy->SetBaseStrategy(nullptr);
    mBaseStrategies.erase(owned);
  }
  OnRemovingEntity(*unit, unit->Synchronizer(), notifyChangedComponents);
}

void TrustedLogic::OnRemovingDispatchImpl(IDispatchImpl* dispatch, bool notifyChanged) {
  OnRemovingEntity(*dispatch, dispatch->Synchronizer(), notifyChanged);
}

// --- Joining and leaving ------------------------------------------------------

void TrustedLogic::OnConnect(PlayerRole role) {
  Diagnostics::Assert(role != PlayerRole::InvalidRole, "INVALID ROLE!");
  Trusted::ClientDB& clients = *mServerData->mClients;
  // The role is connected before its heroes are looked up, and TickStart becomes the start of its
  // connection.
  clients.Connect(role, TickStart());
  ControllableHeroes* heroes = clients.GetPlayerRoleControlledHeroSet(role);
  IUnitImpl* hero = heroes != nullptr ? heroes->CurrentHero() : nullptr;
  // The player takes over the current hero, so its AI is switched off; OnDisconnect switches it on
  // again.
  if (hero != nullptr && hero->TrustedStrategy() != nullptr) hero->TrustedStrategy()->SetEnabled(false);
  const Common::ClientId client = Topology()->FindPlayer(role);
  if (client.IsValid() && mStatisticsTracker != nullptr) mStatisticsTracker->TrackEndAfkEvent(client, hero);
  mIsFirftPlayerConnected = true;
  if (!mTransport.IsSharedTransport()) {
    SendEvent(role, Common::TimeScaleMessage::Construct(mSharedData.LogicTimeScale()));
    const DateTime now = mClock.Now();
    // This time message answers no command block, so it carries the invalid tick id, and the
    // present moment fills both clock fields.
    SendEvent(role, Common::SyncTimeMessage::Construct(ID<Common::LogicTick>::Invalid, TickStart(), now, now));
    SendEvent(role, Common::StatisticsMessage::Construct(mSharedData.StatSummary().SerializeSummary(true)));
    if (mSharedData.mPauseAllStrategies) SendMessage(Common::RefreshAIPolicyMessage::Construct(true));
    // Units go before the set of controlled heroes sent below, because that set refers to units by
    // id and the client has to know them first.
    for (IUnitImpl* unit : mServerData->mUnits->All()) SendUnitCreateEvent(role, *unit);
    SendSpawnTimesEvent(role, mSharedData.SpawnTimes());
    for (IDispatchImpl* dispatch : mServerData->mDispatches->All()) SendEntityCreateEvent(role, *dispatch);
    if (heroes != nullptr) SendControlledEntitySet(role, *heroes);
    if (mSharedData.Movement != nullptr) {
      SendEvent(role, Common::InitialPassabilityMessage::Construct(*mSharedData.Movement));
    }
  }
  mServerData->mEventManager.Rise(Events::PlayerConnectionEvent::Construct(role, true));
}

// The hero is looked up before Disconnect changes the client's record, as the strategy, the
// termination and the AFK tracking all need it.
void TrustedLogic::OnDisconnect(PlayerRole role) {
  Trusted::ClientDB& clients = *mServerData->mClients;
  ControllableHeroes* heroes = clients.GetPlayerRoleControlledHeroSet(role);
  IUnitImpl* hero = heroes != nullptr ? heroes->CurrentHero() : nullptr;
  if (hero != nullptr) {
    if (hero->TrustedStrategy() != nullptr) hero->TrustedStrategy()->SetEnabled(true);
    hero->Terminate(0);
  }
  const Common::ClientId client = Topology()->FindPlayer(role);
  if (client.IsValid() && mStatisticsTracker != nullptr) mStatisticsTracker->TrackBeginAfkEvent(client, hero);
  GetRoleSendData(role).SetNeedFullSerialize();
  // TickStart is recorded as the time of leaving; ProcessStrategies measures from it how long the
  // hero's AI stays paused.
  clients.Disconnect(role, TickStart());
  mServerData->mEventManager.Rise(Events::PlayerConnectionEvent::Construct(role, false));
}

void TrustedLogic::OnActiveHeroChanged(PlayerRole role, IUnitImpl* prev, IUnitImpl* next) {
  // If the hero is the same as before, strategies and events are left alone and just the
  // controllable set is sent again.
  if (prev != next) {
    if (!mSharedData.mActivateHeroStrategyLocked) {
      if (prev != nullptr && prev->TrustedStrategy() != nullptr) prev->TrustedStrategy()->SetEnabled(true);
      if (next != nullptr && next->TrustedStrategy() != nullptr) {
        // The AI stays in charge of the new hero in asynchronous PvP and while the role's player
        // is not connected. Otherwise the player takes over and the strategy is switched off.
        const bool aiKeeps =
            mMissionType == Common::MissionType::AsyncPVP || !mServerData->mClients->IsConnected(role);
        if (!aiKeeps) next->TrustedStrategy()->SetEnabled(false);
      }
    }
    if (next != nullptr) mServerData->mEventManager.Rise(Events::ActiveHeroChangeEvent::Construct(next->Id()));
  }
  OnControllableHeroesChanged(role);
}

void TrustedLogic::OnControllableHeroesChanged(PlayerRole role) {
  if (ControllableHeroes* heroes = mServerData->mClients->GetPlayerRoleControlledHeroSet(role)) {
    SendControlledEntitySet(role, *heroes);
  }
}

bool TrustedLogic::SendControlledEntitySet(PlayerRole receiver, const ControllableHeroes& heroes) {
  SendEvent(receiver, Common::ChangeControllableUnitSetMessage::Constuct(heroes.CurrentId(),
                                                                        heroes.ListControllableUnits()));
  return true;
}

void TrustedLogic::FinishBattle(std::optional<std::vector<Common::TeamResult>> teamResults,
                                Common::BattleFinishState finishState) {
  Log::i("FinishBattle received, finishState - {0}", FinishStateName(finishState));
  // Spawn points are told first, then the shared flags and the statistics are set, and the clients
  // come last. The results are used again for each receiver, so they are passed on without being
  // moved.
  for (ISpawnPoint* spawner : mServerData->mSpawners) spawner->FinishBattle();
  mSharedData.mBattleFinished = true;
  mSharedData.mGameTimePaused = true;
  mSharedData.StatSummary().FinishBattle(teamResults, finishState);
  for (const ClientDB::IClientInfo* client : mServerData->mClients->EnumerateConnected()) {
    mSharedData.StatSummary().SetActiveAtFinishBattle(client->Role());
    SendBattleFinishedEvent(client->Role(), teamResults, finishState);
  }
}

// With a peer synchronizer the finish goes through the peer's finish step instead of ending the
// battle here directly. Without one it is the same as FinishBattle.
void TrustedLogic::FinishBattleSyncP2p(std::optional<std::vector<Common::TeamResult>> teamResults,
                                      Common::BattleFinishState finishState) {
  if (mPeer) {
    mPeer->Finish().FinishBattle(std::move(teamResults), finishState);
  } else {
    FinishBattle(std::move(teamResults), finishState);
  }
}

void TrustedLogic::SendPeerFrame() {
  if (mPeer) mPeer->SendFrame();
}

void TrustedLogic::FinalizeChunksOf(PlayerRole owner) {
  for (IUnitImpl* unit : mServerData->mUnits->All()) {
    // Judged from the given owner's viewpoint, so a replay can close another peer's chunks.
    // Without a peer synchronizer the test is true for all units. Dispatches are not touched.
    if (IsObjectOwnerFor(owner, unit->Role())) unit->FinalizeChunk();
  }
}

bool TrustedLogic::SendBattleFinishedEvent(PlayerRole receiver,
                                           const std::optional<std::vector<Common::TeamResult>>& teamResults,
                                           Common::BattleFinishState finishState) {
  Log::i("SendBattleFinishedEvent role - {0}, finishState - {1}", receiver.ToString(), FinishStateName(finishState));
  SendEvent(receiver, Common::DisconnectMessage::Construct(teamResults, finishState));
  return true;
}

}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted {

void TrustedLogic::SetStrategy(Common::StrategyType strategyType, int32_t strategyTemplateId,
                               const Common::AiConfiguration* aiConfig, IUnitImpl*, IUnitImpl* unit) {
  if (unit == nullptr) return;
  SetStrategy(unit, mServerData->aiResources->BuildStrategy(strategyType, unit, *this, aiConfig, strategyTemplateId));
}

void TrustedLogic::SetStrategy(IUnitImpl* unit, std::unique_ptr<Strategy> strategy) {
  if (unit == nullptr) return;
  ITrustedStrategyComponent* component = unit->TrustedStrategy();
  // A unit without a strategy component cannot hold a strategy, so the one passed in is destroyed
  // on return.
  if (component == nullptr) return;
  // The unit lets go of the old strategy before it ends.
  component->SetBaseStrategy(strategy.get());
  const int32_t key = unit->Id().SerializeTo();
  auto at = BaseStrategyAt(key);
  // The result of BaseStrategyAt is either this unit's entry or the place where it belongs, and it
  // stays usable below because the list is not changed in between.
  const bool held = at != mBaseStrategies.end() && at->first == key;
  if (strategy != nullptr) {
    if (held) {
      // The assignment destroys the old strategy. The component already points to the new one, so
      // it is not left holding a dead pointer.
      at->second = std::move(strategy);
    } else {
      // Inserting at the found place keeps the list sorted by key, which the binary search depends
      // on.
      mBaseStrategies.emplace(at, key, std::move(strategy));
    }
  } else if (held) {
    mBaseStrategies.erase(at);
  }
}

std::vector<std::pair<int32_t, std::unique_ptr<Strategy>>>::iterator TrustedLogic::BaseStrategyAt(int32_t key) {
  // Needs the list sorted by key. With keys 3 and 7, looking for 5 gives the entry of 7, and
  // looking for 9 gives the end, so callers must check for both the end and an equal key.
  return std::lower_bound(mBaseStrategies.begin(), mBaseStrategies.end(), key,
                          [](const auto& entry, int32_t k) { return entry.first < k; });
}

}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted {

// The span is a view of the live list and becomes invalid when a spawner is added or erased, so it
// should not be kept across ticks.
std::span<ISpawnPoint* const> SpawnPointsOf(ServerOnlyData& serverData) { return serverData.mSpawners; }

AbilityParamsEvaluator* TrustedLogic::GetAbilityParamsEvaluator(int32_t abilityId) {
  auto& cache = mServerData->mAbilityParamsEvaluators;
  if (auto it = cache.find(abilityId); it != cache.end()) return it->second;
  AbilityParamsEvaluator* evaluator = AbilityParamsEvaluator::Construct(abilityId, this);
  if (evaluator == nullptr) Log::e("Error constructing AbilityParamsEvaluator: {0}", abilityId);
  // A failed construction is cached as null too, so the error is logged once per ability and later
  // calls return null without trying again. The cache keeps ownership and Cleanup releases the
  // evaluators, so callers must not.
  cache.emplace(abilityId, evaluator);
  return evaluator;
}

}  // namespace Shared::Battle::Trusted
