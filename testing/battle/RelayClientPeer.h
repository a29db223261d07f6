#pragma once

// A player's client of a relay battle as the lobby starts it: the battle
// state machine over the relay nest, its battle built by the client factory
// (in process, or on the local battle server with `multiThreadAsync`), a
// headless view, the player's stick in `Input`. Tests and the latency
// benchmark drive its frames. Each peer runs under thread singletons of its
// own, as a client process has them to itself: its battle's end frees them
// (pools among them) without pulling pools from under the other peers the
// same test thread runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/battle/peer/P2PBattleResources.h"
#include "client/battle/relay/P2PBattlePeerOnClientProtocol.h"
#include "client/battle/relay/P2PClientBattles.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/SyncClient.h"
#include "client/battle/world/UntrustedLogic.h"
#include "core/threading/ThreadSingleton.h"
#include "core/time/DateTimeProviders.h"
#include "log/Loggers.h"
#include "testing/battle/SessionRig.h"
#include "testing/battle/SyncRig.h"

namespace Testing::Session {

class RelayClientPeer {
  // First, so that it goes last: every member after it may hold items of
  // its pools.
  Shared::ThreadSingletonContext mSingletons;

 public:
  using Protocol = Shared::Battle::Peer::P2PBattlePeerOnClientProtocol;
  // Called with the nest as the machine makes it, before its first frame:
  // where an owner subscribes to it.
  using Watch = std::function<void(Protocol&)>;

  RelayClientPeer(const std::string& address, const std::string& key, const std::filesystem::path& content,
                  Shared::DateTime now, bool multiThreadAsync, Watch watch = {})
      : Resources(content),
        Clock(now),
        mAddress(address),
        mKey(key),
        mMultiThreadAsync(multiThreadAsync),
        mWatch(std::move(watch)),
        mContext(Shared::Battle::Common::BattleMode::SyncPVP,
                 [this](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
                        Shared::Battle::ILogicInfoPresenterProxy& proxy) { return MakeNest(listener, pve, proxy); }) {
    CB::BattleSessionServices services;
    services.Views = &Views;
    Machine = std::make_unique<CB::BattleStateMachine>(mContext, services);
    Machine->OnExit = [this](CB::ExitReason reason, const Shared::Battle::Common::MissionInfo*,
                             const CB::PlayerFinishBattleInfo*) {
      Exit = reason;
      Nest = nullptr;
    };
  }
  RelayClientPeer(const RelayClientPeer&) = delete;
  RelayClientPeer& operator=(const RelayClientPeer&) = delete;

  // Runs `work` under the peer's singletons: what it builds in the peer's
  // worlds comes from the peer's own pools.
  template <class Work>
  decltype(auto) InContext(Work&& work) {
    struct Active {
      explicit Active(Shared::ThreadSingletonContext& own) : Own(own), Previous(own.Activate()) {}
      ~Active() {
        if (Previous != nullptr) {
          Previous->Activate();
        } else {
          Own.Deactivate();
        }
      }
      Shared::ThreadSingletonContext& Own;
      Shared::ThreadSingletonContext* Previous;
    } active(mSingletons);
    return std::forward<Work>(work)();
  }
  // A frame of 50 ms on the peer's own clock.
  void Frame() {
    InContext([this] {
      Clock.SetTime(Clock.Now().AddTicks(50 * Shared::SystemTimeSpan::TicksPerMillisecond));
      Machine->Update(0.05f);
    });
  }
  CB::BattleStateType StateType() const { return Machine->CurrentStateType(); }
  // The started battle in process, or null.
  Mixed::AsyncBattle* InProcess() const {
    auto* async = dynamic_cast<Shared::Battle::Peer::P2PBattleAsync*>(Started);
    return async != nullptr ? &async->InProcessBattle() : nullptr;
  }
  // The client world of the started battle, in either variant.
  CB::Untrusted::UntrustedLogic* World() const {
    if (Nest == nullptr) return nullptr;
    if (Mixed::AsyncBattle* battle = InProcess()) return &battle->ClientWorld();
    if (auto* server = dynamic_cast<Shared::Battle::Peer::P2PBattleAsyncServer*>(Started)) {
      return &server->LocalServer().Client().World();
    }
    return nullptr;
  }

  // What the player's HUD would write.
  BattleInput Input;
  Shared::Battle::Peer::FolderP2PBattleResources Resources;
  Shared::ThreadSafeDateTime Clock;
  Shared::StaticLogger Logger;
  HeadlessViewFactory Views;
  std::unique_ptr<Shared::Battle::Peer::P2PClientBattleFactory> Factory;
  // Good until the machine's exit.
  Protocol* Nest = nullptr;
  Shared::Battle::Peer::IP2PClientBattle* Started = nullptr;
  std::optional<CB::ExitReason> Exit;
  std::unique_ptr<CB::BattleStateMachine> Machine;

 private:
  std::unique_ptr<Shared::Battle::IBattleNest> MakeNest(CB::IBattleEventListener& listener,
                                                        Mixed::IPVEBattleEventListener& pve,
                                                        Shared::Battle::ILogicInfoPresenterProxy& proxy) {
    mBuilder = std::make_unique<CB::Untrusted::SyncClientConstructionDataBuilder>(&listener);
    Shared::Battle::Peer::P2PClientBattleServices services;
    services.BattleEventListener = &listener;
    services.PveListener = &pve;
    services.SyncClientDataBuilder = mBuilder.get();
    services.InfoVisualizerProxy = &proxy;
    services.Pool = Testing::SyncTestPool();
    services.PlayerInput = &Input;
    Factory = std::make_unique<Shared::Battle::Peer::P2PClientBattleFactory>(services, mMultiThreadAsync);
    auto nest = std::make_unique<Protocol>(Shared::Battle::Peer::TransportLogic(mAddress), Clock, mKey, Resources,
                                           *Factory, listener, Logger, *Testing::SyncTestPool());
    Nest = nest.get();
    nest->SubscribeBattleStarted([this](Shared::Battle::IClientBattle*) { Started = Nest->ClientBattle(); });
    if (mWatch) mWatch(*nest);
    return nest;
  }

  std::string mAddress;
  std::string mKey;
  bool mMultiThreadAsync;
  Watch mWatch;
  std::unique_ptr<CB::Untrusted::SyncClientConstructionDataBuilder> mBuilder;
  FuncSessionContext mContext;
};

}  // namespace Testing::Session
