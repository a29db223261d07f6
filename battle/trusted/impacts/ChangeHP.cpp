/*
 * Turns a formula's signed amount into a health change on the impact's target: above zero heals,
 * below zero damages, and zero is refused. Apply looks the units up once, checks who may make the
 * change, and passes the amount to the target's defense, for damage by way of the affector's
 * attack. It then raises the events before sending the clients' message. The formula is created at
 * InitConstruct and given back in Collect, and a constant result is kept between applications.
 */
#include "battle/trusted/impacts/ChangeHP.h"

#include <cmath>
#include <string>

#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/events/EventManager.h"
#include "core/NumberText.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Common::ChangeHPMode;
using Common::ChangeHPType;
using Common::UnitClassMask;
using Common::UnitClassType;

namespace {

// A null unit matches no class, so callers can pass the result of a lookup unchecked.
bool Matches(const IUnitImpl* unit, UnitClassType type) {
  return unit != nullptr && unit->ClassType().Matches(type, false);
}
bool Matches(const IUnitImpl* unit, UnitClassMask mask) {
  return unit != nullptr && unit->ClassType().Matches(mask, false);
}

}  // namespace

void ChangeHP::InitConstruct(SData staticData, IFatAlgorithmContextProvider& contextProvider, IStatusInfo* status,
                             IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(contextProvider, status, affectorProvider, targetProvider);
  // Without data the fields keep their defaults and no formula exists, so Apply will log and
  // return false.
  if (staticData == nullptr) return;
  mModifyValueByStatusStack = staticData->ModifyValueByStatusStack;
  mRestrictNotyfy = staticData->RestrictNotyfy;
  mAllowCriticalHit = staticData->AllowCriticalHit;
  mChangeType = staticData->ChangeType;
  mChangeMode = staticData->ChangeMode;
  // An invalid id or a missing context leaves mFormula null; that shows only when Apply runs.
  if (staticData->FormulaId.IsValid() && Context() != nullptr) {
    mFormula = ExpressionCalculator::Create(*Context(), staticData->FormulaId);
  }
}

// One shared bit is enough: when several modes are combined in the argument, any one of them makes
// this true.
bool ChangeHP::IsMode(ChangeHPMode mode) const { return (uint8_t(mode) & uint8_t(mChangeMode)) != 0; }

bool ChangeHP::Apply(Time time) {
  (void)time;
  // The target and the affector are looked up once for the whole
  // application: nothing on its way adds or removes units.
  IUnitImpl* target = Target();
  if (!CanStartActionOn(target)) return false;
  // A known amount came from the formula, which is there.
  if (!mAmountKnown && (mFormula == nullptr || !mFormula->HasExpression())) {
    Log::e("Change HP Expression is NULL");
    return false;
  }
  IServerWorld* world = World();
  FatAlgorithmContext* context = Context();
  // A target that is gone or dead counts as nothing to do, not as a failure. The test stands after
  // the formula check, so a missing formula is reported for a dead target too.
  if (target == nullptr || world == nullptr || context == nullptr || !target->IsAlive()) return true;
  float value = mKnownAmount;
  if (!mAmountKnown) {
    // A failed evaluation leaves before mFormulaChecked is set, so the next application evaluates
    // again and can still find the formula constant.
    if (!mFormula->Evaluate(target, value)) {
      ContextInfo("Formula failed", true, false);
      return false;
    }
    if (!mFormulaChecked) {
      mFormulaChecked = true;
      mAmountKnown = mFormula->IsConstant();
      mKnownAmount = value;
    }
  }
  // Scaling comes after the amount is kept, so mKnownAmount stays unscaled and each application
  // scales it afresh. Keeping the scaled value instead would compound the stacks from one
  // application to the next.
  value = TryModifyValueByStack(value, mModifyValueByStatusStack);

  IUnitImpl* affector = Affector();
  const EntityId affectorId = AffectorId();
  CausePtr cause;
  // The two permission rules exclude each other: an ability with a fully qualified cause depends
  // on the world owner having initiated it, any other on the roles of affector and target. Outside
  // the first branch the cause stays null and is handed on like that.
  if (world->IsAbilityWithCauseFullyQualified(context->AbilityId())) {
    cause = CauseStack::Construct(context->Cause(), target->P2PSyncInfo().ExistenceCause, *world);
    if (!context->IsWorldOwnerInitiated()) return false;
  } else if (world->RestrictsModification()) {
    // Without the affector (gone mid-status) the change is the target
    // owner's to make. (A world that restricts nothing needs no roles.)
    const PlayerRole targetRole = target->Role();
    const PlayerRole modifier = affector != nullptr ? affector->Role() : targetRole;
    if (!world->IsModificationAllowed(modifier, targetRole)) return false;
  }

  int32_t delta = 0;
  bool isDamage = false;
  bool catchedLetalDamage = false;
  bool absorbByShield = false;
  bool isCritical = false;
  ITrustedUnitDefense* defense = target->TrustedUnitDefense();
  const EntityId targetId = target->Id();
  // The sign picks the road: 20 heals 20, while -30 enters ProcessDamage as 30. Zero, and a NaN,
  // which fails both comparisons, end in the last branch with no event raised.
  if (value > 0.0f) {
    delta = defense != nullptr ? defense->Heal(cause, value, true) : 0;
  } else if (value < 0.0f) {
    if (affectorId == targetId) CheckSelfDamage(target, value);
    delta = ProcessDamage(target, defense, affector, cause, -value, catchedLetalDamage, absorbByShield, isCritical);
    isDamage = true;
  } else {
    return false;
  }

  IEventManager& events = world->EventManagerSyncP2p();
  // Raised even when delta is 0, so listeners also learn of a hit that changed no health, with the
  // shield flag telling whether it was absorbed.
  events.RiseEvent(Events::ChangeHPEvent::Construct(targetId, affectorId, context->SlotType(), context->SlotTypeId(),
                                                    context->AbilityId(), Status(), delta, mChangeType, mChangeMode,
                                                    isDamage, isCritical, absorbByShield));
  if (catchedLetalDamage) {
    events.RiseEvent(Events::LethalDamageEvent::Construct(targetId, affectorId, context->SlotType(),
                                                          context->SlotTypeId(), context->AbilityId(), Status()));
  }
  // The lethal damage event has to come before this exit, since a caught hit may leave the health
  // unchanged. From here on the health did change.
  if (delta == 0) return true;
  // The target was alive when the amount was worked out, so finding it dead here means it died
  // during this application. The killing event gets a cause of its own, because the one above may
  // be null.
  if (!target->IsAlive()) {
    CausePtr killCause = EventCause::Construct(int32_t(Events::TEventType::Killing),
                                               target->P2PSyncInfo().ExistenceCause, *world);
    events.RiseEvent(Events::KillingEvent::Construct(targetId, affectorId, context->SlotType(), context->SlotTypeId(),
                                                     context->AbilityId(), Status(),
                                                     context->IsWorldOwnerInitiated(), std::move(killCause)));
  }
  // The flag silences only this message; the events above and the message about stolen health in
  // ProcessDamage do not depend on it.
  if (!mRestrictNotyfy) SendChangeHpBluePrint(affector, affectorId, target, isCritical, mChangeMode, delta);
  return true;
}

int32_t ChangeHP::ProcessDamageTarget(const CausePtr& cause, float changeValue, bool& catchedLetalDamage,
                                      bool& absorbByShield, bool& isCritical) {
  // Looks the units up itself for callers that do not come through Apply. A null target gives a
  // null defense, which ProcessDamage answers with 0 and all three flags false.
  IUnitImpl* target = Target();
  return ProcessDamage(target, target != nullptr ? target->TrustedUnitDefense() : nullptr, Affector(), cause,
                       changeValue, catchedLetalDamage, absorbByShield, isCritical);
}

int32_t ChangeHP::ProcessDamage(IUnitImpl* target, ITrustedUnitDefense* defense, IUnitImpl* affector,
                                const CausePtr& cause, float changeValue, bool& catchedLetalDamage,
                                bool& absorbByShield, bool& isCritical) {
  // Cleared before the first return, so the caller never reads stale flags.
  catchedLetalDamage = false;
  absorbByShield = false;
  isCritical = false;
  if (defense == nullptr) return 0;
  FatAlgorithmContext* context = Context();
  const bool isAttack = context != nullptr && context->IsAttack();
  ITrustedUnitAttack* attack = affector != nullptr ? affector->TrustedUnitAttack() : nullptr;
  // An affector that is gone neither scales nor steals: the raw amount goes on.
  const float amount = attack != nullptr ? attack->OutgoingDamage(target, changeValue, isAttack, mChangeType,
                                                                  mChangeMode, mAllowCriticalHit, isCritical)
                                         : changeValue;
  // Filled by ApplyDamageBy and used as the base for stealing, apart from the delta that is
  // returned.
  float deltaDamage = 0.0f;
  HitSource source;
  source.AffectorId = AffectorId();
  if (context != nullptr) {
    source.SlotType = context->SlotType();
    source.SlotTypeId = context->SlotTypeId();
    source.AbilityId = context->AbilityId();
  }
  source.Status = Status();
  const int32_t delta = defense->ApplyDamageBy(source, cause, affector, isAttack, isCritical, mChangeType, mChangeMode,
                                               amount, catchedLetalDamage, absorbByShield, deltaDamage);
  ITrustedUnitDefense* affectorDefense = affector != nullptr ? affector->TrustedUnitDefense() : nullptr;
  // Stealing needs an affector that is still there and a target within UnitNotBuilding. The
  // message then names the affector as both caster and target, and is sent only when something was
  // really healed.
  if (affectorDefense != nullptr && Matches(target, UnitClassMask::UnitNotBuilding)) {
    const int32_t stolen = affectorDefense->HealByStealingHP(cause, deltaDamage, mChangeMode, mChangeType, isAttack);
    if (stolen > 0) SendChangeHpBluePrint(affector, affector->Id(), affector, isCritical, mChangeMode, stolen);
  }
  return delta;
}

void ChangeHP::SendChangeHpBluePrint(IUnitImpl* caster, EntityId casterId, IUnitImpl* target, bool isCritical,
                                     ChangeHPMode mode, int32_t deltaHP) {
  IServerWorld* world = World();
  if (world == nullptr || target == nullptr) return;
  // Each class read once: the rule looks at both sides' classes twice.
  const Common::UnitClassValue targetClass = target->ClassType();
  // A change on a hero is always sent. Otherwise the caster decides: a summoned one always sends,
  // a hero only for targets within UnitNotMinion, and a missing caster sends nothing. The id comes
  // separately, so the message can name a caster that is no longer found.
  bool send = targetClass.Matches(UnitClassType::Hero, false);
  if (!send && caster != nullptr) {
    const Common::UnitClassValue casterClass = caster->ClassType();
    send = casterClass.Matches(UnitClassType::Summoned, false) ||
           (casterClass.Matches(UnitClassType::Hero, false) && targetClass.Matches(UnitClassMask::UnitNotMinion, false));
  }
  if (!send) return;
  world->MessageTransportSyncP2p().SendMessage(
      Common::HPChange::Construct(casterId, target->Id(), isCritical, mode, deltaHP));
}

void ChangeHP::CheckSelfDamage(float changeHp) {
  IUnitImpl* target = Target();
  if (target == nullptr || AffectorId() != target->Id()) return;
  CheckSelfDamage(target, changeHp);
}

// Expects a non-null target already known to be its own affector; both callers test that first. It
// only warns, and the damage goes on. Glyphs are exempt. Apply passes the signed value, so the
// text shows a negative number.
void ChangeHP::CheckSelfDamage(IUnitImpl* target, float changeHp) {
  if (Matches(target, UnitClassType::Glyph)) return;
  FatAlgorithmContext* context = Context();
  FatAlgorithm* owner = context != nullptr ? context->GetOwner() : nullptr;
  const std::string text = "Damage from itself " + Shared::Numeric::ToGeneral(changeHp) + " HP. TargetId = " +
                           std::to_string(target->Id().SerializeTo());
  if (owner != nullptr) {
    owner->ContextInfo(text, false, true);
  } else {
    Log::w("{0}", text);
  }
}

void ChangeHP::Collect() {
  InstantaneousImpact::Collect();
  mModifyValueByStatusStack = 0.0f;
  mRestrictNotyfy = false;
  mAllowCriticalHit = false;
  mChangeType = ChangeHPType::None;
  mChangeMode = ChangeHPMode::None;
  // The kept amount must go together with the formula: InitConstruct does not reset it, and the
  // next use would otherwise apply the old amount without running its own formula.
  mFormulaChecked = false;
  mAmountKnown = false;
  mKnownAmount = 0.0f;
  if (mFormula != nullptr) {
    ExpressionCalculator* formula = mFormula;
    // Cleared before the release, so this impact no longer points at the formula while it is being
    // given back.
    mFormula = nullptr;
    formula->Release();
  }
}

}  // namespace Shared::Battle::Trusted
