#include "client/app/inventory/SubServices.h"

#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"

namespace ArvMeta::Items {

using Client::Hooks::RequestsExtensions;

namespace {

// Without a protocol nothing can be sent; the caller's screen stays as it is.
bool HasProtocol(const ItemsService::SubService& service, const char* operation) {
  if (service.Protocol() != nullptr) return true;
  Shared::Log::e("{0}: no meta protocol", operation);
  return false;
}

}  // namespace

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

void HeroesSubService::UnEquipSkin(const Shared::ArvMeta::Items::HeroItem& heroItem) {
  if (!HasProtocol(*this, "HeroesSubService.UnEquipSkin")) return;
  Meta::Common::Yal::HeroSkins::UnEquipSkinRequest request(heroItem.ItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Heroes.UnEquipSkin, request);
}

void QuestsService::CollectRewards(ItemID questsListsItemId, const std::string& questId) {
  if (!HasProtocol(*this, "QuestsService.CollectRewards")) return;
  Meta::Common::Yal::Quests::CollectQuestRewardsRequest request(questsListsItemId, questId);
  using Response = Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->Quests.CollectQuestRewards, request,
                                         std::function<void(NewProtocol::IRequestSuccess<Response>&)>(
                                             [](NewProtocol::IRequestSuccess<Response>& success) {
                                               const Response* reply = success.Response();
                                               if (reply != nullptr && reply->DropItems) {
                                                 Client::Hooks::MetaScreens().ShowRewards(*reply->DropItems);
                                               }
                                             }));
}

void QuestsService::SkipQuest(ItemID questsListsItemId, const std::string& questId) {
  if (!HasProtocol(*this, "QuestsService.SkipQuest")) return;
  Meta::Common::Yal::Quests::ForceCompleteQuestRequest request(questsListsItemId, questId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Quests.ForceCompleteQuest, request);
}

}  // namespace ArvMeta::Items
