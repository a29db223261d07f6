/*
 * Keeps a piece's level, grade, upgrade end time and state flags in one base class, with two thin
 * final kinds on top. A piece gets its values first and then needs OnUpdate, which ties it to a
 * description; CurrentLevel and CurrentGrade throw while that tie is missing. The upgrade queries
 * read the State flags and not the end time, so the two have to be kept in step by whoever sets
 * them. The requests are plain carriers of ids and prices, and a nested Response is bound to the
 * ResultCode of its own request. The shard base and the GivenItemsResponse template come from the
 * hero models header.
 */
#pragma once

// The player's equipment pieces, weapons and weapon shards as the server
// sends them, and the requests that build, break down, level, grade, equip
// and unequip equipment.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/HeroModels.h"

namespace Shared::CommonData::Yal {
// Only a pointer to it is held here, so the name is enough; code that reads through the pointer
// needs the full definition.
class EquipmentItemDescription;
}

namespace Shared::ArvMeta::Items {

// Cannot be created on its own, as its constructors are protected. Leveling and grading share one
// State and one end time, so the time alone does not tell which of the two is running; the flags
// do.
class BaseEquipmentItemClient : public Item, public CommonData::Yal::IWithLevel, public CommonData::Yal::IWithGrade {
 public:
  // The empty id when nobody wears the piece.
  ItemID EquippedOnHeroItemId;
  // Tested one flag at a time through Has. A change here alters the answers of the four upgrade
  // queries at once.
  int32_t State = EquipmentItemStateRaw::None;
  // Per table of the level statistic table set: the rolled entry.
  std::vector<int32_t> LevelRpgParamInfoIndexes;
  // Per rune slot: the rolled perk variant.
  std::vector<int32_t> RuneSlotsIndexes;
  // Per rune slot: the rune inserted, absent when the slot is empty.
  std::vector<std::optional<ItemID>> InsertedRunes;

  // Null until an update binds a description. The piece does not own it, so the description must
  // outlive the piece.
  const CommonData::Yal::EquipmentItemDescription* equipmentItemDescription = nullptr;

  // "{0}, Level: {1}, Grade: {2}, EquippedOnHeroItemId: {3}, State: {4},
  // UpgradeEndTime: {5}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  // WeaponItem does not override this, so weapons and default equipment share one layout.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description that is no equipment description fails the update.
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;

  int16_t Level() const override { return mLevel; }
  void SetLevel(int16_t v) { mLevel = v; }
  int16_t Grade() const override { return mGrade; }
  void SetGrade(int16_t v) { mGrade = v; }
  // -1 when no upgrade runs.
  int32_t UpgradeEndTime() const override { return mUpgradeEndTime.value_or(-1); }
  // Keeps an absent time apart from a stored -1, which UpgradeEndTime reports alike.
  std::optional<int32_t> UpgradeEndTimeValue() const { return mUpgradeEndTime; }
  // Changes the time alone. State keeps its flags, so code that starts or ends an upgrade has to
  // set both.
  void SetUpgradeEndTime(std::optional<int32_t> v) { mUpgradeEndTime = v; }
  bool IsGradingUp() const override { return Has(EquipmentItemStateRaw::GradingUp); }
  bool IsLevelingUp() const override { return Has(EquipmentItemStateRaw::LevelingUp); }
  bool IsWaitingGradeUpCollect() const override { return Has(EquipmentItemStateRaw::WaitingForCollectGradeUp); }
  bool IsWaitingLevelUpCollect() const override { return Has(EquipmentItemStateRaw::WaitingForCollectLevelUp); }
  // The steps the server's level and grade name in the piece's tables;
  // ItemUpdateException without an equipment description or past a
  // table's end.
  const CommonData::Yal::ItemLevel& CurrentLevel() const;
  const CommonData::Yal::ItemLevel& CurrentGrade() const;

 protected:
  BaseEquipmentItemClient() = default;
  // The rolled indexes, the inserted runes and the description pointer are not parameters: they
  // start empty and null and have to be filled after construction.
  BaseEquipmentItemClient(ItemID itemId, int16_t descId, int16_t level, int16_t grade, ItemID equippedOnHeroItemId,
                          std::optional<int32_t> upgradeEndTime, int32_t state)
      : Item(itemId, descId),
        EquippedOnHeroItemId(equippedOnHeroItemId),
        State(state),
        mLevel(level),
        mGrade(grade),
        mUpgradeEndTime(upgradeEndTime) {}

 private:
  bool Has(int32_t flag) const { return ItemStateExtensions::HasState(State, flag); }

  int16_t mLevel = 0;
  int16_t mGrade = 0;
  std::optional<int32_t> mUpgradeEndTime;
};

// Adds nothing to the base but public constructors, so it reports the base's ItemDescType and
// updates as the base does.
class DefaultEquipmentItemClient final : public BaseEquipmentItemClient {
 public:
  DefaultEquipmentItemClient() = default;
  DefaultEquipmentItemClient(ItemID itemId, int16_t descId, int16_t level, int16_t grade, ItemID equippedOnHeroItemId,
                             std::optional<int32_t> upgradeEndTime, int32_t state)
      : BaseEquipmentItemClient(itemId, descId, level, grade, equippedOnHeroItemId, upgradeEndTime, state) {}
};

// Differs from default equipment in its item type and in the second description it binds on
// update; its fields are those of the base.
class WeaponItem final : public BaseEquipmentItemClient {
 public:
  WeaponItem() = default;
  WeaponItem(ItemID itemId, int16_t descId, int16_t level, int16_t grade, ItemID equippedOnHeroItemId,
             std::optional<int32_t> upgradeEndTime, int32_t state)
      : BaseEquipmentItemClient(itemId, descId, level, grade, equippedOnHeroItemId, upgradeEndTime, state) {}

  // Held beside the base's equipmentItemDescription, to reach weapon data without a cast. Null
  // before the first update.
  const CommonData::Yal::WeaponItemDescription* weaponItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  // The weapon description under DescId must exist.
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;
};

class WeaponShardItem final : public ShardItem {
 public:
  WeaponShardItem() = default;
  WeaponShardItem(ItemID itemId, int16_t descId, int32_t count, int16_t weaponItemDescId)
      : ShardItem(itemId, descId, count), WeaponItemDescId(weaponItemDescId) {}

  // The weapon the shards belong to. It is a separate id from DescId, which describes the shard
  // item itself.
  int16_t WeaponItemDescId = 0;

  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartEquipmentLevelUpRequest final : public Serializer::IDataStruct {
 public:
  // Two successful outcomes, told apart so that the caller can see whether the upgrade is already
  // completed.
  enum class ResultCode : uint8_t { Ok = 0, OkCompleted = 1 };
  class Response;
  StartEquipmentLevelUpRequest() = default;
  explicit StartEquipmentLevelUpRequest(ItemID equipmentItemId) : EquipmentItemId(equipmentItemId) {}
  ItemID EquipmentItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
// Defined outside the request because its base needs the finished ResultCode. The granted items
// travel before the code, as GivenItemsResponse writes them.
class StartEquipmentLevelUpRequest::Response final
    : public GivenItemsResponse<StartEquipmentLevelUpRequest::ResultCode> {};

// Names the piece alone, while the grade counterpart CompleteEquipmentGradeUpRequest also names a
// building.
class CompleteEquipmentLevelUpRequest final : public Serializer::IDataStruct {
 public:
  CompleteEquipmentLevelUpRequest() = default;
  explicit CompleteEquipmentLevelUpRequest(ItemID equipmentItemId) : EquipmentItemId(equipmentItemId) {}
  ItemID EquipmentItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteEquipmentLevelUpRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, AlreadyExecuted = 1 };
  class Response;
  ForceCompleteEquipmentLevelUpRequest() = default;
  // The price is taken by value and moved in, so a caller that passes a temporary pays for no
  // extra copy.
  ForceCompleteEquipmentLevelUpRequest(ItemID equipmentItemId, CommonData::Yal::ValuePrice price)
      : EquipmentItemId(equipmentItemId), Price(std::move(price)) {}
  ItemID EquipmentItemId;
  CommonData::Yal::ValuePrice Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
// Built on the plain Response and not on GivenItemsResponse, unlike the hero counterpart, so it
// serializes its drop itself. The base name is qualified because plain Response would mean this
// nested class.
class ForceCompleteEquipmentLevelUpRequest::Response final
    : public Shared::ArvMeta::Response<ForceCompleteEquipmentLevelUpRequest::ResultCode> {
 public:
  std::unique_ptr<ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartEquipmentGradeUpRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, OkCompleted = 1 };
  class Response;
  StartEquipmentGradeUpRequest() = default;
  explicit StartEquipmentGradeUpRequest(ItemID equipmentItemId) : EquipmentItemId(equipmentItemId) {}
  ItemID EquipmentItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class StartEquipmentGradeUpRequest::Response final
    : public GivenItemsResponse<StartEquipmentGradeUpRequest::ResultCode> {};

class CompleteEquipmentGradeUpRequest final : public Serializer::IDataStruct {
 public:
  CompleteEquipmentGradeUpRequest() = default;
  CompleteEquipmentGradeUpRequest(ItemID equipmentItemId, ItemID buildingItemId)
      : EquipmentItemId(equipmentItemId), BuildingItemId(buildingItemId) {}
  ItemID EquipmentItemId;
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class HeroEquipEquipmentRequest final : public Serializer::IDataStruct {
 public:
  // Zero is the only success; the other two codes are distinct refusals.
  enum class ResultCode : uint8_t { Ok = 0, ClassNotMatch = 1, IsBusy = 2 };
  HeroEquipEquipmentRequest() = default;
  HeroEquipEquipmentRequest(ItemID heroItemId, ItemID equipmentItemId)
      : HeroItemId(heroItemId), EquipmentItemId(equipmentItemId) {}
  ItemID HeroItemId;
  ItemID EquipmentItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Needs the piece as well as the hero, since a hero wears a list of pieces and the hero id alone
// would not tell which one to take off.
class HeroUnEquipEquipmentRequest final : public Serializer::IDataStruct {
 public:
  HeroUnEquipEquipmentRequest() = default;
  HeroUnEquipEquipmentRequest(ItemID heroItemId, ItemID equipmentItemId)
      : HeroItemId(heroItemId), EquipmentItemId(equipmentItemId) {}
  ItemID HeroItemId;
  ItemID EquipmentItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Items

namespace Shared::Meta::Common {

using Shared::ArvMeta::Items::ItemID;

// Names a description id and not an ItemID: it asks for a kind of equipment, not for a piece the
// player holds.
class ConstructEquipmentRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, OkCompleted = 1 };
  class Response;
  ConstructEquipmentRequest() = default;
  explicit ConstructEquipmentRequest(int16_t descId) : DescId(descId) {}
  int16_t DescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class ConstructEquipmentRequest::Response final
    : public Shared::ArvMeta::Items::GivenItemsResponse<ConstructEquipmentRequest::ResultCode> {};

class EquipmentDeconstructRequest final : public Serializer::IDataStruct {
 public:
  EquipmentDeconstructRequest() = default;
  // Takes the list by value and moves it, so a caller can hand over its own vector. One request
  // can carry several pieces, and an empty list is not rejected here.
  explicit EquipmentDeconstructRequest(std::vector<ItemID> itemIds) : ItemIds(std::move(itemIds)) {}
  std::vector<ItemID> ItemIds;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common
