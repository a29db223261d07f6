/*
 * Implements the binary layout of the ability records, the cast anchor lookup and the storage form
 * of the slot upgrade settings. Each binary Serialize serves reading and writing alike, so the
 * order of its Add calls is the format, and both ends must change together. An anchor lookup goes
 * from the set to one state record and then to one anchor in it. The upgrade settings use a
 * storage folder tree instead, and their ultimate levels are normalised both on load and on save.
 */
#include "battle/common/descriptions/AbilityData.h"

#include <algorithm>

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::TimeExtensions;

bool AbilitySlotItemData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(AbilityId);
  dst.Add(Name);
  TimeExtensions::AddDeltaTime(dst, ActiveTimeout);
  dst.Add(AbilityIcon);
  return true;
}

// Takes ownership of the items and strings by move. Numbers are stored as given: slotTypeId keeps
// its full 32 bits here and is narrowed only by GetSlotTypeId or Serialize.
AbilitySlotData::AbilitySlotData(AbilitySlotType slotType, int32_t slotTypeId, DeltaTime globalCooldown,
                                 std::vector<std::unique_ptr<AbilitySlotItemData>> slotItems,
                                 std::optional<std::string> overviewHeader, std::optional<std::string> overview,
                                 uint16_t castCountLimit,
                                 uint8_t castsInRound, DeltaTime clipReloadCooldown,
                                 DeltaTime startBackgroundReloadOffset, bool isAutoClipReload, bool isAutoConsumeCast,
                                 uint8_t rechargePoints, uint8_t rechargePointsPerSec, bool zeroChargesAtStart,
                                 bool modifyClipCount, int32_t upgradeSynonymId)
    : SlotType(slotType),
      SlotTypeId(slotTypeId),
      GlobalCooldown(globalCooldown),
      SlotItems(std::move(slotItems)),
      OverviewHeader(std::move(overviewHeader)),
      Overview(std::move(overview)),
      CastCountLimit(castCountLimit),
      CastsInRound(castsInRound),
      ClipReloadCooldown(clipReloadCooldown),
      StartBackgroundReloadOffset(startBackgroundReloadOffset),
      IsAutoClipReload(isAutoClipReload),
      IsAutoConsumeCast(isAutoConsumeCast),
      RechargePoints(rechargePoints),
      RechargePointsPerSec(rechargePointsPerSec),
      ZeroChargesAtStart(zeroChargesAtStart),
      ModifyClipCount(modifyClipCount),
      UpgradeSynonymId(upgradeSynonymId) {}

// Counts items that are present and have an id of 0 or more. Null, -1, 0 and 7 give 2, while
// SlotItemsCount gives 4 for the same list.
int32_t AbilitySlotData::NotEmptySlotItemsCount() const {
  int32_t count = 0;
  for (const auto& item : SlotItems) {
    if (item && item->AbilityId >= 0) ++count;
  }
  return count;
}

bool AbilitySlotData::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, SlotType);
  // The id travels as one signed byte: a read sign-extends its low 8 bits.
  int8_t slotTypeId = int8_t(uint8_t(uint32_t(SlotTypeId)));
  // Goes through the one-byte local because adding the int32_t field itself would change the width
  // and shift everything after it.
  dst.Add(slotTypeId);
  // On a read this stores the value received. On a write it narrows the field too: 300 becomes 44
  // and 255 becomes -1, matching what GetSlotTypeId returns.
  SlotTypeId = slotTypeId;
  TimeExtensions::AddDeltaTime(dst, GlobalCooldown);
  dst.Add(SlotItems);
  dst.Add(OverviewHeader);
  dst.Add(Overview);
  dst.Add(CastCountLimit);
  dst.Add(CastsInRound);
  TimeExtensions::AddDeltaTime(dst, ClipReloadCooldown);
  TimeExtensions::AddDeltaTime(dst, StartBackgroundReloadOffset);
  dst.Add(IsAutoClipReload);
  dst.Add(IsAutoConsumeCast);
  dst.Add(RechargePoints);
  dst.Add(RechargePointsPerSec);
  dst.Add(ZeroChargesAtStart);
  dst.Add(ModifyClipCount);
  // Added as the full int32_t, unlike SlotTypeId, so 200 survives the trip here even though
  // GetUpgradeSynonymId narrows it to -56.
  dst.Add(UpgradeSynonymId);
  return true;
}

bool AbilityShortData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(AbilityId);
  dst.Add(AbilityName);
  return true;
}

bool AbilityLevelData::Serialize(Serializer::IBinarySerializer& dst) {
  // The qualified name calls the base version directly; an unqualified call would be virtual and
  // recurse into this method.
  AbilityShortData::Serialize(dst);
  dst.Add(StartLevel);
  dst.Add(StopLevel);
  return true;
}

bool CastAnchorData::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, Anchor);
  Serializer::Extensions::Geom2dTypesExtensions::AddGeom(dst, Offset);
  return true;
}

// Null entries are skipped. A missing anchor and one with a zero offset give the same result, so a
// caller can't tell them apart.
Geom2d::Vector StateCastAnchorsData::GetOffset(AbilityCastAnchor anchor, Common::ShapeStateType) const {
  for (const auto& a : Anchors) {
    if (a && a->Anchor == anchor) return a->Offset;
  }
  return Geom2d::Vector::Zero;
}

bool StateCastAnchorsData::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ShapeStateType);
  dst.Add(Anchors);
  return true;
}

Geom2d::Vector AbilityCastAnchorsSet::GetOffset(AbilityCastAnchor anchor, ShapeStateType unitShapeStateType) const {
  if (StateCastAnchors.empty()) return Geom2d::Vector::Zero;
  for (const auto& state : StateCastAnchors) {
    // The first record of the state settles the answer. If it lacks the anchor the result is zero,
    // with no fallback to the first record of the set.
    if (state && state->ShapeStateType == unitShapeStateType) return state->GetOffset(anchor, unitShapeStateType);
  }
  // Reached only when no record has the state. Just the front entry is tried: a set of null and
  // Jump asked for Crouch gives zero.
  const auto& first = StateCastAnchors.front();
  return first ? first->GetOffset(anchor, unitShapeStateType) : Geom2d::Vector::Zero;
}

Geom2d::Vector AbilityCastAnchorsSet::GetOffset(AbilityCastAnchor anchor, Geom2d::Vector direction,
                                                ShapeStateType unitShapeStateType) const {
  const Geom2d::Vector o = GetOffset(anchor, unitShapeStateType);
  // Only the x part follows the direction; y is added unturned. Offset (2, 1) with direction (-1,
  // 0) gives (-2, 1). The direction is not normalised, so its length scales the x part.
  return direction * o.x + Geom2d::Vector(0.0f, o.y);
}

std::vector<int32_t> AbiliTySlotUpgradeSettings::Normalize(const std::vector<int32_t>& levels) {
  std::vector<int32_t> out;
  for (const int32_t v : levels) {
    // Compares with the values kept so far, which are still unsorted, hence the linear search.
    // Levels 5, 0, 3, 5, -1 leave 5, 3 here and 3, 5 after the sort.
    if (v <= 0 || std::find(out.begin(), out.end(), v) != out.end()) continue;
    out.push_back(v);
  }
  std::sort(out.begin(), out.end());
  return out;
}

AbiliTySlotUpgradeSettings AbiliTySlotUpgradeSettings::Deserialize(Shared::Storage::StorageFolder* from) {
  AbiliTySlotUpgradeSettings settings;
  if (!from) return settings;
  if (auto slots = from->GetFolder(SLOTS_LEVELS)) {
    for (const auto& item : slots->Items()) {
      // Slot levels keep their stored order, repeats and values of 0 or less. A single entry of
      // any value therefore makes HasUpgrades true.
      if (item) settings.SlotsLevels.push_back(item->asInt());
    }
  }
  if (auto ultimate = from->GetFolder(ULTIMATE_AVALIABILITY_LEVELS)) {
    std::vector<int32_t> collected;
    for (const auto& item : ultimate->Items()) {
      if (item) collected.push_back(item->asInt());
    }
    settings.UltimateAvailabilityLevels = Normalize(collected);
  }
  return settings;
}

void AbiliTySlotUpgradeSettings::Serialize(Shared::Storage::StorageFolder& to) {
  // Changes this object as well as the output, which is why the method is not const; afterwards
  // the field and the stored folder hold the same list.
  UltimateAvailabilityLevels = Normalize(UltimateAvailabilityLevels);
  auto slots = std::make_shared<Shared::Storage::StorageFolder>(SLOTS_LEVELS);
  for (const int32_t v : SlotsLevels) slots->AddItem(std::make_shared<Shared::Storage::StorageInt>(v));
  to.AddItem(slots);
  auto ultimate = std::make_shared<Shared::Storage::StorageFolder>(ULTIMATE_AVALIABILITY_LEVELS);
  for (const int32_t v : UltimateAvailabilityLevels) {
    ultimate->AddItem(std::make_shared<Shared::Storage::StorageInt>(v));
  }
  to.AddItem(ultimate);
}

}  // namespace Shared::Battle::Common
