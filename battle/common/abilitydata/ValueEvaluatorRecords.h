#pragma once

// Value evaluator records: a rune-modified value combined with an optional
// formula of the owning ability, always nested inside another record.
// Without a valid FunctionId the result is Value at level index 0; with
// one, the formula's result for the unit of UnitProviderId, combined with
// Value by Operation (Set: the result, Add: the sum, Mult: the product).
//
// Stored: UnitProviderId (Int32), FunctionId (Int32), Operation (one
// byte), then Value behind its presence byte.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "core/ids/ID.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

class ICompiledFunctionData;

template <class T, class Y>
class ValueEvaluatorSData : public Serializer::IDataStruct {
 public:
  using RuneType = T;
  using ValueType = Y;

  ID<ICompiledFunctionData> FunctionId{-1};
  int32_t UnitProviderId = -1;
  std::unique_ptr<T> Value;
  VariableModifyOperation Operation = VariableModifyOperation::Set;

  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(UnitProviderId);
    Serializer::Extensions::IdTypesExtensions::AddId(dst, FunctionId);
    Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, Operation);
    return SerializeValue(dst);
  }

 protected:
  virtual bool SerializeValue(Serializer::IBinarySerializer& dst) { return StorageForms::AddNested(dst, Value); }
};

class FloatValueEvaluatorSData final : public ValueEvaluatorSData<FloatRuneStaticData, float> {};
class IntValueEvaluatorSData final : public ValueEvaluatorSData<IntRuneStaticData, int32_t> {};
class DeltaTimeValueEvaluatorSData final : public ValueEvaluatorSData<DeltaTimeRuneStaticData, DeltaTime> {};

}  // namespace Shared::Battle::Common
