#pragma once

// The one data root of the run: the signed-in player, the design databases
// loaded from the bundles, the meta services and the inventory mirror, the
// current application state and scene, and the queue of actions for the
// next lobby start. The core loop host holds it and installs it as the
// current one; everything reaches it through Current().
//
// The data root sits below the services it owns: a service of a higher
// sub-folder registers how it is made (RegisterServices), and the
// constructor makes every registered one in order.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "client/app/core/PlayerData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/network/PlayerDataService.h"
#include "core/Event.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/Item.h"

class MetaYalProtocol;

namespace ArvMeta {
class PlayerInventory;
class BattleService;
}  // namespace ArvMeta
namespace ArvMeta::PlayerData {
class BattleResults;
}
namespace Shared::ArvMeta::AsyncPvpArena {
class MetaPlayerHero;
}

namespace Client::CoreLoop {

class BattleContext;

enum class CoreLoopState : int32_t {
  LoadExtraData = 0,
  Init = 1,
  Loading = 2,
  ArvLobby = 3,
  MainMenu = 4,
  BattleLoading = 5,
  Battle = 7,
  AfterBattle = 8,
  Authorization = 9,
  MetaServerConnect = 10,
  ApplicationQuit = 11,
  Start = 12,
};

// A service the data root owns for a higher layer: it follows the meta
// connection and forgets its state on a reconnect from scratch.
class IDataRootService {
 public:
  virtual ~IDataRootService() = default;
  virtual void Activate(MetaYalProtocol& protocol) = 0;
  virtual void Deactivate() = 0;
  virtual void Clear() = 0;
};

// What a PvE mission starts with: the own heroes (item ids, raw), their
// health shares when the battle continues one, the recorded heroes of an
// opponent with their board name, the mission uid and its recommended power.
struct MissionStartRequest {
  std::vector<int32_t> HeroItemIds;
  const std::vector<float>* HeroesHps = nullptr;
  const std::vector<std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>>* EnemyHeroes = nullptr;
  std::string EnemyName;
  std::string MissionId;
  int32_t MissionPower = 0;
};

class CoreLoopData {
 public:
  // How a registered service of a higher layer is made: the owned service
  // and the typed view of it.
  template <class T>
  struct Made {
    std::unique_ptr<IDataRootService> Owned;
    T* Typed = nullptr;
  };
  struct ServiceMakers {
    std::function<Made<ArvMeta::PlayerInventory>()> PlayerInventory;
    std::function<Made<ArvMeta::BattleService>()> BattleService;
    std::function<Made<ArvMeta::PlayerData::BattleResults>()> BattleResults;
  };
  // Replaces the makers the next data root uses.
  static void RegisterServices(ServiceMakers makers);

  // The current data root, or null. Inline: the item rules of list rows ask
  // it per call.
  static CoreLoopData* Current() { return sCurrent.load(std::memory_order_acquire); }
  // Installs `data` (not owned; null for none) and returns the one before.
  static CoreLoopData* SetCurrent(CoreLoopData* data);
  // The current root's inventory and item descriptions; null without a
  // root.
  static ArvMeta::PlayerInventory* CurrentInventory() {
    const CoreLoopData* data = Current();
    return data != nullptr ? data->PlayerInventory() : nullptr;
  }
  static const Shared::CommonData::Yal::ItemsDescriptions* CurrentItems() {
    const CoreLoopData* data = Current();
    return data != nullptr ? data->ItemsDescriptions() : nullptr;
  }

  // Makes the player inventory (when registered), the player data service,
  // the server time watcher and the empty lobby-start queue, in that order.
  CoreLoopData();
  ~CoreLoopData();
  CoreLoopData(const CoreLoopData&) = delete;
  CoreLoopData& operator=(const CoreLoopData&) = delete;

  // --- the player ---
  std::unique_ptr<Client::CoreLoop::PlayerData> PlayerData;

  // --- the design databases (set by the data load, kept for the run) ---
  const Shared::CommonData::Yal::ItemsDescriptions* ItemsDescriptions() const { return mItemsDescriptionsView; }
  const Shared::CommonData::Yal::StoreDescriptions* StoreDescriptions() const { return mStoreDescriptionsView; }
  const Shared::CommonData::Yal::PriceDescriptions* PriceDescriptions() const { return mPriceDescriptionsView; }
  const Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions* MailMessagesDescriptions() const {
    return mMailMessagesDescriptionsView;
  }
  const Shared::Battle::Common::MissionsData* MissionsData() const { return mMissionsData.get(); }
  const Shared::Battle::Common::Descriptions* HeroDescriptions() const { return mHeroDescriptions.get(); }
  void SetItemsDescriptions(std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> v);
  void SetStoreDescriptions(std::unique_ptr<Shared::CommonData::Yal::StoreDescriptions> v);
  void SetPriceDescriptions(std::unique_ptr<Shared::CommonData::Yal::PriceDescriptions> v);
  void SetMailMessagesDescriptions(std::unique_ptr<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions> v);
  void SetMissionsData(std::unique_ptr<Shared::Battle::Common::MissionsData> v);
  void SetHeroDescriptions(std::unique_ptr<Shared::Battle::Common::Descriptions> v);
  // The four meta databases as another owner keeps them, loaded once for
  // several data roots (a test run, a tool): not owned, they must outlive
  // this data root; a null one leaves that database unset.
  struct SharedMetaDatabases {
    const Shared::CommonData::Yal::ItemsDescriptions* Items = nullptr;
    const Shared::CommonData::Yal::PriceDescriptions* Prices = nullptr;
    const Shared::CommonData::Yal::StoreDescriptions* Store = nullptr;
    const Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions* Mail = nullptr;
  };
  void UseSharedMetaDatabases(const SharedMetaDatabases& shared);
  // Loads "ItemsDb", "PricesDb", "StoreDb" and "MailMessagesDb" from the
  // data folder under `root`; false when any did not load (each failure is
  // logged by its database, which then stays empty).
  bool LoadMetaDatabases(const std::string& root);

  // --- the meta services ---
  ArvMeta::PlayerInventory* PlayerInventory() const { return mPlayerInventory; }
  // The match-maker's service (when registered), activated last.
  ArvMeta::BattleService* BattleService() const { return mBattleService; }
  // The battle results reporting with its queue of delayed results (when
  // registered); the lobby start calls its ProcessDelayedResults after the
  // lobby-start actions.
  ArvMeta::PlayerData::BattleResults* BattleResults() const { return mBattleResults; }
  ArvMeta::PlayerData::PlayerDataService& PlayerDataService() { return *mPlayerDataService; }
  Client::ServerTimeWatcher& ServerTime() { return *mServerTime; }

  // --- the application ---
  bool isLobbyLoadedOnce = false;
  CoreLoopState CurrentState = CoreLoopState::Start;
  std::string LastMissionGuid;
  std::string CurrentSceneName;
  std::function<void()> ChangeLanguage;

  // The lobby's battle starts, installed by the lobby state: a context, a PvE mission
  // from the player's hero items (health shares, enemy heroes and name,
  // mission id and power, extra mobs), and the developer test battle
  // (mission, ally max and total power, target power, ally and enemy heroes).
  using PlayerHeroes = std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>>;
  using TryStartMissionPvEParams = std::function<void(
      const std::vector<Shared::ArvMeta::Items::ItemID>*, const std::vector<float>*, PlayerHeroes, const std::string&,
      const std::string&, int32_t, const std::vector<Meta::Common::Yal::ExtraMobInfo>*)>;
  using TryStartCheatBattleAsyncParams = std::function<void(const Shared::Battle::Common::MissionInfo&, int32_t,
                                                            int32_t, int32_t, PlayerHeroes, PlayerHeroes)>;
  // Any battle context (a replay's, the test tools'): the lobby's start
  // with a context, the switch to BattleLoading.
  std::function<void(const std::shared_ptr<BattleContext>&)> TryStartLevelWithContext;
  TryStartMissionPvEParams TryStartMissionPvE;
  TryStartCheatBattleAsyncParams TryStartCheatBattleAsync;

  // Appends an action for the next lobby start; an empty one is ignored.
  void EnqueueLobbyStart(std::function<void()> action);
  // Runs the queued actions in order, also those queued meanwhile, until
  // the queue is empty.
  void ProcessLobbyStartActions();
  void ClearLobbyStartActions() { _lobbyStartActions.clear(); }
  size_t LobbyStartActionsCount() const { return _lobbyStartActions.size(); }
  // Run after the lobby-start queue (the delayed battle results).
  std::function<void()> AfterLobbyStartActions;
  // The mission-start entry the lobby state sets; unset, a start is logged
  // and dropped.
  std::function<void(const MissionStartRequest&)> StartMissionPvE;
  void RequestMissionPvE(const MissionStartRequest& request);

  // FreezeBattle and the session counter reset; the inventory forgets its items.
  void Clear();

  // The meta connection's state callback: Connected activates the meta
  // services (the inventory with its services, the player data service, the
  // server time), Active tells the player data, Stopped deactivates them;
  // every state is logged.
  void OnMetaStateChanged(int32_t state);
  // Raised with the protocol once the meta services are activated on
  // Connected, and with null once they are deactivated on Stopped: what
  // mirrors pushes of its own (the mailbox) switches with the connection.
  Shared::Event<MetaYalProtocol*> MetaConnectionChanged;

  bool FreezeBattle() const { return mFreezeBattle; }
  void SetFreezeBattle(bool v) { mFreezeBattle = v; }
  // The preferences "DrellanShowColliders" and "DrellanShowPerfomance".
  static bool ShowColliders();
  static void SetShowColliders(bool v);
  static bool ShowPhisicsPerfomance();
  static void SetShowPhisicsPerfomance(bool v);
  // True for the whole first run after installation (or a wipe), until Clear.
  bool IsFirstSession();

 private:
  inline static std::atomic<CoreLoopData*> sCurrent{nullptr};

  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> mItemsDescriptions;
  std::unique_ptr<Shared::CommonData::Yal::StoreDescriptions> mStoreDescriptions;
  std::unique_ptr<Shared::CommonData::Yal::PriceDescriptions> mPriceDescriptions;
  std::unique_ptr<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions> mMailMessagesDescriptions;
  // What the accessors give: the owned database or a shared one.
  const Shared::CommonData::Yal::ItemsDescriptions* mItemsDescriptionsView = nullptr;
  const Shared::CommonData::Yal::StoreDescriptions* mStoreDescriptionsView = nullptr;
  const Shared::CommonData::Yal::PriceDescriptions* mPriceDescriptionsView = nullptr;
  const Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions* mMailMessagesDescriptionsView = nullptr;
  std::unique_ptr<Shared::Battle::Common::MissionsData> mMissionsData;
  std::unique_ptr<Shared::Battle::Common::Descriptions> mHeroDescriptions;
  std::unique_ptr<IDataRootService> mInventoryService;
  ArvMeta::PlayerInventory* mPlayerInventory = nullptr;
  std::unique_ptr<IDataRootService> mBattleServiceOwned;
  ArvMeta::BattleService* mBattleService = nullptr;
  std::unique_ptr<IDataRootService> mBattleResultsOwned;
  ArvMeta::PlayerData::BattleResults* mBattleResults = nullptr;
  std::unique_ptr<ArvMeta::PlayerData::PlayerDataService> mPlayerDataService;
  std::unique_ptr<Client::ServerTimeWatcher> mServerTime;
  std::deque<std::function<void()>> _lobbyStartActions;
  bool mFreezeBattle = false;
  int32_t _sessionCount = 0;
};

}  // namespace Client::CoreLoop
