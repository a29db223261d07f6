#pragma once

// The battle script of PvE battles: the basic script's spawn points and
// scenario, plus the channel to the client, the world pause by holders,
// the mission's quests and the trigger report.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/trusted/scripts/BasicBattleScript.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "battle/trusted/world/WorldContracts.h"

namespace Shared::Battle::Trusted {

// Pauses the strategies and the game time while any holder holds them. A
// holder is any object; requests without one share the controller as
// their holder and count one entry each.
class PVEWorldPauseController {
 public:
  PVEWorldPauseController(ITrustedWorldController& trustedWorld, IPVEScenarioManager& scenarioManager)
      : world(&trustedWorld), manager(&scenarioManager) {}

  void PauseWorld(const void* target, bool strategies, bool timer);
  // One entry of the holder goes; the part resumes once no holder is left,
  // also when this holder held none.
  void ResumeWorld(const void* target, bool strategies, bool timer);

  int32_t StrategyHolderCount() const { return int32_t(_targetsStrategy.size()); }
  int32_t TimerHolderCount() const { return int32_t(_targetsTimer.size()); }
  IPVEScenarioManager& Manager() const { return *manager; }

 private:
  ITrustedWorldController* world;
  IPVEScenarioManager* manager;
  std::vector<const void*> _targetsStrategy;
  std::vector<const void*> _targetsTimer;
};

// The script of PvE battles. Each tick it first takes the client's commands
// due at the tick's start and raises them on the world's event bus, so the
// scenario reads them in the same tick; at post-tick it hands what the
// scenario and the quests queued to the client, stamped with the tick's end.
class PVEBattleScript : public BasicBattleScript, public IPVEScenarioManager, public IPVEDebug {
 public:
  // The channel is the battle host's and outlives the script.
  PVEBattleScript(const Common::BattleTopology& topology, IPVEExtTransportTrusted& extensionTransport)
      : BasicBattleScript(topology), _extensionTransport(&extensionTransport) {}

  void Init(IServerWorld& world, const Common::IMapData* mapData, const Common::PlayerDataSet* playersData) override;
  void Tick() override;
  void PostTick() override;

  // IPVEScenarioManager. Queued until this tick's post-tick.
  void SendPVEEvent(std::unique_ptr<PVEBattleScriptEvent> evt) override;
  // Before Init there is no world to pause: nothing happens.
  void FreezeWorld(const void* target, bool strategies, bool timer) override;
  void ResumeWorld(const void* target, bool strategies, bool timer) override;
  // Choosing a hero means nothing in a mission.
  void ChooseHero(int16_t heroID) override;
  // IPVEDebug: kept for the next trigger report.
  void AddChange(PVEDebugTriggersInfo::Change change) override;
  // Always false; a null command is ignored.
  virtual bool ProcessPVECommand(const PVEBattleScriptCommand* cmd);

  bool SendDebugData() const { return _sendDebugData; }
  const PVEWorldPauseController* WorldFreezer() const { return _worldFreezer ? &*_worldFreezer : nullptr; }
  size_t QueuedEventCount() const { return _scriptEvents.size(); }

 private:
  void SendTriggersReport();

  IPVEExtTransportTrusted* _extensionTransport;
  std::optional<PVEWorldPauseController> _worldFreezer;
  PVEEventList _scriptEvents;
  bool _sendDebugData = false;
  std::unique_ptr<std::vector<PVEDebugTriggersInfo::Change>> _changes;
};

}  // namespace Shared::Battle::Trusted
