/*
 * Serializes the requirement kinds and evaluates the three combinators. Each Serialize passes its
 * own fields to the serializer and then calls its base, so data runs from the most derived class
 * down to Requirement, which adds Operation last. The order of the Add calls is therefore the data
 * layout, and reordering them or moving the base call changes the format. The combinators never
 * judge an entry themselves: the caller's check callback does, and they only join its answers.
 */
#include "meta/database/Requirements.h"

#include "core/Exceptions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/GuidTypesExtensions.h"

namespace Shared::CommonData::Yal {

using Serializer::Extensions::EnumTypesExtensions;

// End of every Serialize chain in this family, so the operation byte follows all other fields. The
// kind's code from Type() is not added here or in any override.
bool Requirement::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, Operation);
  return true;
}

// The And, Or and Not kinds inherit this unchanged, so their data has the same shape and only
// Type() tells them apart.
bool ContainerPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Requirements);
  return Requirement::Serialize(dst);
}

bool AccumulatorRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::GuidTypesExtensions::AddGuid(dst, Uid);
  return Requirement::Serialize(dst);
}

// The accumulator kinds that add no fields use this as it is, giving Count, Uid, Operation. Kinds
// with filters put those in front and then call it.
bool DefaultAccumulatorRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Count);
  return AccumulatorRequirement::Serialize(dst);
}

// Stops at the first entry that fails, so check may not run for the later ones. Null entries are
// skipped and cannot fail the list; a list of nulls is met.
bool AndPlayerRequirement::Combine(const std::function<bool(const PlayerRequirement&)>& check) const {
  for (const auto& r : Requirements) {
    if (r && !check(*r)) return false;
  }
  return true;
}

// Stops at the first entry that holds. Nulls are skipped, so a list of nulls gives false, just as
// an empty one does.
bool OrPlayerRequirement::Combine(const std::function<bool(const PlayerRequirement&)>& check) const {
  for (const auto& r : Requirements) {
    if (r && check(*r)) return true;
  }
  return false;
}

// The opposite of Or, not of And: with one entry met and one unmet, And and Not both give false.
// It stops at the first entry that holds.
bool NotPlayerRequirement::Combine(const std::function<bool(const PlayerRequirement&)>& check) const {
  for (const auto& r : Requirements) {
    if (r && check(*r)) return false;
  }
  return true;
}

// Defined here so that the header's templates need not include the exception header. It must not
// return, because GetHeroClassDescId dereferences the optional right after calling it.
void RequirementsExtensions::ThrowClassIdNotFound() { throw InvalidOperationException("ClassId not found"); }

// Full order with the bases: DayIndex, MissionIndex, Count, Uid, Operation.
bool HalloweenFailMissionInARowAccumulatorRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DayIndex);
  dst.Add(MissionIndex);
  return DefaultAccumulatorRequirement::Serialize(dst);
}

// The two enums go out as single bytes around the int16_t ids. HeroId and TargetId have the same
// type, so swapping them would compile and still change the meaning of the data.
bool KilledUnitsCountAccumulatorRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, BattleType);
  dst.Add(HeroId);
  dst.Add(TargetId);
  EnumTypesExtensions::AddEnumByte(dst, TargetFraction);
  dst.Add(IsWinOnly);
  return DefaultAccumulatorRequirement::Serialize(dst);
}

bool OfferPurchaseCountAccumulatorRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(OfferTypeId);
  return DefaultAccumulatorRequirement::Serialize(dst);
}

bool QuestFinishCountAccumulatorRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(QuestListDescId);
  dst.Add(CompleteOnly);
  return DefaultAccumulatorRequirement::Serialize(dst);
}

// The whole id list goes before the inherited Count, so one counter target covers all the listed
// store items.
bool StorePurchaseCountAccumulatorRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StoreItemIds);
  return DefaultAccumulatorRequirement::Serialize(dst);
}

// ItemRequirement declares no Serialize of its own, so the base call in the item kinds lands in
// Requirement::Serialize and adds just the operation byte.
bool HeroClassItemRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroClassDescId);
  return ItemRequirement::Serialize(dst);
}

bool ItemDescItemRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  return ItemRequirement::Serialize(dst);
}

// Grade is the required side of Compare: with Grade 3 and GreaterThanOrEqual, a current grade of 4
// passes and 2 fails.
bool ItemGradeItemRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Grade);
  return ItemRequirement::Serialize(dst);
}

bool ItemLevelItemRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Level);
  return ItemRequirement::Serialize(dst);
}

// ShowAlertWindow sits between the strings Text and Title, in the order of the fields in the
// class. PlayerRequirement adds no data, so only the operation byte follows Button.
bool AlwaysFalsePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Text);
  dst.Add(ShowAlertWindow);
  dst.Add(Title);
  dst.Add(Button);
  return PlayerRequirement::Serialize(dst);
}

bool BattlePassMilestonePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Milestone);
  return PlayerRequirement::Serialize(dst);
}

// Count is an int32_t here, while the shop slot kind has an int16_t Count; the field types belong
// to each kind's layout.
bool CraftOrderCompleteCountPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(OrderDescId);
  dst.Add(Count);
  return PlayerRequirement::Serialize(dst);
}

bool DailyMissionChainCompletedPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ChainId);
  dst.Add(Count);
  return PlayerRequirement::Serialize(dst);
}

bool HeroMaxReachedLevelRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroDescId);
  dst.Add(Level);
  return PlayerRequirement::Serialize(dst);
}

bool HeroTaskCompletedPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(TaskTag);
  dst.Add(Count);
  return PlayerRequirement::Serialize(dst);
}

bool ItemExistsPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  return PlayerRequirement::Serialize(dst);
}

// Same fields as the item-exists kind, so the data alone cannot tell the two apart; Type() does.
bool ItemActivePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  return PlayerRequirement::Serialize(dst);
}

bool ItemGradePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Grade);
  return PlayerRequirement::Serialize(dst);
}

// Two int16_t values, id first, as in the grade and stage kinds. The compiler would not notice a
// swap.
bool ItemLevelPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Level);
  return PlayerRequirement::Serialize(dst);
}

bool ItemsCountPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Count);
  return PlayerRequirement::Serialize(dst);
}

bool ItemStagePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Stage);
  return PlayerRequirement::Serialize(dst);
}

bool MaxHeroLevelRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MaxLevel);
  return PlayerRequirement::Serialize(dst);
}

// Both values are int32_t, so only this order separates the number of purchases from the number of
// days.
bool OfferBuyCountRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(BuyCount);
  dst.Add(InLastDaysCount);
  return PlayerRequirement::Serialize(dst);
}

// Status takes one byte after the two ids and before the operation byte, so the data ends in two
// enum bytes.
bool OfferPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(OfferItemDescId);
  dst.Add(OfferTypeId);
  EnumTypesExtensions::AddEnumByte(dst, Status);
  return PlayerRequirement::Serialize(dst);
}

bool PlatformTypePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, Platform);
  return PlayerRequirement::Serialize(dst);
}

bool PlayerIdDividePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Number);
  dst.Add(Remainder);
  return PlayerRequirement::Serialize(dst);
}

bool PlayerIdPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  return PlayerRequirement::Serialize(dst);
}

// Takes a list of 64-bit ids, where the single-player kind above has one; an empty list is still
// added.
bool PlayersIdsRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayersIds);
  return PlayerRequirement::Serialize(dst);
}

bool RewardedVideoAvailablePlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Value);
  return PlayerRequirement::Serialize(dst);
}

bool ShopSlotPurchaseCountPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(SlotDescId);
  dst.Add(Count);
  return PlayerRequirement::Serialize(dst);
}

// The mission is named by a string uid, not by an int16_t description id as in the item kinds, and
// Stars is a single uint8_t.
bool StoryMissionCompletedPlayerRequirement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionUid);
  dst.Add(Stars);
  return PlayerRequirement::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
