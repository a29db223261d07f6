/*
 * Builds the data root from registered service makers, swaps the process-wide current pointer and
 * carries the root through a run. The constructor reads the makers once, so they have to be
 * registered before a root is built. After that, connection states arrive in OnMetaStateChanged,
 * which switches the services on and off, while lobby actions wait in a queue until
 * ProcessLobbyStartActions drains it. The maker registry is guarded by a mutex and the current
 * pointer is atomic; the other members have no lock here.
 */
#include "client/app/core/CoreLoopData.h"

#include <atomic>
#include <mutex>

#include "client/app/network/MetaProtocol.h"
#include "log/Log.h"
#include "meta/database/MetaRecordRegistration.h"
#include "platform/prefs/Preferences.h"

namespace Client::CoreLoop {

namespace {

struct Registry {
  std::mutex Lock;
  CoreLoopData::ServiceMakers Makers;
};

// The local static is built on the first call, so makers can be registered even while the statics
// of other files are still being initialised.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

constexpr const char* FIRST_SESSION_PREF = "FIRST_SESSION_KEY";
constexpr const char* SHOW_COLLIDERS_KEY = "DrellanShowColliders";
constexpr const char* SHOW_PERFOMANCE_KEY = "DrellanShowPerfomance";

}  // namespace

// Replaces the whole set: a maker left empty means the next root goes without that service. Roots
// already built keep the services they have.
void CoreLoopData::RegisterServices(ServiceMakers makers) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Makers = std::move(makers);
}

// Returning the previous root lets a caller put it back later. The release half pairs with the
// acquire load in Current(), so a thread that sees the pointer also sees the finished root behind
// it.
CoreLoopData* CoreLoopData::SetCurrent(CoreLoopData* data) {
  return sCurrent.exchange(data, std::memory_order_acq_rel);
}

CoreLoopData::CoreLoopData() {
  ServiceMakers makers;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    // The makers are copied out and run after the lock is released; the mutex is not recursive, so
    // a maker that called RegisterServices under it would deadlock.
    makers = r.Makers;
  }
  if (makers.PlayerInventory) {
    // Owned decides the lifetime and Typed is a bare pointer beside it, so the two are stored and
    // dropped as a pair. Without a maker both stay null, which is why later calls test them.
    Made<ArvMeta::PlayerInventory> made = makers.PlayerInventory();
    mInventoryService = std::move(made.Owned);
    mPlayerInventory = made.Typed;
  }
  mPlayerDataService = std::make_unique<ArvMeta::PlayerData::PlayerDataService>();
  mServerTime = std::make_unique<Client::ServerTimeWatcher>();
  if (makers.BattleService) {
    Made<ArvMeta::BattleService> made = makers.BattleService();
    mBattleServiceOwned = std::move(made.Owned);
    mBattleService = made.Typed;
  }
  if (makers.BattleResults) {
    Made<ArvMeta::PlayerData::BattleResults> made = makers.BattleResults();
    mBattleResultsOwned = std::move(made.Owned);
    mBattleResults = made.Typed;
  }
}

CoreLoopData::~CoreLoopData() {
  // Only the installed root clears the pointer; if another root was made current meanwhile, that
  // one stays.
  if (Current() == this) SetCurrent(nullptr);
  mBattleResults = nullptr;
  mBattleResultsOwned.reset();
  mBattleService = nullptr;
  mBattleServiceOwned.reset();
  // The inventory goes before the databases its items point into.
  mPlayerInventory = nullptr;
  mInventoryService.reset();
}

// Replacing a database frees the earlier one, so the view is repointed at once and pointers taken
// from the accessor before this call must not be used again.
void CoreLoopData::SetItemsDescriptions(std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> v) {
  mItemsDescriptions = std::move(v);
  mItemsDescriptionsView = mItemsDescriptions.get();
}
void CoreLoopData::SetStoreDescriptions(std::unique_ptr<Shared::CommonData::Yal::StoreDescriptions> v) {
  mStoreDescriptions = std::move(v);
  mStoreDescriptionsView = mStoreDescriptions.get();
}
void CoreLoopData::SetPriceDescriptions(std::unique_ptr<Shared::CommonData::Yal::PriceDescriptions> v) {
  mPriceDescriptions = std::move(v);
  mPriceDescriptionsView = mPriceDescriptions.get();
}
void CoreLoopData::SetMailMessagesDescriptions(
    std::unique_ptr<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions> v) {
  mMailMessagesDescriptions = std::move(v);
  mMailMessagesDescriptionsView = mMailMessagesDescriptions.get();
}
void CoreLoopData::SetMissionsData(std::unique_ptr<Shared::Battle::Common::MissionsData> v) {
  mMissionsData = std::move(v);
}
void CoreLoopData::SetHeroDescriptions(std::unique_ptr<Shared::Battle::Common::Descriptions> v) {
  mHeroDescriptions = std::move(v);
}

// Only the views move; databases this root already owns stay allocated but are no longer handed
// out. A later Set call points its view back at an owned one.
void CoreLoopData::UseSharedMetaDatabases(const SharedMetaDatabases& shared) {
  mItemsDescriptionsView = shared.Items;
  mPriceDescriptionsView = shared.Prices;
  mStoreDescriptionsView = shared.Store;
  mMailMessagesDescriptionsView = shared.Mail;
}

bool CoreLoopData::LoadMetaDatabases(const std::string& root) {
  // The data files' factory reads the meta records only once they are listed.
  Shared::CommonData::Yal::RegisterMetaRecords();
  auto items = std::make_unique<Shared::CommonData::Yal::ItemsDescriptions>();
  auto prices = std::make_unique<Shared::CommonData::Yal::PriceDescriptions>();
  auto store = std::make_unique<Shared::CommonData::Yal::StoreDescriptions>();
  auto mail = std::make_unique<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions>();
  bool ok = items->Load(root);
  // Load stands to the left of && so that it runs even after a failure. If only the items fail,
  // the other three still load, all four are installed and the result is false.
  ok = prices->Load(root) && ok;
  ok = store->Load(root) && ok;
  ok = mail->Load(root) && ok;
  SetItemsDescriptions(std::move(items));
  SetPriceDescriptions(std::move(prices));
  SetStoreDescriptions(std::move(store));
  SetMailMessagesDescriptions(std::move(mail));
  return ok;
}

void CoreLoopData::RequestMissionPvE(const MissionStartRequest& request) {
  if (!StartMissionPvE) {
    Shared::Log::e("CoreLoopData.RequestMissionPvE: no mission start for '{0}'", request.MissionId);
    return;
  }
  StartMissionPvE(request);
}

void CoreLoopData::EnqueueLobbyStart(std::function<void()> action) {
  if (action) _lobbyStartActions.push_back(std::move(action));
}

void CoreLoopData::ProcessLobbyStartActions() {
  while (!_lobbyStartActions.empty()) {
    // The action leaves the queue before it runs, so it may enqueue more or clear the queue
    // without destroying itself, and one that throws is not run again.
    std::function<void()> action = std::move(_lobbyStartActions.front());
    _lobbyStartActions.pop_front();
    if (!action) continue;
    try {
      action();
    } catch (const std::exception& e) {
      // One failing action does not keep the lobby from the others.
      Shared::Log::wtf(e);
    }
  }
  if (AfterLobbyStartActions) AfterLobbyStartActions();
}

void CoreLoopData::Clear() {
  mFreezeBattle = false;
  // Zero means the preference has not been read yet, so the next IsFirstSession asks the store
  // again.
  _sessionCount = 0;
  if (mInventoryService) mInventoryService->Clear();
}

void CoreLoopData::OnMetaStateChanged(int32_t state) {
  using State = Meta2ClientProtocol::ClientToMetaServerProtocol::State;
  const State s = static_cast<State>(state);
  Shared::Log::i("Network state changed to '{0}'", Meta2ClientProtocol::ClientToMetaServerProtocol::StateName(s));
  switch (s) {
    case State::Connected: {
      MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
      // Without a protocol nothing is activated and MetaConnectionChanged is not raised.
      if (protocol == nullptr) return;
      if (mInventoryService) mInventoryService->Activate(*protocol);
      mPlayerDataService->Activate(*protocol);
      mServerTime->Activate(*protocol);
      if (mBattleServiceOwned) mBattleServiceOwned->Activate(*protocol);
      // Raised last, so listeners find the services above already activated.
      MetaConnectionChanged.Invoke(protocol);
      break;
    }
    case State::Active:
      if (PlayerData) PlayerData->OnConnect();
      break;
    case State::Stopped:
      if (mInventoryService) mInventoryService->Deactivate();
      mPlayerDataService->Deactivate();
      mServerTime->Deactivate();
      if (mBattleServiceOwned) mBattleServiceOwned->Deactivate();
      MetaConnectionChanged.Invoke(nullptr);
      break;
    default:
      break;
  }
}

bool CoreLoopData::ShowColliders() { return Platform::Prefs::Preferences().GetInt(SHOW_COLLIDERS_KEY, 0) > 0; }
void CoreLoopData::SetShowColliders(bool v) { Platform::Prefs::Preferences().SetInt(SHOW_COLLIDERS_KEY, v ? 1 : 0); }
bool CoreLoopData::ShowPhisicsPerfomance() { return Platform::Prefs::Preferences().GetInt(SHOW_PERFOMANCE_KEY, 0) > 0; }
void CoreLoopData::SetShowPhisicsPerfomance(bool v) {
  Platform::Prefs::Preferences().SetInt(SHOW_PERFOMANCE_KEY, v ? 1 : 0);
}

bool CoreLoopData::IsFirstSession() {
  // A missing preference reads as 1, the first run, and 2 is stored at once for later runs. The
  // member keeps the 1, so the answer stays true during this run; after Clear the stored 2 is read
  // and it turns false.
  if (_sessionCount == 0) {
    _sessionCount = Platform::Prefs::Preferences().GetInt(FIRST_SESSION_PREF, 1);
    if (_sessionCount == 1) Platform::Prefs::Preferences().SetInt(FIRST_SESSION_PREF, 2);
  }
  return _sessionCount == 1;
}

}  // namespace Client::CoreLoop
