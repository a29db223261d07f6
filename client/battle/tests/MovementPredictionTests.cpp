// Movement prediction's time keeping over a recording movement logic: how
// force and command time interleave within a frame, the look-ahead final
// state, and the corrected prediction's thresholds and variant choice.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "client/battle/world/MovementPrediction.h"
#include "testing/LogCapture.h"

namespace {

using namespace Client::Battle::Untrusted;
using Geom2d::Rotation;
using Geom2d::Vector;
using Shared::DeltaTime;

// A state that only counts: position along x.
struct CountState {
  float X = 0.0f;
};

// One call of the logic: the chunk lengths and pieces it was given.
struct Call {
  char Kind;  // 'C' composite, 'F' force, 'P' predict
  int32_t ForceChunk;
  int32_t ForcePiece;
  int32_t PredictChunk;
  int32_t PredictPiece;
  bool operator==(const Call&) const = default;
};

std::string ToText(const std::vector<Call>& calls) {
  std::string text;
  for (const Call& c : calls) {
    text += std::string(1, c.Kind) + " f" + std::to_string(c.ForceChunk) + ":" + std::to_string(c.ForcePiece) + " p" +
            std::to_string(c.PredictChunk) + ":" + std::to_string(c.PredictPiece) + "\n";
  }
  return text;
}

// Moves x by the command's delta.x share of the piece; records every call.
class RecordingLogic final : public IMovementLogic<ForceMoveChunk, CommandsChunk, CountState> {
 public:
  void CopyState(const CountState& from, CountState& to) override { to = from; }
  void MoveForce(CountState& state, const ForceMoveChunk& f, DeltaTime fl) override {
    Calls.push_back({'F', f.Length().MilliSeconds(), fl.MilliSeconds(), 0, 0});
    if (f.Length() > DeltaTime::Zero()) state.X += f.ForceMove.x * (fl / f.Length());
  }
  void MovePredict(CountState& state, const CommandsChunk& p, DeltaTime pl) override {
    Calls.push_back({'P', 0, 0, p.Length().MilliSeconds(), pl.MilliSeconds()});
    if (p.Length() > DeltaTime::Zero()) state.X += p.Delta.x * (pl / p.Length());
  }
  void MoveComposite(CountState& state, const ForceMoveChunk& f, DeltaTime fl, const CommandsChunk& p,
                     DeltaTime pl) override {
    Calls.push_back({'C', f.Length().MilliSeconds(), fl.MilliSeconds(), p.Length().MilliSeconds(), pl.MilliSeconds()});
    if (f.Length() > DeltaTime::Zero()) state.X += f.ForceMove.x * (fl / f.Length());
    if (p.Length() > DeltaTime::Zero()) state.X += p.Delta.x * (pl / p.Length());
  }
  float CalcCorrectionDistance(const CountState& a, const CountState& b) override { return std::abs(a.X - b.X); }
  std::vector<Call> Calls;
};

CommandsChunk Command(int32_t ms, float dx) {
  CommandsChunk chunk = CommandsChunk::BuildEmpty(DeltaTime(ms));
  chunk.Delta = Vector(dx, 0.0f);
  return chunk;
}

ForceMoveChunk Force(int32_t ms, float dx) {
  ForceMoveChunk chunk = ForceMoveChunk::BuildEmpty(DeltaTime(ms));
  chunk.ForceMove = Vector(dx, 0.0f);
  return chunk;
}

TEST(PredictionAccumulator, AFrameInterleavesForceAndCommandTimeSoBothEndTogether) {
  struct Row {
    const char* name;
    std::vector<int32_t> forces;
    std::vector<int32_t> commands;
    int32_t forceLag;
    int32_t predictLag;
    std::vector<Call> expected;
  };
  const Row rows[] = {
      // 40 ms of force against 20 ms of commands: scale 2, one call with both whole.
      {"scale two", {40}, {20}, 0, 0, {{'C', 40, 40, 20, 20}}},
      // Equal times, chunks cut differently: the pieces split at the other's ends.
      {"equal times, uneven chunks", {30, 20}, {20, 30}, 0, 0,
       {{'C', 30, 20, 20, 20}, {'C', 30, 10, 30, 10}, {'C', 20, 20, 30, 20}}},
      // Commands only: predict pieces, the lag stays queued.
      {"commands only", {}, {20, 30}, 0, 30, {{'P', 0, 0, 20, 20}}},
      // Force only (no commands to run): force pieces.
      {"force only", {20}, {50}, 0, 50, {{'F', 20, 20, 0, 0}}},
      // Half of a force chunk stays for the view time not yet passed.
      {"force lag", {40}, {20}, 20, 0, {{'C', 40, 20, 20, 20}}},
  };
  for (const Row& row : rows) {
    RecordingLogic logic;
    CountState state;
    PredictionMoveAccumulator<ForceMoveChunk, CommandsChunk, CountState> accumulator(logic, state);
    for (int32_t f : row.forces) accumulator.AddPersistChunk(Force(f, 1.0f));
    for (int32_t p : row.commands) accumulator.AddPredictChunk(Command(p, 1.0f));
    accumulator.AdvanceTimes(DeltaTime(row.forceLag), DeltaTime(row.predictLag));
    EXPECT_EQ(logic.Calls, row.expected) << row.name << "\n" << ToText(logic.Calls);
    EXPECT_EQ(accumulator.ForceTime(), DeltaTime(row.forceLag)) << row.name;
    EXPECT_EQ(accumulator.PredictTime(), DeltaTime(row.predictLag)) << row.name;
  }
}

TEST(PredictionAccumulator, TheFinalStateLooksAheadWithoutConsuming) {
  RecordingLogic logic;
  CountState state;
  PredictionMoveAccumulator<ForceMoveChunk, CommandsChunk, CountState> accumulator(logic, state);
  accumulator.AddPredictChunk(Command(50, 2.0f));
  accumulator.AddPredictChunk(Command(50, 3.0f));
  accumulator.AdvanceTimes(DeltaTime::Zero(), DeltaTime(75));  // half of the first chunk runs
  EXPECT_FLOAT_EQ(state.X, 1.0f);
  CountState final;
  accumulator.ReCalcPredictFinalState(final);
  EXPECT_FLOAT_EQ(final.X, 5.0f);
  EXPECT_FLOAT_EQ(state.X, 1.0f);
  EXPECT_EQ(accumulator.PredictTime(), DeltaTime(75));
}

TEST(PredictionAccumulator, AskingForMoreThanQueuedIsReportedAndRunsEmpty) {
  Testing::LogCapture log;
  RecordingLogic logic;
  CountState state;
  PredictionMoveAccumulator<ForceMoveChunk, CommandsChunk, CountState> accumulator(logic, state);
  accumulator.AddPredictChunk(Command(20, 1.0f));
  accumulator.AdvanceTimes(DeltaTime::Zero(), DeltaTime(-10));
  bool asserted = false;
  for (const auto& line : log.Lines()) asserted = asserted || line.Text.find("Prediction: negative lags") != std::string::npos;
  EXPECT_TRUE(asserted);
  EXPECT_FLOAT_EQ(state.X, 1.0f);
}

TEST(PredictionCorrection, VariantsAreLeftThenRightWithTheChunksDirectionAndLength) {
  PredictionWithCorrectionYal::VariantChunkIterator variants(DeltaTime(50), Rotation(Vector(0, 1)));
  std::vector<float> xs;
  while (variants.MoveNext()) {
    const CommandsChunk c = variants.Current();
    xs.push_back(c.Delta.x);
    EXPECT_EQ(c.Length(), DeltaTime(50));
    EXPECT_EQ(c.Direction, Rotation(Vector(0, 1)));
    EXPECT_FALSE(c.IsTryJump || c.IsTryCrouch || c.IsPosAbsolute);
  }
  EXPECT_EQ(xs, (std::vector<float>{-1.0f, 1.0f}));
}

TEST(PredictionCorrection, TheThresholdsKeepTheirPrecisions) {
  static_assert(std::is_same_v<decltype(PredictionWithCorrectionYal::CORRECTION_DISTANCE), const double>);
  static_assert(std::is_same_v<decltype(PredictionWithCorrectionYal::PERSIST_DRIFT), const double>);
  static_assert(std::is_same_v<decltype(PredictionWithCorrectionYal::SNAP_DISTANCE), const float>);
  EXPECT_EQ(PredictionWithCorrectionYal::CORRECTION_DISTANCE, 0.02);
  EXPECT_EQ(PredictionWithCorrectionYal::PERSIST_DRIFT, 0.01);
  EXPECT_EQ(PredictionWithCorrectionYal::SNAP_DISTANCE, 1.0f);
}

}  // namespace
