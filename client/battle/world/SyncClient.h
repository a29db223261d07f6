#pragma once

// A client battle that runs only the client world, against a trusted side
// that lives elsewhere (the local battle server, a replay): it owns the
// battle's state and logic clock, a trusted side whose steps are empty and
// the client world in separate-world mode. Beside it, what a battle driver
// builds it from, a transport fed by hand, and the unit data constructor of
// the client's shared unit source.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/tick/BattleTick.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/CommandCollectors.h"
#include "client/battle/world/UntrustedLogic.h"
#include "core/Event.h"
#include "net/models/TickData.h"
#include "serializer/telemetry/TelemetryBattle.h"

namespace Client::Battle::Untrusted {

class SyncClient;

// The client's shared unit source builds plain units: no replication
// wrappers, and a leaving unit reports nothing.
class UntrustedUnitDataConstructor final : public Common::IUnitDataConstructor {
 public:
  UntrustedUnitDataConstructor();
  Common::IEntityEventListener* GetEntityEventListener() override { return &Common::VoidEntityEventListener::Instance(); }
  Common::UnitData* Construct(EntityId id, const Common::IUnitDataProviderStatic& unitData,
                              const Shared::Battle::IWorld& world) override;
};

// What a battle driver knows of a battle; none of it is owned except the
// interpolator and the unit data constructor.
class SyncClientConstructionData : public IUntrustedLogicConstructionDataBuilder {
 public:
  std::unique_ptr<UntrustedLogicConstructionData> Build() override { return BuildUntrustedLogicConstructionData(); }
  virtual Common::IUnitDataConstructor* UnitDataConstructor() const = 0;
  virtual IBattleEventListener* BattleEvetnListener() const = 0;
  virtual std::unique_ptr<SyncClient> Construct() = 0;
  virtual std::unique_ptr<UntrustedLogicConstructionData> BuildUntrustedLogicConstructionData() = 0;

  void Setup(Common::BattleScriptType scriptType, const Common::BattleTopology* battleTopology, PlayerRole role,
             const Common::IMapData* mapData, const Common::Descriptions* descriptions,
             const Shared::CommonData::ItemsDescriptions* itemsDescriptions, IUntrustedSideTransport* transport,
             DeltaTime predictionLimit, float predictionErrorLimit, ServerPerfAnalyzer* serverAnalyzer,
             Telemetry::Telemetries::TelemetryBattle* battleTelemetry, Common::SubtractiveRandom* rnd,
             const Shared::IDateTimeProvider* dateTimeProvider, IFrameStatsProvider* frameStatsProvider,
             std::unique_ptr<Interpolators::IInterpolator> interpolator);

  Common::BattleScriptType ScriptType = Common::BattleScriptType::Basic_1x1;
  const Common::BattleTopology* BattleTopology = nullptr;
  PlayerRole Role = PlayerRole::InvalidRole;
  const Common::IMapData* MapData = nullptr;
  const Common::Descriptions* Descriptions = nullptr;
  const Shared::CommonData::ItemsDescriptions* ItemsDescriptions = nullptr;
  IUntrustedSideTransport* Transport = nullptr;
  DeltaTime PredictionLimit = DeltaTime::Zero();
  float PredictionErrorLimit = 0.0f;
  ServerPerfAnalyzer* ServerAnalyzer = nullptr;
  Telemetry::Telemetries::TelemetryBattle* BattleTelemetry = nullptr;
  Common::SubtractiveRandom* Rnd = nullptr;
  const Shared::IDateTimeProvider* DateTimeProvider = nullptr;
  IFrameStatsProvider* FrameStatsProvider = nullptr;
  std::unique_ptr<Interpolators::IInterpolator> Interpolator;
  // The session's input store for the player's human input; not owned.
  BattleInput* PlayerInput = nullptr;
};

class SyncClientConstructionDataYal final : public SyncClientConstructionData {
 public:
  SyncClientConstructionDataYal() : UnitDataConstructorYal(std::make_unique<UntrustedUnitDataConstructor>()) {}

  Common::IUnitDataConstructor* UnitDataConstructor() const override { return UnitDataConstructorYal.get(); }
  IBattleEventListener* BattleEvetnListener() const override { return BattleEvetnListenerYal; }
  // A replay driver puts its listener in front of the session's.
  void Setup(IBattleEventListener* battleEventListener) { BattleEvetnListenerYal = battleEventListener; }
  using SyncClientConstructionData::Setup;
  // The client battle; it keeps this data's unit data constructor alive.
  std::unique_ptr<SyncClient> Construct() override;
  std::unique_ptr<UntrustedLogicConstructionData> BuildUntrustedLogicConstructionData() override;

  std::shared_ptr<UntrustedUnitDataConstructor> UnitDataConstructorYal;
  IBattleEventListener* BattleEvetnListenerYal = nullptr;
};

class ISyncClientConstructionDataBulder {
 public:
  virtual ~ISyncClientConstructionDataBulder() = default;
  virtual std::unique_ptr<SyncClientConstructionData> Build() = 0;
};

class SyncClientConstructionDataBuilder final : public ISyncClientConstructionDataBulder {
 public:
  explicit SyncClientConstructionDataBuilder(IBattleEventListener* battleEventListener)
      : mBattleEventListener(battleEventListener) {}
  std::unique_ptr<SyncClientConstructionData> Build() override;

 private:
  IBattleEventListener* mBattleEventListener;
};

class SyncClient : public Common::SharedLogic, public Shared::Battle::IClientBattle, public Shared::Battle::IBattle {
 public:
  ~SyncClient() override;
  SyncClient(const SyncClient&) = delete;
  SyncClient& operator=(const SyncClient&) = delete;

  // The logic clock's hook.
  void OnTick(DeltaTime deltaTime) override;
  void Tick(DeltaTime deltaTime) override { SharedLogic::Tick(deltaTime); }

  Shared::Time Time() const override { return SharedLogic::Time(); }
  Shared::Time GameTime() const override { return SharedLogic::GameTime(); }
  PlayerRole UserRole() const override { return mUserRole; }
  void VisualTick(DeltaTime dTime) override;
  void PushCheat(const std::string& cmd) override { mWorldCtl->PushCheat(cmd); }
  Common::IStatisticsSummary* StatisticsSummary() const override { return SharedLogic::StatisticsSummary(); }
  void SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) override;
  bool IsFinished() const override { return SharedLogic::IsFinished(); }
  void Destroy() override;
  const Common::BattleTopology* Topology() const { return mTopology; }

  UntrustedLogic& World() const { return *mUntrustedLogic; }

 protected:
  SyncClient() = default;
  virtual std::unique_ptr<Common::IMovement> GetMovement(const Common::IMapData& mapData) = 0;
  void Construct(SyncClientConstructionData& data, UntrustedLogicConstructionData& untrustedLogicData);

 private:
  std::unique_ptr<Common::IMovement> mMovement;
  std::unique_ptr<Common::SharedData> mOwnedSharedData;
  PlayerRole mUserRole = PlayerRole::InvalidRole;
  const Common::BattleTopology* mTopology = nullptr;
  std::unique_ptr<Common::TrustedLogicRemote> mTrustedLogic;
  std::unique_ptr<UntrustedLogic> mUntrustedLogic;
  IUntrustedWorld* mUntrustedWorld = nullptr;
  IUntrustedWorldCtl* mWorldCtl = nullptr;
  std::unique_ptr<Common::BattleMixed> mBattleLogic;
  Telemetry::Telemetries::TelemetryBattle* mTelemetryBattle = nullptr;
  IFrameStatsProvider* mFrameStatsProvider = nullptr;
  std::shared_ptr<Common::IUnitDataConstructor> mUnitDataConstructor;
  bool mDestroyed = false;

  friend class SyncClientYal;
};

class SyncClientYal final : public SyncClient {
 public:
  explicit SyncClientYal(SyncClientConstructionDataYal& data);

 protected:
  std::unique_ptr<Common::IMovement> GetMovement(const Common::IMapData& mapData) override;
};

// A transport fed by hand: the trusted side pushes its ticks on the
// client's thread and takes the client's blocks from the event.
class UntrustedSideTransport final : public IUntrustedSideTransport {
 public:
  using ClientCommandEvent = Shared::Event<Shared::Battle::UntrustedLogicTickData&>;

  explicit UntrustedSideTransport(ServerPerfAnalyzer* serverPerfAnalyzer) : mServerPerfAnalyzer(serverPerfAnalyzer) {}
  ~UntrustedSideTransport() override { Close(); }

  bool IsSharedTransport() const { return false; }
  DeltaTime Ping() const { return mServerPerfAnalyzer != nullptr ? mServerPerfAnalyzer->AvgLag() : DeltaTime::Zero(); }

  // The block (one per logic tick) goes to the listeners; the transport
  // keeps the commands' ownership in the block until the listeners are done.
  void SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) override;
  TickEnumerable* EnumerateTrustedLogicTicks(TimeSpan tickSpan) override;
  void ReleaseMessages(MessageArray& messages) override;
  void Close() override;
  void PushIncommingData(std::unique_ptr<Shared::Protocol::TrustedLogicTickData> data);

  ClientCommandEvent OnNewClientCommandProduced;

 private:
  std::vector<std::unique_ptr<Shared::Protocol::TrustedLogicTickData>> mSyncTasks;
  ServerPerfAnalyzer* mServerPerfAnalyzer;
};

// Converts a client command queue's entries to the block's form (pooled
// commands only; a command that is not one is skipped).
std::vector<Shared::Battle::UntrustedLogicTickData::CommandRef> CommandRefsOf(const ICommandReader& commands);

}  // namespace Client::Battle::Untrusted
