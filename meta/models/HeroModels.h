/*
 * Models a hero as an item with level, grade, state flags and links to other items by id, next to
 * the shard, skin and slot types around it. Data arrives in the fields first; OnUpdate then
 * resolves the description pointers, which the level and grade lookups depend on. Links between
 * items are plain ids kept on both sides, such as a hero's EquippedSkinId and a skin's
 * EquippedToHero, and nothing here keeps the two in step. GivenItemsResponse is the shared base
 * for answers that grant items, and the equipment models build on it as well. The types are spread
 * over several namespaces, one of them rooted outside Shared.
 */
#pragma once

// The player's heroes, hero skins and hero shards as the server sends them,
// the seat a building gives a hero, and the requests that level, grade,
// reset, revive and dress a hero.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/database/Prices.h"
#include "meta/database/Requirements.h"
#include "meta/items/ItemLevels.h"
#include "meta/models/CommonModels.h"

namespace Shared::CommonData::Yal {
// Used here by pointer or reference only, which lets this header do without their definitions;
// code that looks inside them must include those itself.
class ItemLevel;
class HeroItemDescription;
class HeroSkinItemDescription;
class WeaponItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::ArvMeta::Items {

class HeroItem final : public Item, public CommonData::Yal::IWithLevel, public CommonData::Yal::IWithGrade {
 public:
  // Leaves the hero unbound with level and grade 0. Both description pointers are null until
  // OnUpdate has run.
  HeroItem() = default;
  HeroItem(ItemID itemId, int16_t descId, int16_t heroDescId, int16_t level, int16_t grade,
           std::vector<ItemID> equipments, std::optional<int32_t> upgradeEndTime, int32_t state,
           std::optional<ItemID> equippedSkinId)
      : Item(itemId, descId),
        HeroDescId(heroDescId),
        Equipments(std::move(equipments)),
        State(state),
        EquippedSkinId(equippedSkinId),
        mLevel(level),
        mGrade(grade),
        mUpgradeEndTime(upgradeEndTime) {}

  // Not the key for the hero's description, which OnUpdate finds under DescId.
  int16_t HeroDescId = 0;
  // Item ids of the worn pieces. Each piece holds the reverse link in its EquippedOnHeroItemId, so
  // a local change has to touch both.
  std::vector<ItemID> Equipments;
  // Several conditions share this one value and each query below tests its own flag, so changing
  // one condition must leave the others' flags alone.
  int32_t State = HeroItemState::None;
  // Optional and single: a hero wears one skin or none, which is why UnEquipSkinRequest needs no
  // skin id.
  std::optional<ItemID> EquippedSkinId;

  // Not owned. It has to outlive the hero or be bound again by another OnUpdate when the
  // descriptions are replaced.
  const CommonData::Yal::HeroItemDescription* heroItemDescription = nullptr;
  // Stays null after a successful update when the hero's default weapon has no description, so
  // check it even on a bound hero.
  const CommonData::Yal::WeaponItemDescription* defaultWeaponItemDescription = nullptr;

  // "{0}, HeroDescId: {1}, Level: {2}, Grade: {3}, State: {4},
  // UpgradeEndTime: {5}, EquippedSkinId: {6}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // The hero description under DescId must exist; the default weapon may not.
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;

  int16_t Level() const override { return mLevel; }
  // Sets the number only: no range check, and State stays as it is. A level past the table shows
  // up later, when CurrentLevel throws.
  void SetLevel(int16_t v) { mLevel = v; }
  bool IsLevelingUp() const override { return Has(HeroItemState::LevelingUp); }
  bool IsWaitingLevelUpCollect() const override { return Has(HeroItemState::WaitingForCollectLevelUp); }
  int16_t Grade() const override { return mGrade; }
  void SetGrade(int16_t v) { mGrade = v; }
  // -1 when no upgrade runs.
  int32_t UpgradeEndTime() const override { return mUpgradeEndTime.value_or(-1); }
  // Tells an absent time from a stored one, without the -1 that UpgradeEndTime puts in its place.
  std::optional<int32_t> UpgradeEndTimeValue() const { return mUpgradeEndTime; }
  // Does not start or stop an upgrade by itself, as the upgrade queries go by State.
  void SetUpgradeEndTime(std::optional<int32_t> v) { mUpgradeEndTime = v; }
  bool IsGradingUp() const override { return Has(HeroItemState::GradingUp); }
  bool IsWaitingGradeUpCollect() const override { return Has(HeroItemState::WaitingForCollectGradeUp); }

  bool IsTaskExecuting() const { return Has(HeroItemState::HeroTaskExecuting); }
  bool IsWaitingForCollectTask() const { return Has(HeroItemState::WaitingForCollectHeroTask); }
  bool IsMining() const { return Has(HeroItemState::Mining); }
  bool IsCrafting() const { return Has(HeroItemState::Crafting); }
  // Covers a running upgrade and one that waits to be collected. A hero whose level-up has
  // finished still counts as on upgrade until the waiting flag is gone.
  bool IsOnUpgrade() const {
    return IsGradingUp() || IsWaitingGradeUpCollect() || IsLevelingUp() || IsWaitingLevelUpCollect();
  }
  // Follows the same rule for tasks: running or waiting to be collected. Mining and crafting are
  // not included, so a check for a free hero has to ask for those separately.
  bool IsOnTask() const { return IsTaskExecuting() || IsWaitingForCollectTask(); }
  // The steps the server's level and grade name in the hero's tables;
  // ItemUpdateException without a hero description or past a table's end.
  const CommonData::Yal::ItemLevel& CurrentLevel() const;
  const CommonData::Yal::ItemLevel& CurrentGrade() const;

 private:
  // Every state query goes through here, so the meaning of a flag test is fixed in one place.
  bool Has(int32_t flag) const { return ItemStateExtensions::HasState(State, flag); }

  int16_t mLevel = 0;
  int16_t mGrade = 0;
  // One time for both upgrades; the flags tell whether it belongs to a level or a grade.
  std::optional<int32_t> mUpgradeEndTime;
};

// Shards of a hero or a weapon: a count.
class ShardItem : public Item {
 public:
  // Not checked for sign or range here; the value is kept as received.
  int32_t Count = 0;

  // "{0}, Count: {1}"
  std::string ToString() const override;
  // Count, then the item block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  ShardItem() = default;
  ShardItem(ItemID itemId, int16_t descId, int32_t count) : Item(itemId, descId), Count(count) {}
};

class HeroShardItem final : public ShardItem {
 public:
  HeroShardItem() = default;
  HeroShardItem(ItemID itemId, int16_t descId, int32_t count, int16_t heroItemDescId)
      : ShardItem(itemId, descId, count), HeroItemDescId(heroItemDescId) {}

  // The hero the shards belong to, while DescId describes the shard item itself.
  int16_t HeroItemDescId = 0;

  // The shard text, then ", HeroItemDescId: {1}".
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  // HeroItemDescId, then the shard block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Declared only, because its definition is in the equipment models header, which includes this
// one; including that header back would make a cycle.
class HeroEquipEquipmentRequest;

}  // namespace Shared::ArvMeta::Items

namespace Meta::Common::Yal::HeroSkins {

using Shared::ArvMeta::Items::ItemID;

// This namespace starts at the global Meta and not at Shared::Meta, so names from Shared are
// spelled in full.
class HeroSkinClientItem final : public Shared::ArvMeta::Items::Item {
 public:
  HeroSkinClientItem() = default;
  HeroSkinClientItem(ItemID itemId, int16_t descId, std::optional<ItemID> equippedToHero)
      : Item(itemId, descId), EquippedToHero(equippedToHero) {}

  // Absent when no hero wears the skin. A piece of equipment marks the same case with an empty id,
  // so the two checks differ.
  std::optional<ItemID> EquippedToHero;
  // Null before the first update, and also after one that found a description of another class.
  const Shared::CommonData::Yal::HeroSkinItemDescription* heroSkinItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) override;
};

class EquipHeroSkinRequest final : public Serializer::IDataStruct {
 public:
  EquipHeroSkinRequest() = default;
  EquipHeroSkinRequest(ItemID heroId, ItemID skinId) : HeroId(heroId), SkinId(skinId) {}
  ItemID HeroId;
  ItemID SkinId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The hero alone is enough, as it wears at most one skin; putting a skin on needs both ids.
class UnEquipSkinRequest final : public Serializer::IDataStruct {
 public:
  UnEquipSkinRequest() = default;
  explicit UnEquipSkinRequest(ItemID heroItemId) : HeroItemId(heroItemId) {}
  ItemID HeroItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Meta::Common::Yal::HeroSkins

namespace Shared::ArvMeta {

// A seat for a hero in a building.
class HeroSlotClient final : public Serializer::IDataStruct {
 public:
  // Absent for an empty seat, which is the state MakeSlots leaves.
  std::optional<Items::ItemID> HeroId;
  // Set by MakeSlots to the slot's position in its list. Reordering the list without renumbering
  // would break that match.
  uint8_t SlotIndex = 0;
  CommonData::Yal::RecordList<CommonData::Yal::Requirement> Requirements;

  // "{Type: '{0}', HeroId: {1}, SlotIndex: {2} Requirements: [{3}]}"
  std::string ToString() const;
  // `count` empty slots with indexes from 0; the slots already there are
  // emptied and kept, so that an update of the same grade allocates nothing.
  static void MakeSlots(std::vector<std::unique_ptr<HeroSlotClient>>& slots, uint8_t count);
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta

namespace Shared::ArvMeta::Items {

// An answer that carries what it granted, then its result code.
template <class TResult>
class GivenItemsResponse : public Shared::ArvMeta::Response<TResult> {
 public:
  std::unique_ptr<ItemsDropData> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    // The result is kept instead of returned at once, so that the result code is still handled
    // when the items fail.
    const bool ok = dst.Add(GivenItems);
    // The base call comes first because && would skip it if ok were false. The qualified name
    // calls the base version directly; a plain Serialize would call this method again.
    return Shared::ArvMeta::Response<TResult>::Serialize(dst) && ok;
  }
};

class StartHeroLevelUpRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, OkCompleted = 1 };
  class Response;
  StartHeroLevelUpRequest() = default;
  // Building and hero are both ItemID, so the compiler does not catch swapped arguments: the hero
  // comes first.
  StartHeroLevelUpRequest(ItemID heroItemId, ItemID buildingItemId, uint8_t slotIndex)
      : HeroItemId(heroItemId), BuildingItemId(buildingItemId), SlotIndex(slotIndex) {}
  ItemID HeroItemId;
  ItemID BuildingItemId;
  // One byte, the same type as HeroSlotClient::SlotIndex.
  uint8_t SlotIndex = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class StartHeroLevelUpRequest::Response final : public GivenItemsResponse<StartHeroLevelUpRequest::ResultCode> {};

class CompleteHeroLevelUpRequest final : public Serializer::IDataStruct {
 public:
  CompleteHeroLevelUpRequest() = default;
  CompleteHeroLevelUpRequest(ItemID heroItemId, ItemID buildingItemId)
      : HeroItemId(heroItemId), BuildingItemId(buildingItemId) {}
  ItemID HeroItemId;
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteHeroLevelUpRequest final : public Serializer::IDataStruct {
 public:
  // Code 1 means something else here than in the start requests, where it is OkCompleted, so codes
  // must be read through the enum of their own request.
  enum class ResultCode : uint8_t { Ok = 0, AlreadyExecuted = 1 };
  class Response;
  ForceCompleteHeroLevelUpRequest() = default;
  ForceCompleteHeroLevelUpRequest(ItemID heroItemId, ItemID buildingItemId, CommonData::Yal::ValuePrice price)
      : HeroItemId(heroItemId), BuildingItemId(buildingItemId), Price(std::move(price)) {}
  ItemID HeroItemId;
  ItemID BuildingItemId;
  CommonData::Yal::ValuePrice Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class ForceCompleteHeroLevelUpRequest::Response final
    : public GivenItemsResponse<ForceCompleteHeroLevelUpRequest::ResultCode> {};

class StartHeroGradeUpRequest final : public Serializer::IDataStruct {
 public:
  // Has the same values as the level-up codes but is a separate type, which keeps the two answers
  // from being mixed up.
  enum class ResultCode : uint8_t { Ok = 0, OkCompleted = 1 };
  class Response;
  StartHeroGradeUpRequest() = default;
  explicit StartHeroGradeUpRequest(ItemID heroItemId) : HeroItemId(heroItemId) {}
  ItemID HeroItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class StartHeroGradeUpRequest::Response final : public GivenItemsResponse<StartHeroGradeUpRequest::ResultCode> {};

// Complete, though no declaration of the client sends it.
class CompleteHeroGradeUpRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  CompleteHeroGradeUpRequest() = default;
  explicit CompleteHeroGradeUpRequest(ItemID heroItemId) : HeroItemId(heroItemId) {}
  ItemID HeroItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
// Stands apart from GivenItemsResponse: it lists ids with counts in place of an ItemsDropData and
// has no result code.
class CompleteHeroGradeUpRequest::Response final : public Serializer::IDataStruct {
 public:
  std::vector<ItemIdWithCount> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ResetHeroLevelRequest final : public Serializer::IDataStruct {
 public:
  ResetHeroLevelRequest() = default;
  // Unlike the other requests in this namespace, the hero's field is named HeroId and not
  // HeroItemId; both hold an ItemID.
  ResetHeroLevelRequest(ItemID heroId, ItemID buildingItemId) : HeroId(heroId), BuildingItemId(buildingItemId) {}
  ItemID HeroId;
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Items

namespace Shared::Meta::Common {

// Has no fields, so it does not name the hero to revive.
class ReviveHeroRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ReviveHeroRequest::Response final : public Serializer::IDataStruct {
 public:
  // A 32-bit code that travels as one byte.
  enum class Result : int32_t { Success = 0, CoopEventNotFound = 1 };
  // Starts as Success, so a fresh object does not stand for an error.
  Result ResultCode = Result::Success;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common

namespace Shared::ArvMeta::AsyncPvpArena {

class SetSelectedHeroesRequest final : public Serializer::IDataStruct {
 public:
  SetSelectedHeroesRequest() = default;
  // The list is moved in. Its order is kept and duplicates are not filtered.
  SetSelectedHeroesRequest(std::vector<Items::ItemID> selectedHeroes, Items::ItemID buildingId)
      : SelectedHeroes(std::move(selectedHeroes)), AsyncPvpArenaBuildingId(buildingId) {}
  std::vector<Items::ItemID> SelectedHeroes;
  Items::ItemID AsyncPvpArenaBuildingId;
  // The heroes before the building.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::AsyncPvpArena
