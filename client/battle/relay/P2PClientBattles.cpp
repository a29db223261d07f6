/*
 * Builds the player's own battle for relay play in two variants and carries frames between it and
 * the relay. Both keep their description, data and synchronizer in shared parts filled by one
 * helper. The in-process variant steps the world on the calling thread in fixed periods and passes
 * frames straight through. The server variant leaves the world to a logic thread, so frames cross
 * in queues: incoming ones are drained before a logic tick, outgoing ones are sent from Tick. A
 * queued frame carries a reference that must be handed on or released. Destroy ends the battle
 * before the synchronizer it was built on.
 */
#include "client/battle/relay/P2PClientBattles.h"

#include <chrono>
#include <utility>
#include <vector>

#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/world/BattleInput.h"
#include "core/Exceptions.h"
#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"

namespace Shared::Battle::Peer {

namespace Trusted = Shared::Battle::Trusted;
using Common::PlayerRole;

IP2PClientBattle::~IP2PClientBattle() = default;
IP2PClientBattleFactory::~IP2PClientBattleFactory() = default;

namespace {

// The machine's milliseconds wrapped to 32 bits: each peer seeds its own
// generators; what one peer draws reaches the others through its frames.
int32_t RelaySeedTickCount() {
  // The unsigned step keeps the low 32 bits: 4294967301 ms becomes 5. The seed may come out
  // negative.
  return int32_t(uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count()));
}

// The roles of the topology's player teams but `own`, in topology order.
std::vector<PlayerRole> OtherPlayerRoles(const Common::BattleTopology& topology, PlayerRole own) {
  std::vector<PlayerRole> roles;
  // This list is counted: it is released below once the roles are copied out.
  Common::RoleEnumerable* all = topology.AllPlayerRoles();
  for (int32_t i = 0; i < all->Count(); ++i) {
    const PlayerRole role = (*all)[i];
    if (role.IsValid() && role != own) roles.push_back(role);
  }
  all->Release();
  return roles;
}

Buffer::IMemoryBufferPool* PoolOf(const P2PClientBattleServices& services) {
  return services.Pool != nullptr ? services.Pool : Buffer::ConcurrentUsageMemoryBufferPool::Instance();
}

int32_t SeedOf(const P2PClientBattleServices& services) {
  // Tested for presence, not value, so a given seed of 0 is used as it is.
  return services.Seed.has_value() ? *services.Seed : RelaySeedTickCount();
}

// Takes the battle's description (with its topology), data and tracker
// over, and builds the client world's data (reading the player's input)
// and this role's synchronizer.
void Adopt(RelayDetail::P2PBattleParts& parts, std::unique_ptr<Protocol::BattleDescription> battleDesc,
           std::unique_ptr<Common::BattleData> battleData,
           std::unique_ptr<Trusted::BattleStatisticsTracker> statisticsTracker,
           const P2PClientBattleServices& services) {
  // Checked before anything is moved; the constructors go on to dereference the description and
  // its topology without asking again.
  if (battleDesc == nullptr || battleDesc->Topology() == nullptr || battleData == nullptr) {
    throw ArgumentNullException("a relay client battle needs its description with a topology and its data");
  }
  parts.mBattleDesc = std::move(battleDesc);
  parts.mBattleData = std::move(battleData);
  parts.mStatisticsTracker = std::move(statisticsTracker);
  parts.mClientData = services.SyncClientDataBuilder->Build();
  if (parts.mClientData != nullptr) parts.mClientData->PlayerInput = services.PlayerInput;
  // Kept beside the client data because HandOverOnInput polls it on each tick.
  parts.mPlayerInput = services.PlayerInput;
  // Shared, since the server variant's relay on the logic thread holds it as well.
  parts.mP2PSynchronizer = std::make_shared<Trusted::P2PSynchronizerInterpolated>(
      parts.mBattleDesc->Role(), PoolOf(services), DeltaTime(Trusted::P2PSynchronizerInterpolated::PlayerMaxBufferMs));
}

// A destructor's end of the battle: what fails is logged, never thrown.
template <class F>
void DestroyOrLog(F destroy) {
  try {
    destroy();
  } catch (const std::exception& e) {
    Log::e("The relay battle's end failed: {0}", e);
  }
}

Client::Battle::IBattleEventListener& CheckServices(const P2PClientBattleServices& services) {
  // Has to run before Adopt, which calls the builder. Returning the listener lets the in-process
  // variant check its services while it initializes its reference member.
  if (services.BattleEventListener == nullptr || services.PveListener == nullptr ||
      services.SyncClientDataBuilder == nullptr) {
    throw ArgumentNullException("a relay client battle needs its listeners and the client world's builder");
  }
  return *services.BattleEventListener;
}

// Whether a frame of `role` may reach this peer's synchronizer: another role
// of the battle. One of the own role or of no role would open a pipe that
// nobody feeds.
bool IsOtherRole(const Protocol::BattleDescription& desc, PlayerRole role) {
  return role != desc.Role() && desc.Topology()->GetRoleIndex(role) >= 0;
}

// Turns a lag counted in logic periods into time: 3 generations of a 50 ms period, for example,
// would be 150 ms.
DeltaTime LagOf(int32_t generations) { return DeltaTime(generations * P2PBattleAsync::LOGIC_PERIOD.MilliSeconds()); }

std::shared_ptr<Meta::BattleResult> ResultOf(const Protocol::BattleDescription& desc,
                                             Trusted::BattleStatisticsTracker& tracker, const IClientBattle& battle) {
  Common::IStatisticsSummary* summary = battle.StatisticsSummary();
  // Without a summary there is nothing to report, and callers get null.
  if (summary == nullptr) return nullptr;
  return std::shared_ptr<Meta::BattleResult>(
      tracker.PrepareBattleResult(desc, Common::BattleMode::SyncPVP, *summary, battle.GameTime().MilliSeconds()));
}

}  // namespace

namespace RelayDetail {

// Fires once per battle, on the first tick that sees any input; the flag stops the lines from
// being pushed again. Without an input object it never fires.
void HandOverOnInput(P2PBattleParts& parts, Shared::Battle::IClientBattle& battle) {
  if (parts.mHandedOver || parts.mPlayerInput == nullptr || !parts.mPlayerInput->AnyInput()) return;
  parts.mHandedOver = true;
  for (const char* line : Mixed::AsyncBattle::HAND_OVER_CHEATS) battle.PushCheat(line);
}

}  // namespace RelayDetail

// --- P2PBattleAsync ------------------------------------------------------------------------

P2PBattleAsync::P2PBattleAsync(std::unique_ptr<Protocol::BattleDescription> battleDesc,
                               std::unique_ptr<Common::BattleData> battleData,
                               std::unique_ptr<Trusted::BattleStatisticsTracker> statisticsTracker,
                               const P2PClientBattleServices& services, IP2PFromBattleTransport& fromBattleTransport)
    : mBattleEventListener(CheckServices(services)) {
  // Comes first: everything below reads the members it fills.
  Adopt(*this, std::move(battleDesc), std::move(battleData), std::move(statisticsTracker), services);
  const Common::BattleTopology& topology = *mBattleDesc->Topology();
  const PlayerRole role = mBattleDesc->Role();
  // A member because both the extension and the script are built on a reference to it.
  mPveTransportVoid = std::make_unique<Trusted::PVEExtTransportVoid>();
  mPveExtension = std::make_unique<Mixed::PVEExtension>(*services.PveListener, *mPveTransportVoid);
  std::unique_ptr<Trusted::BattleScript> script =
      Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(topology, *mPveTransportVoid);
  IP2PFromBattleTransport* out = &fromBattleTransport;
  // The frame leaves within the broadcast itself, on the same thread. The transport is captured by
  // address, so it must outlive these broadcasts.
  mP2PSynchronizer->Broadcasted.Add([out](Buffer::IMemoryBufferHolder* frame) { out->Transfer(frame); });
  Common::TransportVirtual* injector = nullptr;
  // Build calls this with its own transport and owns what comes back. The raw pointer left in
  // `injector` is how the constructor later reaches the virtual peers. The capture of a local by
  // reference is good only during this constructor.
  auto layer = [&injector](Mixed::VoidTransport& transport) -> std::unique_ptr<Common::ITrustedSideTransport> {
    auto virtualPeers = std::make_unique<Common::TransportVirtual>(transport);
    injector = virtualPeers.get();
    return virtualPeers;
  };
  std::unique_ptr<Mixed::AsyncBattle> battle = Mixed::AsyncBattle::Build(
      mP2PSynchronizer.get(), std::move(script), role, *mBattleData, *mClientData, mBattleDesc->PlayersData(),
      services.InfoVisualizerProxy, mStatisticsTracker.get(), nullptr, services.FrameStatsProvider,
      SeedOf(services), nullptr, layer);
  // Taken before the battle moves into the wrapper below, which owns it from then on.
  mAsyncBattle = battle.get();
  mAsyncBattle->AllowHandOver();
  transportInjector = injector;
  SetBattle(std::make_unique<Mixed::PVEBattleWrapper>(*mPveExtension, std::move(battle)));
  // Every other player role joins as a virtual peer from the start; Disconnect takes one out when
  // its player leaves.
  for (const PlayerRole other : OtherPlayerRoles(topology, role)) transportInjector->Connect(other);
}

P2PBattleAsync::~P2PBattleAsync() { DestroyOrLog([this] { Destroy(); }); }

void P2PBattleAsync::Tick(DeltaTime dTime) {
  if (mDestroyed) return;
  // Only whole periods are spent and the rest is carried over. If the period were 50 ms, frames of
  // 30 and 80 ms would run no step and then two, leaving 10 ms.
  mAccumulatedTickLength += dTime;
  RelayDetail::HandOverOnInput(*this, *this);
  // No cap: after a stall the battle catches up in one call.
  while (mAccumulatedTickLength >= LOGIC_PERIOD) {
    BattleWrapper::Tick(LOGIC_PERIOD);
    if (mDashboard != nullptr) mDashboard->SetParam("P2pInterpolationLag", GetInterpolationLag().MilliSeconds());
    mAccumulatedTickLength -= LOGIC_PERIOD;
  }
}

void P2PBattleAsync::Transfer(PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer) {
  if (buffer == nullptr || mDestroyed) return;
  // Refused before the reference is added, so a dropped frame needs no release.
  if (!IsOtherRole(*mBattleDesc, playerRole)) {
    Log::e("P2PBattleAsync: a frame of {0} dropped: not another role of the battle", playerRole.ToString());
    return;
  }
  // The synchronizer takes a reference over; the caller keeps its own.
  buffer->AddRef();
  mP2PSynchronizer->OnReceived(playerRole, buffer, LOGIC_PERIOD);
}

void P2PBattleAsync::Disconnect(PlayerRole playerRole) {
  if (mDestroyed) return;
  transportInjector->Disconnect(playerRole);
  mBattleEventListener.PlayerDisconnected(playerRole);
  Log::i("Player disconnected: {0}", playerRole.ToString());
}

DeltaTime P2PBattleAsync::GetInterpolationLag() {
  if (mDestroyed) return DeltaTime::Zero();
  // Stays zero if the synchronizer has no lag to give for this role.
  int32_t lag = 0;
  mP2PSynchronizer->TryGetInterpolationLag(mBattleDesc->Topology()->God().FirstRole(), lag);
  return LagOf(lag);
}

std::shared_ptr<Meta::BattleResult> P2PBattleAsync::GetResult() {
  return ResultOf(*mBattleDesc, *mStatisticsTracker, *this);
}

void P2PBattleAsync::SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) {
  // A borrowed pointer for the lag figure, read before the move; the wrapper receives the object
  // itself.
  mDashboard = dashboard.get();
  BattleWrapper::SetDashboard(std::move(dashboard));
}

void P2PBattleAsync::Destroy() {
  if (mDestroyed) return;
  // Set first, so that Tick, Transfer and Disconnect do nothing from here on. The dashboard
  // pointer goes before the battle, and the synchronizer last because the battle was built with a
  // raw pointer to it.
  mDestroyed = true;
  mDashboard = nullptr;
  BattleWrapper::Destroy();
  mP2PSynchronizer->Destroy();
}

// --- P2PLogicThreadRelay ---------------------------------------------------------------------

P2PLogicThreadRelay::P2PLogicThreadRelay(Common::ITrustedSideTransport& transport,
                                         std::shared_ptr<Trusted::P2PSynchronizerInterpolated> synchronizer,
                                         PlayerRole godRole)
    : TrustedSideTransportWrapped(transport), mSynchronizer(std::move(synchronizer)), mGodRole(godRole) {}

// Frames that no tick drained still hold the reference added in P2PBattleAsyncServer::Transfer; it
// is given back here.
P2PLogicThreadRelay::~P2PLogicThreadRelay() {
  Incoming incoming;
  while (mIncoming.TryPop(incoming)) {
    if (incoming.Frame != nullptr) incoming.Frame->Release();
  }
}

// Takes over the caller's reference and only queues the frame, so the protocol's thread does not
// touch the synchronizer.
void P2PLogicThreadRelay::Push(PlayerRole role, Buffer::IMemoryBufferHolder* frame) {
  if (frame == nullptr) return;
  mIncoming.Put(Incoming{role, frame});
}

void P2PLogicThreadRelay::Drain() {
  Incoming incoming;
  while (mIncoming.TryPop(incoming)) {
    // The reference passes to the synchronizer, hence no release here.
    mSynchronizer->OnReceived(incoming.Role, incoming.Frame, P2PBattleAsync::LOGIC_PERIOD);
  }
}

void P2PLogicThreadRelay::PrepareForTick(Shared::Battle::IWorld& world) {
  // Drained before the call is forwarded, so frames that have arrived count for this very tick.
  Drain();
  TrustedSideTransportWrapped::PrepareForTick(world);
  int32_t lag = 0;
  mSynchronizer->TryGetInterpolationLag(mGodRole, lag);
  // Published as an atomic so the client's side can read the lag without calling the synchronizer
  // while the logic thread uses it.
  mLag.store(lag, std::memory_order_release);
}

// --- P2PBattleAsyncServer --------------------------------------------------------------------

namespace {

// The trusted side of the server variant in front of the memory transport,
// one object so that the logic thread keeps all of it alive: the virtual
// peers, their concurrent connects, the relay's end.
struct ServerChain {
  ServerChain(Mixed::MemoryTransport& memory, std::shared_ptr<Trusted::P2PSynchronizerInterpolated> synchronizer,
              PlayerRole godRole)
      : VirtualPeers(memory), Injector(VirtualPeers), Relay(Injector, std::move(synchronizer), godRole) {}
  // The order of these members matters: each is built on a reference to the one before, and they
  // are destroyed in reverse.
  Common::TransportVirtual VirtualPeers;
  Common::TransportInjectorConcurrent Injector;
  P2PLogicThreadRelay Relay;
};

}  // namespace

P2PBattleAsyncServer::P2PBattleAsyncServer(std::unique_ptr<Protocol::BattleDescription> battleDesc,
                                           std::unique_ptr<Common::BattleData> battleData,
                                           std::unique_ptr<Trusted::BattleStatisticsTracker> statisticsTracker,
                                           const P2PClientBattleServices& services,
                                           IP2PFromBattleTransport& fromBattleTransport)
    : mFromBattleTransport(fromBattleTransport),
      mOutgoing(std::make_shared<TinyConcurrentQueue<Buffer::IMemoryBufferHolder*>>()),
      mPendingCount(std::make_shared<std::atomic<int32_t>>(0)) {
  // Called for its check alone; the returned listener is not kept in this variant.
  CheckServices(services);
  Adopt(*this, std::move(battleDesc), std::move(battleData), std::move(statisticsTracker), services);
  const Common::BattleTopology& topology = *mBattleDesc->Topology();
  const PlayerRole role = mBattleDesc->Role();
  // The script talks to the client over the cross-thread channel, as the
  // in-process variant's does over its own.
  mPveMemoryTransport = std::make_unique<Trusted::PVEExtMemoryTransport>();
  mPveExtension = std::make_unique<Mixed::PVEExtension>(*services.PveListener, *mPveMemoryTransport);
  std::unique_ptr<Trusted::BattleScript> script =
      Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(topology, *mPveMemoryTransport);
  // Raised on the logic thread: the frame waits for the protocol's tick.
  auto outgoing = mOutgoing;
  // The handler holds its own shares of the queue and the counter instead of `this`, so it does
  // not depend on the battle object's lifetime.
  auto pending = mPendingCount;
  mP2PSynchronizer->Broadcasted.Add([outgoing, pending](Buffer::IMemoryBufferHolder* frame) {
    if (frame == nullptr) return;
    // Counted before it is queued: the other way round, SendPending could pop the frame and
    // subtract first, and the count would dip to -1.
    pending->fetch_add(1, std::memory_order_acq_rel);
    outgoing->Put(frame);
  });
  std::shared_ptr<ServerChain> chain;
  const PlayerRole godRole = topology.God().FirstRole();
  auto synchronizer = mP2PSynchronizer;
  auto layer = [&chain, synchronizer, godRole](Mixed::MemoryTransport& memory)
      -> std::shared_ptr<Common::ITrustedSideTransport> {
    // Construct calls this with its memory transport; the chain is kept outside as well, because
    // the pointers to its parts are needed afterwards.
    auto made = std::make_shared<ServerChain>(memory, synchronizer, godRole);
    chain = made;
    // Points at the relay but shares ownership of the whole chain, so whoever holds the transport
    // keeps the peers and the injector alive too.
    return std::shared_ptr<Common::ITrustedSideTransport>(made, &made->Relay);
  };
  const int32_t seed = SeedOf(services);
  const Mixed::ILocalClock& clock =
      services.LocalClock != nullptr ? *services.LocalClock : Mixed::SteadyLocalClock::Instance();
  std::unique_ptr<Mixed::AsyncServerBattle> server = Mixed::AsyncServerBattle::Construct(
      mP2PSynchronizer.get(), std::move(script), role, *mBattleData, *mClientData, mBattleDesc->PlayersData(),
      services.InfoVisualizerProxy, mStatisticsTracker.get(), nullptr, seed, nullptr, services.FrameStatsProvider,
      nullptr, clock, layer, true);
  mServer = server.get();
  // Valid only after Construct has run the layer. Both raw pointers lead into the chain, which
  // mChain keeps alive for them.
  transportInjector = &chain->Injector;
  mRelay = &chain->Relay;
  mChain = chain;
  SetBattle(std::make_unique<Mixed::PVEBattleWrapper>(*mPveExtension, std::move(server)));
  // Applied on the logic thread at its next tick.
  for (const PlayerRole other : OtherPlayerRoles(topology, role)) transportInjector->Connect(other);
}

P2PBattleAsyncServer::~P2PBattleAsyncServer() { DestroyOrLog([this] { Destroy(); }); }

// Runs on the protocol's thread. The frame's reference goes along to the transport, so nothing is
// released here, unlike in ReleasePending.
void P2PBattleAsyncServer::SendPending() {
  Buffer::IMemoryBufferHolder* frame = nullptr;
  while (mOutgoing->TryPop(frame)) {
    mPendingCount->fetch_sub(1, std::memory_order_acq_rel);
    mFromBattleTransport.Transfer(frame);
  }
}

void P2PBattleAsyncServer::ReleasePending() {
  Buffer::IMemoryBufferHolder* frame = nullptr;
  while (mOutgoing->TryPop(frame)) {
    mPendingCount->fetch_sub(1, std::memory_order_acq_rel);
    // These frames were never handed to the transport, so their references end here.
    frame->Release();
  }
}

void P2PBattleAsyncServer::Tick(DeltaTime dTime) {
  if (mDestroyed) return;
  // Frames the logic thread queued since the last call go out first. The frame length is then
  // passed on whole, with no accumulator as in the in-process variant, since the world is not
  // stepped here.
  SendPending();
  RelayDetail::HandOverOnInput(*this, *this);
  BattleWrapper::Tick(dTime);
}

void P2PBattleAsyncServer::Transfer(PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer) {
  if (buffer == nullptr || mDestroyed) return;
  if (!IsOtherRole(*mBattleDesc, playerRole)) {
    Log::e("P2PBattleAsyncServer: a frame of {0} dropped: not another role of the battle", playerRole.ToString());
    return;
  }
  // The queue needs a reference of its own: the logic thread reads the frame later, after the
  // caller may have released it.
  buffer->AddRef();
  mRelay->Push(playerRole, buffer);
}

void P2PBattleAsyncServer::Disconnect(PlayerRole playerRole) {
  if (mDestroyed) return;
  transportInjector->Disconnect(playerRole);
  Log::i("Player disconnected: {0}", playerRole.ToString());
}

DeltaTime P2PBattleAsyncServer::GetInterpolationLag() {
  if (mDestroyed) return DeltaTime::Zero();
  // Reads the figure stored by the last logic tick, so it can trail by a tick.
  return LagOf(mRelay->LagGenerations());
}

std::shared_ptr<Meta::BattleResult> P2PBattleAsyncServer::GetResult() {
  return ResultOf(*mBattleDesc, *mStatisticsTracker, *this);
}

void P2PBattleAsyncServer::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  // The logic thread ends first; then nothing flushes frames any more.
  BattleWrapper::Destroy();
  // Emptying the queue is final only because the battle has ended; a frame queued later would keep
  // its reference.
  ReleasePending();
  mP2PSynchronizer->Destroy();
}

// --- P2PClientBattleFactory ------------------------------------------------------------------

std::unique_ptr<IP2PClientBattle> P2PClientBattleFactory::Construct(const Protocol::BattleDescription& battleDesc,
                                                                    std::unique_ptr<Common::BattleData> battleData,
                                                                    const Common::MissionInfo& missionInfo,
                                                                    IP2PFromBattleTransport& fromBattleTransport) {
  (void)missionInfo;
  // Answers with null where the battle's constructor would throw. Missing services still throw
  // from there, which the nest's ConstructBattle catches.
  if (battleDesc.Topology() == nullptr || battleData == nullptr) {
    Log::e("P2PClientBattleFactory: the battle description has no topology or there is no battle data");
    return nullptr;
  }
  // The battle owns a copy, so it does not depend on the caller's description.
  std::unique_ptr<Protocol::BattleDescription> desc = BattleFactory::CopyOf(battleDesc);
  if (desc == nullptr) {
    Log::e("P2PClientBattleFactory: the battle description does not copy");
    return nullptr;
  }
  // Built on the copy's topology. Moving the pointer afterwards leaves the description where it
  // is, so what the tracker refers to stays in place.
  auto tracker = std::make_unique<Trusted::BattleStatisticsTracker>(*desc->Topology());
  // Counted before the constructor runs, so an attempt that throws is included.
  ++mBuilt;
  if (mMultiThreadAsync) {
    return std::make_unique<P2PBattleAsyncServer>(std::move(desc), std::move(battleData), std::move(tracker),
                                                  mServices, fromBattleTransport);
  }
  return std::make_unique<P2PBattleAsync>(std::move(desc), std::move(battleData), std::move(tracker), mServices,
                                          fromBattleTransport);
}

}  // namespace Shared::Battle::Peer
