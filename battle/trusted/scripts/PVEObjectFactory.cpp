#include "battle/trusted/scripts/PVEObjectFactory.h"

#include "battle/trusted/entities/TrustedRepositories.h"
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
    case PVETriggerType::StatusAdded: return std::make_unique<ScenarioTriggerStatusAdded>();
    case PVETriggerType::UnitSpawned: return std::make_unique<ScenarioTriggerUnitSpawned>();
    case PVETriggerType::ActiveHeroChange: return std::make_unique<ScenarioTriggerActiveHeroChange>();
    case PVETriggerType::UnitReachWp: return std::make_unique<ScenarioTriggerUnitReachWp>();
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
    case PVEActionType::MoveCameraToPoint: return std::make_unique<ScenarioActionMoveCameraToPoint>();
    case PVEActionType::ReturnCameraToPlayer: return std::make_unique<ScenarioActionReturnCameraToPlayer>();
    case PVEActionType::ActivateTrigger: return std::make_unique<ScenarioActionActivateTrigger>();
    case PVEActionType::ActivateSpawner: return std::make_unique<ScenarioActionActivateSpawner>();
    case PVEActionType::HudElementChangeVisibility: return std::make_unique<ScenarioActionHudElementChangeVisibility>();
    case PVEActionType::NotifyFunnelStep: return std::make_unique<ScenarioActionNotifyFunnelStep>();
    case PVEActionType::HudElementChangeInteraction:
      return std::make_unique<ScenarioActionHudElementChangeInteraction>();
    case PVEActionType::CompleteAction: return std::make_unique<ScenarioActionCompleteAction>();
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

}  // namespace Shared::Battle::Trusted
