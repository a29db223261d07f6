/*
 * Builds the two cheat impacts from object pools and carries the parameter changes of the first
 * through applying, copying and serializing. Entries gather in one list, which Apply plays back in
 * order through RpgParameterModifier and Collect empties before the object is used again.
 */
#include "battle/trusted/impacts/CheatImpacts.h"

#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/impacts/ValueImpacts.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Trusted {

namespace {

// The id comes from the unit's untrusted side; if the unit or that side is missing, the impact is
// built with EntityId::Invalid.
EntityId CheatUnitIdOf(ITrustedUnit* unit) {
  return unit != nullptr && unit->UnitUntrusted() != nullptr ? unit->UnitUntrusted()->Id() : EntityId::Invalid;
}

// Value, flag and parameter of one entry.
constexpr int32_t CHEAT_PARAM_BYTES = 9;

}  // namespace

CheatRPGParamImpact* CheatRPGParamImpact::Construct(ITrustedUnit* unit) {
  CheatRPGParamImpact* impact = Shared::ObjectPool<CheatRPGParamImpact>::Allocate();
  impact->LogicImpact::ConstructInternal(ImpactType::RpgParameterModifier, CheatUnitIdOf(unit), unit, nullptr);
  return impact;
}

void CheatRPGParamImpact::FillFrom(const CheatRPGParamImpact& other) {
  mParams.insert(mParams.end(), other.mParams.begin(), other.mParams.end());
}

void CheatRPGParamImpact::AddParam(Common::RpgParameter parameter, float value, bool isPercent) {
  mParams.push_back(Param{value, parameter, isPercent});
}

void CheatRPGParamImpact::Apply() {
  for (const Param& param : mParams) {
    RpgParameterModifier::Apply(Target(), Id(), CasterId(), param.RpgParameter, param.Value, param.IsPercent);
  }
}

// One body serves both directions, so the order of the Add calls is the format: changing it for
// one side changes it for the other.
bool CheatRPGParamImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  int32_t count = int32_t(mParams.size());
  dst.Add(count);
  if (dst.isReader()) {
    mParams.clear();
    // The count is checked before it sizes the reserve: 3 entries ask the reader for 3 times 9
    // bytes, so a damaged count fails here instead of causing a huge allocation.
    if (count < 0) return false;
    auto* reader = dynamic_cast<Serializer::IDataReader*>(&dst);
    if (reader != nullptr && !reader->CanRead(count, CHEAT_PARAM_BYTES)) return false;
    mParams.reserve(size_t(count));
  }
  for (int32_t i = 0; i < count; ++i) {
    // Writing works on a copy of the entry, reading on a default one that is appended once filled.
    Param param = dst.isReader() ? Param{} : mParams[size_t(i)];
    dst.Add(param.Value);
    dst.Add(param.IsPercent);
    int32_t parameter = int32_t(param.RpgParameter);
    dst.Add(parameter);
    if (dst.isReader()) {
      // A parameter of no kind changes nothing when applied.
      param.RpgParameter = parameter >= 0 && parameter < int32_t(Common::RpgParameter::MAX)
                               ? Common::RpgParameter(parameter)
                               : Common::RpgParameter::MAX;
      mParams.push_back(param);
    }
  }
  return ok;
}

void CheatRPGParamImpact::Collect() {
  LogicImpact::Collect();
  // Clearing a vector keeps its capacity, so a reused impact can take new entries without
  // allocating at first.
  mParams.clear();
}

GodModeInvulnerabilityImpact* GodModeInvulnerabilityImpact::Construct(ITrustedUnit* target) {
  GodModeInvulnerabilityImpact* impact = Shared::ObjectPool<GodModeInvulnerabilityImpact>::Allocate();
  impact->LogicImpact::ConstructInternal(ImpactType::Invulnerability, CheatUnitIdOf(target), target, nullptr);
  return impact;
}

}  // namespace Shared::Battle::Trusted
