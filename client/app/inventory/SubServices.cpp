/*
 * Turns calls on heroes, equipment, buildings, containers, the account and quests into typed
 * requests on the meta protocol. Each method first checks that a protocol is there, then builds
 * its request from the arguments and passes it, with the matching protocol member, to
 * RequestWithSpinner; only the tutorial message goes out through a plain Send. The last argument
 * decides what becomes of the reply: a handler that shows a drop, one that checks a grade-up
 * result first, or one that passes the reply to the caller. Without a protocol a method returns at
 * once, and no handler or callback runs.
 */
#include "client/app/inventory/SubServices.h"

#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/SubServiceReplies.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/EquipmentModels.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"

namespace ArvMeta::Items {

using Client::Hooks::RequestsExtensions;

namespace {

// Success handlers of the replies that carry a drop or a grade-up result.
template <class TResponse>
std::function<void(NewProtocol::IRequestSuccess<TResponse>&)> ShowDropOf(
    std::unique_ptr<Shared::ArvMeta::ItemsDropData> TResponse::*field) {
  // The member pointer is captured by value, so one template serves reply types that keep their
  // drop in differently named fields.
  return [field](NewProtocol::IRequestSuccess<TResponse>& success) {
    const TResponse* reply = success.Response();
    // get() only lends the drop, which stays owned by the reply. An empty field reaches
    // ShowRewards as null.
    if (reply != nullptr) ArvMeta::ItemWithCountExtensions::ShowRewards((reply->*field).get(), nullptr);
  };
}

// A code the client does not know is the server's fault: logged, nothing shown.
template <class TResponse>
std::function<void(NewProtocol::IRequestSuccess<TResponse>&)> GradeUpRule() {
  // Shared by the hero, equipment and building grade-ups, whose reply types differ but all have a
  // Result and a GivenItems.
  return [](NewProtocol::IRequestSuccess<TResponse>& success) {
    const TResponse* reply = success.Response();
    if (reply == nullptr) return;
    // Widened to a plain integer so that a value outside the enum's named ones can still be
    // compared and logged as a number.
    const auto code = int32_t(reply->Result);
    // Codes 0 and 1 go on to the items. A code of 2, for example, is logged with the request's
    // name and returns before ShowRewards, even if the reply carries items.
    if (code != 0 && code != 1) {
      Shared::Log::e("Request to '{0}' answered with the unknown grade-up result {1}", success.Name(), code);
      return;
    }
    ArvMeta::ItemWithCountExtensions::ShowRewards(reply->GivenItems.get(), nullptr);
  };
}

}  // namespace

void HeroesSubService::StartGradeUp(ItemID heroItemId) {
  if (!HasProtocol(*this, "HeroesSubService.StartGradeUp")) return;
  Shared::ArvMeta::Items::StartHeroGradeUpRequest request(heroItemId);
  // The handler's template argument is the request's own Response type, so request, protocol
  // member and handler have to be changed together.
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.StartHeroGradeUp, request,
                                         GradeUpRule<Shared::ArvMeta::Items::StartHeroGradeUpRequest::Response>());
}

void HeroesSubService::StartLevelUp(ItemID heroItemId, ItemID buildingItemId, uint8_t slotIndex) {
  if (!HasProtocol(*this, "HeroesSubService.StartLevelUp")) return;
  Shared::ArvMeta::Items::StartHeroLevelUpRequest request(heroItemId, buildingItemId, slotIndex);
  // No success handler is passed, so nothing from this reply is shown.
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.StartHeroLevelUp, request);
}

void HeroesSubService::ResetLevels(ItemID heroItemId, ItemID buildingItemId) {
  if (!HasProtocol(*this, "HeroesSubService.ResetLevels")) return;
  Shared::ArvMeta::Items::ResetHeroLevelRequest request(heroItemId, buildingItemId);
  // ShowDrop fits here because the reply is itself an ItemsDropData. A reply that only contains a
  // drop needs ShowDropOf, and one with a result code needs GradeUpRule.
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.ResetHeroLevels, request,
                                         ShowDrop<Shared::ArvMeta::ItemsDropData>());
}

void EquipmentsSubService::StartGradeUp(ItemID weaponItemId) {
  if (!HasProtocol(*this, "EquipmentsSubService.StartGradeUp")) return;
  Shared::ArvMeta::Items::StartEquipmentGradeUpRequest request(weaponItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Equipment.StartEquipmentGradeUp, request,
                                         GradeUpRule<Shared::ArvMeta::Items::StartEquipmentGradeUpRequest::Response>());
}

// The second half of an equipment grade-up: it names the building as well as the weapon, and its
// reply is a bare drop with no result code to check.
void EquipmentsSubService::CollectGradeUp(ItemID weaponItemId, ItemID buildingItemId) {
  if (!HasProtocol(*this, "EquipmentsSubService.CollectGradeUp")) return;
  Shared::ArvMeta::Items::CompleteEquipmentGradeUpRequest request(weaponItemId, buildingItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Equipment.CompleteEquipmentGradeUp, request,
                                         ShowDrop<Shared::ArvMeta::ItemsDropData>());
}

void EquipmentsSubService::StartLevelUp(ItemID weaponItemId) {
  if (!HasProtocol(*this, "EquipmentsSubService.StartLevelUp")) return;
  Shared::ArvMeta::Items::StartEquipmentLevelUpRequest request(weaponItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Equipment.StartEquipmentLevelUp, request);
}

// The list is sent as given, even when it is empty, so a caller that wants no request for an empty
// selection has to check before calling.
void EquipmentsSubService::Deconstruct(const std::vector<ItemID>& itemIds) {
  if (!HasProtocol(*this, "EquipmentsSubService.Deconstruct")) return;
  Shared::Meta::Common::EquipmentDeconstructRequest request(itemIds);
  RequestsExtensions::RequestWithSpinner(Protocol()->Equipment.DeconstructEquipment, request,
                                         ShowDrop<Shared::ArvMeta::ItemsDropData>());
}

void BuildingsSubService::StartGradeUp(ItemID buildingItemId) {
  if (!HasProtocol(*this, "BuildingsSubService.StartGradeUp")) return;
  Shared::ArvMeta::Items::StartBuildingGradeUpRequest request(buildingItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Buildings.StartBuildingGradeUp, request,
                                         GradeUpRule<Shared::ArvMeta::Items::StartBuildingGradeUpRequest::Response>());
}

// Unlike StartGradeUp, whose reply has a result code, this one is answered with the drop itself
// and so skips GradeUpRule.
void BuildingsSubService::CollectGradeUp(ItemID buildingItemId) {
  if (!HasProtocol(*this, "BuildingsSubService.CollectGradeUp")) return;
  Shared::ArvMeta::Items::CompleteBuildingGradeUpRequest request(buildingItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Buildings.CompleteBuildingGradeUp, request,
                                         ShowDrop<Shared::ArvMeta::ItemsDropData>());
}

// The price comes from the caller and travels in the request; nothing here compares it with what
// the player owns.
void BuildingsSubService::ForceCompleteGradeUp(ItemID buildingItemId, const Shared::CommonData::Yal::ValuePrice& price) {
  if (!HasProtocol(*this, "BuildingsSubService.ForceCompleteGradeUp")) return;
  Shared::ArvMeta::Items::ForceCompleteBuildingGradeUpRequest request(buildingItemId, price);
  using Response = Shared::ArvMeta::Items::ForceCompleteBuildingGradeUpRequest::Response;
  // The drop sits in the reply's GivenItems field, so the handler is told which member to read. No
  // result code is looked at on this path.
  RequestsExtensions::RequestWithSpinner(Protocol()->Buildings.ForceCompleteBuildingGradeUp, request,
                                         ShowDropOf<Response>(&Response::GivenItems));
}

namespace {

// Adapts a caller's DropCallback to the success handler that a request expects, for the container
// calls whose drop the caller shows.
std::function<void(NewProtocol::IRequestSuccess<Shared::ArvMeta::ItemsDropData>&)> HandOn(
    ContainersSubService::DropCallback onCompleted) {
  // The callback is moved into the closure because the reply may come after the calling method has
  // returned.
  return [onCompleted = std::move(onCompleted)](NewProtocol::IRequestSuccess<Shared::ArvMeta::ItemsDropData>& success) {
    // An empty callback is allowed and simply drops the reply. The callback gets the response
    // pointer unchecked, so it must handle null, and nothing here keeps the drop alive for it
    // after the call.
    if (onCompleted) onCompleted(success.Response());
  };
}

}  // namespace

// The handler is passed through without a wrapper, so the caller gets the whole success object and
// not just a drop.
void AccountsSubService::Rename(const std::string& name, std::function<void(RenameReply&)> success) {
  if (!HasProtocol(*this, "AccountsSubService.Rename")) return;
  Shared::ArvMeta::RenamePlayerRequest request(name);
  RequestsExtensions::RequestWithSpinner(Protocol()->RenamePlayer, request, std::move(success));
}

void AccountsSubService::CompleteTutorialStage(int32_t stageId) {
  if (!HasProtocol(*this, "AccountsSubService.CompleteTutorialStage")) return;
  // The message holds a 16-bit stage id, so stageId must lie between -32768 and 32767; 40000 would
  // arrive as -25536. The cast has to be written out because brace initialisation rejects a
  // narrowing conversion.
  Shared::Meta::Common::CompletedTutorialStageRequest request{static_cast<int16_t>(stageId)};
  Protocol()->TutorialCompleted.Send(request);
}

// If the protocol is missing, onCompleted is never called, so a screen must not count on it to
// leave a waiting state. The same holds for OpenContainers and CollectAndOpen.
void ContainersSubService::CollectPack(ItemID containerBuildingId, int16_t packId, DropCallback onCompleted) {
  if (!HasProtocol(*this, "ContainersSubService.CollectPack")) return;
  Shared::ArvMeta::Items::CollectPackRequest request(containerBuildingId, packId);
  RequestsExtensions::RequestWithSpinner(Protocol()->CollectPack, request, HandOn(std::move(onCompleted)));
}

void ContainersSubService::OpenContainers(const std::vector<Shared::ArvMeta::Items::OpenContainer>& openContainers,
                                          DropCallback onCompleted) {
  if (!HasProtocol(*this, "ContainersSubService.OpenContainers")) return;
  Shared::ArvMeta::Items::OpenContainersRequest request(openContainers);
  RequestsExtensions::RequestWithSpinner(Protocol()->OpenContainers, request, HandOn(std::move(onCompleted)));
}

void ContainersSubService::OpenSteppedContainer(ItemID itemId) {
  if (!HasProtocol(*this, "ContainersSubService.OpenSteppedContainer")) return;
  Shared::ArvMeta::Items::SteppedContainerOpenRequest request(itemId);
  // This method has no callback parameter, so the drop goes through ShowDrop where the other
  // container calls use HandOn.
  RequestsExtensions::RequestWithSpinner(Protocol()->SteppedContainerOpen, request,
                                         ShowDrop<Shared::ArvMeta::ItemsDropData>());
}

// Collecting and opening travel in one request and give one reply, so onCompleted runs for both
// together. An empty collectInfo is passed on as it is.
void ContainersSubService::CollectAndOpen(
    const std::optional<Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo>& collectInfo,
    const std::vector<Shared::ArvMeta::Items::OpenContainer>& containers, DropCallback onCompleted) {
  if (!HasProtocol(*this, "ContainersSubService.CollectAndOpen")) return;
  Shared::ArvMeta::Items::CollectAndOpenRequest request(collectInfo, containers);
  RequestsExtensions::RequestWithSpinner(Protocol()->CollectAndOpenContainers, request, HandOn(std::move(onCompleted)));
}

// Only the hero's ItemId is read and the item is const, so the equipment held in memory is still
// the old one when this returns.
void HeroesSubService::Equip(const Shared::ArvMeta::Items::HeroItem& heroItem, ItemID equipmentId) {
  if (!HasProtocol(*this, "HeroesSubService.Equip")) return;
  Shared::ArvMeta::Items::HeroEquipEquipmentRequest request(heroItem.ItemId, equipmentId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.HeroEquip, request);
}

void HeroesSubService::UnEquip(const Shared::ArvMeta::Items::HeroItem& heroItem, ItemID equipmentId) {
  if (!HasProtocol(*this, "HeroesSubService.UnEquip")) return;
  Shared::ArvMeta::Items::HeroUnEquipEquipmentRequest request(heroItem.ItemId, equipmentId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.HeroUnEquip, request);
}

void HeroesSubService::EquipSkin(const Shared::ArvMeta::Items::HeroItem& heroItem, ItemID skinId) {
  if (!HasProtocol(*this, "HeroesSubService.EquipSkin")) return;
  Meta::Common::Yal::HeroSkins::EquipHeroSkinRequest request(heroItem.ItemId, skinId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.EquipHeroSkin, request);
}

// The request names the hero alone, whereas UnEquip must also say which piece comes off.
void HeroesSubService::UnEquipSkin(const Shared::ArvMeta::Items::HeroItem& heroItem) {
  if (!HasProtocol(*this, "HeroesSubService.UnEquipSkin")) return;
  Meta::Common::Yal::HeroSkins::UnEquipSkinRequest request(heroItem.ItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.UnEquipSkin, request);
}

void QuestsService::CollectRewards(ItemID questsListsItemId, const std::string& questId) {
  if (!HasProtocol(*this, "QuestsService.CollectRewards")) return;
  Meta::Common::Yal::Quests::CollectQuestRewardsRequest request(questsListsItemId, questId);
  using Response = Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response;
  // The lambda is wrapped in std::function by hand, which gives it the same type as the handlers
  // returned by the helper templates.
  RequestsExtensions::RequestWithSpinner(Protocol()->Quests.CollectQuestRewards, request,
                                         std::function<void(NewProtocol::IRequestSuccess<Response>&)>(
                                             [](NewProtocol::IRequestSuccess<Response>& success) {
                                               const Response* reply = success.Response();
                                               // This ShowRewards takes the drop by dereferencing
                                               // it, so both the reply and its DropItems must be
                                               // present; a reply without a drop shows nothing.
                                               if (reply != nullptr && reply->DropItems) {
                                                 Client::Hooks::MetaScreens().ShowRewards(*reply->DropItems);
                                               }
                                             }));
}

// Sent as a force-complete request without a success handler, so unlike CollectRewards it shows no
// drop.
void QuestsService::SkipQuest(ItemID questsListsItemId, const std::string& questId) {
  if (!HasProtocol(*this, "QuestsService.SkipQuest")) return;
  Meta::Common::Yal::Quests::ForceCompleteQuestRequest request(questsListsItemId, questId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Quests.ForceCompleteQuest, request);
}

}  // namespace ArvMeta::Items
