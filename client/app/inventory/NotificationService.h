#pragma once

// The server's notifications as client events: each message of the
// notifications group raises one event with the values its subscribers
// need, synchronously and in arrival order. Nothing is kept or shown here.
// The handlers are on the protocol only between Activate and Deactivate;
// subscriptions to the events are independent of that.

#include <cstdint>

#include "core/Event.h"
#include "meta/models/ItemUpdates.h"

class MetaYalProtocol;

namespace ArvMeta::Notifications {

class NotificationService {
 public:
  NotificationService() = default;
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  void Activate(MetaYalProtocol& protocol);
  void Deactivate();
  bool IsActive() const { return _protocol != nullptr; }

  // The message's item id and drop.
  Shared::Event<Shared::ArvMeta::Items::ItemID, const Shared::ArvMeta::ItemsDropData*> AutoLevelUp;
  Shared::Event<const Shared::ArvMeta::ItemsDropData*> StoreItemAutoPurchase;
  Shared::Event<> FoundersPackNameRequired;
  Shared::Event<const Shared::ArvMeta::ItemsDropData*> TowerMissionCompleted;
  Shared::Event<const Shared::ArvMeta::ItemsDropData*> AsyncPvpArenaBattleCompleted;
  Shared::Event<> SoftLaunchRewardDidntReceived;
  Shared::Event<const Shared::ArvMeta::ItemsDropData*> SoftLaunchReward;
  // The message's drop.
  Shared::Event<const Shared::ArvMeta::ItemsDropData*> OfferWallRewards;
  // The season number only; the generated drop stays behind.
  Shared::Event<int32_t> AggregatorMissionsSeasonEnd;
  Shared::Event<const Shared::ArvMeta::ItemsDropData*> AggregatorMissionsChestsCollected;

 private:
  void SetHandlers(MetaYalProtocol& protocol, bool on);

  MetaYalProtocol* _protocol = nullptr;
};

}  // namespace ArvMeta::Notifications
