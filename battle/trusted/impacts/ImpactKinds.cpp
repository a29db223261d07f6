/*
 * Fills two separate tables: the algorithm factory, whose rows build impacts and their holders
 * from static data, and the peer-sync model table, which constructs the logic impacts and records
 * that peers exchange. RegisterImpactKinds hands RegisterRows to the factory, and that function
 * calls the themed helpers one after another. RegisterImpactModels goes through Pooled for the
 * logic impacts and through Plain for the records inside them. The numbers of the two tables are
 * unrelated: 44 is Charm in the factory but DeathImpact among the models. Factory rows pass a once
 * flag, while each model index is checked before it is filled.
 */
#include "battle/trusted/impacts/ImpactKinds.h"

#include <mutex>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/trusted/impacts/AbilitySlotImpacts.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/CheatImpacts.h"
#include "battle/trusted/impacts/ChangeHP.h"
#include "battle/trusted/impacts/CrowdControlImpacts.h"
#include "battle/trusted/impacts/DispelImpacts.h"
#include "battle/trusted/impacts/ForceImpacts.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/impacts/Summon.h"
#include "battle/trusted/impacts/ValueImpacts.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"

namespace Shared::Battle::Trusted {

namespace {

// Crowd control, protection states and forced behaviours.
void RegisterCrowdControlRows() {
  using namespace AlgoRows;
  namespace C = Common;
  // Charm, Fear and Taunt are separate node types that read the same record type, while Panic has
  // its own. The second template argument has to fit the data stored for that algorithm id,
  // because MakeImpactNode asks the static data factory for that type and passes the result to the
  // node's InitConstruct.
  AlgoFactory::Register(44, "Charm", ImpactMaker<Charm, C::ControllerSlaveStrategySData>());
  AlgoFactory::Register(45, "Fear", ImpactMaker<Fear, C::ControllerSlaveStrategySData>());
  AlgoFactory::Register(46, "Panic", ImpactMaker<Panic, C::PanicStrategySData>());
  AlgoFactory::Register(47, "Taunt", ImpactMaker<Taunt, C::ControllerSlaveStrategySData>());
  // Kinds that name the plain ImpactSData, such as this one, Disarm and Stun, bring no record type
  // of their own; only the node class tells them apart.
  AlgoFactory::Register(48, "CatchLethalDamage", ImpactMaker<CatchLethalDamage, C::ImpactSData>());
  AlgoFactory::Register(51, "Disarm", ImpactMaker<Disarm, C::ImpactSData>());
  AlgoFactory::Register(56, "Hide", ImpactMaker<Hide, C::ImpactSData>());
  AlgoFactory::Register(57, "Immunity", ImpactMaker<Immunity, C::ImmunitySData>());
  AlgoFactory::Register(58, "Invisibility", ImpactMaker<Invisibility, C::ImpactSData>());
  AlgoFactory::Register(59, "Invulnerability", ImpactMaker<Invulnerability, C::ImpactSData>());
  AlgoFactory::Register(62, "Knockup", ImpactMaker<Knockup, C::ImpactSData>());
  AlgoFactory::Register(63, "PlayAnimation", ImpactMaker<PlayAnimation, C::PlayAnimationSData>());
  AlgoFactory::Register(64, "Polymorph", ImpactMaker<Polymorph, C::PolymorphSData>());
  AlgoFactory::Register(65, "Root", ImpactMaker<Root, C::ImpactSData>());
  AlgoFactory::Register(68, "Shield", ImpactMaker<Shield, C::ShieldSData>());
  AlgoFactory::Register(69, "Silence", ImpactMaker<Silence, C::ImpactSData>());
  AlgoFactory::Register(70, "Stasis", ImpactMaker<Stasis, C::ImpactSData>());
  AlgoFactory::Register(71, "StatusImmunity", ImpactMaker<StatusImmunity, C::StatusImmunitySData>());
  AlgoFactory::Register(72, "Stun", ImpactMaker<Stun, C::ImpactSData>());
  AlgoFactory::Register(73, "Unaffectable", ImpactMaker<Unaffectable, C::ImpactSData>());
  AlgoFactory::Register(74, "Uncontrollable", ImpactMaker<Uncontrollable, C::ImpactSData>());
  AlgoFactory::Register(75, "Untargetable", ImpactMaker<Untargetable, C::ImpactSData>());
}

// Modifiers and value changes.
void RegisterValueRows() {
  using namespace AlgoRows;
  namespace C = Common;
  // Damage amplify and reduce share one record type, as do the two heal kinds, so the direction
  // comes from the node class chosen here. Ids are grouped by theme and not by range: 51 to 53,
  // missing here, are filled by the crowd control and force helpers.
  AlgoFactory::Register(49, "DamageAmplify", ImpactMaker<DamageAmplify, C::DamageModifySData>());
  AlgoFactory::Register(50, "DamageReduce", ImpactMaker<DamageReduce, C::DamageModifySData>());
  AlgoFactory::Register(54, "HealAmplify", ImpactMaker<HealAmplify, C::HealModifySData>());
  AlgoFactory::Register(55, "HealReduce", ImpactMaker<HealReduce, C::HealModifySData>());
  AlgoFactory::Register(60, "KillExperienceModify", ImpactMaker<KillExperienceModify, C::ModifyValueByUnitClassSData>());
  AlgoFactory::Register(61, "KillGoldModify", ImpactMaker<KillGoldModify, C::ModifyValueByUnitClassSData>());
  AlgoFactory::Register(67, "RpgParameterModifier", ImpactMaker<RpgParameterModifier, C::RpgParameterModifierSData>());
  AlgoFactory::Register(86, "AddItem", ImpactMaker<AddItem, C::AddItemSData>());
  AlgoFactory::Register(88, "ChangeResource", ImpactMaker<ChangeResource, C::SetResourceValueSData>());
  AlgoFactory::Register(96, "VariableModifierImpact", ImpactMaker<VariableModifierImpact, C::VariableModifierImpactSData>());
}

// Forces and the rotation along a trajectory.
void RegisterForceRows() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(52, "Singularity", ImpactMaker<Singularity, C::PositionForceFieldSData>());
  AlgoFactory::Register(53, "Wind", ImpactMaker<Wind, C::DirectionForceFieldSData>());
  AlgoFactory::Register(66, "Rotate", ImpactMaker<Rotate, C::RotateSData>());
}

// What ends statuses or units.
void RegisterEndingRows() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(89, "Dispell", ImpactMaker<Dispell, C::DispellSData>());
  AlgoFactory::Register(95, "Terminate", ImpactMaker<Terminate, C::TerminateSData>());
}

// What brings units in.
void RegisterSummonRows() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(94, "Summon", ImpactMaker<Summon, C::SummonSData>());
}

// Edits of the target's ability slots.
void RegisterSlotRows() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(78, "AbilityCooldownModifier",
                        ImpactMaker<AbilityCooldownModifier, C::AbilityCooldownModifierSData>());
  AlgoFactory::Register(79, "AbilitySelectedSlotReplace",
                        ImpactMaker<AbilitySelectedSlotReplace, C::AbilitySelectedSlotReplaceSData>());
  AlgoFactory::Register(80, "AbilitySignalAndComplete",
                        ImpactMaker<AbilitySignalAndComplete, C::AbilitySignalAndCompleteSData>());
  AlgoFactory::Register(81, "AbilitySlotAvailableCastCount",
                        ImpactMaker<AbilitySlotAvailableCastCount, C::AbilitySlotAvailableCastCountSData>());
  AlgoFactory::Register(82, "AbilitySlotChangeChargeProgress",
                        ImpactMaker<AbilitySlotChangeChargeProgress, C::AbilitySlotChangeChargeProgressSData>());
  AlgoFactory::Register(83, "AbilitySlotInsert", ImpactMaker<AbilitySlotInsert, C::AbilitySlotInsertSData>());
  // AbilitySlotRemove, ReloadAbilitySlotsClip and ResetAbilityToGlobalCooldown all read
  // AbilitySlotBaseSData, so a change to that record reaches all three kinds.
  AlgoFactory::Register(84, "AbilitySlotRemove", ImpactMaker<AbilitySlotRemove, C::AbilitySlotBaseSData>());
  AlgoFactory::Register(85, "AbilitySlotReplace", ImpactMaker<AbilitySlotReplace, C::AbilitySlotReplaceSData>());
  AlgoFactory::Register(90, "ReloadAbilitySlotsClip", ImpactMaker<ReloadAbilitySlotsClip, C::AbilitySlotBaseSData>());
  AlgoFactory::Register(91, "ResetAbilitySlotsReplacement", ImpactMaker<ResetAbilitySlotsReplacement, C::ImpactSData>());
  AlgoFactory::Register(92, "ResetAbilityToCooldown",
                        ImpactMaker<ResetAbilityToCooldown, C::ResetAbilityToCooldownSData>());
  AlgoFactory::Register(93, "ResetAbilityToGlobalCooldown",
                        ImpactMaker<ResetAbilityToGlobalCooldown, C::AbilitySlotBaseSData>());
  // This id stands apart from the rest: the functions here take each number from 44 to 96 exactly
  // once, so a new kind needs a number outside that range.
  AlgoFactory::Register(157, "AbilitySlotConsumeCastCount",
                        ImpactMaker<AbilitySlotConsumeCastCount, C::AbilitySlotConsumeCastCountSData>());
}

void RegisterRows() {
  using namespace AlgoRows;
  namespace C = Common;
  // Holders are built by the same maker as the impacts, so their InitConstruct must accept the
  // same arguments: record, context provider, status, affector and target.
  AlgoFactory::Register(76, "ContinuousImpactHolder", ImpactMaker<ContinuousImpactHolder, C::ContinuousImplactHolderSData>());
  AlgoFactory::Register(77, "InstantaneousImpactHolder",
                        ImpactMaker<InstantaneousImpactHolder, C::InstantaneousImpactHolderSData>());
  AlgoFactory::Register(87, "ChangeHP", ImpactMaker<ChangeHP, C::ChangeHPSData>());
  // Every row carries its id explicitly, so the order of these helper calls decides no number.
  RegisterCrowdControlRows();
  RegisterValueRows();
  RegisterForceRows();
  RegisterEndingRows();
  RegisterSummonRows();
  RegisterSlotRows();
}

// A logic impact from its pool.
template <class T>
void Pooled(int32_t index) {
  // A taken index is left as it is: the first registration wins and no second constructor is
  // allocated. The name is read from Names at the same index, so moving a type to another number
  // also changes the name it is registered under.
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, P2PSyncModels::Names[index],
                          std::make_unique<Serializer::TypedModelConstructorWithPool<T>>());
}

// A record that travels inside a logic impact.
template <class T>
void Plain(int32_t index) {
  // The same guard as in Pooled, but the constructor registered here has no pool behind it.
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, P2PSyncModels::Names[index], std::make_unique<Serializer::TypedModelConstructor<T>>());
}

}  // namespace

void RegisterImpactKinds() {
  static std::once_flag once;
  // Concurrent first callers wait here until the rows are in. If the callback throws, the flag
  // stays unset and the next caller tries again.
  std::call_once(once, [] { AlgoFactory::RegisterOwnRows(&RegisterRows); });
  // This call is outside the once flag, so it runs each time RegisterImpactKinds does; what a
  // repeat does is up to RegisterStatusKinds.
  RegisterStatusKinds();
}

void RegisterImpactModels() {
  Plain<Common::InitRestrictions>(31);
  // PolymorphSData serves both tables: factory row 64 reads it as static data, and here it is a
  // model under 32.
  Plain<Common::PolymorphSData>(32);
  Pooled<DamageAmplifyImpact>(33);
  Pooled<DamageReduceImpact>(34);
  Pooled<HealAmplifyImpact>(35);
  Pooled<HealReduceImpact>(36);
  Pooled<RpgParameterModifierImpact>(37);
  Pooled<CheatRPGParamImpact>(38);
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
  Pooled<GodModeInvulnerabilityImpact>(61);
  // The indices jump from 61 to 78, as this function fills nothing from 62 to 77. A new entry
  // needs a free index whose place in Names holds the right name.
  Pooled<ForceMovementImpact>(78);
  Pooled<BehaviourImpact>(79);
  Pooled<ImmunityImpact>(80);
  Pooled<StatusImmunityImpact>(81);
  Pooled<ForceImpact>(82);
}

}  // namespace Shared::Battle::Trusted
