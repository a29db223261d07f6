#include "battle/trusted/scripts/PVEObjectFactory.h"

#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/scripts/PVEScenario.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

PVEObjectFactory& ITrustedFactoryMap::GetPVEObjectFactory() const {
  static PVEObjectFactory factory;
  return factory;
}

namespace {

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

std::unique_ptr<ScenarioTrigger> PVEObjectFactory::CreateTrigger(ITrustedWorldController& world,
                                                                 Shared::Storage::StorageFolder& folder) {
  const int32_t type = folder.GetItemAsInt("Type");
  std::unique_ptr<ScenarioTrigger> trigger = NewTrigger(type);
  if (trigger == nullptr) {
    Log::e("Cant create trigger of type {0}", type);
    return nullptr;
  }
  trigger->Deserialize(world, &folder);
  return trigger;
}

std::unique_ptr<ScenarioAction> PVEObjectFactory::CreateAction(ScenarioTrigger* owner,
                                                               Shared::Storage::StorageFolder& folder) {
  const int32_t type = folder.GetItemAsInt("Type");
  std::unique_ptr<ScenarioAction> action = NewAction(type);
  if (action == nullptr) {
    Log::e("Can't create action of type {0}", type);
    return nullptr;
  }
  action->Deserialize(folder);
  if (auto* cast = dynamic_cast<ActionCastAbility*>(action.get()); cast != nullptr && !cast->IsReadable()) {
    Log::e("Can't create action of type {0}", type);
    return nullptr;
  }
  action->SetOwner(owner);
  return action;
}

std::unique_ptr<PVEQuest> PVEObjectFactory::CreateQuest(Shared::Storage::StorageFolder& item,
                                                        const std::vector<std::unique_ptr<ScenarioTrigger>>& triggers,
                                                        ITrustedWorldController&, IPVEScenarioManager* manager) {
  auto quest = std::make_unique<PVEQuest>(manager);
  quest->Deserialize(item, triggers);
  return quest;
}

}  // namespace Shared::Battle::Trusted
