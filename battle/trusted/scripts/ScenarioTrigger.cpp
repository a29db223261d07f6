/*
 * Runs scenario triggers: each loads its settings from a storage folder, waits for a condition,
 * activates its actions and completes when they have finished. Subclasses detect the condition in
 * OnTick, OnPostTick or a spawner callback and hand it to ConditionComplete, the shared way into
 * the base's state handling. Finished actions then count down to TriggerComplete, which ends a
 * run-once trigger or starts a cooldown that Tick turns into a restart. Deserialize has to come
 * before Activate, because Activate counts the loaded actions and hooks the trigger to their
 * completion.
 */
#include "battle/trusted/scripts/ScenarioTrigger.h"

#include <algorithm>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/movement/IMovement.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/PVEObjectFactory.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "core/TypeName.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Shared::Storage::StorageFolder;

// --- Base ----------------------------------------------------------------------

ScenarioTrigger::ScenarioTrigger() = default;
// Defined here, where ScenarioAction.h is included, because destroying the owned actions needs
// their complete type.
ScenarioTrigger::~ScenarioTrigger() = default;

// A null folder leaves the defaults in place and skips OnDeserialize as well. The subclass hook
// runs last, so it can rely on the id, mRunOnce and the actions being set.
void ScenarioTrigger::Deserialize(ITrustedWorldController& world, StorageFolder* from) {
  if (from == nullptr) return;
  mID = Shared::ID<ScenarioTrigger>(from->GetItemAsInt("ID"));
  mTypeID = from->GetItemAsInt("Type");
  mRunOnce = from->GetItemAsBool("RunOnce", true);
  mHierarchyPath = from->GetItemAsString("HierarhyPath");
  mName = from->GetItemAsString("Name");
  if (!mRunOnce) _coldownDuration = from->GetItemAsDouble("Cooldown", 1.0);
  std::shared_ptr<StorageFolder> actions = from->GetFolder("Actions");
  // A missing or empty folder leaves _actions unset, and Activate then does not start the trigger.
  // A list that exists but lost all its items is another case: that trigger does start, and
  // completes as soon as its condition holds.
  if (actions != nullptr && actions->Count() > 0) {
    _actions.emplace();
    PVEObjectFactory& factory = world.Factory().GetPVEObjectFactory();
    for (int32_t i = 0; i < actions->Count(); ++i) {
      auto* item = dynamic_cast<StorageFolder*>(actions->GetItem(i).get());
      if (item == nullptr) {
        Log::e("Action {0} of trigger {1} is no folder: left out", i, mID.mId);
        continue;
      }
      std::unique_ptr<ScenarioAction> action = factory.CreateAction(this, *item);
      // Items left out take no place in the list, and Action looks actions up by list position. If
      // the second of three items is dropped, the third one answers to index 1, not 2.
      if (action != nullptr) _actions->push_back(std::move(action));
    }
  }
  OnDeserialize(*from);
}

void ScenarioTrigger::Activate(IScenarioManager& manager) {
  _conditionCompleted = false;
  if (!_actions) return;
  mCurrentState = State::InProgress;
  AddDebugChange("{0}{1}: activated", mHierarchyPath, mName);
  // All actions are counted before the condition can activate the first, so one that finishes at
  // once cannot bring the count to zero while others are still outstanding.
  _actionsToCompleteCount += int32_t(_actions->size());
  for (auto& action : *_actions) {
    action->SetScenarioManager(&manager);
    action->AddCompleteHandler(this);
  }
}

void ScenarioTrigger::Deactivate() { mCurrentState = State::Inactive; }

// Advances the cooldown, carries out a pending restart, then ticks the running actions and the
// subclass, in that order.
void ScenarioTrigger::Tick(ITrustedWorldController& world) {
  bool runs = mCurrentState == State::InProgress;
  if (mCurrentState == State::Cooldown) {
    // The tick length is converted to seconds. With a cooldown of 1.0 and ticks of 250 ms the rest
    // goes 0.75, 0.5, 0.25, 0, so the trigger restarts on the fourth tick.
    _cooldownElapseTime -= world.ServerWorld().TickSpan().Length().MilliSeconds() / 1000.0;
    if (_cooldownElapseTime <= 0.0) {
      _needRestart = true;
      runs = true;
    }
  }
  // `runs` was settled before this restart. A trigger whose cooldown just ended goes on to OnTick
  // in this same tick, while one restarted by request from the inactive or complete state gets its
  // first OnTick in the next.
  if (_needRestart) RestartTrigger(world);
  if (!runs) return;
  if (_actions) {
    for (size_t i = 0; i < _actions->size(); ++i) {
      ScenarioAction& action = *(*_actions)[i];
      if (action.CurrentState() == ScenarioAction::State::InProgress) action.Tick(world.ServerWorld());
    }
  }
  OnTick(world);
}

void ScenarioTrigger::PostTick(ITrustedWorldController& world) {
  // The state is read afresh here, so a trigger that Tick has just restarted already takes part in
  // this tick's PostTick.
  if (mCurrentState != State::InProgress) return;
  if (_actions) {
    for (size_t i = 0; i < _actions->size(); ++i) {
      ScenarioAction& action = *(*_actions)[i];
      if (action.CurrentState() == ScenarioAction::State::InProgress) action.PostTick(world.ServerWorld());
    }
  }
  OnPostTick(world);
}

// Only leaves a mark for Tick. The restart needs the world, which is not at hand here, and it
// works from any state, including Inactive and Complete.
void ScenarioTrigger::Restart(IScenarioManager&) { _needRestart = true; }

void ScenarioTrigger::CompleteAction(int32_t actionId) {
  ScenarioAction* action = Action(actionId);
  // Completing an action that is not running would upset the countdown of outstanding actions, so
  // such a call does nothing, as does an index out of range.
  if (action != nullptr && action->CurrentState() == ScenarioAction::State::InProgress) action->Complete();
}

ScenarioAction* ScenarioTrigger::Action(int32_t index) const {
  if (!_actions || index < 0 || index >= int32_t(_actions->size())) return nullptr;
  return (*_actions)[size_t(index)].get();
}

void ScenarioTrigger::SetDebug(IPVEDebug* debug) {
  mDebug = debug;
  if (!_actions) return;
  for (auto& action : *_actions) action->SetDebug(debug);
}

PVEDebugTriggersInfo::TriggerInfo ScenarioTrigger::GetDebugInfo() const {
  PVEDebugTriggersInfo::TriggerInfo info;
  info.HierarchyPath = mHierarchyPath;
  info.Name = mName;
  info.ID = mID;
  info.TypeID = mTypeID;
  info.State = int32_t(mCurrentState);
  if (_actions) {
    info.Actions = std::make_unique<std::vector<PVEDebugTriggersInfo::ActionInfo>>();
    for (const auto& action : *_actions) info.Actions->push_back(action->FlushDebugInfo());
  }
  return info;
}

void ScenarioTrigger::OnTick(ITrustedWorldController&) {}
void ScenarioTrigger::OnPostTick(ITrustedWorldController&) {}
void ScenarioTrigger::OnRestartTrigger(ITrustedWorldController&) {}
void ScenarioTrigger::OnDeserialize(StorageFolder&) {}

// The single gate from a met condition to the actions. It lets one call through per run: further
// calls are ignored until RestartTrigger or Activate resets _conditionCompleted, so subclasses may
// report the same condition repeatedly.
void ScenarioTrigger::ConditionComplete(ITrustedWorldController& world) {
  if (_conditionCompleted || mCurrentState != State::InProgress) return;
  _conditionCompleted = true;
  // With no action to wait for, OnActionComplete would never be called, so completion has to be
  // triggered directly.
  if (!_actions || _actions->empty()) {
    TriggerComplete();
    return;
  }
  for (size_t i = 0; i < _actions->size(); ++i) {
    ScenarioAction& action = *(*_actions)[i];
    // An action can still be running from an earlier run when a repeating trigger fires again. It
    // is logged and left to finish rather than started twice, and the other actions go ahead.
    if (action.CurrentState() == ScenarioAction::State::InProgress) {
      Log::e("Trying activate active action " + Shared::TypeNameOf(typeid(action)) + "  in trigger  " +
             Shared::TypeNameOf(typeid(*this)));
      continue;
    }
    action.Activate(world);
  }
}

void ScenarioTrigger::OnActionComplete(ScenarioAction& action) {
  // An action still in progress when it reports here keeps both its handler and its place in the
  // count. Otherwise the handler is removed, so the same run cannot be counted down twice.
  if (action.CurrentState() != ScenarioAction::State::InProgress) {
    --_actionsToCompleteCount;
    action.RemoveCompleteHandler(this);
  }
  if (_actionsToCompleteCount == 0 && IsAutoComplete()) TriggerComplete();
}

void ScenarioTrigger::TriggerComplete() {
  if (mCurrentState != State::InProgress) return;
  if (mRunOnce) {
    // The state changes before OnComplete is raised, so listeners see a finished trigger and a
    // nested call to TriggerComplete returns at once.
    mCurrentState = State::Complete;
    OnComplete(*this);
    AddDebugChange("{0}{1}: completed", mHierarchyPath, mName);
  } else {
    mCurrentState = State::Cooldown;
    _cooldownElapseTime = _coldownDuration;
    AddDebugChange("{0}{1}: completed and went to cooldown for {2} seconds", mHierarchyPath, mName, _coldownDuration);
  }
}

void ScenarioTrigger::RestartTrigger(ITrustedWorldController& world) {
  _conditionCompleted = false;
  _needRestart = false;
  mCurrentState = State::InProgress;
  AddDebugChange("{0}{1}: reactivated", mHierarchyPath, mName);
  if (_actions) {
    for (auto& action : *_actions) {
      // Only completed actions gave up their handler and their share of the count, so only they
      // get both back. Adding them for a running action would count it twice, and the count could
      // not reach zero when it ends.
      if (action->CurrentState() != ScenarioAction::State::Complete) continue;
      action->AddCompleteHandler(this);
      ++_actionsToCompleteCount;
    }
  }
  OnRestartTrigger(world);
}

// An empty folder holds no formula item, so the result is an empty function: it contains no tag
// and Recalculate answers false. Callers get an object they can use without a null check.
std::unique_ptr<ScenarioFunction> ScenarioTrigger::NoFunction() {
  StorageFolder none;
  return std::make_unique<ScenarioFunction>(none, "");
}

bool ScenarioTrigger::IsValidUnit(const IUnitImpl& unit, const IServerWorld& world) const {
  return !_localUnit || unit.IsControlledBy(world.WorldRole());
}

// Writes through mDebug without testing it, so a sink must have been given through SetDebug before
// this is called.
void ScenarioTrigger::AddChange(std::string text) {
  mDebug->AddChange(PVEDebugTriggersInfo::Change{std::move(text), Shared::UnixTime::UnixTimeNowMs()});
}

// --- Timer -----------------------------------------------------------------------

float ScenarioTriggerTimer::Clock(const IServerWorld& world) const {
  return float(usePureGameTime ? world.GameTime().Seconds() : world.TickEnd().Seconds());
}

void ScenarioTriggerTimer::OnDeserialize(StorageFolder& from) {
  activationTime = from.GetItemAsFloat("ACTIVATION_TIME");
  usePureGameTime = from.GetItemAsBool("USE_PURE_GAME_TIME");
  // The first deadline is a point on the clock, not a delay from activation. With an activation
  // time of 30, a trigger first ticked at 40 fires on that tick.
  tillTime = activationTime;
}

void ScenarioTriggerTimer::OnTick(ITrustedWorldController& world) {
  // The comparison is strict: a clock exactly at the deadline does not fire yet.
  if (isConditionComplete || !(Clock(world.ServerWorld()) > tillTime)) return;
  isConditionComplete = true;
  ConditionComplete(world);
}

void ScenarioTriggerTimer::OnRestartTrigger(ITrustedWorldController& world) {
  isConditionComplete = false;
  // From the second run on, the deadline counts from the restart: an activation time of 30 and a
  // restart at 100 give 130.
  tillTime = activationTime + Clock(world.ServerWorld());
}

// --- Unit death --------------------------------------------------------------------

void ScenarioTriggerUnitDeath::OnDeserialize(StorageFolder& from) {
  _targetFunction = std::make_unique<ScenarioFunction>(from, "TargetUnitTagFunction");
  _killerFunction = std::make_unique<ScenarioFunction>(from, "KillerUnitTagFunction");
  if (std::shared_ptr<StorageFolder> points = from.GetFolder("TargetSpawnPoints")) {
    _targetSpawnPointsIDs.emplace();
    for (int32_t i = 0; i < points->Count(); ++i) {
      const Shared::Storage::StorageItemPtr& item = points->GetItem(i);
      if (item != nullptr) _targetSpawnPointsIDs->push_back(Shared::ID<Common::SpawnPointData>(item->asInt()));
    }
    // Scratch list of emptied spawn points for Check. It is created together with the id list
    // because Check tests only the id list before using both.
    _targetSpawnPointsFunction.emplace();
  }
  _localUnit = from.GetItemAsBool("LocalUnit", false);
}

// Units without a spawner pass, and so does every unit when no spawn points are listed. The filter
// rejects only units from a spawn point outside a non-empty list.
bool ScenarioTriggerUnitDeath::SpawnPointPasses(const IUnitImpl& unit) const {
  ISpawnPoint* spawner = unit.Spawner();
  if (spawner == nullptr || !_targetSpawnPointsIDs || _targetSpawnPointsIDs->empty()) return true;
  return std::find(_targetSpawnPointsIDs->begin(), _targetSpawnPointsIDs->end(), spawner->IdData()) !=
         _targetSpawnPointsIDs->end();
}

void ScenarioTriggerUnitDeath::OnPostTick(ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  // Creations are counted before deaths, so a unit that appears and dies within one tick cancels
  // out instead of leaving its tag with a living unit.
  for (Events::CreationEvent* evt : server.EventManager().Events<Events::CreationEvent>()) {
    IUnitImpl* unit = server.FindUnitImpl(evt->TargetId());
    if (unit == nullptr || _targetFunction->IsEmpty() || !_targetFunction->ContainsTag(unit->Tag())) continue;
    if (!IsValidUnit(*unit, server) || !SpawnPointPasses(*unit)) continue;
    targetTagCounts[unit->Tag()] += 1;
    if (ISpawnPoint* spawner = unit->Spawner()) spawnerIDCounts[spawner->IdData().mId] += 1;
  }
  for (Events::KillingEvent* evt : server.EventManager().Events<Events::KillingEvent>()) {
    // Fake kills matter only when a killer formula exists; without one they are ignored.
    if (evt->IsFake() && _killerFunction->IsEmpty()) continue;
    IUnitImpl* killer = server.FindUnitImpl(evt->AffectorId());
    IUnitImpl* victim = server.FindUnitImpl(evt->TargetId());
    if (killer == nullptr || victim == nullptr) continue;
    const std::string victimTag = victim->Tag();
    if (!_targetFunction->GetTags().empty() && !_targetFunction->ContainsTag(victimTag)) continue;
    if (!IsValidUnit(*victim, server) || !SpawnPointPasses(*victim)) continue;
    // Two counted units with one tag go 2, 1, 0, and the tag is reported at 0. A unit that was
    // never counted on creation takes the tag from 0 to -1, which Check also treats as all dead.
    targetTagCounts[victimTag] -= 1;
    if (ISpawnPoint* spawner = victim->Spawner()) spawnerIDCounts[spawner->IdData().mId] -= 1;
    killerTags.insert(killer->Tag());
    // Checked after each death rather than once per tick, so a repeating trigger can fire on one
    // kill and start counting anew with the next.
    Check(world);
  }
}

void ScenarioTriggerUnitDeath::Check(ITrustedWorldController& world) {
  if (targetTagCounts.empty()) return;
  // Recalculate wipes the reports of the previous check, so every tag that is down to zero is
  // reported again from the counts.
  for (const auto& [tag, count] : targetTagCounts) {
    if (count <= 0) _targetFunction->AddTag(tag);
  }
  // An empty target formula sets no condition on the victims, so it counts as met here although
  // Recalculate would answer false for it.
  bool result = _targetFunction->IsEmpty() ? true : _targetFunction->Recalculate();
  if (!_killerFunction->IsEmpty()) {
    for (const std::string& tag : killerTags) _killerFunction->AddTag(tag);
    if (result) result = _killerFunction->Recalculate();
  }
  if (_targetSpawnPointsIDs) {
    for (const auto& [id, count] : spawnerIDCounts) {
      if (count < 1) _targetSpawnPointsFunction->push_back(id);
    }
    const std::vector<int32_t>& emptied = *_targetSpawnPointsFunction;
    // Every listed spawn point must be emptied. With ids 4 and 7 and counts of 0 and 1, only 4 is
    // emptied and the result is false. A listed point with no counted unit is missing from the
    // counts and blocks the trigger too.
    for (const auto& id : *_targetSpawnPointsIDs) {
      if (std::find(emptied.begin(), emptied.end(), id.mId) == emptied.end()) result = false;
    }
    _targetSpawnPointsFunction->clear();
  }
  if (!result) return;
  ConditionComplete(world);
  // A repeating trigger is armed again at once, which also cuts short a cooldown that
  // ConditionComplete may just have started.
  if (!mRunOnce) RestartTrigger(world);
  ClearCounts();
}

void ScenarioTriggerUnitDeath::ClearCounts() {
  targetTagCounts.clear();
  killerTags.clear();
  spawnerIDCounts.clear();
}

void ScenarioTriggerUnitDeath::Deactivate() {
  ScenarioTrigger::Deactivate();
  ClearCounts();
}

void ScenarioTriggerUnitDeath::OnRestartTrigger(ITrustedWorldController&) { ClearCounts(); }

// --- Area reached --------------------------------------------------------------------

void ScenarioTriggerAreaReached::OnDeserialize(StorageFolder& from) {
  mTargetAreaId = from.GetItemAsInt("TriggerAreaId", -1);
  _targetFunction = std::make_unique<ScenarioFunction>(from, "UnitTagFunction");
  _localUnit = from.GetItemAsBool("LocalUnit", false);
}

bool ScenarioTriggerAreaReached::IsWatchedTag(const std::string& tag) const {
  const std::vector<std::string>& tags = _targetFunction->GetTags();
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool ScenarioTriggerAreaReached::IsWatched(EntityId id) const {
  return std::find(mUnitsWithTag.begin(), mUnitsWithTag.end(), id) != mUnitsWithTag.end();
}

void ScenarioTriggerAreaReached::Watch(IUnitImpl* unit) {
  if (!IsWatched(unit->Id())) mUnitsWithTag.push_back(unit->Id());
}

void ScenarioTriggerAreaReached::Activate(IScenarioManager& manager) {
  ScenarioTrigger::Activate(manager);
  // The world is remembered by OnTick, so an activation before the first tick has nothing to
  // search. Units then enter the watch list through their creation events.
  if (mWorld == nullptr) return;
  for (const std::string& tag : _targetFunction->GetTags()) {
    for (IUnitImpl* unit : mWorld->Selector().Units()) {
      if (unit->Tag() == tag && unit->IsAlive() && IsValidUnit(*unit, *mWorld)) Watch(unit);
    }
  }
}

void ScenarioTriggerAreaReached::Deactivate() {
  ScenarioTrigger::Deactivate();
  mUnitsWithTag.clear();
}

void ScenarioTriggerAreaReached::OnPostTick(ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  for (Events::CreationEvent* evt : server.EventManager().Events<Events::CreationEvent>()) {
    IUnitImpl* unit = server.FindUnitImpl(evt->TargetId());
    if (unit != nullptr && IsValidUnit(*unit, server) && IsWatchedTag(unit->Tag())) Watch(unit);
  }
  for (Events::KillingEvent* evt : server.EventManager().Events<Events::KillingEvent>()) {
    // A fake kill leaves the unit on the watch list.
    if (evt->IsFake()) continue;
    IUnitImpl* victim = server.FindUnitImpl(evt->TargetId());
    if (victim == nullptr || !IsValidUnit(*victim, server)) continue;
    auto it = std::find(mUnitsWithTag.begin(), mUnitsWithTag.end(), victim->Id());
    if (it != mUnitsWithTag.end()) mUnitsWithTag.erase(it);
  }
}

// Reports the tags of watched units inside the area and evaluates the formula each tick. As every
// evaluation clears the reports, a formula that needs two tags holds only while units with both
// are inside during the same tick.
void ScenarioTriggerAreaReached::OnTick(ITrustedWorldController& world) {
  unitsInAreaNowIDs.clear();
  mWorld = &world.ServerWorld();
  Common::IMovement* movement = mWorld->Movement();
  for (const EntityId id : mUnitsWithTag) {
    IUnitImpl* unit = mWorld->FindUnitImpl(id);
    if (unit == nullptr) continue;
    const bool inside = movement != nullptr && movement->GetAreaID(unit->Position()) == mTargetAreaId;
    if (inside) {
      // A unit that has already fired the trigger is not reported again while it stays inside.
      // Leaving the area erases its mark, so its next entry counts anew.
      if (unitsFiredTriggerIDs.count(id.mId) == 0) _targetFunction->AddTag(unit->Tag());
      unitsInAreaNowIDs.insert(id.mId);
    } else {
      unitsFiredTriggerIDs.erase(id.mId);
    }
  }
  if (!_targetFunction->Recalculate()) return;
  ConditionComplete(world);
  // Marked only after a successful evaluation: a unit that waits inside for others keeps being
  // reported every tick until the formula holds.
  unitsFiredTriggerIDs.insert(unitsInAreaNowIDs.begin(), unitsInAreaNowIDs.end());
}

void ScenarioTriggerAreaReached::OnRestartTrigger(ITrustedWorldController&) {
  mUnitsWithTag.clear();
  unitsFiredTriggerIDs.clear();
  unitsInAreaNowIDs.clear();
}

// --- Status added ---------------------------------------------------------------------

void ScenarioTriggerStatusAdded::OnDeserialize(StorageFolder& from) {
  casterTag = from.GetItemAsString("CasterTag");
  if (std::shared_ptr<StorageFolder> targets = from.GetFolder("Targets")) {
    for (int32_t i = 0; i < targets->Count(); ++i) {
      const Shared::Storage::StorageItemPtr& item = targets->GetItem(i);
      if (item != nullptr) targetsTagSet.insert(item->asString());
    }
  }
  const Common::ResourcesHelper& names = Common::ResourcesHelper::Instance();
  statusName = from.GetItemAsString("Status");
  if (!statusName.empty()) {
    // An id of 0 stands for a name that is not given as well as for one not found, and Matches
    // leaves out the test for it in both cases.
    statusNameId = names.GetNameId(statusName);
    if (statusNameId == 0) Log::e("Status '{0}' not found", statusName);
  }
  abilityName = from.GetItemAsString("Ability");
  if (!abilityName.empty()) {
    abilityNameId = names.GetNameId(abilityName);
    if (abilityNameId == 0) Log::e("Ability '{0}' not found", abilityName);
  }
  minStatusStacks = from.GetItemAsInt("Stacks");
  statusFlags = from.GetItemAsInt("Flags");
}

// All configured filters must pass; an empty tag set, an empty caster tag, an id of 0 or flags of
// 0 leave the matching test out.
bool ScenarioTriggerStatusAdded::Matches(IServerWorld& world, const Events::ApplyStatusEvent& evt) const {
  if (evt.IsServiceStatus()) return false;
  IUnitImpl* target = world.FindUnitImpl(evt.TargetId());
  IStatusInfo* status = evt.Status();
  if (target == nullptr || status == nullptr) return false;
  if (!targetsTagSet.empty() && targetsTagSet.count(target->Tag()) == 0) return false;
  if (statusNameId != 0 && status->NameId() != statusNameId) return false;
  if (abilityNameId != 0) {
    const int32_t abilityId =
        Common::ResourcesHelper::TryGetAbilityId(Common::ResourceFactory::Instance(), abilityName);
    // The ability is compared by its id, looked up from the name at match time. A negative id
    // means the lookup failed, and then no event matches.
    if (abilityId < 0 || abilityId != evt.AbilityId()) return false;
  }
  if (!casterTag.empty()) {
    IUnitImpl* caster = world.FindUnitImpl(evt.AffectorId());
    if (caster == nullptr || caster->Tag() != casterTag) return false;
  }
  const IStatusStackableState* stacks = status->StackableState();
  // A status without a stack state counts as 0 stacks, so it passes only when no positive minimum
  // is set.
  const int32_t current = stacks != nullptr ? int32_t(stacks->CurStackCount()) : 0;
  if (current < minStatusStacks) return false;
  if (statusFlags != 0 && !status->HasTags(uint32_t(statusFlags))) return false;
  return true;
}

void ScenarioTriggerStatusAdded::OnPostTick(ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  for (Events::ApplyStatusEvent* evt : server.EventManager().Events<Events::ApplyStatusEvent>()) {
    if (!Matches(server, *evt)) continue;
    ConditionComplete(world);
    // Armed again inside the loop, so several matching events in one tick can each fire a
    // repeating trigger. A run-once trigger ignores those after the first.
    if (!mRunOnce) RestartTrigger(world);
  }
}

// --- Unit spawned -----------------------------------------------------------------------

void ScenarioTriggerUnitSpawned::OnDeserialize(StorageFolder& from) {
  _targetFunction = std::make_unique<ScenarioFunction>(from, "TargetUnitTagFunction");
}

void ScenarioTriggerUnitSpawned::OnPostTick(ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  for (Events::CreationEvent* evt : server.EventManager().Events<Events::CreationEvent>()) {
    IUnitImpl* unit = server.FindUnitImpl(evt->TargetId());
    if (unit != nullptr && _targetFunction->ContainsTag(unit->Tag())) _spawnedUnits.emplace_back(unit->Id(), unit->Tag());
  }
  // Spawned units are remembered across ticks and reported again for each evaluation. A formula
  // over tags A and B therefore holds even when A spawns several ticks before B.
  for (const auto& entry : _spawnedUnits) {
    _targetFunction->AddTag(entry.second);
    if (!mRunOnce) _currentTickUnits.push_back(entry);
  }
  if (_targetFunction->Recalculate()) {
    ConditionComplete(world);
    if (!mRunOnce) {
      // The units that made the formula true are used up, so a repeating trigger needs new spawns
      // to fire again.
      std::erase_if(_spawnedUnits, [this](const auto& entry) {
        return std::any_of(_currentTickUnits.begin(), _currentTickUnits.end(),
                           [&](const auto& seen) { return seen.first == entry.first; });
      });
    }
  }
  if (!mRunOnce) _currentTickUnits.clear();
}

void ScenarioTriggerUnitSpawned::OnRestartTrigger(ITrustedWorldController&) {
  _spawnedUnits.clear();
  _currentTickUnits.clear();
}

// --- Waypoints and heroes -------------------------------------------------------------------

void ScenarioTriggerUnitReachWp::OnDeserialize(StorageFolder& from) {
  mTargetTag = from.GetItemAsString("Tag");
  mWpIndex = from.GetItemAsInt("WpIndex");
}

void ScenarioTriggerUnitReachWp::OnPostTick(ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  for (Events::WpReachedEvent* evt : server.EventManager().Events<Events::WpReachedEvent>()) {
    IUnitImpl* unit = server.FindUnitImpl(evt->TargetId());
    // Several matching events in one tick fire once, because ConditionComplete ignores the later
    // calls until a restart.
    if (unit != nullptr && unit->Tag() == mTargetTag && evt->WpIndex == mWpIndex) ConditionComplete(world);
  }
}

void ScenarioTriggerActiveHeroChange::OnPostTick(ITrustedWorldController& world) {
  // Any hero change in the tick is enough; which hero became active is not looked at.
  if (world.ServerWorld().EventManager().Events<Events::ActiveHeroChangeEvent>().Count() > 0) ConditionComplete(world);
}

}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted {

// --- Spawners ------------------------------------------------------------------------------

void ScenarioTriggerSpawnerActivated::OnDeserialize(StorageFolder& from) {
  _targetSpawnerID = Shared::ID<Common::SpawnPointData>(from.GetItemAsInt("SpawnerId"));
}

void ScenarioTriggerSpawnerActivated::OnTick(ITrustedWorldController& world) {
  if (_inited) return;
  // Set before the lookup, so a spawner that is not found is not searched for every tick; a
  // restart allows another attempt.
  _inited = true;
  _world = &world;
  // A restart clears _inited but keeps the spawner. Without this test a repeating trigger would
  // subscribe again on each restart and be called several times for one activation.
  if (_targetSpawner != nullptr) return;
  auto* spawner = dynamic_cast<IUnitSpawner*>(world.ServerWorld().FindSpawner(_targetSpawnerID));
  if (spawner == nullptr) return;
  _targetSpawner = spawner;
  // The handler holds a bare pointer to this trigger, so the trigger must outlive the
  // subscription.
  mSubscription = spawner->SpawnerActivated().Add([this](IUnitSpawner* s) { OnSpawnerActivated(s); });
}

void ScenarioTriggerSpawnerActivated::OnSpawnerActivated(IUnitSpawner* spawner) {
  auto* point = dynamic_cast<ISpawnPoint*>(spawner);
  if (point == nullptr || point->IdData() != _targetSpawnerID) return;
  // Only a run-once trigger gives up its subscription; a repeating one keeps the same one through
  // its restarts.
  if (mRunOnce) {
    spawner->SpawnerActivated().Remove(mSubscription);
    mSubscription = 0;
  }
  if (_world != nullptr) ConditionComplete(*_world);
}

void ScenarioTriggerSpawnerActivated::OnRestartTrigger(ITrustedWorldController&) { _inited = false; }

void ScenarioTriggerSpawnerComplete::OnDeserialize(StorageFolder& from) {
  std::shared_ptr<StorageFolder> spawners = from.GetFolder("Spawners");
  if (spawners == nullptr) return;
  for (int32_t i = 0; i < spawners->Count(); ++i) {
    const Shared::Storage::StorageItemPtr& item = spawners->GetItem(i);
    if (item == nullptr) continue;
    CompleteState state;
    state.SpawnerId = Shared::ID<Common::SpawnPointData>(item->asInt());
    // Entries are grouped by id, so a spawn point listed twice has two entries to complete but
    // gets only one handler in OnTick.
    mStates[state.SpawnerId].push_back(state);
  }
}

void ScenarioTriggerSpawnerComplete::OnTick(ITrustedWorldController& world) {
  if (mInited) return;
  mInited = true;
  for (const auto& [id, states] : mStates) {
    auto* spawner = dynamic_cast<IUnitSpawner*>(world.ServerWorld().FindSpawner(id));
    if (spawner == nullptr) continue;
    spawner->SpawnerComplete().Add([this](IUnitSpawner* s, ISpawnGroupState* group) { OnSpawnerComplete(s, group); });
  }
}

// Only records the completion, whatever state the trigger is in. The condition itself is judged in
// OnPostTick, which runs only while the trigger is in progress.
void ScenarioTriggerSpawnerComplete::OnSpawnerComplete(IUnitSpawner* spawner, ISpawnGroupState* group) {
  auto* point = dynamic_cast<ISpawnPoint*>(spawner);
  if (point == nullptr || group == nullptr) return;
  auto it = mStates.find(point->IdData());
  if (it == mStates.end()) return;
  // The first entry still waiting: a spawn point listed twice counts two completions.
  for (CompleteState& state : it->second) {
    if (state.GroupIndex != group->GroupIndex() || state.IsComplete) continue;
    state.IsComplete = true;
    return;
  }
}

// Holds once every entry is complete. With no spawn points listed there is nothing to wait for, so
// it holds at the first call.
void ScenarioTriggerSpawnerComplete::OnPostTick(ITrustedWorldController& world) {
  if (_conditionCompleted) return;
  for (const auto& [id, states] : mStates) {
    for (const CompleteState& state : states) {
      if (!state.IsComplete) return;
    }
  }
  ConditionComplete(world);
}

// Clears the marks but leaves mInited set: the handlers from the first tick stay subscribed, and
// adding them again would count each completion twice.
void ScenarioTriggerSpawnerComplete::OnRestartTrigger(ITrustedWorldController&) {
  for (auto& [id, states] : mStates) {
    for (CompleteState& state : states) state.IsComplete = false;
  }
}

}  // namespace Shared::Battle::Trusted
