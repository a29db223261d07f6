#pragma once

// What the player gets: drop sets with fixed items, loot tables, a counted
// context and actions; per-item drop parameters; the granted result; the
// conditional, external and per-star drops; display-only placeholders; the
// loot roll and the weighted pick.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Numeric.h"
#include "meta/database/Items.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

class DropItems;

// The caller's random source of the loot roll and the weighted pick.
class IRandom {
 public:
  virtual ~IRandom() = default;
  // Uniform in [0, maxValue).
  virtual int32_t Next(int32_t maxValue) = 0;
  // Uniform in [minValue, maxValue).
  virtual int32_t Next(int32_t minValue, int32_t maxValue) = 0;
};

class DropContainerParams;
class DropItemWithCountParams;
class DropItemWithGradeParams;
class DropItemWithLevelParams;
class DropItemWithGradeRpgParams;
class DropItemWithLevelRpgParams;
class DropItemWithRuneSlotsParams;
class GiveOnAlreadyHasDropItemParam;
class DropRuneItemParams;
namespace Offers {
class DropOfferParams;
}

// The visitor of the drop parameter kinds, one operation per kind.
template <class TResult>
class IDropItemParamsMatcher {
 public:
  virtual ~IDropItemParamsMatcher() = default;
  virtual TResult Container(const DropContainerParams& p) = 0;
  virtual TResult WithCount(const DropItemWithCountParams& p) = 0;
  virtual TResult WithGrade(const DropItemWithGradeParams& p) = 0;
  virtual TResult WithLevel(const DropItemWithLevelParams& p) = 0;
  virtual TResult WithGradeRpgParams(const DropItemWithGradeRpgParams& p) = 0;
  virtual TResult WithLevelRpgParams(const DropItemWithLevelRpgParams& p) = 0;
  virtual TResult WithRuneSlots(const DropItemWithRuneSlotsParams& p) = 0;
  virtual TResult Offer(const Offers::DropOfferParams& p) = 0;
  virtual TResult GiveOnAlreadyHas(const GiveOnAlreadyHasDropItemParam& p) = 0;
  virtual TResult Rune(const DropRuneItemParams& p) = 0;
};

// Per-item parameters of a dropped item.
class DropItemParams : public Serializer::IDataStruct {
 public:
  // A shared empty list.
  static const RecordList<DropItemParams>& EMPTY_ARRAY();

  // Hands the record to the matcher's operation of its kind.
  template <class TResult>
  TResult Match(IDropItemParamsMatcher<TResult>& matcher) const;

 protected:
  DropItemParams() = default;
  // The kind's operation of the matcher, through an erased form.
  class IVisitor {
   public:
    virtual ~IVisitor() = default;
    virtual void Visit(const DropContainerParams& p) = 0;
    virtual void Visit(const DropItemWithCountParams& p) = 0;
    virtual void Visit(const DropItemWithGradeParams& p) = 0;
    virtual void Visit(const DropItemWithLevelParams& p) = 0;
    virtual void Visit(const DropItemWithGradeRpgParams& p) = 0;
    virtual void Visit(const DropItemWithLevelRpgParams& p) = 0;
    virtual void Visit(const DropItemWithRuneSlotsParams& p) = 0;
    virtual void Visit(const Offers::DropOfferParams& p) = 0;
    virtual void Visit(const GiveOnAlreadyHasDropItemParam& p) = 0;
    virtual void Visit(const DropRuneItemParams& p) = 0;
  };
  virtual void Accept(IVisitor& visitor) const = 0;

  template <class TResult>
  class Adapter;
};

#define META_DROP_PARAMS_ACCEPT \
 protected:                     \
  void Accept(IVisitor& visitor) const override { visitor.Visit(*this); }

// A dropped container opens at once (type id 441).
class DropContainerParams final : public DropItemParams {
 public:
  DropContainerParams() = default;
  explicit DropContainerParams(bool autoOpen) : AutoOpen(autoOpen) {}
  bool AutoOpen = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

// The count may exceed the currency's maximum count (type id 679).
class DropItemWithCountParams final : public DropItemParams {
 public:
  bool IgnoreMaxCount = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

// The grade of the dropped item (type id 440).
class DropItemWithGradeParams final : public DropItemParams {
 public:
  DropItemWithGradeParams() = default;
  explicit DropItemWithGradeParams(int16_t startGrade) : StartGrade(startGrade) {}
  int16_t StartGrade = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

// The level of the dropped item (type id 439).
class DropItemWithLevelParams final : public DropItemParams {
 public:
  DropItemWithLevelParams() = default;
  explicit DropItemWithLevelParams(int16_t startLevel) : StartLevel(startLevel) {}
  int16_t StartLevel = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

// Chosen rows of the item's grade statistic tables (type id 631).
class DropItemWithGradeRpgParams final : public DropItemParams {
 public:
  std::vector<int32_t> RpgParamInfoIndexes;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

// Chosen rows of the item's level statistic tables (type id 632).
class DropItemWithLevelRpgParams final : public DropItemParams {
 public:
  std::vector<int32_t> RpgParamInfoIndexes;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

// Chosen rune slot variants (type id 643).
class DropItemWithRuneSlotsParams final : public DropItemParams {
 public:
  std::vector<int32_t> RuneSlotsIndexes;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

namespace Offers {
// Hands the player an offer of a type (type id 503).
class DropOfferParams final : public DropItemParams {
 public:
  int16_t OfferTypeId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};
}  // namespace Offers

// The drop given when the player already has the item (type id 629).
class GiveOnAlreadyHasDropItemParam final : public DropItemParams {
 public:
  GiveOnAlreadyHasDropItemParam();
  ~GiveOnAlreadyHasDropItemParam() override;
  std::unique_ptr<DropItems> Drop;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

// A dropped rune's grade, level and statistic rows (type id 688).
class DropRuneItemParams final : public DropItemParams {
 public:
  int16_t Grade = 0;
  int16_t Level = 0;
  std::vector<int32_t> RpgParamIndexes;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  META_DROP_PARAMS_ACCEPT
};

#undef META_DROP_PARAMS_ACCEPT

template <class TResult>
class DropItemParams::Adapter final : public DropItemParams::IVisitor {
 public:
  explicit Adapter(IDropItemParamsMatcher<TResult>& matcher) : mMatcher(matcher) {}
  void Visit(const DropContainerParams& p) override { mResult.emplace(mMatcher.Container(p)); }
  void Visit(const DropItemWithCountParams& p) override { mResult.emplace(mMatcher.WithCount(p)); }
  void Visit(const DropItemWithGradeParams& p) override { mResult.emplace(mMatcher.WithGrade(p)); }
  void Visit(const DropItemWithLevelParams& p) override { mResult.emplace(mMatcher.WithLevel(p)); }
  void Visit(const DropItemWithGradeRpgParams& p) override { mResult.emplace(mMatcher.WithGradeRpgParams(p)); }
  void Visit(const DropItemWithLevelRpgParams& p) override { mResult.emplace(mMatcher.WithLevelRpgParams(p)); }
  void Visit(const DropItemWithRuneSlotsParams& p) override { mResult.emplace(mMatcher.WithRuneSlots(p)); }
  void Visit(const Offers::DropOfferParams& p) override { mResult.emplace(mMatcher.Offer(p)); }
  void Visit(const GiveOnAlreadyHasDropItemParam& p) override { mResult.emplace(mMatcher.GiveOnAlreadyHas(p)); }
  void Visit(const DropRuneItemParams& p) override { mResult.emplace(mMatcher.Rune(p)); }
  TResult Take() { return std::move(*mResult); }

 private:
  IDropItemParamsMatcher<TResult>& mMatcher;
  std::optional<TResult> mResult;
};

template <class TResult>
TResult DropItemParams::Match(IDropItemParamsMatcher<TResult>& matcher) const {
  Adapter<TResult> adapter(matcher);
  Accept(adapter);
  return adapter.Take();
}

// The text forms of the parameter kinds ("AutoOpen=True", "Grade=3" ...).
class AsStringDropItemParamsMatcher final : public IDropItemParamsMatcher<std::string> {
 public:
  std::string Container(const DropContainerParams& p) override;
  std::string WithCount(const DropItemWithCountParams& p) override;
  std::string WithGrade(const DropItemWithGradeParams& p) override;
  std::string WithLevel(const DropItemWithLevelParams& p) override;
  std::string WithGradeRpgParams(const DropItemWithGradeRpgParams& p) override;
  std::string WithLevelRpgParams(const DropItemWithLevelRpgParams& p) override;
  std::string WithRuneSlots(const DropItemWithRuneSlotsParams& p) override;
  std::string Offer(const Offers::DropOfferParams& p) override;
  std::string GiveOnAlreadyHas(const GiveOnAlreadyHasDropItemParam& p) override;
  std::string Rune(const DropRuneItemParams& p) override;
};

// A dropped item with its parameters (type id 415).
class DropItem final : public ItemWithCount {
 public:
  DropItem() = default;
  DropItem(int16_t itemDescId, int32_t count) : ItemWithCount(itemDescId, count) {}
  RecordList<DropItemParams> ItemParams;
  // ItemParams, then ItemDescId and Count.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One weighted entry of a loot table (type id 428).
class LootItem final : public Serializer::IDataStruct {
 public:
  LootItem() = default;
  LootItem(int16_t itemDescId, int16_t weight, int32_t minCount, int32_t maxCount)
      : ItemDescId(itemDescId), Weight(weight), MinCount(minCount), MaxCount(maxCount) {}
  int16_t ItemDescId = 0;
  int16_t Weight = 0;
  int32_t MinCount = 0;
  int32_t MaxCount = 0;
  // Copied to the dropped item.
  RecordList<Yal::DropItemParams> DropItemParams;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A weighted table rolled once per grant (type id 427).
class LootTable final : public Serializer::IDataStruct {
 public:
  RecordList<LootItem> Items;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An effect granted like an item.
class ActionDropItem : public Serializer::IDataStruct {
 protected:
  ActionDropItem() = default;
};

// Levels to add to a hero (type id 400).
class HeroLevelUpActionDropItem final : public ActionDropItem {
 public:
  int16_t HeroItemDescId = 0;
  int16_t Count = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Grades to add to a building (type id 680).
class BuildingGradeUpActionDropItem final : public ActionDropItem {
 public:
  int16_t BuildingItemDescId = 0;
  int16_t Count = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Milestones to advance in a battle pass (type id 667).
class BattlePassAdvanceMilestoneActionDropItem final : public ActionDropItem {
 public:
  int16_t ItemDescId = 0;
  int16_t Count = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Milestones to advance in a battle-pass event (type id 624).
class BattlePassGameEventAdvanceMilestoneActionDropItem final : public ActionDropItem {
 public:
  int16_t BattlePassGameEventId = 0;
  int16_t Count = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A granted rune, in memory only: writing or reading it raises
// Shared::NotImplementedException.
class RuneDropItem final : public ActionDropItem {
 public:
  int16_t RuneDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A drop set (type id 408).
class DropItems final : public Serializer::IDataStruct {
 public:
  RecordList<DropItem> Items;
  RecordList<LootTable> LootTables;
  // A DropItemContextDescription id when the drop is counted.
  std::optional<int16_t> ContextId;
  RecordList<ActionDropItem> Actions;

  bool HasItems() const { return !Items.empty(); }
  bool HasLootTables() const { return !LootTables.empty(); }
  bool HasActions() const { return !Actions.empty(); }
  // None of the three lists has entries (a context id alone is empty).
  bool Empty() const { return !HasItems() && !HasLootTables() && !HasActions(); }

  // Items, LootTables, ContextId, Actions.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The drop set given at one opening of a counted context (type id 472).
class DropItemCounterContextDescription final : public Serializer::IDataStruct {
 public:
  int32_t OpenCount = 0;
  std::unique_ptr<Yal::DropItems> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A counted drop context (type id 471).
class DropItemContextDescription final : public DescriptionBase {
 public:
  DropItemContextDescription() = default;
  RecordList<DropItemCounterContextDescription> CounterContexts;
  // CounterContexts, then the description base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The concrete result of granting a drop (a protocol model).
class GeneratedDropItems final : public Serializer::IDataStruct {
 public:
  std::optional<RecordList<DropItem>> DropItems;
  std::optional<RecordList<ActionDropItem>> ActionDropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class GeneratedDropItemsExtensions {
 public:
  // True for none; false with any action; else true when DropItems is
  // absent or empty.
  static bool IsEmpty(const GeneratedDropItems* drop);
};

// A drop chosen by requirements (type id 528).
class ConditionalDropItems final : public Serializer::IDataStruct {
 public:
  // One condition with its drop (type id 529).
  class Condition final : public Serializer::IDataStruct {
   public:
    RecordList<Requirement> Requirements;
    std::unique_ptr<Yal::DropItems> DropItems;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  RecordList<Condition> Conditions;
  std::unique_ptr<Yal::DropItems> DefaultDropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Where an external drop applies, with its probability.
class ExternalDropSource : public Serializer::IDataStruct {
 public:
  int32_t ProbabilityPercent = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  ExternalDropSource() = default;
};

class StoryMissionExternalDropSource final : public ExternalDropSource {
 public:
  std::string MissionUid;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class DailyMissionExternalDropSource final : public ExternalDropSource {
 public:
  int16_t MissionIndexInChain = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class TowerMissionExternalDropSource final : public ExternalDropSource {
 public:
  int16_t MissionId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A battle unit, its skin and AI strategy template (type id 581).
class ExternalDropUnit final : public Serializer::IDataStruct {
 public:
  int16_t UnitDescId = 0;
  int16_t SkinDescId = 0;
  int32_t TemplateStrategyId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A drop that other activities add (type id 555).
class ExternalDropItems final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Yal::DropItems> DropItems;
  RecordList<PlayerRequirement> Requirements;
  RecordList<ExternalDropSource> DropSources;
  RecordList<ExternalDropUnit> DropUnits;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

namespace StoryMissions {
// The drops of one, two and three stars (type id 426).
class StoryMissionDropItems final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Yal::DropItems> DropItems1Star;
  std::unique_ptr<Yal::DropItems> DropItems2Star;
  std::unique_ptr<Yal::DropItems> DropItems3Star;
  // The set of 1, 2 or 3 stars; null for any other value.
  const Yal::DropItems* GetDropItemsByStar(int32_t star) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
}  // namespace StoryMissions

// A display-only reward entry; its kind is fixed by the class.
class FakeDrop : public Serializer::IDataStruct {
 public:
  struct Types {
    static constexpr uint8_t Base = 0;
    static constexpr uint8_t Item = 1;
    static constexpr uint8_t Tooltip = 2;
    static constexpr uint8_t IconWithCount = 3;
  };
  uint8_t Type() const { return mType; }
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }

 protected:
  explicit FakeDrop(uint8_t type) : mType(type) {}

 private:
  uint8_t mType;
};

// An item shown as a reward (type id 587).
class FakeDropItem final : public FakeDrop {
 public:
  FakeDropItem() : FakeDrop(Types::Item) {}
  std::unique_ptr<Yal::DropItem> DropItem;
  int32_t MaxCount = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An icon with a count (type id 636).
class FakeDropIconWithCount final : public FakeDrop {
 public:
  FakeDropIconWithCount() : FakeDrop(Types::IconWithCount) {}
  std::string Icon;
  int32_t Count = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

namespace Tooltips {
// A tooltip shown as a reward (type id 588): its four texts only.
class FakeDropTooltip final : public FakeDrop {
 public:
  FakeDropTooltip() : FakeDrop(Types::Tooltip) {}
  std::string Icon;
  std::string Header;
  std::string Subtitle;
  std::string Text;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
}  // namespace Tooltips

// An entry of a weighted pick.
class IGeneratable {
 public:
  virtual ~IGeneratable() = default;
  virtual int32_t Weight() const = 0;
};

// The generic weighted pick.
class RandomGenerator {
 public:
  explicit RandomGenerator(IRandom& random) : mRandom(&random) {}

  template <class T>
  struct Generated {
    const T* GeneratedVariant = nullptr;
    int32_t Index = -1;
  };

  // Sum of the weights (wrapping as 32-bit); null entries weigh nothing.
  template <class T>
  static int32_t CalculateTotalWeight(const RecordList<T>& items) {
    int32_t total = 0;
    for (const auto& item : items) {
      if (item) total = Numeric::WrapAdd(total, static_cast<const IGeneratable&>(*item).Weight());
    }
    return total;
  }

  // total <= 0: none and no random number; else r = Next(total) and the
  // first entry whose running sum exceeds r.
  template <class T>
  std::optional<Generated<T>> Generate(const RecordList<T>& variations) const {
    const int32_t total = CalculateTotalWeight(variations);
    if (total <= 0) return std::nullopt;
    const int32_t r = mRandom->Next(total);
    int32_t sum = 0;
    for (size_t i = 0; i < variations.size(); ++i) {
      const T* item = variations[i].get();
      if (!item) continue;
      sum = Numeric::WrapAdd(sum, static_cast<const IGeneratable&>(*item).Weight());
      if (r < sum) return Generated<T>{item, int32_t(i)};
    }
    return std::nullopt;
  }

 private:
  IRandom* mRandom;
};

class LootTableExtensions {
 public:
  // Each table rolled once, in order; every non-empty result appended.
  static RecordList<DropItem> GenerateItems(const RecordList<LootTable>* lootTables, IRandom& random);
  // One roll of a table; null when it gives nothing.
  static std::unique_ptr<DropItem> GenerateItem(const LootTable& lootTable, IRandom& random);
  // Sum of the weights as int32 (wrapping).
  static int32_t CalculateTotalWeight(const RecordList<LootItem>& items);
  // 0 for MaxCount <= 0 or MaxCount < MinCount; MaxCount when equal to
  // MinCount (no random number); else uniform in max(1, MinCount)..MaxCount.
  static int32_t GetItemCount(const LootItem& lootItem, IRandom& random);
};

class DropItemExtensions {
 public:
  // "DescId=" id " Count=" count [" Params=[" params "]"] per entry, joined
  // by ", "; empty for none.
  static std::string AsString(const RecordList<DropItem>* dropItems);
  // The parameters' text forms joined by ", ".
  static std::string AsString(const RecordList<DropItemParams>& params);
};

}  // namespace Shared::CommonData::Yal
