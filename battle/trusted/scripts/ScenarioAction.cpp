/*
 * Implements the scenario actions: a base that handles start delay, clock and completion, and
 * kinds that add their own reading and work. An action is read once, started by Activate, ticked
 * once its start time has come, and ended by Complete, which tells the triggers registered as
 * handlers. Kinds that last several ticks keep flags for the current run, which their Activate
 * resets so that an action can run again. Kinds that hold something, such as a world pause or
 * strategy impacts, override Complete to give it back, so completion must go through that method
 * and not just set the state.
 */
#include "battle/trusted/scripts/ScenarioAction.h"

#include <algorithm>
#include <cmath>

#include "battle/common/descriptions/CollisionMask.h"
#include "battle/common/movement/IMovement.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/entities/IAIResourcesHandler.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/StrategyFactory.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/scripts/ScenarioTrigger.h"
#include "battle/trusted/world/ClientDB.h"
#include "core/TypeName.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Shared::Storage::StorageFolder;

namespace {

float ScenarioSeconds(Time t) { return float(t.Seconds()); }

// Broadcast to every client of this world.
void BroadcastToAll(IServerWorld& world, Common::LogicMessage* message) {
  world.SendMessage(Common::PlayerRole::InvalidRole, message);
}

}  // namespace

// --- Base ----------------------------------------------------------------------

void ScenarioAction::Deserialize(StorageFolder& from) {
  _timeOffset = DeltaTime::FromSeconds(from.GetItemAsFloat("TimeOffset"));
  _usePureGameTime = from.GetItemAsBool("usePureGameTime");
  mName = from.GetItemAsString("Name");
  mTypeID = from.GetItemAsInt("Type");
  // Comes last so that a kind's own reading can use the common fields, as ActionCastAbility does
  // with mName in its log.
  OnDeserialize(from);
}

// Sets the earliest moment for work: activated at 10 s with an offset of 2.5 s, the action starts
// in the first tick whose time reaches 12.5 s. Overrides call this first and then reset their own
// flags.
void ScenarioAction::Activate(ITrustedWorldController& world) {
  _startTime = Time::CropInfinity(GetTime(world.ServerWorld()), _timeOffset);
  mCurrentState = State::InProgress;
}

void ScenarioAction::Tick(IServerWorld& world) {
  // Only the time is tested, not mCurrentState, so the caller decides which actions get ticked.
  if (_startTime <= GetTime(world)) OnTick(world);
}

void ScenarioAction::PostTick(IServerWorld& world) {
  if (_startTime <= GetTime(world)) OnPostTick(world);
}

void ScenarioAction::Complete() {
  // Set before the handlers run, so that they find the action complete.
  mCurrentState = State::Complete;
  _startTime = Time::Zero();
  // A handler may remove itself (and only itself) while the list runs.
  const std::vector<ScenarioTrigger*> handlers = mCompleteHandlers;
  for (ScenarioTrigger* handler : handlers) handler->OnActionComplete(*this);
  AddDebugChange("{0}{1}: {2} action completed", mOwner != nullptr ? mOwner->HierarchyPath() : std::string(),
                 mOwner != nullptr ? mOwner->Name() : std::string(), mName);
}

Time ScenarioAction::GetTime(const Battle::IWorldView& world) const {
  // Activate and both ticks must ask the same clock, or _startTime would be compared with a time
  // counted differently.
  return _usePureGameTime ? world.GameTime() : world.TickEnd();
}

// Removes one entry per call, so a trigger that was added twice stays registered once.
bool ScenarioAction::RemoveCompleteHandler(ScenarioTrigger* trigger) {
  auto it = std::find(mCompleteHandlers.begin(), mCompleteHandlers.end(), trigger);
  if (it == mCompleteHandlers.end()) return false;
  mCompleteHandlers.erase(it);
  return true;
}

PVEDebugTriggersInfo::ActionInfo ScenarioAction::FlushDebugInfo() const {
  return PVEDebugTriggersInfo::ActionInfo{mName, mTypeID, int32_t(mCurrentState)};
}

std::string ScenarioAction::OwnerName() const { return mOwner != nullptr ? mOwner->Name() : std::string(); }

void ScenarioAction::LogError(const std::string& info) const {
  // typeid on the object itself gives the concrete kind of action, not the base. The owner is
  // optional; without one the log shows 0 and empty texts.
  Log::e("{0}. Action - [{1}, {2}], Owner - [{3}, {4}{5}, {6}]", info, mName, Shared::TypeNameOf(typeid(*this)),
         mOwner != nullptr ? mOwner->ID().mId : 0, mOwner != nullptr ? mOwner->HierarchyPath() : std::string(),
         OwnerName(), mOwner != nullptr ? Shared::TypeNameOf(typeid(*mOwner)) : std::string());
}

void ScenarioAction::OnTick(IServerWorld&) {}
void ScenarioAction::OnPostTick(IServerWorld&) {}
void ScenarioAction::OnDeserialize(StorageFolder&) {}

// Takes ownership of the event: without a PvE manager it is logged and destroyed, and the calling
// action carries on as usual.
void ScenarioAction::SendPveEvent(std::unique_ptr<PVEBattleScriptEvent> evt) {
  if (IPVEScenarioManager* manager = PveManager()) {
    manager->SendPVEEvent(std::move(evt));
  } else {
    LogError("Can't find PVE manager, action rejected");
  }
}

void ScenarioAction::AddChange(std::string text) {
  // mDebug must be set by the time this is called; it is not tested here.
  mDebug->AddChange(PVEDebugTriggersInfo::Change{std::move(text), Shared::UnixTime::UnixTimeNowMs()});
}

// --- Log, triggers ---------------------------------------------------------------

void ScenarioActionLogMessage::OnDeserialize(StorageFolder& from) { _message = from.GetItemAsString("MessageText"); }

void ScenarioActionLogMessage::Execute(IServerWorld&) {
  Log::i("<b>Trigger: {0}, PVE Action Log: {1}</b>", mOwner != nullptr ? mOwner->ID().mId : 0, _message);
}

void ScenarioActionActivateTrigger::OnDeserialize(StorageFolder& from) {
  triggerID = from.GetItemAsInt("TriggerID");
  value = from.GetItemAsBool("Value");
}

void ScenarioActionActivateTrigger::Execute(IServerWorld&) {
  // Without a scenario manager there is no trigger to reach, and the step passes without a log.
  if (mScenarioManager == nullptr) return;
  if (value) {
    mScenarioManager->ActivateTrigger(ID<ScenarioTrigger>(triggerID));
  } else {
    mScenarioManager->DeactivateTrigger(ID<ScenarioTrigger>(triggerID));
  }
}

void ScenarioActionCompleteAction::OnDeserialize(StorageFolder& from) {
  triggerID = from.GetItemAsInt("TriggerID");
  actionID = from.GetItemAsInt("ActionID");
}

void ScenarioActionCompleteAction::Execute(IServerWorld&) {
  if (mScenarioManager != nullptr) mScenarioManager->CompleteTriggerAction(ID<ScenarioTrigger>(triggerID), actionID);
}

void ScenarioActionRestartTrigger::OnDeserialize(StorageFolder& from) { triggerID = from.GetItemAsInt("TriggerID"); }

void ScenarioActionRestartTrigger::Execute(IServerWorld&) {
  if (mScenarioManager != nullptr) mScenarioManager->RestartTrigger(ID<ScenarioTrigger>(triggerID));
}

// --- Spawners ----------------------------------------------------------------------

void ScenarioActionSetDelaySpawner::OnDeserialize(StorageFolder& from) {
  _targetSpawnerID = ID<Common::SpawnPointData>(from.GetItemAsInt("SpawnerID"));
  _startDelay = from.GetItemAsInt("StartDelay");
}

void ScenarioActionSetDelaySpawner::Execute(IServerWorld& world) {
  _targetSpawner = world.FindSpawner(_targetSpawnerID);
  if (_targetSpawner == nullptr) {
    Log::e("PVEActionActivateSpawner.Execute: _targetSpawner == null id:" + std::to_string(_targetSpawnerID.mId));
    return;
  }
  // The delay counts from the tick in which the action runs, not from the start of the battle: 5
  // in a tick starting at 12 s asks for a first spawn at 17 s.
  if (!_targetSpawner->UpdateStartSpawnDelayTime(Time::FromSeconds(world.TickStart().Seconds() + _startDelay), false)) {
    Log::e("ScenarioActionSetDelaySpawner.Execute: cant update start spawn delay time. Spawner [{0}, {1}]",
           _targetSpawner->Name(), _targetSpawner->Id());
  }
}

void ScenarioActionActivateSpawner::OnDeserialize(StorageFolder& from) {
  _targetSpawnerID = ID<Common::SpawnPointData>(from.GetItemAsInt("SpawnerID"));
  _isActivate = from.GetItemAsBool("Activate");
}

void ScenarioActionActivateSpawner::Execute(IServerWorld& world) {
  ISpawnPoint* spawner = world.FindSpawner(_targetSpawnerID);
  if (spawner == nullptr) {
    Log::e("ScenarioActionActivateSpawner.Execute: cant activate spawner {0} _targetSpawner == null",
           _targetSpawnerID.mId);
    return;
  }
  spawner->SetEnable(_isActivate);
}

void ScenarioActionActivateSpawnGroup::OnDeserialize(StorageFolder& from) {
  _targetSpawnerID = ID<Common::SpawnPointData>(from.GetItemAsInt("SpawnerID"));
  _targetSpawnGroup = from.GetItemAsString("GroupName");
  _isActivate = from.GetItemAsBool("Activate");
  _waitWaveComplete = from.GetItemAsBool("WaitWaveComplete");
}

void ScenarioActionActivateSpawnGroup::Execute(IServerWorld& world) {
  // Groups exist only on unit spawners. The cast gives null both for an unknown ID and for a
  // spawner of another kind, so the log below covers both cases.
  auto* spawner = dynamic_cast<IUnitSpawner*>(world.FindSpawner(_targetSpawnerID));
  if (spawner == nullptr) {
    Log::e("ScenarioActionActivateSpawnGroup.Execute: cant activate spawn group {0} in spawner {1}. _targetSpawner == null",
           _targetSpawnGroup, _targetSpawnerID.mId);
    return;
  }
  spawner->SetGroupEnabledState(_targetSpawnGroup, _isActivate, _waitWaveComplete);
}

void ScenarioActionRestoreSpawner::OnDeserialize(StorageFolder& from) {
  _targetSpawnerID = ID<Common::SpawnPointData>(from.GetItemAsInt("SpawnerID"));
  _targetSpawnGroup = from.GetItemAsString("GroupName");
}

void ScenarioActionRestoreSpawner::Execute(IServerWorld& world) {
  // As above, null stands for an unknown ID as well as for a spawner that is no unit spawner.
  auto* spawner = dynamic_cast<IUnitSpawner*>(world.FindSpawner(_targetSpawnerID));
  if (spawner == nullptr) {
    Log::e("ScenarioActionRestoreSpawner.Execute: cant restore spawner {0}. _targetSpawner == null",
           _targetSpawnerID.mId);
    return;
  }
  spawner->RestoreSpawn(_targetSpawnGroup);
}

// --- Change strategy -----------------------------------------------------------------

void ScenarioActionChangeStrategy::OnDeserialize(StorageFolder& from) {
  mTag = from.GetItemAsString("Tag");
  // Only the low 8 bits of the stored number are kept, so types must lie within 0..255.
  mStrategyType = Common::StrategyType(uint8_t(from.GetItemAsInt("StrategyType")));
  mStrategyTemplate = from.GetItemAsInt("StrategyTemplate");
  mIsOverrided = from.GetItemAsBool("Overrided");
  mWayPoints.reset();
  std::shared_ptr<StorageFolder> points = from.GetFolder("WayPoints");
  // Without the folder mWayPoints stays empty, and OnTick keeps the strategy type as read. A
  // folder with no items still sets the list, and that alone makes OnTick use the template
  // strategy.
  if (points == nullptr) return;
  mWayPoints.emplace();
  for (int32_t i = 0; i < points->Count(); ++i) {
    auto* item = dynamic_cast<StorageFolder*>(points->GetItem(i).get());
    // Items that are no folders are dropped and the later points move up, so the list can be
    // shorter than the folder.
    if (item == nullptr) continue;
    auto point = std::make_unique<Common::WayPointData>();
    point->Deserialize(*item);
    mWayPoints->push_back(std::move(point));
  }
}

void ScenarioActionChangeStrategy::Activate(ITrustedWorldController& world) {
  ScenarioAction::Activate(world);
  bApplied = false;
}

// Works once per activation, in one of two ways. Without mIsOverrided the units get a new strategy
// for good and the action completes at once. With it, each unit gets an impact that carries the
// strategy, and the action stays in progress until something completes it, which takes the impacts
// off again.
void ScenarioActionChangeStrategy::OnTick(IServerWorld& world) {
  if (bApplied) return;
  bApplied = true;
  // Complete receives no world, so it is kept here for finding the units again.
  mWorld = &world;
  std::unique_ptr<Ai::AiConfiguration> configuration;
  if (mWayPoints) {
    std::vector<const Common::IMapObjectData*> points;
    // mWayPoints goes on owning the points; this list only lends them.
    for (const auto& point : *mWayPoints) points.push_back(point.get());
    configuration = Ai::AiConfiguration::TeplateWithCustomWP(&points);
    if (mStrategyType != Common::StrategyType::TemplateStrategy) {
      // Logged, not raised: the action goes on with the template strategy.
      Log::e("Wrong strategy type to use waypoints - " + Factory::StrategyTypeName(mStrategyType) +
                 ". Force use TemplateStrategy. Trigger: {0}, Action: {1}",
             mOwner != nullptr ? mOwner->Name() : std::string(), Name());
      // Written to the member, so a later activation already finds the right type and does not log
      // again.
      mStrategyType = Common::StrategyType::TemplateStrategy;
    }
  }
  bool changed = false;
  for (IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit->Tag() != mTag) continue;
    if (!mIsOverrided) {
      world.SetStrategy(mStrategyType, mStrategyTemplate, configuration.get(), unit, unit);
      changed = true;
      continue;
    }
    if (world.RestrictsModification() && !world.IsObjectOwner(unit->Role())) {
      // Every peer runs the scenario: the unit's owner puts the strategy on
      // for every peer, which each make their own of what it is made of.
      changed = true;
      // Counting the unit as changed keeps a peer that owns none of the tagged units from taking
      // the early exit below and completing.
      continue;
    }
    IAIResourcesHandler* ai = world.AiTrustedResources();
    IUnitLogicSet* logicSet = unit->LogicSet();
    if (ai == nullptr || logicSet == nullptr) continue;
    std::unique_ptr<Strategy> strategy =
        ai->BuildStrategy(mStrategyType, unit, world, configuration.get(), mStrategyTemplate);
    if (strategy == nullptr) continue;
    // The impact takes over the strategy and, through DescribeCustom, gets its own copy of the
    // configuration, since the local one ends with this tick.
    BehaviourImpact* impact = BehaviourImpact::Construct(ImpactType::CustomStrategy, unit->Id(), unit,
                                                         std::shared_ptr<Strategy>(std::move(strategy)), 0.0f, nullptr);
    // What another peer's unit's owner makes its own strategy of.
    impact->DescribeCustom(mStrategyType, mStrategyTemplate,
                           configuration != nullptr ? std::make_unique<Ai::AiConfiguration>(*configuration) : nullptr);
    const ID<LogicImpact> impactId = logicSet->TryApplyImpact(impact);
    // A refused impact is not recorded, so Complete has nothing to remove for this unit.
    if (!impactId.IsValid()) continue;
    if (!mStrategyImpacts) mStrategyImpacts.emplace();
    // IDs are kept rather than pointers, because the unit may be gone by the time the action
    // completes.
    mStrategyImpacts->emplace_back(unit->Id(), impactId);
    changed = true;
  }
  // Without this exit an override that reached no unit would stay in progress with nothing to take
  // back.
  if (!changed) {
    Log::w("Try change strategy for units with tag '{0}', but have no one unit with that tag. Trigger: {1}, Action: {2}",
           mTag, mOwner != nullptr ? mOwner->Name() : std::string(), Name());
    Complete();
    return;
  }
  if (!mIsOverrided) Complete();
}

// The impacts come off before the base tells the handlers, so a trigger that reacts already finds
// the units without the override. Units that no longer exist are passed over, and the reset makes
// a second call remove nothing.
void ScenarioActionChangeStrategy::Complete() {
  if (mStrategyImpacts) {
    for (const auto& [unitId, impactId] : *mStrategyImpacts) {
      IUnitImpl* unit = mWorld != nullptr ? mWorld->FindUnitImpl(unitId) : nullptr;
      if (unit != nullptr && unit->LogicSet() != nullptr) unit->LogicSet()->RemoveImpact(impactId);
    }
    mStrategyImpacts.reset();
  }
  ScenarioAction::Complete();
}

// --- Cast --------------------------------------------------------------------------

int32_t ActionCastAbility::GetSlotTypeId(StorageFolder& from) { return from.GetItemAsInt("AbilitySlotId"); }

void ActionCastAbility::OnDeserialize(StorageFolder& from) {
  // The slot must fit into a signed 8-bit number, -128..127.
  AbilitySlotId = Common::AbilitySlotId(int8_t(GetSlotTypeId(from)));
  const int32_t type = from.GetItemAsInt("TargetType");
  switch (type) {
    case int32_t(TargetTypes::Tag):
      TargetType = TargetTypes::Tag;
      TargetTag = from.GetItemAsString("TargetTag");
      break;
    case int32_t(TargetTypes::Position):
    case int32_t(TargetTypes::PositionDirection):
      TargetType = TargetTypes(type);
      if (std::shared_ptr<StorageFolder> position = from.GetFolder("TargetPosition")) {
        TargetPosition = Geom2d::Vector(position->GetItemAsFloat("X"), position->GetItemAsFloat("Y"));
      }
      // The angle is read only for this target type and is in degrees, as OnTick turns it into a
      // direction vector.
      if (TargetType == TargetTypes::PositionDirection) TargetRotation = from.GetItemAsFloat("R");
      break;
    default:
      Log::e("Cast action '{0}' has the target type {1} outside 0..2", mName, type);
      // An unknown type leaves no usable target; this flag marks the whole action as unreadable.
      mReadable = false;
      break;
  }
}

// The manager may refuse a cast. The action then stays in progress and tries again in the next
// tick; it completes only once its casts were accepted.
void ActionCastAbility::OnTick(IServerWorld& world) {
  if (mScenarioManager == nullptr) return;
  switch (TargetType) {
    case TargetTypes::Tag: {
      // The units as they are now: a cast may change the repository.
      const std::vector<IUnitImpl*> units(world.UnitRepository().All().begin(), world.UnitRepository().All().end());
      for (IUnitImpl* unit : units) {
        // If no unit carries the tag, the loop casts nothing and the action completes.
        if (unit->Tag() != TargetTag) continue;
        if (!mScenarioManager->CastAbility(AbilitySlotId, Common::UniversalTarget::CreateEntity(unit->Id()))) return;
      }
      Complete();
      return;
    }
    case TargetTypes::Position:
      if (mScenarioManager->CastAbility(AbilitySlotId, Common::UniversalTarget::CreatePosition(TargetPosition))) {
        Complete();
      }
      return;
    case TargetTypes::PositionDirection:
      if (mScenarioManager->CastAbility(AbilitySlotId, Common::UniversalTarget::CreatePositionDirection(
                                                           TargetPosition, Geom2d::Vector::FromDegreesAngle(TargetRotation)))) {
        Complete();
      }
      return;
  }
}

// --- Passability --------------------------------------------------------------------

namespace {

// The names must match exactly, including case. A text that matches none is logged and counts as
// DoNotChange, so a bad value leaves the collider as it was for that group.
ScenarioActionSetPassabilityAction ReadPassability(StorageFolder& from, const char* key) {
  const std::string text = from.GetItemAsString(key);
  if (text == "DoNotChange") return ScenarioActionSetPassabilityAction::DoNotChange;
  if (text == "Passable") return ScenarioActionSetPassabilityAction::Passable;
  if (text == "NotPassable") return ScenarioActionSetPassabilityAction::NotPassable;
  Log::e("Can't parse {0} to enum type {1}", text, "ScenarioActionSetPassabilityAction");
  return ScenarioActionSetPassabilityAction::DoNotChange;
}

// A set bit blocks the group and a cleared bit lets it pass. With a bit of value 4, Passable turns
// a mask of 5 into 1, and NotPassable turns 1 into 5; the other bits are kept.
int32_t ApplyPassability(int32_t mask, ScenarioActionSetPassabilityAction action, Common::CollisionMask bit) {
  switch (action) {
    case ScenarioActionSetPassabilityAction::Passable: return mask & ~int32_t(bit);
    case ScenarioActionSetPassabilityAction::NotPassable: return mask | int32_t(bit);
    default: return mask;
  }
}

}  // namespace

void ScenarioActionSetPassability::OnDeserialize(StorageFolder& from) {
  colliderID = from.GetItemAsInt("ColliderID", -1);
  playerAction = ReadPassability(from, "PlayerAction");
  enemiesAction = ReadPassability(from, "EnemiesAction");
  projectilesAction = ReadPassability(from, "ProjectilesAction");
}

void ScenarioActionSetPassability::Execute(IServerWorld& world) {
  Common::IMovement* movement = world.Movement();
  // -1, the default of a missing "ColliderID", means that no collider was chosen.
  if (colliderID == -1 || movement == nullptr) return;
  // The current mask is the starting point, so bits outside the three groups survive. All changes
  // are gathered first and written back in one call.
  int32_t mask = int32_t(movement->GetCollisionMaskForArea(colliderID));
  mask = ApplyPassability(mask, playerAction, Common::CollisionMask::Player);
  mask = ApplyPassability(mask, enemiesAction, Common::CollisionMask::Enemies);
  mask = ApplyPassability(mask, projectilesAction, Common::CollisionMask::Projectiles);
  movement->SetCollisionMaskForArea(colliderID, Common::CollisionMask(mask));
}

// --- End of battle -------------------------------------------------------------------

void ScenarioActionEndBattle::OnDeserialize(StorageFolder& from) {
  // Cast without a range check; TeamOneResult reports a number outside the known results as
  // Unknown.
  result = EndBattleResult(from.GetItemAsInt("Result"));
  shouldSetStrategies = from.GetItemAsBool("ShouldSetStrategies");
  animationOffset = from.GetItemAsDouble("AnimationOffset");
}

void ScenarioActionEndBattle::Activate(ITrustedWorldController& world) {
  ScenarioAction::Activate(world);
  // OnTick is given only the server world, but finishing the battle needs the controller, so it is
  // remembered here and must outlive the action.
  trustedWorldController = &world;
  bInited = false;
}

// The first tick stops the spawners, shows the outcome if asked to, and sets the moment of the
// finish. With an offset of 3 and a first tick ending at 50 s, the battle finishes in the first
// tick that ends at 53 s or later. An offset of 0 finishes it in the same tick.
void ScenarioActionEndBattle::OnTick(IServerWorld& world) {
  if (!bInited) {
    bInited = true;
    for (ISpawnPoint* spawner : world.Spawners()) spawner->SetEnable(false);
    // Both losing results show team 2 as the winner.
    if (shouldSetStrategies) ShowWinners(world, result == EndBattleResult::Win ? 1 : 2);
    _battleEndTime = Time::CropInfinity(world.TickEnd(), DeltaTime::FromSeconds(animationOffset));
  }
  if (world.TickEnd() < _battleEndTime || trustedWorldController == nullptr) return;
  trustedWorldController->FinishBattle(FormTeamResults(world), Common::BattleFinishState::Normal);
  Complete();
}

// Also used by PVPTriggerEndBattle, so it depends on nothing but its arguments. EndBattle is
// broadcast on both paths; the animations and the halt are left out when the world restricts
// modification.
void ScenarioActionEndBattle::ShowWinners(IServerWorld& world, int32_t winnerTeam) {
  const Common::BattleTopology* topology = world.Topology();
  // A peer battle's units play on to the end: a strategy or animation put
  // on here would part this peer's copy of another's unit from its owner's,
  // and the peers see the end at different ticks.
  if (world.RestrictsModification()) {
    BroadcastToAll(world, Common::EndBattle::Construct());
    return;
  }
  for (IUnitImpl* unit : world.Selector().Units()) {
    // Only heroes get the looped win or defeat animation; the other units are just stopped.
    if (unit->ClassType().Matches(Common::UnitClassType::Hero, false)) {
      // The team id (Blue1, Red2), not the role's team number: the two
      // differ by the environment and God teams in front of the players.
      const int32_t team = topology != nullptr ? int32_t(Common::TeamExt::GetTeamId(*topology, unit->Role()))
                                               : unit->Role().TeamId();
      unit->TurnOnCustomAnimation(team == winnerTeam ? "Win" : "Defeat", true);
    }
    // The idle strategy goes in before the component is enabled, so a unit whose component was off
    // does not start on its old strategy.
    world.SetStrategy(unit, std::make_unique<NOP>());
    if (ITrustedStrategyComponent* strategy = unit->TrustedStrategy()) strategy->SetEnabled(true);
  }
  BroadcastToAll(world, Common::EndBattle::Construct());
}

Common::TeamResult ScenarioActionEndBattle::TeamOneResult(IServerWorld& world) const {
  // Stays Unknown when the number read from the folder matches none of the cases.
  Common::PlayerResultType type = Common::PlayerResultType::Unknown;
  switch (result) {
    case EndBattleResult::Win: type = Common::PlayerResultType::Win; break;
    case EndBattleResult::LoseHeroDeath: type = Common::PlayerResultType::DefeatHeroDeath; break;
    case EndBattleResult::LoseTimeout: type = Common::PlayerResultType::DefeatTimeout; break;
  }
  std::vector<PlayerRole> roles;
  if (const Common::BattleTopology* topology = world.Topology()) {
    const Common::BattleTeam& team = Common::TeamExt::FindTeam(*topology, Common::Team::Blue1);
    if (!team.IsVoid()) {
      Common::RoleEnumerable* all = team.AllRoles();
      for (int32_t i = 0; i < all->Count(); ++i) roles.push_back((*all)[i]);
      // Released only after the roles were copied out; the enumerable must not be used after this.
      all->Release();
    }
  }
  return Common::TeamResult(Common::Team::Blue1, type, roles);
}

std::vector<Common::TeamResult> ScenarioActionEndBattle::FormTeamResults(IServerWorld& world) {
  // Only the first team's result is given; nothing is reported here for the opponents.
  return {TeamOneResult(world)};
}

void ScenarioActionEndCoopBattle::Activate(ITrustedWorldController& world) {
  const Common::BattleTopology* topology = world.ServerWorld().Topology();
  // Only the world that runs as God's first role goes on. Elsewhere the base is not called, so the
  // action gets no start time and its state does not change.
  if (topology == nullptr || world.ServerWorld().WorldRole() != topology->God().FirstRole()) return;
  ScenarioActionEndBattle::Activate(world);
}

std::vector<Common::TeamResult> ScenarioActionEndCoopBattle::FormTeamResults(IServerWorld& world) {
  Common::TeamResult team = TeamOneResult(world);
  // A copy, because SetPersonalResult changes the team result while the loop runs.
  const std::vector<Common::TeamResult::RoleResultPair> roles = team.resultByRole;
  for (const auto& pair : roles) {
    bool anyAlive = false;
    // A player without a hero set counts as having no hero alive.
    if (ControllableHeroes* heroes = world.ClientDB().GetPlayerRoleControlledHeroSet(pair.Role)) {
      for (IUnitImpl* hero : heroes->Enumerate()) anyAlive = anyAlive || (hero != nullptr && hero->Health() > 0);
    }
    // One living hero is enough to share the team's result. In a won battle, a player with a hero
    // at 120 health gets Win, while one whose heroes are all at 0 gets DefeatHeroDeath.
    team.SetPersonalResult(pair.Role, anyAlive ? team.Result : Common::PlayerResultType::DefeatHeroDeath);
  }
  return {team};
}

// --- Camera ----------------------------------------------------------------------------

void ScenarioCameraAction::ReadReturn(StorageFolder& from) {
  mHoldWorld = from.GetItemAsBool("HoldWorld");
  mIsReturnToPlayer = from.GetItemAsBool("ReturnToPlayer");
  // Without a return the two times are not read and keep the values they had.
  if (mIsReturnToPlayer) {
    mStayAtTargetTime = from.GetItemAsFloat("StayAtTargetTime");
    mReturnTime = from.GetItemAsFloat("ReturnTime");
  }
}

// Resets the run so that a camera action activated again sends its move again.
void ScenarioCameraAction::Activate(ITrustedWorldController& world) {
  ScenarioAction::Activate(world);
  mTillTime = 0.0f;
  mIsMoveStarted = false;
}

void ScenarioCameraAction::OnTick(IServerWorld& world) {
  // The end of the move is measured in tick time, whatever _usePureGameTime says; that flag only
  // affects when the action starts.
  const float now = ScenarioSeconds(world.TickStart());
  if (!mIsMoveStarted) {
    mIsMoveStarted = true;
    // Start must set mTillTime: Activate left it at 0, and the last test of this method would
    // complete the action in this very tick.
    Start(world, now);
    if (mHoldWorld) {
      // Without a PvE manager the camera still moves, but the world is not paused and mHolding
      // stays false.
      if (IPVEScenarioManager* manager = PveManager()) {
        manager->FreezeWorld(this, true, true);
        mHolding = true;
      }
    }
    // Tested after the pause was taken, so a kind that completes here gives it back through
    // Complete within the same tick.
    if (CompletesAtStart()) {
      Complete();
      return;
    }
  }
  if (now >= mTillTime) Complete();
}

// Handlers run while the world is still paused; then the pause is released under the same holder
// that took it, and at most once.
void ScenarioCameraAction::Complete() {
  ScenarioAction::Complete();
  if (!mHolding) return;
  mHolding = false;
  if (IPVEScenarioManager* manager = PveManager()) manager->ResumeWorld(this, true, true);
}

void ScenarioActionMoveCameraToPoint::OnDeserialize(StorageFolder& from) {
  if (std::shared_ptr<StorageFolder> look = from.GetFolder("CameraLookPosition")) {
    mPosition = Geom2d::Vector(look->GetItemAsFloat("X"), look->GetItemAsFloat("Y"));
  }
  mDistance = from.GetItemAsFloat("Distance");
  mMoveToTargetTime = from.GetItemAsFloat("MoveToTargetTime");
  ReadReturn(from);
}

void ScenarioActionMoveCameraToPoint::Start(IServerWorld& world, float now) {
  // Covers the whole trip: starting at 20 s with 2 s to move, 3 s to stay and 1 s to return, the
  // action completes at 26 s. With HoldWorld the pause lasts just as long.
  mTillTime = mMoveToTargetTime + now + mStayAtTargetTime + mReturnTime;
  BroadcastToAll(world, Common::MoveCameraToPoint::Construct(mPosition, mDistance, mMoveToTargetTime, mIsReturnToPlayer,
                                                        mStayAtTargetTime, mReturnTime));
}

// Does not use ReadReturn, since this move is itself the return and has no stay or second leg.
void ScenarioActionReturnCameraToPlayer::OnDeserialize(StorageFolder& from) {
  mTimeToReturn = from.GetItemAsFloat("dURATION");
  mHoldWorld = from.GetItemAsBool("HoldWorld");
}

void ScenarioActionReturnCameraToPlayer::Start(IServerWorld& world, float now) {
  mTillTime = now + mTimeToReturn;
  BroadcastToAll(world, Common::ReturnCameraToPlayer::Construct(mTimeToReturn));
}

void ScenarioActionPlayAnimationOnCamera::OnDeserialize(StorageFolder& from) {
  mClipPath = from.GetItemAsString("ClipPath");
  mAnimationDuration = from.GetItemAsFloat("AnimationDuration");
  ReadReturn(from);
  mCurtainsOpenDelay = from.GetItemAsFloat("CurtainsOpenDelay");
}

void ScenarioActionPlayAnimationOnCamera::Start(IServerWorld& world, float now) {
  // The clip's length takes the place of the travel time. The delay of the curtains goes to the
  // clients but does not lengthen the action.
  mTillTime = mAnimationDuration + now + mStayAtTargetTime + mReturnTime;
  BroadcastToAll(world, Common::PlayAnimationOnCamera::Construct(mClipPath, mIsReturnToPlayer, mStayAtTargetTime,
                                                            mReturnTime, mCurtainsOpenDelay));
}

// --- Client-facing events -----------------------------------------------------------------

void ScenarioActionHudElementChangeVisibility::OnDeserialize(StorageFolder& from) {
  // The element goes to the client as a plain number and is not checked here.
  _hudElement = from.GetItemAsInt("ElementID");
  _isActive = from.GetItemAsBool("Activate");
}

void ScenarioActionHudElementChangeVisibility::Execute(IServerWorld&) {
  auto evt = std::make_unique<ChangeHudVisibility>();
  evt->Element = _hudElement;
  evt->Value = _isActive;
  SendPveEvent(std::move(evt));
}

void ScenarioActionHudElementChangeInteraction::OnDeserialize(StorageFolder& from) {
  _hudElement = from.GetItemAsInt("ElementID");
  // Read from "Activate", the same key the visibility action uses, so only the folder's type tells
  // the two apart.
  _isInteractable = from.GetItemAsBool("Activate");
}

void ScenarioActionHudElementChangeInteraction::Execute(IServerWorld&) {
  auto evt = std::make_unique<ChangeHudInteraction>();
  evt->Element = _hudElement;
  evt->Value = _isInteractable;
  SendPveEvent(std::move(evt));
}

void ScenarioActionNotifyFunnelStep::OnDeserialize(StorageFolder& from) {
  _funnelStepId = from.GetItemAsString("FunnelStepId");
}

void ScenarioActionNotifyFunnelStep::Execute(IServerWorld&) {
  auto evt = std::make_unique<NotifyFunnelStep>();
  evt->FunnelStepId = _funnelStepId;
  SendPveEvent(std::move(evt));
}

void ScenarioActionSetSceneMovie::OnDeserialize(StorageFolder& from) {
  // Both the movie and its state are passed on as the raw stored numbers.
  _id = from.GetItemAsInt("SceneMovieId");
  _state = from.GetItemAsInt("SceneMovieState");
  _isActive = from.GetItemAsBool("Activate");
}

void ScenarioActionSetSceneMovie::Execute(IServerWorld&) {
  auto evt = std::make_unique<SceneMovieEvent>();
  evt->SceneMovieId = _id;
  evt->SceneMovieState = _state;
  evt->IsActive = _isActive;
  SendPveEvent(std::move(evt));
}

void ScenarioActionManageWindow::OnDeserialize(StorageFolder& from) {
  _windowId = from.GetItemAsInt("WindowId");
  _close = from.GetItemAsBool("Close");
  _exclusive = from.GetItemAsBool("Exclusive");
  _param = from.GetItemAsInt("Param");
  _stringParam = from.GetItemAsString("StringParam");
}

// Opening and closing share this one event, and both parameters are sent in either case.
void ScenarioActionManageWindow::Execute(IServerWorld&) {
  auto evt = std::make_unique<ManageWindowEvent>();
  evt->WindowId = _windowId;
  evt->Close = _close;
  evt->Exclusive = _exclusive;
  evt->Param = _param;
  evt->StringParam = _stringParam;
  SendPveEvent(std::move(evt));
}

// --- Unit animation ------------------------------------------------------------------------

void ScenarioActionPlayUnitAnimation::OnDeserialize(StorageFolder& from) {
  mTag = from.GetItemAsString("Tag");
  mAnimationName = from.GetItemAsString("AnimationName");
  mIsLoop = from.GetItemAsBool("IsLoop");
  mPlayTime = from.GetItemAsFloat("PlayTile");
}

void ScenarioActionPlayUnitAnimation::Activate(ITrustedWorldController& world) {
  ScenarioAction::Activate(world);
  mTillTime = 0.0f;
  // Makes an action that is activated again start the animation again.
  mNeedStartAnimation = true;
}

// The first tick starts the animation on every unit with the tag and sets its end. Started at 30 s
// with a play time of 2 s, it is switched off in the first tick that starts at 32 s or later. A
// play time of 0 switches it on and off within one tick.
void ScenarioActionPlayUnitAnimation::OnTick(IServerWorld& world) {
  const float now = ScenarioSeconds(world.TickStart());
  if (mNeedStartAnimation) {
    mNeedStartAnimation = false;
    mTillTime = now + mPlayTime;
    bool any = false;
    for (IUnitImpl* unit : world.UnitRepository().All()) {
      if (unit->Tag() != mTag) continue;
      unit->TurnOnCustomAnimation(mAnimationName, mIsLoop);
      any = true;
    }
    if (!any) {
      Log::w("Try to start animation for units with tag '{0}', but have no one unit with that tag", mTag);
      // With no unit to animate, the action does not wait out the play time, so its trigger is not
      // held up.
      Complete();
      return;
    }
  }
  if (now < mTillTime) return;
  // The units are looked up by tag again rather than remembered: some may have left since the
  // start, and units that joined with this tag are switched off too.
  for (IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit->Tag() == mTag) unit->TurnOffCustomAnimation(mAnimationName);
  }
  Complete();
}

}  // namespace Shared::Battle::Trusted
