#pragma once

// The nests of battles that need no other player online: PvE missions,
// towers and events, and the asynchronous arena against a recorded team.
// A short connection-free handshake (prepared, started, finished), a tick
// clock that runs at most one logic tick per frame, and the battle built in
// process when the state machine is ready.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/replay/LogWriters.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/battle/session/BattleNest.h"
#include "client/battle/session/BattleSessionServices.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "client/battle/session/PVEExtension.h"
#include "client/battle/world/SyncClient.h"
#include "core/time/DateTimeProviders.h"
#include "meta/database/ItemsDescriptions.h"
#include "battle/common/protocol/BattleDescription.h"
#include "serializer/telemetry/TelemetryBattle.h"

namespace Mixed {

namespace Common = Shared::Battle::Common;
using Common::PlayerRole;

// Where a nest loads what its mission needs.
class IAsyncBattleResources {
 public:
  virtual ~IAsyncBattleResources() = default;
  virtual std::unique_ptr<Common::IMapData> LoadMapData(const std::string& path) = 0;
  virtual std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData() = 0;
  // Null without meta items.
  virtual std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() = 0;
};

// What a nest is given beside its battle; none of it owned.
// Builds the local battle server: the trusted world on a logic thread of
// its own (multiThreadAsync). The server's folder implements it; whoever
// makes the nests installs it.
class ILocalBattleServerFactory {
 public:
  virtual ~ILocalBattleServerFactory() = default;
  virtual std::unique_ptr<Shared::Battle::IClientBattle> Construct(
      std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript, Common::PlayerRole role,
      const Common::BattleData& battleData, Client::Battle::Untrusted::SyncClientConstructionData& syncClientData,
      const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
      Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker,
      Telemetry::Telemetries::TelemetryBattle* telemetry, int32_t seed,
      Client::Battle::Untrusted::IFrameStatsProvider* frameStatsProvider,
      const Shared::IDateTimeProvider* dateTimeProvider) = 0;
};

struct AsyncNestServices {
  IAsyncBattleResources* Resources = nullptr;
  // With multiThreadAsync the battle runs on it; without one the battle
  // stays in process (and says so).
  ILocalBattleServerFactory* LocalServer = nullptr;
  Client::Battle::BattleSessionFlags Flags;
  // The battle's UTC clock; the system's without one.
  const Shared::IDateTimeProvider* Clock = nullptr;
  // The battle's random seed; the system's tick count without one.
  std::optional<int32_t> Seed;
  // Frame figures for battle telemetry; none without telemetry.
  Client::Battle::Untrusted::IFrameStatsProvider* FrameStats = nullptr;
  // Seconds since start for the average-fps log; a steady clock without one.
  std::function<double()> EngineTime;
  // The persistent data folder: replays go to its "Replays" folder, or to
  // ReplayFolder when one is given.
  std::string PersistentDataPath = ".";
  std::string ReplayFolder;
  // The content the battle is played from, named in a replay's head.
  std::string CommitSHA;
  // A logic replay to play back instead of a live battle; not owned, its
  // records are consumed.
  Common::ReplayLog* Replay = nullptr;
  // The session's input store, which its HUD writes and the human input
  // of the battle's client world reads; none: no hero is steered by hand.
  BattleInput* PlayerInput = nullptr;
};

class AsyncBattleNest : public Shared::Battle::BattleNest {
 public:
  static int32_t GetTickRate();
  static void SetTickRate(int32_t value);

  AsyncBattleNest(Common::BattleMode battleMode, Common::BattleScriptType battleScriptType,
                  Common::MatchMakerBasketType basketType, std::unique_ptr<Common::BattleTopology> topology,
                  Common::ClientId clientRoleId, const Common::MissionInfo& missionInfo,
                  const Common::Descriptions& descriptions, std::unique_ptr<Common::PlayerDataSet> playerSet,
                  Client::Battle::IBattleEventListener& battleEventListener,
                  std::unique_ptr<Client::Battle::Untrusted::ISyncClientConstructionDataBulder> syncClientDataBuilder,
                  Shared::Battle::ILogicInfoPresenterProxy* lipProxy, int64_t battleId, AsyncNestServices services);
  ~AsyncBattleNest() override;

  const Shared::Protocol::BattleDescription* Description() const override { return mDescription.get(); }
  bool Start(std::string& error) override;
  void SetDashboard(Common::IDashboard* dashboard) override;
  void WarmUpLogic() override;
  void ReadyForBattle() override;
  Shared::Battle::TelemetryRecords CollectTelemetry() override;
  int32_t GetLoadingProgress(PlayerRole role) override;
  void UpdateLoadingProgress(int32_t) override {}
  void Service(ServiceType type) override;
  void LogicTick(Shared::DeltaTime dTime) override;
  void VisualTick(Shared::DeltaTime dTime) override;
  void OnDestroy() override;

  // The replay file writer: "Replays" under the data folder, named after
  // the local start time; a name taken already gets " (2)", " (3)"...
  std::unique_ptr<Common::PublishedFileLogWriter> GetReplayWriter(bool fullState) const;
  // The replay being written, once published: its path ("" before).
  const std::string& ReplayPath() const { return mReplayPath; }
  // The playback's verdict: the first value the world did not reproduce,
  // or the records left over; "" while it holds.
  std::string PlaybackFailure() const;

  // The client battle once built; null before ReadyForBattle.
  Shared::Battle::IClientBattle* ClientBattle() const { return mBattle.get(); }
  const Common::BattleTopology& Topology() const { return *mTopology; }
  PlayerRole Role() const { return mRole; }
  Shared::Battle::Trusted::BattleStatisticsTracker* StatisticsTracker() const { return mBattleStatisticsTracker.get(); }
  bool MapLoaded() const { return mMapData != nullptr; }
  // The result the battle finished with, once; null before.
  std::unique_ptr<Shared::Meta::BattleResult> TakeResult() { return std::move(mBattleResult); }

 protected:
  virtual std::unique_ptr<Shared::Battle::IClientBattle> ConstructBattle(
      const Common::BattleData& battleData, const Common::PlayerDataSet& playerHeroesSet,
      Shared::Battle::Trusted::BattleStatisticsTracker& statisticsTracker, bool writeReplays) = 0;
  virtual std::unique_ptr<Shared::Meta::BattleResult> PrepareBattleResult(const Common::IStatisticsSummary& summary,
                                                                         int64_t duration);
  // The battle has just been seen finished, before its result is made.
  virtual void OnBattleLogicFinished() {}
  int32_t SeedForBattle() const;
  // multiThreadAsync with a local server installed.
  bool UsesLocalServer() const;
  // The client side's construction data, over the session's input store.
  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionData> BuildClientData();

  bool mClientIsReady = false;
  // Why ConstructBattle failed; empty while it has not.
  std::string mConstructFailure;
  Common::BattleMode mBattleMode;
  std::unique_ptr<Common::BattleTopology> mTopology;
  PlayerRole mRole;
  const Common::MissionInfo& mMissionInfo;
  Common::BattleScriptType mBattleScriptType;
  Common::MatchMakerBasketType mBasketType;
  std::unique_ptr<Common::IMapData> mMapData;
  const Common::Descriptions& mDescriptions;
  std::unique_ptr<Common::AiTemplateDescContainer> mAiTemplates;
  std::unique_ptr<Common::PlayerDataSet> mPlayerHeroSet;
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> mItemsDescriptions;
  std::unique_ptr<Shared::Protocol::BattleDescription> mDescription;
  std::unique_ptr<Common::BattleData> mBattleData;
  std::unique_ptr<Shared::Battle::IClientBattle> mBattle;
  // The battle's end and logic sides, found once when it is built: the
  // frame's service and tick look them up without a cast each.
  Shared::Battle::IBattle* mBattleHandle = nullptr;
  Common::IBattleLogic* mBattleLogic = nullptr;
  std::unique_ptr<Shared::Meta::BattleResult> mBattleResult;
  int64_t mBattleId;
  Shared::DeltaTime mAccumulatedTickLength{0};
  Client::Battle::IBattleEventListener& mBattleEventListener;
  std::unique_ptr<Client::Battle::Untrusted::ISyncClientConstructionDataBulder> mSyncClientDataBuilder;
  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionData> mClientData;
  Shared::Battle::ILogicInfoPresenterProxy* mLIP_Proxy;
  std::unique_ptr<Shared::Battle::Trusted::BattleStatisticsTracker> mBattleStatisticsTracker;
  std::unique_ptr<Telemetry::Telemetries::TelemetryBattle> mTelemetry;
  bool mPerformanceMonitoringEnabled = false;
  Client::Battle::Untrusted::IFrameStatsProvider* mFrameStatsProvider = nullptr;
  double lastFPSLogTime = 0.0;
  AsyncNestServices mServices;
  std::unique_ptr<Common::PublishedFileLogWriter> mReplayWriter;
  std::string mReplayPath;
  std::string mPlaybackFailure;
  class PVEBattleReplayReadWrapper* mPlayback = nullptr;
};

class AsyncPveBattleNest final : public AsyncBattleNest {
 public:
  AsyncPveBattleNest(Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
                     std::unique_ptr<Common::BattleTopology> topology, Common::ClientId clientRoleId,
                     const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
                     std::unique_ptr<Common::PlayerDataSet> playersSet,
                     Client::Battle::IBattleEventListener& battleEventListener,
                     std::unique_ptr<Client::Battle::Untrusted::ISyncClientConstructionDataBulder> syncClientDataBuilder,
                     IPVEBattleEventListener& pveListener, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
                     int64_t battleId, AsyncNestServices services);
  ~AsyncPveBattleNest() override;

  PVEExtension* Extension() const { return mExtension.get(); }

 protected:
  std::unique_ptr<Shared::Battle::IClientBattle> ConstructBattle(
      const Common::BattleData& battleData, const Common::PlayerDataSet& playerHeroesSet,
      Shared::Battle::Trusted::BattleStatisticsTracker& statisticsTracker, bool writeReplays) override;
  // The cross-thread channel's last events (the script's answer to the
  // battle's end) are dispatched whatever frame they came in.
  void OnBattleLogicFinished() override;

 private:
  IPVEBattleEventListener& mPveBattleEventListener;
  std::unique_ptr<Shared::Battle::Trusted::PVEExtTransportVoid> mPveTransport;
  // The local server's channel instead (multiThreadAsync).
  std::unique_ptr<Shared::Battle::Trusted::PVEExtMemoryTransport> mPveMemoryTransport;
  std::unique_ptr<PVEExtension> mExtension;
};

class AsyncPvpBattleNest final : public AsyncBattleNest {
 public:
  AsyncPvpBattleNest(Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
                     std::unique_ptr<Common::BattleTopology> topology, Common::ClientId clientRoleId,
                     const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
                     std::unique_ptr<Common::PlayerDataSet> playerData,
                     Client::Battle::IBattleEventListener& battleEventListener,
                     std::unique_ptr<Client::Battle::Untrusted::ISyncClientConstructionDataBulder> syncClientDataBuilder,
                     Shared::Battle::ILogicInfoPresenterProxy* lipProxy, int64_t battleId, AsyncNestServices services);

 protected:
  std::unique_ptr<Shared::Battle::IClientBattle> ConstructBattle(
      const Common::BattleData& battleData, const Common::PlayerDataSet& playerHeroesSet,
      Shared::Battle::Trusted::BattleStatisticsTracker& statisticsTracker, bool writeReplays) override;
};

// The factory functions the lobby's battle contexts call; the builder is
// made over the listener.
std::unique_ptr<AsyncPvpBattleNest> CreateAsyncPvpBattleNest(
    Common::ClientId playerID, Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
    const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
    std::unique_ptr<Common::PlayerDataSet> playerData, std::unique_ptr<Common::BattleTopology> targetTopology,
    Client::Battle::IBattleEventListener& battleEventListener, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
    int64_t battleId, AsyncNestServices services);
std::unique_ptr<AsyncPveBattleNest> CreateAsyncPveBattleNest(
    Common::ClientId playerID, Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
    const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
    std::unique_ptr<Common::PlayerDataSet> playersSet, std::unique_ptr<Common::BattleTopology> targetTopology,
    Client::Battle::IBattleEventListener& battleEventListener, IPVEBattleEventListener& pveListener,
    Shared::Battle::ILogicInfoPresenterProxy* lipProxy, int64_t battleId, AsyncNestServices services);

}  // namespace Mixed

namespace Shared::Battle::Trusted::Content {
class FolderResourcesProvider;
}

namespace Mixed {

// A nest's resources from a compiled content folder.
class FolderBattleResources final : public IAsyncBattleResources {
 public:
  // Not owned; outlives this.
  explicit FolderBattleResources(Shared::Battle::Trusted::Content::FolderResourcesProvider& provider)
      : mProvider(provider) {}
  std::unique_ptr<Common::IMapData> LoadMapData(const std::string& path) override;
  std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData() override;
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() override { return nullptr; }

 private:
  Shared::Battle::Trusted::Content::FolderResourcesProvider& mProvider;
};

}  // namespace Mixed
