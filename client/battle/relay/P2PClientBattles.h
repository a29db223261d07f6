#pragma once

// The player's own battle in a relay battle: the whole trusted world of the
// battle beside the client world, kept in step with the other peers by the
// peer synchronizer whose frames the relay protocol carries. P2PBattleAsync
// runs both worlds on the main thread in the protocol's tick;
// P2PBattleAsyncServer runs the trusted world on the local battle server's
// logic thread (multiThreadAsync). In the server variant the relay side
// never crosses threads by itself: frames the synchronizer flushes on the
// logic thread wait in a queue until the protocol's next tick takes them,
// and frames from the relay wait in a queue until the logic thread's next
// tick hands them to the synchronizer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/common/tick/TrustedTransports.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/battle/peer/P2PBattleInterfaces.h"
#include "client/battle/server/AsyncServerBattle.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/session/PVEExtension.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/SyncClient.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "battle/common/protocol/BattleDescription.h"

namespace Shared::Battle::Peer {

// A relay battle's client battle: what the protocol drives (IP2PBattle) and
// what the state machine runs (the client battle).
class IP2PClientBattle : public IP2PBattle {
 public:
  ~IP2PClientBattle() override;
  virtual IClientBattle& ClientBattle() = 0;
  // Keeps a pointer to it and hands it on to the battle.
  virtual void SetClientDashboard(std::unique_ptr<Common::IDashboard> dashboard) = 0;
};

// A player's own peer battle; the relay nest builds it once prepared.
class IP2PClientBattleFactory {
 public:
  virtual ~IP2PClientBattleFactory();
  virtual std::unique_ptr<IP2PClientBattle> Construct(const Protocol::BattleDescription& battleDesc,
                                                      std::unique_ptr<Common::BattleData> battleData,
                                                      const Common::MissionInfo& missionInfo,
                                                      IP2PFromBattleTransport& fromBattleTransport) = 0;
};

// What both client battles are built from; none of it owned.
struct P2PClientBattleServices {
  Client::Battle::IBattleEventListener* BattleEventListener = nullptr;
  Mixed::IPVEBattleEventListener* PveListener = nullptr;
  Client::Battle::Untrusted::ISyncClientConstructionDataBulder* SyncClientDataBuilder = nullptr;
  ILogicInfoPresenterProxy* InfoVisualizerProxy = nullptr;
  Client::Battle::Untrusted::IFrameStatsProvider* FrameStatsProvider = nullptr;
  // The concurrent-use pool: frames cross threads in the server variant.
  Buffer::IMemoryBufferPool* Pool = nullptr;
  // The clock that paces the local battle server.
  const Mixed::ILocalClock* LocalClock = nullptr;
  // The battle's generators; the system's millisecond tick count without one.
  std::optional<int32_t> Seed;
  // The session's input store for the player's human input; not owned.
  BattleInput* PlayerInput = nullptr;
};

namespace RelayDetail {
// What a client battle keeps for the battle it wraps: built before the
// wrapper's battle and gone after it.
struct P2PBattleParts {
  std::unique_ptr<Protocol::BattleDescription> mBattleDesc;
  std::unique_ptr<Common::BattleData> mBattleData;
  std::unique_ptr<Trusted::BattleStatisticsTracker> mStatisticsTracker;
  std::unique_ptr<Trusted::PVEExtTransportVoid> mPveTransportVoid;
  std::unique_ptr<Trusted::PVEExtMemoryTransport> mPveMemoryTransport;
  std::unique_ptr<Mixed::PVEExtension> mPveExtension;
  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionData> mClientData;
  // Shared with the logic thread in the server variant.
  std::shared_ptr<Trusted::P2PSynchronizerInterpolated> mP2PSynchronizer;
  // The player's input; none: nobody at this peer takes the hero.
  BattleInput* mPlayerInput = nullptr;
  bool mHandedOver = false;
};

// The player's hero keeps its bot until the player's first stick, button
// or key: then the client world sends the hand-over's commands to this
// peer's own trusted world, which owns the hero and records its moves for
// the other peers (a peer with nobody at it keeps its bot).
void HandOverOnInput(P2PBattleParts& parts, Shared::Battle::IClientBattle& battle);
}  // namespace RelayDetail

class P2PBattleAsync final : private RelayDetail::P2PBattleParts,
                             public BattleWrapper,
                             public IP2PClientBattle {
 public:
  static constexpr DeltaTime LOGIC_PERIOD = DeltaTime(50);

  // `battleDesc` is this peer's copy; `fromBattleTransport` gets every frame
  // the synchronizer flushes.
  P2PBattleAsync(std::unique_ptr<Protocol::BattleDescription> battleDesc,
                 std::unique_ptr<Common::BattleData> battleData,
                 std::unique_ptr<Trusted::BattleStatisticsTracker> statisticsTracker,
                 const P2PClientBattleServices& services, IP2PFromBattleTransport& fromBattleTransport);
  ~P2PBattleAsync() override;

  // Whole 50 ms ticks of what has accumulated; the rest waits.
  void Tick(DeltaTime dTime) override;
  void Transfer(Common::PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer) override;
  void Disconnect(Common::PlayerRole playerRole) override;
  DeltaTime GetInterpolationLag() override;
  std::shared_ptr<Meta::BattleResult> GetResult() override;
  bool IsFinished() const override { return BattleWrapper::IsFinished(); }
  void Destroy() override;
  IClientBattle& ClientBattle() override { return *this; }
  void SetClientDashboard(std::unique_ptr<Common::IDashboard> dashboard) override { SetDashboard(std::move(dashboard)); }
  void SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) override;

  DeltaTime AccumulatedTickLength() const { return mAccumulatedTickLength; }
  Mixed::AsyncBattle& InProcessBattle() const { return *mAsyncBattle; }
  Common::TransportVirtual& Injector() const { return *transportInjector; }

 private:
  Client::Battle::IBattleEventListener& mBattleEventListener;
  Common::TransportVirtual* transportInjector = nullptr;
  Mixed::AsyncBattle* mAsyncBattle = nullptr;
  DeltaTime mAccumulatedTickLength = DeltaTime::Zero();
  Common::IDashboard* mDashboard = nullptr;
  bool mDestroyed = false;
};

// The logic thread's end of the relay in the server variant: in front of
// the concurrent injector, it hands the synchronizer the frames queued from
// the main thread before every trusted tick and reads the God team's lag
// for the main thread after.
class P2PLogicThreadRelay final : public Common::TrustedSideTransportWrapped {
 public:
  P2PLogicThreadRelay(Common::ITrustedSideTransport& transport,
                      std::shared_ptr<Trusted::P2PSynchronizerInterpolated> synchronizer, Common::PlayerRole godRole);
  ~P2PLogicThreadRelay() override;

  // Any thread; the frame's reference is taken over.
  void Push(Common::PlayerRole role, Buffer::IMemoryBufferHolder* frame);
  void PrepareForTick(Shared::Battle::IWorld& world) override;
  // Generations by which the God team lags, as of the last trusted tick.
  int32_t LagGenerations() const { return mLag.load(std::memory_order_acquire); }

 private:
  void Drain();

  struct Incoming {
    Common::PlayerRole Role;
    Buffer::IMemoryBufferHolder* Frame = nullptr;
  };
  std::shared_ptr<Trusted::P2PSynchronizerInterpolated> mSynchronizer;
  Common::PlayerRole mGodRole;
  TinyConcurrentQueue<Incoming> mIncoming;
  std::atomic<int32_t> mLag{0};
};

class P2PBattleAsyncServer final : private RelayDetail::P2PBattleParts,
                                   public BattleWrapper,
                                   public IP2PClientBattle {
 public:
  P2PBattleAsyncServer(std::unique_ptr<Protocol::BattleDescription> battleDesc,
                       std::unique_ptr<Common::BattleData> battleData,
                       std::unique_ptr<Trusted::BattleStatisticsTracker> statisticsTracker,
                       const P2PClientBattleServices& services, IP2PFromBattleTransport& fromBattleTransport);
  ~P2PBattleAsyncServer() override;

  // The frames the logic thread flushed go to the relay, then the wrapped
  // battle's Tick (the local server ticks in its visual tick).
  void Tick(DeltaTime dTime) override;
  void Transfer(Common::PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer) override;
  void Disconnect(Common::PlayerRole playerRole) override;
  DeltaTime GetInterpolationLag() override;
  std::shared_ptr<Meta::BattleResult> GetResult() override;
  bool IsFinished() const override { return BattleWrapper::IsFinished(); }
  void Destroy() override;
  IClientBattle& ClientBattle() override { return *this; }
  void SetClientDashboard(std::unique_ptr<Common::IDashboard> dashboard) override { SetDashboard(std::move(dashboard)); }

  Mixed::AsyncServerBattle& LocalServer() const { return *mServer; }
  // Frames flushed on the logic thread and not yet taken by Tick.
  int32_t PendingOutgoing() const { return mPendingCount->load(std::memory_order_acquire); }

 private:
  void SendPending();
  void ReleasePending();

  IP2PFromBattleTransport& mFromBattleTransport;
  Common::TransportInjectorConcurrent* transportInjector = nullptr;
  P2PLogicThreadRelay* mRelay = nullptr;
  // The trusted side in front of the memory transport, shared with the
  // logic thread, which may end first.
  std::shared_ptr<void> mChain;
  Mixed::AsyncServerBattle* mServer = nullptr;
  // Filled on the logic thread, emptied on the protocol's.
  std::shared_ptr<TinyConcurrentQueue<Buffer::IMemoryBufferHolder*>> mOutgoing;
  std::shared_ptr<std::atomic<int32_t>> mPendingCount;
  bool mDestroyed = false;
};

class P2PClientBattleFactory final : public IP2PClientBattleFactory {
 public:
  P2PClientBattleFactory(P2PClientBattleServices services, bool multiThreadAsync)
      : mServices(services), mMultiThreadAsync(multiThreadAsync) {}

  // Null, with an error line, for a description without a topology or data
  // that does not copy. The mission is not used.
  std::unique_ptr<IP2PClientBattle> Construct(const Protocol::BattleDescription& battleDesc,
                                              std::unique_ptr<Common::BattleData> battleData,
                                              const Common::MissionInfo& missionInfo,
                                              IP2PFromBattleTransport& fromBattleTransport) override;

  int32_t Built() const { return mBuilt; }

 private:
  P2PClientBattleServices mServices;
  bool mMultiThreadAsync;
  int32_t mBuilt = 0;
};

}  // namespace Shared::Battle::Peer
