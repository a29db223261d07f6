#pragma once

// The simplest way the client runs a battle: the trusted world and the
// client world in one thread on one battle state, one logic tick stepping
// both in the mixed phase order. PvE missions (inside the PvE wrapper) and
// the asynchronous arena run this way.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/trusted/world/FactoryMap.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/UntrustedLogic.h"
#include "core/time/DateTimeProviders.h"
#include "serializer/telemetry/TelemetryBattle.h"

namespace Shared::Battle::Trusted {
class IAIResourcesHandler;
class IBattleScript;
class IBattleStatisticsTracker;
class IP2PSynchronizer;
}  // namespace Shared::Battle::Trusted

namespace Mixed {

using Client::Battle::Untrusted::IFrameStatsProvider;
using Client::Battle::Untrusted::IUntrustedLogicConstructionDataBuilder;
using Client::Battle::Untrusted::UntrustedLogic;

class AsyncBattle final : public Common::SharedLogic, public Shared::Battle::IClientBattle, public Shared::Battle::IBattle {
 public:
  // A layer the trusted world sees in front of the void transport (a replay
  // writer or reader); the battle owns it. The client world may likewise
  // talk through a transport and read a clock of its own (not owned; they
  // outlive the battle), the void transport and the trusted clock otherwise.
  using TrustedSideLayer = std::function<std::unique_ptr<Common::ITrustedSideTransport>(VoidTransport&)>;

  // A void transport for the role serves both worlds; the random generator
  // is seeded with the system's tick count unless a seed is given. The
  // battle connects its player before it is returned. Without a layer,
  // `drawRandomCheck` has the trusted world draw the replay's random check
  // as a recorded battle does (RandomCheckDrawTransport).
  static std::unique_ptr<AsyncBattle> Build(Shared::Battle::Trusted::IP2PSynchronizer* p2pSynchronizer,
                                            std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript,
                                            PlayerRole role, const Common::BattleData& battleData,
                                            IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder,
                                            const Common::PlayerDataSet* selectedHeroes,
                                            Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
                                            Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker,
                                            Telemetry::Telemetries::TelemetryBattle* telemetryBattle,
                                            IFrameStatsProvider* frameStatsProvider,
                                            std::optional<int32_t> seed = std::nullopt,
                                            const Shared::IDateTimeProvider* dateTimeProvider = nullptr,
                                            const TrustedSideLayer& trustedSideLayer = nullptr,
                                            bool drawRandomCheck = false);

  AsyncBattle(Shared::Battle::Trusted::IP2PSynchronizer* p2pSynchronizer, std::unique_ptr<VoidTransport> transport,
              std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript, PlayerRole role,
              const Common::BattleData& battleData, IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder,
              const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
              Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker,
              std::unique_ptr<Common::SubtractiveRandom> random, const Shared::IDateTimeProvider& dateTimeProvider,
              Telemetry::Telemetries::TelemetryBattle* telemetryBattle, IFrameStatsProvider* frameStatsProvider,
              std::unique_ptr<Common::ITrustedSideTransport> trustedSide = nullptr,
              Client::Battle::Untrusted::IUntrustedSideTransport* clientSide = nullptr,
              const Shared::IDateTimeProvider* clientClock = nullptr);
  ~AsyncBattle() override;
  AsyncBattle(const AsyncBattle&) = delete;
  AsyncBattle& operator=(const AsyncBattle&) = delete;

  void Tick(DeltaTime deltaTime) override { SharedLogic::Tick(deltaTime); }
  void OnTick(DeltaTime deltaTime) override;
  void VisualTick(DeltaTime dTime) override;
  PlayerRole UserRole() const override { return mUserRole; }
  Shared::Time Time() const override { return SharedLogic::Time(); }
  Shared::Time GameTime() const override { return SharedLogic::GameTime(); }
  Common::IStatisticsSummary* StatisticsSummary() const override { return SharedLogic::StatisticsSummary(); }
  bool IsFinished() const override { return SharedLogic::IsFinished(); }
  void PushCheat(const std::string& cmd) override { mUntrustedWorld->PushCheat(cmd); }
  void SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) override {
    mSharedData->SetDashboard(std::move(dashboard));
  }
  void Destroy() override;

  // The player's hero keeps its bot until the player takes it: the client
  // world then sends these cheat lines (strategies unlocked, the caster's
  // own bot off), so that the hand-over is one of the battle's commands
  // and its replay plays it back. Once `AllowHandOver` is called the
  // trusted world takes these two words, also where cheats are off, from
  // the player about its own units only; the PvE nest calls it (live,
  // recorded and played back) and a relay battle's own peer battle, never
  // the arena.
  static constexpr const char* HAND_OVER_CHEATS[] = {"/cmd change_hero_strategy_lock false", "/cmd autopilot false"};
  void AllowHandOver();

  Shared::Battle::Trusted::TrustedLogic& TrustedWorld() const { return *mTrustedLogic; }
  UntrustedLogic& ClientWorld() const { return *mUntrustedWorld; }
  VoidTransport& Transport() const { return *mTransport; }
  // What the trusted world sends through: the layer, else the void transport.
  Common::ITrustedSideTransport& TrustedSide() const {
    return mTrustedSide != nullptr ? *mTrustedSide : static_cast<Common::ITrustedSideTransport&>(*mTransport);
  }
  Common::SharedData& Shared() const { return *mSharedData; }

 private:
  std::unique_ptr<VoidTransport> mTransport;
  std::unique_ptr<Common::ITrustedSideTransport> mTrustedSide;
  std::unique_ptr<Common::SubtractiveRandom> mRandom;
  std::unique_ptr<Client::Battle::Untrusted::UntrustedLogicConstructionData> mUntrustedData;
  std::unique_ptr<Shared::Battle::Trusted::FactoryMap> mFactoryMap;
  std::unique_ptr<Common::IMovement> mMovement;
  std::unique_ptr<Common::SharedData> mOwnedSharedData;
  std::unique_ptr<Shared::Battle::Trusted::IAIResourcesHandler> mAiResources;
  PlayerRole mUserRole;
  std::unique_ptr<Shared::Battle::Trusted::TrustedLogic> mTrustedLogic;
  std::unique_ptr<UntrustedLogic> mUntrustedWorld;
  std::unique_ptr<Common::BattleTrustedWrapper> mTrustedWrapper;
  std::unique_ptr<Common::IBattleLogic> mBattleLogic;
  Telemetry::Telemetries::TelemetryBattle* mTelemetryBattle;
  IFrameStatsProvider* mFrameStatsProvider;
  VoidTransport::ReceiveEvent::Subscription mReceiveSubscription = 0;
  // A relay battle's own peer battle (a synchronizer given).
  bool mPeerBattle;
  bool mDestroyed = false;
};

}  // namespace Mixed
