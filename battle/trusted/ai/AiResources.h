#pragma once

// The AI engine's entry: the per-battle AI object that indexes the
// templates, builds the snapshot every tick and makes strategies, and the
// template bot, which builds its behaviour tree from its template on its
// first tick and turns what the tree queues into the commands players send.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/common/data/UniversalTarget.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/ai/AiStrategy.h"
#include "battle/trusted/ai/BotArena.h"
#include "battle/trusted/ai/WorldState.h"
#include "battle/trusted/entities/IAIResourcesHandler.h"

namespace Shared::Battle::Common {
class IAbilitySlotInfo;
}

namespace Shared::Battle::Trusted::Ai {

class Resources final : public IAIResourcesHandler {
 public:
  Resources();
  ~Resources() override;

  std::unique_ptr<Strategy> BuildStrategy(Common::StrategyType strategyType, IUnitImpl* unit, IServerWorld& iServerWorld,
                                          const Common::AiConfiguration* aiConfig, int32_t templateId) override;
  void Init(IServerWorld& serverWorld, const Common::BattleData& battleData, Common::SharedData& mSharedData,
            ServerOnlyData& mServerData) override;
  // The same with the spawn points given directly.
  void Init(IServerWorld& serverWorld, const Common::BattleData& battleData, Common::SharedData& mSharedData,
            std::span<ISpawnPoint* const> spawners);
  void Tick(IServerWorld& world) override;

  // The tick's snapshot; built now when the tick's build was skipped.
  const AiStateData& GetData() {
    if (mStale) CatchUp();
    mRead = true;
    return worldStateBuilder->GetStateData();
  }
  // Whether this tick's snapshot was left unbuilt so far.
  bool IsStale() const { return mStale; }
  // What else is read of the snapshot: built first as GetData does.
  Actualizer GetActualizer(int32_t lastTime, std::span<const EntityId> oldIds) {
    (void)GetData();
    return worldStateBuilder->GetActualizer(lastTime, oldIds);
  }
  const ListGrowable<EntityId>& UnitIds() {
    (void)GetData();
    return worldStateBuilder->UnitIds();
  }
  uint32_t UnitIdsVersion() {
    (void)GetData();
    return worldStateBuilder->UnitIdsVersion();
  }
  AiStrategyContext& StrategyContext() { return *aiStrategyContext; }
  // Where this battle's bots live.
  BotArena* Arena() const { return mArena; }
  bool IsInitialized() const { return worldStateBuilder != nullptr; }

  // Templates by id; the later of two equal ids wins.
  std::map<int32_t, const Common::AiTemplateDescData*> strategyTemplates;
  std::unique_ptr<AiStrategyContext> aiStrategyContext;
  std::unique_ptr<WorldStateBuilder> worldStateBuilder;

 private:
  void CatchUp();

  BotArena* mArena = BotArena::Make();
  // A snapshot nobody read since its build is not built again: the next
  // tick builds it only when a bot was made or read it, or when a bot reads
  // it during that tick (before any bot's step, so that it sees the world
  // the tick's own build would have seen).
  bool mRead = true;
  bool mStale = false;
  IServerWorld* mStaleWorld = nullptr;
};

// A new, per-battle AI object for a trusted world's construction.
std::unique_ptr<IAIResourcesHandler> BuildStaticResources();

class StrategyTemplateBot final : public Strategy, public BotArenaObject {
 public:
  // Holds one command of each kind.
  class SingleCommandQueue final : public CommandQueue {
   public:
    SingleCommandQueue() : CommandQueue(1) {}
    // Waypoint report, move, then cast, each from the first entry.
    void Execute(IServerWorld& world, CommandWriter& commandSet, IUnitImpl* mControlledUnit, World& aiWorld);
    // The same with the unit's id given.
    void Execute(IServerWorld& world, CommandWriter& commandSet, IUnitImpl* mControlledUnit, EntityId self,
                 World& aiWorld);
    static Common::UniversalTarget BuildTarget(const AbilityTarget& abilityTarget,
                                               const Common::IAbilitySlotInfo& slotInfo, IServerWorld& world,
                                               World& iWorld, IUnitImpl* mControlledUnit);
  };

  // The configuration's waypoints are copied: its owner need not outlive
  // the bot.
  StrategyTemplateBot(Resources& aiResourcesValue, IUnitImpl* unitImpl, const Common::AiTemplateDescData& aiTemplate,
                      const Common::AiConfiguration* aiConfigValue);

  void OnNewTick(Battle::IWorld& world) override;
  void ProcessStep(IServerWorld& world, CommandWriter& commandSet) override;

  int32_t SelfIndex() const { return selfIndex; }
  const IEngineStrategy* Tree() const { return strategy.get(); }
  const SingleCommandQueue& Queue() const { return cmdQueue; }

 private:
  std::unique_ptr<IEngineStrategy> BuildStrategy(World& world, StateWorld& state);

  Resources* aiResources;
  IUnitImpl* selfUnit;
  int32_t selfIndex = -1;
  std::unique_ptr<IEngineStrategy> strategy;
  SingleCommandQueue cmdQueue;
  ListGrowable<EntityId, BotAllocator<EntityId>> oldIds{60};
  // The builder's version of the id list oldIds holds; 0 for none.
  uint32_t oldIdsVersion = 0;
  int32_t lastTime = 0;
  const Common::AiTemplateDescData* mTemplate;
  std::optional<BotVector<Vector>> mCustomWp;
};

}  // namespace Shared::Battle::Trusted::Ai
