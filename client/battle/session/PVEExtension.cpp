/*
 * Carries the PvE script's events to the battle listener and the player's answers back to the
 * script as queued commands. Input calls append to one command list; PVEBattleWrapper::Tick sends
 * it through PreTick, runs the wrapped battle, then has PostTick fetch the events and Send route
 * them by type. A dialog event may set the stop flag, which holds logic and visual ticks until
 * that dialog is closed by its own id. The debug listener at the end keeps the latest trigger
 * report and its data-sending switch, and hands the switch to the handler attached to it.
 */
#include "client/battle/session/PVEExtension.h"

#include <atomic>

namespace Mixed {

// --- PVEExtension --------------------------------------------------------------------------

PVEExtension::PVEExtension(IPVEBattleEventListener& externalListener,
                           Trusted::IPVEExtTransportUntrusted& pveExtTransportUntrusted)
    : mPveTransport(pveExtTransportUntrusted), mExternalListener(externalListener) {
  mExternalListener.SetPVEUserInputHandler(this);
  // Attaching may call straight back into SetDataSendEnabled, so a switch that is already on
  // queues its command before the first tick.
  if (IPVEDebugEventListener* debug = mExternalListener.DebugListener()) debug->SetDebugHandler(this);
}

void PVEExtension::PreTick(Shared::Time time) {
  mPveTransport.SendCommands(mScriptCommands, time);
  // Emptied at once, so that the next tick does not send the same commands again.
  mScriptCommands.clear();
}

void PVEExtension::PostTick(Shared::Time time) {
  Trusted::PVEEventEnumerable* events = mPveTransport.ExtractEvents(time);
  if (events == nullptr) return;
  // The events go back with the enumerable however dispatching ends.
  for (const Trusted::PVEBattleScriptEvent* evt : *events) {
    if (evt != nullptr) Send(*evt);
  }
}

void PVEExtension::Send(const Trusted::PVEBattleScriptEvent& evt) {
  if (const auto* dialog = dynamic_cast<const Trusted::ShowDialog*>(&evt)) {
    // The flag and the id are set before the listener hears of the dialog: a listener that closes
    // it from within ShowDialog would otherwise fail the id check and leave the world stopped.
    mStopTheWorld = dialog->StopTheWorld;
    mCurDialogID = dialog->Dialog.ID;
    mExternalListener.ShowDialog(dialog->Dialog);
  } else if (const auto* quest = dynamic_cast<const Trusted::QuestInfo*>(&evt)) {
    mExternalListener.UpdatePVEQuest(*quest);
  } else if (const auto* visibility = dynamic_cast<const Trusted::ChangeHudVisibility*>(&evt)) {
    mExternalListener.ChangeHudElementVisibility(visibility->Element, visibility->Value);
  } else if (const auto* highlight = dynamic_cast<const Trusted::HighlightHudElement*>(&evt)) {
    mExternalListener.HighlightElement(highlight->Element, highlight->ActionId);
  } else if (const auto* highlightOff = dynamic_cast<const Trusted::HighlightOffHudElement*>(&evt)) {
    mExternalListener.HighlightOffElement(highlightOff->Element, highlightOff->ActionId);
  } else if (const auto* show = dynamic_cast<const Trusted::TooltipShow*>(&evt)) {
    mExternalListener.TooltipShow(show->ActionId, show->Text);
  } else if (const auto* hide = dynamic_cast<const Trusted::TooltipHide*>(&evt)) {
    mExternalListener.TooltipHide(hide->ActionId);
  } else if (const auto* funnel = dynamic_cast<const Trusted::NotifyFunnelStep*>(&evt)) {
    mExternalListener.FireFunnelEvent(funnel->FunnelStepId);
  } else if (const auto* movie = dynamic_cast<const Trusted::SceneMovieEvent*>(&evt)) {
    mExternalListener.SetSceneMovie(movie->SceneMovieId, movie->SceneMovieState, movie->IsActive);
  } else if (const auto* triggers = dynamic_cast<const Trusted::PVEDebugTriggersInfo*>(&evt)) {
    if (IPVEDebugEventListener* debug = mExternalListener.DebugListener()) debug->SetTriggersInfo(*triggers);
  } else if (const auto* window = dynamic_cast<const Trusted::ManageWindowEvent*>(&evt)) {
    mExternalListener.ManageWindow(*window);
  }
  // Anything else (the HUD interaction switch among them) reaches nobody.
}

void PVEExtension::WindowState(int32_t windowID, bool isOpen, int32_t param) {
  SendCommand(std::make_unique<Trusted::PVEBattleScriptCommands::WindowState>(windowID, isOpen, param));
}

void PVEExtension::SetDataSendEnabled(bool value) {
  // Starts as false, so a first call with false queues nothing; repeats are dropped too.
  if (value == mSendDebugEnabled) return;
  mSendDebugEnabled = value;
  SendCommand(std::make_unique<Trusted::PVEBattleScriptCommands::SetSendDebugData>(value));
}

void PVEExtension::ForceCompleteTrigger(Shared::ID<Trusted::ScenarioTrigger> id) {
  SendCommand(std::make_unique<Trusted::PVEBattleScriptCommands::ForceCompleteTrigger>(id));
}

void PVEExtension::CloseDialogInternal(const std::optional<std::string>& dialogID) {
  // Only the latest dialog can be closed. If "a" is shown and then "b", closing "a" is ignored and
  // the world stays as "b" set it; a missing id, or no open dialog, is ignored too.
  if (!dialogID || !mCurDialogID || *dialogID != *mCurDialogID) return;
  mStopTheWorld = false;
  mCurDialogID.reset();
  SendCommand(std::make_unique<Trusted::PVEBattleScriptCommands::CloseDialog>(*dialogID));
}

void PVEExtension::StopHighlightInternal(const std::string& highlightId) {
  if (highlightId.empty()) return;
  SendCommand(std::make_unique<Trusted::PVEBattleScriptCommands::StopHighlight>(highlightId));
}

void PVEExtension::CloseBattleHelpWindowInternal(const std::string& battleHelpId) {
  if (battleHelpId.empty()) return;
  SendCommand(std::make_unique<Trusted::PVEBattleScriptCommands::CloseBattleHelpWindow>(battleHelpId));
}

// --- PVEBattleWrapper ------------------------------------------------------------------------

void PVEBattleWrapper::Tick(Shared::DeltaTime deltaTime) {
  // Sent even while the world is stopped, so that input made during a dialog still reaches the
  // script. Closing a dialog clears the flag at once, so the next call sends the close and runs
  // the battle again.
  mPVE.PreTick(Time());
  if (!mPVE.StopTheWorld()) BattleWrapper::Tick(deltaTime);
  // The time is read anew because the tick may have moved it. A stopping dialog dispatched here
  // takes hold from the next tick.
  mPVE.PostTick(Time());
}

void PVEBattleWrapper::VisualTick(Shared::DeltaTime dTime) {
  if (!mPVE.StopTheWorld()) BattleWrapper::VisualTick(dTime);
}

// --- PVEDebugEventListener ---------------------------------------------------------------------

namespace {

// The release store and acquire load let a thread that reads the pointer see what was written to
// the listener before SetInstance. The slot does not own the listener.
std::atomic<PVEDebugEventListener*>& InstanceSlot() {
  static std::atomic<PVEDebugEventListener*> instance{nullptr};
  return instance;
}

// Copies field by field because the action and change lists are held by unique_ptr. A null list
// stays null and does not become an empty one.
std::unique_ptr<Trusted::PVEDebugTriggersInfo> CopyOf(const Trusted::PVEDebugTriggersInfo& info) {
  auto copy = std::make_unique<Trusted::PVEDebugTriggersInfo>();
  for (const auto& trigger : info.Triggers) {
    Trusted::PVEDebugTriggersInfo::TriggerInfo item;
    item.HierarchyPath = trigger.HierarchyPath;
    item.Name = trigger.Name;
    item.ID = trigger.ID;
    item.TypeID = trigger.TypeID;
    item.State = trigger.State;
    if (trigger.Actions) item.Actions = std::make_unique<std::vector<Trusted::PVEDebugTriggersInfo::ActionInfo>>(*trigger.Actions);
    copy->Triggers.push_back(std::move(item));
  }
  if (info.Changes) copy->Changes = std::make_unique<std::vector<Trusted::PVEDebugTriggersInfo::Change>>(*info.Changes);
  return copy;
}

}  // namespace

PVEDebugEventListener* PVEDebugEventListener::Instance() { return InstanceSlot().load(std::memory_order_acquire); }

PVEDebugEventListener::InstanceEvent& PVEDebugEventListener::OnInstanceChanged() {
  static InstanceEvent event;
  return event;
}

void PVEDebugEventListener::SetInstance(PVEDebugEventListener* instance) {
  // Stored before the event is raised, so a subscriber that calls Instance() already gets the new
  // listener, or null when it was cleared.
  InstanceSlot().store(instance, std::memory_order_release);
  OnInstanceChanged().Invoke(instance);
}

void PVEDebugEventListener::SetDataSendEnabled(bool value) {
  mDataSendEnabled = value;
  if (mHandler != nullptr) mHandler->SetDataSendEnabled(value);
}

void PVEDebugEventListener::TryForceCompleteTrigger(Shared::ID<Trusted::ScenarioTrigger> id) {
  // Without a handler the request is dropped, not kept for later.
  if (mHandler != nullptr) mHandler->ForceCompleteTrigger(id);
}

void PVEDebugEventListener::SetTriggersInfoValue(const Trusted::PVEDebugTriggersInfo& info) {
  // The copy lets the report outlive the script event it came in. A pointer taken from
  // TriggersInfo() is good until the next report replaces it.
  mTriggersInfo = CopyOf(info);
  OnTriggersInfoChanged.Invoke(*mTriggersInfo);
}

void PVEDebugEventListener::SetDebugHandler(IPVEDebugInputHandler* handler) {
  mHandler = handler;
  // A switch set while no handler was attached is delivered now.
  if (mHandler != nullptr) mHandler->SetDataSendEnabled(mDataSendEnabled);
}

}  // namespace Mixed
