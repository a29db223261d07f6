#pragma once

// The client's host of one battle: the state of its transport, the events
// the battle state machine listens to, and the fixed per-frame order of
// service, logic tick and visual tick. A concrete nest fills in loading,
// starting, servicing its transport and the two ticks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/debug/IDashboard.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "core/Event.h"
#include "core/time/Time.h"
#include "net/transport/StopReason.h"
#include "serializer/telemetry/TelemetryData.h"

namespace Shared::Battle::Common {
class IMapData;
class Descriptions;
class MissionInfo;
class PlayerDataSet;
}  // namespace Shared::Battle::Common
namespace Shared::CommonData::Yal {
class ItemsDescriptions;
}
namespace Shared::Battle::Trusted {
class LogicStuckException;
}
namespace Shared::Meta {
class BattleResult;
}
namespace Shared::Protocol {
class BattleDescription;
}
namespace BattleRelayServer::Protocol {
class BattleFailedMessage;
}

namespace Shared::Battle {

// What the client's battle screens run; they implement it.
class IClientBattle;

using TelemetryRecords = std::vector<std::unique_ptr<Telemetry::TelemetryData>>;

// The listener types of the nest's events.
using PreparedForBattleEvent =
    Event<const Common::BattleTopology& /*topology*/, Common::PlayerRole /*clientRole*/,
          const Common::MissionInfo& /*missionInfo*/, const Common::IMapData& /*mapData*/,
          const Common::Descriptions& /*descriptions*/, const Common::PlayerDataSet& /*playerHeroSet*/,
          const CommonData::Yal::ItemsDescriptions& /*itemsDescriptions*/>;
using LoadingProgressRefreshedEvent = Event<Common::PlayerRole, int32_t>;
using BattleStartedEvent = Event<IClientBattle*>;
using BattleFinishedEvent = Event<const Meta::BattleResult&>;
using BattleFailedEvent = Event<const BattleRelayServer::Protocol::BattleFailedMessage&>;
using DisconnectedEvent = Event<const std::string& /*text*/, const Transport::StopReasonPtr& /*reason*/>;
using LogicHungEvent = Event<const Trusted::LogicStuckException&>;

// What the battle state machine sees of a nest. Subscriptions may be made
// from any thread; everything else runs on the thread that ticks the nest.
class IBattleNest {
 public:
  virtual ~IBattleNest();

  virtual PreparedForBattleEvent::Subscription SubscribePreparedForBattle(PreparedForBattleEvent::Handler handler) = 0;
  virtual bool UnsubscribePreparedForBattle(PreparedForBattleEvent::Subscription subscription) = 0;
  virtual BattleStartedEvent::Subscription SubscribeBattleStarted(BattleStartedEvent::Handler handler) = 0;
  virtual bool UnsubscribeBattleStarted(BattleStartedEvent::Subscription subscription) = 0;
  virtual BattleFinishedEvent::Subscription SubscribeBattleFinished(BattleFinishedEvent::Handler handler) = 0;
  virtual bool UnsubscribeBattleFinished(BattleFinishedEvent::Subscription subscription) = 0;
  virtual BattleFailedEvent::Subscription SubscribeBattleFailed(BattleFailedEvent::Handler handler) = 0;
  virtual bool UnsubscribeBattleFailed(BattleFailedEvent::Subscription subscription) = 0;
  virtual DisconnectedEvent::Subscription SubscribeDisconnected(DisconnectedEvent::Handler handler) = 0;
  virtual bool UnsubscribeDisconnected(DisconnectedEvent::Subscription subscription) = 0;
  virtual LogicHungEvent::Subscription SubscribeLogicHung(LogicHungEvent::Handler handler) = 0;
  virtual bool UnsubscribeLogicHung(LogicHungEvent::Subscription subscription) = 0;

  // Null until the battle's set-up data arrived.
  virtual const Protocol::BattleDescription* Description() const = 0;
  // False with a text in `error` when the nest cannot start.
  virtual bool Start(std::string& error) = 0;
  virtual void SetDashboard(Common::IDashboard* dashboard) = 0;
  virtual void WarmUpLogic() = 0;
  virtual void ReadyForBattle() = 0;
  virtual void Tick(DeltaTime deltaTime) = 0;
  virtual TelemetryRecords CollectTelemetry() = 0;
  virtual void Destroy() = 0;
};

class BattleNest : public IBattleNest {
 public:
  enum class TransportState : int32_t {
    Constructed = 0,
    Connecting = 1,
    Connected = 2,
    BeforeBattle = 3,
    InBattle = 4,
    AfterBattle = 5,
    Disconnected = 6,
  };

  // A bit set.
  enum class ServiceType : int32_t {
    Send = 1,
    Receive = 2,
    SendReceive = 3,
  };

  BattleNest() = default;
  ~BattleNest() override;
  BattleNest(const BattleNest&) = delete;
  BattleNest& operator=(const BattleNest&) = delete;

  TransportState State() const { return mState; }
  // Forward only: a step back is reported and still stored.
  void SetState(TransportState value);

  PreparedForBattleEvent PreparedForBattle;
  LoadingProgressRefreshedEvent LoadingProgressRefreshed;
  BattleStartedEvent BattleStarted;
  BattleFinishedEvent BattleFinished;
  BattleFailedEvent BattleFailed;
  DisconnectedEvent Disconnected;
  LogicHungEvent LogicHung;

  PreparedForBattleEvent::Subscription SubscribePreparedForBattle(PreparedForBattleEvent::Handler handler) override;
  bool UnsubscribePreparedForBattle(PreparedForBattleEvent::Subscription subscription) override;
  BattleStartedEvent::Subscription SubscribeBattleStarted(BattleStartedEvent::Handler handler) override;
  bool UnsubscribeBattleStarted(BattleStartedEvent::Subscription subscription) override;
  BattleFinishedEvent::Subscription SubscribeBattleFinished(BattleFinishedEvent::Handler handler) override;
  bool UnsubscribeBattleFinished(BattleFinishedEvent::Subscription subscription) override;
  BattleFailedEvent::Subscription SubscribeBattleFailed(BattleFailedEvent::Handler handler) override;
  bool UnsubscribeBattleFailed(BattleFailedEvent::Subscription subscription) override;
  DisconnectedEvent::Subscription SubscribeDisconnected(DisconnectedEvent::Handler handler) override;
  bool UnsubscribeDisconnected(DisconnectedEvent::Subscription subscription) override;
  LogicHungEvent::Subscription SubscribeLogicHung(LogicHungEvent::Handler handler) override;
  bool UnsubscribeLogicHung(LogicHungEvent::Subscription subscription) override;

  // Outside InBattle only the transport is serviced; in battle: receive,
  // logic, visual (unless the logic ended the battle), send.
  void Tick(DeltaTime deltaTime) override;
  void Destroy() override;

  virtual int32_t GetLoadingProgress(Common::PlayerRole role) = 0;
  virtual void UpdateLoadingProgress(int32_t progress) = 0;
  virtual void Service(ServiceType type) = 0;
  virtual void LogicTick(DeltaTime dTime) = 0;
  virtual void VisualTick(DeltaTime dTime) = 0;
  virtual void OnDestroy() = 0;

 protected:
  // The logic tick in battle; a stuck logic goes to LogicHung (dropped
  // without listeners), any other exception to the caller.
  void BattleLogicTick(DeltaTime dTime);
  void BattleVisualTick(DeltaTime dTime);

  // Each raises its event when it has listeners.
  void OnPreparedForBattle(const Common::BattleTopology& topology, Common::PlayerRole clientRole,
                           const Common::MissionInfo& missionInfo, const Common::IMapData& mapData,
                           const Common::Descriptions& descriptions, const Common::PlayerDataSet& playerHeroSet,
                           const CommonData::Yal::ItemsDescriptions& itemsDescriptions);
  void OnLoadingProgressRefreshed(Common::PlayerRole role, int32_t progress);
  void OnBattleStarted(IClientBattle* battle);
  void OnBattleFinished(const Meta::BattleResult& result);
  void OnDisconnected(const std::string& text, const Transport::StopReasonPtr& reason);

 private:
  TransportState mState = TransportState::Constructed;
};

// What a nest hands its battle in place of the view's dashboard, which the
// view keeps: every call goes to the view's.
class ForwardingDashboard final : public Common::IDashboard {
 public:
  explicit ForwardingDashboard(Common::IDashboard& target) : mTarget(target) {}
  bool IsActive() const override { return mTarget.IsActive(); }
  void Clear() override { mTarget.Clear(); }
  void SetParam(std::string_view name, int value) override { mTarget.SetParam(name, value); }
  void IncParam(std::string_view name, int delta) override { mTarget.IncParam(name, delta); }
  void AvgParam(std::string_view name, double value) override { mTarget.AvgParam(name, value); }
  void TrueAvgParam(std::string_view name, double value, double weight) override {
    mTarget.TrueAvgParam(name, value, weight);
  }
  void MinMaxParam(std::string_view name, int value) override { mTarget.MinMaxParam(name, value); }
  void MinMaxParam(std::string_view name, double value) override { mTarget.MinMaxParam(name, value); }
  void SetMaxParam(std::string_view name, int delta) override { mTarget.SetMaxParam(name, delta); }
  Common::EventHistoryCollector& Event(std::string_view name) override { return mTarget.Event(name); }

 private:
  Common::IDashboard& mTarget;
};

std::string_view ToString(BattleNest::TransportState state);
std::string_view ToString(BattleNest::ServiceType type);

}  // namespace Shared::Battle
