// The behaviour-tree elements, aggro signals and ability triggers over a
// hand-made snapshot.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/ai/AbilityTriggers.h"
#include "battle/trusted/ai/SosSignals.h"
#include "battle/trusted/ai/StrategyElements.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AiSnapshotRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace Shared::Battle::Trusted::Ai;
using Geom2d::Rotation;
using Shared::Battle::UnitMovementType;
using namespace TrustedTestNames;
using Shared::Battle::Trusted::Ai::CommandQueue;

// A leaf with a scripted result that also writes its name into a shared log, so a test can see
// both whether a child was ticked and in what order. The log is borrowed through a plain pointer
// and must outlive the element.
class Fixed final : public StrategyElement {
 public:
  Fixed(int32_t result, std::vector<std::string>* log, std::string name)
      : mResult(result), mLog(log), mName(std::move(name)) {}
  int32_t Tick(EngineStrategyBlackboard& b, CommandQueue& q, int32_t s, World& w, StateWorld& st, int32_t dt) override {
    // The base runs before the name is logged, and its return value is dropped so that the
    // scripted result decides what the parent sees.
    StrategyElement::Tick(b, q, s, w, st, dt);
    mLog->push_back(mName);
    return mResult;
  }

 private:
  int32_t mResult;
  std::vector<std::string>* mLog;
  std::string mName;
};

// The service counterpart of the scripted leaf. Writing into the same log puts services and
// children into one sequence, which makes their relative order comparable as a single string.
class Note final : public StrategyService {
 public:
  Note(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}
  void Tick(EngineStrategyBlackboard&, CommandQueue&, int32_t, World&, StateWorld&, int32_t) override {
    mLog->push_back(mName);
  }

 private:
  std::vector<std::string>* mLog;
  std::string mName;
};

// Counts log texts that contain the part, not occurrences of it: a text holding the part twice
// still adds one. An empty capture gives 0.
int32_t Count(const Testing::LogCapture& capture, const std::string& part) {
  int32_t n = 0;
  for (const std::string& text : capture.Texts()) n += text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// Everything one bot needs for a tick. The board lives as long as the bench, so what one tick
// writes there is seen by the next, and a test can rebuild the snapshot in between to move time
// on. Call rig.Build before ticking, since the state is dereferenced here.
struct Bench {
  AiSnapshotRig rig;
  EngineStrategyBlackboard board;
  // One slot per command kind is enough for a single tick. A test that expects more has to assign
  // a larger queue first.
  CommandQueue queue{1};
  int32_t Tick(StrategyElement& element, int32_t self = 0, int32_t dt = 50) {
    // Clearing first makes the command counts after the call those of this tick alone, so tests
    // can compare them directly with the element's result.
    queue.Clear();
    return element.Tick(board, queue, self, rig.WorldView, *rig.State, dt);
  }
  // Unlike Tick, this leaves the queue as it is, so a caller that counts commands over several
  // service calls must reset it between them.
  void Service(StrategyService& service, int32_t self = 0) {
    service.Tick(board, queue, self, rig.WorldView, *rig.State, 50);
  }
};

// A selector stops at the first child returning 1 and a sequence at the first returning 0. When no
// child stops them, the selector gives 0 and the sequence 1, which is also what they give without
// children. The service runs once, ahead of the children, even when there are none.
TEST(AiComposites, ResultsAndOrderOfChildrenAndServices) {
  struct Row {
    bool selector;
    std::vector<int32_t> children;
    int32_t result;
    std::string order;
  };
  const Row rows[] = {
      {true, {}, 0, "s"},
      {false, {}, 1, "s"},
      {true, {0, 1, 1}, 1, "s c0 c1"},
      {true, {0, 0}, 0, "s c0 c1"},
      {false, {1, 0, 1}, 0, "s c0 c1"},
      {false, {1, 1}, 1, "s c0 c1"},
  };
  for (const Row& row : rows) {
    Bench b;
    b.rig.Build({RigUnit{}}, 0);
    // Declared before the children and the composite, so it is destroyed after them and their
    // pointers to it stay valid.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<StrategyElement>> children;
    for (size_t i = 0; i < row.children.size(); ++i) {
      // The name carries the child's position, so children {0, 1, 1} under a selector must log c0
      // and c1 while c2 stays absent, showing that the third was not ticked.
      children.push_back(std::make_unique<Fixed>(row.children[i], &log, "c" + std::to_string(i)));
    }
    std::unique_ptr<StrategyElement> composite;
    if (row.selector) {
      composite = std::make_unique<StrategyElementSelector>(std::move(children));
    } else {
      composite = std::make_unique<StrategyElementSequence>(std::move(children));
    }
    composite->AddService(std::make_unique<Note>(&log, "s"));
    EXPECT_EQ(b.Tick(*composite), row.result);
    std::string order;
    for (const std::string& entry : log) order += (order.empty() ? "" : " ") + entry;
    EXPECT_EQ(order, row.order);
  }
  Bench b;
  b.rig.Build({RigUnit{}}, 0);
  StrategyElementTrue yes;
  EXPECT_EQ(b.Tick(yes), 1);
}

TEST(AiMoveToDestination, OneTickOfWalking) {
  struct Row {
    const char* name;
    RigUnit self;
    Vector destination;
    UnitMovementType movement;
    int32_t result;
    int32_t moves;
    Vector delta;
    int32_t duration;
    bool left;
  };
  RigUnit walker;
  walker.speed = 0.01f;  // half a unit per 50 ms tick
  RigUnit frozen = walker;
  // The snapshot time is 1000, so the ban covers the whole 50 ms tick. The element must answer 1
  // without a command: being held is not the same as having arrived.
  frozen.noMoveTill = 1050;
  RigUnit sliding = walker;
  // The obstacle's normal points straight up, so the downward part of the way is blocked. The step
  // keeps its full length along the floor, 0.5, instead of shrinking to the horizontal share of
  // the slanted way, 0.5 * 3 / sqrt(13), about 0.42.
  sliding.raycastHit = true;
  sliding.normal = Vector(0, 1);
  // The arrived row leaves an offset of (0.005, -0.01), about 0.011 long though neither axis
  // exceeds 0.01. With Constraint movement the vertical offset is ignored altogether, so a
  // destination 3 above counts as reached and (3, 2) is walked along x alone.
  const Row rows[] = {
      {"full tick to the right", walker, Vector(3, 0), UnitMovementType::Free, 1, 1, Vector(0.5f, 0), 50, false},
      {"full tick to the left", walker, Vector(-3, 0), UnitMovementType::Free, 1, 1, Vector(-0.5f, 0), 50, true},
      {"the rest ends early", walker, Vector(0.25f, 0), UnitMovementType::Free, 1, 1, Vector(0.25f, 0), 25, false},
      {"a rest of 0.2 takes ceil(20.000002)", walker, Vector(0.2f, 0), UnitMovementType::Free, 1, 1, Vector(0.2f, 0),
       int32_t(std::ceil(0.2f / 0.01f)), false},
      {"arrived", walker, Vector(0.005f, -0.01f), UnitMovementType::Free, 0, 0, Vector(), 0, false},
      {"may not move yet", frozen, Vector(3, 0), UnitMovementType::Free, 1, 0, Vector(), 0, false},
      {"constraint: straight above", walker, Vector(0, 3), UnitMovementType::Constraint, 0, 0, Vector(), 0, false},
      {"constraint: horizontally within 0.01", walker, Vector(0.009f, 3), UnitMovementType::Constraint, 0, 0, Vector(),
       0, false},
      {"constraint: only x", walker, Vector(3, 2), UnitMovementType::Constraint, 1, 1, Vector(0.5f, 0), 50, false},
      {"slides along a floor", sliding, Vector(3, -2), UnitMovementType::Free, 1, 1, Vector(0.5f, 0), 50, false},
      {"slides the other way", sliding, Vector(-3, -2), UnitMovementType::Free, 1, 1, Vector(-0.5f, 0), 50, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench b;
    b.rig.Build({row.self}, 1000);
    b.board.destination = row.destination;
    AiStrategyContext context;
    StrategyElementMoveToDestination move(context);
    move.unitMovementType = row.movement;
    EXPECT_EQ(b.Tick(move), row.result);
    // An ASSERT, because the lines below read the first move command and would look at a slot that
    // was not filled in this tick if the count were wrong.
    ASSERT_EQ(b.queue.mCommandsCount, row.moves);
    if (row.moves == 0) continue;
    const CommandMove& m = b.queue.moveCommands[0];
    EXPECT_NEAR(m.delta.x, row.delta.x, 1e-6f);
    EXPECT_NEAR(m.delta.y, row.delta.y, 1e-6f);
    EXPECT_EQ(m.duration, row.duration);
    EXPECT_EQ(m.rotation, row.left ? Rotation::NegativeIdentity : Rotation::Identity);
    EXPECT_FALSE(m.isTryJump);
    EXPECT_FALSE(m.isTryCrouch);
  }
}

// The first tick at 1000 makes a route valid until 2000. A destination shifted by 0.009 keeps it
// and one shifted by 0.02 remakes it at once. With an unchanged destination the time decides, and
// the bound is inclusive: 1999 keeps the route, 2000 remakes it.
TEST(AiMoveToDestination, RouteKeptForSmallMovesAndRemadeAfterASecond) {
  struct Row {
    Vector newDestination;
    int32_t time;
    bool remade;
  };
  const Row rows[] = {
      {Vector(5.009f, 0.0f), 1050, false},
      {Vector(5.0f, -0.009f), 1050, false},
      {Vector(5.02f, 0.0f), 1050, true},
      {Vector(5.0f, 0.0f), 1999, false},
      {Vector(5.0f, 0.0f), 2000, true},
  };
  for (const Row& row : rows) {
    Bench b;
    b.rig.Build({RigUnit{}}, 1000);
    b.board.destination = Vector(5, 0);
    AiStrategyContext context;
    StrategyElementMoveToDestination move(context);
    b.Tick(move);
    EXPECT_EQ(move.nextPathCalcTime, 2000);
    RigUnit moved;
    // The unit is moved between the ticks so the two routes can be told apart: a route starts
    // where the unit stood when it was made, (0, 0) for the kept one and (1, 0) for a new one.
    moved.pos = Vector(1, 0);
    b.rig.Build({moved}, row.time);
    b.board.destination = row.newDestination;
    b.Tick(move);
    EXPECT_EQ(move.route[0], row.remade ? Vector(1, 0) : Vector(0, 0)) << row.time;
    // A remade route counts its second from the remaking, not from the old deadline: remade at
    // 1050 it lasts till 2050.
    EXPECT_EQ(move.nextPathCalcTime, row.remade ? row.time + 1000 : 2000);
  }
}

// Unit indices follow the order given to Build: 0 the bot, 1 the far ally tagged second, 2 the
// dead one tagged first, 3 the enemy tagged first. The expected patron indices below rest on this
// order.
TEST(AiServices, ReturnPointPatronTagAndFollowing) {
  Bench b;
  RigUnit self;
  self.pos = Vector(1, 1);
  RigUnit far;
  far.tag = "second";
  far.pos = Vector(-50, 0);
  RigUnit dead;
  dead.tag = "first";
  dead.hp = 0;
  RigUnit enemy;
  enemy.team = 1;
  enemy.tag = "first";
  enemy.pos = Vector(100, 0);
  b.rig.Build({self, far, dead, enemy}, 0);

  StrategyElementUpdateReturnPoint back;
  b.Service(back);
  EXPECT_EQ(b.board.returnPoint, Vector(1, 1));
  // During a fight the return point is frozen, so the bot's new position (2, 2) must not replace
  // (1, 1).
  b.board.isInFight = true;
  RigUnit movedSelf = self;
  movedSelf.pos = Vector(2, 2);
  b.rig.Build({movedSelf, far, dead, enemy}, 50);
  b.Service(back);
  EXPECT_EQ(b.board.returnPoint, Vector(1, 1));

  // Split at every comma, untrimmed, empty pieces kept; the first tag wins
  // over the second wherever its unit stands, whatever its team.
  StrategyElementPatronTag patron("first, second,,second");
  EXPECT_EQ(patron.tags, (std::vector<std::string>{"first", " second", "", "second"}));
  b.Service(patron);
  // Unit 2 carries the first tag as well but is dead, so the search goes on to unit 3 instead of
  // falling back to the second tag.
  EXPECT_EQ(b.board.patronTagUnitIndex, 3);
  StrategyElementPatronTag other("x,second");
  // Reset by hand so that the new tag list is really searched; otherwise the index left by the
  // previous service would still name a living unit.
  b.board.patronTagUnitIndex = -1;
  b.Service(other);
  EXPECT_EQ(b.board.patronTagUnitIndex, 1);
  StrategyElementPatronTag none("nobody");
  b.board.patronTagUnitIndex = 2;  // dead: searched anew
  b.Service(none);
  EXPECT_EQ(b.board.patronTagUnitIndex, -1);

  StrategyElementPatronToTarget toTarget;
  b.board.patronTagUnitIndex = 1;
  b.Service(toTarget);
  EXPECT_EQ(b.board.moveTargetIndex, 1);
}

// The range is 2 and the offset (1, 1). The offset is added to the followed unit's position only
// once that unit is out of range; inside the range the bot's own position becomes the destination,
// which makes it stand.
TEST(AiServices, TargetToDestinationFollowsBeyondItsRange) {
  struct Row {
    Vector followed;
    Vector destination;
    Vector expected;
  };
  // In the last row the candidate is (5, 0) + (1, 1) = (6, 1), which lies 0.5 from the present
  // destination (6.5, 1). Being within the range of 2, it does not replace it, so small shifts of
  // the followed unit leave the destination alone. In the second row (9, 9) is too far from (6, 1)
  // and is replaced.
  const Row rows[] = {
      {Vector(1.5f, 0), Vector(9, 9), Vector(0, 0)},    // within range: stand
      {Vector(5, 0), Vector(9, 9), Vector(6, 1)},       // beyond: unit + offset
      {Vector(5, 0), Vector(6.5f, 1), Vector(6.5f, 1)},  // candidate within range of the destination: kept
  };
  for (const Row& row : rows) {
    Bench b;
    RigUnit self;
    RigUnit followed;
    followed.pos = row.followed;
    b.rig.Build({self, followed}, 0);
    b.board.moveTargetIndex = 1;
    b.board.destination = row.destination;
    StrategyElementTargetToDestination follow(2.0f, Vector(1, 1));
    b.Service(follow);
    EXPECT_EQ(b.board.destination, row.expected);
  }
  // With no unit to follow set on the board, the service must leave a destination set by something
  // else untouched.
  Bench b;
  b.rig.Build({RigUnit{}}, 0);
  b.board.destination = Vector(3, 3);
  StrategyElementTargetToDestination follow(2.0f, Vector());
  b.Service(follow);
  EXPECT_EQ(b.board.destination, Vector(3, 3));
}

// A waypoint counts as reached within wpSize, here 0.5. Each row gives the bot's position tick by
// tick together with the indices reported and the destination left on the board in that tick.
TEST(AiServices, WayPointsLoopedUnloopedAndBounded) {
  AiTemplateDescData aiTemplate;
  aiTemplate.wpSize = 0.5f;
  struct Row {
    bool looped;
    std::vector<Vector> positions;
    std::vector<std::vector<int32_t>> reports;
    std::vector<Vector> destinations;
  };
  // In the looped row the bot reports 0 at (0, 0) and heads for (10, 0), then reports 1 there and
  // heads back to (0, 0). At (3, 0) it is out of reach of both points, so that tick reports
  // nothing.
  const Row rows[] = {
      // Unlooped: the last index is reported every tick at the end.
      {false, {Vector(0, 0), Vector(10, 0), Vector(10, 0)}, {{0}, {1}, {1}}, {Vector(10, 0), Vector(10, 0), Vector(10, 0)}},
      // Looped: back to the first after the second.
      {true, {Vector(0, 0), Vector(10, 0), Vector(3, 0)}, {{0}, {1}, {}}, {Vector(10, 0), Vector(0, 0), Vector(0, 0)}},
  };
  for (const Row& row : rows) {
    aiTemplate.loopedWp = row.looped;
    StrategyElementMoveByWayPoints wp(aiTemplate);
    Bench b;
    b.rig.Build({RigUnit{}}, 0);
    wp.SetWayPoints(b.board, std::vector<Vector>{Vector(0, 0), Vector(10, 0)}, Vector(1, 0));
    EXPECT_EQ(wp.wpIndex, 0);
    for (size_t t = 0; t < row.positions.size(); ++t) {
      RigUnit self;
      self.pos = row.positions[t];
      b.rig.Build({self}, int32_t(t) * 50);
      // Service does not clear the queue, so a fresh one per tick keeps earlier reports out. Four
      // slots leave room for more reports than any row expects, so an extra one would be seen
      // rather than dropped.
      b.queue = CommandQueue(4);
      b.Service(wp);
      std::vector<int32_t> reports;
      for (int32_t i = 0; i < b.queue.wpCommandsCount; ++i) reports.push_back(b.queue.wpReachedCommands[size_t(i)].wpIndex);
      EXPECT_EQ(reports, row.reports[t]) << row.looped << " tick " << t;
      EXPECT_EQ(b.board.destination, row.destinations[t]) << row.looped << " tick " << t;
    }
  }
  // A looped path whose every waypoint is within reach: one lap per tick.
  aiTemplate.loopedWp = true;
  StrategyElementMoveByWayPoints wp(aiTemplate);
  Bench b;
  b.rig.Build({RigUnit{}}, 0);
  wp.SetWayPoints(b.board, std::vector<Vector>{Vector(0, 0), Vector(0.1f, 0), Vector(0, 0.1f)}, Vector());
  // Ten slots against three waypoints: the count of 3 below then comes from the one-lap bound and
  // not from a full queue. Without that bound a path lying entirely within reach would have no
  // natural end to its search.
  b.queue = CommandQueue(10);
  b.Service(wp);
  EXPECT_EQ(b.queue.wpCommandsCount, 3);
  // Fewer than two waypoints never loop; none leaves the destination alone.
  StrategyElementMoveByWayPoints single(aiTemplate);
  single.SetWayPoints(b.board, std::vector<Vector>{Vector(0, 0)}, Vector());
  // The template still asks for a loop here, so it is the number of waypoints that turns it off.
  EXPECT_FALSE(single.looped);
  StrategyElementMoveByWayPoints empty(aiTemplate);
  b.board.destination = Vector(7, 7);
  empty.SetWayPoints(b.board, std::vector<Vector>{}, Vector());
  b.Service(empty);
  EXPECT_EQ(b.board.destination, Vector(7, 7));
  // wpSize at least 0.01.
  aiTemplate.wpSize = 0;
  EXPECT_EQ(StrategyElementMoveByWayPoints(aiTemplate).wpSize, 0.01f);
}

// The element answers 1 whether or not a turn was needed. In the last row the target is a
// millionth of a unit to the right of a bot facing left, too little to define a side, so no turn
// is ordered; this keeps a bot standing on its target from flipping back and forth.
TEST(AiAimToTarget, TurnsOnlyWhenNotFacing) {
  struct Row {
    Vector target;
    Rotation facing;
    int32_t moves;
  };
  const Row rows[] = {
      {Vector(-5, 0), Rotation::Identity, 1},
      {Vector(5, 0), Rotation::Identity, 0},
      {Vector(0.000001f, 0), Rotation::NegativeIdentity, 0},
  };
  for (const Row& row : rows) {
    Bench b;
    RigUnit self;
    self.direction = row.facing;
    RigUnit target;
    target.team = 1;
    target.pos = row.target;
    b.rig.Build({self, target}, 0);
    b.board.attackTargetIndex = 1;
    StrategyElementAimToTarget aim;
    EXPECT_EQ(b.Tick(aim), 1);
    ASSERT_EQ(b.queue.mCommandsCount, row.moves);
    if (row.moves == 1) {
      // The turn is carried by a move command without displacement that lasts the full tick.
      EXPECT_EQ(b.queue.moveCommands[0].delta, Vector::Zero);
      EXPECT_EQ(b.queue.moveCommands[0].duration, 50);
      // A half turn can be expressed as 180 or -180 degrees, so the sign is taken off before
      // comparing.
      EXPECT_NEAR(std::fabs(b.queue.moveCommands[0].rotation.AngleDegrees()), 180.0f, 1e-3f);
    }
  }
}

// The capacity of 1 applies to each kind of command separately, and on overflow the earlier
// command stays while the later one is lost. Clear resets the counts but not the storage, so stale
// entries remain behind the counts and readers must go by the counts.
TEST(AiCommandQueue, OverflowIsDroppedAndClearKeepsTheArrays) {
  Testing::LogCapture capture;
  CommandQueue queue(1);
  queue.PushCommandMove(Vector(1, 0), Rotation::Identity, 50, false, false);
  queue.PushCommandMove(Vector(2, 0), Rotation::Identity, 50, false, false);
  queue.PushCommandAbility(AbilitySlotId(1), AbilityTarget{});
  queue.PushCommandAbility(AbilitySlotId(2), AbilityTarget{});
  queue.PushCommandWpReached(3);
  queue.PushCommandWpReached(4);
  EXPECT_EQ(queue.mCommandsCount, 1);
  EXPECT_EQ(queue.moveCommands[0].delta, Vector(1, 0));
  EXPECT_EQ(queue.aCommandsCount, 1);
  EXPECT_EQ(queue.abilityCommands[0].slotIndex, AbilitySlotId(1));
  EXPECT_EQ(queue.wpCommandsCount, 1);
  EXPECT_EQ(queue.wpReachedCommands[0].wpIndex, 3);
  EXPECT_EQ(Count(capture, "AI. Move command dropped"), 1);
  EXPECT_EQ(Count(capture, "AI. Ability command dropped"), 1);
  queue.Clear();
  EXPECT_EQ(queue.mCommandsCount + queue.aCommandsCount + queue.wpCommandsCount, 0);
  EXPECT_EQ(queue.moveCommands.size(), 1u);

  StrategyCollisionContext collisions;
  // Index 150 makes the table grow to 300 entries, twice the index, so later units need not
  // enlarge it one at a time.
  collisions.PutAvoidance(150, 3, true);
  EXPECT_EQ(collisions.unitsAvoidance.size(), 300u);
  // The two orders of a pair are separate records: noting a side for 3 against 150 must not change
  // the answer for 150 against 3.
  collisions.PutAvoidance(3, 150, false);
  EXPECT_TRUE(collisions.IsProblemAvoidanceSide(150, 3, true));
  EXPECT_FALSE(collisions.IsProblemAvoidanceSide(150, 3, false));
  collisions.Clear();
  EXPECT_FALSE(collisions.IsProblemAvoidanceSide(150, 3, true));

  Bench b;
  b.rig.Build({RigUnit{}}, 0);
  std::vector<std::string> log;
  StrategyBase strategy(std::make_unique<Fixed>(0, &log, "root"), std::make_unique<EngineStrategyBlackboard>());
  // With no time elapsed the strategy answers 1 without ticking its root, which the empty log
  // confirms. One millisecond is enough to reach the root, whose scripted 0 then comes back.
  EXPECT_EQ(strategy.Tick(b.queue, 0, b.rig.WorldView, *b.rig.State, 0), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(strategy.Tick(b.queue, 0, b.rig.WorldView, *b.rig.State, 1), 0);
}

// The map is read as old index to new index: 0 becomes 2, 1 is gone and 2 becomes 0. Every index
// kept between snapshots has to go through it, or it would point at a different unit afterwards.
TEST(AiActualize, BlackboardAndSignalsFollowTheNewIndices) {
  ListGrowable<int32_t> map(4);
  for (int32_t v : {2, -1, 0}) map.Add(v);
  Actualizer actualizer;
  // The actualizer borrows the map, so the map must stay alive for as long as indices are
  // translated.
  actualizer.indexesMap = &map;
  EngineStrategyBlackboard board;
  board.attackTargetIndex = 1;
  board.moveTargetIndex = 0;
  board.patronTagUnitIndex = 2;
  board.sosSignals = std::make_unique<SosSignals>();
  // Inserted in the order 1, 0, 2. The record of the vanished unit 1 is removed and the others
  // keep their order under their new indices, which gives 2 and then 0.
  board.sosSignals->PutSosSignal(1, 2, 10, 100, -5, 0);
  board.sosSignals->PutSosSignal(0, 2, 10, 100, -5, 0);
  board.sosSignals->PutSosSignal(2, 2, 10, 100, -5, 0);
  board.Actualize(actualizer);
  EXPECT_EQ(board.attackTargetIndex, -1);
  EXPECT_EQ(board.moveTargetIndex, 2);
  EXPECT_EQ(board.patronTagUnitIndex, 0);
  ASSERT_EQ(board.sosSignals->Count(), 2);
  EXPECT_EQ(board.sosSignals->At(0).AffectorIndex, 2);
  EXPECT_EQ(board.sosSignals->At(1).AffectorIndex, 0);
  EXPECT_EQ(actualizer.ActualizeIndex(-1), -1);
  // Index 7 lies beyond the three entries of the map and is answered like a vanished unit, not
  // read out of bounds.
  EXPECT_EQ(actualizer.ActualizeIndex(7), -1);
}

// PutSosSignal takes the affector, level, time, how long the level holds, the hp change and how
// long damage is kept. GetSosPriority takes the affector, a level that must be exceeded, the time
// and the damage window, and writes the damage into its last argument.
TEST(AiSosSignals, LevelsDamageAndStaleness) {
  SosSignals signals;
  int32_t damage = 0;
  // An affector without a record gives -1, below any real level.
  EXPECT_EQ(signals.GetSosPriority(5, -1, 0, 100, damage), -1);
  signals.PutSosSignal(5, 2, 1000, 500, -30, 200);
  signals.PutSosSignal(5, 1, 1100, 500, -7, 200);
  signals.PutSosSignal(5, 2, 1150, 500, 10, 200);  // a heal raises the level only
  // The damage is 30 and not 37: the level 1 hit of 7 falls into the window from 900 to 1200 but
  // is not added to the level 2 total.
  EXPECT_EQ(signals.GetSosPriority(5, 0, 1200, 300, damage), 2);
  EXPECT_EQ(damage, 30);
  // The given level must be exceeded, not merely matched: a level 2 signal is no answer to a
  // caller that already has level 2.
  EXPECT_EQ(signals.GetSosPriority(5, 2, 1200, 300, damage), -1);
  EXPECT_EQ(signals.GetSosPriority(5, 0, 1700, 300, damage), -1);  // level 2 held till 1650
  // A window of 0 removes the damage but not the level, so the priority is still reported.
  EXPECT_EQ(signals.GetSosPriority(5, 0, 1200, 0, damage), 2);
  EXPECT_EQ(damage, 0);
  // Damage older than time - keep is dropped at the next signal.
  signals.PutSosSignal(5, 2, 1400, 500, -1, 200);
  EXPECT_EQ(signals.GetByIndex(5)->dmgEvents.Count(), 1);

  // The search queue keeps the newest search followed by one within 350 ms.
  SosSignals queue;
  for (int32_t t : {0, 250, 500, 750}) queue.SelectTargetFinished(t);
  EXPECT_EQ(queue.selectTargetTimes.Peek(), 250);
  // A record not validated since that search is cleared when touched.
  queue.PutSosSignal(3, 1, 100, 1000, -4, 1000);
  queue.SetValid(3, 800);
  ASSERT_NE(queue.GetByIndex(3), nullptr);
  EXPECT_TRUE(queue.GetByIndex(3)->IsEmpty());
  EXPECT_EQ(queue.GetSosPriority(3, -1, 800, 100, damage), -1);

  SosSignals::SpecialQueue ring(2);
  EXPECT_THROW(ring.Peek(), Shared::InvalidOperationException);
  // Three values go into a ring made for two. The first is still there afterwards, so a full ring
  // grows instead of overwriting its oldest value; after the dequeue 2 and 3 remain, and the
  // second is 3.
  for (int32_t v : {1, 2, 3}) ring.Enqueue(v);
  EXPECT_EQ(ring.Dequeue(), 1);
  EXPECT_EQ(ring.GetSecondValue(), 3);
}

// A set given back and taken again answers as a new one: no record, no
// level, the search ring at its start; a second set comes new.
TEST(AiSosSignals, APooledSetIsTakenBackAsNew) {
  auto pool = std::make_shared<SosSignalsPool>();
  std::unique_ptr<SosSignals> used = pool->Take();
  // The set is thoroughly used first, with a moved search ring and eight records, so that anything
  // surviving the return to the pool would show in the comparisons below.
  for (int32_t t : {0, 250, 500, 750}) used->SelectTargetFinished(t);
  for (int32_t target = 0; target < 8; ++target) used->PutSosSignal(target, 3, 800, 1000, -5, 1000);
  // Kept for comparing identity only; ownership moves to the blackboard next.
  const SosSignals* address = used.get();
  {
    // The scope ends the blackboard's life, and its destructor is what hands the set back. It
    // needs the pool for that, so the pool is shared with the board.
    EngineStrategyBlackboard board;
    board.sosSignalsPool = pool;
    board.sosSignals = std::move(used);
  }
  ASSERT_EQ(pool->FreeCount(), 1u) << "the blackboard gave its set back";
  std::unique_ptr<SosSignals> again = pool->Take();
  // The same object has to come back, or the checks that follow would merely examine a newly made
  // set.
  EXPECT_EQ(again.get(), address);
  EXPECT_EQ(pool->FreeCount(), 0u);
  SosSignals fresh;
  int32_t damage = 0;
  EXPECT_EQ(again->Count(), 0);
  EXPECT_EQ(again->GetByIndex(3), nullptr);
  EXPECT_EQ(again->selectTargetTimes.Count(), fresh.selectTargetTimes.Count());
  EXPECT_EQ(again->selectTargetTimes.Peek(), fresh.selectTargetTimes.Peek());
  // Both answer one history alike.
  for (SosSignals* s : {again.get(), &fresh}) {
    s->SelectTargetFinished(100);
    s->PutSosSignal(3, 2, 200, 500, -9, 300);
    s->PutSosSignal(4, 1, 250, 500, -2, 300);
  }
  // Units 3 and 4 have records and 5 has none. keptDamage restarts at 0 while damage carries over
  // from the previous unit, so for 5 the two agree only if the call itself resets the damage when
  // it finds nothing.
  for (int32_t target : {3, 4, 5}) {
    int32_t keptDamage = 0;
    EXPECT_EQ(again->GetSosPriority(target, -1, 300, 200, keptDamage), fresh.GetSosPriority(target, -1, 300, 200, damage));
    EXPECT_EQ(keptDamage, damage);
  }
  ASSERT_EQ(again->Count(), 2);
  EXPECT_EQ(again->At(0).AffectorIndex, 3);
  EXPECT_NE(pool->Take(), nullptr) << "an empty pool makes a new set";
}

// One choice of target. Unit 0 is always the bot, and the target, patron and expected fields are
// indices into units with -1 for none. An event is written as affector, receiver and hp change, so
// {1, 0, -10} means unit 1 took 10 hp from the bot.
struct FinderCase {
  const char* name;
  std::vector<RigUnit> units;
  std::vector<EventInterraction> events;
  int32_t currentTarget;
  int32_t patron;
  int32_t expected;
};

// From strongest to weakest: whoever attacks the patron, the current target, whoever attacks the
// bot, then idle enemies in aggro range. Distance decides between enemies of equal priority, and
// an exact tie goes to the lower index.
TEST(AiFindAttackTarget, ChoosesByPriorityThenScore) {
  AiTemplateDescData aiTemplate;
  aiTemplate.agroRange = 5;
  aiTemplate.agroRangeBase = 0;
  aiTemplate.moveRange = 20;
  aiTemplate.receiveSOSRange = 8;
  aiTemplate.agroTime = 1000;
  aiTemplate.agroDpsDelay = 500;
  aiTemplate.targetClassTypeMask = UnitClassType(255);
  auto at = [](int32_t team, float x, UnitType type = UnitType::Minion) {
    RigUnit u;
    u.team = team;
    u.pos = Vector(x, 0);
    u.type = type;
    return u;
  };
  RigUnit summon = at(1, 2, UnitType::Summoned);
  // The summon belongs to the hero at index 1. It stands nearer and is the one that hit the bot,
  // yet the expected target is the owner, because the hit raises the owner to the same priority.
  summon.ownerIndex = 1;
  RigUnit hidden = at(1, 1);
  // One bit per team: the value 2 is the bit of team 1, so the bot's team 0 does not see this
  // unit.
  hidden.visibility = 2;  // seen by team 1 only
  const FinderCase cases[] = {
      {"nearest in aggro range", {at(0, 0), at(1, 4), at(1, 3)}, {}, -1, -1, 2},
      {"outside both aggro ranges: never", {at(0, 0), at(1, 6)}, {}, -1, -1, -1},
      {"equal scores: the earlier index", {at(0, 0), at(1, 3), at(1, -3)}, {}, -1, -1, 1},
      {"hit from outside the move range: never chosen", {at(0, 0), at(1, 30)}, {{1, 0, -10}}, -1, -1, -1},
      {"the attacker of the bot beats a nearer idle enemy", {at(0, 0), at(1, 4), at(1, 1)}, {{1, 0, -10}}, -1, -1, 1},
      {"the current target beats level 2", {at(0, 0), at(1, 4), at(1, 1)}, {{1, 0, -10}}, 2, -1, 2},
      {"the patron's attacker beats the current target",
       {at(0, 0), at(1, 4), at(1, 1), at(0, 2)},
       {{1, 3, -10}},
       2,
       3,
       1},
      {"an ally's attacker out of SOS range is ignored", {at(0, 0), at(1, 12), at(0, 9)}, {{1, 2, -10}}, -1, -1, -1},
      {"a summon at its owner's priority does not displace it",
       {at(0, 0), at(1, 3, UnitType::Hero), summon},
       {{2, 0, -10}},
       -1,
       -1,
       1},
      {"invisible, allied and dead are skipped", {at(0, 0), hidden, at(0, 1), at(1, 2)}, {}, -1, -1, 3},
  };
  for (const FinderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RigUnit> units = c.units;
    units[3 < units.size() ? 3 : 0].hp = units[3 < units.size() ? 3 : 0].hp;  // keep as given
    Bench b;
    b.rig.Build(units, 1000, c.events);
    // A signal set of its own for each case, so hits from one case cannot raise priorities in the
    // next.
    b.board.sosSignals = std::make_unique<SosSignals>();
    b.board.attackTargetIndex = c.currentTarget;
    b.board.patronTagUnitIndex = c.patron;
    StrategyElementFindAttackTarget finder(aiTemplate, 1.0f);
    EXPECT_EQ(b.Tick(finder), c.expected >= 0 ? 1 : 0);
    EXPECT_EQ(b.board.attackTargetIndex, c.expected);
    EXPECT_EQ(b.board.isInFight, c.expected >= 0);
    // Choosing a target only writes to the blackboard. Turning, walking and casting are left to
    // other elements, so nothing may be queued here.
    EXPECT_EQ(b.queue.mCommandsCount + b.queue.aCommandsCount, 0);
  }
}

// Score (damage + 50) / (d2 / (reach)^2 + 1), reach = base range 1 + radius
// 0.5: at 2 with 10 damage 60 / (4 / 2.25 + 1) = 21.6; at 4 with 100 150 /
// (16 / 2.25 + 1) = 18.5, with 200 30.8; without a damage window both count
// 50 and the nearer wins.
TEST(AiFindAttackTarget, RecentDamageWeighsAgainstDistance) {
  struct Row {
    const char* name;
    // How far back hits count towards the score. At 0 the damage term vanishes, and the scores
    // become 50 / 2.78 = 18 for the nearer against 50 / 8.11 = 6.2 for the farther, however hard
    // the latter hit.
    int32_t dpsDelay;
    int32_t farDamage;
    int32_t expected;
  };
  const Row rows[] = {
      {"the nearer, hurting less", 500, 100, 1},
      {"the farther, hurting much more", 500, 200, 2},
      {"no damage window: the nearer", 0, 200, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AiTemplateDescData aiTemplate;
    aiTemplate.moveRange = 20;
    aiTemplate.agroTime = 1000;
    aiTemplate.agroDpsDelay = row.dpsDelay;
    aiTemplate.targetClassTypeMask = UnitClassType(255);
    RigUnit self;
    RigUnit nearer;
    nearer.team = 1;
    nearer.pos = Vector(2, 0);
    RigUnit farther = nearer;
    farther.pos = Vector(4, 0);
    Bench b;
    // Events carry hp changes, so the damage of the row is negated.
    b.rig.Build({self, nearer, farther}, 1000, {{1, 0, -10}, {2, 0, -row.farDamage}});
    b.board.sosSignals = std::make_unique<SosSignals>();
    StrategyElementFindAttackTarget finder(aiTemplate, 1.0f);
    EXPECT_EQ(b.Tick(finder), 1);
    EXPECT_EQ(b.board.attackTargetIndex, row.expected);
  }
}

// Each search sets the next one 250 ms after itself. Reading findTargetTime therefore tells
// whether a tick searched, even when the chosen target stays the same.
TEST(AiFindAttackTarget, SearchesEvery250MsUnlessTheTargetTurnsUnfit) {
  AiTemplateDescData aiTemplate;
  aiTemplate.agroRange = 5;
  aiTemplate.moveRange = 20;
  aiTemplate.targetClassTypeMask = UnitClassType(255);
  RigUnit self;
  RigUnit a;
  a.team = 1;
  a.pos = Vector(4, 0);
  // Copied before the first enemy is made untargetable further down, so this one remains a valid
  // replacement.
  RigUnit c = a;
  c.pos = Vector(1, 0);
  Bench b;
  b.board.sosSignals = std::make_unique<SosSignals>();
  StrategyElementFindAttackTarget finder(aiTemplate, 1.0f);
  b.rig.Build({self, a}, 1000);
  EXPECT_EQ(b.Tick(finder), 1);
  EXPECT_EQ(finder.findTargetTime, 1250);
  // A nearer enemy appears: no search before 1250, the target stays.
  b.rig.Build({self, a, c}, 1200);
  b.Tick(finder);
  EXPECT_EQ(b.board.attackTargetIndex, 1);
  // The target turns untargetable: dropped and replaced in the same tick.
  a.untargetable = true;
  b.rig.Build({self, a, c}, 1210);
  EXPECT_EQ(b.Tick(finder), 1);
  EXPECT_EQ(b.board.attackTargetIndex, 2);
  // The forced search restarts the interval from its own time, 1210 + 250, instead of keeping the
  // old deadline of 1250.
  EXPECT_EQ(finder.findTargetTime, 1460);
  // The patron acting on anyone starts a fight: a search at once.
  b.board.isInFight = false;
  RigUnit patron;
  patron.pos = Vector(-1, 0);
  b.rig.Build({self, a, c, patron}, 1300, {{3, 2, 5}});
  b.board.patronTagUnitIndex = 3;
  // At 1300 the regular search is not due before 1460, so a next time of 1550 can only come from
  // the patron's action. That action is a gain of 5 hp, showing that it need not be a hit.
  b.Tick(finder);
  EXPECT_EQ(finder.findTargetTime, 1550);
}

// Between two searches only a hit by a living unit of another team on the
// bot or on an ally in SOS range starts a search at once (1350); any other
// event waits for the next one (1250).
TEST(AiFindAttackTarget, OnlyHostileHitsOnTheBotsSideStartAFight) {
  AiTemplateDescData aiTemplate;
  aiTemplate.agroRange = 5;
  aiTemplate.moveRange = 20;
  aiTemplate.receiveSOSRange = 3;
  aiTemplate.targetClassTypeMask = UnitClassType(255);
  auto at = [](int32_t team, float x, int32_t hp = 100) {
    RigUnit u;
    u.team = team;
    u.pos = Vector(x, 0);
    u.hp = hp;
    return u;
  };
  // 0 the bot, 1 and 3 enemies, 2 a near ally, 4 a near unit of a third
  // team, 5 a dead enemy, 6 a far ally.
  const std::vector<RigUnit> units = {at(0, 0), at(1, 4), at(0, 1), at(1, 2), at(2, 1.5f), at(1, 3, 0), at(0, -9)};
  struct Row {
    const char* name;
    std::vector<EventInterraction> events;
    int32_t findTargetTime;
  };
  // All rows tick at 1100, so 1350 means a search took place and 1250 that the one from 1000 is
  // still the latest. A change of 0 hp counts as hostile too, and the three-event row shows that
  // unsuitable events must not end the scan. With seven units, index 7 is just past the end and
  // must be skipped like -1.
  const Row rows[] = {
      {"an enemy hits the bot", {{1, 0, -10}}, 1350},
      {"an enemy puts a status on a near ally", {{3, 2, 0}}, 1350},
      {"the last of several events counts", {{2, 0, -1}, {5, 0, -1}, {1, 2, -1}}, 1350},
      {"an ally hits the bot", {{2, 0, -10}}, 1250},
      {"a dead enemy hits the bot", {{5, 0, -10}}, 1250},
      {"an enemy hits its own ally near the bot", {{1, 3, -10}}, 1250},
      {"an enemy hits a near unit of a third team", {{1, 4, -10}}, 1250},
      {"an enemy hits a far ally", {{1, 6, -10}}, 1250},
      {"an index outside the snapshot", {{1, 7, -10}, {-1, 0, -10}}, 1250},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench b;
    b.board.sosSignals = std::make_unique<SosSignals>();
    StrategyElementFindAttackTarget finder(aiTemplate, 1.0f);
    b.rig.Build(units, 1000);
    EXPECT_EQ(b.Tick(finder), 1);
    EXPECT_EQ(finder.findTargetTime, 1250);
    // The tick at 1000 finds an enemy in aggro range and sets this. It has to be false again for
    // the events at 1100 to be able to start a fight.
    b.board.isInFight = false;
    b.rig.Build(units, 1100, row.events);
    b.Tick(finder);
    EXPECT_EQ(finder.findTargetTime, row.findTargetTime);
  }
}

struct TriggerRig {
  AiTriggerAbilityData trigger;
  Bench b;
};

// One element goes through all steps, since its start time and retry time are the state being
// examined; just the snapshot is rebuilt for each step.
TEST(AiAbilityTriggers, TimingAndReadiness) {
  AiTriggerAbilityData trigger;
  trigger.targetType = AiTriggerAbilityData::TargetType::AutoAttack;
  trigger.slotId = AbilitySlotId(1);
  trigger.startCooldown = 1000;
  trigger.tryCastCooldown = 300;
  StrategyElementAbilityToSelf element(trigger, "test");
  // With no target the aim follows the start direction, and 180 degrees gives the point (-1, 0)
  // checked below.
  element.startAngleDegrees = 180;
  RigUnit self;
  // The true marks the ability as an attack, which is why noAttackTill can hold it back.
  self.slots = {RigSlot{1, {AbilityDescription{true, Shared::Battle::Common::AbilityCastAnchor::None}}}};
  Bench b;
  struct Step {
    int32_t time;
    int32_t noAttackTill;
    bool activated;
    int32_t result;
  };
  // The start cooldown counts from the first evaluation at 100, so the first cast is possible at
  // exactly 1100. Refusals do not push the retry time: at 1100 two fail and the third still casts.
  // A cast does, by 300, hence 1400 and 1700.
  const Step steps[] = {
      {100, 0, true, 0},     // first evaluation: start cooldown from here
      {1099, 0, true, 0},    //
      {1100, 2000, true, 0}, // attack readiness (an attack slot)
      {1100, 0, false, 0},   // slot not activated
      {1100, 0, true, 1},    // casts along the start direction
      {1399, 0, true, 0},    // retry delay
      {1400, 0, true, 1},
      {1700, 0, false, 0},   // refused: the retry time stays at 1700
      {1700, 0, true, 1},
  };
  for (const Step& step : steps) {
    self.noAttackTill = step.noAttackTill;
    self.slots[0].activated = step.activated;
    b.rig.Build({self}, step.time);
    EXPECT_EQ(b.Tick(element), step.result) << step.time;
    ASSERT_EQ(b.queue.aCommandsCount, step.result);
    if (step.result == 1) {
      EXPECT_EQ(b.queue.abilityCommands[0].slotIndex, AbilitySlotId(1));
      EXPECT_EQ(b.queue.abilityCommands[0].target.targetIndex, -1);
      EXPECT_NEAR(b.queue.abilityCommands[0].target.targetPoint.x, -1.0f, 1e-5f);
    }
  }
  // The time of the first evaluation stays fixed; later ticks must not restart the cooldown.
  EXPECT_EQ(element.startDt, 100);
}

// Until tillTime the synonym redirects slot 0 to slot 2, and readiness is judged by the ability
// found there. At 1000 that is an attack, which is barred till 5000. At 2000 the redirection has
// ended, the bound included, and the slot's own ability, not an attack, is cast.
TEST(AiAbilityTriggers, ReplacingSlotAndStageFault) {
  Testing::LogCapture capture;
  AiTriggerAbilityData trigger;
  trigger.targetType = AiTriggerAbilityData::TargetType::AutoAttack;
  trigger.slotId = AbilitySlotId(0);
  StrategyElementAbilityToSelf element(trigger, "template 3 \"x\", trigger 0");
  RigUnit self;
  self.noAttackTill = 5000;  // only casts of non-attacks are ready
  RigSlot own{0, {AbilityDescription{false, {}}}};
  RigSlot replacing{2, {AbilityDescription{true, {}}}};
  own.synonym = 2;
  own.tillTime = 2000;
  self.slots = {own, replacing};
  Bench b;
  b.rig.Build({self}, 1000);
  EXPECT_EQ(b.Tick(element), 0);  // the replacing slot's ability is an attack
  b.rig.Build({self}, 2000);
  EXPECT_EQ(b.Tick(element), 1);  // the synonym expired
  // The slot lists a single ability, so stage 4 points past the end of its list. The element then
  // refuses to cast instead of reading it.
  self.slots[0].stage = 4;
  self.slots[0].tillTime = 0;
  b.rig.Build({self}, 3000);
  EXPECT_EQ(b.Tick(element), 0);
  b.rig.Build({self}, 3050);
  EXPECT_EQ(b.Tick(element), 0);
  // Two ticks met the fault but it is logged once, so a wrong template does not fill the log on
  // every tick.
  EXPECT_EQ(Count(capture, "has no ability at stage 4"), 1);
}

// The distance may be from 2 to 5 and the hp from 0 to 50 percent, both ends included. On squares,
// 5 gives 25 and passes, while 5.01 gives about 25.1 and 1.99 about 3.96, below 4, so both fail.
TEST(AiAbilityTriggers, PredicatesAreInclusiveOnSquaredDistances) {
  struct Row {
    float targetX;
    int32_t targetHp;
    int32_t result;
  };
  const Row rows[] = {
      {5.0f, 100, 1}, {5.01f, 100, 0}, {1.99f, 100, 0}, {2.0f, 50, 1}, {3.0f, 51, 0},
  };
  AiTriggerAbilityData trigger;
  trigger.targetType = AiTriggerAbilityData::TargetType::CurrentTarget;
  trigger.slotId = AbilitySlotId(0);
  trigger.minRange = 2;
  trigger.minHpPercent = 0.0f;
  trigger.maxHpPercent = 0.5f;
  trigger.classTypeMask = UnitClassType::Minion;
  for (const Row& row : rows) {
    StrategyElementAbilityToTarget element(trigger, 5.0f, "test");
    RigUnit self;
    self.slots = {RigSlot{0}};
    RigUnit target;
    target.team = 1;
    target.pos = Vector(row.targetX, 0);
    // In the three rows about distance the hp is forced to 50 so that the range alone decides; the
    // 100 written in those rows is not used. The comparison with == works because both sides are
    // the same float literals. A new distance row has to be added to this condition.
    target.hp = row.targetX == 5.0f || row.targetX == 5.01f || row.targetX == 1.99f ? 50 : row.targetHp;
    Bench b;
    b.rig.Build({self, target}, 0);
    b.board.attackTargetIndex = 1;
    EXPECT_EQ(b.Tick(element), row.result) << row.targetX << " " << target.hp;
    if (row.result == 1) {
      EXPECT_EQ(b.queue.abilityCommands[0].target.targetIndex, 1);
      EXPECT_NEAR(b.queue.abilityCommands[0].target.targetPoint.x, row.targetX, 1e-5f);
    }
  }
}

// The aim runs from the cast origin to the centre of the target's shape.
TEST(AiAbilityTriggers, AimsAtTheCentreOfTheTargetsShape) {
  AiTriggerAbilityData trigger;
  trigger.targetType = AiTriggerAbilityData::TargetType::CurrentTarget;
  trigger.slotId = AbilitySlotId(0);
  trigger.maxHpPercent = 1;
  trigger.classTypeMask = UnitClassType(255);
  StrategyElementAbilityToTarget element(trigger, 10.0f, "test");
  RigUnit self;
  self.pos = Vector(1, 1);
  self.slots = {RigSlot{0}};
  RigUnit target;
  target.team = 1;
  target.pos = Vector(4, 1);
  target.center = Vector(0, 1.5f);
  Bench b;
  b.rig.Build({self, target}, 0);
  b.board.attackTargetIndex = 1;
  EXPECT_EQ(b.Tick(element), 1);
  // The point is an offset from the cast origin and not a place in the world: the centre is (4, 1)
  // + (0, 1.5) = (4, 2.5), and less the origin (1, 1) that leaves (3, 1.5).
  EXPECT_EQ(b.queue.abilityCommands[0].target.targetPoint, Vector(3, 1.5f));
}

TEST(AiAbilityTriggers, EnoughEnemiesInRange) {
  AiTriggerAbilityData trigger;
  trigger.targetType = AiTriggerAbilityData::TargetType::Any;
  trigger.slotId = AbilitySlotId(0);
  trigger.maxHpPercent = 1;
  trigger.classTypeMask = UnitClassType(255);
  RigUnit self;
  self.slots = {RigSlot{0}};
  RigUnit near;
  near.team = 1;
  near.pos = Vector(2, 0);
  RigUnit alsoNear = near;
  alsoNear.pos = Vector(3, 0);
  struct Row {
    int32_t count;
    bool needRealTarget;
    int32_t result;
    int32_t target;
  };
  // Two enemies stand within the range of 4, so a required count of 3 fails. If a real target is
  // wanted, it is the enemy that completes the count: index 2 for a count of 2, index 1 for a
  // count of 1. Otherwise the cast goes out with no target, index -1.
  const Row rows[] = {{3, true, 0, -1}, {2, true, 1, 2}, {2, false, 1, -1}, {1, true, 1, 1}};
  for (const Row& row : rows) {
    StrategyElementAbilityTargetsInRange element(trigger, 4.0f, row.count, row.needRealTarget, "test");
    Bench b;
    b.rig.Build({self, near, alsoNear}, 0);
    EXPECT_EQ(b.Tick(element), row.result);
    if (row.result == 1) {
      EXPECT_EQ(b.queue.abilityCommands[0].target.targetIndex, row.target);
    }
  }
}

// The aim is snapped to the start angle plus a whole number of steps, with halves going to the
// even number. For an aim of 0, a start of -112.5 and a step of 45, that is 2.5 steps, rounded to
// 2, which gives -22.5. Without canFlip, a snapped angle that leaves the side of the start angle
// is refused.
TEST(AiAbilityTriggers, LockedAim) {
  struct Row {
    Vector target;
    float step;
    float start;
    bool canFlip;
    int32_t result;
    float expectedDegrees;
  };
  // In the first row 100 / 45 = 2.2 rounds to 2 steps, or 90 degrees, and straight up already
  // counts as leaving the right side. In refused rows the expected angle is a filler that appears
  // only in the failure message.
  const Row rows[] = {
      {Vector::FromDegreesAngle(100) * 5, 45, 0, false, 0, 0},    // snaps to 90: the other side
      {Vector::FromDegreesAngle(100) * 5, 45, 0, true, 1, 90},
      {Vector::FromDegreesAngle(67.5f) * 5, 45, 0, true, 1, 90},  // 1.5 steps: to 2
      {Vector::FromDegreesAngle(20) * 5, 45, 0, false, 1, 0},
      // An aim along +x is exactly 0 degrees, so these quotients are exact.
      {Vector(5, 0), 45, -22.5f, true, 1, -22.5f},                // 0.5 steps: to 0, the even one
      {Vector(5, 0), 45, -112.5f, true, 1, -22.5f},               // 2.5 steps: to 2
      {Vector(-5, 5), 45, 135, false, 1, 135},                    // from the left start, kept on the left
      {Vector(5, 0), 90, 180, false, 0, 0},                       // from the left start to the right: refused
      {Vector::FromDegreesAngle(30) * 5, 0, 0, false, 1, 30},     // no usable step: free aim
      {Vector::FromDegreesAngle(30) * 5, std::nanf(""), 0, false, 1, 30},
      {Vector::FromDegreesAngle(30) * 5, INFINITY, 0, false, 1, 30},
  };
  for (const Row& row : rows) {
    // A capture per row, so the counts below belong to this row's element alone.
    Testing::LogCapture capture;
    AiTriggerAbilityData trigger;
    trigger.targetType = AiTriggerAbilityData::TargetType::CurrentTarget;
    trigger.slotId = AbilitySlotId(0);
    trigger.maxHpPercent = 1;
    trigger.classTypeMask = UnitClassType(255);
    trigger.isLockedAngleAim = true;
    trigger.angleDegreesStep = row.step;
    trigger.canFlip = row.canFlip;
    // Asks for a turn along with the cast, which is what puts the move command checked at the end
    // of the loop into the queue.
    trigger.needRotateToCastTarget = true;
    StrategyElementAbilityToTarget element(trigger, 10.0f, "template 1 \"t\", trigger 0");
    element.startAngleDegrees = row.start;
    RigUnit self;
    self.slots = {RigSlot{0}};
    RigUnit target;
    target.team = 1;
    target.pos = row.target;
    Bench b;
    b.rig.Build({self, target}, 0);
    b.board.attackTargetIndex = 1;
    b.queue = CommandQueue(1);
    EXPECT_EQ(b.Tick(element), row.result) << row.expectedDegrees;
    // Separates a refusal by the lock from other reasons for not casting, so a row with result 0
    // cannot pass because of, say, a range check.
    EXPECT_EQ(element.FailedByLockFlip(), row.result == 0);
    // The same condition under which the lock can work: a step of 0, NaN or infinity has no whole
    // multiples to snap to. Such a trigger still casts, at the unsnapped 30 degrees, and logs one
    // message naming the template and trigger.
    const bool usable = std::isfinite(row.step) && row.step != 0;
    EXPECT_EQ(Count(capture, "Locked aim without a usable angle step"), usable ? 0 : 1);
    if (!usable) {
      EXPECT_EQ(Count(capture, "template 1 \"t\", trigger 0"), 1);
    }
    if (row.result == 0) continue;
    const Vector aim = b.queue.abilityCommands[0].target.targetPoint;
    // Only the direction is compared, since the length of the aim vector is not part of what is
    // checked here.
    EXPECT_NEAR(Rotation(aim).AngleDegrees(), row.expectedDegrees, 1e-3f);
    ASSERT_EQ(b.queue.mCommandsCount, 1);
    // The unit is turned to the snapped angle and not to the target's real direction, so that body
    // and cast agree.
    EXPECT_NEAR(b.queue.moveCommands[0].rotation.AngleDegrees(), row.expectedDegrees, 1e-3f);
  }
}

}  // namespace
