#pragma once

// The growth of a unit's statistics with team progress and generation, its
// equipment table with power and buffs per level, the buff records and their
// merging, the custom RPG parameters (the unit's inertia tuning) and the
// named presets of battle items.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "battle/common/descriptions/AgentInertiaParams.h"
#include "battle/common/descriptions/UnitClass.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

template <class T>
class IGrowParameter : public Serializer::IDataStruct {
 public:
  virtual T BaseValue() const = 0;
  virtual T LevelGrowth() const = 0;
  virtual T TeamGrowth() const = 0;
  // A hero grows with team progress; a minion or a neutral with generation;
  // any other class keeps its base value. The hero test comes first.
  virtual T Evaluate(float progress, int32_t generation, UnitClassValue unitType) const = 0;
};

struct GrowParameterConstants {
  static constexpr const char* FN_GROW_PARAM_BASEVALUE = "BaseValue";
  static constexpr const char* FN_GROW_PARAM_LEVEL_GROWTH = "LevelGrowth";
  static constexpr const char* FN_GROW_PARAM_TEAM_GROWTH = "TeamGrowth";
};

// Serialized base, team growth, level growth.
class IntGrowParameter final : public IGrowParameter<int32_t> {
 public:
  IntGrowParameter() = default;
  IntGrowParameter(int32_t baseValue, int32_t levelGrowth, int32_t teamGrowth)
      : mBaseValue(baseValue), mLevelGrowth(levelGrowth), mTeamGrowth(teamGrowth) {}

  int32_t BaseValue() const override { return mBaseValue; }
  int32_t LevelGrowth() const override { return mLevelGrowth; }
  int32_t TeamGrowth() const override { return mTeamGrowth; }
  void SetBaseValue(int32_t v) { mBaseValue = v; }
  void SetLevelGrowth(int32_t v) { mLevelGrowth = v; }
  void SetTeamGrowth(int32_t v) { mTeamGrowth = v; }
  // The hero's product is formed in float and rounded up to an integer.
  int32_t Evaluate(float progress, int32_t generation, UnitClassValue unitType) const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  int32_t mBaseValue = 0;
  int32_t mLevelGrowth = 0;
  int32_t mTeamGrowth = 0;
};

class FloatGrowParameter final : public IGrowParameter<float> {
 public:
  FloatGrowParameter() = default;
  FloatGrowParameter(float baseValue, float levelGrowth, float teamGrowth)
      : mBaseValue(baseValue), mLevelGrowth(levelGrowth), mTeamGrowth(teamGrowth) {}

  float BaseValue() const override { return mBaseValue; }
  float LevelGrowth() const override { return mLevelGrowth; }
  float TeamGrowth() const override { return mTeamGrowth; }
  void SetBaseValue(float v) { mBaseValue = v; }
  void SetLevelGrowth(float v) { mLevelGrowth = v; }
  void SetTeamGrowth(float v) { mTeamGrowth = v; }
  float Evaluate(float progress, int32_t generation, UnitClassValue unitType) const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  float mBaseValue = 0.0f;
  float mLevelGrowth = 0.0f;
  float mTeamGrowth = 0.0f;
};

// The statistics a buff can raise.
enum class RpgParameter : int32_t {
  MaxHealth = 0,
  Armor = 1,
  MagicResistance = 2,
  HealthRegeneration = 3,
  AttackDamage = 4,
  ArmorPenetration = 5,
  CriticalStrikeChance = 6,
  CriticalStrikeDamage = 7,
  AttackSpeed = 8,
  LifeSteal = 9,
  AbilityPower = 10,
  MagicPenetration = 11,
  CooldownReduction = 12,
  SpellVamp = 13,
  Speed = 14,
  Tenacity = 15,
  MAX = 16,
};

// The member's name, or its number for a value of no member.
std::string ToString(RpgParameter parameter);

class IBuffData {
 public:
  virtual ~IBuffData() = default;
  virtual RpgParameter Parameter() const = 0;
  virtual float Value() const = 0;
  virtual bool IsProgressParam() const = 0;
  // Same statistic and same progress flag; the values do not count.
  virtual bool IsSame(const IBuffData& other) const = 0;
};

class BuffDataRaw final : public IBuffData {
 public:
  BuffDataRaw() = default;
  BuffDataRaw(RpgParameter parameter, float value, bool isProgressParam)
      : mParameter(parameter), mValue(value), mIsProgressParam(isProgressParam) {}
  explicit BuffDataRaw(const IBuffData& other) { Init(other); }
  BuffDataRaw(const BuffDataRaw&) = default;
  BuffDataRaw& operator=(const BuffDataRaw&) = default;

  RpgParameter Parameter() const override { return mParameter; }
  float Value() const override { return mValue; }
  bool IsProgressParam() const override { return mIsProgressParam; }
  bool IsSame(const IBuffData& other) const override {
    return mParameter == other.Parameter() && mIsProgressParam == other.IsProgressParam();
  }
  void SetParameter(RpgParameter v) { mParameter = v; }
  void SetValue(float v) { mValue = v; }
  void SetIsProgressParam(bool v) { mIsProgressParam = v; }
  void Init(const IBuffData& other) {
    mParameter = other.Parameter();
    mValue = other.Value();
    mIsProgressParam = other.IsProgressParam();
  }
  void AddValue(float x) { mValue += x; }

 private:
  RpgParameter mParameter = RpgParameter::MaxHealth;
  float mValue = 0.0f;
  bool mIsProgressParam = false;
};

// Serialized: the statistic as one byte, the value, the progress flag.
class BuffData final : public IBuffData, public Serializer::IDataStruct {
 public:
  BuffData() = default;
  BuffData(RpgParameter parameter, float value, bool isProgressParam) : Data(parameter, value, isProgressParam) {}

  BuffDataRaw Data;

  RpgParameter Parameter() const override { return Data.Parameter(); }
  float Value() const override { return Data.Value(); }
  bool IsProgressParam() const override { return Data.IsProgressParam(); }
  bool IsSame(const IBuffData& other) const override { return Data.IsSame(other); }
  void Init(const IBuffData& other) { Data.Init(other); }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class MergeBuffsHelper {
 public:
  // One entry per (statistic, progress flag) in the order of first
  // occurrence, its value the float sum in input order. The input is not
  // changed.
  static std::vector<BuffDataRaw> MergeBuffs(std::span<const IBuffData* const> buffs);
};

class PowerBuffData final : public Serializer::IDataStruct {
 public:
  int32_t BasePower = 0;
  std::vector<int32_t> RunesPower;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(BasePower);
    dst.Add(RunesPower);
    return true;
  }
};

class IEquipmentItemLevelData {
 public:
  virtual ~IEquipmentItemLevelData() = default;
  virtual int32_t GetPower() const = 0;
  virtual int32_t Count() const = 0;
  virtual const std::vector<std::unique_ptr<BuffData>>& GetData() const = 0;
  // Appends every buff (the records themselves, null ones left out).
  virtual void FillBuffs(std::vector<const IBuffData*>* buffs) const = 0;
};

class EquipmentItemLevelData final : public IEquipmentItemLevelData, public Serializer::IDataStruct {
 public:
  int32_t Power = 0;
  std::vector<std::unique_ptr<BuffData>> Data;

  int32_t GetPower() const override { return Power; }
  int32_t Count() const override { return int32_t(Data.size()); }
  const std::vector<std::unique_ptr<BuffData>>& GetData() const override { return Data; }
  void FillBuffs(std::vector<const IBuffData*>* buffs) const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(Power);
    dst.Add(Data);
    return true;
  }
};

class IEquipmentItemData {
 public:
  virtual ~IEquipmentItemData() = default;
  virtual int16_t GetRecipeId() const = 0;
  virtual int32_t Levels() const = 0;
  virtual const std::vector<std::unique_ptr<EquipmentItemLevelData>>& GetLevelsData() const = 0;
  // Levels count from 1; null outside 1 .. Levels.
  virtual const EquipmentItemLevelData* GetLevelData(int32_t level) const = 0;
  // additive: the sum over the first min(level, Levels) levels; otherwise
  // the power of that level (0 when there is none).
  virtual int32_t GetPower(int32_t level, bool additive) const = 0;
  virtual void GetBuffs(int32_t level, std::vector<const IBuffData*>* buffs, bool additive) const = 0;
};

class EquipmentItemData final : public IEquipmentItemData, public Serializer::IDataStruct {
 public:
  int16_t RecipeId = 0;
  // Entry k: level k + 1.
  std::vector<std::unique_ptr<EquipmentItemLevelData>> LevelsData;

  int16_t GetRecipeId() const override { return RecipeId; }
  int32_t Levels() const override { return int32_t(LevelsData.size()); }
  const std::vector<std::unique_ptr<EquipmentItemLevelData>>& GetLevelsData() const override { return LevelsData; }
  const EquipmentItemLevelData* GetLevelData(int32_t level) const override;
  int32_t GetPower(int32_t level, bool additive) const override;
  void GetBuffs(int32_t level, std::vector<const IBuffData*>* buffs, bool additive) const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(RecipeId);
    dst.Add(LevelsData);
    return true;
  }
};

class IEquipmentData {
 public:
  virtual ~IEquipmentData() = default;
  virtual int32_t Count() const = 0;
  virtual const std::vector<std::unique_ptr<EquipmentItemData>>& GetItems() const = 0;
  // Null for a negative id or one past the items.
  virtual const EquipmentItemData* GetItem(int32_t id) const = 0;
  virtual const EquipmentItemLevelData* GetItemLevelData(uint8_t id, uint8_t level) const = 0;
  virtual int32_t GetPower(uint8_t id, uint8_t level, bool additive) const = 0;
  // The power buff's base power and the first maxRunesLevel runes' powers,
  // plus each item's power at the level of the same index.
  virtual int32_t GetPower(const std::vector<uint8_t>* equipLevels, int32_t maxRunesLevel, bool additive) const = 0;
  virtual void GetBuffs(uint8_t id, uint8_t level, std::vector<const IBuffData*>* buffs, bool additive) const = 0;
  virtual void GetBuffs(const std::vector<uint8_t>* equipLevels, std::vector<const IBuffData*>* buffs,
                        bool additive) const = 0;
};

// An item's id is its index.
class EquipmentData final : public IEquipmentData, public Serializer::IDataStruct {
 public:
  std::unique_ptr<PowerBuffData> PowerBuff;
  std::vector<std::unique_ptr<EquipmentItemData>> Items;

  int32_t Count() const override { return int32_t(Items.size()); }
  const std::vector<std::unique_ptr<EquipmentItemData>>& GetItems() const override { return Items; }
  const EquipmentItemData* GetItem(int32_t id) const override;
  const EquipmentItemLevelData* GetItemLevelData(uint8_t id, uint8_t level) const override;
  int32_t GetPower(uint8_t id, uint8_t level, bool additive) const override;
  int32_t GetPower(const std::vector<uint8_t>* equipLevels, int32_t maxRunesLevel, bool additive) const override;
  void GetBuffs(uint8_t id, uint8_t level, std::vector<const IBuffData*>* buffs, bool additive) const override;
  void GetBuffs(const std::vector<uint8_t>* equipLevels, std::vector<const IBuffData*>* buffs,
                bool additive) const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(PowerBuff);
    dst.Add(Items);
    return true;
  }
};

// The unit's inertia tuning as 31 floats; every pass (write or read) ends
// by deriving the jump times again.
class InitRPGCustomParams final : public Serializer::IDataStruct {
 public:
  const AgentInertionParams& InetionParams() const { return mInetionParams; }
  void SetInetionParams(const AgentInertionParams& v) { mInetionParams = v; }
  // SpeedMax, AccelerationTime and StopTime of one profile, as they stand
  // after the adds.
  static DirectionStateParams SerializeDirectionState(Serializer::IBinarySerializer& dst, DirectionStateParams data);
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  AgentInertionParams mInetionParams;
};

// Serialized Preset first, then Name.
class BattleItemsPreset final : public Serializer::IDataStruct {
 public:
  std::string Name;
  std::vector<int16_t> Preset;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(Preset);
    dst.Add(Name);
    return true;
  }
};

}  // namespace Shared::Battle::Common
