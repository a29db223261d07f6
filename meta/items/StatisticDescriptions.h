#pragma once

// Statistic descriptions, their value tables and table sets, and the sums
// readers take over them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/DescriptionBase.h"
#include "core/collections/HashDictionary.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Drops.h"

namespace Shared::CommonData::Yal {

// How a statistic is named, shown and capped (type id 421).
class RpgParamDescription final : public DescriptionBase {
 public:
  RpgParamDescription() = default;
  std::string Icon;
  std::string Name;
  std::string Description;
  // 0 or less: no cap.
  float MaxValue = 0;
  bool ShowAsPercentage = false;
  // A statistic that multiplies this one.
  std::optional<int16_t> AdditionalRpgParameter;

  // min(v, MaxValue) when MaxValue > 0, else v.
  float CropValue(float v) const { return MaxValue > 0 && MaxValue < v ? MaxValue : v; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One statistic's values level by level (type id 605): entry k is the
// increase at level k, entry 0 the base.
class RpgParamValueDescription final : public DescriptionBase {
 public:
  RpgParamValueDescription() = default;
  int16_t rpgParamDescId = 0;
  std::vector<float> valuesByLevels;
  // The sum of entries 0 .. min(level, count - 1); 0 for no entries or a
  // negative level.
  float ValueAt(int32_t level) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A weighted list of value descriptions, rolled once per table (type 604).
class RpgParamTable final : public Serializer::IDataStruct {
 public:
  // One weighted entry (type id 606).
  class RpgParamInfo final : public Serializer::IDataStruct, public IGeneratable {
   public:
    RpgParamInfo() = default;
    RpgParamInfo(int16_t valueDescId, int32_t weight) : RpgParamValueDescId(valueDescId), mWeight(weight) {}
    int16_t RpgParamValueDescId = 0;
    int32_t mWeight = 0;
    int32_t Weight() const override { return mWeight; }
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  RecordList<RpgParamInfo> rpgParams;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The tables that together value an item at a level (type id 607).
class RpgParamTableSetDescription final : public DescriptionBase {
 public:
  RpgParamTableSetDescription() = default;
  RecordList<RpgParamTable> rpgParamTables;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The value descriptions a sum reads, by id.
using RpgParamValues = HashDictionary<int16_t, const RpgParamValueDescription*>;

class RpgParamTableExtensions {
 public:
  // The value of statistic p from table set S at level L with roll indices
  // r: each table's entry r[i] (0 past the indices), when its value
  // description values p, adds its levels 0 .. min(L, count - 1). A
  // missing entry or description adds nothing.
  static float GetValue(const RpgParamTableSetDescription& set, const RpgParamValues& values, int16_t rpgParamDescId,
                        int32_t level, const std::vector<int32_t>* rollIndices);
  // Every statistic's total the same way, in first-seen order.
  static void Accumulate(const RpgParamTableSetDescription& set, const RpgParamValues& values, int32_t level,
                         const std::vector<int32_t>* rollIndices, HashDictionary<int16_t, float>& totals);
};

}  // namespace Shared::CommonData::Yal
