#pragma once

// The owner of the meta request sub-services, one per family of items or
// features, made afresh at each activation on the connection's declaration
// set, and the joiner of the server's multi-part item update push: the
// parts of one update are collected in arrival order and handed on as one
// list once the final part is in.
//
// The sub-service classes register their construction under their slot
// (RegisterSubService); an activation creates every registered slot in the
// order of the slots.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Event.h"
#include "meta/models/ItemUpdates.h"

class MetaYalProtocol;

namespace ArvMeta::Items {

class HeroesSubService;
class QuestsService;
class EquipmentsSubService;
class BuildingsSubService;
class ContainersSubService;
class AccountsSubService;
class MissionsSubService;
class StoryMissionsSubService;
class DailyMissionsSubService;
class TowerMissionsSubService;
class HeroTaskBuildingService;
class OffersSubService;
class MineSubService;
class ShopSubService;
class AsyncPvpArenaSubService;
class CraftSubService;
class RewardedVideoSubService;
class GameEventsSubService;
class RunesSubService;

class ItemsService {
 public:
  using UpdateList = std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>>;

  // The sub-service slots in their construction order.
  enum class SubServiceKind : int32_t {
    Heroes = 0,
    Equipments,
    Buildings,
    HeroTasks,
    StoryMissions,
    Tower,
    Accounts,
    Containers,
    Missions,
    Offers,
    Mine,
    Shop,
    AsyncPvpArena,
    Craft,
    RewardedVideo,
    DailyMissions,
    Quests,
    GameEvents,
    Runes,
    Count
  };

  // The common base of the sub-services: the owning service and, through
  // it, the declaration set of the latest activation.
  class SubService {
   public:
    explicit SubService(ItemsService& service) : mService(&service) {}
    virtual ~SubService() = default;
    SubService(const SubService&) = delete;
    SubService& operator=(const SubService&) = delete;

    ItemsService& Service() const { return *mService; }
    // Read at every use: the protocol of the latest activation.
    MetaYalProtocol* Protocol() const { return mService->_protocol; }

   private:
    ItemsService* mService;
  };

  using SubServiceMaker = std::function<std::unique_ptr<SubService>(ItemsService&)>;
  // The maker of a slot (one per slot; a later registration replaces it).
  static void RegisterSubService(SubServiceKind kind, SubServiceMaker maker);

  ItemsService();
  ~ItemsService();
  ItemsService(const ItemsService&) = delete;
  ItemsService& operator=(const ItemsService&) = delete;

  // Stores the protocol, makes the sub-services (the previous ones are
  // dropped) and takes the item update push.
  void Activate(MetaYalProtocol& protocol);
  // Lets the push go and empties the join buffer: parts of a batch that
  // never finished belong to a connection that is gone.
  void Deactivate();
  bool IsActive() const { return mActive; }

  // The joined list; valid only during the call (emptied right after).
  Shared::Event<UpdateList&> ItemsUpdated;

  // One part of the push (the handler of ItemsUpdated on the protocol).
  void OnItemsUpdated(Shared::ArvMeta::Items::ItemsUpdate& update);

  // The sub-service of a slot, or null before the first activation or for a
  // slot nothing registered.
  SubService* Get(SubServiceKind kind) const { return mSubServices[size_t(kind)].get(); }
  HeroesSubService* Heroes() const;
  QuestsService* Quests() const;
  EquipmentsSubService* Equipments() const;
  BuildingsSubService* Buildings() const;
  ContainersSubService* Containers() const;
  AccountsSubService* Accounts() const;
  MissionsSubService* Missions() const;
  StoryMissionsSubService* StoryMissions() const;
  DailyMissionsSubService* DailyMissions() const;
  TowerMissionsSubService* Tower() const;
  HeroTaskBuildingService* HeroTasks() const;
  OffersSubService* Offers() const;
  MineSubService* Mine() const;
  ShopSubService* Shop() const;
  AsyncPvpArenaSubService* AsyncPvpArena() const;
  CraftSubService* Craft() const;
  RewardedVideoSubService* RewardedVideo() const;
  GameEventsSubService* GameEvents() const;
  RunesSubService* Runes() const;

  MetaYalProtocol* CurrentProtocol() const { return _protocol; }
  // Entries waiting for the final part of their batch.
  size_t PendingEntries() const { return _aggregatedUpdates.size(); }

 private:
  MetaYalProtocol* _protocol = nullptr;
  bool mActive = false;
  UpdateList _aggregatedUpdates;
  bool mBufferMade = false;
  std::array<std::unique_ptr<SubService>, size_t(SubServiceKind::Count)> mSubServices;
};

}  // namespace ArvMeta::Items
