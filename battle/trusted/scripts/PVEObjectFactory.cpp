/*
 * Builds a mission's triggers, actions and quests from storage folders. Triggers and actions share
 * one path: read the type number, create an empty object of the matching class, then let it
 * deserialize itself from the same folder. A failure on that path is logged and yields null, so
 * one bad entry doesn't stop the rest from loading. Quests differ: they have no type and are
 * returned even when reading breaks off halfway.
 */
#include "battle/trusted/scripts/PVEObjectFactory.h"

#include <exception>
#include <optional>
#include <string>

#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/scripts/PVEScenario.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

// One factory serves all maps: the static is created on the first call and shared from then on, so
// whatever state it held would be common to every battle in the process.
PVEObjectFactory& ITrustedFactoryMap::GetPVEObjectFactory() const {
  static PVEObjectFactory factory;
  return factory;
}

namespace {

// Gives an object with nothing read into it yet; CreateTrigger fills it. A new trigger type needs
// a case here, or its folders are logged and left out.
std::unique_ptr<ScenarioTrigger> NewTrigger(int32_t type) {
  switch (type) {
    case PVETriggerType::Timer: return std::make_unique<ScenarioTriggerTimer>();
    case PVETriggerType::UnitDeath: return std::make_unique<ScenarioTriggerUnitDeath>();
    case PVETriggerType::AreaReached: return std::make_unique<ScenarioTriggerAreaReached>();
    case PVETriggerType::DialogEnded: return std::make_unique<PVETriggerDialogEnded>();
    case PVETriggerType::PVPBattleEnd: return std::make_unique<PVPTriggerEndBattle>();
    case PVETriggerType::StatusAdded: return std::make_unique<ScenarioTriggerStatusAdded>();
    case PVETriggerType::SpawnerActivated: return std::make_unique<ScenarioTriggerSpawnerActivated>();
    case PVETriggerType::UnitSpawned: return std::make_unique<ScenarioTriggerUnitSpawned>();
    case PVETriggerType::ElementHighlightEnded: return std::make_unique<PVETriggerHighlightEnded>();
    case PVETriggerType::SpawnerComplete: return std::make_unique<ScenarioTriggerSpawnerComplete>();
    case PVETriggerType::ActiveHeroChange: return std::make_unique<ScenarioTriggerActiveHeroChange>();
    case PVETriggerType::UnitReachWp: return std::make_unique<ScenarioTriggerUnitReachWp>();
    case PVETriggerType::WindowState: return std::make_unique<PVETriggerWindowState>();
    default: return nullptr;
  }
}

// The folder's "Type"; none (logged with `what`) when it is no number.
std::optional<int32_t> ReadScenarioType(Shared::Storage::StorageFolder& folder, const char* what) {
  // A type that can't be read is kept apart from one that is read but has no case: the first ends
  // here with no value, the second reaches the switch and is logged with its number. An empty
  // optional is used because any integer, zero included, could be a number read from the folder.
  try {
    return folder.GetItemAsInt("Type");
  } catch (const std::exception& e) {
    Log::e("{0} of an unreadable type: {1}", std::string(what), std::string(e.what()));
    return std::nullopt;
  }
}

// Works like NewTrigger: the action still has neither data nor owner, and a number without a case
// gives null, which CreateAction reports.
std::unique_ptr<ScenarioAction> NewAction(int32_t type) {
  switch (type) {
    case PVEActionType::LogMessage: return std::make_unique<ScenarioActionLogMessage>();
    case PVEActionType::SetDelaySpawner: return std::make_unique<ScenarioActionSetDelaySpawner>();
    case PVEActionType::CastAbility: return std::make_unique<ActionCastAbility>();
    case PVEActionType::SetPassability: return std::make_unique<ScenarioActionSetPassability>();
    case PVEActionType::EndBattle: return std::make_unique<ScenarioActionEndBattle>();
    case PVEActionType::ShowDialog: return std::make_unique<PVEActionShowDialog>();
    case PVEActionType::MoveCameraToPoint: return std::make_unique<ScenarioActionMoveCameraToPoint>();
    case PVEActionType::ReturnCameraToPlayer: return std::make_unique<ScenarioActionReturnCameraToPlayer>();
    case PVEActionType::ChangeStrategy: return std::make_unique<ScenarioActionChangeStrategy>();
    case PVEActionType::ActivateTrigger: return std::make_unique<ScenarioActionActivateTrigger>();
    case PVEActionType::ActivateSpawner: return std::make_unique<ScenarioActionActivateSpawner>();
    case PVEActionType::HudElementChangeVisibility: return std::make_unique<ScenarioActionHudElementChangeVisibility>();
    case PVEActionType::HudElementHighlight: return std::make_unique<PVEActionHudElementHighlight>();
    case PVEActionType::ChooseHero: return std::make_unique<PVEActionChooseHero>();
    case PVEActionType::HudTooltipShow: return std::make_unique<PVEActionTooltipShow>();
    case PVEActionType::HudTooltipHide: return std::make_unique<PVEActionTooltipHide>();
    case PVEActionType::HudElementHighlightOff: return std::make_unique<PVEActionHudElementHighlightOff>();
    case PVEActionType::NotifyFunnelStep: return std::make_unique<ScenarioActionNotifyFunnelStep>();
    case PVEActionType::HudElementChangeInteraction:
      return std::make_unique<ScenarioActionHudElementChangeInteraction>();
    case PVEActionType::FreezeWorld: return std::make_unique<PVEActionFreezeWorld>();
    case PVEActionType::ResumeWorld: return std::make_unique<PVEActionResumeWorld>();
    case PVEActionType::CompleteAction: return std::make_unique<ScenarioActionCompleteAction>();
    case PVEActionType::RestoreSpawner: return std::make_unique<ScenarioActionRestoreSpawner>();
    case PVEActionType::RestartTrigger: return std::make_unique<ScenarioActionRestartTrigger>();
    case PVEActionType::EndCoopBattle: return std::make_unique<ScenarioActionEndCoopBattle>();
    case PVEActionType::SetSceneMovie: return std::make_unique<ScenarioActionSetSceneMovie>();
    case PVEActionType::PlayUnitAnimation: return std::make_unique<ScenarioActionPlayUnitAnimation>();
    case PVEActionType::ManageWindows: return std::make_unique<ScenarioActionManageWindow>();
    default: return nullptr;
  }
}

}  // namespace

// Returns null when the type is unreadable, has no case, or the trigger's own data throws, so the
// caller must check before storing the result. The folder passed in is the trigger's own, holding
// both its type and its values.
std::unique_ptr<ScenarioTrigger> PVEObjectFactory::CreateTrigger(ITrustedWorldController& world,
                                                                 Shared::Storage::StorageFolder& folder) {
  const std::optional<int32_t> read = ReadScenarioType(folder, "Cant create trigger");
  // ReadScenarioType has already logged the reason, so nothing more is written here.
  if (!read) return nullptr;
  const int32_t type = *read;
  std::unique_ptr<ScenarioTrigger> trigger = NewTrigger(type);
  if (trigger == nullptr) {
    Log::e("Cant create trigger of type {0}", type);
    return nullptr;
  }
  try {
    // Virtual call: each trigger class reads its own values. If it throws, the half-read trigger
    // is destroyed on the way out and never reaches the caller.
    trigger->Deserialize(world, &folder);
  } catch (const std::exception& e) {
    // A value of the wrong form: the trigger is left out, the mission goes on.
    Log::e("Cant create trigger of type {0}: {1}", type, std::string(e.what()));
    return nullptr;
  }
  return trigger;
}

// Follows the same steps as CreateTrigger, with two more at the end: a check for cast actions and
// the link to the owning trigger. Null means the action was dropped and the reason logged.
std::unique_ptr<ScenarioAction> PVEObjectFactory::CreateAction(ScenarioTrigger* owner,
                                                               Shared::Storage::StorageFolder& folder) {
  const std::optional<int32_t> read = ReadScenarioType(folder, "Can't create action");
  if (!read) return nullptr;
  const int32_t type = *read;
  std::unique_ptr<ScenarioAction> action = NewAction(type);
  if (action == nullptr) {
    Log::e("Can't create action of type {0}", type);
    return nullptr;
  }
  try {
    // Runs before SetOwner, so an action's reading code must not count on its owner being set.
    action->Deserialize(folder);
  } catch (const std::exception& e) {
    // Catching here limits the loss to this one action; the owning trigger can still be given its
    // others.
    Log::e("Can't create action of type {0}: {1}", type, std::string(e.what()));
    return nullptr;
  }
  // A cast action can come through Deserialize without an exception and still be unusable, which
  // it reports through IsReadable. The check therefore has to follow the reading; other action
  // types fail the cast and pass straight on.
  if (auto* cast = dynamic_cast<ActionCastAbility*>(action.get()); cast != nullptr && !cast->IsReadable()) {
    Log::e("Can't create action of type {0}", type);
    return nullptr;
  }
  // Reached only by an action that was read in full, so a dropped one is never tied to the
  // trigger.
  action->SetOwner(owner);
  return action;
}

// Never returns null, unlike the two methods above. The triggers must be created first, because
// the quest's conditions are bound to them while it is read. The manager is given at construction,
// so the quest has it before any of its data is read.
std::unique_ptr<PVEQuest> PVEObjectFactory::CreateQuest(Shared::Storage::StorageFolder& item,
                                                        const std::vector<std::unique_ptr<ScenarioTrigger>>& triggers,
                                                        ITrustedWorldController&, IPVEScenarioManager* manager) {
  auto quest = std::make_unique<PVEQuest>(manager);
  try {
    // An exception leaves the fields read so far in place, so the name in the log below is
    // whatever the quest held at that moment.
    quest->Deserialize(item, triggers);
  } catch (const std::exception& e) {
    // Kept as far as it was read: the conditions already bound are counted
    // by their triggers, so the quest must live on.
    Log::e("Quest {0} is read only in part: {1}", quest->Name(), std::string(e.what()));
  }
  // Complete and partly read quests leave by the same way; the log entry is the only sign the
  // caller gets of the difference.
  return quest;
}

}  // namespace Shared::Battle::Trusted
