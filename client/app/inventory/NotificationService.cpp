/*
 * Connects the protocol's notification slots to this service's events, and disconnects them again.
 * Both directions run through SetHandlers, with the stored protocol pointer telling Deactivate
 * where to detach. The installed processors refer to the service and its event members, so it must
 * stay alive and in place until Deactivate has run.
 */
#include "client/app/inventory/NotificationService.h"

#include "client/app/network/MetaYalProtocol.h"

namespace ArvMeta::Notifications {

using Shared::ArvMeta::ItemsDropData;

void NotificationService::Activate(MetaYalProtocol& protocol) {
  _protocol = &protocol;
  SetHandlers(protocol, true);
}

void NotificationService::Deactivate() {
  // Does nothing when inactive, so a repeated call is harmless; otherwise the protocol must still
  // exist here.
  if (_protocol != nullptr) SetHandlers(*_protocol, false);
  _protocol = nullptr;
}

void NotificationService::SetHandlers(MetaYalProtocol& protocol, bool on) {
  auto& n = protocol.Notifications;
  // Keep this list in step with the registrations below: a slot left out would go on calling into
  // the service after Deactivate.
  if (!on) {
    n.AutoLevelUp.SetProcessor(nullptr);
    n.StoreItemAutoPurchase.SetProcessor(nullptr);
    n.FoundersPackNameRequired.SetProcessor(nullptr);
    n.TowerMissionCompleted.SetProcessor(nullptr);
    n.AsyncPvpArenaBattleCompleted.SetProcessor(nullptr);
    n.SoftLaunchRewardDidntReceived.SetProcessor(nullptr);
    n.SoftLaunchReward.SetProcessor(nullptr);
    n.OfferWallRewards.SetProcessor(nullptr);
    n.AggregatorMissionsSeasonEnd.SetProcessor(nullptr);
    n.AggregatorMissionsChestsCollected.SetProcessor(nullptr);
    return;
  }
  // A drop event hands its subscribers the message itself.
  auto drop = [](Shared::Event<const ItemsDropData*>& event) {
    // The message is freed when the processor returns, so subscribers must copy what they keep. A
    // null message is passed on as a null pointer.
    return [&event](std::unique_ptr<ItemsDropData> message) { event.Invoke(message.get()); };
  };
  n.AutoLevelUp.SetProcessor([this](std::unique_ptr<Shared::ArvMeta::Items::AutoLevelUpNotification> message) {
    // Unlike the plain drop events, a null message raises nothing here, because its fields are
    // read first.
    if (message) AutoLevelUp.Invoke(message->ItemId, message->DropItems.get());
  });
  n.StoreItemAutoPurchase.SetProcessor(drop(StoreItemAutoPurchase));
  n.FoundersPackNameRequired.SetProcessor(
      [this](std::unique_ptr<Shared::ArvMeta::EmptyRequest>) { FoundersPackNameRequired.Invoke(); });
  n.TowerMissionCompleted.SetProcessor(drop(TowerMissionCompleted));
  n.AsyncPvpArenaBattleCompleted.SetProcessor(drop(AsyncPvpArenaBattleCompleted));
  n.SoftLaunchRewardDidntReceived.SetProcessor(
      [this](std::unique_ptr<Shared::ArvMeta::EmptyRequest>) { SoftLaunchRewardDidntReceived.Invoke(); });
  n.SoftLaunchReward.SetProcessor(drop(SoftLaunchReward));
  n.OfferWallRewards.SetProcessor(
      [this](std::unique_ptr<Shared::Meta::Common::OfferWallRewardsNotification> message) {
        if (message) OfferWallRewards.Invoke(message->DropItems.get());
      });
  n.AggregatorMissionsSeasonEnd.SetProcessor(
      [this](std::unique_ptr<Shared::Meta::Common::AggregatorMissionsSeasonEndNotification> message) {
        if (message) AggregatorMissionsSeasonEnd.Invoke(message->SeasonNumber);
      });
  n.AggregatorMissionsChestsCollected.SetProcessor(drop(AggregatorMissionsChestsCollected));
}

}  // namespace ArvMeta::Notifications
