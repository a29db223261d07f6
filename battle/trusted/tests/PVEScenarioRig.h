#pragma once

// A PvE scenario on the test world: triggers built by the world's object
// factory, ticked in the script step and post-ticked in the post-script
// step, the client's events as the PvE script would queue them, the world
// pause by holders over a controller that records the world's pause calls.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/PVEBattleScript.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/PVEObjectFactory.h"
#include "battle/trusted/scripts/ScenarioTrigger.h"
#include "testing/trusted/ScenarioFolder.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Testing::Trusted {

using namespace Shared::Battle::Trusted;

// The world's controller, with its pause and finish calls kept as lines.
class RecordingController final : public ITrustedWorldController {
 public:
  explicit RecordingController(ITrustedWorldController& world) : mWorld(world) {}

  void AddCheatCode(std::unique_ptr<AbstractCheat> cheat) override { mWorld.AddCheatCode(std::move(cheat)); }
  IServerWorld& ServerWorld() override { return mWorld.ServerWorld(); }
  bool PlayerActivateControl(PlayerRole role, int32_t slotID) override {
    return mWorld.PlayerActivateControl(role, slotID);
  }
  void PauseStrategies(bool isPause) override {
    Calls.push_back(isPause ? "pause strategies" : "resume strategies");
    mWorld.PauseStrategies(isPause);
  }
  void PauseGameTime(bool isPause) override {
    Calls.push_back(isPause ? "pause time" : "resume time");
    mWorld.PauseGameTime(isPause);
  }
  void PauseSpawners(bool isPause) override { mWorld.PauseSpawners(isPause); }
  void ActivateHeroStrategyLocked(bool isLocked) override { mWorld.ActivateHeroStrategyLocked(isLocked); }
  void FinishBattle(std::optional<std::vector<Shared::Battle::Common::TeamResult>> teamResults,
                    Shared::Battle::Common::BattleFinishState finishState) override {
    Calls.push_back("finish");
    mWorld.FinishBattle(std::move(teamResults), finishState);
  }
  bool CompleteAllQuests() override { return mWorld.CompleteAllQuests(); }
  void SetTrajectoryTimeScale(float scale) override { mWorld.SetTrajectoryTimeScale(scale); }
  void SetLogicTimeScale(float scale) override { mWorld.SetLogicTimeScale(scale); }
  Shared::Battle::Trusted::ClientDB& ClientDB() override { return mWorld.ClientDB(); }
  ITrustedFactoryMap& Factory() const override { return mWorld.Factory(); }
  TriggerSet::Enumeration EnumTriggers() override { return mWorld.EnumTriggers(); }

  std::vector<std::string> Calls;

 private:
  ITrustedWorldController& mWorld;
};

// The PvE script's part of a scenario, as its scenario manager.
class PveScenario final : public IScenarioManager, public IPVEScenarioManager, public IPVEDebug {
 public:
  PveScenario() {
    rig.Script->OnTick = [this] {
      for (auto& raise : Pending) raise(rig.World->EventManager());
      Pending.clear();
      for (auto& trigger : Triggers) trigger->Tick(World);
    };
    rig.Script->OnPostTick = [this] {
      for (auto& trigger : Triggers) trigger->PostTick(World);
    };
  }

  // A trigger as the script creates it: activated with the given manager
  // (this one unless told otherwise), deactivated when it completes.
  ScenarioTrigger* Add(const Folder& folder, IScenarioManager* manager = nullptr) {
    std::unique_ptr<ScenarioTrigger> trigger = rig.World->Factory().GetPVEObjectFactory().CreateTrigger(World, *folder);
    if (trigger == nullptr) return nullptr;
    trigger->OnComplete.Add([this](ScenarioTrigger& done) {
      Calls.push_back("complete " + std::to_string(done.ID().mId));
      done.Deactivate();
    });
    trigger->Activate(manager != nullptr ? *manager : *this);
    Triggers.push_back(std::move(trigger));
    return Triggers.back().get();
  }
  std::unique_ptr<PVEQuest> Quest(const Folder& folder) {
    std::unique_ptr<PVEQuest> quest =
        rig.World->Factory().GetPVEObjectFactory().CreateQuest(*folder, Triggers, World, this);
    quest->StartInit();
    return quest;
  }
  // Raised on the bus at the start of the next script step.
  void Raise(std::function<void(EventManager&)> raise) { Pending.push_back(std::move(raise)); }
  void CloseDialog(const std::string& id) {
    Raise([id](EventManager& bus) { bus.Rise(Events::PveDialogEndedEvent::Construct(id)); });
  }
  void StopHighlight(const std::string& id) {
    Raise([id](EventManager& bus) { bus.Rise(Events::PveHighlightEndedEvent::Construct(id)); });
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) rig.Tick();
  }
  // The queued events of one class, in order; the others stay.
  template <class E>
  std::vector<const E*> Sent() const {
    std::vector<const E*> found;
    for (const auto& evt : Queued) {
      if (const auto* e = dynamic_cast<const E*>(evt.get())) found.push_back(e);
    }
    return found;
  }

  ScenarioTrigger* Find(Shared::ID<ScenarioTrigger> id) {
    for (auto& trigger : Triggers) {
      if (trigger->ID() == id) return trigger.get();
    }
    return nullptr;
  }
  void ActivateTrigger(Shared::ID<ScenarioTrigger> id) override {
    if (ScenarioTrigger* t = Find(id)) t->Activate(*this);
  }
  void DeactivateTrigger(Shared::ID<ScenarioTrigger> id) override {
    if (ScenarioTrigger* t = Find(id)) t->Deactivate();
  }
  void RestartTrigger(Shared::ID<ScenarioTrigger> id) override {
    if (ScenarioTrigger* t = Find(id)) t->Restart(*this);
  }
  void CompleteTriggerAction(Shared::ID<ScenarioTrigger> id, int32_t actionId) override {
    if (ScenarioTrigger* t = Find(id)) t->CompleteAction(actionId);
  }
  bool CastAbility(Shared::Battle::Common::AbilitySlotId, const Shared::Battle::Common::UniversalTarget&) override {
    return true;
  }
  void SendPVEEvent(std::unique_ptr<PVEBattleScriptEvent> evt) override { Queued.push_back(std::move(evt)); }
  void FreezeWorld(const void* target, bool strategies, bool timer) override {
    Pause.PauseWorld(target, strategies, timer);
  }
  void ResumeWorld(const void* target, bool strategies, bool timer) override {
    Pause.ResumeWorld(target, strategies, timer);
  }
  void ChooseHero(int16_t heroID) override { Calls.push_back("choose " + std::to_string(heroID)); }
  void AddChange(PVEDebugTriggersInfo::Change change) override { Changes.push_back(change.Description); }

  TrustedWorldRig rig;
  RecordingController World{*rig.World};
  PVEWorldPauseController Pause{World, *this};
  std::vector<std::unique_ptr<ScenarioTrigger>> Triggers;
  std::vector<std::function<void(EventManager&)>> Pending;
  std::vector<std::unique_ptr<PVEBattleScriptEvent>> Queued;
  std::vector<std::string> Calls;
  std::vector<std::string> Changes;
};

// A manager that is no PvE script, as a basic script is to its actions.
class PlainManager final : public IScenarioManager {
 public:
  void ActivateTrigger(Shared::ID<ScenarioTrigger>) override {}
  void DeactivateTrigger(Shared::ID<ScenarioTrigger>) override {}
  void RestartTrigger(Shared::ID<ScenarioTrigger>) override {}
  void CompleteTriggerAction(Shared::ID<ScenarioTrigger>, int32_t) override {}
  bool CastAbility(Shared::Battle::Common::AbilitySlotId, const Shared::Battle::Common::UniversalTarget&) override {
    return true;
  }
};

}  // namespace Testing::Trusted
