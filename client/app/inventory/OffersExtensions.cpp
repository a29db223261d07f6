/*
 * Decides when a personal offer pops up by itself, and finds its texts, icon, window and items.
 * AutoShow walks the inventory and asks IsNeedToAutoShow, which weighs the offer's stored mark
 * against CurrentMarkTime; MarkAsViewed writes that mark. The marks are one shared record, loaded
 * by ViewedOffers on first use and dropped by Forget. Mark times come from a replaceable local
 * clock, while GetRemainingTime goes by the server's.
 */
#include "client/app/inventory/OffersExtensions.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/PrefsRecords.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/localization/LocalizationController.h"
#include "meta/items/StoreDescriptions.h"

namespace ArvMeta {

namespace OfferModels = Shared::Meta::Common::Offers;
using OfferModels::OfferClientItem;

namespace {

std::function<Shared::DateTime()>& OfferMarkClock() {
  static std::function<Shared::DateTime()> clock;
  return clock;
}

std::optional<Client::PlayerPrefsDictionary>& OfferViewedRecord() {
  static std::optional<Client::PlayerPrefsDictionary> record;
  return record;
}

}  // namespace

// The text found for the key is tried as a term in turn: if GetTranslation knows it, the
// translation wins, otherwise the text itself is returned. A null table or an empty key gives an
// empty string.
std::string LocalizationsClientExtensions::Get(const Shared::Meta::Common::LocalizationsClient* localizations,
                                               const std::string& key) {
  if (localizations == nullptr || key.empty()) return std::string();
  std::string text = localizations->GetText(key, Client::Localization::LocalizationManager::CurrentLanguageCode());
  // An offer may name a term of the client's own tables instead of carrying
  // its texts: it then reads in the player's language and follows a change.
  if (std::optional<std::string> term = Client::Localization::LocalizationManager::GetTranslation(text)) return *term;
  return text;
}

const OfferModels::VisualStageTemplateClient* VisualTemplateExtensions::GetStage(
    const OfferModels::VisualTemplateClient* visualTemplate, int16_t stageId) {
  if (visualTemplate == nullptr) return nullptr;
  for (const auto& stage : visualTemplate->Stages) {
    if (stage != nullptr && stage->StageId == stageId) return stage.get();
  }
  return nullptr;
}

std::optional<int32_t> OffersExtensions::WindowIdOf(uint8_t templateId) {
  switch (templateId) {
    case OfferModels::VisualTemplates::Generic: return 74;
    case OfferModels::VisualTemplates::Select: return 73;
    case OfferModels::VisualTemplates::With2Items: return 79;
    case OfferModels::VisualTemplates::With6Items: return 72;
    case OfferModels::VisualTemplates::With2ItemsV2: return 145;
    case OfferModels::VisualTemplates::With6ItemsV2: return 144;
    default: return std::nullopt;
  }
}

std::string OffersExtensions::GetIconSpritePath(const OfferClientItem& offer) {
  const Client::CoreLoop::CoreLoopData* data = RulesData();
  const Shared::CommonData::Yal::StoreDescriptions* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  if (store == nullptr || offer.Template == nullptr) return std::string();
  const Shared::CommonData::Yal::OfferImageDescription* image = nullptr;
  if (!store->Images.TryGetValue(offer.Template->IconId, image) || image == nullptr) return std::string();
  return image->image;
}

Shared::SystemTimeSpan OffersExtensions::GetRemainingTime(const OfferClientItem& offer) {
  if (!offer.IsActive()) return Shared::SystemTimeSpan::Zero();
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr) return Shared::SystemTimeSpan::Zero();
  return data->ServerTime().GetRemainingTime(offer.ExpireTime);
}

// The table's iteration order picks the offer, since the loop stops at the first match. No mark is
// written here, so until MarkAsViewed runs for that offer a later call can pick it again.
void OffersExtensions::AutoShow() {
  if (Client::Hooks::WindowStack().IsTutorialRunning()) return;
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return;
  for (const auto& [id, offer] : inventory->Offers) {
    if (offer == nullptr || !offer->IsActive() || !IsNeedToAutoShow(*offer)) continue;
    Show(*offer);
    return;
  }
}

bool OffersExtensions::IsNeedToAutoShow(const OfferClientItem& offer) {
  if (offer.OfferTypeId == NOT_AUTO_SHOWN_TYPE) return false;
  // A missing mark reads as 0. Without a timeout, having any mark blocks the offer. With one the
  // comparison is strict: for a timeout of 3600, a mark at 1000 still blocks at 4600 and lets the
  // offer show at 4601.
  const int32_t markTime = ViewedOffers().Get(GetKeyForView(offer.ItemId, offer.RepeatCount), 0);
  if (offer.RepeatShowTimeOut == 0) return markTime == 0;
  // The 32-bit difference wraps as the stored marks do.
  const int32_t passed = int32_t(uint32_t(CurrentMarkTime()) - uint32_t(markTime));
  return int64_t(offer.RepeatShowTimeOut) < int64_t(passed);
}

void OffersExtensions::Show(const OfferClientItem& offer) { Client::Hooks::StoreWindows().ShowOffer(offer); }

const OfferClientItem* OffersExtensions::TryGetFirstOfferByTag(const Offers& offers, const std::string& tag) {
  if (tag.empty()) return nullptr;
  for (const auto& [id, offer] : offers) {
    if (offer == nullptr || !offer->IsActive()) continue;
    if (std::find(offer->Tags.begin(), offer->Tags.end(), tag) != offer->Tags.end()) return offer;
  }
  return nullptr;
}

// Id 5 at renewal 2 gives 0x02000005, which is 33554437. Only the low 24 bits of the id and the
// low 8 bits of the count are kept, and a count from 128 to 255 makes the key negative.
int32_t OffersExtensions::GetKeyForView(ItemID itemId, int32_t repeatCount) {
  return int32_t((uint32_t(repeatCount) << 24) | (uint32_t(itemId.SerializeTo()) & 0xFFFFFFu));
}

// Masks the renewal count away, so 33554437 gives id 5 again.
ItemID OffersExtensions::GetIdFromKeyForView(int32_t key) { return ItemID(int32_t(uint32_t(key) & 0xFFFFFFu)); }

void OffersExtensions::MarkAsViewed(const OfferClientItem& offer) {
  Client::PlayerPrefsDictionary& viewed = ViewedOffers();
  const PlayerInventory* inventory = RulesInventory();
  // Pruning comes first, so the mark set below survives even if the offer is not in the inventory.
  // Matching is by id alone: marks of earlier renewals stay while the offer is held. Without an
  // inventory every old mark goes.
  RemoveRecords(viewed, [&](const Client::PlayerPrefsDictionary::Record& r) {
    const ItemID id = GetIdFromKeyForView(r.id);
    return inventory == nullptr || !inventory->Offers.ContainsKey(id);
  });
  viewed.Set(GetKeyForView(offer.ItemId, offer.RepeatCount), CurrentMarkTime());
}

const Shared::CommonData::Yal::DropItem* OffersExtensions::TryGetDropItem(const OfferClientItem& offer,
                                                                          int32_t stageIndex, int32_t itemIndex) {
  if (stageIndex < 0 || itemIndex < 0 || size_t(stageIndex) >= offer.Stages.size()) return nullptr;
  const OfferModels::OfferStageClient* stage = offer.Stages[size_t(stageIndex)].get();
  if (stage == nullptr || stage->Content == nullptr || size_t(itemIndex) >= stage->Content->Items.size()) return nullptr;
  return stage->Content->Items[size_t(itemIndex)].get();
}

int32_t OffersExtensions::CurrentMarkTime() {
  const Shared::DateTime now = OfferMarkClock() ? OfferMarkClock()() : Shared::DateTime::Now();
  const int64_t seconds = (now.Ticks() - Shared::DateTime::UnixEpochTicks) / Shared::SystemTimeSpan::TicksPerSecond;
  // Keeps the low 32 bits instead of clamping, so the value turns negative after 2147483647. The
  // unsigned subtraction in IsNeedToAutoShow still gives the true gap: from 2147483647 to
  // -2147483647 is 2 seconds.
  return int32_t(uint32_t(uint64_t(seconds)));
}

// An empty function brings the device's clock back.
void OffersExtensions::SetLocalClock(std::function<Shared::DateTime()> clock) { OfferMarkClock() = std::move(clock); }

// The reference is good only until Forget destroys the record, so fetch it anew instead of storing
// it.
Client::PlayerPrefsDictionary& OffersExtensions::ViewedOffers() {
  std::optional<Client::PlayerPrefsDictionary>& record = OfferViewedRecord();
  if (!record) record = Client::PlayerPrefsDictionary::Load(VIEWED_OFFERS_KEY);
  return *record;
}

void OffersExtensions::Forget() { OfferViewedRecord().reset(); }

}  // namespace ArvMeta
