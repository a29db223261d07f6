/*
 * Runs one battle's per-frame order and passes its happenings to listeners. Tick asks the state
 * and calls the service, logic and visual steps that a derived nest supplies, while the On...
 * helpers let that nest raise the matching events. The one piece of state kept here is the
 * transport state; SetState changes it, and every battle step checks it again because the step
 * before may have ended the battle. Subscribing and unsubscribing go straight to the event
 * members, so handlers run inside whichever call raises the event.
 */
#include "client/battle/session/BattleNest.h"

#include "battle/trusted/world/LogicInfoCollector.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle {

IBattleNest::~IBattleNest() = default;
BattleNest::~BattleNest() = default;

// The switch names every enumerator and has no default, so a number cast to the type from outside
// the enum falls through to "Unknown".
std::string_view ToString(BattleNest::TransportState state) {
  switch (state) {
    case BattleNest::TransportState::Constructed: return "Constructed";
    case BattleNest::TransportState::Connecting: return "Connecting";
    case BattleNest::TransportState::Connected: return "Connected";
    case BattleNest::TransportState::BeforeBattle: return "BeforeBattle";
    case BattleNest::TransportState::InBattle: return "InBattle";
    case BattleNest::TransportState::AfterBattle: return "AfterBattle";
    case BattleNest::TransportState::Disconnected: return "Disconnected";
  }
  return "Unknown";
}

std::string_view ToString(BattleNest::ServiceType type) {
  switch (type) {
    case BattleNest::ServiceType::Send: return "Send";
    case BattleNest::ServiceType::Receive: return "Receive";
    case BattleNest::ServiceType::SendReceive: return "SendReceive";
  }
  return "Unknown";
}

void BattleNest::SetState(TransportState value) {
  // Setting the present state again is silent: no check, no log line.
  if (value == mState) return;
  // Equal states never get here, so this reports true steps back only, such as InBattle (4) to
  // Connected (2). It must come before the assignment, since both messages print the old state.
  DBG::Diagnostics::Assert(value >= mState, "BattleNetwork: state moves back from {0} to {1}", mState, value);
  Log::d("BattleNetwork: Change state {0} -> {1}", mState, value);
  mState = value;
}

// The returned subscription is the only key for taking the handler off again, so a caller that
// goes away before the nest has to keep it.
PreparedForBattleEvent::Subscription BattleNest::SubscribePreparedForBattle(PreparedForBattleEvent::Handler handler) {
  return PreparedForBattle.Add(std::move(handler));
}
bool BattleNest::UnsubscribePreparedForBattle(PreparedForBattleEvent::Subscription subscription) {
  return PreparedForBattle.Remove(subscription);
}
BattleStartedEvent::Subscription BattleNest::SubscribeBattleStarted(BattleStartedEvent::Handler handler) {
  return BattleStarted.Add(std::move(handler));
}
bool BattleNest::UnsubscribeBattleStarted(BattleStartedEvent::Subscription subscription) {
  return BattleStarted.Remove(subscription);
}
BattleFinishedEvent::Subscription BattleNest::SubscribeBattleFinished(BattleFinishedEvent::Handler handler) {
  return BattleFinished.Add(std::move(handler));
}
bool BattleNest::UnsubscribeBattleFinished(BattleFinishedEvent::Subscription subscription) {
  return BattleFinished.Remove(subscription);
}
BattleFailedEvent::Subscription BattleNest::SubscribeBattleFailed(BattleFailedEvent::Handler handler) {
  return BattleFailed.Add(std::move(handler));
}
bool BattleNest::UnsubscribeBattleFailed(BattleFailedEvent::Subscription subscription) {
  return BattleFailed.Remove(subscription);
}
DisconnectedEvent::Subscription BattleNest::SubscribeDisconnected(DisconnectedEvent::Handler handler) {
  return Disconnected.Add(std::move(handler));
}
bool BattleNest::UnsubscribeDisconnected(DisconnectedEvent::Subscription subscription) {
  return Disconnected.Remove(subscription);
}
LogicHungEvent::Subscription BattleNest::SubscribeLogicHung(LogicHungEvent::Handler handler) {
  return LogicHung.Add(std::move(handler));
}
bool BattleNest::UnsubscribeLogicHung(LogicHungEvent::Subscription subscription) {
  return LogicHung.Remove(subscription);
}

// The state is read afresh between steps. If receiving moves the nest from InBattle to
// AfterBattle, BattleLogicTick returns at once and the visual tick is skipped, yet the send still
// runs in that frame.
void BattleNest::Tick(DeltaTime deltaTime) {
  if (mState != TransportState::InBattle) {
    Service(ServiceType::SendReceive);
    return;
  }
  Service(ServiceType::Receive);
  BattleLogicTick(deltaTime);
  // The logic tick may have ended the battle: no visual tick then, but what
  // it queued is still sent.
  if (mState == TransportState::InBattle) VisualTick(deltaTime);
  Service(ServiceType::Send);
}

void BattleNest::Destroy() { OnDestroy(); }

void BattleNest::BattleLogicTick(DeltaTime dTime) {
  // Needed although Tick has checked already: the receive step in between can change the state.
  if (mState != TransportState::InBattle) return;
  try {
    LogicTick(dTime);
  } catch (const Trusted::LogicStuckException& stuck) {
    // The state stays as it was, so unless a listener ends the battle the next frame runs the
    // logic again.
    if (!LogicHung.Empty()) LogicHung.Invoke(stuck);
  }
}

// The guarded form for derived nests; Tick makes the same check itself and calls VisualTick
// directly.
void BattleNest::BattleVisualTick(DeltaTime dTime) {
  if (mState != TransportState::InBattle) return;
  VisualTick(dTime);
}

void BattleNest::OnPreparedForBattle(const Common::BattleTopology& topology, Common::PlayerRole clientRole,
                                     const Common::MissionInfo& missionInfo, const Common::IMapData& mapData,
                                     const Common::Descriptions& descriptions,
                                     const Common::PlayerDataSet& playerHeroSet,
                                     const CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  if (!PreparedForBattle.Empty()) {
    // Listeners get references to the caller's objects, so one that stores their addresses depends
    // on the caller to keep them alive.
    PreparedForBattle.Invoke(topology, clientRole, missionInfo, mapData, descriptions, playerHeroSet,
                             itemsDescriptions);
  }
}

void BattleNest::OnLoadingProgressRefreshed(Common::PlayerRole role, int32_t progress) {
  if (!LoadingProgressRefreshed.Empty()) LoadingProgressRefreshed.Invoke(role, progress);
}

void BattleNest::OnBattleStarted(IClientBattle* battle) {
  if (!BattleStarted.Empty()) BattleStarted.Invoke(battle);
}

void BattleNest::OnBattleFinished(const Meta::BattleResult& result) {
  if (!BattleFinished.Empty()) BattleFinished.Invoke(result);
}

void BattleNest::OnDisconnected(const std::string& text, const Transport::StopReasonPtr& reason) {
  if (!Disconnected.Empty()) Disconnected.Invoke(text, reason);
}

}  // namespace Shared::Battle
