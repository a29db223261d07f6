/*
 * Joins the relay protocol to the events and calls of a battle nest. Each frame's Tick runs the
 * manual driver, which leads to OnTick: first the protocol's step, then the visual step and the
 * dashboard figures. The protocol calls back to prepare, build, begin and end the battle, and
 * these hooks raise the nest's events. Raw pointers to the battle and the transport's collectors
 * are only borrowed and are dropped together. Two pieces of state decide whether a stop is told as
 * a disconnect: the presence of the driver and the flag of an already reported end.
 */
#include "client/battle/relay/P2PBattlePeerOnClientProtocol.h"

#include <utility>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "client/battle/session/WarmUp.h"
#include "log/ILogger.h"
#include "log/setup/RegisterLogger.h"
#include "meta/database/ItemsDescriptions.h"
#include "net/protocol/RelayModels.h"

namespace Shared::Battle::Peer {

// --- DriverWrapper ---------------------------------------------------------------------------

bool P2PBattlePeerOnClientProtocol::DriverWrapper::LogicStarted(ILogicDriverCtl* driver) {
  // Kept so that LogicTick can end the pool driver from inside.
  mControl = driver;
  return mDriver->IsStarted();
}

void P2PBattlePeerOnClientProtocol::DriverWrapper::LogicTick() {
  // A false Tick means the wrapped driver has finished, so the pool driver is stopped too instead
  // of ticking on.
  if (!mDriver->Tick() && mControl != nullptr) mControl->Stop();
}

void P2PBattlePeerOnClientProtocol::DriverWrapper::LogicStopped() { mDriver->StopAndTick(); }

// --- The nest ----------------------------------------------------------------------------------

P2PBattlePeerOnClientProtocol::P2PBattlePeerOnClientProtocol(TransportLogic transportLogic,
                                                             const IDateTimeProvider& clock, std::string secretKey,
                                                             IP2PBattleResourcesProvider& resources,
                                                             IP2PClientBattleFactory& battleFactory,
                                                             Client::Battle::IBattleEventListener& battleEventListener,
                                                             ILogger& logger, Buffer::IMemoryBufferPool& pool)
    : P2PBattlePeerProtocol(std::move(transportLogic), clock, std::move(secretKey), resources, logger, pool),
      mBattleEventListener(battleEventListener),
      mBattleFactory(battleFactory),
      mDriver(std::make_unique<PeriodicLogicManualDriver>(DeltaTime::Zero())) {}

P2PBattlePeerOnClientProtocol::~P2PBattlePeerOnClientProtocol() {
  // The background stop ends here at the latest: its driver runs the last
  // tick of the protocol before it goes.
  mBackgroundStop.reset();
  // Goes after the pool driver, which was started with a raw pointer to it.
  mBackgroundLogic.reset();
  // Never destroyed: stopped now, and nobody is told any more.
  std::unique_ptr<PeriodicLogicManualDriver> driver = std::move(mDriver);
  // Moving the driver out left mDriver null, which is what keeps OnProtocolStopped from raising
  // Disconnected during this last tick.
  if (driver != nullptr && driver->IsStarted()) {
    try {
      driver->StopAndTick();
    } catch (...) {
      // A destructor does not throw; the transport goes with the base.
    }
  }
  ForgetBattle();
  // Still set only when no protocol stop has lifted the pause; the log must not stay paused after
  // the nest is gone.
  if (mTcpSendPaused) Client::Battle::RegisterLogger::PauseTcpSend(false);
}

bool P2PBattlePeerOnClientProtocol::Start(std::string& error) {
  error = "";
  if (mDriver == nullptr) {
    error = "the relay battle nest was destroyed";
    return false;
  }
  return mDriver->Start(&RunLogic(), nullptr);
}

void P2PBattlePeerOnClientProtocol::SetDashboard(Common::IDashboard* dashboard) {
  // Remembered even without a battle: ConstructBattle hands it on later. The battle owns the
  // dashboard it is given, so it gets a forwarding wrapper and the caller's own object stays the
  // caller's.
  mDashboard = dashboard;
  if (mBattle == nullptr) return;
  mBattle->SetClientDashboard(dashboard != nullptr ? std::make_unique<ForwardingDashboard>(*dashboard) : nullptr);
}

void P2PBattlePeerOnClientProtocol::WarmUpLogic() { Mixed::WarmUp::WarmUpLogic(); }

void P2PBattlePeerOnClientProtocol::Tick(DeltaTime deltaTime) {
  // Set before the driver runs, because OnTick reads it back through CurrentTickLength within the
  // same call.
  mCurTickDTime = deltaTime;
  if (mDriver != nullptr) mDriver->Tick();
}

// Clears borrowed pointers only and frees nothing.
void P2PBattlePeerOnClientProtocol::ForgetBattle() {
  mBattle = nullptr;
  mPingCollector = nullptr;
  mTrafficCollector = nullptr;
}

// Works once; later calls return at the flag. The driver is taken out before the battle is
// destroyed, so a stop that completes afterwards finds mDriver null and stays silent. A driver
// that was never started, or has already ended, needs no background stop.
void P2PBattlePeerOnClientProtocol::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  ExternalStop();
  std::unique_ptr<PeriodicLogicManualDriver> driver = std::move(mDriver);
  DestroyBattle();
  ForgetBattle();
  mDashboard = nullptr;
  if (driver == nullptr || !driver->IsStarted()) return;
  // The graceful stop completes in the background.
  mBackgroundLogic = std::make_unique<DriverWrapper>(std::move(driver));
  mBackgroundStop = std::make_unique<PeriodicLogicThreadPoolDriver>(BackgroundStopPeriod);
  mBackgroundStop->Start(mBackgroundLogic.get(), nullptr);
}

void P2PBattlePeerOnClientProtocol::BeginPreparingToBattle() {
  // With no subscriber nobody would answer with ReadyForBattle, so the preparation is finished
  // right here.
  if (PreparedForBattle.Empty()) {
    Logger().e("IBattleNest.PreparedForBattle is not set!");
    FinishPreparingForBattle();
    return;
  }
  const Protocol::BattleDescription& desc = *BattleDesc();
  const Common::PlayerDataSet* players = desc.PlayersData();
  // Handlers receive references, so an absent set is replaced by an empty one, made once and kept
  // by the nest.
  if (players == nullptr) {
    if (mNoPlayers == nullptr) mNoPlayers = std::make_unique<Common::PlayerDataSet>();
    players = mNoPlayers.get();
  }
  const CommonData::Yal::ItemsDescriptions* items = ItemsDescriptions();
  if (items == nullptr) {
    if (mNoItems == nullptr) mNoItems = std::make_unique<CommonData::Yal::ItemsDescriptions>();
    items = mNoItems.get();
  }
  PreparedForBattle.Invoke(*desc.Topology(), desc.Role(), *MissionInfo(), *MapData(), *Descriptions(), *players,
                           *items);
  mBattleEventListener.OnPreparedForBattle(desc);
}

std::unique_ptr<IP2PBattle> P2PBattlePeerOnClientProtocol::ConstructBattle() {
  std::unique_ptr<Common::BattleData> data = CreateBattleData();
  if (data == nullptr || BattleDesc() == nullptr || MissionInfo() == nullptr) return nullptr;
  std::unique_ptr<IP2PClientBattle> battle;
  try {
    // The nest passes itself as the transport for the battle's outgoing frames. A throwing factory
    // ends as a null battle, not as an exception through the protocol.
    battle = mBattleFactory.Construct(*BattleDesc(), std::move(data), *MissionInfo(), *this);
  } catch (const std::exception& e) {
    Logger().e("The relay battle could not be built: {0}", e.what());
    return nullptr;
  }
  // Ownership goes to the caller with the return; only this raw pointer stays, until ForgetBattle.
  mBattle = battle.get();
  if (mBattle != nullptr && mDashboard != nullptr) {
    mBattle->SetClientDashboard(std::make_unique<ForwardingDashboard>(*mDashboard));
  }
  return battle;
}

void P2PBattlePeerOnClientProtocol::BeginBattle() {
  // Log sending over TCP rests while the battle runs; the flag records that a stop or the
  // destructor has to resume it.
  Client::Battle::RegisterLogger::PauseTcpSend(true);
  mTcpSendPaused = true;
  mPingCollector = TryGetTransportControl<::Transport::Abstractions::IPingCollector>();
  mTrafficCollector = TryGetTransportControl<::Transport::Abstractions::ITrafficCollector>();
  if (mBattle != nullptr && !BattleStarted.Empty()) BattleStarted.Invoke(&mBattle->ClientBattle());
}

void P2PBattlePeerOnClientProtocol::OnTick(DateTime now) {
  P2PBattlePeerProtocol::OnTick(now);
  // Checked after the base tick, since that tick may itself have changed the state.
  if (CurrentState() != ProtocolState::InBattle || mBattle == nullptr) return;
  mBattle->ClientBattle().VisualTick(CurrentTickLength());
  UpdateNetworkFigures();
}

void P2PBattlePeerOnClientProtocol::UpdateNetworkFigures() {
  // Once per second of battle time; after a stall one second per frame.
  if (mBattle->ClientBattle().Time() <= mNextSendTime) return;
  // Moves one second at a time, and before the dashboard check, so a dashboard set late meets no
  // backlog. With the battle at 5000 and this at 2000, three calls bring it to 5000, where the
  // test above returns.
  mNextSendTime = mNextSendTime + DeltaTime(1000);
  if (mDashboard == nullptr) return;
  if (mPingCollector != nullptr) {
    int32_t minPing = 0;
    int32_t maxPing = 0;
    int32_t avgPing = 0;
    if (mPingCollector->GetPing(minPing, maxPing, avgPing)) {
      mDashboard->SetParam("minPing", minPing);
      mDashboard->SetParam("maxPing", maxPing);
      mDashboard->SetParam("avgPing", avgPing);
    }
  }
  if (mTrafficCollector != nullptr) {
    mDashboard->SetParam("InSpeed", mTrafficCollector->InSpeed());
    mDashboard->SetParam("OutSpeed", mTrafficCollector->OutSpeed());
    mDashboard->SetParam("InPacketsSpeed", mTrafficCollector->InPacketsSpeed());
    mDashboard->SetParam("OutPacketsSpeed", mTrafficCollector->OutPacketsSpeed());
  }
}

void P2PBattlePeerOnClientProtocol::EndBattle(std::unique_ptr<Meta::BattleResult> result) {
  // Set before the handlers run and even without any, so a stop they trigger is already known to
  // follow an end.
  mEndReported = true;
  if (BattleFinished.Empty()) return;
  if (result == nullptr) {
    // A missing result still raises the event, with an empty one, so the end is heard.
    const Meta::BattleResult empty;
    BattleFinished.Invoke(empty);
    return;
  }
  BattleFinished.Invoke(*result);
}

void P2PBattlePeerOnClientProtocol::FailBattle(const BattleRelayServer::Protocol::BattleFailedMessage& msg) {
  mEndReported = true;
  if (!BattleFailed.Empty()) BattleFailed.Invoke(msg);
}

void P2PBattlePeerOnClientProtocol::OnProtocolStopped(const NewProtocol::StopReasonPtr& reason) {
  P2PBattlePeerProtocol::OnProtocolStopped(reason);
  // Clearing the flag leaves the destructor nothing to resume a second time.
  if (mTcpSendPaused) {
    mTcpSendPaused = false;
    Client::Battle::RegisterLogger::PauseTcpSend(false);
  }
  // The stop that follows a reported finish or failure is that end's own
  // (the relay closes a decided battle while its after-battle window is
  // up): the machine hears one end, not a disconnect after it.
  if (mDriver != nullptr && !mEndReported && !Disconnected.Empty()) Disconnected.Invoke(std::string(), reason);
}

}  // namespace Shared::Battle::Peer
