/*
 * Carries drop records through the serializer, rolls loot tables into concrete items and prints
 * drops as text. The Add calls in a Serialize fix the field order for reading and writing alike,
 * so reordering them changes the data format. A roll runs from GenerateItems to GenerateItem,
 * which sums the weights, draws a number and asks GetItemCount for the amount. The caller's
 * IRandom advances with the draws, so their number and order decide the later results. Text runs
 * from AsString through each parameter's Match to the matcher.
 */
#include "meta/database/Drops.h"

#include <limits>

#include "core/Exceptions.h"

namespace Shared::CommonData::Yal {

namespace {

// Puts the comma before every value but the first, so 3, 5, 8 gives "3,5,8" and an empty list
// gives an empty string.
std::string JoinNumbers(const std::vector<int32_t>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values[i]);
  }
  return text;
}

}  // namespace

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid after the call and can be handed out where a list is required but there are no parameters.
const RecordList<DropItemParams>& DropItemParams::EMPTY_ARRAY() {
  static const RecordList<DropItemParams> empty;
  return empty;
}

bool DropContainerParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(AutoOpen);
  return true;
}

bool DropItemWithCountParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(IgnoreMaxCount);
  return true;
}

bool DropItemWithGradeParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StartGrade);
  return true;
}

bool DropItemWithLevelParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StartLevel);
  return true;
}

bool DropItemWithGradeRpgParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RpgParamInfoIndexes);
  return true;
}

bool DropItemWithLevelRpgParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RpgParamInfoIndexes);
  return true;
}

bool DropItemWithRuneSlotsParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RuneSlotsIndexes);
  return true;
}

bool Offers::DropOfferParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(OfferTypeId);
  return true;
}

GiveOnAlreadyHasDropItemParam::GiveOnAlreadyHasDropItemParam() = default;
GiveOnAlreadyHasDropItemParam::~GiveOnAlreadyHasDropItemParam() = default;

bool GiveOnAlreadyHasDropItemParam::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Drop);
  return true;
}

bool DropRuneItemParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Grade);
  dst.Add(Level);
  dst.Add(RpgParamIndexes);
  return true;
}

std::string AsStringDropItemParamsMatcher::Container(const DropContainerParams& p) {
  return std::string("AutoOpen=") + BoolText(p.AutoOpen);
}
std::string AsStringDropItemParamsMatcher::WithCount(const DropItemWithCountParams& p) {
  return std::string("IgnoreMaxCount=") + BoolText(p.IgnoreMaxCount);
}
std::string AsStringDropItemParamsMatcher::WithGrade(const DropItemWithGradeParams& p) {
  return "Grade=" + std::to_string(p.StartGrade);
}
std::string AsStringDropItemParamsMatcher::WithLevel(const DropItemWithLevelParams& p) {
  return "Level=" + std::to_string(p.StartLevel);
}
// The label carries the kind here: grade and level parameters both keep their numbers in
// RpgParamInfoIndexes, and without the different prefixes their texts would look the same.
std::string AsStringDropItemParamsMatcher::WithGradeRpgParams(const DropItemWithGradeRpgParams& p) {
  return "GradeRpgParams=[" + JoinNumbers(p.RpgParamInfoIndexes) + "]";
}
std::string AsStringDropItemParamsMatcher::WithLevelRpgParams(const DropItemWithLevelRpgParams& p) {
  return "LevelRpgParams=[" + JoinNumbers(p.RpgParamInfoIndexes) + "]";
}
std::string AsStringDropItemParamsMatcher::WithRuneSlots(const DropItemWithRuneSlotsParams& p) {
  return "RuneSlotParams=[" + JoinNumbers(p.RuneSlotsIndexes) + "]";
}
std::string AsStringDropItemParamsMatcher::Offer(const Offers::DropOfferParams& p) {
  return "Offer=" + std::to_string(p.OfferTypeId);
}
// Prints a fixed label; the nested Drop is not expanded, so two such parameters with different
// drops read alike.
std::string AsStringDropItemParamsMatcher::GiveOnAlreadyHas(const GiveOnAlreadyHasDropItemParam&) {
  return "GiveOnAlreadyHas";
}
// Grade 2, level 5 and indexes 1 and 4 give "Rune={Grade=2, Level=5, RpgParams=[1,4]}".
std::string AsStringDropItemParamsMatcher::Rune(const DropRuneItemParams& p) {
  return "Rune={Grade=" + std::to_string(p.Grade) + ", Level=" + std::to_string(p.Level) + ", RpgParams=[" +
         JoinNumbers(p.RpgParamIndexes) + "]}";
}

// The parameters come ahead of the base item's fields, and a reader depends on that order.
bool DropItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemParams);
  return ItemWithCount::Serialize(dst);
}

bool LootItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Weight);
  dst.Add(MinCount);
  dst.Add(MaxCount);
  dst.Add(DropItemParams);
  return true;
}

bool LootTable::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Items);
  return true;
}

bool HeroLevelUpActionDropItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroItemDescId);
  dst.Add(Count);
  return true;
}

bool BuildingGradeUpActionDropItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(BuildingItemDescId);
  dst.Add(Count);
  return true;
}

bool BattlePassAdvanceMilestoneActionDropItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Count);
  return true;
}

bool BattlePassGameEventAdvanceMilestoneActionDropItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(BattlePassGameEventId);
  dst.Add(Count);
  return true;
}

// Raises for writers and readers alike instead of returning false, so a caller that only checks
// the result does not catch it. Keep these items out of lists that are serialized.
bool RuneDropItem::Serialize(Serializer::IBinarySerializer&) {
  throw NotImplementedException("RuneDropItem is kept in memory only");
}

bool DropItems::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Items);
  dst.Add(LootTables);
  // The presence flag keeps an absent context apart from a context whose id is 0.
  AddNullable(dst, ContextId);
  dst.Add(Actions);
  return true;
}

bool DropItemCounterContextDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(OpenCount);
  dst.Add(DropItems);
  return true;
}

bool DropItemContextDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(CounterContexts);
  return DescriptionBase::Serialize(dst);
}

bool GeneratedDropItems::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DropItems);
  dst.Add(ActionDropItems);
  return true;
}

// Either list alone makes the drop non-empty: one action with no DropItems gives false. Only the
// list sizes count, so a list holding nothing but null entries is still not empty.
bool GeneratedDropItemsExtensions::IsEmpty(const GeneratedDropItems* drop) {
  if (!drop) return true;
  if (drop->ActionDropItems && !drop->ActionDropItems->empty()) return false;
  return !drop->DropItems || drop->DropItems->empty();
}

bool ConditionalDropItems::Condition::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Requirements);
  dst.Add(DropItems);
  return true;
}

bool ConditionalDropItems::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Conditions);
  dst.Add(DefaultDropItems);
  return true;
}

bool ExternalDropSource::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ProbabilityPercent);
  return true;
}

// The source's own key goes first and the shared probability last, as in the daily and tower
// sources below.
bool StoryMissionExternalDropSource::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionUid);
  return ExternalDropSource::Serialize(dst);
}

bool DailyMissionExternalDropSource::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionIndexInChain);
  return ExternalDropSource::Serialize(dst);
}

bool TowerMissionExternalDropSource::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionId);
  return ExternalDropSource::Serialize(dst);
}

bool ExternalDropUnit::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(UnitDescId);
  dst.Add(SkinDescId);
  dst.Add(TemplateStrategyId);
  return true;
}

bool ExternalDropItems::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DropItems);
  dst.Add(Requirements);
  dst.Add(DropSources);
  dst.Add(DropUnits);
  return true;
}

// Stars outside 1 to 3 give null, and so does a star whose drop is not set, so callers must check
// the result. The record keeps ownership of what is returned.
const Yal::DropItems* StoryMissions::StoryMissionDropItems::GetDropItemsByStar(int32_t star) const {
  switch (star) {
    case 1:
      return DropItems1Star.get();
    case 2:
      return DropItems2Star.get();
    case 3:
      return DropItems3Star.get();
    default:
      return nullptr;
  }
}

bool StoryMissions::StoryMissionDropItems::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DropItems1Star);
  dst.Add(DropItems2Star);
  dst.Add(DropItems3Star);
  return true;
}

bool FakeDropItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DropItem);
  dst.Add(MaxCount);
  return true;
}

bool FakeDropIconWithCount::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Icon);
  dst.Add(Count);
  return true;
}

bool Tooltips::FakeDropTooltip::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Icon);
  dst.Add(Header);
  dst.Add(Subtitle);
  dst.Add(Text);
  return true;
}

// Rolls every table once, in list order, so three tables give at most three items. A null table or
// one whose roll yields nothing adds no entry, so positions in the result need not match positions
// in the list.
RecordList<DropItem> LootTableExtensions::GenerateItems(const RecordList<LootTable>* lootTables, IRandom& random) {
  RecordList<DropItem> dropped;
  if (!lootTables || lootTables->empty()) return dropped;
  for (const auto& table : *lootTables) {
    if (!table) continue;
    if (auto item = GenerateItem(*table, random)) dropped.push_back(std::move(item));
  }
  return dropped;
}

// Picks one entry by weight. With weights 20, 30 and 50 the total is 100; a draw of 35 is not
// below 20 but is below 20 + 30 = 50, so the second entry wins.
std::unique_ptr<DropItem> LootTableExtensions::GenerateItem(const LootTable& lootTable, IRandom& random) {
  const int32_t total = CalculateTotalWeight(lootTable.Items);
  // Returns before drawing, so an empty or weightless table leaves the random sequence untouched.
  if (total <= 0) return nullptr;
  const int32_t r = random.Next(total);
  int32_t sum = 0;
  for (const auto& entry : lootTable.Items) {
    if (!entry) continue;
    // Null entries are skipped and sums wrap just as in CalculateTotalWeight; the two must stay
    // alike, or the draw and the running sum would cover different ranges.
    sum = Numeric::WrapAdd(sum, int32_t(entry->Weight));
    if (r >= sum) continue;
    // A zero count passes the pick on to the next entry.
    const int32_t count = GetItemCount(*entry, random);
    // The draw is kept, so with weights 20 and 30 and a draw of 10, a zero count in the first
    // entry hands the pick to the second, as 10 is below 50. Earlier entries are not tried again.
    if (count == 0) continue;
    auto item = std::make_unique<DropItem>(entry->ItemDescId, count);
    item->ItemParams.reserve(entry->DropItemParams.size());
    // The table keeps its own parameters, so the item needs separate copies. A null parameter, or
    // one that CloneRecord returns null for, is left out while the item is still dropped.
    for (const auto& param : entry->DropItemParams) {
      if (!param) continue;
      // The parameters are copied over by their wire form.
      if (auto copy = CloneRecord(*param)) item->ItemParams.push_back(std::move(copy));
    }
    return item;
  }
  // Reached when the picked entry and the ones after it all came to a zero count.
  return nullptr;
}

int32_t LootTableExtensions::CalculateTotalWeight(const RecordList<LootItem>& items) {
  int32_t total = 0;
  for (const auto& item : items) {
    if (item) total = Numeric::WrapAdd(total, int32_t(item->Weight));
  }
  return total;
}

// Draws a count with both ends included: 2 to 5 becomes Next(2, 6). Zero means no drop, which is
// the answer for a maximum of 0 or less and for a maximum below the minimum.
int32_t LootTableExtensions::GetItemCount(const LootItem& lootItem, IRandom& random) {
  const int32_t max = lootItem.MaxCount;
  const int32_t min = lootItem.MinCount;
  if (max <= 0 || max < min) return 0;
  // A fixed count uses no random number; drawing here would shift all later rolls of the same
  // sequence.
  if (max == min) return max;
  // Raises the lower end to 1 so that a draw cannot come out as zero: 0 to 3 becomes Next(1, 4),
  // giving 1, 2 or 3.
  const int32_t low = min > 1 ? min : 1;
  // The upper bound is exclusive; at the top of the range it cannot grow.
  if (max == std::numeric_limits<int32_t>::max()) return random.Next(low, max);
  return random.Next(low, max + 1);
}

// Item 7 with count 2 and a start grade of 3 reads "DescId=7 Count=2 Params=[Grade=3]"; without
// parameters the last part is dropped. A null list gives an empty string.
std::string DropItemExtensions::AsString(const RecordList<DropItem>* dropItems) {
  std::string text;
  if (!dropItems) return text;
  bool first = true;
  for (const auto& item : *dropItems) {
    // The separator is written before the null check, so a null entry leaves a visible gap between
    // commas and the others keep their positions.
    if (!first) text += ", ";
    first = false;
    if (!item) continue;
    text += "DescId=" + std::to_string(item->ItemDescId) + " Count=" + std::to_string(item->Count);
    if (!item->ItemParams.empty()) text += " Params=[" + AsString(item->ItemParams) + "]";
  }
  return text;
}

std::string DropItemExtensions::AsString(const RecordList<DropItemParams>& params) {
  AsStringDropItemParamsMatcher matcher;
  std::string text;
  bool first = true;
  for (const auto& p : params) {
    if (!first) text += ", ";
    first = false;
    // Match lets the parameter choose the matcher method for its own kind, so a new kind needs a
    // matcher method as well. Null entries leave a gap, as in the item list.
    if (p) text += p->Match(matcher);
  }
  return text;
}

}  // namespace Shared::CommonData::Yal
