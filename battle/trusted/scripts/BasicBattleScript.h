#pragma once

// The battle script that frames a battle on the trusted world: at set-up
// it creates every spawn point of the map in an order every peer repeats
// (hero points, the other points in map order, the supervisor), hands the
// players' heroes to the hero points of their teams, starts the
// battle-wide triggers of its kind and loads the mission's scenario
// triggers; each tick it ticks them. It is the scenario manager the
// scenario's actions reach triggers and the supervisor's casts through.
// The co-op form adds the leaver and auto-finish triggers.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/trusted/scripts/PVEQuest.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "battle/trusted/scripts/ScenarioTrigger.h"
#include "battle/trusted/world/WorldContracts.h"

namespace Shared::Storage {
class StorageFolder;
}

namespace Shared::Battle::Trusted {

class SupervisorSpawner;
class HeroSpawnGroupState;

class BasicBattleScript : public BattleScript, public IScenarioManager, public IBattleScriptCheatCode {
 public:
  explicit BasicBattleScript(const Common::BattleTopology& topology) : mTopology(topology) {}
  BasicBattleScript(const BasicBattleScript&) = delete;
  BasicBattleScript& operator=(const BasicBattleScript&) = delete;
  ~BasicBattleScript() override;

  const Common::BattleTopology& Topology() const override { return mTopology; }
  // The world must be the world controller too; a world that is not logs
  // and gets nothing.
  void Init(IServerWorld& world, const Common::IMapData* mapData, const Common::PlayerDataSet* playersData) override;
  void Tick() override;
  void PostTick() override;

  // IScenarioManager: the first trigger of the id; none does nothing.
  void ActivateTrigger(Shared::ID<ScenarioTrigger> id) override;
  void DeactivateTrigger(Shared::ID<ScenarioTrigger> id) override;
  void RestartTrigger(Shared::ID<ScenarioTrigger> id) override;
  void CompleteTriggerAction(Shared::ID<ScenarioTrigger> id, int32_t actionId) override;
  // False while there is no supervisor or it is busy ("cant cast Ability
  // ..."); true once the cast command is pushed or the slot has no ability.
  bool CastAbility(Common::AbilitySlotId slotId, const Common::UniversalTarget& universalTarget) override;
  // Completes every quest in order; nothing without a quest list.
  void ForceWin() override;

  // The supervisor unit once its spawn point made it, while it exists.
  IUnitImpl* Supervisor() const;
  const std::vector<std::unique_ptr<ScenarioTrigger>>& Triggers() const { return mPveTriggers; }
  // Absent in the basic and co-op scripts.
  const std::optional<std::vector<std::unique_ptr<PVEQuest>>>& Quests() const { return mPveQuests; }

 protected:
  virtual void InitTriggers(ITrustedWorldController& world);
  virtual void CreateTriggers(ITrustedWorldController& world, Shared::Storage::StorageFolder* triggersData);
  virtual void CreateSpawnPoints(const Common::IMapData* mapData, const Common::PlayerDataSet* selectedHeroes);
  void CreateAndPopulateHeroesSpawnpoints(const Common::IMapData* mapData,
                                          const Common::PlayerDataSet* selectedHeroes);
  void CreateNonHeroSpawnPoints(const Common::IMapData* mapData);
  // Each quest of the folder, read against the trigger list, reports its
  // start and joins the quest list; nothing for no folder.
  void CreateQuests(ITrustedWorldController& world, Shared::Storage::StorageFolder* from,
                    IPVEScenarioManager* manager);
  // Outside peer battles every world spawns; in one, only the God role's peer.
  bool IsApplicableForCurrentWorld(const Common::BattleTeam& spawnPointTeam) const;
  ScenarioTrigger* FindTrigger(Shared::ID<ScenarioTrigger> id) const;

  const Common::BattleTopology& mTopology;
  std::vector<std::unique_ptr<ScenarioTrigger>> mPveTriggers;
  std::optional<std::vector<std::unique_ptr<PVEQuest>>> mPveQuests;
  ITrustedWorldController* mWorld = nullptr;
  IServerWorld* mServerWorld = nullptr;

 private:
  void OnTriggerComplete(ScenarioTrigger& trigger);
  void OnSupervisorSpawned(SupervisorSpawner* spawner, IUnitImpl* unit);

  EntityId mSupervisorId = EntityId::Invalid;
  std::vector<std::pair<ScenarioTrigger*, uint64_t>> mCompletionSubscriptions;
  // Hero points made for player teams the map has none for (a PvP battle
  // on a map of one player team): their spawners point into them.
  std::vector<std::unique_ptr<Common::SpawnPointData>> mMirroredHeroPoints;
};

class CoopBattleScript final : public BasicBattleScript {
 public:
  using BasicBattleScript::BasicBattleScript;

 protected:
  void InitTriggers(ITrustedWorldController& world) override;
};

}  // namespace Shared::Battle::Trusted
