/*
 * Runs a PvE mission's tick around the basic script: commands from the client become bus events or
 * direct calls on triggers before the basic tick, and events queued meanwhile leave in one batch
 * after the basic post-tick. Pausing the world goes through a controller that keeps a list of
 * holders per part, so overlapping pauses don't end each other. Init must have set a world before
 * the tick methods do anything; until then they return at once.
 */
#include "battle/trusted/scripts/PVEBattleScript.h"

#include <algorithm>

namespace Shared::Battle::Trusted {

// --- World pause ---------------------------------------------------------------------

namespace {

// Erases the first match only, so a holder that paused twice must resume twice: [A, B, A] without
// one A is [B, A]. A holder not in the list changes nothing.
void RemoveOne(std::vector<const void*>& holders, const void* holder) {
  auto it = std::find(holders.begin(), holders.end(), holder);
  if (it != holders.end()) holders.erase(it);
}

}  // namespace

// Strategies and timer are held in separate lists, so one target may pause both and later resume
// just one. The world is told to pause when a list goes from empty to one entry; later holders
// only add entries.
void PVEWorldPauseController::PauseWorld(const void* target, bool strategies, bool timer) {
  const void* holder = target != nullptr ? target : this;
  if (strategies) {
    if (_targetsStrategy.empty()) world->PauseStrategies(true);
    _targetsStrategy.push_back(holder);
  }
  if (timer) {
    if (_targetsTimer.empty()) world->PauseGameTime(true);
    _targetsTimer.push_back(holder);
  }
}

void PVEWorldPauseController::ResumeWorld(const void* target, bool strategies, bool timer) {
  const void* holder = target != nullptr ? target : this;
  if (strategies) {
    RemoveOne(_targetsStrategy, holder);
    // With A and B both pausing, A's resume leaves [B] and the world stays paused; B's resume
    // empties the list and lets the strategies run again.
    if (_targetsStrategy.empty()) world->PauseStrategies(false);
  }
  if (timer) {
    RemoveOne(_targetsTimer, holder);
    if (_targetsTimer.empty()) world->PauseGameTime(false);
  }
}

}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted {

// --- The script ------------------------------------------------------------------------

void PVEBattleScript::Init(IServerWorld& world, const Common::IMapData* mapData,
                           const Common::PlayerDataSet* playersData) {
  BasicBattleScript::Init(world, mapData, playersData);
  if (mWorld == nullptr) return;
  // Built before the quests, which get this script as their manager: FreezeWorld and ResumeWorld
  // do nothing while the freezer is empty.
  _worldFreezer.emplace(*mWorld, *this);
  mPveQuests.emplace();
  CreateQuests(*mWorld, mapData != nullptr ? mapData->QuestsData().get() : nullptr, this);
}

void PVEBattleScript::Tick() {
  if (mWorld == nullptr) return;
  // The enumerable owns the commands and deletes them when the loop ends, so a handler must copy
  // what it needs and not keep the pointer.
  PVECommandEnumerable* commands = _extensionTransport->ExtractCommands(mServerWorld->TickStart());
  for (const PVEBattleScriptCommand* cmd : *commands) ProcessPVECommand(cmd);
  BasicBattleScript::Tick();
}

void PVEBattleScript::PostTick() {
  if (mWorld == nullptr) return;
  BasicBattleScript::PostTick();
  // Queued after the basic post-tick and before the send, so the report covers this tick and goes
  // out in the same batch.
  if (_sendDebugData) SendTriggersReport();
  // Sent every tick, empty or not: the client's end counts on one send per tick.
  _extensionTransport->SendEvents(_scriptEvents, mServerWorld->TickEnd());
  _scriptEvents.clear();
}

void PVEBattleScript::SendTriggersReport() {
  auto report = std::make_unique<PVEDebugTriggersInfo>();
  for (const auto& trigger : mPveTriggers) report->AddTriggerInfo(trigger->GetDebugInfo());
  // Hands the gathered changes over, so each change appears in one report; the next AddChange
  // starts a new list.
  report->Changes = std::move(_changes);
  _changes.reset();
  _scriptEvents.push_back(std::move(report));
}

bool PVEBattleScript::ProcessPVECommand(const PVEBattleScriptCommand* cmd) {
  if (cmd == nullptr) return false;
  EventManager& bus = mServerWorld->EventManager();
  using Commands = PVEBattleScriptCommands;
  if (const auto* close = dynamic_cast<const Commands::CloseDialog*>(cmd)) {
    bus.Rise(Events::PveDialogEndedEvent::Construct(close->DialogID));
  } else if (const auto* stop = dynamic_cast<const Commands::StopHighlight*>(cmd)) {
    bus.Rise(Events::PveHighlightEndedEvent::Construct(stop->HighlightId));
  } else if (const auto* help = dynamic_cast<const Commands::CloseBattleHelpWindow*>(cmd)) {
    bus.Rise(Events::PveBattleHelpWindowHiddenEvent::Construct(help->WindowId));
  } else if (const auto* window = dynamic_cast<const Commands::WindowState*>(cmd)) {
    bus.Rise(Events::PveWindowStateEvent::Construct(window->WindowID, window->IsOpen, window->Param));
  } else if (const auto* debug = dynamic_cast<const Commands::SetSendDebugData*>(cmd)) {
    // Acts on a real switch only: repeating the current setting leaves the triggers' sinks alone.
    // Switching off gives them a null sink.
    if (debug->Enabled != _sendDebugData) {
      _sendDebugData = debug->Enabled;
      IPVEDebug* sink = _sendDebugData ? static_cast<IPVEDebug*>(this) : nullptr;
      for (const auto& trigger : mPveTriggers) trigger->SetDebug(sink);
    }
  } else if (const auto* force = dynamic_cast<const Commands::ForceCompleteTrigger*>(cmd)) {
    // No early exit: each trigger with this ID is completed, and an unknown ID does nothing.
    for (const auto& trigger : mPveTriggers) {
      if (trigger->ID() == force->ID) trigger->ForceComplete(*mWorld);
    }
  }
  return false;
}

void PVEBattleScript::SendPVEEvent(std::unique_ptr<PVEBattleScriptEvent> evt) {
  if (evt != nullptr) _scriptEvents.push_back(std::move(evt));
}

void PVEBattleScript::FreezeWorld(const void* target, bool strategies, bool timer) {
  if (_worldFreezer) _worldFreezer->PauseWorld(target, strategies, timer);
}

void PVEBattleScript::ResumeWorld(const void* target, bool strategies, bool timer) {
  if (_worldFreezer) _worldFreezer->ResumeWorld(target, strategies, timer);
}

void PVEBattleScript::ChooseHero(int16_t) {}

void PVEBattleScript::AddChange(PVEDebugTriggersInfo::Change change) {
  if (_changes == nullptr) _changes = std::make_unique<std::vector<PVEDebugTriggersInfo::Change>>();
  _changes->push_back(std::move(change));
}

}  // namespace Shared::Battle::Trusted
