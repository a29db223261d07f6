#pragma once

// The buildings the player owns as the server sends them (the base every
// building item shares, and the core, rune, weapon and hero buildings), and
// the requests that start, complete and force-complete a grade-up and free
// a seat of the hero building.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/HeroModels.h"

namespace Shared::CommonData::Yal {
class BuildingItemDescription;
class CoreBuilding;
class HeroBuildingItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::ArvMeta::Items {

class BuildingItem : public Item, public CommonData::Yal::IWithGrade {
 public:
  bool CanSpeedup = false;
  int32_t State = BuildingItemState::None;

  const CommonData::Yal::BuildingItemDescription* buildingItemDescription = nullptr;

  // "{0}, Grade: {1}, State: {2}, UpgradeEndTime: {3}, CanSpeedup: {4}"
  std::string ToString() const override;
  // Grade, UpgradeEndTime, CanSpeedup, State, then the item block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // The building description under DescId must exist.
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;

  int16_t Grade() const override { return mGrade; }
  void SetGrade(int16_t v) { mGrade = v; }
  // -1 when no upgrade runs.
  int32_t UpgradeEndTime() const override { return mUpgradeEndTime.value_or(-1); }
  std::optional<int32_t> UpgradeEndTimeValue() const { return mUpgradeEndTime; }
  void SetUpgradeEndTime(std::optional<int32_t> v) { mUpgradeEndTime = v; }
  bool IsGradingUp() const override { return Has(BuildingItemState::GradingUp); }
  bool IsWaitingGradeUpCollect() const override { return Has(BuildingItemState::WaitingForCollectGradeUp); }
  bool IsWorkInProgress() const { return Has(BuildingItemState::WorkInProgress); }
  bool IsOnUpgrade() const { return IsGradingUp() || IsWaitingGradeUpCollect(); }
  bool IsGradeUpOrWorkInProgress() const { return IsOnUpgrade() || IsWorkInProgress(); }
  // The key of the local notice shown when the grade-up completes.
  const char* GradeUpCompleteKey() const;
  // The step the server's grade names in the building's grade table;
  // ItemUpdateException without a building description or past its end.
  const CommonData::Yal::ItemLevel& CurrentGrade() const;

 protected:
  BuildingItem() = default;
  // The building description under DescId as a T, looked up before anything
  // changes; ItemUpdateException for none or another class.
  template <class T>
  const T& TypedBuilding(const ItemsDescriptions& itemsDescriptions, const char* what) const {
    const T* typed = dynamic_cast<const T*>(&FindBuilding(itemsDescriptions));
    if (typed == nullptr) Fail(DescId, std::string("not a ") + what + " description");
    return *typed;
  }
  const CommonData::Yal::BuildingItemDescription& FindBuilding(const ItemsDescriptions& itemsDescriptions) const;
  BuildingItem(ItemID itemId, int16_t descId, int16_t grade, int32_t state, std::optional<int32_t> upgradeEndTime,
               bool canSpeedup)
      : Item(itemId, descId), CanSpeedup(canSpeedup), State(state), mGrade(grade), mUpgradeEndTime(upgradeEndTime) {}

 private:
  bool Has(int32_t flag) const { return ItemStateExtensions::HasState(State, flag); }

  int16_t mGrade = 0;
  std::optional<int32_t> mUpgradeEndTime;
};

class CoreBuildingItem final : public BuildingItem {
 public:
  CoreBuildingItem() = default;
  CoreBuildingItem(ItemID itemId, int16_t descId, int16_t grade, int32_t state, std::optional<int32_t> upgradeEndTime,
                   bool canSpeedup)
      : BuildingItem(itemId, descId, grade, state, upgradeEndTime, canSpeedup) {}

  const CommonData::Yal::CoreBuilding* coreBuildingItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;
};

class WeaponBuildingItem final : public BuildingItem {
 public:
  // The invalid item id.
  static constexpr ItemID WeaponIdNone = ItemID(std::numeric_limits<int32_t>::min());

  WeaponBuildingItem() = default;
  WeaponBuildingItem(ItemID itemId, int16_t descId, int16_t grade, int32_t state,
                     std::optional<int32_t> upgradeEndTime, bool canSpeedup, std::optional<ItemID> upgradingItemId)
      : BuildingItem(itemId, descId, grade, state, upgradeEndTime, canSpeedup), UpgradingItemId(upgradingItemId) {}

  // The item the building works on, absent when none.
  std::optional<ItemID> UpgradingItemId;

  // The building text, then ", UpgradingItemDescId: {1}".
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class HeroBuildingItem final : public BuildingItem {
 public:
  // The invalid item id.
  static constexpr ItemID HeroIdNone = ItemID(std::numeric_limits<int32_t>::min());

  HeroBuildingItem() = default;
  HeroBuildingItem(ItemID itemId, int16_t descId, int16_t grade, int32_t state, std::optional<int32_t> upgradeEndTime,
                   bool canSpeedup, std::vector<std::unique_ptr<HeroSlotClient>> slots,
                   std::optional<int32_t> levelsResetTimeOut)
      : BuildingItem(itemId, descId, grade, state, upgradeEndTime, canSpeedup),
        Slots(std::move(slots)),
        LevelsResetTimeOut(levelsResetTimeOut) {}

  std::vector<std::unique_ptr<HeroSlotClient>> Slots;
  // Until when resetting hero levels stays unavailable.
  std::optional<int32_t> LevelsResetTimeOut;

  const CommonData::Yal::HeroBuildingItemDescription* heroBuildingItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;
};

class StartBuildingGradeUpRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, OkCompleted = 1 };
  class Response;
  StartBuildingGradeUpRequest() = default;
  explicit StartBuildingGradeUpRequest(ItemID itemId) : ItemId(itemId) {}
  ItemID ItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class StartBuildingGradeUpRequest::Response final : public GivenItemsResponse<StartBuildingGradeUpRequest::ResultCode> {
};

class CompleteBuildingGradeUpRequest final : public Serializer::IDataStruct {
 public:
  CompleteBuildingGradeUpRequest() = default;
  explicit CompleteBuildingGradeUpRequest(ItemID itemId) : ItemId(itemId) {}
  ItemID ItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteBuildingGradeUpRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, AlreadyExecuted = 1 };
  class Response;
  ForceCompleteBuildingGradeUpRequest() = default;
  ForceCompleteBuildingGradeUpRequest(ItemID buildingItemId, CommonData::Yal::ValuePrice price)
      : BuildingItemId(buildingItemId), Price(std::move(price)) {}
  ItemID BuildingItemId;
  CommonData::Yal::ValuePrice Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class ForceCompleteBuildingGradeUpRequest::Response final
    : public GivenItemsResponse<ForceCompleteBuildingGradeUpRequest::ResultCode> {};

class FreeHeroBuildingSlotRequest final : public Serializer::IDataStruct {
 public:
  enum class ResulCode : uint8_t { Success = 0, WaitingForCollect = 1 };
  FreeHeroBuildingSlotRequest() = default;
  FreeHeroBuildingSlotRequest(uint8_t slotIndex, ItemID buildingId) : SlotIndex(slotIndex), BuildingId(buildingId) {}
  uint8_t SlotIndex = 0;
  ItemID BuildingId;
  // The slot index before the building id.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Items

namespace Meta::Common::Yal::Rune {

class RunesBuildingClientItem final : public Shared::ArvMeta::Items::BuildingItem {
 public:
  RunesBuildingClientItem() = default;
  RunesBuildingClientItem(Shared::ArvMeta::Items::ItemID itemId, int16_t descId, int16_t grade, int32_t state,
                          std::optional<int32_t> upgradeEndTime, bool canSpeedup)
      : BuildingItem(itemId, descId, grade, state, upgradeEndTime, canSpeedup) {}

  uint8_t ItemDescType() const override;
};

}  // namespace Meta::Common::Yal::Rune
