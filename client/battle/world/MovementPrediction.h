#pragma once

// The player's own hero drawn where its own commands will put it: each
// logic tick the hero's move commands become command chunks, each visual
// frame the predicted state runs through them (and through the movement
// the trusted side imposed, replayed in step with the view time) with the
// same inertial solver the trusted logic uses. The trusted prediction
// sends every move with the predicted position as an absolute one, so the
// trusted logic takes the client's prediction over.

#include <cstdint>
#include <memory>
#include <optional>

#include "battle/common/commands/Commands.h"
#include "battle/common/entities/Components.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/movement/UnitInertialState.h"
#include "battle/common/units/UnitData.h"
#include "client/battle/world/ChunkQueue.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "core/LocalEvent.h"
#include "core/diag/Diagnostics.h"

namespace Client::Battle::Untrusted {

// One stretch of the player's movement input.
struct CommandsChunk {
  Geom2d::Vector Delta;
  Geom2d::Rotation Direction;
  bool IsTryJump = false;
  bool IsTryCrouch = false;
  // Delta is an absolute position.
  bool IsPosAbsolute = false;
  DeltaTime mLength;

  DeltaTime Length() const { return mLength; }
  static CommandsChunk FromCommand(const Common::Commands::MoveToCommandData& command);
  static CommandsChunk BuildEmpty(DeltaTime length) {
    CommandsChunk chunk;
    chunk.Direction = Geom2d::Rotation::Identity;
    chunk.mLength = length;
    return chunk;
  }
};

// The movement imposed on the hero during one applied trusted chunk.
struct ForceMoveChunk {
  Geom2d::Vector ForceMove;
  Geom2d::Rotation ForceRotation;
  Common::MoveCollisionType CollisionType = Common::MoveCollisionType::WithCollisions;
  // The hero cannot move / turn by itself.
  bool NoMove = false;
  bool NoRotate = false;
  DeltaTime mLength;

  DeltaTime Length() const { return mLength; }
  static ForceMoveChunk BuildEmpty(DeltaTime length) {
    ForceMoveChunk chunk;
    chunk.ForceRotation = Geom2d::Rotation::Identity;
    chunk.mLength = length;
    return chunk;
  }
};

// A predicted movement state; made once per predicted hero and reused.
class PredictionState {
 public:
  PredictionState() = default;
  PredictionState(const PredictionState&) = delete;
  PredictionState& operator=(const PredictionState&) = delete;

  // The hero's trusted state, collision with level geometry.
  void Init(const Common::UnitData& owner, const Shared::Battle::IWorld& world);
  // The same, the collision type kept.
  void CopyFrom(const Common::UnitData& owner, const Shared::Battle::IWorld& world);
  void CopyState(const PredictionState& from);

  uint8_t MoveFlags() const { return mMoveFlags; }
  // Raises MoveFlagsChanged, changed or not.
  void SetMoveFlags(uint8_t flags) {
    mMoveFlags = flags;
    MoveFlagsChanged.Invoke();
  }

  Geom2d::Vector Position;
  Geom2d::Rotation Direction;
  Common::UnitInertialState InertialState;
  Common::CollisionMask CollisionMask = Common::CollisionMask::None;
  Common::MoveCollisionType CollisionType = Common::MoveCollisionType::WithCollisions;
  Shared::LocalEvent<> MoveFlagsChanged;
  float PassablePointSeekRadius = 5.0f;

 private:
  void TakeFrom(const Common::UnitData& owner, const Shared::Battle::IWorld& world);

  uint8_t mMoveFlags = 0;
};

template <class TForceChunk, class TChunk, class TState>
class IMovementLogic {
 public:
  virtual ~IMovementLogic() = default;
  virtual void CopyState(const TState& from, TState& to) = 0;
  virtual void MoveForce(TState& state, const TForceChunk& forceChunk, DeltaTime forceLength) = 0;
  virtual void MovePredict(TState& state, const TChunk& predictChunk, DeltaTime predictLength) = 0;
  virtual void MoveComposite(TState& state, const TForceChunk& forceChunk, DeltaTime forceLength,
                             const TChunk& predictChunk, DeltaTime predictLength) = 0;
  virtual float CalcCorrectionDistance(const TState& state, const TState& other) = 0;
};

using IPredictionMovementLogic = IMovementLogic<ForceMoveChunk, CommandsChunk, PredictionState>;

// The hero's movement rules: its own inertial solver over the level.
class MovementLogicYal final : public IPredictionMovementLogic {
 public:
  static constexpr float PASSABLE_POINT_SEEK_RADIUS = 5.0f;

  // A world without level movement leaves the hero standing (logged).
  MovementLogicYal(const Common::UnitData& owner, const Shared::Battle::IWorld& world);

  void CopyState(const PredictionState& from, PredictionState& to) override { to.CopyState(from); }
  void MoveForce(PredictionState& state, const ForceMoveChunk& forceChunk, DeltaTime forceLength) override;
  void MovePredict(PredictionState& state, const CommandsChunk& predictChunk, DeltaTime predictLength) override;
  void MoveComposite(PredictionState& state, const ForceMoveChunk& forceChunk, DeltaTime forceLength,
                     const CommandsChunk& predictChunk, DeltaTime predictLength) override;
  float CalcCorrectionDistance(const PredictionState& state, const PredictionState& other) override {
    return Geom2d::Vector::Distance(state.Position, other.Position);
  }
  void DeInit();

 private:
  std::unique_ptr<Common::InertialLogic> mLogic;
  Common::IMovement* mMovement;
};

// The command and force queues and the state they advance.
template <class TForceChunk, class TChunk, class TState>
class PredictionMoveAccumulator {
 public:
  using Logic = IMovementLogic<TForceChunk, TChunk, TState>;

  PredictionMoveAccumulator(Logic& movementLogic, TState& predictState)
      : mMovementLogic(movementLogic), mPredictState(predictState) {}

  void AddPredictChunk(const TChunk& chunk) { mPredictQueue.AddChunk(chunk); }
  void AddPersistChunk(const TForceChunk& chunk) { mForceQueue.AddChunk(chunk); }
  DeltaTime ForceTime() const { return mForceQueue.SumLength(); }
  DeltaTime PredictTime() const { return mPredictQueue.SumLength(); }

  // Leaves forceLag of force time and predictLag of command time queued.
  void AdvanceTimes(DeltaTime forceLag, DeltaTime predictLag) {
    DBG::Diagnostics::Assert(forceLag >= DeltaTime::Zero() && predictLag >= DeltaTime::Zero(),
                             "Prediction: negative lags {0} {1}", forceLag.MilliSeconds(), predictLag.MilliSeconds());
    const DeltaTime forceAdvance = mForceQueue.SumLength() - forceLag;
    const DeltaTime predictAdvance = mPredictQueue.SumLength() - predictLag;
    DBG::Diagnostics::Assert(forceAdvance >= DeltaTime::Zero() && predictAdvance >= DeltaTime::Zero(),
                             "Prediction: negative advances {0} {1}", forceAdvance.MilliSeconds(),
                             predictAdvance.MilliSeconds());
    const float forceSpeedScale = forceAdvance / predictAdvance;
    LimitedIterator<TForceChunk> force(mForceQueue, forceAdvance);
    LimitedIterator<TChunk> predict(mPredictQueue, predictAdvance);
    AdvanceComposite(mPredictState, force, predict, forceSpeedScale);
    DBG::Diagnostics::Assert(mForceQueue.SumLength() == forceLag && mPredictQueue.SumLength() == predictLag,
                             "Prediction: queues end at {0} {1}", mForceQueue.SumLength().MilliSeconds(),
                             mPredictQueue.SumLength().MilliSeconds());
  }

  // Where the hero ends once every queued command ran; the queues stay.
  void ReCalcPredictFinalState(TState& finalState) {
    mMovementLogic.CopyState(mPredictState, finalState);
    auto forceAhead = mForceQueue.GetIterator();
    auto predictAhead = mPredictQueue.GetIterator();
    LimitedIterator<TForceChunk> force(forceAhead, DeltaTime::Min(mForceQueue.SumLength(), mPredictQueue.SumLength()));
    LimitedIterator<TChunk> predict(predictAhead, mPredictQueue.SumLength());
    AdvanceComposite(finalState, force, predict, 1.0f);
  }

  // Both streams end together: force time runs forceSpeedScale times as
  // fast as command time.
  void AdvanceComposite(TState& state, LimitedIterator<TForceChunk>& forceIterator,
                        LimitedIterator<TChunk>& predictIterator, float forceSpeedScale) {
    const float scale = 1.0f / forceSpeedScale;
    TForceChunk f{};
    TChunk p{};
    std::optional<DeltaTime> lf = forceIterator.Next(f);
    std::optional<DeltaTime> lp = predictIterator.Next(p);
    while (lf && lp) {
      const DeltaTime fInP = *lf * scale;
      const DeltaTime pInF = *lp * forceSpeedScale;
      if (pInF < *lf) {
        mMovementLogic.MoveComposite(state, f, pInF, p, *lp);
        *lf -= pInF;
        lp = predictIterator.Next(p);
      } else if (fInP < *lp) {
        mMovementLogic.MoveComposite(state, f, *lf, p, fInP);
        *lp -= fInP;
        lf = forceIterator.Next(f);
      } else {
        mMovementLogic.MoveComposite(state, f, *lf, p, *lp);
        lf = forceIterator.Next(f);
        lp = predictIterator.Next(p);
      }
    }
    while (lf) {
      mMovementLogic.MoveForce(state, f, *lf);
      lf = forceIterator.Next(f);
    }
    while (lp) {
      mMovementLogic.MovePredict(state, p, *lp);
      lp = predictIterator.Next(p);
    }
  }

 private:
  ChunkQueue<TForceChunk> mForceQueue;
  ChunkQueue<TChunk> mPredictQueue;
  Logic& mMovementLogic;
  TState& mPredictState;
};

using PredictionAccumulator = PredictionMoveAccumulator<ForceMoveChunk, CommandsChunk, PredictionState>;

// The local prediction: its state, queues and the command time not yet run.
class PredictionData {
 public:
  void Init(const Shared::Battle::IWorld& world, Common::UnitData& owner, IPredictionMovementLogic& movementLogic);
  void DeInit();
  void AddForceChunk(const ForceMoveChunk& chunk);
  void ProcessChunk(const CommandsChunk& chunk);
  void AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta);
  void ReCalcPredictFinalState(PredictionState& state);
  DeltaTime PredictLag() const { return mPredictLag; }
  const PredictionAccumulator* Accumulator() const { return mMoveAccumulator.get(); }

  PredictionState PredictState;

 private:
  IPredictionMovementLogic* mMovementLogic = nullptr;
  std::unique_ptr<PredictionAccumulator> mMoveAccumulator;
  DeltaTime mPredictLag;
  Shared::LocalEvent<>::Subscription mFlagsSubscription = 0;
};

class IPrediction {
 public:
  virtual ~IPrediction() = default;
  virtual void Init(const Shared::Battle::IWorld& world, Common::UnitData& owner,
                    IPredictionMovementLogic& movementLogic) = 0;
  virtual void DeInit() = 0;
  virtual void GetPredictedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual uint8_t GetPredictedAnimationState() const = 0;
  virtual void GetPredictedServerPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual void AddForceChunk(const ForceMoveChunk& forceChunk) = 0;
  // Whether the chunk was rewritten.
  virtual bool ProcessChunk(CommandsChunk& commandsChunk, bool allowCorrection) = 0;
  virtual void AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta) = 0;
  virtual void ResetPrediction() = 0;
};

// Every move leaves with the predicted position as an absolute one.
class PredictionTrusted final : public IPrediction {
 public:
  void Init(const Shared::Battle::IWorld& world, Common::UnitData& owner,
            IPredictionMovementLogic& movementLogic) override;
  void DeInit() override;
  void GetPredictedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  uint8_t GetPredictedAnimationState() const override { return mPrediction.PredictState.MoveFlags(); }
  void GetPredictedServerPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  void AddForceChunk(const ForceMoveChunk& forceChunk) override { mPrediction.AddForceChunk(forceChunk); }
  bool ProcessChunk(CommandsChunk& commandsChunk, bool allowCorrection) override;
  void AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta) override {
    mPrediction.AdvanceTime(forceLag, predictDelta);
  }
  void ResetPrediction() override;

  const PredictionData& Data() const { return mPrediction; }

 private:
  PredictionData mPrediction;
  const Shared::Battle::IWorld* mWorld = nullptr;
  Common::UnitData* mOwner = nullptr;
};

// Command chunks sent and not yet known to be executed by the trusted
// side, and the three estimates of the trusted hero they move.
template <class TForceChunk, class TChunk, class TState>
class PredictionServerAccumulator {
 public:
  using Logic = IMovementLogic<TForceChunk, TChunk, TState>;

  PredictionServerAccumulator(Logic& movementLogic, TState& persistState, TState& predictServerStartState,
                              TState& predictServerFinalState)
      : mMovementLogic(movementLogic),
        mPersistState(persistState),
        mPredictServerStartState(predictServerStartState),
        mPredictServerFinalState(predictServerFinalState) {}

  void AddPredictServerChunk(const TChunk& chunk) {
    mUnconfirmedQueue.AddChunk(chunk);
    mMovementLogic.MovePredict(mPredictServerFinalState, chunk, chunk.Length());
  }
  void SetPredictServerChunk(const TChunk& chunk, const TState& preCalcState) {
    mUnconfirmedQueue.AddChunk(chunk);
    mMovementLogic.CopyState(preCalcState, mPredictServerFinalState);
  }
  // The trusted side executed cutTime more of the sent commands.
  void CutPredictServerQueue(DeltaTime cutTime) {
    DBG::Diagnostics::Assert(mUnconfirmedQueue.SumLength() >= cutTime, "Prediction: cut {0} ms of {1} ms",
                             cutTime.MilliSeconds(), mUnconfirmedQueue.SumLength().MilliSeconds());
    LimitedIterator<TChunk> pieces(mUnconfirmedQueue, cutTime);
    TChunk piece{};
    for (std::optional<DeltaTime> length = pieces.Next(piece); length; length = pieces.Next(piece)) {
      mMovementLogic.MovePredict(mPredictServerStartState, piece, *length);
    }
  }
  void ReCalcPredictServerState() {
    mMovementLogic.CopyState(mPersistState, mPredictServerStartState);
    mMovementLogic.CopyState(mPersistState, mPredictServerFinalState);
    auto ahead = mUnconfirmedQueue.GetIterator();
    LimitedIterator<TChunk> pieces(ahead, mUnconfirmedQueue.SumLength());
    TChunk piece{};
    for (std::optional<DeltaTime> length = pieces.Next(piece); length; length = pieces.Next(piece)) {
      mMovementLogic.MovePredict(mPredictServerFinalState, piece, *length);
    }
  }
  DeltaTime UnconfirmedTime() const { return mUnconfirmedQueue.SumLength(); }

 private:
  ChunkQueue<TChunk> mUnconfirmedQueue;
  Logic& mMovementLogic;
  TState& mPersistState;
  TState& mPredictServerStartState;
  TState& mPredictServerFinalState;
};

// Sends plain moves, keeps an estimate of where the trusted logic puts the
// hero after every command sent, and turns a command into a plain left or
// right input when that brings the trusted end nearer the local one.
class PredictionWithCorrectionYal final : public IPrediction {
 public:
  // Above these the estimate is rebuilt / the chunk is corrected (double
  // precision); above the last the drawn hero snaps to the estimate.
  static constexpr double PERSIST_DRIFT = 0.01;
  static constexpr double CORRECTION_DISTANCE = 0.02;
  static constexpr float SNAP_DISTANCE = 1.0f;

  // The two plain inputs a command may be replaced by, left first.
  struct VariantChunkIterator {
    static constexpr int32_t COUNT = 2;
    VariantChunkIterator(DeltaTime length, Geom2d::Rotation direction) : mLength(length), mDirection(direction) {}
    bool MoveNext() {
      if (mVariantIndex + 1 >= COUNT) return false;
      ++mVariantIndex;
      return true;
    }
    CommandsChunk Current() const;

    DeltaTime mLength;
    Geom2d::Rotation mDirection;
    int32_t mVariantIndex = -1;
  };

  void Init(const Shared::Battle::IWorld& world, Common::UnitData& owner,
            IPredictionMovementLogic& movementLogic) override;
  void DeInit() override;
  void GetPredictedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  uint8_t GetPredictedAnimationState() const override { return mPrediction.PredictState.MoveFlags(); }
  void GetPredictedServerPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  void AddForceChunk(const ForceMoveChunk& forceChunk) override;
  bool ProcessChunk(CommandsChunk& commandsChunk, bool allowCorrection) override;
  void AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta) override;
  void ResetPrediction() override;

  const PredictionState& PersistState() const { return mPersistState; }
  const PredictionState& ServerStartState() const { return mPredictServerStartState; }
  const PredictionState& ServerFinalState() const { return mPredictServerFinalState; }
  const PredictionState& PredictFinalState() const { return mPredictFinalState; }
  const PredictionData& Data() const { return mPrediction; }

 private:
  // Runs the chunk on a copy of the server final state (kept in mTempState)
  // and measures it against the local final state.
  float CheckDistance(const CommandsChunk& chunk);
  bool CorrectChunk(CommandsChunk& chunk);

  PredictionState mPersistState;
  PredictionState mPredictServerStartState;
  PredictionState mPredictServerFinalState;
  PredictionState mPredictFinalState;
  PredictionState mTempState;
  PredictionState mTempState2;
  PredictionData mPrediction;
  Common::UnitData* mOwner = nullptr;
  const Shared::Battle::IWorld* mWorld = nullptr;
  IPredictionMovementLogic* mMovementLogic = nullptr;
  std::unique_ptr<PredictionServerAccumulator<ForceMoveChunk, CommandsChunk, PredictionState>> mServerAccumulator;
};

// Which prediction a hero's component is built with.
enum class PredictionKind : uint8_t { Trusted = 0, WithCorrection = 1 };

// The predicted hero's component: feeds its commands through the
// prediction and sends one tick's length of movement each tick.
class PredictionComponentYal final : public Common::BaseComponent<Common::UnitData>, public IPredictionComponent {
 public:
  PredictionComponentYal();
  ~PredictionComponentYal() override;

  static PredictionComponentYal* Construct(const Shared::Battle::IWorld& world, Common::UnitData& owner);
  // The hero's prediction component for the client world from now on;
  // `kind` picks the prediction (the trusted one by default).
  static void InstallAsPrediction(PredictionKind kind = PredictionKind::Trusted);
  static void SetKind(PredictionKind kind);
  static PredictionKind Kind();

  void Init(const Shared::Battle::IWorld& world, Common::UnitData& owner);
  void DeInit() override;

  void GetPredictedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    mPrediction->GetPredictedPosition(position, direction);
  }
  void GetPredictedServerPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    mPrediction->GetPredictedServerPosition(position, direction);
  }
  uint8_t GetPredictedAnimationState() const override { return mPrediction->GetPredictedAnimationState(); }
  void AddForceChunk(Geom2d::Vector forceMove, DeltaTime length, Common::MoveCollisionType collisionType) override;
  void Process(const ICommandReader& commands, ICommandWriter& cmdAccumulator, TimeSpan curIdlePeriod,
               bool isPredictionActive) override;
  void SkipTime(DeltaTime dTime) override;
  void ResetPrediction() override { mPrediction->ResetPrediction(); }
  void AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta) override {
    mPrediction->AdvanceTime(forceLag, predictDelta);
  }
  void Release() override { MultyRefCollectable::Release(); }

  IPrediction& Prediction() const { return *mPrediction; }

 private:
  std::unique_ptr<IPrediction> mPrediction;
  PredictionKind mKind = PredictionKind::Trusted;
  const Shared::Battle::IWorld* mWorld = nullptr;
  std::unique_ptr<MovementLogicYal> mMovementLogic;
  Geom2d::Rotation mLastCmdRotation;
};

}  // namespace Client::Battle::Untrusted
