/*
 * Runs the local hero ahead of its trusted state by replaying queued move commands, and the
 * movement imposed on it, through an inertial solver. PredictionComponentYal cuts each tick into
 * command chunks and hands them to one of two predictions, which queue them and may rewrite what
 * gets sent. AdvanceTime later drains the queues and moves PredictState, which
 * GetPredictedPosition reports. MovementLogicYal steps the drawn state and the estimates alike
 * with one shared solver. Init must precede use, and DeInit must come while the owner and world
 * still exist.
 */
#include "client/battle/world/MovementPrediction.h"

#include <exception>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "client/battle/world/ClientEntities.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Client::Battle::Untrusted {

using Common::MoveCollisionType;
using Geom2d::Rotation;
using Geom2d::Vector;

namespace {

// One setting shared by all components; a component reads it in Init, so a change reaches it only
// at its next Init.
PredictionKind& KindSlot() {
  static PredictionKind kind = PredictionKind::Trusted;
  return kind;
}

// The share of a chunk a piece covers; a chunk without length has none
// (an empty chunk standing in for missing time).
float Share(DeltaTime piece, DeltaTime whole) { return whole > DeltaTime::Zero() ? piece / whole : 0.0f; }

}  // namespace

CommandsChunk CommandsChunk::FromCommand(const Common::Commands::MoveToCommandData& command) {
  CommandsChunk chunk;
  chunk.Delta = command.Delta();
  chunk.Direction = command.Direction();
  chunk.IsTryJump = command.IsTryJump();
  chunk.IsTryCrouch = command.IsTryCrouch();
  chunk.IsPosAbsolute = command.IsAbsolutePos();
  chunk.mLength = command.Duration();
  return chunk;
}

// --- PredictionState ------------------------------------------------------------------------

void PredictionState::TakeFrom(const Common::UnitData& owner, const Shared::Battle::IWorld& world) {
  // Without a position component the earlier Position and Direction stay as they were.
  if (owner.PositionComponent() != nullptr) {
    Position = owner.Position();
    Direction = owner.Direction();
  }
  if (owner.InertialState() != nullptr) InertialState.CopyFrom(owner.InertialState()->GetUnitInertialState());
  // Without a topology the role's raw team id is cast directly, so a collision mask can still be
  // built.
  const Common::Team team = world.Topology() != nullptr
                                ? Common::TeamExt::GetTeamId(*world.Topology(), owner.Role())
                                : Common::Team(owner.Role().TeamId());
  CollisionMask = Common::MovementUtils::CollisionMaskFromTeamID(team, false);
  // Comes last because it raises MoveFlagsChanged, and listeners should find the other fields
  // already updated.
  SetMoveFlags(owner.AnimationStateComponent() != nullptr ? owner.AnimationStateComponent()->MoveFlags() : 0);
}

void PredictionState::Init(const Common::UnitData& owner, const Shared::Battle::IWorld& world) {
  // TakeFrom leaves the collision type alone, so it is set here; CopyFrom relies on that to keep
  // the current one.
  CollisionType = MoveCollisionType::WithCollisions;
  TakeFrom(owner, world);
}

void PredictionState::CopyFrom(const Common::UnitData& owner, const Shared::Battle::IWorld& world) {
  TakeFrom(owner, world);
}

// Subscriptions are not copied. The target raises its own MoveFlagsChanged, so copying into the
// drawn state also notifies the animation component.
void PredictionState::CopyState(const PredictionState& from) {
  Position = from.Position;
  Direction = from.Direction;
  InertialState.CopyFrom(from.InertialState);
  CollisionMask = from.CollisionMask;
  CollisionType = from.CollisionType;
  SetMoveFlags(from.mMoveFlags);
}

// --- MovementLogicYal -----------------------------------------------------------------------

MovementLogicYal::MovementLogicYal(const Common::UnitData& owner, const Shared::Battle::IWorld& world)
    : mMovement(world.Movement()) {
  try {
    // If this throws, mLogic stays null: imposed movement and rotation still apply, but the hero's
    // own input no longer moves it.
    mLogic = std::make_unique<Common::InertialLogic>(owner, world);
  } catch (const std::exception& e) {
    Shared::Log::e("Prediction: no movement solver for unit {0} ({1})", owner.Id().mId, e.what());
  }
}

void MovementLogicYal::DeInit() {
  if (mLogic != nullptr) mLogic->DeInit();
}

// With zero command time MoveComposite returns before the solver, so only the imposed displacement
// is applied and inertia carries on untouched, unless the chunk switches collisions off.
void MovementLogicYal::MoveForce(PredictionState& state, const ForceMoveChunk& forceChunk, DeltaTime forceLength) {
  MoveComposite(state, forceChunk, forceLength, CommandsChunk::BuildEmpty(DeltaTime::Zero()), DeltaTime::Zero());
}

// The empty force chunk has the default WithCollisions type, so running a command this way also
// ends a collision-free phase of the state.
void MovementLogicYal::MovePredict(PredictionState& state, const CommandsChunk& predictChunk, DeltaTime predictLength) {
  MoveComposite(state, ForceMoveChunk::BuildEmpty(DeltaTime::Zero()), DeltaTime::Zero(), predictChunk, predictLength);
}

// Steps one state through a force piece and a command piece that happen together. The order
// matters: rotation first, then the return to collisions, then the imposed shift, and last the
// hero's own step, which starts from the shifted position. Each piece must lie within its chunk's
// length.
void MovementLogicYal::MoveComposite(PredictionState& state, const ForceMoveChunk& forceChunk, DeltaTime forceLength,
                                     const CommandsChunk& predictChunk, DeltaTime predictLength) {
  DBG::Diagnostics::Assert(forceLength >= DeltaTime::Zero() && forceLength <= forceChunk.Length() &&
                               predictLength >= DeltaTime::Zero() && predictLength <= predictChunk.Length(),
                           "Prediction: pieces {0} of {1} and {2} of {3}", forceLength.MilliSeconds(),
                           forceChunk.Length().MilliSeconds(), predictLength.MilliSeconds(),
                           predictChunk.Length().MilliSeconds());
  // A hero that cannot turn takes the rotation captured with the force chunk, even when no command
  // time passes. Otherwise the direction changes only when command time is spent.
  if (forceChunk.NoRotate) {
    state.Direction = forceChunk.ForceRotation;
  } else if (predictLength > DeltaTime::Zero()) {
    Rotation wanted = predictChunk.Direction;
    // CorrectDirection may alter its argument, so it works on a copy and the queued chunk keeps
    // the input direction.
    if (mLogic != nullptr) mLogic->CorrectDirection(wanted);
    state.Direction = wanted;
  }
  const Vector facing = state.Direction.Direction();

  // Only the switch from no collisions to collisions needs this. The hero may have ended inside
  // level geometry, and the raycast and the solver below should start from a passable point.
  if (forceChunk.CollisionType == MoveCollisionType::WithCollisions &&
      state.CollisionType != MoveCollisionType::WithCollisions) {
    if (mMovement != nullptr && !mMovement->IsPointPassable(state.CollisionMask, state.Position)) {
      state.Position = mMovement->ClosestPassablePoint(state.CollisionMask, state.Position, PASSABLE_POINT_SEEK_RADIUS);
    }
  }
  // Stored after the check above, which needs the previous type to notice the switch.
  state.CollisionType = forceChunk.CollisionType;

  if (forceLength > DeltaTime::Zero()) {
    // The imposed shift is spread evenly over the chunk: 2 units over 100 ms give a 25 ms piece 2
    // * 0.25 = 0.5 units.
    Vector f = forceChunk.ForceMove * Share(forceLength, forceChunk.Length());
    if (!f.NearZero()) {
      if (state.CollisionType == MoveCollisionType::WithCollisions && mMovement != nullptr) {
        const Vector target = state.Position + f;
        Vector hit;
        Vector normal;
        // A hit shortens the shift to the corrected contact point; the remainder is dropped, not
        // slid along the wall.
        if (mMovement->RaycastNoSlide(state.CollisionMask, state.Position, target, hit, normal)) {
          f = Common::MovementUtils::CorrectHitPosition(hit, normal, state.Position, target) - state.Position;
        }
      }
      state.Position = state.Position + f;
    }
  }

  // While collisions are off the solver is skipped, so the hero's own input has no effect and the
  // move flags keep their last value. Inertia is reset so that speed from before this phase does
  // not resume afterwards.
  if (state.CollisionType != MoveCollisionType::WithCollisions) {
    DBG::Diagnostics::Assert(forceChunk.NoMove,
                             "Prediction: not supported force move without collisions with CanMove == true");
    state.InertialState.Reset();
    return;
  }
  if (predictLength <= DeltaTime::Zero() || mLogic == nullptr) return;
  Vector delta = Vector::Zero;
  bool jump = false;
  bool crouch = false;
  // A hero that cannot move itself still goes through the solver with zero input, so its move
  // flags keep being refreshed.
  if (!forceChunk.NoMove) {
    // Jump and crouch are passed whole to each piece of a split chunk, while Delta is divided: 1
    // unit over 50 ms gives a 10 ms piece 0.2.
    delta = predictChunk.Delta * Share(predictLength, predictChunk.Length());
    jump = predictChunk.IsTryJump;
    crouch = predictChunk.IsTryCrouch;
  }
  bool isMoveForward = false;
  const Vector step = mLogic->CalcNewDelta(delta, facing, jump, crouch, predictLength, state.Position,
                                           state.InertialState, isMoveForward);
  state.Position = state.Position + step;
  // Must be read right after CalcNewDelta: the same solver also steps the other states, and a
  // later step would replace this result.
  const Common::MoveState& frame = mLogic->CurrentState();
  state.SetMoveFlags(Shared::Battle::AnimationTolvaneHelper::Construct(frame.IsMoving, frame.IsFlyUp(), !frame.IsOnGround(),
                                                               !isMoveForward, frame.IsStartJump, frame.IsCrouching));
}

// --- PredictionData -------------------------------------------------------------------------

void PredictionData::Init(const Shared::Battle::IWorld& world, Common::UnitData& owner,
                          IPredictionMovementLogic& movementLogic) {
  mMovementLogic = &movementLogic;
  // Cleared before PredictState.Init, which raises the event; a listener left from an earlier
  // owner would otherwise be called.
  PredictState.MoveFlagsChanged.Clear();
  PredictState.Init(owner, world);
  Common::IUnitAnimationStateComponent* animation = owner.AnimationStateComponent();
  // A null animation component casts to null as well, so the error below is logged only for a
  // component that exists but has the wrong type.
  auto* changeable = dynamic_cast<Common::IChangeableComponent*>(animation);
  if (animation != nullptr && changeable == nullptr) {
    Shared::Log::e("Prediction: the animation state of unit {0} is not a changeable component", owner.Id().mId);
  }
  if (changeable != nullptr) {
    // The lambda holds a bare pointer, so the subscription must not outlive the owner's animation
    // component; DeInit drops it.
    mFlagsSubscription = PredictState.MoveFlagsChanged.Add([changeable] { changeable->ProcessChangeFlag(); });
  }
  // The accumulator keeps references to the logic and to PredictState, so both must outlive it.
  // Its queues start empty, which matches the zero lag set next.
  mMoveAccumulator = std::make_unique<PredictionAccumulator>(movementLogic, PredictState);
  mPredictLag = DeltaTime::Zero();
}

void PredictionData::DeInit() {
  // With the accumulator gone, adding chunks and advancing do nothing; PredictState keeps its last
  // values.
  mMoveAccumulator.reset();
  mPredictLag = DeltaTime::Zero();
  PredictState.MoveFlagsChanged.Clear();
  mFlagsSubscription = 0;
  mMovementLogic = nullptr;
}

void PredictionData::AddForceChunk(const ForceMoveChunk& chunk) {
  if (mMoveAccumulator != nullptr) mMoveAccumulator->AddPersistChunk(chunk);
}

void PredictionData::ProcessChunk(const CommandsChunk& chunk) {
  if (mMoveAccumulator == nullptr) return;
  mMoveAccumulator->AddPredictChunk(chunk);
  // mPredictLag mirrors the command time still queued, so it must grow by exactly the length that
  // was added.
  mPredictLag += chunk.Length();
}

void PredictionData::AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta) {
  if (mMoveAccumulator == nullptr) return;
  // The two arguments differ in kind: forceLag is the force time to leave queued, predictDelta the
  // command time to consume. With 100 ms of commands queued, a delta of 16 leaves 84. If 50 ms of
  // force time is queued and forceLag is 30, 20 ms of force runs against those 16 ms, a speed
  // scale of 1.25. A delta beyond the queued time makes the lag negative and trips the assertion
  // in AdvanceTimes.
  mPredictLag -= predictDelta;
  mMoveAccumulator->AdvanceTimes(forceLag, mPredictLag);
}

void PredictionData::ReCalcPredictFinalState(PredictionState& state) {
  if (mMoveAccumulator != nullptr) mMoveAccumulator->ReCalcPredictFinalState(state);
}

// --- PredictionTrusted ----------------------------------------------------------------------

void PredictionTrusted::Init(const Shared::Battle::IWorld& world, Common::UnitData& owner,
                             IPredictionMovementLogic& movementLogic) {
  mWorld = &world;
  mOwner = &owner;
  mPrediction.Init(world, owner, movementLogic);
}

void PredictionTrusted::DeInit() {
  mPrediction.DeInit();
  mWorld = nullptr;
  mOwner = nullptr;
}

void PredictionTrusted::GetPredictedPosition(Vector& position, Rotation& direction) const {
  position = mPrediction.PredictState.Position;
  direction = mPrediction.PredictState.Direction;
}

void PredictionTrusted::GetPredictedServerPosition(Vector& position, Rotation& direction) const {
  // This prediction keeps no separate estimate of the trusted side, so both getters give the drawn
  // state.
  GetPredictedPosition(position, direction);
}

bool PredictionTrusted::ProcessChunk(CommandsChunk& commandsChunk, bool allowCorrection) {
  // The raw input is queued before the chunk is rewritten below; otherwise an absolute position
  // would be replayed as a displacement.
  mPrediction.ProcessChunk(commandsChunk);
  if (!allowCorrection) return false;
  // PredictState has run only as far as the last AdvanceTime, so the position sent does not yet
  // include this chunk. At (3, 0) with an input of 0.5, (3, 0) is sent, and the 0.5 shows up as
  // later frames consume the queue.
  commandsChunk.Delta = mPrediction.PredictState.Position;
  commandsChunk.Direction = mPrediction.PredictState.Direction;
  commandsChunk.IsTryJump = false;
  commandsChunk.IsTryCrouch = false;
  commandsChunk.IsPosAbsolute = true;
  return true;
}

void PredictionTrusted::ResetPrediction() {
  // The queues are kept, so commands still waiting run on from the trusted position. The collision
  // type is kept too.
  if (mOwner != nullptr && mWorld != nullptr) mPrediction.PredictState.CopyFrom(*mOwner, *mWorld);
}

// --- PredictionWithCorrectionYal -------------------------------------------------------------

CommandsChunk PredictionWithCorrectionYal::VariantChunkIterator::Current() const {
  // Valid only after MoveNext has returned true; before that the index is -1 and would select the
  // right-hand input. Jump and crouch stay false in both variants.
  CommandsChunk chunk;
  chunk.Delta = mVariantIndex == 0 ? Vector(-1.0f, 0.0f) : Vector(1.0f, 0.0f);
  chunk.Direction = mDirection;
  chunk.mLength = mLength;
  return chunk;
}

void PredictionWithCorrectionYal::Init(const Shared::Battle::IWorld& world, Common::UnitData& owner,
                                       IPredictionMovementLogic& movementLogic) {
  mOwner = &owner;
  mWorld = &world;
  // All states start from the same owner state, so the distances compared later begin at zero.
  for (PredictionState* state : {&mPersistState, &mPredictServerStartState, &mPredictServerFinalState,
                                 &mPredictFinalState, &mTempState, &mTempState2}) {
    state->Init(owner, world);
  }
  mMovementLogic = &movementLogic;
  mPrediction.Init(world, owner, movementLogic);
  // The server accumulator keeps references to these three members and moves them in place.
  mServerAccumulator = std::make_unique<PredictionServerAccumulator<ForceMoveChunk, CommandsChunk, PredictionState>>(
      movementLogic, mPersistState, mPredictServerStartState, mPredictServerFinalState);
}

void PredictionWithCorrectionYal::DeInit() {
  mServerAccumulator.reset();
  mPrediction.DeInit();
  mMovementLogic = nullptr;
  for (PredictionState* state : {&mPersistState, &mPredictServerStartState, &mPredictServerFinalState,
                                 &mPredictFinalState, &mTempState, &mTempState2}) {
    state->MoveFlagsChanged.Clear();
  }
  mOwner = nullptr;
  mWorld = nullptr;
}

void PredictionWithCorrectionYal::GetPredictedPosition(Vector& position, Rotation& direction) const {
  position = mPrediction.PredictState.Position;
  direction = mPrediction.PredictState.Direction;
}

void PredictionWithCorrectionYal::GetPredictedServerPosition(Vector& position, Rotation& direction) const {
  // The estimate of where the trusted side ends up after the commands sent so far.
  position = mPredictServerFinalState.Position;
  direction = mPredictServerFinalState.Direction;
}

void PredictionWithCorrectionYal::AddForceChunk(const ForceMoveChunk& forceChunk) {
  mPrediction.AddForceChunk(forceChunk);
  // Reads the owner as it is now, so the trusted chunk must already be applied to it when this is
  // called.
  if (mOwner != nullptr && mWorld != nullptr) mPersistState.CopyFrom(*mOwner, *mWorld);
  // The start estimate advances by the time the trusted side has just covered, so it can be
  // compared with mPersistState: of 150 ms unconfirmed, a 50 ms chunk leaves 100. Only the hero's
  // own commands are replayed here, so an imposed shift appears as drift, which AdvanceTime
  // handles.
  if (mServerAccumulator != nullptr) mServerAccumulator->CutPredictServerQueue(forceChunk.Length());
}

float PredictionWithCorrectionYal::CheckDistance(const CommandsChunk& chunk) {
  // Needs a fresh mPredictFinalState, which ProcessChunk recalculates first. The distance covers
  // position only, not direction or inertia.
  mMovementLogic->CopyState(mPredictServerFinalState, mTempState);
  mMovementLogic->MovePredict(mTempState, chunk, chunk.Length());
  return mMovementLogic->CalcCorrectionDistance(mTempState, mPredictFinalState);
}

bool PredictionWithCorrectionYal::CorrectChunk(CommandsChunk& chunk) {
  float best = CheckDistance(chunk);
  // mTempState2 holds the end state of the best candidate so far. It is filled before the early
  // return because ProcessChunk uses it whether or not the chunk is corrected.
  mMovementLogic->CopyState(mTempState, mTempState2);
  if (double(best) <= CORRECTION_DISTANCE) return false;
  bool corrected = false;
  VariantChunkIterator variants(chunk.Length(), chunk.Direction);
  while (variants.MoveNext()) {
    const CommandsChunk variant = variants.Current();
    const float distance = CheckDistance(variant);
    // A tie keeps the earlier candidate. If the original input ends 0.5 away, left 0.6 and right
    // 0.3, the right input is chosen; an original at 0.015 never gets this far.
    if (distance < best) {
      // The variant keeps the length and direction, so the tick's time still adds up, but a jump
      // or crouch in the original is lost.
      chunk = variant;
      mMovementLogic->CopyState(mTempState, mTempState2);
      best = distance;
      corrected = true;
    }
  }
  return corrected;
}

bool PredictionWithCorrectionYal::ProcessChunk(CommandsChunk& commandsChunk, bool allowCorrection) {
  if (mServerAccumulator == nullptr || mMovementLogic == nullptr) return false;
  // The local prediction queues the original input before any correction, so a replaced chunk
  // changes what is sent and not what is drawn.
  mPrediction.ProcessChunk(commandsChunk);
  mPrediction.ReCalcPredictFinalState(mPredictFinalState);
  if (allowCorrection) {
    const bool corrected = CorrectChunk(commandsChunk);
    // Stores the end state already computed for the chosen chunk, which saves running it a second
    // time.
    mServerAccumulator->SetPredictServerChunk(commandsChunk, mTempState2);
    return corrected;
  }
  mServerAccumulator->AddPredictServerChunk(commandsChunk);
  return false;
}

void PredictionWithCorrectionYal::AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta) {
  if (mServerAccumulator == nullptr || mMovementLogic == nullptr) return;
  mPrediction.AdvanceTime(forceLag, predictDelta);
  mPrediction.ReCalcPredictFinalState(mPredictFinalState);
  // The start estimate and the trusted state describe the same moment. If they differ by more than
  // the threshold, both estimates restart from the trusted state and the unconfirmed commands are
  // replayed.
  if (double(mMovementLogic->CalcCorrectionDistance(mPersistState, mPredictServerStartState)) > PERSIST_DRIFT) {
    mServerAccumulator->ReCalcPredictServerState();
  }
  // Checked after the possible rebuild, so it compares the local end with the newest estimate. The
  // copy raises the drawn state's flag event as well.
  if (mMovementLogic->CalcCorrectionDistance(mPredictFinalState, mPredictServerFinalState) > SNAP_DISTANCE) {
    mMovementLogic->CopyState(mPredictServerFinalState, mPrediction.PredictState);
  }
}

void PredictionWithCorrectionYal::ResetPrediction() {
  // mPersistState is the trusted state as of Init or the last force chunk, not a fresh read of the
  // owner.
  if (mMovementLogic != nullptr) mMovementLogic->CopyState(mPersistState, mPrediction.PredictState);
}

// --- PredictionComponentYal -----------------------------------------------------------------

PredictionComponentYal::PredictionComponentYal() : mPrediction(std::make_unique<PredictionTrusted>()) {}

PredictionComponentYal::~PredictionComponentYal() = default;

void PredictionComponentYal::SetKind(PredictionKind kind) { KindSlot() = kind; }
PredictionKind PredictionComponentYal::Kind() { return KindSlot(); }

PredictionComponentYal* PredictionComponentYal::Construct(const Shared::Battle::IWorld& world,
                                                          Common::UnitData& owner) {
  auto* component = Shared::ObjectPool<PredictionComponentYal>::Allocate();
  component->Init(world, owner);
  return component;
}

void PredictionComponentYal::InstallAsPrediction(PredictionKind kind) {
  SetKind(kind);
  // The factory does not capture the kind; Init reads the shared setting, so a later SetKind still
  // affects components built through it.
  UnitImplYal::SetPredictionFactory([](IUntrustedWorld& world, Common::UnitData& unit) -> IPredictionComponent* {
    return Construct(world, unit);
  });
}

void PredictionComponentYal::Init(const Shared::Battle::IWorld& world, Common::UnitData& owner) {
  // A pooled component keeps its prediction unless the setting changed.
  if (mKind != KindSlot()) {
    // mKind must match the type mPrediction holds; the constructor starts both as trusted, which
    // makes the comparison valid on first use.
    mKind = KindSlot();
    if (mKind == PredictionKind::WithCorrection) {
      mPrediction = std::make_unique<PredictionWithCorrectionYal>();
    } else {
      mPrediction = std::make_unique<PredictionTrusted>();
    }
  }
  SetOwner(&owner);
  mWorld = &world;
  // Built before mPrediction->Init, which keeps a reference to it.
  mMovementLogic = std::make_unique<MovementLogicYal>(owner, world);
  mPrediction->Init(world, owner, *mMovementLogic);
  // Gives idle time a facing before the first move command arrives.
  mLastCmdRotation = owner.PositionComponent() != nullptr ? owner.Direction() : Rotation::Identity;
}

void PredictionComponentYal::DeInit() {
  if (mOwner != nullptr) {
    mLastCmdRotation = Rotation::Identity;
    // The prediction lets go of the movement logic before it is destroyed below. The prediction
    // object itself stays for the next Init.
    mPrediction->DeInit();
    if (mMovementLogic != nullptr) mMovementLogic->DeInit();
    mWorld = nullptr;
    mMovementLogic.reset();
  }
  BaseComponent::DeInit();
}

void PredictionComponentYal::AddForceChunk(Vector forceMove, DeltaTime length, MoveCollisionType collisionType) {
  ForceMoveChunk chunk;
  chunk.ForceMove = forceMove;
  // Rotation and the self-move limits are captured now, because the chunk may be replayed frames
  // later when the owner has changed. Without a parameter component the hero counts as free to
  // move and turn.
  chunk.ForceRotation = mOwner != nullptr && mOwner->PositionComponent() != nullptr ? mOwner->Direction()
                                                                                   : Rotation::Identity;
  chunk.CollisionType = collisionType;
  const Common::UnitParamSetComponent* params = mOwner != nullptr ? mOwner->UnitParametersComponent() : nullptr;
  chunk.NoMove = params != nullptr && !params->CanSelfMove();
  chunk.NoRotate = params != nullptr && !params->CanSelfRotate();
  chunk.mLength = length;
  mPrediction->AddForceChunk(chunk);
}

// Passes commands on in order, sending moves through the prediction first, then fills the rest of
// the tick with an idle chunk so that the predicted time matches the tick: 30 ms of moves in a 50
// ms tick get 20 ms of idle. When prediction is inactive the commands are released, and the whole
// tick is predicted as idle without being sent.
void PredictionComponentYal::Process(const ICommandReader& commands, ICommandWriter& cmdAccumulator,
                                     TimeSpan curIdlePeriod, bool isPredictionActive) {
  namespace Cmd = Common::Commands;
  DeltaTime covered = DeltaTime::Zero();
  const int32_t count = commands.Count();
  for (int32_t i = 0; i < count; ++i) {
    Cmd::ICommandDataCtl* command = commands[i];
    if (!isPredictionActive) {
      // Not sent: given back here.
      if (auto* releasable = dynamic_cast<Shared::IReleasable*>(command)) releasable->Release();
      continue;
    }
    auto* move = command != nullptr && command->Type() == Cmd::CommandType::Move
                     ? dynamic_cast<Cmd::MoveToCommandData*>(command)
                     : nullptr;
    if (move != nullptr) {
      covered += move->Duration();
      mLastCmdRotation = move->Direction();
      CommandsChunk chunk = CommandsChunk::FromCommand(*move);
      if (mPrediction->ProcessChunk(chunk, true)) {
        // The replacement keeps the target and duration, so the covered time stays right. It is
        // built before the release because it still reads from the original.
        Cmd::MoveToCommandData* replaced =
            Cmd::MoveToCommandData::Construct(move->Target(), move->Duration(), chunk.Delta, chunk.Direction,
                                              chunk.IsTryJump, chunk.IsTryCrouch, chunk.IsPosAbsolute);
        move->Release();
        command = replaced;
      }
    }
    cmdAccumulator.Push(command);
  }
  const DeltaTime period = curIdlePeriod.IsEmpty() ? DeltaTime::Zero() : curIdlePeriod.Length();
  DBG::Diagnostics::Assert(covered <= period, "Prediction: moves of {0} ms in a tick of {1} ms",
                           covered.MilliSeconds(), period.MilliSeconds());
  if (covered < period) {
    CommandsChunk idle = CommandsChunk::BuildEmpty(period - covered);
    // BuildEmpty faces Identity, which would turn the hero, so the last commanded direction is
    // used instead.
    idle.Direction = mLastCmdRotation;
    // The return value is not needed: idle is pushed with whatever content the prediction left in
    // it.
    mPrediction->ProcessChunk(idle, true);
    if (isPredictionActive && mOwner != nullptr) {
      cmdAccumulator.Push(Cmd::MoveToCommandData::Construct(mOwner->Id(), idle.Length(), idle.Delta, idle.Direction,
                                                           idle.IsTryJump, idle.IsTryCrouch, idle.IsPosAbsolute));
      // The prediction may have rewritten the direction, so the next idle stretch continues from
      // the one actually sent.
      mLastCmdRotation = idle.Direction;
    }
  }
}

void PredictionComponentYal::SkipTime(DeltaTime dTime) {
  CommandsChunk idle = CommandsChunk::BuildEmpty(dTime);
  idle.Direction = mLastCmdRotation;
  // With correction off the chunk is queued as it is and nothing is sent; the queued command time
  // grows by dTime.
  mPrediction->ProcessChunk(idle, false);
}

}  // namespace Client::Battle::Untrusted
