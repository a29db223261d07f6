/*
 * Runs the scenario steps that talk to the client through the PvE manager, and the triggers that
 * listen for its answers. Dialog and holding highlight actions send their message, pause the world
 * under their own name and poll the tick's events until one carries their id. The matching
 * triggers poll the same events on their own, so an action and a trigger can both react to one
 * answer. One-step actions send a single message or make a single manager call. The end-of-battle
 * trigger instead watches killings and schedules the finish itself.
 */
#include "battle/trusted/scripts/PVEScenario.h"

#include <memory>
#include <utility>
#include <vector>

#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/events/EventManager.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Shared::Storage::StorageFolder;

namespace {

constexpr const char* NO_PVE_MANAGER = "Can't find PVE manager, action rejected";

// Only looks through the events and takes none away, so several actions and triggers can find the
// same one within a tick.
bool DialogEnded(IServerWorld& world, const std::string& id) {
  for (Events::PveDialogEndedEvent* evt : world.EventManager().Events<Events::PveDialogEndedEvent>()) {
    if (evt->mDialogId() == id) return true;
  }
  return false;
}

bool HighlightEnded(IServerWorld& world, const std::string& id) {
  for (Events::PveHighlightEndedEvent* evt : world.EventManager().Events<Events::PveHighlightEndedEvent>()) {
    if (evt->mHighlightId() == id) return true;
  }
  return false;
}

}  // namespace

// --- Dialog ----------------------------------------------------------------------------

void PVEActionShowDialog::OnDeserialize(StorageFolder& from) {
  dialog.ID = from.GetItemAsString("ID");
  // Cleared before the early return, so that reading again without "Items" leaves no old lines
  // behind.
  dialog.Items.clear();
  std::shared_ptr<StorageFolder> items = from.GetFolder("Items");
  if (items == nullptr) return;
  dialog.Items.resize(size_t(items->Count()));
  for (int32_t i = 0; i < items->Count(); ++i) {
    auto* item = dynamic_cast<StorageFolder*>(items->GetItem(i).get());
    if (item == nullptr) {
      Log::e("Wrong PVEActionShowDialog xml format {0}", dialog.ID);
      // The slot keeps a default line, so the following lines stay at their own indices.
      continue;
    }
    PVEDialogItem& line = dialog.Items[size_t(i)];
    line.ControlledUnit = item->GetItemAsBool("ControlledUnit");
    line.CharacterName = item->GetItemAsString("Character");
    line.Text = item->GetItemAsString("Text");
    line.ImagePath = item->GetItemAsString("Image");
    line.ImageAlign = PVEImageAlign(item->GetItemAsInt("Align"));
  }
}

void PVEActionShowDialog::Activate(ITrustedWorldController& world) {
  ScenarioAction::Activate(world);
  // Lets an action that is activated again show its dialog again.
  mStarted = false;
}

void PVEActionShowDialog::OnTick(IServerWorld& world) {
  IPVEScenarioManager* manager = PveManager();
  if (manager == nullptr) {
    LogError(NO_PVE_MANAGER);
    // Completing the action alone would not be enough: a PVETriggerDialogEnded with this id waits
    // for the event, not for the action.
    world.EventManager().Rise(Events::PveDialogEndedEvent::Construct(dialog.ID));
    Log::e("Generate fake event - [{0}, {1}]", int32_t(Events::TEventType::PveDialogEnded), dialog.ID);
    Complete();
    return;
  }
  if (!mStarted) {
    mStarted = true;
    manager->FreezeWorld(this, true, true);
    // Remembers that this action took the pause, so that Complete gives back only what was taken.
    mHolding = true;
    auto show = std::make_unique<ShowDialog>();
    show->Dialog = dialog;
    // The pause is already held through the manager, so the message asks for none.
    show->StopTheWorld = false;
    manager->SendPVEEvent(std::move(show));
  }
  if (DialogEnded(world, dialog.ID)) Complete();
}

// The base runs first, so the complete handlers still see the world paused. Clearing mHolding
// before the resume means that a second Complete, or one that comes before the dialog was shown,
// releases nothing. The holder passed must be the same as in FreezeWorld.
void PVEActionShowDialog::Complete() {
  ScenarioAction::Complete();
  if (!mHolding) return;
  mHolding = false;
  if (IPVEScenarioManager* manager = PveManager()) manager->ResumeWorld(this, true, true);
}

// --- Highlight -----------------------------------------------------------------------------

void PVEActionHudElementHighlight::OnDeserialize(StorageFolder& from) {
  _id = from.GetItemAsString("ID");
  _hudElement = from.GetItemAsInt("ElementID");
  _isHoldWorld = from.GetItemAsBool("HoldWorld");
}

void PVEActionHudElementHighlight::Activate(ITrustedWorldController& world) {
  ScenarioAction::Activate(world);
  mActivated = false;
}

// The first tick sends the highlight; later ticks only wait for its end event. Without HoldWorld
// no pause is taken and the action completes in that first tick, so the end event matters only to
// triggers.
void PVEActionHudElementHighlight::OnTick(IServerWorld& world) {
  IPVEScenarioManager* manager = PveManager();
  if (manager == nullptr) {
    LogError(NO_PVE_MANAGER);
    world.EventManager().Rise(Events::PveHighlightEndedEvent::Construct(_id));
    Log::e("Generate fake event - [{0}, {1}]", int32_t(Events::TEventType::PveHighlightEnded), _id);
    Complete();
    return;
  }
  if (!mActivated) {
    auto highlight = std::make_unique<HighlightHudElement>();
    highlight->Element = _hudElement;
    highlight->ActionId = _id;
    manager->SendPVEEvent(std::move(highlight));
    mActivated = true;
    if (!_isHoldWorld) {
      Complete();
      return;
    }
    manager->FreezeWorld(this, true, true);
    mHolding = true;
  }
  if (HighlightEnded(world, _id)) Complete();
}

// Works as in the dialog: the handlers run first, then the pause is released once, if it was
// taken.
void PVEActionHudElementHighlight::Complete() {
  ScenarioAction::Complete();
  if (!mHolding) return;
  mHolding = false;
  if (IPVEScenarioManager* manager = PveManager()) manager->ResumeWorld(this, true, true);
}

// --- One-step actions ----------------------------------------------------------------------

void PVEInstantAction::Execute(IServerWorld&) {
  if (IPVEScenarioManager* manager = PveManager()) {
    Run(*manager);
  } else {
    LogError(NO_PVE_MANAGER);
  }
}

void PVEActionHudElementHighlightOff::OnDeserialize(StorageFolder& from) {
  _id = from.GetItemAsString("ID");
  _hudElement = from.GetItemAsInt("ElementID");
}

void PVEActionHudElementHighlightOff::Run(IPVEScenarioManager& manager) {
  auto off = std::make_unique<HighlightOffHudElement>();
  off->ActionId = _id;
  off->Element = _hudElement;
  manager.SendPVEEvent(std::move(off));
}

void PVEActionTooltipShow::OnDeserialize(StorageFolder& from) {
  _id = from.GetItemAsString("ID");
  _text = from.GetItemAsString("Text");
}

void PVEActionTooltipShow::Run(IPVEScenarioManager& manager) {
  auto show = std::make_unique<TooltipShow>();
  show->ActionId = _id;
  show->Text = _text;
  manager.SendPVEEvent(std::move(show));
}

void PVEActionTooltipHide::OnDeserialize(StorageFolder& from) { _id = from.GetItemAsString("ID"); }

void PVEActionTooltipHide::Run(IPVEScenarioManager& manager) {
  auto hide = std::make_unique<TooltipHide>();
  hide->ActionId = _id;
  manager.SendPVEEvent(std::move(hide));
}

void PVEActionFreezeWorld::OnDeserialize(StorageFolder& from) {
  bStrategies = from.GetItemAsBool("Strategies");
  bTimer = from.GetItemAsBool("Timer");
}

// The null holder means that completing this action releases nothing; the release is left to a
// separate PVEActionResumeWorld.
void PVEActionFreezeWorld::Run(IPVEScenarioManager& manager) { manager.FreezeWorld(nullptr, bStrategies, bTimer); }

void PVEActionResumeWorld::OnDeserialize(StorageFolder& from) {
  bStrategies = from.GetItemAsBool("Strategies");
  bTimer = from.GetItemAsBool("Timer");
}

void PVEActionResumeWorld::Run(IPVEScenarioManager& manager) { manager.ResumeWorld(nullptr, bStrategies, bTimer); }

// Narrowed to 16 bits: an ID must lie within -32768..32767 to arrive unchanged.
void PVEActionChooseHero::OnDeserialize(StorageFolder& from) { heroID = int16_t(from.GetItemAsInt("HeroID")); }

void PVEActionChooseHero::Run(IPVEScenarioManager& manager) { manager.ChooseHero(heroID); }

// --- Triggers ----------------------------------------------------------------------------------

void PVETriggerDialogEnded::OnDeserialize(StorageFolder& from) { mDialogID = from.GetItemAsString("DialogID"); }

void PVETriggerDialogEnded::OnTick(ITrustedWorldController& world) {
  if (DialogEnded(world.ServerWorld(), mDialogID)) ConditionComplete(world);
}

void PVETriggerHighlightEnded::OnDeserialize(StorageFolder& from) {
  mHighlightID = from.GetItemAsString("HighlightID");
}

void PVETriggerHighlightEnded::OnTick(ITrustedWorldController& world) {
  if (HighlightEnded(world.ServerWorld(), mHighlightID)) ConditionComplete(world);
}

void PVETriggerWindowState::OnDeserialize(StorageFolder& from) {
  WindowID = from.GetItemAsInt("WindowID");
  IsOpen = from.GetItemAsBool("IsOpen");
  Param = from.GetItemAsInt("Param");
}

void PVETriggerWindowState::OnTick(ITrustedWorldController& world) {
  for (Events::PveWindowStateEvent* evt : world.ServerWorld().EventManager().Events<Events::PveWindowStateEvent>()) {
    if (evt->mWindowID == WindowID && evt->mIsOpen == IsOpen && evt->mParam == Param) {
      ConditionComplete(world);
      // Stops at the first match, so two equal reports in one tick complete the condition once.
      return;
    }
  }
}

void PVPTriggerEndBattle::OnDeserialize(StorageFolder& from) { _targetUnitTag = from.GetItemAsString("TargetUnitTag"); }

// In progress, the base class does its usual work. In other states OnPostTick is called directly,
// except when the trigger is complete and _battleEndTime is zero, which means that no end is
// scheduled.
void PVPTriggerEndBattle::PostTick(ITrustedWorldController& world) {
  if (mCurrentState == State::InProgress) {
    ScenarioTrigger::PostTick(world);
  } else if (mCurrentState != State::Complete || !_battleEndTime.IsZero()) {
    OnPostTick(world);
  }
}

void PVPTriggerEndBattle::OnPostTick(ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  const Common::BattleTopology* topology = server.Topology();
  // Tested before the killings, and it returns, so a death in the finishing tick no longer changes
  // the winner. A death in a tick ending at 100 s sets the end to 104.75 s; the first tick to end
  // at or after that finishes the battle.
  if (!_battleEndTime.IsZero() && _battleEndTime <= server.TickEnd()) {
    std::vector<PlayerRole> roles;
    // Without a topology, or with a void team, the result still goes out, with no roles in it.
    if (topology != nullptr) {
      const Common::BattleTeam& team = Common::TeamExt::FindTeam(*topology, _winnerTeam);
      if (!team.IsVoid()) {
        Common::RoleEnumerable* all = team.AllRoles();
        for (int32_t i = 0; i < all->Count(); ++i) roles.push_back((*all)[i]);
        all->Release();
      }
    }
    world.FinishBattle(std::vector<Common::TeamResult>{Common::TeamResult(_winnerTeam, Common::PlayerResultType::Win, roles)},
                       Common::BattleFinishState::Normal);
    // Zero marks the end as carried out; otherwise the next tick would call FinishBattle again.
    _battleEndTime = Time::Zero();
    TriggerComplete();
    return;
  }
  for (Events::KillingEvent* evt : server.EventManager().Events<Events::KillingEvent>()) {
    if (evt->IsFake()) continue;
    IUnitImpl* victim = server.FindUnitImpl(evt->TargetId());
    if (victim == nullptr || victim->Tag() != _targetUnitTag) continue;
    // The team id (Blue1, Red2), not the role's team number.
    const int32_t victimTeam = topology != nullptr ? int32_t(Common::TeamExt::GetTeamId(*topology, victim->Role()))
                                                   : victim->Role().TeamId();
    // A victim of Blue1 gives Red2 the win; a victim of any other team gives it to Blue1. The loop
    // runs on after a match, so with two tagged deaths in one tick the later event decides.
    _winnerTeam = victimTeam == int32_t(Common::Team::Blue1) ? Common::Team::Red2 : Common::Team::Blue1;
    // ConditionComplete below then finds the trigger in progress, whatever state it was in before.
    mCurrentState = State::InProgress;
    _battleEndTime = Time::CropInfinity(server.TickEnd(), DeltaTime::FromSeconds(EndBattleDelay));
    ScenarioActionEndBattle::ShowWinners(server, int32_t(_winnerTeam));
    for (ISpawnPoint* spawner : server.Spawners()) spawner->SetEnable(false);
    ConditionComplete(world);
  }
}

}  // namespace Shared::Battle::Trusted
