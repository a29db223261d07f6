#include "battle/trusted/impacts/ImpactKinds.h"

#include <mutex>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/ChangeHP.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"

namespace Shared::Battle::Trusted {

namespace {

void RegisterRows() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(76, "ContinuousImpactHolder", ImpactMaker<ContinuousImpactHolder, C::ContinuousImplactHolderSData>());
  AlgoFactory::Register(77, "InstantaneousImpactHolder",
                        ImpactMaker<InstantaneousImpactHolder, C::InstantaneousImpactHolderSData>());
  AlgoFactory::Register(87, "ChangeHP", ImpactMaker<ChangeHP, C::ChangeHPSData>());
}

// A logic impact from its pool.
template <class T>
void Pooled(int32_t index) {
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, P2PSyncModels::Names[index],
                          std::make_unique<Serializer::TypedModelConstructorWithPool<T>>());
}

// A record that travels inside a logic impact.
template <class T>
void Plain(int32_t index) {
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, P2PSyncModels::Names[index], std::make_unique<Serializer::TypedModelConstructor<T>>());
}

}  // namespace

void RegisterImpactKinds() {
  static std::once_flag once;
  std::call_once(once, [] { AlgoFactory::RegisterOwnRows(&RegisterRows); });
  RegisterStatusKinds();
}

void RegisterImpactModels() {
  Plain<Common::InitRestrictions>(31);
  Plain<Common::PolymorphSData>(32);
  Pooled<DamageAmplifyImpact>(33);
  Pooled<DamageReduceImpact>(34);
  Pooled<HealAmplifyImpact>(35);
  Pooled<HealReduceImpact>(36);
  Pooled<RpgParameterModifierImpact>(37);
  Pooled<ShieldImpact>(39);
  Pooled<AbilityCast>(40);
  Pooled<CatchLethalDamageImpact>(41);
  Pooled<CustomAnimImpact>(42);
  Pooled<TotalRestrictionImpact>(43);
  Pooled<DeathImpact>(44);
  Pooled<DisarmImpact>(45);
  Pooled<HideImpact>(46);
  Pooled<InitRestrictionsImpact>(47);
  Pooled<InvisibilityImpact>(48);
  Pooled<InvulnerabilityImpact>(49);
  Pooled<JumpImpact>(50);
  Pooled<KnockImpact>(51);
  Pooled<ReviveImpact>(52);
  Pooled<RootImpact>(53);
  Pooled<SilenceImpact>(54);
  Pooled<StasisImpact>(55);
  Pooled<UnaffectableImpact>(56);
  Pooled<UncontrollableImpact>(57);
  Pooled<UntargetableImpact>(58);
  Pooled<PolymorphImpact>(59);
  Pooled<SpawnProtectionImpact>(60);
}

}  // namespace Shared::Battle::Trusted
