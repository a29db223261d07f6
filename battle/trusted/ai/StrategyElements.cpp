/*
 * Runs one bot's decisions for a tick: composites tick their children in order, services refresh
 * the blackboard, and the remaining elements pick a target, turn or walk. Each element runs its
 * own services before its own work, so it reads values updated in the same tick. The elements are
 * tied together through the blackboard: the target finder sets attackTargetIndex and isInFight,
 * following or waypoint services turn targets into a destination, and the mover turns the
 * destination into a move command. A result of 1 means success and 0 failure, which decides
 * whether a selector or sequence goes on.
 */
#include "battle/trusted/ai/StrategyElements.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Numeric.h"

namespace Shared::Battle::Trusted::Ai {

namespace {

// Unit indices on the blackboard may be -1 for none, so they are checked here before they index
// the world or the state.
bool InSnapshot(int32_t index, const World& world) { return index >= 0 && index < world.GetUnitsCount(); }

}  // namespace

// Children after the first success are not ticked, so their services do not run in that tick
// either.
int32_t StrategyElementSelector::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue,
                                      int32_t selfIndex, World& world, StateWorld& state, int32_t dt) {
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  for (auto& element : elements) {
    if (element->Tick(blackboard, commandQueue, selfIndex, world, state, dt) != 0) return 1;
  }
  return 0;
}

// Children before the failing one have already run, and the commands and blackboard values they
// wrote stay.
int32_t StrategyElementSequence::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue,
                                      int32_t selfIndex, World& world, StateWorld& state, int32_t dt) {
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  for (auto& element : elements) {
    if (element->Tick(blackboard, commandQueue, selfIndex, world, state, dt) == 0) return 0;
  }
  return 1;
}

int32_t StrategyElementTrue::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex,
                                  World& world, StateWorld& state, int32_t dt) {
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  return 1;
}

int32_t StrategyElementAimToTarget::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue,
                                         int32_t selfIndex, World& world, StateWorld& state, int32_t dt) {
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  // Having no target counts as success, so a sequence holding this element carries on.
  if (!InSnapshot(blackboard.attackTargetIndex, world)) return 1;
  const StateUnit self = state.GetUnit(selfIndex);
  const Vector v = state.GetUnit(blackboard.attackTargetIndex).Position() - self.Position();
  // Two units on the same spot give no direction to normalize.
  if (v.NearZero()) return 1;
  const Rotation r(v.Normalized());
  // The command has zero movement and is pushed only when the facing would change, so an aimed bot
  // adds nothing to the queue.
  if (!(r - self.Direction()).IsNearZero()) commandQueue.PushCommandMove(Vector::Zero, r, dt, false, false);
  return 1;
}

// The route can be kept while rIndex points past the start in slot 0 and the last point still
// matches the wanted destination within EPS.
bool StrategyElementMoveToDestination::CheckOnRoute(Vector, Vector destination) const {
  if (route.Count() <= 1) return false;
  if (rIndex < 1 || rIndex > route.Count() - 1) return false;
  return Vector::NearEquals(destination, route[route.Count() - 1], AiConsts::EPS);
}

// Gives 1 when a move was queued or the unit cannot move at all, and 0 on arrival or when there is
// no usable direction. A selector therefore passes on to its next child once the bot has arrived.
int32_t StrategyElementMoveToDestination::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue,
                                               int32_t selfIndex, World& world, StateWorld& state, int32_t dt) {
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  const StateUnit self = state.GetUnit(selfIndex);
  if (self.IsNoMove()) return 1;
  const Vector pos = self.Position();
  // The route is rebuilt when the destination has shifted or 1000 ms have passed, which also
  // restarts the straight line from the present position.
  if (!(CheckOnRoute(pos, blackboard.destination) && state.time < nextPathCalcTime)) {
    route.Clear();
    route.Add(pos);
    route.Add(blackboard.destination);
    rIndex = 1;
    nextPathCalcTime = int32_t(int64_t(state.time) + RECALC_PATH_DELAY_MS);
  }
  point = route[rIndex];
  const bool constraint = unitMovementType == UnitMovementType::Constraint;
  // A constrained unit moves only along x, so the height difference must not keep it from reaching
  // the point.
  if (constraint) point.y = pos.y;
  while (Vector::NearEquals(pos, point, AiConsts::EPS)) {
    if (rIndex + 1 == route.Count()) return 0;
    ++rIndex;
    point = route[rIndex];
  }
  const float speed = self.Speed();
  Vector delta = point - pos;
  // Against a surface the step follows one of the two perpendiculars of its normal, chosen by the
  // side on which the wanted direction lies. This replaces delta, so the length below is the
  // normal's and no longer the distance to the point.
  if (!constraint && self.IsRaycastHit()) {
    const Vector n = self.RaycastNormal();
    delta = Vector::AreClockwise(delta, n) ? Vector(-n.y, n.x) : Vector(n.y, -n.x);
  }
  // Vector::Magnitude's arithmetic, inline: the call would put the step
  // through memory.
  const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
  // Positions or normals that are not finite (or a zero normal) give no
  // direction to walk in.
  if (!(length > 0.0f) || !std::isfinite(length)) return 0;
  const Vector dir = delta / length;
  int32_t duration = dt;
  // With speed 0.5 and dt 100 a step covers 50. A point 200 away gets a step of 50 over the full
  // 100, while one 30 away gets the whole 30 with duration 60. A zero speed takes the first
  // branch, so the division by speed below is not reached with it.
  if (speed * float(dt) < length) {
    delta = dir * speed * float(dt);
  } else {
    duration = Numeric::TruncToInt32(std::ceil(length / speed));
  }
  if (constraint) {
    // A direction within about 8 degrees of the ordinate, or a sideways step shorter than EPS,
    // leaves nothing worth walking along x, so the element reports failure.
    if (Vector::Dot(dir, Vector::Ordinate) > 0.99f) return 0;
    if (delta.x * delta.x < AiConsts::EPS2) return 0;
    delta = Vector(delta.x, 0.0f);
  }
  // Facing follows the sign of the horizontal step; a purely vertical step gives Identity.
  const Rotation rotation = delta.x < 0.0f ? Rotation::NegativeIdentity : Rotation::Identity;
  commandQueue.PushCommandMove(delta, rotation, duration, false, false);
  return 1;
}

// During a fight the point stays where the fight began. IsInMoveRange measures from it, so
// updating it then would let a target draw the bot on without limit.
void StrategyElementUpdateReturnPoint::Tick(EngineStrategyBlackboard& blackboard, CommandQueue&, int32_t selfIndex,
                                            World&, StateWorld& state, int32_t) {
  if (!blackboard.isInFight) blackboard.returnPoint = state.GetUnit(selfIndex).Position();
}

StrategyElementPatronTag::StrategyElementPatronTag(const std::string& tagsText) {
  size_t from = 0;
  while (true) {
    const size_t comma = tagsText.find(',', from);
    if (comma == std::string::npos) {
      tags.push_back(tagsText.substr(from));
      break;
    }
    tags.push_back(tagsText.substr(from, comma - from));
    from = comma + 1;
  }
}

// Tag order outranks unit order: with tags a and b, unit 0 carrying b and unit 3 carrying a, the
// result is 3. Gives -1 when no living unit matches.
int32_t StrategyElementPatronTag::FindUnitIndexByTag(World& world, StateWorld& state) const {
  for (const std::string& tag : tags) {
    for (int32_t i = 0; i < world.GetUnitsCount(); ++i) {
      if (state.GetUnit(i).Helth() > 0 && world.GetUnit(i).tag == tag) return i;
    }
  }
  return -1;
}

void StrategyElementPatronTag::Tick(EngineStrategyBlackboard& blackboard, CommandQueue&, int32_t, World& world,
                                    StateWorld& state, int32_t) {
  const int32_t patron = blackboard.patronTagUnitIndex;
  // A living patron is kept even if a unit with an earlier tag appears; the search runs again only
  // when the patron is dead or absent.
  if (InSnapshot(patron, world) && state.GetUnit(patron).Helth() > 0) return;
  blackboard.patronTagUnitIndex = FindUnitIndexByTag(world, state);
}

// Copies -1 as well, which makes the destination service leave its value alone out of fight. It
// has to run after the patron is chosen, or the move target lags by one tick.
void StrategyElementPatronToTarget::Tick(EngineStrategyBlackboard& blackboard, CommandQueue&, int32_t, World&,
                                         StateWorld&, int32_t) {
  blackboard.moveTargetIndex = blackboard.patronTagUnitIndex;
}

void StrategyElementTargetToDestination::Tick(EngineStrategyBlackboard& blackboard, CommandQueue&, int32_t selfIndex,
                                              World& world, StateWorld& state, int32_t) {
  const int32_t followed = blackboard.isInFight ? blackboard.attackTargetIndex : blackboard.moveTargetIndex;
  // With nobody to follow, the previous destination stays in force.
  if (!InSnapshot(followed, world)) return;
  const Vector self = state.GetUnit(selfIndex).Position();
  const Vector target = state.GetUnit(followed).Position();
  // Close enough means standing still: the destination becomes the bot's own position, which the
  // mover treats as arrival.
  if (Vector::Distance2(target, self) < folowRange2) {
    blackboard.destination = self;
    return;
  }
  const Vector candidate = target + targetOffset;
  // Small shifts of the followed unit are ignored, so that the route is not rebuilt each time it
  // moves. With a range of 2, a candidate 1.5 from the present destination is dropped and one 2.5
  // away replaces it.
  if (Vector::Distance2(candidate, blackboard.destination) > folowRange2) blackboard.destination = candidate;
}

// The lower bound keeps the reach radius above zero, so that a waypoint can count as reached.
StrategyElementMoveByWayPoints::StrategyElementMoveByWayPoints(const AiTemplateDescData& aiTemplate)
    : wpSize(std::max(aiTemplate.wpSize, 0.01f)), looped(aiTemplate.loopedWp) {}

// Starts at the waypoint nearest to the bot; of equally near ones the earlier wins. With no points
// or an empty list the blackboard's destination is not touched.
void StrategyElementMoveByWayPoints::SetWayPoints(EngineStrategyBlackboard& blackboard,
                                                  std::optional<std::span<const Vector>> wayPointsValue,
                                                  Vector selfPosition) {
  wayPoints.reset();
  if (wayPointsValue) wayPoints.emplace(wayPointsValue->begin(), wayPointsValue->end());
  if (!wayPoints) {
    looped = false;
    return;
  }
  if (wayPoints->size() < 2) looped = false;
  if (wayPoints->empty()) return;
  wpIndex = 0;
  float best = Vector::Distance2((*wayPoints)[0], selfPosition);
  for (size_t i = 1; i < wayPoints->size(); ++i) {
    const float d2 = Vector::Distance2((*wayPoints)[i], selfPosition);
    if (d2 < best) {
      best = d2;
      wpIndex = int32_t(i);
    }
  }
  blackboard.destination = (*wayPoints)[size_t(wpIndex)];
}

// Gives false and leaves wpIndex alone at the end of an unlooped path. The caller must have made
// sure that wayPoints holds a non-empty list, here and in SetPrevWp.
bool StrategyElementMoveByWayPoints::SetNextWp() {
  if (wpIndex + 1 < int32_t(wayPoints->size())) {
    ++wpIndex;
    return true;
  }
  if (looped) {
    wpIndex = 0;
    return true;
  }
  return false;
}

// Mirrors SetNextWp: on a looped path of four points, index 0 steps back to 3.
bool StrategyElementMoveByWayPoints::SetPrevWp() {
  if (wpIndex - 1 >= 0) {
    --wpIndex;
    return true;
  }
  if (looped) {
    wpIndex = int32_t(wayPoints->size()) - 1;
    return true;
  }
  return false;
}

void StrategyElementMoveByWayPoints::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue,
                                          int32_t selfIndex, World&, StateWorld& state, int32_t) {
  if (!wayPoints || wayPoints->empty()) return;
  const Vector pos = state.GetUnit(selfIndex).Position();
  const BotVector<Vector>& points = *wayPoints;
  // At most one lap per tick: a looped path whose every waypoint lies
  // within reach would otherwise advance for ever.
  const int32_t lap = int32_t(points.size());
  int32_t steps = 0;
  // One tick may pass several close waypoints, and each is reported. On a looped path of three
  // points all within reach, starting at 0, it reports 0, 1 and 2 and then stops with wpIndex at
  // 2.
  while (Vector::NearEquals(pos, points[size_t(wpIndex)], wpSize)) {
    commandQueue.PushCommandWpReached(wpIndex);
    if (++steps >= lap || !SetNextWp()) break;
  }
  const Vector next = points[size_t(wpIndex)];
  // If the current waypoint is still within reach after the loop, the bot's own position becomes
  // the destination and it stays put.
  blackboard.destination = Vector::NearEquals(pos, next, wpSize) ? pos : next;
}

// Ranges that are compared directly are squared once here to spare square roots later. moveRange
// stays linear because IsInMoveRange adds other lengths to it before squaring.
StrategyElementFindAttackTarget::StrategyElementFindAttackTarget(const AiTemplateDescData& aiTemplate,
                                                                 float baseAbilityRangeValue)
    : agroRange2(aiTemplate.agroRange * aiTemplate.agroRange),
      agroRangeBase2(aiTemplate.agroRangeBase * aiTemplate.agroRangeBase),
      moveRange(aiTemplate.moveRange),
      agroTime(aiTemplate.agroTime),
      agroDpsDelay(aiTemplate.agroDpsDelay),
      receiveSOSRange2(aiTemplate.receiveSOSRange * aiTemplate.receiveSOSRange),
      baseAbilityRange(baseAbilityRangeValue),
      targetTypeMask(AiConsts::ConvertUnitTypeMask(aiTemplate.targetClassTypeMask)) {}

// Measures from the return point and not from the bot, which bounds how far a chase can lead. A
// moveRange of 10, an ability range of 2 and a unit size of 1 accept a target up to 13 away.
bool StrategyElementFindAttackTarget::IsInMoveRange(const EngineStrategyBlackboard& blackboard, const Unit& target,
                                                    const StateUnit& targetState) const {
  const float reach = moveRange + baseAbilityRange + target.states.size();
  return Vector::Distance2(targetState.Position(), blackboard.returnPoint) <= reach * reach;
}

// Decides whether the current target may be kept. The index test comes first because the lookups
// after it need a valid index. The unit type mask is applied only in GetBestTarget.
bool StrategyElementFindAttackTarget::IsFitTarget(const EngineStrategyBlackboard& blackboard, const Unit& self,
                                                  int32_t index, World& world, StateWorld& state) const {
  if (!InSnapshot(index, world)) return false;
  const Unit& target = world.GetUnit(index);
  const StateUnit targetState = state.GetUnit(index);
  return !targetState.Untargetable() && !target.IsInTeam(self) && targetState.Helth() > 0 &&
         IsInMoveRange(blackboard, target, targetState) && targetState.IsVisible(self.team.id);
}

// Keeps the current target between selections, which come at most every 250 ms unless the target
// becomes unfit or a fight begins.
int32_t StrategyElementFindAttackTarget::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue,
                                              int32_t selfIndex, World& world, StateWorld& state, int32_t dt) {
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  const Unit& self = world.GetUnit(selfIndex);
  const StateUnit selfState = state.GetUnit(selfIndex);
  const int32_t time = state.time;
  if (blackboard.attackTargetIndex >= 0 && !IsFitTarget(blackboard, self, blackboard.attackTargetIndex, world, state)) {
    // An unfit target is dropped and replaced in the same tick.
    blackboard.attackTargetIndex = -1;
    // The result is not needed, but the call must come before GetBestTarget, since it records this
    // tick's signals that the choice reads.
    IsFightStarted(blackboard, selfIndex, self, selfState, world, state);
  } else {
    const bool fight = IsFightStarted(blackboard, selfIndex, self, selfState, world, state);
    // After a selection at 1000 the next is due at 1250. A hit at 1100 forces one at once if the
    // bot was out of fight; during a fight it waits for the timer.
    if (!(fight && !blackboard.isInFight) && time < findTargetTime) return blackboard.attackTargetIndex >= 0 ? 1 : 0;
  }
  blackboard.attackTargetIndex = GetBestTarget(blackboard, self, selfState, world, state);
  findTargetTime = int32_t(int64_t(time) + SELECT_TARGET_DELAY_MS);
  return blackboard.attackTargetIndex >= 0 ? 1 : 0;
}

// Records a signal for each hostile event that concerns this bot and tells whether there was one.
// The patron's own action also counts as a fight, though it raises no signal by itself.
bool StrategyElementFindAttackTarget::IsFightStarted(EngineStrategyBlackboard& blackboard, int32_t selfIndex,
                                                     const Unit& self, const StateUnit& selfState, World& world,
                                                     StateWorld& state) const {
  if (world.GetUnitsCount() == 0 || state.GetEventCount() == 0) return false;
  // An event only matters to a bot of its target's team when its affector
  // is alive and of another team, and the patron's acting on anyone counts
  // as a fight: the snapshot sorts that out once for every bot.
  state.IndexEvents(world);
  const int32_t patron = blackboard.patronTagUnitIndex;
  bool result = state.IsEventAffector(patron);
  SosSignals* signals = blackboard.sosSignals.get();
  const int32_t time = state.time;
  const int32_t teamId = self.team.id;
  const Vector selfPosition = selfState.Position();
  for (const HostileEvent& event : state.HostileEvents()) {
    if (event.targetTeam != teamId) continue;
    const int32_t t = event.targetIndex;
    int32_t level = -1;
    // The bot's own hits count at any distance, while those on allies and the patron must lie
    // within the receiving range. The patron's level 4 is the only one above the 3 given to the
    // current target.
    if (t == selfIndex) {
      level = selfSosPriority;
    } else if (Vector::Distance2(event.targetPosition, selfPosition) <= receiveSOSRange2) {
      level = t == patron ? patronSosPriority : aliesSosPriority;
    } else {
      continue;
    }
    if (signals != nullptr) {
      signals->PutSosSignal(event.affectorIndex, level, time, agroTime, event.hpChange, agroDpsDelay);
      if (event.affectorOwnerIndex >= 0) {
        // The owner of the acting unit gets the same level but no damage, so that the hit is
        // recorded only under the unit that dealt it.
        signals->PutSosSignal(event.affectorOwnerIndex, level, time, agroTime, 0, agroDpsDelay);
      }
    }
    result = true;
  }
  return result;
}

// Goes through all units, gives each eligible one a priority and a score, and returns the best
// index or -1. Priority decides first, and the score only separates equals.
int32_t StrategyElementFindAttackTarget::GetBestTarget(EngineStrategyBlackboard& blackboard, const Unit& self,
                                                       const StateUnit& selfState, World& world,
                                                       StateWorld& state) const {
  SosSignals* signals = blackboard.sosSignals.get();
  const int32_t time = state.time;
  blackboard.isInFight = false;
  // Must precede the SetValid calls below, so that they judge records against the cutoff moved on
  // to this selection.
  if (signals != nullptr) signals->SelectTargetFinished(time);
  int32_t bestIndex = -1;
  int32_t bestPriority = 0;
  float bestScore = -FLT_MAX;
  for (int32_t i = 0; i < world.GetUnitsCount(); ++i) {
    const Unit& unit = world.GetUnit(i);
    const StateUnit unitState = state.GetUnit(i);
    if (unit.IsInTeam(self) || unitState.Untargetable() || !unitState.IsVisible(self.team.id) ||
        unitState.Helth() <= 0 || (targetTypeMask & (1 << int32_t(unit.unitType))) == 0 ||
        !IsInMoveRange(blackboard, unit, unitState)) {
      continue;
    }
    const bool hasOwner = InSnapshot(unit.ownerIndex, world);
    if (signals != nullptr) {
      // Only units that passed the filter are renewed. The record of one that hides or leaves the
      // move range ages until it misses the cutoff.
      signals->SetValid(i, time);
      if (hasOwner) signals->SetValid(unit.ownerIndex, time);
    }
    const float d2 = Vector::Distance2(unitState.Position(), selfState.Position());
    int32_t p = -1;
    // The current target starts at 3, so hits on the bot (2) or an ally (1) do not pull it away,
    // but an enemy hitting the patron (4) does.
    if (i == blackboard.attackTargetIndex) {
      p = curTargetPriority;
    } else if (d2 <= agroRange2 || Vector::Distance2(unitState.Position(), blackboard.returnPoint) <= agroRangeBase2) {
      p = selfAgroPriority;
    }
    int32_t damage = 0;
    // An owned unit is judged by its owner's signals, so a threat from the owner raises its units
    // as well. Only a level above p is found, hence the maximum below.
    const int32_t s = signals != nullptr
                          ? signals->GetSosPriority(hasOwner ? unit.ownerIndex : i, p, time, agroDpsDelay, damage)
                          : -1;
    const int32_t q = std::max(p, s);
    // bestPriority starts at 0, so a unit that is neither near nor signalled stays at -1 and is
    // skipped.
    if (q < bestPriority) continue;
    // At equal priority a unit does not displace its own owner, whatever its score.
    if (bestIndex >= 0 && q == bestPriority && unit.ownerIndex == bestIndex) continue;
    const float reach = baseAbilityRange + unit.states.size();
    // Damage raises the score and distance lowers it. At exactly reach the divisor is 2, so 150
    // damage gives 200 / 2 = 100, against 200 at no distance. The added 50 lets distance still
    // rank units that did no damage.
    const float score = (float(damage) + 50.0f) / (d2 / (reach * reach) + 1.0f);
    // Lower priorities were skipped above, so a differing one is higher and wins regardless of
    // score. Equal scores keep the lower index.
    if (q != bestPriority || score > bestScore) {
      bestIndex = i;
      bestPriority = q;
      bestScore = score;
    }
  }
  if (bestIndex >= 0) blackboard.isInFight = true;
  return bestIndex;
}

}  // namespace Shared::Battle::Trusted::Ai
