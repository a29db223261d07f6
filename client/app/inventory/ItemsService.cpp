/*
 * Makes the sub-services of an ItemsService from a process-wide table of makers and joins the
 * parts of an item update into one list. Activation copies the table under its lock, fills the
 * slots in enum order and hooks the protocol's update push. Each part then goes through
 * OnItemsUpdated, which buffers its entries until the part numbered as the last arrives and raises
 * ItemsUpdated with the whole list. Deactivation unhooks the push and empties the buffer but
 * leaves the sub-services and the protocol pointer in place. Only the maker table has a lock; the
 * buffer has none, so parts must be handled one at a time.
 */
#include "client/app/inventory/ItemsService.h"

#include "client/app/inventory/MissionsSubService.h"

#include <algorithm>
#include <mutex>

#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/SubServices.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"

namespace ArvMeta::Items {

namespace {

// A first part names how many parts follow; the room made for all of them
// at once stays within this many entries, so that a part that claims 255
// more parts cannot make the client reserve hundreds of times its size.
constexpr size_t MAX_RESERVED_ENTRIES = 1u << 16;

// Makers is indexed by the slot's enum value, and an empty function means the slot gets no
// sub-service. Lock covers registration and the copy an activation takes; the defaults need no
// lock because they are filled in before anyone can reach the table.
struct SubServiceTable {
  std::mutex Lock;
  std::array<ItemsService::SubServiceMaker, size_t(ItemsService::SubServiceKind::Count)> Makers;
};

// Built on the first call, which the language makes safe against concurrent first callers, so a
// registration from another file's static initialiser works in any order. The table is allocated
// and never deleted, so it also stays usable while statics are being destroyed.
SubServiceTable& TheSubServiceTable() {
  static SubServiceTable* table = [] {
    auto* t = new SubServiceTable();
    // The sub-services this layer has itself.
    t->Makers[size_t(ItemsService::SubServiceKind::Heroes)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new HeroesSubService(s));
    };
    // The order of these assignments has no effect, since the enum value picks the slot: Quests is
    // set second here but is slot 16, so an activation makes it right after DailyMissions in slot
    // 15.
    t->Makers[size_t(ItemsService::SubServiceKind::Quests)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new QuestsService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Equipments)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new EquipmentsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Accounts)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new AccountsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Containers)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new ContainersSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Buildings)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new BuildingsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Missions)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new MissionsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::StoryMissions)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new StoryMissionsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::DailyMissions)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new DailyMissionsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Tower)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new TowerMissionsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::HeroTasks)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new HeroTaskBuildingService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Offers)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new OffersSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Mine)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new MineSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Shop)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new ShopSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::AsyncPvpArena)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new AsyncPvpArenaSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Craft)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new CraftSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::RewardedVideo)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new RewardedVideoSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::GameEvents)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new GameEventsSubService(s));
    };
    t->Makers[size_t(ItemsService::SubServiceKind::Runes)] = [](ItemsService& s) {
      return std::unique_ptr<ItemsService::SubService>(new RunesSubService(s));
    };
    // All 19 slots have a default maker by now; a registration replaces one of them.
    return t;
  }();
  return *table;
}

}  // namespace

// The first access to the table fills in the defaults, so a registered maker always lands on top
// of them, however early it comes. It takes effect at the next Activate; sub-services already made
// stay. An empty maker switches its slot off.
void ItemsService::RegisterSubService(SubServiceKind kind, SubServiceMaker maker) {
  // Count is the size of the array, one past the last slot, and would index outside it.
  if (kind == SubServiceKind::Count) return;
  SubServiceTable& table = TheSubServiceTable();
  std::lock_guard<std::mutex> guard(table.Lock);
  table.Makers[size_t(kind)] = std::move(maker);
}

ItemsService::ItemsService() = default;
ItemsService::~ItemsService() = default;

// Stores the protocol by pointer before any maker runs, so that a sub-service's constructor can
// already reach it through Protocol(). The protocol has to stay alive for as long as the
// sub-services are used.
void ItemsService::Activate(MetaYalProtocol& protocol) {
  _protocol = &protocol;
  std::array<SubServiceMaker, size_t(SubServiceKind::Count)> makers;
  {
    SubServiceTable& table = TheSubServiceTable();
    std::lock_guard<std::mutex> guard(table.Lock);
    // The makers are copied and run after the lock is released: a maker that registers another one
    // would otherwise lock the same non-recursive mutex twice.
    makers = table.Makers;
  }
  for (size_t i = 0; i < makers.size(); ++i) {
    // The previous activation's sub-service is dropped, not deactivated.
    mSubServices[i].reset();
    // A maker sees the slots before its own already renewed and the later ones as the previous
    // activation left them. While Buildings (2) is made, Get(Heroes) gives the new object and
    // Get(Quests) the old one, or null at the first activation.
    if (makers[i]) mSubServices[i] = makers[i](*this);
  }
  // The processor holds a bare pointer to this service, so Deactivate has to run before the
  // service goes away while the protocol lives on. The update is owned by the processor, which
  // lets OnItemsUpdated move the entries out of it.
  protocol.ItemsUpdated.SetProcessor(
      [this](std::unique_ptr<Shared::ArvMeta::Items::ItemsUpdate> update) {
        if (update) OnItemsUpdated(*update);
      });
  mActive = true;
}

// The sub-services and _protocol are kept, so the getters and CurrentProtocol() answer as before;
// IsActive() is what tells the difference.
void ItemsService::Deactivate() {
  // Unhooked first, so that no further part reaches the buffer once it has been emptied.
  if (_protocol != nullptr) _protocol->ItemsUpdated.SetProcessor(nullptr);
  if (!_aggregatedUpdates.empty()) {
    Shared::Log::w("[Item] {0} entries of an unfinished update dropped at deactivation", _aggregatedUpdates.size());
  }
  _aggregatedUpdates.clear();
  mActive = false;
}

// This getter and the ones below give null for an empty slot and also when a registered maker
// built some other class, because the cast is checked. Callers have to test the result.
HeroesSubService* ItemsService::Heroes() const {
  return dynamic_cast<HeroesSubService*>(Get(SubServiceKind::Heroes));
}

QuestsService* ItemsService::Quests() const { return dynamic_cast<QuestsService*>(Get(SubServiceKind::Quests)); }

EquipmentsSubService* ItemsService::Equipments() const {
  return dynamic_cast<EquipmentsSubService*>(Get(SubServiceKind::Equipments));
}

AccountsSubService* ItemsService::Accounts() const {
  return dynamic_cast<AccountsSubService*>(Get(SubServiceKind::Accounts));
}

ContainersSubService* ItemsService::Containers() const {
  return dynamic_cast<ContainersSubService*>(Get(SubServiceKind::Containers));
}

BuildingsSubService* ItemsService::Buildings() const {
  return dynamic_cast<BuildingsSubService*>(Get(SubServiceKind::Buildings));
}

MissionsSubService* ItemsService::Missions() const {
  return dynamic_cast<MissionsSubService*>(Get(SubServiceKind::Missions));
}

StoryMissionsSubService* ItemsService::StoryMissions() const {
  return dynamic_cast<StoryMissionsSubService*>(Get(SubServiceKind::StoryMissions));
}

DailyMissionsSubService* ItemsService::DailyMissions() const {
  return dynamic_cast<DailyMissionsSubService*>(Get(SubServiceKind::DailyMissions));
}

TowerMissionsSubService* ItemsService::Tower() const {
  return dynamic_cast<TowerMissionsSubService*>(Get(SubServiceKind::Tower));
}

HeroTaskBuildingService* ItemsService::HeroTasks() const { return dynamic_cast<HeroTaskBuildingService*>(Get(SubServiceKind::HeroTasks)); }

OffersSubService* ItemsService::Offers() const { return dynamic_cast<OffersSubService*>(Get(SubServiceKind::Offers)); }

MineSubService* ItemsService::Mine() const { return dynamic_cast<MineSubService*>(Get(SubServiceKind::Mine)); }

ShopSubService* ItemsService::Shop() const { return dynamic_cast<ShopSubService*>(Get(SubServiceKind::Shop)); }

AsyncPvpArenaSubService* ItemsService::AsyncPvpArena() const { return dynamic_cast<AsyncPvpArenaSubService*>(Get(SubServiceKind::AsyncPvpArena)); }

CraftSubService* ItemsService::Craft() const { return dynamic_cast<CraftSubService*>(Get(SubServiceKind::Craft)); }

RewardedVideoSubService* ItemsService::RewardedVideo() const { return dynamic_cast<RewardedVideoSubService*>(Get(SubServiceKind::RewardedVideo)); }

GameEventsSubService* ItemsService::GameEvents() const { return dynamic_cast<GameEventsSubService*>(Get(SubServiceKind::GameEvents)); }

RunesSubService* ItemsService::Runes() const { return dynamic_cast<RunesSubService*>(Get(SubServiceKind::Runes)); }

// Parts 0, 1 and 2 of an update with MaxPartNum 2, holding 10, 0 and 5 entries, end in one
// ItemsUpdated call with 15 entries in arrival order.
void ItemsService::OnItemsUpdated(Shared::ArvMeta::Items::ItemsUpdate& update) {
  // MaxPartNum is the number of the last part, not their count: an update in one part is 0 of 0,
  // both first and final.
  const bool finalPart = update.PartNum == update.MaxPartNum;
  // A new batch begins while the last one never saw its final part: what
  // it holds would otherwise be applied with the new batch.
  if (update.PartNum == 0 && !_aggregatedUpdates.empty()) {
    Shared::Log::w("[Item] Unfinished update of {0} entries dropped: a new update began",
                   _aggregatedUpdates.size());
    _aggregatedUpdates.clear();
  }
  // An empty part raises nothing by itself; only an empty final part with entries already waiting
  // goes on to the event below.
  if (update.Items.empty()) {
    // An empty final part still ends the batch the earlier parts began.
    if (!finalPart || _aggregatedUpdates.empty()) return;
  } else {
    // Done once in the life of the service: clear() keeps a vector's capacity, so later batches
    // fill the same room.
    if (!mBufferMade) {
      // The first part's size stands for every part: 100 entries with MaxPartNum 3 reserve 400.
      // For 1000 entries with MaxPartNum 255 the product is 256000 and the cap makes it 65536; the
      // list can still grow past that.
      const size_t wanted = update.Items.size() * (size_t(update.MaxPartNum) + 1);
      _aggregatedUpdates.reserve(std::min(wanted, MAX_RESERVED_ENTRIES));
      mBufferMade = true;
    }
    for (size_t i = 0; i < update.Items.size(); ++i) {
      // A null entry is logged with its index in this part and still joined, so handlers of
      // ItemsUpdated must expect nulls in the list.
      if (!update.Items[i]) Shared::Log::w("[Item] Part update NULL: {0}", i);
      _aggregatedUpdates.push_back(std::move(update.Items[i]));
    }
    update.Items.clear();
  }
  if (!finalPart) return;
  // Handlers get the list by reference and may move entries out of it. If one throws, the batch is
  // still cleared below, so it cannot leak into the next update.
  try {
    ItemsUpdated.Invoke(_aggregatedUpdates);
  } catch (const std::exception& e) {
    // Server data never stops the connection: the batch is logged and gone.
    Shared::Log::e("[Item] Applying an update failed: {0}", e.what());
  }
  _aggregatedUpdates.clear();
}

}  // namespace ArvMeta::Items
