/*
 * Holds item state that comes from the server next to pointers into the static descriptions. The
 * state is filled by Serialize or the setters, and OnUpdate then derives the pointers from it.
 * They are raw and non-owning, start as null, and do not follow a setter until OnUpdate runs
 * again.
 */
#pragma once

// The player's currencies, account item and ships as the server sends
// them, and the notice of an item that levelled itself up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/items/ItemLevels.h"
#include "meta/models/CommonModels.h"

namespace Shared::CommonData::Yal {
// Forward declarations are enough for the pointers below; the source file needs the full types for
// its casts and stage lookup.
class CurrencyItemDescription;
class CurrencyStageDescription;
class AccountItemDescription;
class ShipItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::ArvMeta::Items {

class CurrencyItem final : public Item, public CommonData::Yal::IWithCount, public CommonData::Yal::IWithStage {
 public:
  CurrencyItem() = default;
  // Fills the numbers only. Both description pointers stay null until OnUpdate. The count is the
  // third argument and the stage the fourth, and integer conversion would let a swapped pair
  // compile.
  CurrencyItem(ItemID itemId, int16_t descId, int32_t count, int16_t stageId)
      : Item(itemId, descId), mCount(count), mStageId(stageId) {}

  const CommonData::Yal::CurrencyItemDescription* currencyItemDescription = nullptr;
  // Kept when a new StageId names no stage of the description.
  const CommonData::Yal::CurrencyStageDescription* currentStageDescription = nullptr;

  // "{0}, Count: {1}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  // Count, StageId, then the item block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;

  int32_t Count() const override { return mCount; }
  void SetCount(int32_t v) { mCount = v; }
  int16_t StageId() const override { return mStageId; }
  // Changes the id alone; currentStageDescription still points to the former stage until the next
  // OnUpdate.
  void SetStageId(int16_t v) { mStageId = v; }

 private:
  int32_t mCount = 0;
  int16_t mStageId = 0;
};

class AccountClientItem final : public Item, public CommonData::Yal::IWithLevel {
 public:
  // The account shares its state values with heroes, so a change to HeroItemState also changes how
  // account states are read.
  static constexpr int32_t LevelingUpState = HeroItemState::LevelingUp;
  static constexpr int32_t WaitingForCollectLevelUpState = HeroItemState::WaitingForCollectLevelUp;

  AccountClientItem() = default;

  // Source of both IsLevelingUp and IsWaitingLevelUpCollect, which have no fields of their own.
  int32_t State = 0;
  std::string Name;
  bool TutorialCompleted = false;
  int32_t RenamesCount = 0;
  std::vector<int16_t> CompletedTutorialStages;

  // Null before the first OnUpdate and whenever the description found is not an account
  // description.
  const CommonData::Yal::AccountItemDescription* accountItemDescription = nullptr;

  // "{0}, Name: '{1}', RenamesCount: {6}, Level: {2}, TutorialCompleted: {7},
  // UpgradeEndTime: {3}, IsLevelingUp: {4}, IsWaitingLevelUpCollect: {5}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;

  int16_t Level() const override { return mLevel; }
  void SetLevel(int16_t v) { mLevel = v; }
  // -1 when no upgrade runs.
  int32_t UpgradeEndTime() const override { return mUpgradeEndTime.value_or(-1); }
  // Keeps absence visible: with no upgrade this returns an empty optional, where UpgradeEndTime()
  // returns -1.
  std::optional<int32_t> UpgradeEndTimeValue() const { return mUpgradeEndTime; }
  void SetUpgradeEndTime(std::optional<int32_t> v) { mUpgradeEndTime = v; }
  // Depends on State alone, so setting or clearing the upgrade end time does not change the
  // answer.
  bool IsLevelingUp() const override { return ItemStateExtensions::HasState(State, LevelingUpState); }
  bool IsWaitingLevelUpCollect() const override {
    return ItemStateExtensions::HasState(State, WaitingForCollectLevelUpState);
  }

 private:
  int16_t mLevel = 0;
  std::optional<int32_t> mUpgradeEndTime;
};

class AutoLevelUpNotification final : public Serializer::IDataStruct {
 public:
  ItemID ItemId;
  std::unique_ptr<ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Items

namespace Shared::Meta::Common::Ships {

// Adds no wire fields and does not override Serialize, so a ship is transferred as the plain item
// block.
class ShipClientItem final : public Shared::ArvMeta::Items::Item {
 public:
  ShipClientItem() = default;
  ShipClientItem(Shared::ArvMeta::Items::ItemID itemId, int16_t descId) : Item(itemId, descId) {}

  const Shared::CommonData::Yal::ShipItemDescription* shipItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  void OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) override;
};

}  // namespace Shared::Meta::Common::Ships
