/*
 * Declares models that are mostly plain public fields, with Serialize fixing their order on the
 * wire. An OfferClientItem owns its template, texts and stages through unique_ptr, which rules out
 * copying an offer. Nested pointers may be null, and the lookup and log code allows for that. The
 * link to the item database is not owned and is set by OnUpdate.
 */
#pragma once

// Personal offers (items of kind 19) with their look, texts in several
// languages and priced stages; the offer, store and offer wall requests and
// notices.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "meta/database/Drops.h"
#include "meta/database/Items.h"
#include "meta/database/Prices.h"
#include "meta/database/Requirements.h"
#include "meta/models/ItemUpdates.h"

namespace Shared::CommonData::Yal::Offers {
// A forward declaration is enough for the pointer kept below; the dynamic_cast in OnUpdate needs
// the full type.
class OfferItemDescription;
}

namespace Shared::Meta::Common {

// Texts the server sends in several languages.
class LocalizationsClient final : public Serializer::IDataStruct {
 public:
  // Defined after the outer class; the vector below can name it while it is still incomplete
  // because it holds pointers.
  class LanguageLocalization;

  // Compared as is with each LanguageCode. If no entry carries this code, GetText has no fallback
  // and returns an empty text.
  std::string DefaultLocalizationCode;
  std::vector<std::unique_ptr<LanguageLocalization>> LanguagesLocalizations;

  // The text under `key` of the first entry for `languageCode`, else of the
  // first entry for DefaultLocalizationCode, else empty.
  std::string GetText(const std::string& key, const std::string& languageCode) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class LocalizationsClient::LanguageLocalization final : public Serializer::IDataStruct {
 public:
  std::string LanguageCode;
  Shared::HashDictionary<std::string, std::string> Localizations;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Carries the same payload type as StoreItemAutoPurchaseNotification, but as a separate model, so
// a receiver can tell them apart by type.
class OfferWallRewardsNotification final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common

namespace Shared::Meta::Common::Offers {

using Shared::ArvMeta::Items::ItemID;

// Numbers for VisualTemplateClient's TemplateId. They travel on the wire, so existing values must
// keep their meaning. As TemplateId is a plain byte, it can also hold a number not listed here,
// and code that chooses by it needs a case for that.
class VisualTemplates {
 public:
  static constexpr uint8_t Generic = 0;
  static constexpr uint8_t Select = 1;
  static constexpr uint8_t With2Items = 2;
  static constexpr uint8_t With6Items = 3;
  static constexpr uint8_t With2ItemsV2 = 4;
  static constexpr uint8_t With6ItemsV2 = 5;
};

// Fixed strings shared by all offers, unlike VisualStageTemplateClient's TitleKey, which is a
// field with its own value in each stage.
class OfferLocalizationConstants {
 public:
  static constexpr const char* TitleKey = "title";
  static constexpr const char* TextKey = "text";
  static constexpr const char* TypeKey = "type";
};

class VisualItemTemplateClient final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::CommonData::Yal::ItemWithCount> ItemWithCount;
  // Absent is different from 0: Serialize passes it as a nullable, and the log text is blank only
  // when it is absent.
  std::optional<int16_t> Level;
  // "[VisualItemTemplateClient: ItemWithCount={0} Level={1}]"
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class VisualStageTemplateClient final : public Serializer::IDataStruct {
 public:
  int16_t StageId = 0;
  float Discount = 0;
  int32_t Benefit = 0;
  int16_t ImageId = 0;
  std::string TitleKey;
  uint32_t BackColorTop = 0;
  uint32_t BackColorMiddle = 0;
  uint32_t BackColorBottom = 0;
  // Sent as the last field of the stage; ToString does not print it.
  uint32_t TitleColor = 0;
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class VisualTemplateClient final : public Serializer::IDataStruct {
 public:
  uint8_t TemplateId = VisualTemplates::Generic;
  int16_t IconId = 0;
  int16_t FxId = 0;
  uint32_t TitleColor = 0;
  uint32_t BorderColor1 = 0;
  uint32_t BorderColor2 = 0;
  uint32_t GradientColor1 = 0;
  uint32_t GradientColor2 = 0;
  float GradientAngle = 0;
  std::vector<std::unique_ptr<VisualItemTemplateClient>> Items;
  std::vector<std::unique_ptr<VisualStageTemplateClient>> Stages;
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Wraps the price so that the reserved number can precede it; a stage holds this wrapper and not
// the Price itself.
class OfferPrice final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::CommonData::Yal::Price> ItemWithCounts;
  // A reserved int16 (left 0), then the price.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  // Private and without an accessor, as it only fills its place in the layout.
  int16_t mReserved = 0;
};

class OfferStageClient final : public Serializer::IDataStruct {
 public:
  int16_t StageId = 0;
  // Content is serialized before Price, and the two results are combined, so a stage succeeds only
  // if both do.
  std::unique_ptr<Shared::CommonData::Yal::DropItems> Content;
  std::unique_ptr<OfferPrice> Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class OfferClientItem final : public Shared::ArvMeta::Items::Item, public Shared::ArvMeta::Items::ICanBeActive {
 public:
  using OfferStatus = Shared::CommonData::Yal::Offers::OfferStatus;

  OfferClientItem() = default;
  OfferClientItem(ItemID itemId, int16_t descId, int16_t offerTypeId, OfferStatus status, int32_t expireTime,
                  std::unique_ptr<VisualTemplateClient> visualTemplate, std::unique_ptr<LocalizationsClient> localizations,
                  std::vector<std::unique_ptr<OfferStageClient>> stages, uint32_t repeatShowTimeOut, int32_t repeatCount,
                  std::vector<std::string> tags);

  int32_t ExpireTime = 0;
  int16_t OfferTypeId = 0;
  std::vector<std::string> Tags;
  std::unique_ptr<VisualTemplateClient> Template;
  std::unique_ptr<LocalizationsClient> Localizations;
  std::vector<std::unique_ptr<OfferStageClient>> Stages;
  // Seconds before it may show again by itself; 0: once only.
  uint32_t RepeatShowTimeOut = 0;
  int32_t RepeatCount = 0;

  // Null before the first OnUpdate, and also after it when the description is not an offer's. It
  // points at an object this item does not own, so the descriptions have to outlive its use.
  const Shared::CommonData::Yal::Offers::OfferItemDescription* offerItemDescription = nullptr;

  OfferStatus Status() const { return mStatus; }
  // Plain assignment with no check of the transition; IsActive follows at once.
  void SetStatus(OfferStatus v) { mStatus = v; }
  // Depends on the status alone. ExpireTime is not consulted, so an offer whose time has passed
  // stays active until its status is changed.
  bool IsActive() const override { return mStatus == OfferStatus::Active; }

  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) override;

 private:
  // A default-constructed offer therefore counts as active until a status is set or read in.
  OfferStatus mStatus = OfferStatus::Active;
};

class OfferAcceptRequest final : public Serializer::IDataStruct {
 public:
  OfferAcceptRequest() = default;
  // Explicit, so that a bare ItemID does not turn into a request unnoticed.
  explicit OfferAcceptRequest(ItemID itemId) : ItemId(itemId) {}
  ItemID ItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common::Offers

namespace Shared::ArvMeta::Store {

class PurchaseItemInStoreRequest final : public Serializer::IDataStruct {
 public:
  PurchaseItemInStoreRequest() = default;
  PurchaseItemInStoreRequest(int16_t storeItemId, int32_t count) : StoreItemId(storeItemId), Count(count) {}
  // A 16-bit number, not the ItemID that OfferAcceptRequest uses, so the two ways of naming an
  // item are not interchangeable.
  int16_t StoreItemId = 0;
  // A default-constructed request carries 0, so the caller has to set the amount.
  int32_t Count = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The declaration set carries the automatic purchase notice as plain drop
// data; this model stays out of the meta protocol's factory set.
class StoreItemAutoPurchaseNotification final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Store
