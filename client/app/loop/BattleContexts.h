#pragma once

// The hand-off between the application and one battle: a battle context
// says what battle to play and builds its nest when the battle state
// machine asks. Three kinds: an asynchronous battle computed here (PvE
// missions and the asynchronous arena), a relay battle (its nest comes from
// the relay nest factory the application installs) and a recorded replay.
// The battle starter turns the lobby's request to play into a context and a
// switch to BattleLoading.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/replay/ReplayLog.h"
#include "client/app/inventory/BattleService.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleSessionServices.h"
#include "client/battle/session/InputReplay.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "meta/models/Item.h"

namespace Client::CoreLoop {

namespace Common = Shared::Battle::Common;

// Builds the nest of a relay battle: the peer protocol to the relay at
// `address` with the battle's key, over a client battle factory for the
// listener. Installed by whoever links the relay client.
class ISyncBattleNestFactory {
 public:
  virtual ~ISyncBattleNestFactory() = default;
  virtual std::unique_ptr<Shared::Battle::IBattleNest> CreateSyncBattleNest(
      const std::string& address, const std::string& secretKey, Client::Battle::IBattleEventListener& listener,
      Shared::Battle::ILogicInfoPresenterProxy& logicProxy) = 0;
};

// What the battles of the application run with, installed at start-up;
// nothing owned. Left empty, a service is taken from the application:
// the resource system for the unit descriptions and the nests' files, the
// inventory's missions for the meta mission kind.
struct BattleServices {
  Client::Battle::BattleSessionServices Session;
  Mixed::AsyncNestServices Nests;
  ISyncBattleNestFactory* SyncNests = nullptr;
  Common::IBattleResourcesProvider* Resources = nullptr;
  // Records the player's input of each battle; none records nothing.
  Client::Battle::BattleReplayManager* Replays = nullptr;
};

const BattleServices& InstalledBattleServices();
// Replaces the installed services and returns the ones before.
BattleServices SetBattleServices(BattleServices services);
// The session services with the application's defaults filled in.
Client::Battle::BattleSessionServices SessionServicesOrDefaults();
// The nest services with the application's defaults filled in.
Mixed::AsyncNestServices NestServicesOrDefaults();
// The unit descriptions' provider (the resource system unless one is installed); may be null.
Common::IBattleResourcesProvider* BattleResourcesOrDefault();

// The meta mission kind of the inventory's missions sub-service.
class MetaMissionTypeSource final : public Client::Battle::IMissionTypeSource {
 public:
  std::optional<Client::Battle::MetaMissionType> CurrentMissionType() const override;
};

class BattleContext : public Client::Battle::IBattleSessionContext {
 public:
  BattleContext(Common::BattleMode mode, Common::ClientId playerID) : mBattleMode(mode), mPlayerID(playerID) {}
  ~BattleContext() override = default;
  BattleContext(const BattleContext&) = delete;
  BattleContext& operator=(const BattleContext&) = delete;

  Common::BattleMode BattleMode() const { return mBattleMode; }
  Common::ClientId PlayerID() const { return mPlayerID; }
  Common::BattleMode Mode() const override { return mBattleMode; }
  const Common::PlayerDataSet* AsyncPlayersData() const override { return nullptr; }
  // The mission the battle plays, when the context knows it.
  virtual const Common::MissionInfo* Mission() const { return nullptr; }
  // A line for the switch logs.
  virtual std::string ToString() const;

 protected:
  Common::BattleMode mBattleMode;
  Common::ClientId mPlayerID;
};

using BattleContextPtr = std::shared_ptr<BattleContext>;

class AsyncBattleContext final : public BattleContext {
 public:
  static constexpr int64_t UNKNOWN_BATTLE_ID = -137;

  AsyncBattleContext(Common::BattleMode mode, Common::ClientId playerID);

  // Stores the mission and loads the unit descriptions; false (and an
  // error line) when they do not load.
  bool SetMissionInfo(const Common::MissionInfo* missionInfo);
  // Null (with an error line) for a mode other than AsyncPVE or AsyncPVP,
  // or without a mission, its descriptions, topology or players.
  std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(
      Client::Battle::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pveListener,
      Shared::Battle::ILogicInfoPresenterProxy& logicProxy) override;
  // The players with their heroes' end values once the battle finished.
  const Common::PlayerDataSet* AsyncPlayersData() const override { return playersSet.get(); }
  const Common::MissionInfo* Mission() const override { return missionInfo; }
  std::string ToString() const override;

  // The hero of a mission: a mission's predefined ally hero and skin win
  // over the asked ones; the alternative missions ride the hero's bike skin.
  static std::unique_ptr<Common::PlayerHero> GetHeroForMission(int16_t targetHeroId, int16_t targetSkinId,
                                                               const std::string& missionID);

  std::unique_ptr<Common::BattleTopology> targetTopology;
  std::unique_ptr<Common::PlayerDataSet> playersSet;
  int64_t battleId = UNKNOWN_BATTLE_ID;
  Common::BattleScriptType battleScriptType = Common::BattleScriptType::BattleScene_PVE_1;
  Common::MatchMakerBasketType basketType = Common::MatchMakerBasketType(0);
  bool isTutorial = false;
  const Common::MissionInfo* missionInfo = nullptr;
  std::unique_ptr<Common::Descriptions> descriptions;
  int32_t playersInTeamCount = 0;

 private:
  void WatchNest(Shared::Battle::IBattleNest& nest);
  const Common::PlayerDataSet* mNestPlayers = nullptr;
};

class SyncBattleContext final : public BattleContext {
 public:
  SyncBattleContext(Common::ClientId playerID, std::string address, std::string secretKey);
  // Null (with an error line) without an installed relay nest factory.
  std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(
      Client::Battle::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pveListener,
      Shared::Battle::ILogicInfoPresenterProxy& logicProxy) override;
  const std::string& Address() const { return mAddress; }
  // Never logged: the battle's key only goes to the nest.
  std::string ToString() const override;

 private:
  std::string mAddress;
  std::string mSecretKey;
};

class ReplayBattleContext final : public BattleContext {
 public:
  // The mode, mission and descriptions from the replay; the mission looked
  // up in `missionsData`.
  ReplayBattleContext(Common::ClientId playerID, std::unique_ptr<Common::ReplayLog> replayLog,
                      const Common::IMissionsData& missionsData);
  std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(
      Client::Battle::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pveListener,
      Shared::Battle::ILogicInfoPresenterProxy& logicProxy) override;
  const Common::MissionInfo* Mission() const override { return missionInfo; }
  // The replay's player: the first role whose client id is not negative.
  Common::ClientId ReplayPlayerID() const;
  std::string ToString() const override;

  std::unique_ptr<Common::ReplayLog> replayLog;
  const Common::MissionInfo* missionInfo = nullptr;
  std::unique_ptr<Common::Descriptions> descriptions;
};

// The battle side of the lobby's starts: the hero a mission plays, the
// lobby's asynchronous battle made into a context, and any context handed
// to BattleLoading.
class IBattleStarter {
 public:
  virtual ~IBattleStarter() = default;
  virtual void TryStartWithContext(BattleContextPtr context) = 0;
};

class BattleStarter : public IBattleStarter, public ILobbyBattleContexts {
 public:
  // Also starts the relay battles the meta server's match-maker finds
  // (the data root's battle service hands them over) while it lives.
  explicit BattleStarter(CoreLoopStateMachine& machine);
  ~BattleStarter() override;
  BattleStarter(const BattleStarter&) = delete;
  BattleStarter& operator=(const BattleStarter&) = delete;

  std::unique_ptr<Common::PlayerHero> GetHeroForMission(int16_t targetHeroId, int16_t targetSkinId,
                                                        const std::string& missionId) override;
  // The asynchronous context of the start (its unit descriptions loaded),
  // handed to `machine`'s BattleLoading.
  void StartAsyncBattle(CoreLoopStateMachine& machine, AsyncBattleStart start) override;
  // Switches this starter's machine to BattleLoading with the context.
  void TryStartWithContext(BattleContextPtr context) override { TryStartWithContext(mMachine, std::move(context)); }
  // Switches `machine` to BattleLoading with the context (not forced).
  virtual void TryStartWithContext(CoreLoopStateMachine& machine, BattleContextPtr context);
  // A relay battle found: its sync context (the key only in it) to BattleLoading.
  void StartRelayBattle(ArvMeta::RelayBattleStart& start);

 private:
  CoreLoopStateMachine& mMachine;
  ArvMeta::BattleService* mBattles = nullptr;
};

}  // namespace Client::CoreLoop
