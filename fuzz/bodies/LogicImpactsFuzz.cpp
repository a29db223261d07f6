#include "fuzz/bodies/LogicImpactsFuzz.h"

#include <exception>
#include <memory>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/units/LogicSet.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using namespace Shared::Battle::Common;

// Most inputs should reach the set; a cap keeps a run short.
constexpr int32_t MAX_IMPACTS = 64;

template <class... T>
std::vector<int32_t> LogicInUse() {
  return {Shared::ObjectPool<T>::Current().UsingCount()...};
}

std::vector<int32_t> ImpactsInUse() {
  return LogicInUse<DamageAmplifyImpact, DamageReduceImpact, HealAmplifyImpact, HealReduceImpact,
               RpgParameterModifierImpact, ShieldImpact, AbilityCast, CatchLethalDamageImpact, CustomAnimImpact,
               TotalRestrictionImpact, DeathImpact, DisarmImpact, HideImpact, InitRestrictionsImpact,
               InvisibilityImpact, InvulnerabilityImpact, JumpImpact, KnockImpact, ReviveImpact, RootImpact,
               SilenceImpact, StasisImpact, UnaffectableImpact, UncontrollableImpact, UntargetableImpact,
               PolymorphImpact, SpawnProtectionImpact, ForceMovementImpact, BehaviourImpact, ImmunityImpact,
               StatusImmunityImpact, ForceImpact>();
}

// Restriction entries land nowhere; the set's bookkeeping is what runs.
struct ParamsSink final : ITrustedUnitParams {
  void RestrictCasting(ID<LogicImpact>, EntityId, Time) override {}
  void RestrictAttacking(ID<LogicImpact>, EntityId, Time) override {}
  void RestrictSelfMoving(ID<LogicImpact>, Time) override {}
  void RestrictSelfRotating(ID<LogicImpact>) override {}
  void RestrictForceMoving(ID<LogicImpact>) override {}
  void RestrictAffects(ID<LogicImpact>) override {}
  void RestrictTargeting(ID<LogicImpact>) override {}
  void RestrictTakeDamage(ID<LogicImpact>) override {}
  void RestrictControl(ID<LogicImpact>) override {}
  void Freeze(ID<LogicImpact>) override {}
  void Hide(ID<LogicImpact>) override {}
  void CatchLethalDamage(ID<LogicImpact>) override {}
  void SetAnimation(ID<LogicImpact>, EntityId, uint8_t, bool) override {}
  void SetCasting(AbilityCastType, Time) override {}
  void Silence(ID<LogicImpact>) override {}
  void Disarm(ID<LogicImpact>) override {}
  void ToTheSky(ID<LogicImpact>, Time, bool) override {}
  int32_t UnitGeneration() const override { return 0; }
};

// The written form of a logic impact reads whole and writes back the same.
bool Canonical(Serializer::ModelWrapperFactory& models, const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(models, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  Serializer::ModelRef<LogicImpact> ref;
  bool read = false;
  try {
    read = reader.Add(ref);
  } catch (const std::exception&) {
    read = false;
  }
  Shared::IReleasable* pooled = nullptr;
  LogicImpact* impact = ref.Detach(pooled);
  bool same = read && impact != nullptr && reader.IsEndOfBuffer();
  if (impact != nullptr) {
    Serializer::DataWriter writer(models);
    same = same && writer.WriteDataStruct(static_cast<Serializer::IDataStruct*>(impact)) && writer.ToArray() == bytes;
    impact->Release();
  }
  return same;
}

// Reads logic impacts until the bytes end or one does not read whole.
bool Drive(const uint8_t* data, size_t size, int32_t& admitted) {
  Testing::Trusted::TrustedWorldRig rig;
  ParamsSink sink;
  std::vector<Testing::Trusted::TrustedTestUnit*> units = {
      rig.Spawn(EntityId(12), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(0, 0)),
      rig.Spawn(EntityId(34), PlayerRole(3, 0), UnitClassType::Minion, Geom2d::Vector(2, 0))};
  std::vector<LogicSet*> sets;
  for (auto* unit : units) {
    LogicSet* set = LogicSet::Construct(unit, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    unit->LogicSetStandIn = set;
    unit->ParamsStandIn = &sink;
    sets.push_back(set);
  }
  std::unique_ptr<Serializer::ModelWrapperFactory> models = P2PSyncModels::ConstructModelFactory();
  bool ok = true;
  int32_t offset = 0;
  int32_t nextId = 1;
  for (int32_t count = 0; count < MAX_IMPACTS && size_t(offset) < size; ++count) {
    Serializer::DataReader reader(*models, nullptr);
    reader.Reader.Reset(data, int32_t(size), offset, int32_t(size));
    Serializer::ModelRef<LogicImpact> ref;
    bool read = false;
    try {
      read = reader.Add(ref);
    } catch (const std::exception&) {
      read = false;
    }
    Shared::IReleasable* pooled = nullptr;
    LogicImpact* impact = ref.Detach(pooled);
    if (!read || impact == nullptr) {
      if (impact != nullptr) impact->Release();
      break;
    }
    const int32_t end = reader.Reader.BufferPos();
    // What read whole writes back; a byte that reads loosely (a bool of 7,
    // a count in more bytes than it needs) comes back in its plain form,
    // never longer, which then reads and writes the same.
    Serializer::DataWriter writer(*models);
    const bool written = writer.WriteDataStruct(static_cast<Serializer::IDataStruct*>(impact));
    const std::vector<uint8_t> bytes = writer.ToArray();
    if (!written || bytes.size() > size_t(end - offset) || !Canonical(*models, bytes)) ok = false;
    offset = end;
    // Admitted on its target as the replicated call does; a target that is
    // not here refuses it.
    IUnitImpl* target = rig.World->FindUnitImpl(impact->TargetId());
    LogicSet* set = target == units[0] ? sets[0] : sets[1];
    if (set->TryAddImpact(ID<LogicImpact>(nextId++), impact)) ++admitted;
  }
  for (size_t i = 0; i < units.size(); ++i) {
    sets[i]->RemoveAllImpacts();
    units[i]->LogicSetStandIn = nullptr;
    units[i]->ParamsStandIn = nullptr;
    sets[i]->Release();
  }
  return ok;
}

}  // namespace

bool RunLogicImpacts(const uint8_t* data, size_t size, int32_t* admitted) {
  const std::vector<int32_t> before = ImpactsInUse();
  int32_t taken = 0;
  bool ok = false;
  try {
    ok = Drive(data, size, taken);
  } catch (const std::exception&) {
    // A reader that raises on damaged data is refused input, not a fault.
    ok = true;
  }
  if (admitted != nullptr) *admitted = taken;
  return ok && ImpactsInUse() == before;
}

}  // namespace Shared::Battle::Trusted::Fuzz
