#pragma once

// Rune-modified values: base values by level plus influences tied to the
// unit's runes. Reading a value gathers the influences of the active runes
// (in data order) and combines them with the base value by one of four
// functions. The same shape is a logic record (RuneStaticData, algorithms
// file) and a presentation record (RuneResourceData, resources file), each
// in seven value types.
//
// Stored form: the base values (array), the influence rune indices (byte
// array), and only when those are present and not empty: the function
// (Int32), the replace flag and the influence values (array). A record
// whose two influence arrays differ in length fails its read.
//
// GetValue allocates nothing: the kept influences are gathered on the
// stack (a thread's reused buffer past 16 of them); bool and string values
// combine only their first kept influence, so only that one is looked at.
// A rune is tested in the unit's rune bits where they cover its id, and
// asked of the unit's IsRuneEnabled only past them.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/common/abilitydata/ActiveRunes.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/abilitydata/ValueFolds.h"
#include "battle/common/geometry/Vector3.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {

enum class RuneParameterFunction : int32_t { Sum = 0, Mult = 1, Min = 2, Max = 3 };

template <class T>
class IValueData {
 public:
  virtual ~IValueData() = default;
  virtual T GetValue(const Battle::IActiveRunes* activeRunes, int32_t baseValueIndex) const = 0;
};

// --- Evaluators ------------------------------------------------------------------

// Combines a base value with the kept influences; stateless.
template <class T>
class RuneParameterEvaluator {
 public:
  virtual ~RuneParameterEvaluator() = default;
  virtual T EvaluateSum(const T& baseValue, std::span<const T> runeInfluence, bool replace) const = 0;
  virtual T EvaluateMax(const T& baseValue, std::span<const T> runeInfluence, bool replace) const = 0;
  virtual T EvaluateMin(const T& baseValue, std::span<const T> runeInfluence, bool replace) const = 0;
  virtual T EvaluateMult(const T& baseValue, std::span<const T> runeInfluence, bool replace) const = 0;

  // No influence: the base value, whatever the function. A function of no
  // member logs "{0}:Function type \"{1}\" is not supported" and gives the
  // default of T.
  T Evaluate(const T& baseValue, std::span<const T> runeInfluence, bool replace,
             RuneParameterFunction function) const {
    if (runeInfluence.empty()) return baseValue;
    switch (function) {
      case RuneParameterFunction::Sum:
        return EvaluateSum(baseValue, runeInfluence, replace);
      case RuneParameterFunction::Mult:
        return EvaluateMult(baseValue, runeInfluence, replace);
      case RuneParameterFunction::Min:
        return EvaluateMin(baseValue, runeInfluence, replace);
      case RuneParameterFunction::Max:
        return EvaluateMax(baseValue, runeInfluence, replace);
    }
    ReportUnsupported(int32_t(function));
    return T{};
  }

 protected:
  void ReportUnsupported(int32_t function) const;
};

class IntRuneParameterEvaluator final : public RuneParameterEvaluator<int32_t> {
 public:
  int32_t EvaluateSum(const int32_t& b, std::span<const int32_t> s, bool replace) const override;
  int32_t EvaluateMax(const int32_t& b, std::span<const int32_t> s, bool replace) const override;
  int32_t EvaluateMin(const int32_t& b, std::span<const int32_t> s, bool replace) const override;
  int32_t EvaluateMult(const int32_t& b, std::span<const int32_t> s, bool replace) const override;
};

class ByteRuneParameterEvaluator final : public RuneParameterEvaluator<uint8_t> {
 public:
  uint8_t EvaluateSum(const uint8_t& b, std::span<const uint8_t> s, bool replace) const override;
  uint8_t EvaluateMax(const uint8_t& b, std::span<const uint8_t> s, bool replace) const override;
  uint8_t EvaluateMin(const uint8_t& b, std::span<const uint8_t> s, bool replace) const override;
  uint8_t EvaluateMult(const uint8_t& b, std::span<const uint8_t> s, bool replace) const override;
};

class FloatRuneParameterEvaluator final : public RuneParameterEvaluator<float> {
 public:
  float EvaluateSum(const float& b, std::span<const float> s, bool replace) const override;
  float EvaluateMax(const float& b, std::span<const float> s, bool replace) const override;
  float EvaluateMin(const float& b, std::span<const float> s, bool replace) const override;
  float EvaluateMult(const float& b, std::span<const float> s, bool replace) const override;
};

// An infinite base value makes Sum and Mult infinite whether or not it is
// combined; Mult works in seconds and rounds back half to even.
class DeltaTimeRuneParameterEvaluator final : public RuneParameterEvaluator<DeltaTime> {
 public:
  DeltaTime EvaluateSum(const DeltaTime& b, std::span<const DeltaTime> s, bool replace) const override;
  DeltaTime EvaluateMax(const DeltaTime& b, std::span<const DeltaTime> s, bool replace) const override;
  DeltaTime EvaluateMin(const DeltaTime& b, std::span<const DeltaTime> s, bool replace) const override;
  DeltaTime EvaluateMult(const DeltaTime& b, std::span<const DeltaTime> s, bool replace) const override;
};

class Vector3RuneParameterEvaluator final : public RuneParameterEvaluator<Geom3d::Vector3> {
 public:
  using V = Geom3d::Vector3;
  V EvaluateSum(const V& b, std::span<const V> s, bool replace) const override;
  V EvaluateMax(const V& b, std::span<const V> s, bool replace) const override;
  V EvaluateMin(const V& b, std::span<const V> s, bool replace) const override;
  V EvaluateMult(const V& b, std::span<const V> s, bool replace) const override;
};

// Sum: the first kept influence, base and replace ignored; the others false.
class BoolRuneParameterEvaluator final : public RuneParameterEvaluator<bool> {
 public:
  bool EvaluateSum(const bool& b, std::span<const bool> s, bool replace) const override;
  bool EvaluateMax(const bool& b, std::span<const bool> s, bool replace) const override;
  bool EvaluateMin(const bool& b, std::span<const bool> s, bool replace) const override;
  bool EvaluateMult(const bool& b, std::span<const bool> s, bool replace) const override;
};

// A text value: null is the absent text. Sum: the first kept influence;
// the others the empty text.
using RuneString = std::optional<std::string>;

class StringRuneParameterEvaluator final : public RuneParameterEvaluator<RuneString> {
 public:
  RuneString EvaluateSum(const RuneString& b, std::span<const RuneString> s, bool replace) const override;
  RuneString EvaluateMax(const RuneString& b, std::span<const RuneString> s, bool replace) const override;
  RuneString EvaluateMin(const RuneString& b, std::span<const RuneString> s, bool replace) const override;
  RuneString EvaluateMult(const RuneString& b, std::span<const RuneString> s, bool replace) const override;
};

// --- The value shape ---------------------------------------------------------------

namespace RuneValueDetail {

// How an array of T is stored.
template <class T>
void SerializeArray(Serializer::IBinarySerializer& dst, std::optional<std::vector<T>>& values);
template <>
void SerializeArray<DeltaTime>(Serializer::IBinarySerializer& dst, std::optional<std::vector<DeltaTime>>& values);

// Bool and string values combine only the first kept influence.
template <class T>
inline constexpr bool FIRST_INFLUENCE_ONLY = std::is_same_v<T, bool> || std::is_same_v<T, RuneString>;

// Values whose Sum is folded while the influences are read.
template <class T>
inline constexpr bool SUMS_IN_PLACE = std::is_same_v<T, float> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint8_t>;

// Calls `keep(i)` for each influence whose rune is enabled, in data order:
// a loop over the unit's bits without a call while they cover the ids, the
// unit's IsRuneEnabled from the first id past them on.
template <class K>
inline void ForEachEnabled(const Battle::IActiveRunes* activeRunes, const uint8_t* ids, size_t count, K&& keep) {
  const RuneBits bits = activeRunes->Bits();
  size_t i = 0;
  for (; i < count; ++i) {
    const uint8_t id = ids[i];
    if (int32_t(id) >= bits.Covered) break;
    if (bits.Test(id)) keep(i);
  }
  for (; i < count; ++i) {
    if (activeRunes->IsRuneEnabled(int32_t(ids[i]))) keep(i);
  }
}

// The Sum evaluators' fold of the kept influences (ArrayExtensions::Sum: a
// float from 0.0f, integers in unsigned arithmetic, bytes modulo 256) and
// their EvaluateSum (the base added after the sum when Replace is set); the
// base value alone when no influence is kept.
template <class V>
typename V::ValueType SumInPlace(const V& value, const Battle::IActiveRunes* activeRunes, int32_t baseValueIndex,
                                 size_t count) {
  using T = typename V::ValueType;
  const std::vector<uint8_t>& ids = *value.RuneInfluenceIds;
  const std::vector<T>& values = *value.RuneInfluenceValues;
  bool any = false;
  if constexpr (std::is_same_v<T, float>) {
    float sum = 0.0f;
    ForEachEnabled(activeRunes, ids.data(), count, [&](size_t i) {
      sum += values[i];
      any = true;
    });
    if (!any) return value.GetBaseValue(baseValueIndex);
    return value.Replace ? sum + value.GetBaseValue(baseValueIndex) : sum;
  } else {
    uint32_t sum = 0;
    ForEachEnabled(activeRunes, ids.data(), count, [&](size_t i) {
      sum += uint32_t(values[i]);
      any = true;
    });
    if (!any) return value.GetBaseValue(baseValueIndex);
    if constexpr (std::is_same_v<T, int32_t>) {
      return value.Replace ? int32_t(sum + uint32_t(value.GetBaseValue(baseValueIndex))) : int32_t(sum);
    } else {
      const uint8_t folded = uint8_t(sum & 0xFFu);
      return value.Replace ? uint8_t((folded + value.GetBaseValue(baseValueIndex)) & 0xFF) : folded;
    }
  }
}

// The thread's spill buffer for more kept influences than the stack holds.
template <class T>
std::vector<T>& SpillBuffer() {
  static thread_local std::vector<T> buffer;
  return buffer;
}

}  // namespace RuneValueDetail

// The fields and operations both record forms share.
template <class T, class TEvaluator>
class RuneValue : public IValueData<T> {
 public:
  using ValueType = T;
  using EvaluatorType = TEvaluator;

  // One evaluator per value type, made on first use and kept for the process.
  static const TEvaluator& Evaluator() {
    static const TEvaluator evaluator;
    return evaluator;
  }

  std::optional<std::vector<T>> BaseValues;
  RuneParameterFunction Function = RuneParameterFunction::Sum;
  bool Replace = false;
  std::optional<std::vector<uint8_t>> RuneInfluenceIds;
  std::optional<std::vector<T>> RuneInfluenceValues;
  int32_t _baseValueCount = 0;

  // The default of T without base values; else the value at the index
  // clamped into the array.
  T GetBaseValue(int32_t index) const {
    if (_baseValueCount <= 0 || !BaseValues) return T{};
    const int32_t last = _baseValueCount - 1;
    const int32_t at = index < 0 ? 0 : (index > last ? last : index);
    return (*BaseValues)[size_t(at)];
  }
  void SetBaseValue(std::optional<std::vector<T>> baseValues) {
    BaseValues = std::move(baseValues);
    InitBaseValues();
  }
  void InitBaseValues() { _baseValueCount = BaseValues ? int32_t(BaseValues->size()) : 0; }
  bool NeedToSerializeRuneInfo() const { return RuneInfluenceIds && !RuneInfluenceIds->empty(); }

  // The base value alone, inline, when nothing can change it.
  T GetValue(const Battle::IActiveRunes* activeRunes, int32_t baseValueIndex) const override {
    if (activeRunes == nullptr || !RuneInfluenceValues || RuneInfluenceValues->empty() || !RuneInfluenceIds) {
      return GetBaseValue(baseValueIndex);
    }
    return InfluencedValue(activeRunes, baseValueIndex);
  }

 protected:
  T InfluencedValue(const Battle::IActiveRunes* activeRunes, int32_t baseValueIndex) const;
  bool SerializeValue(Serializer::IBinarySerializer& dst);
};

template <class T, class TEvaluator>
T RuneValue<T, TEvaluator>::InfluencedValue(const Battle::IActiveRunes* activeRunes, int32_t baseValueIndex) const {
  const std::vector<uint8_t>& ids = *RuneInfluenceIds;
  const std::vector<T>& values = *RuneInfluenceValues;
  const size_t count = ids.size() < values.size() ? ids.size() : values.size();
  if constexpr (RuneValueDetail::FIRST_INFLUENCE_ONLY<T>) {
    for (size_t i = 0; i < count; ++i) {
      if (!activeRunes->IsEnabled(ids[i])) continue;
      if constexpr (std::is_same_v<T, bool>) {
        const bool kept = values[i];
        return Evaluator().Evaluate(GetBaseValue(baseValueIndex), std::span<const bool>(&kept, 1), Replace, Function);
      } else {
        return Evaluator().Evaluate(GetBaseValue(baseValueIndex), std::span<const T>(&values[i], 1), Replace, Function);
      }
    }
    return GetBaseValue(baseValueIndex);
  } else {
    if constexpr (RuneValueDetail::SUMS_IN_PLACE<T>) {
      // Sum, the common function, folded as the influences are read: the
      // additions of the evaluator's EvaluateSum, in the same order, without
      // gathering them first.
      if (Function == RuneParameterFunction::Sum) return RuneValueDetail::SumInPlace(*this, activeRunes, baseValueIndex, count);
    }
    constexpr size_t INLINE = 16;
    T inlineKept[INLINE];
    T* kept = inlineKept;
    std::vector<T>* spill = nullptr;
    if (count > INLINE) {
      spill = &RuneValueDetail::SpillBuffer<T>();
      if (spill->size() < count) spill->resize(count);
      kept = spill->data();
    }
    size_t keptCount = 0;
    RuneValueDetail::ForEachEnabled(activeRunes, ids.data(), count, [&](size_t i) { kept[keptCount++] = values[i]; });
    return Evaluator().Evaluate(GetBaseValue(baseValueIndex), std::span<const T>(kept, keptCount), Replace, Function);
  }
}

template <class T, class TEvaluator>
bool RuneValue<T, TEvaluator>::SerializeValue(Serializer::IBinarySerializer& dst) {
  RuneValueDetail::SerializeArray(dst, BaseValues);
  if (dst.isReader()) InitBaseValues();
  dst.Add(RuneInfluenceIds);
  if (!NeedToSerializeRuneInfo()) return true;
  Serializer::Extensions::EnumTypesExtensions::AddEnumInt(dst, Function);
  dst.Add(Replace);
  RuneValueDetail::SerializeArray(dst, RuneInfluenceValues);
  // Every influence needs its value: never read one past its array.
  if (dst.isReader()) {
    const size_t values = RuneInfluenceValues ? RuneInfluenceValues->size() : 0;
    if (values != RuneInfluenceIds->size()) return false;
  }
  return true;
}

// The logic record form (a record kind of its own too, 134 to 140).
template <class T, class TEvaluator>
class RuneStaticData : public StaticData, public RuneValue<T, TEvaluator> {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    return StaticData::Serialize(dst) && this->SerializeValue(dst);
  }
};

// The presentation record form (resource types 8 to 14).
template <class T, class TEvaluator>
class RuneResourceData : public ResourceData, public RuneValue<T, TEvaluator> {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    return ResourceData::Serialize(dst) && this->SerializeValue(dst);
  }
};

class BoolRuneStaticData final : public RuneStaticData<bool, BoolRuneParameterEvaluator> {};
class ByteRuneStaticData final : public RuneStaticData<uint8_t, ByteRuneParameterEvaluator> {};
class IntRuneStaticData final : public RuneStaticData<int32_t, IntRuneParameterEvaluator> {};
class FloatRuneStaticData final : public RuneStaticData<float, FloatRuneParameterEvaluator> {};
class StringRuneStaticData final : public RuneStaticData<RuneString, StringRuneParameterEvaluator> {};
class DeltaTimeRuneStaticData final : public RuneStaticData<DeltaTime, DeltaTimeRuneParameterEvaluator> {};
class Vector3RuneStaticData final : public RuneStaticData<Geom3d::Vector3, Vector3RuneParameterEvaluator> {};

class BoolRuneResourceData final : public RuneResourceData<bool, BoolRuneParameterEvaluator> {};
class ByteRuneResourceData final : public RuneResourceData<uint8_t, ByteRuneParameterEvaluator> {};
class IntRuneResourceData final : public RuneResourceData<int32_t, IntRuneParameterEvaluator> {};
class FloatRuneResourceData final : public RuneResourceData<float, FloatRuneParameterEvaluator> {};
class StringRuneResourceData final : public RuneResourceData<RuneString, StringRuneParameterEvaluator> {};
class DeltaTimeRuneResourceData final : public RuneResourceData<DeltaTime, DeltaTimeRuneParameterEvaluator> {};
class Vector3RuneResourceData final : public RuneResourceData<Geom3d::Vector3, Vector3RuneParameterEvaluator> {};

// A nested rune value's reading at a level; the default of its type when
// the record holds none.
template <class R>
typename R::ValueType ValueOf(const std::unique_ptr<R>& value, const Battle::IActiveRunes* activeRunes,
                              int32_t baseValueIndex) {
  return value ? value->GetValue(activeRunes, baseValueIndex) : typename R::ValueType{};
}

}  // namespace Shared::Battle::Common
