/*
 * Serializes and prints the currency and account items, and links these and ships to their static
 * descriptions. Each OnUpdate lets the base class refresh itemDescription first and then casts it
 * to the type it needs. A description of another class gives a null typed pointer here instead of
 * an exception, so users of that pointer have to check it.
 */
#include "meta/models/CurrencyModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;
using Shared::CommonData::ItemType;

std::string CurrencyItem::ToString() const { return Item::ToString() + ", Count: " + std::to_string(mCount); }

uint8_t CurrencyItem::ItemDescType() const { return ItemType::CurrencyId; }

bool CurrencyItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mCount);
  // The stage id travels with the count although ToString leaves it out, since OnUpdate needs it
  // to pick the stage.
  dst.Add(mStageId);
  return Item::Serialize(dst);
}

void CurrencyItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  const auto* currency = dynamic_cast<const CommonData::Yal::CurrencyItemDescription*>(itemDescription);
  // With a description of another class the stage is cleared too, so it cannot outlive the
  // currency description it belongs to.
  if (currency == nullptr) {
    currencyItemDescription = nullptr;
    currentStageDescription = nullptr;
    return;
  }
  currencyItemDescription = currency;
  // An absent stage list leaves currentStageDescription as it was, just as an unmatched id does.
  if (!currency->ResolvedStages) return;
  for (const CommonData::Yal::CurrencyStageDescription* stage : *currency->ResolvedStages) {
    if (stage != nullptr && stage->Id == mStageId) {
      currentStageDescription = stage;
      return;
    }
  }
}

std::string AccountClientItem::ToString() const {
  // State is not printed as a number; the last two entries show what is read from it. An absent
  // upgrade end time appears as -1.
  return Item::ToString() + ", Name: '" + Name + "', RenamesCount: " + std::to_string(RenamesCount) +
         ", Level: " + std::to_string(mLevel) + ", TutorialCompleted: " + ModelText::Bool(TutorialCompleted) +
         ", UpgradeEndTime: " + ModelText::OrMinusOne(mUpgradeEndTime) +
         ", IsLevelingUp: " + ModelText::Bool(IsLevelingUp()) +
         ", IsWaitingLevelUpCollect: " + ModelText::Bool(IsWaitingLevelUpCollect());
}

uint8_t AccountClientItem::ItemDescType() const { return ItemType::AccountId; }

bool AccountClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(State);
  dst.Add(mLevel);
  // The optional itself is passed, not the -1 that UpgradeEndTime() returns, so absence stays
  // distinct from a real value.
  NullableTypesExtensions::AddNullable(dst, mUpgradeEndTime);
  dst.Add(Name);
  dst.Add(TutorialCompleted);
  dst.Add(RenamesCount);
  dst.Add(CompletedTutorialStages);
  return Item::Serialize(dst);
}

void AccountClientItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // This cast has to follow the base update, or it would look at the previous itemDescription.
  accountItemDescription = dynamic_cast<const CommonData::Yal::AccountItemDescription*>(itemDescription);
}

bool AutoLevelUpNotification::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  return dst.Add(DropItems);
}

}  // namespace Shared::ArvMeta::Items

namespace Shared::Meta::Common::Ships {

uint8_t ShipClientItem::ItemDescType() const { return Shared::CommonData::ItemType::ShipId; }

void ShipClientItem::OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  shipItemDescription = dynamic_cast<const Shared::CommonData::Yal::ShipItemDescription*>(itemDescription);
}

}  // namespace Shared::Meta::Common::Ships
