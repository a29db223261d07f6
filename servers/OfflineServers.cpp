#include "servers/OfflineServers.h"

#include <exception>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/auth/AccountRestModels.h"
#include "meta/database/MetaRecordRegistration.h"
#include "net/transport/layers/TlsLayer.h"
#include "platform/json/Json.h"
#include "servers/store/RandomKeys.h"

namespace Servers {

namespace {

// What the account service answers offline: every call refused as an
// unreachable server's would be, with the error object the service's
// refusals carry (the client reads one before it goes on offline).
void RefuseAccountCalls(Bundles::BundleHost& host, const std::string& signedClientConfig) {
  Client::NetworkModels::ErrorResponseData refusal;
  refusal.errorText = "the account service is out of reach";
  host.Put("/clientconfig", signedClientConfig, "application/json");
  for (const char* path : {"/create", "/login", "/getorcreate/googleplay", "/getorcreate/gamecenter",
                           "/bind/googleplay", "/bind/gamecenter"}) {
    host.PutStatus(path, 400, refusal.ToJson());
  }
}

}  // namespace

OfflineServers::OfflineServers() = default;

OfflineServers::~OfflineServers() { Stop(); }

void OfflineServers::SayIfMoved(const OfflineServersOptions& options, const char* name, bool moved, int32_t asked,
                                int32_t port) const {
  if (!moved || !options.Say) return;
  options.Say(std::string(name) + ": port " + std::to_string(asked) + " is in use; it listens on " +
              std::to_string(port));
}

bool OfflineServers::Start(const OfflineServersOptions& options, std::string& error) {
  Stop();
  mOffline = options.Offline;
  mHost = options.Host;
  mBuildVersion = options.BuildVersion;
  mStatisticsKey = Store::RandomHexKey("stat-");
  mAdMediationKey = Store::RandomHexKey("ads-");
  mChatToken = Store::RandomHexKey("chat-");
  mAnalyticsToken = Store::RandomHexKey("zbx-");
  if (!MakeKeys(error)) return false;
  std::optional<Store::StateFolder> folder;
  if (options.StateFolder) {
    folder.emplace(*options.StateFolder);
    if (std::optional<std::string> problem = folder->Check()) {
      error = *problem;
      return false;
    }
  }

  mBundles = std::make_unique<Bundles::BundleHost>();
  if (!mBundles->PutFolder(options.BundlesFolder, error)) return false;
  mBundles->SealIndexes(mSigning.Private);
  mBundles->Host().SetListenHost(options.Host);
  if (!mBundles->Start(options.Ports.Bundles)) {
    error = "the configuration and bundles host does not start";
    return false;
  }
  SayIfMoved(options, "the configuration and bundles host", mBundles->AskedPortTaken(), options.Ports.Bundles,
             mBundles->Port());
  if (mOffline) {
    RefuseAccountCalls(*mBundles, Sign("{}"));
  } else {
    mCollector = std::make_unique<Analytics::Collector>(mStatisticsKey, mChatToken);
    mCollector->Host().SetListenHost(options.Host);
    if (!mCollector->Start(options.Ports.Analytics)) {
      error = "the analytics collector does not start";
      return false;
    }
    SayIfMoved(options, "the analytics collector", mCollector->AskedPortTaken(), options.Ports.Analytics,
               mCollector->Port());
    if (!StartMeta(options, folder, error) || !StartAccount(options, folder, error)) return false;
  }
  mBundles->Put(REMOTE_CONFIG_PATH, Sign(RemoteConfigJson()), "application/json");
  return true;
}

bool OfflineServers::StartMeta(const OfflineServersOptions& options, const std::optional<Store::StateFolder>& folder,
                               std::string& error) {
  Shared::CommonData::Yal::RegisterMetaRecords();
  mItems = std::make_unique<Shared::CommonData::Yal::ItemsDescriptions>();
  if (!mItems->Load(options.ContentFolder.string())) {
    error = "the meta server's item database does not load from '" + options.ContentFolder.string() +
            "': " + mItems->LoadError();
    return false;
  }
  // The store and the mail beside it: the store's and the mail's rules read them.
  mStoreDb = std::make_unique<Shared::CommonData::Yal::StoreDescriptions>();
  mMailDb = std::make_unique<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions>();
  if (!mStoreDb->Load(options.ContentFolder.string()) || !mMailDb->Load(options.ContentFolder.string())) {
    error = "the meta server's store or mail database does not load from '" + options.ContentFolder.string() +
            "': " + mStoreDb->LoadError() + mMailDb->LoadError();
    return false;
  }
  mGame = std::make_unique<Game::MetaGame>(*mItems, folder, Game::GameDatabases{mStoreDb.get(), mMailDb.get()});
  // The relay of synchronous battles (this process's, or one of its own
  // reached through its control file), and matchmaking onto it with God's
  // peers in this process.
  if (options.RelayControlFile) {
    std::optional<Control::RelayControlPoint> point = Control::RelayControlPoint::Read(*options.RelayControlFile, error);
    if (!point) return false;
    // Its key, trusted by God's peers here and handed to the clients.
    std::vector<Transport::Transports::Tls::PublicKeyPin> pins;
    if (!Transport::Transports::Tls::ParsePins(point->Pin(), pins, error) || pins.size() != 1) {
      error = "the relay's control file names no key for its address '" + point->Address + "'";
      return false;
    }
    mRelayPin = pins[0];
    mRemoteRelay = std::make_unique<Control::RemoteRelay>(std::move(*point));
    if (!mRemoteRelay->Connect(error)) {
      error = "the relay at '" + mRemoteRelay->ClientAddress() + "' is out of reach: " + error;
      return false;
    }
  } else {
    // On tls with the meta server's key, which the clients pin already.
    mRelay = std::make_unique<Relay::RelayServer>(*Relay::RelayChainTemplate("tls", options.Host), mTls);
    mRelayPin = mTls->Pin();
    if (!mRelay->Start(options.Ports.Relay)) {
      error = "the relay server does not start";
      return false;
    }
    SayIfMoved(options, "the relay server", mRelay->AskedPortTaken(), options.Ports.Relay, mRelay->Port());
  }
  // God's peers of this process go to the relay over its pinned key.
  if (mRelayPin) Transport::Transports::Tls::TrustPinnedKey(*mRelayPin);
  std::optional<Shared::DeltaTime> limit;
  if (options.SyncBattleSeconds) limit = Shared::DeltaTime(*options.SyncBattleSeconds * 1000);
  mGods = std::make_unique<Game::GodPeers>(options.ContentFolder, limit);
  mGods->SetSyncCheck(options.SyncCheck);
  Game::MatchmakingOptions matching;
  matching.CoopPlayers = options.CoopPlayers;
  // The players bring the sample player's heroes, one each in turn.
  Shared::Battle::Trusted::Content::FolderResourcesProvider content(options.ContentFolder);
  if (std::unique_ptr<Shared::Battle::Common::PlayerDataSet> sample = content.LoadPlayerDataSet()) {
    for (const auto& [role, hero] : sample->GetHeroes()) {
      if (hero != nullptr) matching.Heroes.push_back({hero->HeroId(), hero->SkinId(), hero->HeroLevel()});
    }
  }
  Game::GodPeers* gods = mGods.get();
  const auto god = [gods](const Game::FormedBattle& battle) { gods->Join(battle); };
  mMatchmaker = mRemoteRelay ? std::make_unique<Game::Matchmaker>(*mRemoteRelay, matching, god)
                             : std::make_unique<Game::Matchmaker>(*mRelay, matching, god);
  mMatchmaker->Register(mGame->Rules());
  // The session key goes only encrypted, to the server of the pinned key.
  Meta::MetaService::Options meta;
  meta.Chain = "tls|tcp";
  meta.Identity = mTls;
  meta.Host = options.Host;
  mMeta = std::make_unique<Meta::MetaService>(std::move(meta), mGame.get());
  if (!mMeta->Start(options.Ports.Meta)) {
    error = "the meta server does not start";
    return false;
  }
  SayIfMoved(options, "the meta server", mMeta->AskedPortTaken(), options.Ports.Meta, mMeta->Port());
  return true;
}

void OfflineServers::AskRelayForEnds() {
  if (mRemoteRelay) mRemoteRelay->AskForEnds();
}

bool OfflineServers::StartAccount(const OfflineServersOptions& options,
                                  const std::optional<Store::StateFolder>& folder, std::string& error) {
  mAccount = std::make_unique<Account::AccountService>();
  if (folder && !mAccount->KeepIn(*folder, error)) return false;
  Meta::MetaService* meta = mMeta.get();
  mAccount->SetMeta(meta->ClientAddress(), [meta](int64_t playerId) { return meta->IssueKey(playerId); });
  mAccount->SetClientConfig(Sign("{}"));
  mAccount->Host().SetListenHost(options.Host);
  if (!mAccount->Start(options.Ports.Account)) {
    error = "the account service does not start";
    return false;
  }
  SayIfMoved(options, "the account service", mAccount->AskedPortTaken(), options.Ports.Account, mAccount->Port());
  return true;
}

void OfflineServers::Stop() {
  // The account service first: no login hands out the meta server then.
  if (mAccount) mAccount->Stop();
  if (mMeta) mMeta->Stop();
  // God's peers, then the relay (whose battles' ends go to the match-maker).
  mGods.reset();
  if (mRelay) mRelay->Stop();
  mRelay.reset();
  mMatchmaker.reset();
  mRemoteRelay.reset();
  mRelayPin.reset();
  if (mCollector) mCollector->Stop();
  if (mBundles) mBundles->Stop();
  mAccount.reset();
  mMeta.reset();
  mGame.reset();
  mItems.reset();
  mCollector.reset();
  mBundles.reset();
}

std::string OfflineServers::RelayAddress() const {
  if (mRemoteRelay) return mRemoteRelay->ClientAddress();
  return mRelay ? mRelay->ClientAddress() : std::string();
}

std::string OfflineServers::ClientConfigJson(bool developersBuild) const {
  const std::string bundles = mBundles ? mBundles->BaseUrl() : std::string();
  Platform::Json::OrderedValue config = Platform::Json::OrderedValue::object();
  config["authServerAddress"] = mAccount ? mAccount->BaseUrl() : bundles;
  config["bundlesURL"] = bundles;
  config["externalConfigURL"] = bundles + REMOTE_CONFIG_PATH;
  config["buildVersion"] = mBuildVersion;
  config["offlineMode"] = mOffline;
  config["developersBuild"] = developersBuild;
  config["configPublicKey"] = PublicKeyText();
  // The meta server's own certificate, pinned: no authority vouches for it.
  // The relay's too where it is a process of its own with a key of its own.
  std::string pins = mTls ? Transport::Transports::Tls::PinText(mTls->Pin()) : std::string();
  if (mRelayPin && (!mTls || *mRelayPin != mTls->Pin())) {
    pins += (pins.empty() ? "" : ",") + Transport::Transports::Tls::PinText(*mRelayPin);
  }
  config["tlsPinnedKeys"] = pins;
  config["useSystemCertificates"] = false;
  // Only a developers' build takes a plain connection (a relay served
  // over plain tcp on purpose).
  config["allowPlainMetaConnection"] = developersBuild;
  // The statistics start before the remote configuration arrives: the
  // analytics token comes with the built-in one.
  if (mCollector) {
    config["analyticsTokenDebug"] = mAnalyticsToken;
    config["analyticsTokenRelease"] = mAnalyticsToken;
  }
  return Platform::Json::Dump(config);
}

bool OfflineServers::MakeKeys(std::string& error) {
  const std::optional<Shared::Crypto::Ed25519KeyPair> pair = Shared::Crypto::Ed25519::Generate();
  if (!pair) {
    error = "the offline servers' signing key cannot be made";
    return false;
  }
  mSigning = *pair;
  mTls = MakeServerIdentity(mHost, error);
  if (!mTls) {
    error = "the meta server's certificate cannot be made: " + error;
    return false;
  }
  return true;
}

std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> MakeServerIdentity(const std::string& host,
                                                                                         std::string& error) {
  using Transport::Transports::Tls::TlsServerIdentity;
  try {
    const TlsServerIdentity::Made made = TlsServerIdentity::MakeSelfSigned({"localhost"}, {host}, 30);
    return TlsServerIdentity::FromPem(made.CertificatePem, made.PrivateKeyPem, error);
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

std::string OfflineServers::Sign(std::string_view payload) const {
  return Shared::Crypto::SignedDocument::Seal(payload, mSigning.Private);
}

std::string OfflineServers::PublicKeyText() const { return Shared::Crypto::Ed25519::KeyText(mSigning.Public); }

std::string OfflineServers::RemoteConfigJson() const {
  Platform::Json::OrderedValue config = Platform::Json::OrderedValue::object();
  config["buildVersion"] = mBuildVersion;
  // The ad mediation service's key, as a published configuration carries it.
  config["adMediationAppKey"] = mAdMediationKey;
  if (mCollector) {
    config["statisticsGateURL"] = mCollector->BulkUrl();
    config["statisticsGateAPIKey"] = mStatisticsKey;
    config["chatToken"] = mChatToken;
  }
  return Platform::Json::Dump(config);
}

}  // namespace Servers
