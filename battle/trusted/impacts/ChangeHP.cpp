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
  if (staticData == nullptr) return;
  mModifyValueByStatusStack = staticData->ModifyValueByStatusStack;
  mRestrictNotyfy = staticData->RestrictNotyfy;
  mAllowCriticalHit = staticData->AllowCriticalHit;
  mChangeType = staticData->ChangeType;
  mChangeMode = staticData->ChangeMode;
  if (staticData->FormulaId.IsValid() && Context() != nullptr) {
    mFormula = ExpressionCalculator::Create(*Context(), staticData->FormulaId);
  }
}

bool ChangeHP::IsMode(ChangeHPMode mode) const { return (uint8_t(mode) & uint8_t(mChangeMode)) != 0; }

bool ChangeHP::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  if (mFormula == nullptr || !mFormula->HasExpression()) {
    Log::e("Change HP Expression is NULL");
    return false;
  }
  IUnitImpl* target = Target();
  IServerWorld* world = World();
  FatAlgorithmContext* context = Context();
  if (target == nullptr || world == nullptr || context == nullptr || !target->IsAlive()) return true;
  float value = 0.0f;
  if (!mFormula->Evaluate(target, value)) {
    ContextInfo("Formula failed", true, false);
    return false;
  }
  value = TryModifyValueByStack(value, mModifyValueByStatusStack);

  IUnitImpl* affector = Affector();
  const EntityId affectorId = AffectorId();
  CausePtr cause;
  if (world->IsAbilityWithCauseFullyQualified(context->AbilityId())) {
    cause = CauseStack::Construct(context->Cause(), target->P2PSyncInfo().ExistenceCause, *world);
    if (!context->IsWorldOwnerInitiated()) return false;
  } else {
    // Without the affector (gone mid-status) the change is the target
    // owner's to make.
    const PlayerRole modifier = affector != nullptr ? affector->Role() : target->Role();
    if (!world->IsModificationAllowed(modifier, target->Role())) return false;
  }

  int32_t delta = 0;
  bool isDamage = false;
  bool catchedLetalDamage = false;
  bool absorbByShield = false;
  bool isCritical = false;
  ITrustedUnitDefense* defense = target->TrustedUnitDefense();
  if (value > 0.0f) {
    delta = defense != nullptr ? defense->Heal(cause, value, true) : 0;
  } else if (value < 0.0f) {
    CheckSelfDamage(value);
    delta = ProcessDamageTarget(cause, -value, catchedLetalDamage, absorbByShield, isCritical);
    isDamage = true;
  } else {
    return false;
  }

  IEventManager& events = world->EventManagerSyncP2p();
  const EntityId targetId = target->Id();
  events.RiseEvent(Events::ChangeHPEvent::Construct(targetId, affectorId, context->SlotType(), context->SlotTypeId(),
                                                    context->AbilityId(), Status(), delta, mChangeType, mChangeMode,
                                                    isDamage, isCritical, absorbByShield));
  if (catchedLetalDamage) {
    events.RiseEvent(Events::LethalDamageEvent::Construct(targetId, affectorId, context->SlotType(),
                                                          context->SlotTypeId(), context->AbilityId(), Status()));
  }
  if (delta == 0) return true;
  if (!target->IsAlive()) {
    CausePtr killCause = EventCause::Construct(int32_t(Events::TEventType::Killing),
                                               target->P2PSyncInfo().ExistenceCause, *world);
    events.RiseEvent(Events::KillingEvent::Construct(targetId, affectorId, context->SlotType(), context->SlotTypeId(),
                                                     context->AbilityId(), Status(),
                                                     context->IsWorldOwnerInitiated(), std::move(killCause)));
  }
  if (!mRestrictNotyfy) SendChangeHpBluePrint(affector, affectorId, target, isCritical, mChangeMode, delta);
  return true;
}

int32_t ChangeHP::ProcessDamageTarget(const CausePtr& cause, float changeValue, bool& catchedLetalDamage,
                                      bool& absorbByShield, bool& isCritical) {
  catchedLetalDamage = false;
  absorbByShield = false;
  isCritical = false;
  IUnitImpl* target = Target();
  ITrustedUnitDefense* defense = target != nullptr ? target->TrustedUnitDefense() : nullptr;
  if (defense == nullptr) return 0;
  FatAlgorithmContext* context = Context();
  const bool isAttack = context != nullptr && context->IsAttack();
  IUnitImpl* affector = Affector();
  ITrustedUnitAttack* attack = affector != nullptr ? affector->TrustedUnitAttack() : nullptr;
  // An affector that is gone neither scales nor steals: the raw amount goes on.
  const float amount = attack != nullptr ? attack->OutgoingDamage(target, changeValue, isAttack, mChangeType,
                                                                  mChangeMode, mAllowCriticalHit, isCritical)
                                         : changeValue;
  float deltaDamage = 0.0f;
  const int32_t delta = defense->ApplyDamage(cause, affector, isAttack, isCritical, mChangeType, mChangeMode, amount,
                                             catchedLetalDamage, absorbByShield, deltaDamage);
  ITrustedUnitDefense* affectorDefense = affector != nullptr ? affector->TrustedUnitDefense() : nullptr;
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
  const bool send = Matches(target, UnitClassType::Hero) || Matches(caster, UnitClassType::Summoned) ||
                    (Matches(caster, UnitClassType::Hero) && Matches(target, UnitClassMask::UnitNotMinion));
  if (!send) return;
  world->MessageTransportSyncP2p().SendMessage(
      Common::HPChange::Construct(casterId, target->Id(), isCritical, mode, deltaHP));
}

void ChangeHP::CheckSelfDamage(float changeHp) {
  IUnitImpl* target = Target();
  if (target == nullptr || AffectorId() != target->Id() || Matches(target, UnitClassType::Glyph)) return;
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
  if (mFormula != nullptr) {
    ExpressionCalculator* formula = mFormula;
    mFormula = nullptr;
    formula->Release();
  }
}

}  // namespace Shared::Battle::Trusted
