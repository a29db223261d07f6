#pragma once

// The rules of personal offers: the popup an offer's template opens, its
// time left, the offer a where-to-find entry names by tag, and the marks of
// seen offers ("ViewedOffers") that decide whether the lobby shows an
// offer by itself. A mark's key folds the renewal count into the top byte,
// so a renewed offer counts as not yet seen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "core/time/DateTime.h"
#include "meta/models/OfferModels.h"

namespace ArvMeta {

// Offer texts: the current language, then the offer's default one.
class LocalizationsClientExtensions {
 public:
  static std::string Get(const Shared::Meta::Common::LocalizationsClient* localizations, const std::string& key);
};

class VisualTemplateExtensions {
 public:
  // The template stage with the stage id; null when there is none.
  static const Shared::Meta::Common::Offers::VisualStageTemplateClient* GetStage(
      const Shared::Meta::Common::Offers::VisualTemplateClient* visualTemplate, int16_t stageId);
};

class OffersExtensions {
 public:
  using OfferClientItem = Shared::Meta::Common::Offers::OfferClientItem;
  using Offers = PlayerInventory::ById<OfferClientItem>;

  static constexpr const char* VIEWED_OFFERS_KEY = "ViewedOffers";
  // Never shown by itself.
  static constexpr int16_t NOT_AUTO_SHOWN_TYPE = 92;

  // The popup window of a template; none for a template without one.
  static std::optional<int32_t> WindowIdOf(uint8_t templateId);
  // The strip icon's sprite path; empty when the store has no such image.
  static std::string GetIconSpritePath(const OfferClientItem& offer);
  // Zero when not active; else the time to ExpireTime by the server clock,
  // negative once past.
  static Shared::SystemTimeSpan GetRemainingTime(const OfferClientItem& offer);

  // Shows at most one active offer that wants showing, never while the
  // tutorial runs.
  static void AutoShow();
  static bool IsNeedToAutoShow(const OfferClientItem& offer);
  // Opens the popup of the offer's template.
  static void Show(const OfferClientItem& offer);
  static const OfferClientItem* TryGetFirstOfferByTag(const Offers& offers, const std::string& tag);

  static int32_t GetKeyForView(ItemID itemId, int32_t repeatCount);
  static ItemID GetIdFromKeyForView(int32_t key);
  // Drops the marks of offers gone from the inventory, then marks this one.
  static void MarkAsViewed(const OfferClientItem& offer);
  static const Shared::CommonData::Yal::DropItem* TryGetDropItem(const OfferClientItem& offer, int32_t stageIndex,
                                                                 int32_t itemIndex);

  // The device's local time in whole seconds since 1970, read as if UTC.
  static int32_t CurrentMarkTime();
  // The local clock the marks read (the device's by default).
  static void SetLocalClock(std::function<Shared::DateTime()> clock);
  static Client::PlayerPrefsDictionary& ViewedOffers();
  // Forgets the loaded marks (they load again on next use).
  static void Forget();
};

}  // namespace ArvMeta
