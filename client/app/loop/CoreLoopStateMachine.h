#pragma once

// The application state machine: it carries the client from start-up through
// configuration, loading, authorization and the meta connection to the
// lobby, the battle and back. It reacts to the meta connection (activating
// the meta services, a silent reconnect shortly after a resume, the
// disconnect alerts by close reason, the old-version alert), to account
// changes of the sign-in code, and applies the pause and quit order. Main
// thread only; the meta connection reports on it too.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/account/PlayerInfo.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/network/ClientToMetaServerProtocol.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "core/fsm/FiniteStateMachine.h"
#include "net/models/TickData.h"

namespace HttpClient {
class IResponse;
}
namespace Client::Battle {
class BattleStateMachine;
}

namespace Client::CoreLoop {

std::string_view ToString(CoreLoopState state);

class CoreLoopStateMachine;
class BattleContext;

// The per-frame work and the back key of the states that have them.
class ICoreLoopState {
 public:
  virtual ~ICoreLoopState() = default;
  virtual void Update(float deltaTime) = 0;
  virtual void FixedUpdate(float fixedDeltaTime) = 0;
  virtual void HandleBackAction() = 0;
};

// True: the core loop handles a lost meta connection (reconnect or alert);
// false: the state handled it itself.
class IMetaNetworkDisconnectHandler {
 public:
  virtual ~IMetaNetworkDisconnectHandler() = default;
  virtual bool OnMetaDisconnect() = 0;
};

// What the sign-in code offers the loop and the authorization (the social
// networks): the vendor network is the platform's own one.
class ICoreLoopSocialNetworks {
 public:
  virtual ~ICoreLoopSocialNetworks() = default;
  // Starts the three networks' sign-in (the loading state does it once the
  // loading screen shows); Ready once each has answered.
  virtual void Init() = 0;
  virtual bool Ready() const = 0;
  virtual void OnApplicationPause(bool paused) = 0;
  virtual void OnMetaDisconnected() = 0;
  // "Game Center" or "Google Play".
  virtual std::string VendorName() const = 0;
  virtual bool IsGameCenterAvailable() const = 0;
  virtual bool IsGameCenterReady() const = 0;
  virtual bool IsVendorSocialNetworkAuthenticated() const = 0;
  virtual bool IsVendorSocialNetworkReady() const = 0;
  // The device user's id at the vendor network.
  virtual std::string VendorSocialNetworkID() const = 0;
  // The vendor network's id stored in a player info.
  virtual std::string PlayerInfoSocialNetworkID(const Client::Auth::PlayerInfo& playerInfo) const = 0;
  // With Game Center available, Game Center is signed in; otherwise true.
  virtual bool CheckSocialVendorAccount() const = 0;
  // Ends in the machine's OnPlayerInfoChanged or OnRestoreFailed.
  virtual void RestoreAccount() = 0;
  // Ends in the machine's OnPlayerInfoChanged or OnBindFailed.
  virtual void BindVendorSocialNetwork(bool hideErrors, bool silentLogin) = 0;
};

// The battle state's share of the pause order.
class IApplicationPauseState {
 public:
  virtual ~IApplicationPauseState() = default;
  virtual void OnApplicationPause(bool paused) = 0;
};

// The account callbacks the authorization and meta-connection states take.
class IPlayerInfoListener {
 public:
  virtual ~IPlayerInfoListener() = default;
  virtual void PlayerInfoChanged() = 0;
  virtual void OnBindFailed() = 0;
  virtual void OnRestoreFailed(int32_t errorCode, const HttpClient::IResponse* response) = 0;
};

// The parameters of a switch to AfterBattle: the finish info, if any.
struct AfterBattleParameters {
  std::optional<Client::Battle::PlayerFinishBattleInfo> FinishInfo;
  std::string ToString() const { return FinishInfo ? "PlayerFinishBattleInfo" : "null"; }
};

// The parameters of a switch to Loading: the resource system (with the sound
// manager and the windows) made anew.
struct LoadingParameters {
  bool ReloadResourceSystem = false;
  std::string ToString() const {
    return ReloadResourceSystem ? "LoadingParameters(ReloadResourceSystem)" : "LoadingParameters";
  }
};

using CoreLoopBaseState = Shared::BaseState<CoreLoopStateMachine, CoreLoopState>;

// A state that logs how long it lasted and reports it as telemetry. Derived
// states call the base Enter first and the base Exit last.
template <class TType>
class BaseStateWithTimer : public Shared::BaseState<CoreLoopStateMachine, TType> {
 public:
  BaseStateWithTimer(CoreLoopStateMachine* context, std::string stateName, bool sendDurationToKafka)
      : Shared::BaseState<CoreLoopStateMachine, TType>(context),
        _stateName(std::move(stateName)),
        _sendDurationToKafka(sendDurationToKafka) {}
  void Enter() override;
  void Exit() override;
  const std::string& StateName() const { return _stateName; }

 protected:
  std::string _stateName;
  bool _sendDurationToKafka;
  float enterTime = 0;
  float exitTime = 0;
};

// The ban the meta server sends as the text of a PlayerBanned disconnect.
struct MetaBanData {
  std::string Reason;
  bool Permanent = false;
  int64_t UnbanTime = 0;
  // None for the JSON null (or an empty text); throws Platform::Json::JsonError
  // for a text that is not a ban object.
  static std::optional<MetaBanData> Parse(std::string_view json);
};

// The alert text and button term of a disconnect by close reason.
struct DisconnectMessage {
  std::string Text;
  std::string ButtonTerm;
};

class CoreLoopStateMachine final : public Shared::FiniteStateMachine<CoreLoopState> {
 public:
  static constexpr float LOWEST_TIME = std::numeric_limits<float>::lowest();
  static constexpr float _unpauseAutoReconnectDelay = 10.0f;
  static constexpr double DISCONNECT_DELAY = 0.05;
  static constexpr const char* HERO_DESCRIPTIONS_PATH =
      "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes";

  // Stores OnLanguageChange as the data root's ChangeLanguage.
  CoreLoopStateMachine();
  ~CoreLoopStateMachine() override;

  std::function<void(const std::string&)> OnLevelWasLoadedEvent;
  std::function<void()> OnApplicationQuitEvent;

  void SwitchState(CoreLoopState next, bool force = false) override;
  template <class T>
  void SwitchStateWithParameters(CoreLoopState next, const T& parameters, bool force = false) {
    if (HasQuit(next)) return;
    Shared::FiniteStateMachine<CoreLoopState>::SwitchStateWithParameters(next, parameters, force);
    RefreshCurrent();
  }
  ICoreLoopState* CurrentCoreLoopState() const { return _currentCoreLoopState; }

  void Update(float time, float battleTime);
  void FixedUpdate(float time, float battleTime);
  void OnLevelWasLoaded(const std::string& levelName);
  void OnApplicationPause(bool paused);
  void OnApplicationQuit();

  // Connects to the first address of the player data's meta-server info
  // with its key; false when no connection could be built.
  bool ConnectToMetaNetwork();
  // The connection's state handler.
  void OnMetaStateChanged(Meta2ClientProtocol::ClientToMetaServerProtocol::State state);
  void OnMetaInvalidProtocol();
  void OnMetaConnect();
  void OnEnterPlayer();
  void RescheduleNotificationsIfNeeded();
  void SwitchToAfterBattle(const Client::Battle::PlayerFinishBattleInfo* finishInfo);
  void SendFirstMainMenuEnter();
  // The design databases into the data root, read through the resource
  // system once the bundles are in; false (each failure logged) when one
  // did not load.
  bool LoadResources();
  bool ShouldLoadStartBundlesOnly() const { return false; }
  // A lost connection: the handling runs DISCONNECT_DELAY later.
  void OnMetaDisconnect(Shared::Protocol::CloseConnectionReason reason, const std::string& desc);

  // The battle state machine from the battle scene's load until the battle
  // state exits; owned here, with the context it plays (kept while the
  // machine lives).
  Client::Battle::BattleStateMachine* BattleStateMachine() const { return mBattleStateMachine.get(); }
  void SetBattleStateMachine(std::unique_ptr<Client::Battle::BattleStateMachine> machine,
                             std::shared_ptr<BattleContext> context = nullptr);
  // Lets go of the battle state machine at once (BattleStateMachine() is
  // null from now on); it is destroyed at the next frame, since this may
  // run inside one of its own callbacks.
  void DestroyBattleState();
  // The battle state machines, current and retired, go at once: for the
  // application's tear-down, whose windows their views use, from outside
  // every frame.
  void ReleaseBattles();

  // --- account changes ---
  void OnPlayerInfoChanged(const Client::Auth::PlayerInfo& playerInfo, bool shouldReload);
  void OnRestoreFailed(int32_t errorCode, const HttpClient::IResponse* response);
  void OnBindFailed();
  void Logout();
  void RegisterAccountComplete(const Client::Auth::PlayerInfo& playerInfo);
  void RegisterAccountFailed();
  void LoginComplete(const std::string& address, const std::string& key, Client::Auth::PlayerInfo playerInfo);

  ICoreLoopSocialNetworks* SocialNetworks() const { return mSocialNetworks; }
  void SetSocialNetworks(ICoreLoopSocialNetworks* networks) { mSocialNetworks = networks; }
  CoreLoopData& Data() const;
  Client::CoreLoop::PlayerData& PlayerData() const;

  // The alert of a disconnect by reason (ban texts read from `desc`).
  static DisconnectMessage DisconnectMessageFor(Shared::Protocol::CloseConnectionReason reason, const std::string& desc);
  float LastUnpauseTime() const { return _lastUnpauseTime; }

  // Reached by the states and their tests.
  void Reconnect();
  void OnLanguageChange();

 private:
  void RefreshCurrent();
  // The machine is in ApplicationQuit and `next` is another state.
  bool HasQuit(CoreLoopState next) const;
  bool IsConnectedAndBundlesLoaded() const;
  void OnMetaDisconnect2(Shared::Protocol::CloseConnectionReason reason, const std::string& desc);
  void ShowDisconnectMessage(Shared::Protocol::CloseConnectionReason reason, const std::string& desc);
  void setPlayerInfo(const Client::Auth::PlayerInfo& playerInfo, bool reloadIfDifferentAcc);
  void RegisterMaintenanceHandler();
  void UnregisterMaintenanceHandler();

  float _lastUnpauseTime = LOWEST_TIME;
  ICoreLoopState* _currentCoreLoopState = nullptr;
  std::unique_ptr<Client::Battle::BattleStateMachine> mBattleStateMachine;
  std::shared_ptr<BattleContext> mBattleContext;
  // Let go of and destroyed at the next frame, machine before context.
  std::unique_ptr<Client::Battle::BattleStateMachine> mRetiredBattleStateMachine;
  std::shared_ptr<BattleContext> mRetiredBattleContext;
  ICoreLoopSocialNetworks* mSocialNetworks = nullptr;
  bool _firstMainMenuEnter = true;
  bool mMaintenanceHandlerRegistered = false;
  uint64_t mDisconnectSerial = 0;
};

// The machine's states, made once in this order by the host.
using StateFactory = std::function<std::unique_ptr<Shared::IState<CoreLoopState>>(CoreLoopStateMachine&)>;
struct StateRegistration {
  CoreLoopState Key;
  StateFactory Make;
};
// Every state of the client with its factory, in registration order.
const std::vector<StateRegistration>& CoreLoopStates();

// Real seconds since start-up as the timed states measure them.
float RealtimeSinceStartup();

}  // namespace Client::CoreLoop
