/*
 * Serializes offers, their look, their texts and the store messages, looks texts up by language
 * and builds the log texts. OfferClientItem is the root: its Serialize and ToString work down
 * through the models it owns. The order of the Add calls is the wire layout and is independent of
 * the order in the log texts. Where several nested models follow each other, each is added before
 * the results are combined, so one failure does not skip the next. OnUpdate alone needs the item
 * database.
 */
#include "meta/models/OfferModels.h"

#include "core/NumberText.h"
#include "core/TypeName.h"
#include "meta/database/ItemsDescriptions.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"
#include "serializer/naming/ModelNames.h"

namespace Shared::Meta::Common {

namespace {
// Linear scan with an exact, case-sensitive match. Null entries are passed over and the first of
// several equal codes wins. The result points into the given texts and is valid only while that
// entry lives.
const LocalizationsClient::LanguageLocalization* EntryOf(const LocalizationsClient& texts, const std::string& code) {
  for (const auto& entry : texts.LanguagesLocalizations) {
    if (entry && entry->LanguageCode == code) return entry.get();
  }
  return nullptr;
}
}  // namespace

// The fallback works per key, not per language: if "de" is asked for, has an entry but lacks the
// key, and the default is "en", the "en" text is returned. A key stored with an empty text counts
// as found and stops the search, so an empty result does not prove that the key is missing.
std::string LocalizationsClient::GetText(const std::string& key, const std::string& languageCode) const {
  std::string text;
  const LanguageLocalization* current = EntryOf(*this, languageCode);
  if (current && current->Localizations.TryGetValue(key, text)) return text;
  const LanguageLocalization* fallback = EntryOf(*this, DefaultLocalizationCode);
  if (fallback && fallback->Localizations.TryGetValue(key, text)) return text;
  return std::string();
}

bool LocalizationsClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DefaultLocalizationCode);
  return dst.Add(LanguagesLocalizations);
}

bool LocalizationsClient::LanguageLocalization::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(LanguageCode);
  Serializer::Extensions::DictionaryExtensions::AddDictionary(dst, Localizations);
  return true;
}

bool OfferWallRewardsNotification::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(DropItems); }

}  // namespace Shared::Meta::Common

namespace Shared::Meta::Common::Offers {

using Serializer::Extensions::IdTypesExtensions;

namespace {
// A null element prints nothing but keeps its separator, so positions stay countable: A, null, C
// gives "A, , C".
template <class T>
std::string Joined(const std::vector<std::unique_ptr<T>>& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    if (list[i]) out += list[i]->ToString();
  }
  return out;
}
// The null test has to come first, as typeid on a dereferenced null pointer throws
// std::bad_typeid. The name registered in ModelNames is preferred; the C++ type name stands in for
// a model without an entry.
std::string NameOrClass(const Serializer::IDataStruct* model) {
  if (model == nullptr) return std::string();
  const auto entry = Serializer::ModelNames::Find(typeid(*model));
  return entry ? entry->Name : Shared::TypeNameOf(typeid(*model));
}
const char* StatusText(Shared::CommonData::Yal::Offers::OfferStatus status) {
  switch (status) {
    case Shared::CommonData::Yal::Offers::OfferStatus::Active:
      return "Active";
    case Shared::CommonData::Yal::Offers::OfferStatus::Accepted:
      return "Accepted";
    case Shared::CommonData::Yal::Offers::OfferStatus::Expired:
      return "Expired";
  }
  // Reached when the status holds a number outside the three enumerators. The empty text keeps the
  // caller's string concatenation valid, which a null pointer would not.
  return "";
}
}  // namespace

std::string VisualItemTemplateClient::ToString() const {
  // A null item or an absent level leaves its label with nothing after it; a level of 0 prints
  // "0", so the two can be told apart.
  return "[VisualItemTemplateClient: ItemWithCount=" + (ItemWithCount ? ItemWithCount->ToString() : std::string()) +
         " Level=" + (Level ? std::to_string(*Level) : std::string()) + "]";
}

bool VisualItemTemplateClient::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = dst.Add(ItemWithCount);
  Serializer::Extensions::NullableTypesExtensions::AddNullable(dst, Level);
  return ok;
}

std::string VisualStageTemplateClient::ToString() const {
  return "[VisualStageTemplateClient: StageId=" + std::to_string(StageId) + " Discount=" + Shared::Numeric::ToGeneral(Discount) +
         " Benefit=" + std::to_string(Benefit) + " ImageId=" + std::to_string(ImageId) + " TitleKey=" + TitleKey +
         " BackColorTop=" + std::to_string(BackColorTop) + " BackColorMiddle=" + std::to_string(BackColorMiddle) +
         " BackColorBottom=" + std::to_string(BackColorBottom) + "]";
}

bool VisualStageTemplateClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StageId);
  dst.Add(Discount);
  dst.Add(Benefit);
  dst.Add(ImageId);
  dst.Add(TitleKey);
  dst.Add(BackColorTop);
  dst.Add(BackColorMiddle);
  dst.Add(BackColorBottom);
  dst.Add(TitleColor);
  return true;
}

std::string VisualTemplateClient::ToString() const {
  return "[VisualTemplateClient: TemplateId=" + std::to_string(TemplateId) + " IconId=" + std::to_string(IconId) +
         " FxId=" + std::to_string(FxId) + " BorderColor1=" + std::to_string(BorderColor1) +
         " BorderColor2=" + std::to_string(BorderColor2) + " GradientColor1=" + std::to_string(GradientColor1) +
         " GradientColor2=" + std::to_string(GradientColor2) + " GradientAngle=" + Shared::Numeric::ToGeneral(GradientAngle) +
         " Items=[" + Joined(Items) + "] Stages=[" + Joined(Stages) + "] TitleColor=" + std::to_string(TitleColor) + "]";
}

// TitleColor goes before the border colours here, while ToString prints it last and a stage sends
// its own as the final field.
bool VisualTemplateClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(TemplateId);
  dst.Add(IconId);
  dst.Add(FxId);
  dst.Add(TitleColor);
  dst.Add(BorderColor1);
  dst.Add(BorderColor2);
  dst.Add(GradientColor1);
  dst.Add(GradientColor2);
  dst.Add(GradientAngle);
  bool ok = dst.Add(Items);
  // Add stands left of && on purpose: with ok first, a failure in Items would short-circuit and
  // leave Stages out altogether.
  ok = dst.Add(Stages) && ok;
  return ok;
}

bool OfferPrice::Serialize(Serializer::IBinarySerializer& dst) {
  // Holds its place in the layout; without it the price would start too early.
  dst.Add(mReserved);
  return dst.Add(ItemWithCounts);
}

bool OfferStageClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StageId);
  bool ok = dst.Add(Content);
  ok = dst.Add(Price) && ok;
  return ok;
}

// Takes over the template, texts, stages and tags by move, so the caller's pointers are null
// afterwards. offerItemDescription stays null until OnUpdate runs.
OfferClientItem::OfferClientItem(ItemID itemId, int16_t descId, int16_t offerTypeId, OfferStatus status,
                                 int32_t expireTime, std::unique_ptr<VisualTemplateClient> visualTemplate,
                                 std::unique_ptr<LocalizationsClient> localizations,
                                 std::vector<std::unique_ptr<OfferStageClient>> stages, uint32_t repeatShowTimeOut,
                                 int32_t repeatCount, std::vector<std::string> tags)
    : Item(itemId, descId),
      ExpireTime(expireTime),
      OfferTypeId(offerTypeId),
      Tags(std::move(tags)),
      Template(std::move(visualTemplate)),
      Localizations(std::move(localizations)),
      Stages(std::move(stages)),
      RepeatShowTimeOut(repeatShowTimeOut),
      RepeatCount(repeatCount),
      mStatus(status) {}

// Stages and texts appear by model name only, not by content, whereas the template prints in full.
// A null stage leaves an empty place between the commas.
std::string OfferClientItem::ToString() const {
  std::string stages;
  for (size_t i = 0; i < Stages.size(); ++i) {
    if (i > 0) stages += ", ";
    stages += NameOrClass(Stages[i].get());
  }
  return Item::ToString() + ", Status=" + StatusText(mStatus) + " OfferTypeId=" + std::to_string(OfferTypeId) +
         ", ExpireTime=" + std::to_string(ExpireTime) + " Template=" + (Template ? Template->ToString() : std::string()) +
         " Localizations=" + NameOrClass(Localizations.get()) + " Stages=[" + stages + "]";
}

uint8_t OfferClientItem::ItemDescType() const { return Shared::CommonData::ItemType::OfferId; }

bool OfferClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  // The status travels as a byte ahead of everything else, although it is the last member
  // declared.
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, mStatus);
  dst.Add(ExpireTime);
  dst.Add(OfferTypeId);
  dst.Add(Tags);
  bool ok = dst.Add(Template);
  ok = dst.Add(Localizations) && ok;
  ok = dst.Add(Stages) && ok;
  dst.Add(RepeatShowTimeOut);
  dst.Add(RepeatCount);
  // The Item block closes the layout, and it is called before ok is tested so that it is processed
  // even after a nested model failed.
  return Item::Serialize(dst) && ok;
}

void OfferClientItem::OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // The cast reads the base's itemDescription, so the base update has to come first. A description
  // of another class gives null here, where the mine's OnUpdate raises an exception; readers of
  // offerItemDescription must test it.
  offerItemDescription = dynamic_cast<const Shared::CommonData::Yal::Offers::OfferItemDescription*>(itemDescription);
}

bool OfferAcceptRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  return true;
}

}  // namespace Shared::Meta::Common::Offers

namespace Shared::ArvMeta::Store {

bool PurchaseItemInStoreRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // The item number goes first, then the count; the two differ in width, so swapping them would
  // change how both are read.
  dst.Add(StoreItemId);
  dst.Add(Count);
  return true;
}

bool StoreItemAutoPurchaseNotification::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(DropItems); }

}  // namespace Shared::ArvMeta::Store
