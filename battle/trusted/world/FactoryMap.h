#pragma once

// The trusted world's factory hub: creates the shared data and the trusted
// implementation of units and dispatches, builds move commands for
// strategies and applies commands by type code. The trusted unit is made by
// a unit builder: the world's own trusted unit unless another is given
// (tests give their own unit). Also the unit data constructor of the shared
// repositories.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/units/UnitData.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/entities/UnitLogicSet.h"

namespace Shared::Battle::Trusted {

class FactoryMap final : public ITrustedFactoryMap, public Common::IUnitDataConstructor {
 public:
  using UnitImplBuilder =
      std::function<IUnitImpl*(const UnitP2pSyncInfo& p2PSyncInfo, Common::UnitData* baseUnitData, IServerWorld& world,
                               IUnitEventNotifier* eventNotifier, ISpawnPoint* spawner, ISpawnOwner* spawnOwner,
                               DeltaTime lifeTime, uint8_t timeoutDeathAnim, IWrappersFactoryTrusted& wrappersFactory)>;

  // The map over the world's own trusted unit.
  static std::unique_ptr<FactoryMap> CreateFactoryMap();
  static std::unique_ptr<FactoryMap> CreateFactoryMap(UnitImplBuilder unitBuilder) {
    return std::make_unique<FactoryMap>(std::move(unitBuilder));
  }
  // Also registers the additional target selector kind with this thread's
  // target selector constructor, before any ability is built. An empty
  // builder stands for the world's own trusted unit.
  explicit FactoryMap(UnitImplBuilder unitBuilder);

  // ITrustedFactoryMap
  IUnitImpl* CreateUnitImpl(const UnitP2pSyncInfo& p2PSyncInfo, Common::UnitData* baseUnitData, IServerWorld& world,
                            IUnitEventNotifier* eventNotifier, ISpawnPoint* spawner, ISpawnOwner* spawnOwner,
                            DeltaTime lifeTime, uint8_t timeoutDeathAnim) override;
  Common::UnitData* CreateUnit(Common::UnitSyncContext* unitContext, EntityId id,
                               const Common::IUnitDataProviderStatic& unitData, IServerWorld& world) override;
  IDispatchImpl* CreateDispatchImpl(Common::DispatchData* baseDispatchData, ITrajectory* trajectory,
                                    IServerWorld& world) override;
  Common::DispatchData* CreateDispatch(EntityId id, const Common::IDispatchDataProviderStatic& dispatchData,
                                       const Battle::IWorld& world) override;
  Common::Commands::MoveToCommandData* ConstructMoveToCommand(EntityId target, TimeSpan timeSpan,
                                                               Geom2d::Vector delta) override;
  void ApplyCmd(Common::Commands::CommandData* commandData, ITrustedWorldController& world) override;
  Common::IEntityEventListener* GetEntityEventListener() override {
    return &Common::VoidEntityEventListener::Instance();
  }
  AlgoFactory& GetAlgoFactory() override { return *mAlgoFactory; }
  // The calling thread's static data factory.
  Trusted::StaticDataFactory& GetStaticDataFactory() const { return Trusted::StaticDataFactory::Instance(); }
  // The level-collision movement solver of the map.
  std::unique_ptr<Common::IMovement> CreateMovement(const Common::IMapData& mapData) const;

  // The developer setting that lets cheat commands run; off unless set.
  // Every peer of a battle and its replays must use the same value.
  bool CheatsAllowed() const { return mCheatsAllowed; }
  void SetCheatsAllowed(bool allowed) { mCheatsAllowed = allowed; }
  // A cheat word taken with cheats off too, from a player about its own
  // unit only (the caster is of the command's role). Every peer of a
  // battle and its replays must allow the same words.
  void AllowOwnUnitCheat(std::string word);
  // Whether the word runs; `ownUnit` when the caster is the sender's.
  bool CheatAllowed(const std::string& word, bool ownUnit) const;

  // IUnitDataConstructor: nothing replicated.
  Common::UnitData* Construct(EntityId id, const Common::IUnitDataProviderStatic& unitData,
                              const Battle::IWorld& world) override;

 private:
  UnitImplBuilder mUnitBuilder;
  std::unique_ptr<AlgoFactory> mAlgoFactory;
  bool mCheatsAllowed = false;
  std::vector<std::string> mOwnUnitCheats;
};

}  // namespace Shared::Battle::Trusted
