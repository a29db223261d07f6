/*
 * Holds the impacts and statuses of one unit and keeps the unit's parameters in step with them. An
 * impact gets its id in TryApplyImpact, is checked against the rules in TryAddImpact, and is
 * activated and then held in mImpacts and mHeld, two lists that share one index. OnPushed notes as
 * a bit mask which parameters an impact pushed into, so that removal and suppression can skip the
 * others. mMasksEpoch rises when the held list or a held mask changes, which tells a running walk
 * that its index or mask may be stale. Where a wrapper exists, requests go through it instead of
 * straight to this set.
 */
#include "battle/trusted/units/LogicSet.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/units/TrustedUnitMoveComponents.h"
#include "battle/trusted/units/UnitParameter.h"
#include "core/Exceptions.h"
#include "core/Numeric.h"
#include "core/pools/Lists.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using namespace Common;

namespace {
// The held lists are short and most removals take the last entry or the
// one before it: those without a call to move memory.
template <class T>
void EraseAt(std::vector<T>& list, size_t at) {
  // Needs at below count, because the short ways drop the last entry without checking which one
  // was meant. The order of the rest is kept. With 3 entries, at 1 copies the last one down and
  // pops, at 2 only pops, and at 0 goes on to erase.
  const size_t count = list.size();
  if (at + 2 == count) list[at] = list[at + 1];
  if (at + 2 >= count) {
    list.pop_back();
    return;
  }
  list.erase(list.begin() + std::ptrdiff_t(at));
}
}  // namespace

// Init throws for a role without an index. The set is then released here, as the caller never
// receives a pointer to do it with.
LogicSet* LogicSet::Construct(IUnitImpl* owner, IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory) {
  LogicSet* set = ObjectPool<LogicSet>::Allocate();
  try {
    set->Init(owner, world, wrappersFactory);
  } catch (...) {
    set->Release();
    throw;
  }
  return set;
}

// Gives the peers separate id series without any exchange between them: each starts at its role's
// index and steps by the number of players. With 3 players, index 1 hands out 1, 4, 7 and index 2
// hands out 2, 5, 8.
void LogicSet::Init(IUnitImpl* owner, IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory) {
  SetOwner(owner);
  mWorld = world;
  const BattleTopology* topology = world != nullptr ? world->Topology() : nullptr;
  const PlayerRole role = world != nullptr ? world->WorldRole() : PlayerRole::InvalidRole;
  const int32_t index = topology != nullptr ? topology->GetRoleIndex(role) : -1;
  // A missing world or topology leaves the index at -1 and ends here too, which is why the lines
  // below use both without a check.
  if (index < 0) throw InvalidOperationException("Invalid trusted logic role " + role.ToString());
  // Impacts and statuses count separately, so the same number can stand for one of each.
  mIdForNextLogicImpact = index;
  mIdForNextStatus = index;
  // At least 1, so that the ids still advance when the topology reports no players.
  mIdStep = std::max(1, topology->GetPlayersCount());
  mRules.SetReference(&world->ImmutableRules());
  // A factory that wraps nothing hands the set back: no wrapper then, so
  // that the set's own calls stay direct.
  mSelfWrapperImpact = wrappersFactory.TryWrap(static_cast<ILogicImpactSet*>(this));
  if (mSelfWrapperImpact == static_cast<ILogicImpactSet*>(this)) mSelfWrapperImpact = nullptr;
  mSelfWrapperStatus = wrappersFactory.TryWrap(static_cast<IStatusSet*>(this));
  if (mSelfWrapperStatus == static_cast<IStatusSet*>(this)) mSelfWrapperStatus = nullptr;
}

ID<LogicImpact> LogicSet::GenNewImpactId() {
  const int32_t id = mIdForNextLogicImpact;
  // The sum wraps at the end of the int32 range, where a plain signed addition would be undefined
  // behaviour.
  mIdForNextLogicImpact = Numeric::WrapAdd(mIdForNextLogicImpact, mIdStep);
  return ID<LogicImpact>(id);
}

StatusId LogicSet::GenNewStatusId() {
  const int32_t id = mIdForNextStatus;
  mIdForNextStatus = Numeric::WrapAdd(mIdForNextStatus, mIdStep);
  return StatusId(id);
}

PlayerRole LogicSet::OwnerRole() const { return mOwner != nullptr ? mOwner->Role() : PlayerRole::InvalidRole; }

// Names the types that TryApplyImpact sends through the wrapper and checks for permission. A type
// that is not listed falls to the default and is added to this set directly.
bool LogicSet::IsReplicatedType(ImpactType type) {
  switch (type) {
    case ImpactType::Jump:
    case ImpactType::Knockback:
    case ImpactType::Knockup:
    case ImpactType::Stasis:
    case ImpactType::Root:
    case ImpactType::Stun:
    case ImpactType::Silence:
    case ImpactType::Disarm:
    case ImpactType::Polymorph:
    case ImpactType::CatchLethalDamage:
    case ImpactType::DamageAmplify:
    case ImpactType::DamageReduce:
    case ImpactType::HealAmplify:
    case ImpactType::HealReduce:
    case ImpactType::RpgParameterModifier:
    case ImpactType::Hide:
    case ImpactType::Uncontrollable:
    case ImpactType::Invisibility:
    case ImpactType::Invulnerability:
    case ImpactType::Untargetable:
    case ImpactType::Unaffectable:
    case ImpactType::Shield:
    case ImpactType::CustomAnimState:
    case ImpactType::AbilityCast:
    case ImpactType::Death:
    case ImpactType::InitRestrictions:
    case ImpactType::SpawnProtection:
    // Moved, blinked, forced to behave or kept immune by another peer's
    // status: the owner holds them for every peer.
    case ImpactType::DashPushPull:
    case ImpactType::TeleportBlink:
    case ImpactType::Charm:
    case ImpactType::Fear:
    case ImpactType::Taunt:
    case ImpactType::Panic:
    case ImpactType::ImpactImmunity:
    case ImpactType::StatusImmunity:
    // Pushed or pulled by another peer's force field, or driven by a
    // scenario's strategy: the owner holds these too.
    case ImpactType::SingularityWind:
    case ImpactType::CustomStrategy:
      return true;
    default:
      return false;
  }
}

// --- impacts -------------------------------------------------------------------------------

ImpactType LogicSet::MoveImpactType(UnitMoveType moveType) {
  // Maps a move to the impact type that may ask for it. A move without a case gives MAX, which is
  // none of the types listed here.
  switch (moveType) {
    case UnitMoveType::DashPushPull:
      return ImpactType::DashPushPull;
    case UnitMoveType::TeleportBlink:
      return ImpactType::TeleportBlink;
    case UnitMoveType::Jump:
      return ImpactType::Jump;
    case UnitMoveType::Knockback:
      return ImpactType::Knockback;
    default:
      return ImpactType::MAX;
  }
}

// Tells whether a held impact may ask for this kind of move: a held Knockback may ask for a
// knockback but not for a jump.
bool LogicSet::MovesFor(ImpactType held, UnitMoveType moveType) {
  // A force's push or pull moves as a dash does.
  return held == MoveImpactType(moveType) ||
         (held == ImpactType::SingularityWind && moveType == UnitMoveType::DashPushPull);
}

// Carries out a move in the name of a held impact. All checks come before ForcedMove, so a false
// answer means that the unit was not moved. The impact must still be held and active, which turns
// down a request that arrives after its end.
bool LogicSet::ForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                         UnitMoveType moveType, bool dontRotate, float seekRadius) {
  LogicImpact* held = FindImpact(impactId);
  if (held == nullptr || !held->IsActive() || !MovesFor(held->Type(), moveType) || mOwner == nullptr ||
      mWorld == nullptr) {
    return false;
  }
  const DeltaTime tick = mWorld->TickEnd() - mWorld->TickStart();
  // A duration from zero up to one whole tick is accepted. Infinite and NaN numbers are refused
  // before they can reach the unit's position, from where they would spread to later sums.
  if (duration < DeltaTime::Zero() || tick < duration || !std::isfinite(destination.x) ||
      !std::isfinite(destination.y) || !std::isfinite(seekRadius) || seekRadius > MAX_FORCE_MOVE_SEEK_RADIUS) {
    return false;
  }
  // Only a force is subject to CanForceMove; the other move types go on without asking the unit's
  // params.
  if (held->Type() == ImpactType::SingularityWind) {
    const Battle::IUnitParams* params = mOwner->UnitParams();
    if (params != nullptr && !params->CanForceMove()) return false;
  }
  const Geom2d::Vector current = mOwner->Position();
  // A force's request is its push of the tick, or the centre of its pull or
  // push, from wherever the owner has the unit: the asker's copy is a round
  // trip behind the moves before it, and would pull it past the border.
  const ForceFieldShape* field = held->Type() == ImpactType::SingularityWind ? held->AskedForceField() : nullptr;
  Geom2d::Vector to = destination;
  // The meaning of destination depends on the branch. A seek ignores it and looks around the unit,
  // an attracting or repelling field takes it as the centre, and a push takes it as an offset.
  // When no branch applies, it is the end point itself.
  if (seekRadius > 0.0f) {
    to = NearbyPassablePosition(mWorld, mOwner->Role(), current, seekRadius);
  } else if (field != nullptr && field->kind != ForceFieldShape::Kind::Push) {
    AskedMoveBound* bound = held->AskedMoves();
    // A missing bound gives speed 0 just to get through this line; the check further down then
    // refuses the move.
    to = current + CentredMove(*field, bound != nullptr ? bound->Speed() : 0.0f, destination, tick);
  } else if (field != nullptr) {
    to = current + destination;
  }
  // The passable point a finished jump or knockback seeks is bounded by the
  // radius; any other move by what its impact may do in a tick.
  if (seekRadius <= 0.0f) {
    AskedMoveBound* bound = held->AskedMoves();
    // The distance measured is that of the move worked out here, not the one in the request, so a
    // pull is judged by its step and not by how far away its centre lies.
    if (bound == nullptr || !bound->Take((to - current).Magnitude(), mWorld->TickEnd(), tick)) {
      // A missing bound is logged at every refusal, while an existing one decides through
      // FirstRefusal whether to log, which keeps repeated requests from filling the log.
      if (bound == nullptr || bound->FirstRefusal()) {
        Log::w("Move for impact {0} refused: farther than the impact moves its unit", impactId.ToString());
      }
      return false;
    }
  }
  // ForcedMove takes a displacement: going from (2, 3) to (5, 3) passes (3, 0).
  mOwner->ForcedMove(duration, to - current, moveType, dontRotate);
  return true;
}

// Works out the displacement of one tick towards or away from a centre, from the unit's present
// position. Needs mOwner and mWorld, which ForceMove has checked.
Geom2d::Vector LogicSet::CentredMove(const ForceFieldShape& field, float speed, Geom2d::Vector centre,
                                     DeltaTime tick) {
  Geom2d::Vector offset = mOwner->Position() - centre;
  const float distance = offset.Magnitude();
  const bool attractor = field.kind == ForceFieldShape::Kind::Attract;
  // The direction goes into the sign: a speed of 4 is passed as 4 for an attracting field and as
  // -4 for any other.
  const float velocity = attractor ? speed : -speed;
  // This close to the centre the offset no longer gives a usable direction. An attracted unit has
  // arrived and stays where it is.
  if (distance < 0.00001f) {
    if (attractor) return Geom2d::Vector::Zero;
    // Right at the centre, pushed a random way (x drawn first), as the
    // force does on a unit of its own peer.
    Common::IRandomShared* random = mWorld->Random();
    if (random != nullptr) {
      const float x = static_cast<float>(random->NextDouble());
      const float y = static_cast<float>(random->NextDouble());
      offset = offset + Geom2d::Vector(x, y);
    }
  }
  return ForceFieldShape::Step(offset, distance, velocity, field.border, static_cast<float>(tick.Seconds()));
}

bool LogicSet::ForceRotate(StatusId statusId, float angle) {
  // The status must still be in this set, so a request that comes in after the status has gone
  // turns nothing.
  if (mOwner == nullptr || !std::isfinite(angle) || GetStatus(statusId) == nullptr) return false;
  mOwner->Rotate(Geom2d::Rotation(angle));
  return true;
}

bool LogicSet::AskForceRotate(StatusId statusId, float angle) {
  // Asking works through the wrapper alone. Without one the answer is false and the unit is not
  // turned.
  if (mSelfWrapperImpact == nullptr) return false;
  return mSelfWrapperImpact->ForceRotate(statusId, angle);
}

bool LogicSet::AskForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                            UnitMoveType moveType, bool dontRotate, float seekRadius) {
  // As with rotation, there is no fallback to the set's own ForceMove when no wrapper exists.
  if (mSelfWrapperImpact == nullptr) return false;
  return mSelfWrapperImpact->ForceMove(impactId, duration, destination, moveType, dontRotate, seekRadius);
}

// Tells how the impact would fare without changing the held impacts. Reject and PolymorphSpecial
// end the walk at once, while ApplySuppressed is only remembered, as a later entry may still
// reject: Apply, ApplySuppressed, Reject gives Reject. An empty set gives Apply.
InteractionRule LogicSet::CanApplyImpact(LogicImpact* impact) {
  if (impact == nullptr) return InteractionRule::Reject;
  bool suppressed = false;
  const UnitRulesTable::Admission admission = mRules.BeginAdmission(*impact);
  for (const Held& present : mHeld) {
    const InteractionRule rule = mRules.CanApplyRule(admission, present.type);
    if (rule == InteractionRule::Reject || rule == InteractionRule::PolymorphSpecial) return rule;
    if (rule == InteractionRule::ApplySuppressed) suppressed = true;
  }
  return suppressed ? InteractionRule::ApplySuppressed : InteractionRule::Apply;
}

ID<LogicImpact> LogicSet::TryApplyImpact(LogicImpact* impact) {
  if (impact == nullptr) return ID<LogicImpact>::Invalid;
  // The id is taken before anything is decided, so a refused impact uses one up and leaves a gap
  // in the series.
  const ID<LogicImpact> id = GenNewImpactId();
  ILogicImpactSet* target = nullptr;
  if (IsReplicatedType(impact->Type())) {
    IUnitImpl* caster =
        mWorld != nullptr && mWorld->RestrictsModification() ? mWorld->FindUnitImpl(impact->CasterId()) : nullptr;
    ITrustedUnit* impactTarget = impact->Target();
    if (caster != nullptr && impactTarget != nullptr &&
        !mWorld->IsModificationAllowed(caster->Role(), impactTarget->UnitUntrusted()->Role())) {
      // Nothing holds the impact yet, so it has to be ended here; the caller learns of the refusal
      // from the invalid id.
      impact->Terminate();
      return ID<LogicImpact>::Invalid;
    }
    target = mSelfWrapperImpact;
  }
  // A type that is not replicated leaves target null and takes the direct way even when a wrapper
  // exists.
  const bool added = target != nullptr ? target->TryAddImpact(id, impact) : TryAddImpact(id, impact);
  return added ? id : ID<LogicImpact>::Invalid;
}

// Disposes of an impact that the set will not hold. One that has already terminated is left alone,
// so that it does not end twice.
void LogicSet::Refuse(LogicImpact* impact) {
  // Ended here, so that its pool and its owner get it back; one read from a
  // peer that never came to life here (no target id) only goes back to its
  // pool.
  if (impact->State() == LogicImpact::LogicImpactState::Collected) {
    impact->Release();
  } else if (!impact->IsTerminated()) {
    impact->Terminate();
  }
}

// Decides whether an impact comes to be held. After a false answer for a non-null impact, it has
// been refused or ended here and the caller must not go on using it.
bool LogicSet::TryAddImpact(ID<LogicImpact> impactId, LogicImpact* impact) {
  if (impact == nullptr) return false;
  // Only one read from a peer lacks its target; the kinds re-link nothing
  // else.
  if (mWorld != nullptr && impact->Target() == nullptr) impact->ConstructPostDeserialize(*mWorld);
  // Tested again because the linking above can fail to find the target; without a target the
  // impact cannot be activated.
  if (impact->Target() == nullptr) {
    Log::w("impact.Target is null! (probable ConstructPostDeserialize fail, unit destroyed)");
    Refuse(impact);
    return false;
  }
  // Read only when there is something to walk.
  const UnitRulesTable::Admission admission =
      mHeld.empty() ? UnitRulesTable::Admission{} : mRules.BeginAdmission(*impact);
  // Most admissions meet no rule that removes, suppresses or refuses: a
  // look at the rules alone (they change nothing) tells, and the walk
  // that acts on them runs only otherwise.
  for (const Held& present : mHeld) {
    switch (mRules.CanApplyRule(admission, present.type)) {
      case InteractionRule::Reject:
      case InteractionRule::ApplyAndRejectPrimary:
      case InteractionRule::ApplySuppressed:
      case InteractionRule::ApplyAndSuppressPrimary:
        // The second walk starts again from the first held entry. Nothing has been changed up to
        // here, so no step is done twice.
        return AdmitUnderRules(impactId, impact, admission);
      default:
        break;
    }
  }
  return ActivateAndHold(impactId, impact);
}

// Acts on the rules in held order. Removals happen during the walk, but suppressions are only
// collected, because they have to wait until the new impact is active and has its pushes.
bool LogicSet::AdmitUnderRules(ID<LogicImpact> impactId, LogicImpact* impact,
                               const UnitRulesTable::Admission& admission) {
  std::vector<ID<LogicImpact>> suppressors;
  std::vector<ID<LogicImpact>> toSuppress;
  // Counts the entries the walk still has to cover and shrinks with each removal, so that impacts
  // added at the end meanwhile are not taken for old ones. The second bound in the loop covers a
  // removal that took further entries with it.
  size_t count = mHeld.size();
  for (size_t i = 0; i < count && i < mHeld.size();) {
    // Copied out, since a removal shifts the entries and the reference would then show another
    // impact.
    const ID<LogicImpact> presentId = mHeld[i].id;
    switch (mRules.CanApplyRule(admission, mHeld[i].type)) {
      case InteractionRule::Reject:
        impact->Terminate();
        RemoveImpact(impactId);
        return false;
      case InteractionRule::ApplyAndRejectPrimary:
        if (RemoveImpact(presentId)) {
          --count;
          // The index stays, as the next entry has moved into this place. With entries A, B, C and
          // B removed at 1, C is now at 1.
          continue;
        }
        break;
      case InteractionRule::ApplySuppressed:
        suppressors.push_back(presentId);
        break;
      case InteractionRule::ApplyAndSuppressPrimary:
        toSuppress.push_back(presentId);
        break;
      default:
        break;
    }
    ++i;
  }
  if (!ActivateAndHold(impactId, impact)) return false;
  // Has to follow the activation: what is suppressed are the pushes made there, and DisableChanges
  // needs the overrides that ActivateAndHold enters.
  if (!suppressors.empty()) {
    SuppressInParameters(impactId, true);
    mSuppressors.Set(impactId, std::move(suppressors));
    mRules.DisableChanges(impactId);
  }
  for (ID<LogicImpact> id : toSuppress) SuppressBy(id, impactId);
  return true;
}

// Activates first and holds afterwards, so the impact is not yet found in mHeld while Activate
// runs. An impact that cannot be activated is refused and leaves no trace in the lists.
bool LogicSet::ActivateAndHold(ID<LogicImpact> impactId, LogicImpact* impact) {
  if (!impact->CanActivate()) {
    Refuse(impact);
    return false;
  }
  // Must be in place before Activate, because OnPushed notes the pushes of the running activation
  // in this entry.
  mActivating.emplace_back(impactId, 0);
  impact->Activate(impactId);
  uint64_t pushed = 0;
  if (!mActivating.empty() && mActivating.back().first == impactId) {
    // Activations nest, so the own entry is normally the last one.
    pushed = mActivating.back().second;
    mActivating.pop_back();
  } else {
    // Reached when another entry lies on top or the list was emptied meanwhile. The search runs
    // from the newest entry; if it finds none, the mask stays 0.
    for (size_t i = mActivating.size(); i > 0; --i) {
      if (mActivating[i - 1].first != impactId) continue;
      pushed = mActivating[i - 1].second;
      mActivating.erase(mActivating.begin() + std::ptrdiff_t(i - 1));
      break;
    }
  }
  // Most kinds override no rules: no call into the table for them.
  const std::span<const int32_t> overrides = impact->RulesOverrides();
  if (!overrides.empty()) mRules.Change(impactId, impact->Type(), overrides);
  // Both lists grow together, as IndexOf searches mHeld and its result is used on mImpacts as
  // well.
  mImpacts.push_back(impact);
  mHeld.push_back(Held{impactId, impact->Type(), pushed});
  ++mMasksEpoch;
  return true;
}

// A parameter's place in mUnitParameters is also its bit in the masks, so the order must not
// change once impacts have pushed.
void LogicSet::AddUnitParamsFromProvider(ITrustedUnitParamsProvider& handler) {
  const size_t first = mUnitParameters.size();
  handler.FillParameters(mUnitParameters);
  // Parameters from MASKED_PARAMETERS on get no bit; the walks visit them one by one.
  for (size_t i = first; i < mUnitParameters.size() && i < MASKED_PARAMETERS; ++i) {
    // A parameter that does not take the watcher will not report its pushes. Its bit in mUnwatched
    // makes the walks visit it for any impact.
    if (!mUnitParameters[i]->Watch(&mWatcher, uint32_t(i))) mUnwatched |= uint64_t(1) << i;
  }
}

// Notes that an impact pushed into the parameter at this index. Running activations are searched
// first, since an impact gets its place in mHeld only after Activate.
void LogicSet::OnPushed(ID<LogicImpact> impactId, uint32_t index) {
  if (index >= MASKED_PARAMETERS) return;
  // The 1 has to be 64 bits wide: index 40 would be out of range for a shift of a plain int.
  const uint64_t bit = uint64_t(1) << index;
  for (size_t i = mActivating.size(); i > 0; --i) {
    if (mActivating[i - 1].first == impactId) {
      mActivating[i - 1].second |= bit;
      return;
    }
  }
  // Pushes under an id the set does not hold are never its to take back.
  for (size_t i = mHeld.size(); i > 0; --i) {
    Held& held = mHeld[i - 1];
    if (held.id == impactId) {
      // Only a new bit raises the epoch, so repeated pushes into the same parameter do not make a
      // running walk look up the mask again.
      if ((held.pushed & bit) == 0) ++mMasksEpoch;
      held.pushed |= bit;
      return;
    }
  }
}

// An id that is not held gives 0, the same as an impact without recorded pushes.
uint64_t LogicSet::PushedMask(ID<LogicImpact> impactId) const {
  const int32_t index = IndexOf(impactId);
  return index >= 0 ? mHeld[size_t(index)].pushed : 0;
}

// The suppressed flag matters only when remove is false.
void LogicSet::Visit(ID<LogicImpact> impactId, size_t i, bool remove, bool suppressed) {
  if (remove) {
    mUnitParameters[i]->Remove(impactId);
  } else {
    mUnitParameters[i]->Suppress(impactId, suppressed);
  }
}

void LogicSet::ForEachTouched(ID<LogicImpact> impactId, uint64_t mask, bool remove, bool suppressed) {
  // Read before the first visit, as a visit can set off changes to the held list and its masks.
  const uint32_t epoch = mMasksEpoch;
  // Most impacts push into one parameter and every parameter reports its
  // pushes: the walk is that one visit unless it changed the masks.
  if (mUnwatched == 0 && mUnitParameters.size() <= MASKED_PARAMETERS && mask != 0 && (mask & (mask - 1)) == 0) {
    // A mask with one bit becomes 0 when ANDed with itself less 1: 8 & 7 is 0, but 12 & 11 is 8.
    // For the mask 8 the number of trailing zeros, 3, is the parameter's index.
    const size_t i = size_t(std::countr_zero(mask));
    if (i >= mUnitParameters.size()) return;
    Visit(impactId, i, remove, suppressed);
    // The old epoch is passed on deliberately; the mismatch makes the walk fetch the new mask
    // before its first step.
    if (epoch != mMasksEpoch) ForEachTouchedFrom(impactId, i + 1, epoch, mask, remove, suppressed);
    return;
  }
  ForEachTouchedFrom(impactId, 0, epoch, mask, remove, suppressed);
}

// Visits the parameters from i upward, first those with a bit and then the rest. The epoch passed
// in must be the one under which the mask was read.
void LogicSet::ForEachTouchedFrom(ID<LogicImpact> impactId, size_t i, uint32_t epoch, uint64_t mask, bool remove,
                                  bool suppressed) {
  while (i < MASKED_PARAMETERS) {
    // What the calls so far set off may have changed the masks.
    if (epoch != mMasksEpoch) {
      epoch = mMasksEpoch;
      // If the impact is no longer held, the mask becomes 0 and only parameters without a report
      // of their own are still visited.
      mask = PushedMask(impactId);
    }
    // The next parameter at or after i the impact pushed into.
    const uint64_t live = (mask | mUnwatched) >> i;
    if (live == 0) {
      // No bit is left, so the walk jumps to the parameters beyond the masks, which the last loop
      // takes in turn.
      i = MASKED_PARAMETERS;
      break;
    }
    // Skips the gap to the next set bit. With mask 36 (bits 2 and 5) and i at 3, the shifted value
    // is 4, which has 2 trailing zeros, so i becomes 5.
    i += size_t(std::countr_zero(live));
    if (i >= mUnitParameters.size()) return;
    Visit(impactId, i++, remove, suppressed);
  }
  for (; i < mUnitParameters.size(); ++i) Visit(impactId, i, remove, suppressed);
}

// Serves both to suppress and to lift a suppression. The impact is not activated again when it is
// lifted.
void LogicSet::SuppressInParameters(ID<LogicImpact> impactId, bool suppressed) {
  ForEachTouched(impactId, false, suppressed);
}

// Adds one more suppressor to an impact that may already have others; FinishRemoval lifts the
// suppression when the last of them has gone.
void LogicSet::SuppressBy(ID<LogicImpact> impactId, ID<LogicImpact> suppressor) {
  SuppressInParameters(impactId, true);
  mRules.DisableChanges(impactId);
  mSuppressors[impactId].push_back(suppressor);
}

bool LogicSet::IsSuppressed(ID<LogicImpact> impactId) const {
  const std::vector<ID<LogicImpact>>* list = mSuppressors.TryGet(impactId);
  return list != nullptr && !list->empty();
}

// The index is good for both mHeld and mImpacts, but only until mMasksEpoch changes.
int32_t LogicSet::IndexOf(ID<LogicImpact> impactId) const {
  if (!impactId.IsValid()) return -1;
  for (size_t i = 0; i < mHeld.size(); ++i) {
    if (mHeld[i].id == impactId) return static_cast<int32_t>(i);
  }
  return -1;
}

// Searches from the newest impact back, so among several active ones of a type the latest wins.
// Null when there is none.
LogicImpact* LogicSet::LastImpactOfType(ImpactType type) const {
  for (size_t i = mImpacts.size(); i > 0; --i) {
    LogicImpact* impact = mImpacts[i - 1];
    if (impact->IsActive() && impact->Type() == type) return impact;
  }
  return nullptr;
}

// Takes the way through the wrapper if there is one, while TryRemoveImpact acts on this set alone.
bool LogicSet::RemoveImpact(ID<LogicImpact> impactId) {
  return mSelfWrapperImpact != nullptr ? mSelfWrapperImpact->TryRemoveImpact(impactId) : TryRemoveImpact(impactId);
}

// First takes the impact out of the parameters and then out of the lists. The order matters,
// because the walk looks up the mask in mHeld again if it changes on the way.
bool LogicSet::TryRemoveImpact(ID<LogicImpact> impactId) {
  const int32_t index = IndexOf(impactId);
  if (index < 0) return false;
  // Read before the walk, so that FinishRemoval can tell whether the index found above still
  // holds.
  const uint32_t epoch = mMasksEpoch;
  ForEachTouched(impactId, mHeld[size_t(index)].pushed, true, false);
  return FinishRemoval(impactId, index, epoch);
}

// Does the work of TryRemoveImpact with a short way for an impact whose single push went into this
// shield list. The caller's index is compared with the parameter list, and when anything does not
// fit, the general walk runs instead.
bool LogicSet::RemoveShieldImpact(ID<LogicImpact> impactId, ShieldList& shields, uint32_t index) {
  if (mSelfWrapperImpact != nullptr) return mSelfWrapperImpact->TryRemoveImpact(impactId);
  const int32_t at = IndexOf(impactId);
  if (at < 0) return false;
  const uint32_t epoch = mMasksEpoch;
  const uint64_t mask = mHeld[size_t(at)].pushed;
  // The one visit ForEachTouched would make, without the virtual call.
  if (mUnwatched == 0 && mUnitParameters.size() <= MASKED_PARAMETERS && index < mUnitParameters.size() &&
      mask == uint64_t(1) << index && mUnitParameters[index] == &shields) {
    shields.Remove(impactId);
    if (epoch != mMasksEpoch) ForEachTouchedFrom(impactId, index + 1, epoch, mask, true, false);
  } else {
    ForEachTouched(impactId, mask, true, false);
  }
  return FinishRemoval(impactId, at, epoch);
}

// The second half of a removal, run once the parameters have let the impact go: it leaves the
// lists, ends, and frees the impacts that it alone still suppressed.
bool LogicSet::FinishRemoval(ID<LogicImpact> impactId, int32_t index, uint32_t epoch) {
  // What the removals set off may have moved it; the held list changes
  // only with the epoch.
  const int32_t at = epoch == mMasksEpoch ? index : IndexOf(impactId);
  // Something set off by the walk has already removed the impact, which counts as success.
  if (at < 0) return true;
  LogicImpact* impact = mImpacts[size_t(at)];
  if (mRules.OverridesCount() != 0) mRules.RemoveChanges(impactId);
  // Out of the list before it ends, so that what its end sets off no
  // longer finds it.
  EraseAt(mImpacts, size_t(at));
  EraseAt(mHeld, size_t(at));
  ++mMasksEpoch;
  impact->Terminate();
  if (mSuppressors.Empty()) return true;
  mSuppressors.Remove(impactId);
  // Collected first, because freeing takes entries out of mSuppressors and the loop below is still
  // walking it.
  std::vector<ID<LogicImpact>> freed;
  for (auto& [suppressed, list] : mSuppressors) {
    const size_t before = list.size();
    list.erase(std::remove(list.begin(), list.end(), impactId), list.end());
    // Freed only when this removal emptied the list. An impact suppressed by 5 and 8 stays
    // suppressed when 5 goes and is freed when 8 goes.
    if (list.size() != before && list.empty()) freed.push_back(suppressed);
  }
  for (ID<LogicImpact> id : freed) {
    // Taken out before the parameters hear of it, so that IsSuppressed already answers false if
    // they ask.
    mSuppressors.Remove(id);
    SuppressInParameters(id, false);
    mRules.EnableChanges(id);
  }
  return true;
}

void LogicSet::RemoveAllImpacts() {
  // Every parameter, as each impact is already out of the list.
  std::vector<LogicImpact*> impacts;
  // The lists are emptied before the first impact ends. What an end sets off then finds none of
  // these impacts, and an impact added meanwhile goes into the new list, not the one being walked.
  impacts.swap(mImpacts);
  mHeld.clear();
  ++mMasksEpoch;
  mSuppressors.Clear();
  for (LogicImpact* impact : impacts) {
    for (size_t i = 0; i < mUnitParameters.size(); ++i) mUnitParameters[i]->Remove(impact->Id());
    impact->Terminate();
  }
  mRequested.TerminateAll();
}

// --- statuses ------------------------------------------------------------------------------

StatusId LogicSet::AddStatus(IStatusControl* status) {
  if (status == nullptr) return StatusId::Invalid;
  // Checked before an id is drawn, so a refused status leaves no gap in the series. The status
  // itself is not touched.
  if (mWorld != nullptr && !mWorld->IsModificationAllowed(status->AffectorRole(), OwnerRole())) {
    return StatusId::Invalid;
  }
  const StatusId id = GenNewStatusId();
  // A status whose life is already complete is added to this set alone, even when a wrapper
  // exists.
  if (status->IsLifeComplete() || mSelfWrapperStatus == nullptr) {
    AddStatus(id, status);
  } else {
    mSelfWrapperStatus->AddStatus(id, status);
  }
  return id;
}

void LogicSet::RemoveStatus(StatusId id, PlayerRole affector) {
  // A role without permission gets no answer back; the status just stays.
  if (mWorld != nullptr && !mWorld->IsModificationAllowed(affector, OwnerRole())) return;
  if (mSelfWrapperStatus != nullptr) {
    mSelfWrapperStatus->RemoveStatus(id);
  } else {
    RemoveStatus(id);
  }
}

bool LogicSet::PassesFilter(const IStatusControl& status, const StatusCheckParamsData& params,
                            EntityId casterId) const {
  // A valid caster id takes the place of the test by State: the status must come from that caster,
  // whether friend or enemy.
  if (casterId.IsValid()) {
    if (status.AffectorId() != casterId) return false;
  } else if (params.State == StatusState::Negative) {
    if (!BattleTopology::IsEnemy(status.AffectorRole(), OwnerRole())) return false;
  } else if (params.State == StatusState::Positive) {
    if (!BattleTopology::IsAlly(status.AffectorRole(), OwnerRole())) return false;
  }
  const bool anyStatus = !params.HasNames() && !params.HasTags();
  // Names and tags are alternatives, so one match is enough. A filter with neither takes any
  // status that passed the test above.
  return anyStatus || params.HasName(status.NameId()) || status.HasTags(params.Tags);
}

bool LogicSet::HasStatus(const StatusCheckParamsData& statusParams, EntityId casterId) const {
  for (const auto& [id, status] : mStatuses) {
    if (status != nullptr && PassesFilter(*status, statusParams, casterId)) return true;
  }
  return false;
}

IStatusControl* LogicSet::GetSharedStatus(int32_t sharedStatusId, EntityId casterId) const {
  // A negative id asks for nothing, so a status that itself carries a negative id is not found by
  // it.
  if (sharedStatusId < 0) return nullptr;
  for (const auto& [id, status] : mStatuses) {
    if (status == nullptr || status->SharedStatusId() != sharedStatusId) continue;
    if (casterId.IsValid() && status->AffectorId() != casterId) continue;
    return status;
  }
  return nullptr;
}

IStatusControl* LogicSet::GetStatus(AlgorithmID algorithmId, EntityId casterId) const {
  for (const auto& [id, status] : mStatuses) {
    if (status == nullptr || !(status->AlgorithmId() == algorithmId)) continue;
    if (casterId.IsValid() && status->AffectorId() != casterId) continue;
    return status;
  }
  return nullptr;
}

IStatusControl* LogicSet::GetStatus(uint16_t statusNameId) const {
  // Name id 0 gets no match, even if a status carries it.
  if (statusNameId == 0) return nullptr;
  for (const auto& [id, status] : mStatuses) {
    if (status != nullptr && status->NameId() == statusNameId) return status;
  }
  return nullptr;
}

IStatusControl* LogicSet::GetStatus(StatusId statusId) const {
  for (const auto& [id, status] : mStatuses) {
    if (status != nullptr && status->GetStatusId() == statusId) return status;
  }
  return nullptr;
}

// The holder exists only once an immunity has been set; until then every status may be applied.
bool LogicSet::CanApplyStatus(PlayerRole casterRole, const BaseStatusSData& statusData) {
  return mStatusImmunityHolder == nullptr || mStatusImmunityHolder->CanApplyStatus(casterRole, statusData);
}

// Tests the source as PassesFilter does, but then weighs undispellable statuses by how the filter
// names them.
bool LogicSet::CanBeDispelled(const IStatusControl& status, const StatusCheckParamsData& params,
                              EntityId fromCasterId) const {
  if (fromCasterId.IsValid()) {
    if (status.AffectorId() != fromCasterId) return false;
  } else if (params.State == StatusState::Negative) {
    if (!BattleTopology::IsEnemy(status.AffectorRole(), OwnerRole())) return false;
  } else if (params.State == StatusState::Positive) {
    if (!BattleTopology::IsAlly(status.AffectorRole(), OwnerRole())) return false;
  }
  // The order is the rule here: a status called by its name can be dispelled even if it is
  // undispellable, while a match by tag or an open filter does not reach it.
  if (params.HasName(status.NameId())) return true;
  if (status.IsUndispellable()) return false;
  return status.HasTags(params.Tags) || (!params.HasNames() && !params.HasTags());
}

// Gathers the matches before anything is done to them, as acting on a status can change mStatuses
// during a walk. Returns null when nothing matches; otherwise the list comes from the pool and the
// caller must give it back with Free.
Shared::List<IStatusControl*>* LogicSet::CollectDispellable(const StatusCheckParamsData& params,
                                                           EntityId fromCasterId, StatusId callerStatusId) {
  Shared::List<IStatusControl*>* list = nullptr;
  for (const auto& [id, status] : mStatuses) {
    // The status that asks is left out, so it cannot dispel itself.
    if (status == nullptr || status->GetStatusId() == callerStatusId) continue;
    if (!CanBeDispelled(*status, params, fromCasterId)) continue;
    if (list == nullptr) list = Shared::Lists<IStatusControl*>::Allocate();
    list->push_back(status);
  }
  return list;
}

void LogicSet::CancelStatus(const StatusCheckParamsData& statusParams, EntityId dispellFromCasterId,
                            StatusId callerStatusId, const std::string& signalName) {
  Shared::List<IStatusControl*>* list = CollectDispellable(statusParams, dispellFromCasterId, callerStatusId);
  if (list == nullptr) return;
  if (!signalName.empty()) {
    // The signal goes to all the statuses before the first one is cancelled, so each gets it ahead
    // of the cancelling below.
    for (IStatusControl* status : *list) status->TryInvokeCustomSlot(signalName);
  }
  for (IStatusControl* status : *list) status->Cancel();
  Shared::Lists<IStatusControl*>::Free(list);
}

void LogicSet::DecreaseStatusStacks(const StatusCheckParamsData& statusParams, EntityId dispellFromCasterId,
                                    StatusId callerStatusId, int32_t count) {
  // A count of zero or less is reported and changes no stack.
  if (count < 1) {
    Log::e("Wrong decrease stack count: {0}", count);
    return;
  }
  Shared::List<IStatusControl*>* list = CollectDispellable(statusParams, dispellFromCasterId, callerStatusId);
  if (list == nullptr) return;
  for (IStatusControl* status : *list) status->DecreaseStackCount(count);
  Shared::Lists<IStatusControl*>::Free(list);
}

void LogicSet::CancelAllStatuses(bool excludeAlwaysAlive) {
  if (mStatuses.Empty()) return;
  // Cancelled statuses take themselves out of the dictionary.
  Shared::List<IStatusControl*>* list = Shared::Lists<IStatusControl*>::Allocate();
  for (const auto& [id, status] : mStatuses) {
    // Always-alive statuses are spared only when the caller asks for it.
    if (status == nullptr || (excludeAlwaysAlive && status->IsAlwaysAlive())) continue;
    list->push_back(status);
  }
  for (IStatusControl* status : *list) status->Cancel();
  Shared::Lists<IStatusControl*>::Free(list);
}

void LogicSet::Revive() {
  if (mStatuses.Empty()) return;
  // Restarts from a copy, so effects that add or remove statuses do not disturb the walk over
  // mStatuses.
  Shared::List<IStatusControl*>* list = Shared::Lists<IStatusControl*>::Allocate();
  for (const auto& [id, status] : mStatuses) {
    if (status != nullptr) list->push_back(status);
  }
  for (IStatusControl* status : *list) status->RestartStatusEffects();
  Shared::Lists<IStatusControl*>::Free(list);
}

void LogicSet::SetStatusImmunity(ID<LogicImpact> id, const StatusCheckParamsData* immunityParams,
                                 int32_t blockCount) {
  // Created at the first immunity and kept for later ones until DeInit releases it.
  if (mStatusImmunityHolder == nullptr) mStatusImmunityHolder = StatusImmunityHolder::Construct(this, mOwner, mWorld);
  mStatusImmunityHolder->SetStatusImmunity(id, immunityParams, blockCount);
}

// Brings the set back to the state before Init. Held impacts are only forgotten here and not
// terminated; ending them is the work of RemoveAllImpacts.
void LogicSet::DeInit() {
  Common::BaseComponent<IUnitImpl>::DeInit();
  mStatuses.Clear();
  mImpacts.clear();
  mHeld.clear();
  // Raised and not reset, so that an epoch read earlier does not match by chance.
  ++mMasksEpoch;
  mActivating.clear();
  mUnwatched = 0;
  mSuppressors.Clear();
  mUnitParameters.clear();
  // None is left once the unit went; one still asked goes back all the same.
  mRequested.TerminateAll();
  mRules.Clear();
  mRules.SetReference(nullptr);
  mWorld = nullptr;
  mIdForNextLogicImpact = 0;
  mIdForNextStatus = 0;
  mIdStep = 1;
  if (mStatusImmunityHolder != nullptr) {
    mStatusImmunityHolder->Release();
    mStatusImmunityHolder = nullptr;
  }
  // A peer world's recording wrappers are the set's own.
  if (mSelfWrapperStatus != nullptr) {
    // Destroy has to come before the delete, while the wrapper still exists.
    mSelfWrapperStatus->Destroy();
    delete mSelfWrapperStatus;
  }
  mSelfWrapperStatus = nullptr;
  delete mSelfWrapperImpact;
  mSelfWrapperImpact = nullptr;
}

}  // namespace Shared::Battle::Trusted
