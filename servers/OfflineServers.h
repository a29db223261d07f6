#pragma once

// The client's offline servers as one set, started on loopback before the
// client and stopped after it: the configuration and bundles host, the
// account service, the meta server with the game's rules and the
// analytics collector (offline: the configuration and bundles host
// alone). Each asks for its port and takes another when another program
// holds it; the client reads them all from what this set says (the
// configuration it writes for the client's built-in configuration).
//
// The state the servers keep between runs (accounts, players) lives in the
// state folder of the data folder; a folder whose state cannot be taken
// stops the start with one line. The keys between the client and the
// servers (the statistics gate's, the ad mediation service's, the team
// chat's) are made afresh for each start and handed over only through the
// remote configuration.
//
// Whom the client trusts is made at each start too, and only its public
// halves leave the set: an Ed25519 key signs the remote configuration, the
// account service's client configuration and the bundle indexes, and a
// self-signed certificate for 127.0.0.1 serves the meta server and the
// relay over TLS (a relay of another process has a key of its own, whose
// pin its control file names).
// The client that starts the set is given the signing key's public half
// and the certificate's key pin in the built-in configuration the set
// writes for it (ClientConfigJson); no private key is built in, kept on
// disk, or handed out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/crypto/Signatures.h"
#include "meta/database/ItemsDescriptions.h"
#include "servers/account/AccountService.h"
#include "servers/analytics/Collector.h"
#include "servers/bundles/BundleHost.h"
#include "servers/control/RelayControl.h"
#include "servers/game/GodPeers.h"
#include "servers/game/MetaGame.h"
#include "servers/game/Matchmaking.h"
#include "servers/meta/MetaService.h"
#include "servers/relay/RelayServer.h"
#include "servers/store/StateFolder.h"

namespace Servers {

struct OfflineServerPorts {
  int32_t Bundles = 47700;
  int32_t Account = 47701;
  int32_t Meta = 47702;
  int32_t Analytics = 47703;
  int32_t Relay = 47704;
};

struct OfflineServersOptions {
  // What the bundles server serves (the build's "bundles-server" folder).
  std::filesystem::path BundlesFolder;
  // The compiled content whose item database the game plays with.
  std::filesystem::path ContentFolder;
  // Where the servers keep their state; none: in memory for this run only.
  std::optional<std::filesystem::path> StateFolder;
  // The address every server listens on and the client is handed
  // (127.0.0.1; a network namespace's own address where they run apart).
  std::string Host = "127.0.0.1";
  // Only the configuration and bundles host.
  bool Offline = false;
  OfflineServerPorts Ports;
  // A relay of another process (`client --serve relay`): its control
  // file; the match-maker forms its battles there and this set runs no
  // relay of its own. None: the relay runs in this process.
  std::optional<std::filesystem::path> RelayControlFile;
  // The synchronous battles' time: God finishes a battle still playing
  // then (co-op lost on time, PvP to the healthiest team); none: no limit.
  std::optional<int32_t> SyncBattleSeconds = 180;
  // God's frames in those battles carry the sync check's digests.
  bool SyncCheck = false;
  // Players of a co-op battle the match-maker forms (2 to 4).
  int32_t CoopPlayers = 2;
  // The build version the remote configuration names.
  std::string BuildVersion = "1.0.0";
  // Told of each server that moved off its port ("the account service ...").
  std::function<void(const std::string&)> Say;
};

// A new key and a self-signed certificate for "localhost" and `host`,
// made in memory for this run; null with `error` when it cannot be made.
std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> MakeServerIdentity(const std::string& host,
                                                                                         std::string& error);

class OfflineServers {
 public:
  OfflineServers();
  ~OfflineServers();
  OfflineServers(const OfflineServers&) = delete;
  OfflineServers& operator=(const OfflineServers&) = delete;

  // Starts the set; false with one line in `error` when a server does not
  // start or the kept state cannot be taken (then nothing runs).
  bool Start(const OfflineServersOptions& options, std::string& error);
  void Stop();

  Bundles::BundleHost& BundlesHost() { return *mBundles; }
  // Null when offline.
  Account::AccountService* AccountService() { return mAccount.get(); }
  Meta::MetaService* MetaService() { return mMeta.get(); }
  Game::MetaGame* Game() { return mGame.get(); }
  Analytics::Collector* Collector() { return mCollector.get(); }
  // Null when offline or when the relay is another process's.
  Relay::RelayServer* Relay() { return mRelay.get(); }
  // The address the battles' peers connect to; empty when offline.
  std::string RelayAddress() const;
  Game::Matchmaker* Matchmaker() { return mMatchmaker.get(); }
  // A relay of its own process is asked at once for the ends of battles
  // still waited for (before a stop counts them: its poller asks only every
  // fraction of a second); a relay in this process tells them as they come.
  void AskRelayForEnds();

  // The client's built-in configuration for this set: the servers' URLs,
  // the build version, whether the run is offline, the signing key's
  // public half and the meta server's key pin.
  std::string ClientConfigJson(bool developersBuild) const;
  // The remote configuration the bundles host serves (its path: REMOTE_CONFIG_PATH).
  static constexpr const char* REMOTE_CONFIG_PATH = "/config/remote.json";
  // Its payload; served as a signed document of the set's key (Sign).
  std::string RemoteConfigJson() const;
  // `payload` as a signed document of the set's key.
  std::string Sign(std::string_view payload) const;
  // The public half of the signing key (Base64), as the client holds it.
  std::string PublicKeyText() const;

 private:
  bool MakeKeys(std::string& error);
  bool StartAccount(const OfflineServersOptions& options, const std::optional<Store::StateFolder>& folder,
                    std::string& error);
  bool StartMeta(const OfflineServersOptions& options, const std::optional<Store::StateFolder>& folder,
                 std::string& error);
  void SayIfMoved(const OfflineServersOptions& options, const char* name, bool moved, int32_t asked, int32_t port) const;

  bool mOffline = false;
  std::string mHost = "127.0.0.1";
  std::string mBuildVersion;
  std::string mStatisticsKey;
  std::string mAdMediationKey;
  std::string mChatToken;
  std::string mAnalyticsToken;
  Shared::Crypto::Ed25519KeyPair mSigning;
  std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> mTls;
  // The relay's key: mTls's for the relay of this process, the control
  // file's certificate's for one of another.
  std::optional<Transport::Transports::Tls::PublicKeyPin> mRelayPin;
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> mItems;
  std::unique_ptr<Shared::CommonData::Yal::StoreDescriptions> mStoreDb;
  std::unique_ptr<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions> mMailDb;
  std::unique_ptr<Bundles::BundleHost> mBundles;
  std::unique_ptr<Analytics::Collector> mCollector;
  std::unique_ptr<Game::MetaGame> mGame;
  std::unique_ptr<Relay::RelayServer> mRelay;
  std::unique_ptr<Control::RemoteRelay> mRemoteRelay;
  std::unique_ptr<Game::Matchmaker> mMatchmaker;
  std::unique_ptr<Game::GodPeers> mGods;
  std::unique_ptr<Meta::MetaService> mMeta;
  std::unique_ptr<Account::AccountService> mAccount;
};

}  // namespace Servers
