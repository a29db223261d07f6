#pragma once

// Rune-modified values as the trusted algorithms read them: always for the
// active runes of the algorithm's root and a base value index (the level;
// 0 except for an ability's range and cooldown). The records can also be
// built as algorithm nodes, which hold nothing of their own.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/RuneValues.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"

namespace Shared::Battle::Trusted {

class RuneParameterTrusted {
 public:
  // The record's value for the root's runes; the type's default without a
  // record.
  template <class R>
  static typename R::ValueType Evaluate(const std::unique_ptr<R>& record, IFatAlgorithmContextProvider& dynamicData,
                                        int32_t baseValueIndex) {
    FatAlgorithmContext* context = dynamicData.DDataContext();
    const Battle::IActiveRunes* runes = context != nullptr ? context->Runes() : nullptr;
    return Common::ValueOf(record, runes, baseValueIndex);
  }
  template <class R>
  static typename R::ValueType Evaluate(const std::unique_ptr<R>& record, const Battle::IActiveRunes* activeRunes,
                                        int32_t baseValueIndex) {
    return Common::ValueOf(record, activeRunes, baseValueIndex);
  }
  // A record named by its algorithm id.
  template <class R>
  static typename R::ValueType Evaluate(AlgorithmID algId, IFatAlgorithmContextProvider& dynamicData,
                                        int32_t baseValueIndex);
};

// The node of a rune value record (kinds 134 to 140).
template <class R>
class RuneParameterAlgorythm final : public Algorithm {
 public:
  void InitConstruct(std::shared_ptr<const R> staticData, IFatAlgorithmContextProvider& dynamicData) {
    (void)staticData;
    (void)dynamicData;
  }
};

using BoolRuneParameter = RuneParameterAlgorythm<Common::BoolRuneStaticData>;
using ByteRuneParameter = RuneParameterAlgorythm<Common::ByteRuneStaticData>;
using IntRuneParameter = RuneParameterAlgorythm<Common::IntRuneStaticData>;
using FloatRuneParameter = RuneParameterAlgorythm<Common::FloatRuneStaticData>;
using DeltaTimeRuneParameter = RuneParameterAlgorythm<Common::DeltaTimeRuneStaticData>;
using StringRuneParameter = RuneParameterAlgorythm<Common::StringRuneStaticData>;
using Vector3RuneParameter = RuneParameterAlgorythm<Common::Vector3RuneStaticData>;

}  // namespace Shared::Battle::Trusted

#include "battle/trusted/algorithms/StaticDataFactory.h"

namespace Shared::Battle::Trusted {

template <class R>
typename R::ValueType RuneParameterTrusted::Evaluate(AlgorithmID algId, IFatAlgorithmContextProvider& dynamicData,
                                                     int32_t baseValueIndex) {
  FatAlgorithmContext* context = dynamicData.DDataContext();
  const Battle::IActiveRunes* runes = context != nullptr ? context->Runes() : nullptr;
  const R* record = StaticDataFactory::Instance().PeekSData<R>(algId);
  return record != nullptr ? record->GetValue(runes, baseValueIndex) : typename R::ValueType{};
}

}  // namespace Shared::Battle::Trusted
