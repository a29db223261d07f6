/*
 * Static front for reading one rune-modified value, with one pair of overloads per value type.
 * Each method forwards to the evaluation template for its type, which reaches a record either by
 * looking up an id or from a pointer the caller already holds. Both routes end in the record's
 * GetValue, which picks the base value for the index and combines it with the influences of the
 * enabled runes. Nothing is cached here, so each call evaluates the runes afresh.
 */
#pragma once

// Rune-modified values of the resources file read for a unit's runes:
// through a resource record, or by its ResourceID through the calling
// thread's ResourceFactory. An id that names no rune value of the asked
// type logs an error and gives the type's default; so does an absent
// record (a nested value the data left out) without a log.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "core/TypeName.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

// The evaluation of one resource value type; holds no state.
template <class TResource>
class RuneParameterCommon {
 public:
  using ValueType = typename TResource::ValueType;

  // The lookup is typed, so an unknown id and an id of another value type come back alike as null;
  // the type name in the log shows what was asked for.
  static ValueType Evaluate(ResourceID resId, const Battle::IActiveRunes* activeRunes, int32_t baseValueIndex) {
    // Borrowed for this call only: the pointer is neither kept nor freed here.
    const TResource* record = ResourceFactory::Instance().Peek<TResource>(resId);
    if (record == nullptr) {
      Log::e("Resource {0} is not a {1}", resId.ToString(), TypeName<TResource>());
      return ValueType{};
    }
    // Null runes give the plain base value. The index is clamped: with three base values, 5 reads
    // the third and -1 the first.
    return record->GetValue(activeRunes, baseValueIndex);
  }
  static ValueType Evaluate(const TResource* resourceData, const Battle::IActiveRunes* activeRunes,
                            int32_t baseValueIndex) {
    return resourceData ? resourceData->GetValue(activeRunes, baseValueIndex) : ValueType{};
  }
};

using IntRuneParameterCommon = RuneParameterCommon<IntRuneResourceData>;
using ByteRuneParameterCommon = RuneParameterCommon<ByteRuneResourceData>;
using FloatRuneParameterCommon = RuneParameterCommon<FloatRuneResourceData>;
using DeltaTimeRuneParameterCommon = RuneParameterCommon<DeltaTimeRuneResourceData>;
using BoolRuneParameterCommon = RuneParameterCommon<BoolRuneResourceData>;
using StringRuneParameterCommon = RuneParameterCommon<StringRuneResourceData>;
using Vector3RuneParameterCommon = RuneParameterCommon<Vector3RuneResourceData>;

// The first argument picks the route. With a pointer, a wrong value type fails to compile; with an
// id it shows only at run time, as a log line and a default value.
class RuneParameter {
 public:
  using Runes = const Battle::IActiveRunes*;

  // For base 10 and enabled influences 3 and 4 under Sum, the result is 17 with Replace set, 7
  // without it, and 10 when no rune is enabled.
  static int32_t EvaluateInt(ResourceID id, Runes runes, int32_t index) { return IntRuneParameterCommon::Evaluate(id, runes, index); }
  static uint8_t EvaluateByte(ResourceID id, Runes runes, int32_t index) { return ByteRuneParameterCommon::Evaluate(id, runes, index); }
  static float EvaluateFloat(ResourceID id, Runes runes, int32_t index) { return FloatRuneParameterCommon::Evaluate(id, runes, index); }
  static DeltaTime EvaluateDeltaTime(ResourceID id, Runes runes, int32_t index) {
    return DeltaTimeRuneParameterCommon::Evaluate(id, runes, index);
  }
  static bool EvaluateBool(ResourceID id, Runes runes, int32_t index) { return BoolRuneParameterCommon::Evaluate(id, runes, index); }
  // A failed lookup gives the absent text (nullopt), which differs from the present but empty text
  // that Mult, Min and Max give.
  static RuneString EvaluateString(ResourceID id, Runes runes, int32_t index) {
    return StringRuneParameterCommon::Evaluate(id, runes, index);
  }
  static Geom3d::Vector3 EvaluateVector3(ResourceID id, Runes runes, int32_t index) {
    return Vector3RuneParameterCommon::Evaluate(id, runes, index);
  }

  static int32_t EvaluateInt(const IntRuneResourceData* data, Runes runes, int32_t index) {
    return IntRuneParameterCommon::Evaluate(data, runes, index);
  }
  static uint8_t EvaluateByte(const ByteRuneResourceData* data, Runes runes, int32_t index) {
    return ByteRuneParameterCommon::Evaluate(data, runes, index);
  }
  static float EvaluateFloat(const FloatRuneResourceData* data, Runes runes, int32_t index) {
    return FloatRuneParameterCommon::Evaluate(data, runes, index);
  }
  static DeltaTime EvaluateDeltaTime(const DeltaTimeRuneResourceData* data, Runes runes, int32_t index) {
    return DeltaTimeRuneParameterCommon::Evaluate(data, runes, index);
  }
  static bool EvaluateBool(const BoolRuneResourceData* data, Runes runes, int32_t index) {
    return BoolRuneParameterCommon::Evaluate(data, runes, index);
  }
  static RuneString EvaluateString(const StringRuneResourceData* data, Runes runes, int32_t index) {
    return StringRuneParameterCommon::Evaluate(data, runes, index);
  }
  static Geom3d::Vector3 EvaluateVector3(const Vector3RuneResourceData* data, Runes runes, int32_t index) {
    return Vector3RuneParameterCommon::Evaluate(data, runes, index);
  }
};

}  // namespace Shared::Battle::Common
