/*
 * Builds the units, dispatches and movement of the trusted world and carries out commands against
 * it. ApplyCmd switches on a command's type, and Dispatch casts the command to its class and calls
 * one handler, which checks the request before it changes a unit, raises an event or sends a
 * message. Dispatch drops the handlers' bool results, so a refusal shows at most as a log line, an
 * assertion or a message. Units come in two forms: plain ones when there is no sync context, and
 * ones with recording wrappers when there is.
 */
#include "battle/trusted/world/FactoryMap.h"

#include "battle/trusted/algorithms/AbilityParamsEvaluator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/world/BattleCheats.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/replication/TrustedWrappers.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Common::PingNotification;
using Common::Commands::CheatCommandData;
using Common::Commands::CommandData;
using Common::Commands::CommandType;
using Common::Commands::MoveToCommandData;
using Common::Commands::PlayerMessageCommandData;
using Common::Commands::PlayerMessageType;
using Common::Commands::ReloadAbilitySlotClipCommandData;
using Common::Commands::RespawnCommandData;
using Common::Commands::SendAfkStateCommandData;
using Common::Commands::SendWpReachedCommandData;
using Common::Commands::SetActiveHeroCommandData;
using Common::Commands::TryCancelAbilityCommandData;
using Common::Commands::TryCastAbilityCommandData;
using Common::Commands::TryChangeWeaponCommandData;
using Common::Commands::TryGetTrustedUnitInfoCommandData;
using Common::Commands::TryUpgradeAbilityCommandData;
using Common::Commands::UpdateAggroDataCommandData;
using DBG::Diagnostics;

namespace {

// A NaN or infinity let through would spread into each value computed from it, so one bad
// component fails the whole vector.
bool Finite(Geom2d::Vector v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The result may be null; the handlers test it before use.
IUnitImpl* FindUnit(ITrustedWorldController& world, EntityId id) { return world.ServerWorld().FindUnitImpl(id); }

// 1: moves by the unit's own will; an absolute move only while the unit may
// move itself, like any other.
bool ApplyMove(const MoveToCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  if (unit == nullptr) return false;
  // Tested before any value is used, so a bad command leaves the unit as it was. A duration of
  // zero passes, a negative one does not.
  if (!Finite(data.Delta()) || !std::isfinite(data.Direction().Angle()) || data.Duration().MilliSeconds() < 0) {
    Log::w("Move command for unit {0} with a non-finite or negative value refused", data.Target().SerializeTo());
    return false;
  }
  const Battle::IUnitParams* params = unit->UnitParams();
  // A unit without params counts as free to move.
  const bool canMove = params == nullptr || params->CanSelfMove();
  if (data.IsAbsolutePos()) {
    if (canMove && unit->TrustedPosition() != nullptr) {
      unit->TrustedPosition()->TrustedSelfMove(data.Duration(), data.Delta(), data.Direction());
    }
    // Absolute moves answer false whether or not they were applied.
    return false;
  }
  if (canMove) return unit->Move(data.Duration(), data.Delta(), data.Direction(), data.IsTryJump(), data.IsTryCrouch());
  // Here params cannot be null, because canMove would then have been true. A unit held in place
  // may still turn, so the direction of a refused move is not lost.
  if (params->CanSelfRotate()) unit->Rotate(data.Direction());
  return false;
}

// 2: the cast's checks in order; a target the slot's selector rejects is
// reported and refused.
bool ApplyCast(const TryCastAbilityCommandData& data, ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  IUnitImpl* caster = FindUnit(world, data.Caster());
  if (caster == nullptr) return false;
  // A lock on the ability part stops casts from every slot; a unit without that part is not held
  // back by this test.
  if (caster->TrustedUnitAbility() != nullptr && caster->TrustedUnitAbility()->IsLocked()) return false;
  if (caster->AbilitySet() == nullptr) return false;
  Common::IAbilitySlotInfo* slot = caster->AbilitySet()->GetSlotInfo(data.SlotType(), data.SlotTypeId());
  // The command names both a slot and an ability, and the two must agree: if the slot now holds
  // ability 12 and the command says 11, the cast is refused. A slot with a negative ability id is
  // refused even when the command carries the same number.
  if (slot == nullptr || slot->AbilityId() < 0 || slot->AbilityId() != data.AbilityId()) return false;
  if (!caster->IsAlive()) return false;
  // A slot that is not public can be cast only when the command itself carries the permission.
  if (!data.CanCastNonPublicSlot() && !slot->IsPublic()) return false;
  // Readiness is judged at the end of the tick, so a slot that becomes ready within this tick can
  // already be cast.
  if (!slot->CanCast(server.TickEnd())) return false;
  const Battle::IUnitParams* params = caster->UnitParams();
  // A slot that moves its caster obeys the same CanSelfMove as a move command, unless the slot is
  // marked to ignore that restriction.
  if (slot->IsSelfMove() && !slot->CanIgnoreSelfMoveRestriction() && params != nullptr && !params->CanSelfMove()) {
    return false;
  }
  // Only Active and SummonersPower slots are held back by the caster's states; other slot types
  // skip this block. Each slot reads just one of the two bans: with NoCast set and NoAttack clear,
  // an attack slot passes and any other is refused. A cast in progress then stops all but forced
  // casts.
  if (params != nullptr &&
      (data.SlotType() == Common::AbilitySlotType::Active || data.SlotType() == Common::AbilitySlotType::SummonersPower)) {
    if (slot->IsAttack() ? params->NoAttack() : params->NoCast()) return false;
    if (params->Casting() && !slot->IsForceCast()) return false;
  }
  const Common::UniversalTarget& target = data.AbilityTarget();
  // Three cases skip the target check: a slot whose IsNotIgnoreUntargetable() is true, a target
  // that is no entity, and a caster aiming at itself. In the remaining cases the target unit must
  // still exist and accept the caster's role.
  if (!slot->IsNotIgnoreUntargetable() && target.HasEntity() && target.TargetAsEntity() != caster->Id()) {
    IUnitImpl* targetUnit = FindUnit(world, target.TargetAsEntity());
    if (targetUnit == nullptr || !targetUnit->CanBeTargetFor(caster->Role())) return false;
  }
  if (slot->TargetSelector() != nullptr) {
    const Common::TargetSelectorProcessor processor = Common::TargetSelectorLogic::Construct(slot->TargetSelector());
    std::string validation;
    // A slot without a selector, or with one that yields no logic, takes the target as it is. The
    // string is handed to the check so that its text can go into the assertion.
    if (processor.Logic() != nullptr && !processor.IsTargetValid(target, validation)) {
      Diagnostics::Assert(false,
                          "Invalid cast ability ({0}, id={1}, slot[{2}.{3}]) from caster [id={4}, descId={5}, "
                          "Tag={6}]. Info = '{7}'",
                          slot->AbilityName(), slot->AbilityId(), int32_t(data.SlotType()),
                          int32_t(data.SlotTypeId().SerializeTo()), caster->Id().SerializeTo(),
                          caster->DescriptionId(), caster->Tag(), validation);
      return false;
    }
  }
  // Slot type, slot id and level come from the slot that was found, not from the command. The
  // ability id may come from the command, since it was compared with the slot's above.
  CastAction castAction(data.Id(), data.Caster(), data.AbilityId(), target, slot->SlotType(), slot->SlotTypeId(),
                        slot->SlotLevel());
  castAction.Init(caster);
  // Passive casts go straight to the queue, with the flag from the unit's own sync info. Casts
  // from other slots go through the queue's wrapper, with ownership of the caster's role as the
  // flag.
  if (data.SlotType() == Common::AbilitySlotType::Passive) {
    // Causes name casts for peers only; a single world has none.
    return server.CastsActionQueue().ApplyCast(castAction, caster->P2PSyncInfo().IsExistenceWorldOwnerInitiated,
                                               nullptr);
  }
  return server.CastsActionQueueWrapper().ApplyCast(castAction, server.IsObjectOwner(caster->Role()), nullptr);
}

// 3: a public slot's abilities are cancelled.
bool ApplyCancel(const TryCancelAbilityCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Caster());
  if (unit == nullptr || unit->AbilitySet() == nullptr) return false;
  Common::IAbilitySlotInfo* slot = unit->AbilitySet()->GetSlotInfo(data.SlotType(), data.SlotTypeId());
  if (slot == nullptr || !slot->IsPublic()) return false;
  // The slot's abilities are completed by slot type and id, so no ability id is needed. The answer
  // is true even when nothing was running.
  world.ServerWorld().CompleteAbilities(unit->Id(), slot->SlotType(), slot->SlotTypeId(), false);
  return true;
}

// 4
bool ApplyActiveHero(const SetActiveHeroCommandData& data, ITrustedWorldController& world) {
  // No unit is looked up here: the source role alone says whose control changes, so the command
  // means nothing without one.
  if (data.SourcePlayerRole() == PlayerRole::InvalidRole) {
    Log::e("SetActiveHero contain invalid PlayerRole");
    return false;
  }
  return world.PlayerActivateControl(data.SourcePlayerRole(), data.SlotID());
}

// 5: a well-formed cheat command builds the cheat of its word, which the
// cheats step applies and which answers for itself; where cheats are off,
// and for any command that builds no cheat, the answer is a failure.
std::vector<std::string> ParseCommand(const CheatCommandData& data) {
  std::vector<std::string> tokens;
  if (data.CommandLine().empty()) {
    Log::e("Trying execute empty cheat command - playerRole {0}", data.SourcePlayerRole().ToString());
    return tokens;
  }
  const std::string& line = data.CommandLine();
  size_t begin = line.find_first_not_of(" \t\n\r\f\v");
  size_t end = line.find_last_not_of(" \t\n\r\f\v");
  // A line of nothing but white space has no first character to keep. The empty list returned then
  // fails in ProcessCommand.
  if (begin == std::string::npos) {
    Log::e("Cant parse - playerRole {0}", data.SourcePlayerRole().ToString());
    return tokens;
  }
  // Trimming removes six kinds of white space, while the split below knows only blank and tab, so
  // a newline inside the line stays part of its token.
  const std::string trimmed = line.substr(begin, end - begin + 1);
  std::string current;
  for (const char c : trimmed) {
    // Each separator closes a token: "/cmd word 5" gives "/cmd", "word" and "5". Two separators in
    // a row give an empty token between them, which shifts the later arguments by one place.
    if (c == ' ' || c == '\t') {
      tokens.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  // The last token has no separator behind it and must be added by hand. It is never empty, since
  // the trimmed text ends in a character that is not white space.
  tokens.push_back(current);
  return tokens;
}

// Whether the tokens are "/cmd", a word and its arguments.
bool ProcessCommand(const CheatCommandData& data, const std::vector<std::string>& tokens) {
  // The size is tested first, so that tokens[0] can be read here and tokens[1] later in ApplyCheat
  // and QueueCheat.
  if (tokens.size() < 2 || tokens[0] != "/cmd") {
    Log::e("Mailformed cheat command {0}", data.CommandLine());
    return false;
  }
  return true;
}

// The cheat of the command, queued; false when none was built.
bool QueueCheat(const CheatCommandData& data, const std::vector<std::string>& tokens, ITrustedWorldController& world) {
  // The word alone picks the constructor; the constructor then judges the arguments and returns
  // null when they do not fit.
  const AbstractCheatConstructor* constructor = FindCheatConstructor(tokens[1]);
  if (constructor == nullptr) {
    Log::w("Unknown cheat command {0}", data.CommandLine());
    return false;
  }
  std::unique_ptr<AbstractCheat> cheat = constructor->Construct(data, tokens, world);
  if (cheat == nullptr) {
    Log::w("Cheat command refused, wrong arguments: {0}", data.CommandLine());
    return false;
  }
  // The world takes over the cheat, which has not run yet when this returns true.
  world.AddCheatCode(std::move(cheat));
  return true;
}

// The result is false on every path; what differs is the answer to the client. A queued cheat
// answers for itself, so the early return keeps a second answer from being sent. An unknown caster
// gets only a log line, and every other failure falls through to STATUS_FAILED.
bool ApplyCheat(const CheatCommandData& data, ITrustedWorldController& world, const FactoryMap& gate) {
  IUnitImpl* caster = FindUnit(world, data.CasterId());
  if (caster == nullptr) {
    Log::w("Unspecified caster [{0}, {1}] from cheat command {2}", data.CasterId().SerializeTo(),
           data.SourcePlayerRole().ToString(), data.CommandLine());
    return false;
  }
  const std::vector<std::string> tokens = ParseCommand(data);
  if (ProcessCommand(data, tokens)) {
    // The second argument tells the gate whether the caster belongs to the role that sent the
    // command; words allowed only for one's own unit depend on it.
    if (!gate.CheatAllowed(tokens[1], caster->Role() == data.SourcePlayerRole())) {
      Log::w("Cheats are off in this battle, refused: {0}", data.CommandLine());
    } else if (QueueCheat(data, tokens, world)) {
      return false;
    }
  }
  // The sequence id and the command line go back with the failure, so the client can match the
  // answer to its request.
  world.ServerWorld().SendMessage(data.SourcePlayerRole(),
                                  Common::CheatResponse::Construct(EntityId::Invalid, data.SequenceId(),
                                                                   Common::CheatResponse::CHEAT_EXECUTION_STATUS::STATUS_FAILED,
                                                                   data.CommandLine()));
  return false;
}

// 6
bool ApplyAggro(const UpdateAggroDataCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  if (unit == nullptr) return false;
  // A range that is not finite drops the whole update, so the unit keeps its earlier aggro data
  // instead of getting a half-valid set.
  if (!std::isfinite(data.AttackRange())) return false;
  unit->UpdateAggroData(data.AttackRange(), data.VisibleUnits(), data.PossibleTargets(), data.CurrentTarget());
  return false;
}

// 7
void SendBlueptintToTeammates(ITrustedWorldController& world, PlayerRole role, Common::LogicMessage* blueprint) {
  // The team is itself addressed as a role, so a single message serves all its members.
  world.ServerWorld().SendMessage(world.ServerWorld().Topology()->FindTeam(role), blueprint);
}

void ProcessPing(const PlayerMessageCommandData& data, ITrustedWorldController& world, IUnitImpl& unit) {
  const uint8_t notification = uint8_t(data.Notification());
  // The comparisons rely on the order of PingNotification. Values up to DefendTurret use the
  // position in the command, those after it up to EnemyMissed use the unit's own, and larger ones
  // are only logged. A new value must be placed in the range whose treatment it needs.
  if (notification <= uint8_t(PingNotification::DefendTurret)) {
    // Only this branch reads the command's position, so only here must it be finite; a bad one
    // drops both the event and the message.
    if (!Finite(data.Position())) return;
    world.ServerWorld().EventManager().Rise(Events::PingEvent::Construct(unit.Id(), data.Position()));
    SendBlueptintToTeammates(world, unit.Role(),
                             Common::PlayerPing::Construct(data.Target(), data.Notification(), data.Position()));
  } else if (notification <= uint8_t(PingNotification::EnemyMissed)) {
    // No PingEvent is raised for these, and the position in the command is ignored.
    SendBlueptintToTeammates(world, unit.Role(),
                             Common::PlayerPing::Construct(data.Target(), data.Notification(), unit.Position()));
  } else {
    Log::e("PlayerMessageCommand.ProcessPing() PingNotification '{0}' does not implemented", int32_t(notification));
  }
}

void ProcessChat(const PlayerMessageCommandData& data, ITrustedWorldController& world) {
  // Chat goes to every player role, whatever its message group; the group only travels along in
  // the message.
  Common::RoleEnumerable* roles = world.ServerWorld().Topology()->AllPlayerRoles();
  for (int32_t i = 0; i < roles->Count(); ++i) {
    // A new message is constructed for each role, so no message object is shared between two
    // sends.
    world.ServerWorld().SendMessage((*roles)[i], Common::PlayerChatMessage::Construct(data.Target(), data.MessageGroup(),
                                                                                      data.MessageId()));
  }
  // The enumerable is read throughout the loop, so its reference is given back only after the last
  // role.
  roles->Release();
}

bool ApplyPlayerMessage(const PlayerMessageCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  if (unit == nullptr) return false;
  switch (data.MessageType()) {
    case PlayerMessageType::Ping: ProcessPing(data, world, *unit); break;
    case PlayerMessageType::Chat: ProcessChat(data, world); break;
    case PlayerMessageType::Surrender:
      // The vote counts for the unit's role. Any group other than Yes arrives as false.
      world.ServerWorld().EventManager().Rise(Events::SurrenderVotingEvent::Construct(
          unit->Role(), data.SurrenderGroup() == Common::SurrenderMessageGroup::Yes));
      break;
  }
  return false;
}

// The evaluator of the ability for the unit: the previous one when it
// evaluates the same ability, else the world's, pointed at the unit.
AbilityParamsEvaluator* GetEvaluator(IUnitImpl& unit, int32_t abilityId, AbilityParamsEvaluator* previous,
                                     IServerWorld& world) {
  // Callers walk their requests sorted by ability, so equal ids are neighbours and this test is
  // enough to reuse an evaluator.
  if (previous != nullptr && previous->AbilityId() == abilityId) return previous;
  // Moving on to another ability first detaches the evaluator left behind from the unit.
  if (previous != nullptr) previous->ClearContext();
  AbilityParamsEvaluator* evaluator = world.GetAbilityParamsEvaluator(abilityId);
  if (evaluator != nullptr) evaluator->SetContext(&unit);
  return evaluator;
}

// The asked numbers in ability order (equal ids keep their order, so each
// ability is pointed at the unit once); 0 where there is no answer.
void ProcessAbilitiesContextParams(IUnitImpl& unit, TryGetTrustedUnitInfoCommandData& data, IServerWorld& world,
                                   Common::TrustedUnitInfoMessage& container) {
  using Common::AbilityContextParamType;
  auto& params = data.AbilContextParams;
  // Sorts the command's own list in place, which is why the handler takes the command as
  // non-const. Null entries go last, which keeps the ordering consistent: ids 7, null, 3, 7 become
  // 3, 7, 7, null, and the evaluator of 7 is fetched once.
  std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) {
    if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
    return a->AbilityId < b->AbilityId;
  });
  AbilityParamsEvaluator* previous = nullptr;
  for (const auto& param : params) {
    if (param == nullptr) continue;
    // The entry joins the answer before its evaluator is known, so each request that is not null
    // gets one even when it cannot be worked out. PlaceholderId ties the entry to its request, as
    // sorting has changed the order.
    Common::AbilityParamValue* value = Common::AbilityParamValue::Constuct(param->PlaceholderId);
    container.AbilityParams().push_back(Serializer::ModelRef<Common::AbilityParamValue>::FromPool(value));
    previous = GetEvaluator(unit, param->AbilityId, previous, world);
    // With no evaluator the entry keeps its constructed value. As previous is null now, the next
    // request asks the world again, even for the same ability.
    if (previous == nullptr) continue;
    float result = 0.0f;
    switch (param->ParamType) {
      case AbilityContextParamType::Cooldown:
        result = float(previous->Cooldown().Seconds());
        break;
      case AbilityContextParamType::Range:
        result = previous->Range();
        break;
      case AbilityContextParamType::Const:
        if (!previous->GetConstant(param->Param, result)) {
          Log::e("Invalid constant {0} for ability {1}", param->Param, previous->Name());
          // Whatever the failed call may have left in result must not reach the client.
          result = 0.0f;
        }
        break;
      case AbilityContextParamType::Func:
        if (!previous->GetFunction(param->Param, result)) {
          Log::e("Invalid function {0} for ability {1}", param->Param, previous->Name());
          result = 0.0f;
        }
        break;
      // An unknown parameter type keeps the 0 that result started with.
      default:
        break;
    }
    // A formula may answer NaN or infinity; the client is shown 0 instead.
    value->ParamValue = std::isfinite(result) ? result : 0.0f;
  }
}

// 11
bool ApplyUnitInfo(TryGetTrustedUnitInfoCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  if (unit == nullptr) return false;
  Common::TrustedUnitInfoMessage* message = Common::TrustedUnitInfoMessage::Constuct(unit->Id());
  // The indexes are an agreement with the reader of the message: 0 to 5 come from defense, 6 to 11
  // from attack and 12 from ability. A unit that lacks a part leaves that part's values as the
  // message was constructed, so the later indexes never shift.
  if (const ITrustedUnitDefense* defense = unit->TrustedUnitDefense()) {
    message->Value(0) = defense->HealthRegeneration();
    message->Value(1) = defense->Armor();
    message->Value(2) = defense->MagicResistance();
    message->Value(3) = defense->LifeSteal();
    message->Value(4) = defense->SpellVamp();
    message->Value(5) = defense->Tenacity();
  }
  if (const ITrustedUnitAttack* attack = unit->TrustedUnitAttack()) {
    message->Value(6) = attack->AbilityPower();
    message->Value(7) = attack->AttackDamage();
    message->Value(8) = attack->MagicPenetration();
    message->Value(9) = attack->ArmorPenetration();
    message->Value(10) = attack->CriticalStrikeChance();
    message->Value(11) = attack->CriticalStrikeDamage();
  }
  if (const ITrustedUnitAbility* ability = unit->TrustedUnitAbility()) message->Value(12) = ability->CooldownReduction();
  ProcessAbilitiesContextParams(*unit, data, world.ServerWorld(), *message);
  // The answer goes to the role of the unit asked about, not to a role named by the command.
  world.ServerWorld().SendMessage(unit->Role(), message);
  return true;
}

// 12
bool ApplyAfk(const SendAfkStateCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  if (unit == nullptr) return false;
  // The state is kept per role, not per unit, so commands naming different units of one role
  // overwrite the same record.
  world.ClientDB().SetAfkState(unit->Role(), data.AfkState());
  return true;
}

// 13, 14
bool ApplyUpgrade(const TryUpgradeAbilityCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Caster());
  if (unit == nullptr || unit->TrustedAbilitySet() == nullptr) return false;
  // A valid slot id upgrades just that slot; an invalid one leaves the choice to AutoUpgrade.
  if (data.SlotTypeId().IsValid()) return unit->TrustedAbilitySet()->TryUpgradeAbilitySlot(data.SlotType(), data.SlotTypeId());
  return unit->TrustedAbilitySet()->AutoUpgrade();
}

bool ApplyReload(const ReloadAbilitySlotClipCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Caster());
  if (unit == nullptr || unit->TrustedAbilitySet() == nullptr) return false;
  return unit->TrustedAbilitySet()->StartReloadSlotClip(data.SlotType(), data.SlotTypeId(), false);
}

// 15
bool ApplyRespawn(const RespawnCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  // Only a dead unit can be respawned; for a living one the command does nothing.
  if (unit == nullptr || unit->IsAlive()) return false;
  // Nothing is revived here: the spawner's revive time is set to the end of the current tick. A
  // unit without a spawner is left as it is, though the answer is still true.
  if (unit->Spawner() != nullptr) unit->Spawner()->UpdateReviveTime(unit, world.ServerWorld().TickEnd());
  return true;
}

// 101, 102
bool ApplyChangeWeapon(const TryChangeWeaponCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  // Only the target is read from the command; the unit itself decides which slot becomes active.
  return unit != nullptr && unit->TryChangeActiveSlot();
}

bool ApplyWpReached(const SendWpReachedCommandData& data, ITrustedWorldController& world) {
  IUnitImpl* unit = FindUnit(world, data.Target());
  if (unit == nullptr) return false;
  // The handler changes no state itself; whatever follows from the reached point is up to the
  // event's listeners.
  world.ServerWorld().EventManager().Rise(Events::WpReachedEvent::Construct(unit->Id(), data.WpIndex()));
  return true;
}

// A command whose class does not match its type gives a null cast and is ignored, so handlers can
// rely on the class they receive. The handler's type is a template parameter so that plain
// functions and the capturing lambda of the cheat case both fit.
template <class T, class F>
void Dispatch(CommandData* command, ITrustedWorldController& world, F handler) {
  if (auto* typed = dynamic_cast<T*>(command)) handler(*typed, world);
}

}  // namespace

std::unique_ptr<FactoryMap> FactoryMap::CreateFactoryMap() { return std::make_unique<FactoryMap>(BuildUnitImpl); }

FactoryMap::FactoryMap(UnitImplBuilder unitBuilder)
    : mUnitBuilder(std::move(unitBuilder)), mAlgoFactory(std::make_unique<AlgoFactory>(StaticDataFactory::Instance())) {
  // An empty builder falls back to the standard one, so CreateUnitImpl can call the builder
  // without testing it.
  if (!mUnitBuilder) mUnitBuilder = BuildUnitImpl;
  // Registered in the constructor, so that the additional selectors are known before this map
  // creates its first unit or applies its first command.
  Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
  // Holders and impacts are rows of the factory this map builds with.
  RegisterImpactKinds();
}

std::unique_ptr<Common::IMovement> FactoryMap::CreateMovement(const Common::IMapData& mapData) const {
  return Common::MovementUtilsYAL::CreateMovement(mapData);
}

IUnitImpl* FactoryMap::CreateUnitImpl(const UnitP2pSyncInfo& p2PSyncInfo, Common::UnitData* baseUnitData,
                                      IServerWorld& world, IUnitEventNotifier* eventNotifier, ISpawnPoint* spawner,
                                      ISpawnOwner* spawnOwner, DeltaTime lifeTime, uint8_t timeoutDeathAnim) {
  Common::UnitSyncContext* context = baseUnitData != nullptr ? baseUnitData->SyncContext() : nullptr;
  // Without a sync context the bare unit is returned and nothing is recorded. Null base data also
  // ends up here, which is why the code below may read baseUnitData without a test.
  if (context == nullptr) {
    return mUnitBuilder(p2PSyncInfo, baseUnitData, world, eventNotifier, spawner, spawnOwner, lifeTime,
                        timeoutDeathAnim, VoidWrappersFactory::Instance());
  }
  // A peer world's unit: its trusted parts recorded in its context (read-only
  // on the peers that do not own its role), the unit behind the wrapper that
  // records its destruction mark after all its parts' streams.
  const PlayerRole role = baseUnitData->Role();
  // Ownership is asked at each call of the function, not fixed when the unit is built, so a role
  // that changes hands later is seen. The world is captured by reference and must outlive whatever
  // keeps the function; the role is a local and is therefore copied.
  SyncWrappersFactoryTrusted wrappers(context, [&world, role] { return !world.IsObjectOwner(role); },
                                      PeerReplayJudge(world, role));
  IUnitImpl* unit = mUnitBuilder(p2PSyncInfo, baseUnitData, world, eventNotifier, spawner, spawnOwner, lifeTime,
                                 timeoutDeathAnim, wrappers);
  // A failed build must end here, or callers would get a wrapper around nothing and could not tell
  // by a null test.
  if (unit == nullptr) return nullptr;
  IUnitImpl* wrapper = new WrapperIUnitImpl(context, unit);
  // Areas find the unit as the world hands it out.
  if (auto* impl = dynamic_cast<UnitImpl*>(unit)) impl->SetGeometryPayload(wrapper);
  // The wrapper returned is the same pointer that geometry now carries, so a unit found through an
  // area compares equal to the one the world holds.
  return wrapper;
}

Common::UnitData* FactoryMap::CreateUnit(Common::UnitSyncContext* context, EntityId id,
                                         const Common::IUnitDataProviderStatic& unitData, IServerWorld& world) {
  // Same split as in CreateUnitImpl: no context means empty wrappers, while a context gives
  // recording ones that ask the world who owns the role.
  if (context == nullptr) return new Common::UnitData(id, unitData, world, Common::EmptyWrappersFactory::Instance());
  const PlayerRole role = unitData.Role();
  SyncWrappersFactory wrappers(context, [&world, role] { return !world.IsObjectOwner(role); });
  return new Common::UnitData(id, unitData, world, wrappers);
}

IDispatchImpl* FactoryMap::CreateDispatchImpl(Common::DispatchData* baseDispatchData, ITrajectory* trajectory,
                                              IServerWorld& world) {
  return DispatchImpl::Construct(baseDispatchData, trajectory, world);
}

Common::DispatchData* FactoryMap::CreateDispatch(EntityId id, const Common::IDispatchDataProviderStatic& dispatchData,
                                                 const Battle::IWorld& world) {
  return Common::DispatchData::Construct(id, dispatchData, world);
}

MoveToCommandData* FactoryMap::ConstructMoveToCommand(EntityId target, TimeSpan timeSpan, Geom2d::Vector delta) {
  return MoveToCommandData::Construct(target, timeSpan, delta, Geom2d::Rotation::Identity, false, false);
}

Common::UnitData* FactoryMap::Construct(EntityId id, const Common::IUnitDataProviderStatic& unitData,
                                        const Battle::IWorld& world) {
  // Unlike CreateUnit, this takes no context, so its unit data always gets the empty wrappers.
  return new Common::UnitData(id, unitData, world, Common::EmptyWrappersFactory::Instance());
}

void FactoryMap::AllowOwnUnitCheat(std::string word) {
  // Each word is kept once, so allowing it again has no effect.
  if (std::find(mOwnUnitCheats.begin(), mOwnUnitCheats.end(), word) == mOwnUnitCheats.end()) {
    mOwnUnitCheats.push_back(std::move(word));
  }
}

bool FactoryMap::CheatAllowed(const std::string& word, bool ownUnit) const {
  if (mCheatsAllowed) return true;
  // Both conditions must hold when cheats are off in general: a listed word aimed at another
  // role's unit is refused, and so is an unlisted word on one's own unit.
  return ownUnit && std::find(mOwnUnitCheats.begin(), mOwnUnitCheats.end(), word) != mOwnUnitCheats.end();
}

void FactoryMap::ApplyCmd(CommandData* commandData, ITrustedWorldController& world) {
  if (commandData == nullptr) return;
  // The type number picks the handler and the cast in Dispatch confirms it. A new command needs a
  // handler and a case here, since types without a case are ignored silently.
  switch (commandData->Type()) {
    case CommandType::Move: Dispatch<MoveToCommandData>(commandData, world, ApplyMove); break;
    case CommandType::Cast: Dispatch<TryCastAbilityCommandData>(commandData, world, ApplyCast); break;
    case CommandType::CancelAbility: Dispatch<TryCancelAbilityCommandData>(commandData, world, ApplyCancel); break;
    case CommandType::ActiveHero: Dispatch<SetActiveHeroCommandData>(commandData, world, ApplyActiveHero); break;
    case CommandType::CheatCommand: {
      // The cheat handler needs this map to ask CheatAllowed, hence the lambda. Dispatch calls it
      // before returning, so the captured pointer is not kept.
      Dispatch<CheatCommandData>(commandData, world, [this](const CheatCommandData& data, ITrustedWorldController& w) {
        return ApplyCheat(data, w, *this);
      });
      break;
    }
    case CommandType::UpdateAggroData: Dispatch<UpdateAggroDataCommandData>(commandData, world, ApplyAggro); break;
    case CommandType::PlayerMessage: Dispatch<PlayerMessageCommandData>(commandData, world, ApplyPlayerMessage); break;
    case CommandType::TrustedUnitInfo:
      Dispatch<TryGetTrustedUnitInfoCommandData>(commandData, world, ApplyUnitInfo);
      break;
    case CommandType::SendAfkState: Dispatch<SendAfkStateCommandData>(commandData, world, ApplyAfk); break;
    case CommandType::UpgradeAbility: Dispatch<TryUpgradeAbilityCommandData>(commandData, world, ApplyUpgrade); break;
    case CommandType::ReloadAbilitySlotClip:
      Dispatch<ReloadAbilitySlotClipCommandData>(commandData, world, ApplyReload);
      break;
    case CommandType::Respawn: Dispatch<RespawnCommandData>(commandData, world, ApplyRespawn); break;
    case CommandType::ChangeWeapon: Dispatch<TryChangeWeaponCommandData>(commandData, world, ApplyChangeWeapon); break;
    case CommandType::SendWpReached: Dispatch<SendWpReachedCommandData>(commandData, world, ApplyWpReached); break;
    default: break;
  }
}

}  // namespace Shared::Battle::Trusted
