/*
 * Passes item-and-count pairs, hints and the dummy item through a binary serializer, formats the
 * pairs as text, and sets protected fields of item descriptions. The hints and the dummy item add
 * their own fields first and then return the base class's result, so the order of the calls is the
 * data layout. The setters at the end all reach their fields through one helper, Fields.
 */
#include "meta/database/Items.h"

namespace Shared::CommonData::Yal {

std::string ItemWithCount::ToString() const {
  return "[ItemWithCount: ItemDescId=" + std::to_string(ItemDescId) + ", Count=" + std::to_string(Count) + "]";
}

// ValueItemWithCount::Serialize adds the same two fields in the same order, so a change here must
// be made there too or the two layouts part.
bool ItemWithCount::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Count);
  return true;
}

std::string ItemWithCountExtensions::AsString(const RecordList<ItemWithCount>* items) {
  std::string text;
  if (!items) return text;
  bool first = true;
  for (const auto& item : *items) {
    // The separator comes before the null check, so a null entry keeps its place as empty text: a
    // pair, a null and a pair give "[...], , [...]".
    if (!first) text += ", ";
    first = false;
    if (!item) continue;
    text += "[ItemDescId: " + std::to_string(item->ItemDescId) + ", Count: " + std::to_string(item->Count) + "]";
  }
  return text;
}

bool WhereToFindItemAtEvent::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Event);
  return WhereToFindItem::Serialize(dst);
}

bool WhereToFindItemOnShelf::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Title);
  dst.Add(Shelf);
  return WhereToFindItem::Serialize(dst);
}

bool WhereToFindItemInOffer::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(OfferTag);
  return WhereToFindItem::Serialize(dst);
}

bool DummyItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(TextLines);
  return ItemBaseDescription::Serialize(dst);
}

namespace {

// Reaches the protected fields through members named in a derived scope.
struct Fields : ItemBaseDescription {
  // A protected member may be named here only through Fields, yet the pointer has the type of a
  // member of the base. It therefore applies to any ItemBaseDescription, with no cast and no
  // Fields object.
  static std::optional<std::string>& Name(ItemBaseDescription& d) { return d.*(&Fields::_name); }
  static std::optional<std::string>& Description(ItemBaseDescription& d) { return d.*(&Fields::_description); }
  static std::vector<std::unique_ptr<WhereToFindItem>>& Hints(ItemBaseDescription& d) {
    return d.*(&Fields::_whereToFind);
  }
  static bool& HideInDrop(ItemBaseDescription& d) { return d.*(&Fields::_hideInDrop); }
  static bool& HideInRewardPreview(ItemBaseDescription& d) { return d.*(&Fields::_hideInRewardPreview); }
};

}  // namespace

void ItemBaseDescriptionAccess::SetTexts(ItemBaseDescription& item, std::optional<std::string> name,
                                          std::optional<std::string> description) {
  Fields::Name(item) = std::move(name);
  Fields::Description(item) = std::move(description);
}

void ItemBaseDescriptionAccess::AddWhereToFind(ItemBaseDescription& item, std::unique_ptr<WhereToFindItem> hint) {
  Fields::Hints(item).push_back(std::move(hint));
}

void ItemBaseDescriptionAccess::SetHidden(ItemBaseDescription& item, bool hideInDrop, bool hideInRewardPreview) {
  Fields::HideInDrop(item) = hideInDrop;
  Fields::HideInRewardPreview(item) = hideInRewardPreview;
}

}  // namespace Shared::CommonData::Yal
