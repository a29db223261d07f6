// A recorded trajectory replayed bit for bit: the trusted world and the
// client prediction run the solver on different machines and builds, and
// must agree on every bit. The recording is kept as float bit patterns in
// tests/data/trajectory.txt; run the disabled recorder to write it anew after
// an intended change of the solver:
//   battle_common_tests --gtest_also_run_disabled_tests --gtest_filter='*RecordTrajectory'

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battle/common/tests/LevelSupport.h"

using namespace LevelTest;

namespace {

std::filesystem::path TrajectoryPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "common" / "tests" / "data" / "trajectory.txt";
}

// Slopes both ways, a ceiling, a one-sided platform and a wall.
Level Course() {
  Level level;
  level.Box(1, Vector(0, -0.5f), Vector(240, 1));
  level.Box(9, Vector(-20.5f, 6), Vector(1, 12));                         // wall at -20
  level.Polygon(2, {Vector(4, 0), Vector(10, 0), Vector(10, 2.5f)});      // ramp up, 22.6 degrees
  level.Polygon(3, {Vector(10, 0), Vector(16, 0), Vector(10, 2.5f)});     // ramp down
  level.Box(4, Vector(22, 3.25f), Vector(6, 0.5f));                       // ceiling, underside at 3
  level.Box(5, Vector(30, 2.25f), Vector(5, 0.5f), ONE_SIDED);            // platform, top at 2.5
  level.Polygon(6, {Vector(36, 0), Vector(38, 0), Vector(36, 4)});        // 63 degrees: slides
  level.Box(7, Vector(45.5f, 6), Vector(1, 12));                          // wall at 45
  auto& tilted = level.Box(8, Vector(-8, 0.4f), Vector(4, 0.5f));
  tilted.Rotation = Geom2d::Rotation(0.25f);
  return level;
}

struct Frame {
  uint32_t X, Y, MoveSpeed, JumpSpeed;
  int32_t JumpState;
  int32_t JumpCount;
};

// The script: runs, turns, jumps (held, tapped, chained), drops through the
// platform, crouches and stands still, over 400 steps of varying length.
std::vector<Frame> RunCourse() {
  const Level level = Course();
  auto movement = level.Build();
  InertialMovement solver(HeroParams(), *movement);
  Vector p(0, 0.001f);
  std::vector<Frame> frames;
  for (int32_t i = 0; i < 400; ++i) {
    int32_t move = 1;
    if (i >= 150 && i < 230) move = -1;
    if (i >= 260 && i < 270) move = 0;
    if (i >= 330) move = (i / 20) % 2 == 0 ? 1 : -1;
    const bool jump = (i % 37) < 6 || (i >= 120 && i < 140 && i % 4 == 0) || (i >= 300 && i < 304);
    const bool crouch = (i >= 200 && i < 215) || (i >= 300 && i < 304);
    const float dt = (i % 7 == 3) ? 0.033f : 0.05f;
    AgentInputData in = Input(p, move, jump, crouch, move >= 0);
    p = solver.CalcUnitNewPosition(in, dt);
    const InertialMovementState& s = solver.State;
    frames.push_back(Frame{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y),
                           std::bit_cast<uint32_t>(s.MoveCurrentSpeed), std::bit_cast<uint32_t>(s.JumpCurrentSpeed),
                           static_cast<int32_t>(s.CurrentFrameState.JumpState), s.JumpCount});
  }
  return frames;
}

std::string Line(const Frame& f) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%08X %08X %08X %08X %d %d", f.X, f.Y, f.MoveSpeed, f.JumpSpeed, f.JumpState,
                f.JumpCount);
  return buffer;
}

TEST(Determinism, DISABLED_RecordTrajectory) {
  std::ofstream out(TrajectoryPath());
  out << "# x y move-speed jump-speed (float bits) jump-state jump-count, one line per step\n";
  for (const Frame& f : RunCourse()) out << Line(f) << "\n";
  ASSERT_TRUE(out.good());
}

TEST(Determinism, TrajectoryReplaysBitForBit) {
  std::ifstream in(TrajectoryPath());
  ASSERT_TRUE(in.good()) << TrajectoryPath();
  std::vector<std::string> recorded;
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text[0] != '#') recorded.push_back(text);
  }
  const std::vector<Frame> frames = RunCourse();
  ASSERT_EQ(recorded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(Line(frames[i]), recorded[i]) << "step " << i;
  }
}

// The course really covers what the recording claims.
TEST(Determinism, CourseVisitsEveryFeature) {
  const std::vector<Frame> frames = RunCourse();
  bool rose = false, fell = false, stood = false, chained = false;
  float maxX = 0.0f;
  for (const Frame& f : frames) {
    rose |= f.JumpState == int32_t(JumpStatement::FlyUpForced);
    fell |= f.JumpState == int32_t(JumpStatement::FlyDown);
    stood |= f.JumpState == int32_t(JumpStatement::OnGround);
    chained |= f.JumpCount >= 1 && f.JumpState == int32_t(JumpStatement::FlyUpForced);
    maxX = std::max(maxX, std::bit_cast<float>(f.X));
  }
  EXPECT_TRUE(rose && fell && stood && chained);
  EXPECT_GT(maxX, 40.0f);
}

}  // namespace
