#pragma once

// The battle nest of a relay battle: the player's peer protocol towards the
// relay joined to the nest the battle state machine drives. The protocol and
// its transport chain run inside the nest's Tick on the machine's thread;
// the client battle the factory builds is ticked by the protocol and stepped
// visually after it. The machine hears one end: BattleFinished, BattleFailed
// or Disconnected, never a disconnect after a finish. A destroyed nest finishes its graceful stop on a thread
// pool, and its destructor waits for that stop (at most the stop's second).

#include <cstdint>
#include <memory>
#include <string>

#include "client/battle/peer/P2PBattlePeerProtocol.h"
#include "client/battle/relay/P2PClientBattles.h"
#include "client/battle/session/BattleNest.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/logic/PeriodicLogicThreadPoolDriver.h"
#include "net/transport/Abstractions.h"

namespace Shared::Battle::Common {
class PlayerDataSet;
}

namespace Shared::Battle::Peer {

class P2PBattlePeerOnClientProtocol final : public P2PBattlePeerProtocol, public IBattleNest {
 public:
  // Ticks the nest's manual driver from a thread-pool driver until the
  // protocol's graceful stop has ended it.
  class DriverWrapper final : public IPeriodicLogic {
   public:
    explicit DriverWrapper(std::unique_ptr<PeriodicLogicManualDriver> driver) : mDriver(std::move(driver)) {}
    bool LogicStarted(ILogicDriverCtl* driver) override;
    void LogicTick() override;
    void LogicStopped() override;

   private:
    std::unique_ptr<PeriodicLogicManualDriver> mDriver;
    ILogicDriverCtl* mControl = nullptr;
  };

  static constexpr DeltaTime BackgroundStopPeriod = DeltaTime(50);

  // The factory, the listener, the resources, the clock, the logger and the
  // pool are the caller's and outlive the nest.
  P2PBattlePeerOnClientProtocol(TransportLogic transportLogic, const IDateTimeProvider& clock, std::string secretKey,
                                IP2PBattleResourcesProvider& resources, IP2PClientBattleFactory& battleFactory,
                                Client::Battle::IBattleEventListener& battleEventListener, ILogger& logger,
                                Buffer::IMemoryBufferPool& pool);
  ~P2PBattlePeerOnClientProtocol() override;

  PreparedForBattleEvent::Subscription SubscribePreparedForBattle(PreparedForBattleEvent::Handler handler) override {
    return PreparedForBattle.Add(std::move(handler));
  }
  bool UnsubscribePreparedForBattle(PreparedForBattleEvent::Subscription subscription) override {
    return PreparedForBattle.Remove(subscription);
  }
  BattleStartedEvent::Subscription SubscribeBattleStarted(BattleStartedEvent::Handler handler) override {
    return BattleStarted.Add(std::move(handler));
  }
  bool UnsubscribeBattleStarted(BattleStartedEvent::Subscription subscription) override {
    return BattleStarted.Remove(subscription);
  }
  BattleFinishedEvent::Subscription SubscribeBattleFinished(BattleFinishedEvent::Handler handler) override {
    return BattleFinished.Add(std::move(handler));
  }
  bool UnsubscribeBattleFinished(BattleFinishedEvent::Subscription subscription) override {
    return BattleFinished.Remove(subscription);
  }
  BattleFailedEvent::Subscription SubscribeBattleFailed(BattleFailedEvent::Handler handler) override {
    return BattleFailed.Add(std::move(handler));
  }
  bool UnsubscribeBattleFailed(BattleFailedEvent::Subscription subscription) override {
    return BattleFailed.Remove(subscription);
  }
  DisconnectedEvent::Subscription SubscribeDisconnected(DisconnectedEvent::Handler handler) override {
    return Disconnected.Add(std::move(handler));
  }
  bool UnsubscribeDisconnected(DisconnectedEvent::Subscription subscription) override {
    return Disconnected.Remove(subscription);
  }
  // Never raised by this nest.
  LogicHungEvent::Subscription SubscribeLogicHung(LogicHungEvent::Handler handler) override {
    return LogicHung.Add(std::move(handler));
  }
  bool UnsubscribeLogicHung(LogicHungEvent::Subscription subscription) override {
    return LogicHung.Remove(subscription);
  }

  const Protocol::BattleDescription* Description() const override { return BattleDesc(); }
  bool Start(std::string& error) override;
  void SetDashboard(Common::IDashboard* dashboard) override;
  void WarmUpLogic() override;
  void ReadyForBattle() override { FinishPreparingForBattle(); }
  // One step of the protocol and its transports for a frame of `deltaTime`.
  void Tick(DeltaTime deltaTime) override;
  TelemetryRecords CollectTelemetry() override { return {}; }
  void Destroy() override;

  // Null before the battle was built and after Destroy.
  IP2PClientBattle* ClientBattle() const { return mBattle; }
  bool IsDestroyed() const { return mDestroyed; }
  // Battle time of the next network figures on the dashboard.
  Shared::Time NextSendTime() const { return mNextSendTime; }

  PreparedForBattleEvent PreparedForBattle;
  BattleStartedEvent BattleStarted;
  BattleFinishedEvent BattleFinished;
  BattleFailedEvent BattleFailed;
  DisconnectedEvent Disconnected;
  LogicHungEvent LogicHung;

 protected:
  void BeginPreparingToBattle() override;
  void BeginBattle() override;
  void EndBattle(std::unique_ptr<Meta::BattleResult> result) override;
  void FailBattle(const BattleRelayServer::Protocol::BattleFailedMessage& msg) override;
  std::unique_ptr<IP2PBattle> ConstructBattle() override;
  DeltaTime CurrentTickLength() override { return mCurTickDTime; }
  void OnTick(DateTime now) override;
  void OnProtocolStopped(const NewProtocol::StopReasonPtr& reason) override;

 private:
  void UpdateNetworkFigures();
  void ForgetBattle();

  Client::Battle::IBattleEventListener& mBattleEventListener;
  IP2PClientBattleFactory& mBattleFactory;
  // Cleared by Destroy: a stop after it raises no Disconnected.
  std::unique_ptr<PeriodicLogicManualDriver> mDriver;
  std::unique_ptr<PeriodicLogicThreadPoolDriver> mBackgroundStop;
  std::unique_ptr<DriverWrapper> mBackgroundLogic;
  ::Transport::Abstractions::IPingCollector* mPingCollector = nullptr;
  ::Transport::Abstractions::ITrafficCollector* mTrafficCollector = nullptr;
  // Owned by the protocol (its Battle()).
  IP2PClientBattle* mBattle = nullptr;
  Common::IDashboard* mDashboard = nullptr;
  Shared::Time mNextSendTime = Shared::Time::Zero() + DeltaTime(1000);
  DeltaTime mCurTickDTime = DeltaTime::Zero();
  bool mDestroyed = false;
  // BattleFinished or BattleFailed was raised: the protocol's stop after
  // it raises no Disconnected.
  bool mEndReported = false;
  bool mTcpSendPaused = false;
  // What the prepared event shows for a battle without players' data or
  // meta items.
  std::unique_ptr<Common::PlayerDataSet> mNoPlayers;
  std::unique_ptr<CommonData::Yal::ItemsDescriptions> mNoItems;
};

}  // namespace Shared::Battle::Peer
