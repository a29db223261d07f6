#pragma once

// The player's runes as the server sends them and the requests that feed,
// fuse, insert and extract runes.

#include <cstdint>
#include <optional>
#include <vector>

#include "meta/models/CommonModels.h"

namespace Shared::CommonData::Yal {
class RuneDescription;
class RuneGradeDescription;
}  // namespace Shared::CommonData::Yal

namespace Meta::Common::Yal::Rune {

using Shared::ArvMeta::Items::ItemID;

class RuneClientItem final : public Shared::ArvMeta::Items::Item {
 public:
  RuneClientItem() = default;
  RuneClientItem(ItemID itemId, int16_t descId, int16_t level, int16_t grade, int32_t experienceCount,
                 std::vector<int32_t> rpgParamsIndexes, std::optional<ItemID> insertedToEquipId)
      : Item(itemId, descId),
        Level(level),
        Grade(grade),
        ExperienceCount(experienceCount),
        RpgParamsIndexes(std::move(rpgParamsIndexes)),
        InsertedToEquipId(insertedToEquipId) {}

  // Indexes into the rune's grades and into that grade's level list.
  int16_t Level = 0;
  int16_t Grade = 0;
  int32_t ExperienceCount = 0;
  std::vector<int32_t> RpgParamsIndexes;
  // Absent while the rune is loose.
  std::optional<ItemID> InsertedToEquipId;

  const Shared::CommonData::Yal::RuneDescription* runeItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) override;
  // The grade Grade names; ItemUpdateException without a rune description
  // or for a grade the description lacks.
  const Shared::CommonData::Yal::RuneGradeDescription& CurrentGrade() const;
};

class FeedRuneLevelFeedRequest final : public Serializer::IDataStruct {
 public:
  FeedRuneLevelFeedRequest() = default;
  FeedRuneLevelFeedRequest(ItemID fed, std::vector<ItemID> feeding)
      : FedRuneItemId(fed), FeedingRuneItemIds(std::move(feeding)) {}
  ItemID FedRuneItemId;
  std::vector<ItemID> FeedingRuneItemIds;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class FuseRunesRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  FuseRunesRequest() = default;
  FuseRunesRequest(ItemID rune1, ItemID rune2) : Rune1(rune1), Rune2(rune2) {}
  ItemID Rune1;
  ItemID Rune2;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class FuseRunesRequest::Response final : public Serializer::IDataStruct {
 public:
  bool Success = false;
  // The rune a successful fuse made.
  std::optional<ItemID> NewRuneId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class InsertRuneRequest final : public Serializer::IDataStruct {
 public:
  InsertRuneRequest() = default;
  InsertRuneRequest(ItemID equipmentItemId, int32_t slotIndex, ItemID runeItemId)
      : EquipmentItemId(equipmentItemId), SlotIndex(slotIndex), RuneItemId(runeItemId) {}
  ItemID EquipmentItemId;
  int32_t SlotIndex = 0;
  ItemID RuneItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ExtractRuneRequest final : public Serializer::IDataStruct {
 public:
  ExtractRuneRequest() = default;
  ExtractRuneRequest(ItemID equipmentId, int32_t slotIndex) : EquipmentId(equipmentId), SlotIndex(slotIndex) {}
  ItemID EquipmentId;
  int32_t SlotIndex = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Meta::Common::Yal::Rune
