/*
 * Drives the engine loop by hand, frame by frame, and checks what its behaviours, routines and
 * scenes do. A scope object installs a fresh loop, behaviours created after it report to that
 * loop, and each frame is given its length in seconds, so no test waits for real time. Callbacks
 * write words into a log, which makes their order checkable. The scope must be declared before the
 * behaviours so that they are destroyed while the loop still exists.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/loop/EngineLoop.h"

using namespace Platform::Loop;

namespace {

// The loop is declared first because members are built in that order, and the constructor hands
// out its address. The destructor reinstalls the previous loop before this one is destroyed.
struct LoopScope {
  EngineLoop loop;
  EngineLoop* previous;
  LoopScope() : previous(SetLoop(&loop)) {}
  ~LoopScope() { SetLoop(previous); }
};

class Recorder : public Behaviour {
 public:
  // Holds the log by reference, so the log has to be declared before the recorder.
  explicit Recorder(std::vector<std::string>& log) : Behaviour("Recorder"), mLog(log) {}
  void Update() override { mLog.push_back("update"); }
  void FixedUpdate() override { mLog.push_back("fixed"); }
  void OnApplicationPause(bool p) override { mLog.push_back(p ? "pause" : "resume"); }
  void OnApplicationFocus(bool f) override { mLog.push_back(f ? "focus" : "blur"); }
  void OnApplicationQuit() override { mLog.push_back("quit"); }

 private:
  std::vector<std::string>& mLog;
};

}  // namespace

TEST(EngineLoop, FixedStepsThenUpdateEveryFrame) {
  LoopScope scope;
  std::vector<std::string> log;
  Recorder r(log);
  ManualFrameDriver driver(scope.loop);
  driver.Step(0.05);  // two fixed steps of 0.02 owed, 0.01 left over
  EXPECT_EQ(log, (std::vector<std::string>{"fixed", "fixed", "update"}));
  log.clear();
  driver.Step(0.01);  // the left-over makes a third
  EXPECT_EQ(log, (std::vector<std::string>{"fixed", "update"}));
  // The time is a sum of fractions that binary numbers cannot hold exactly, hence a tolerance.
  EXPECT_NEAR(scope.loop.Time(), 0.06, 1e-9);
  EXPECT_EQ(scope.loop.FrameCount(), 2);
}

TEST(EngineLoop, PauseStopsGameTimeButNotRealTime) {
  LoopScope scope;
  std::vector<std::string> log;
  Recorder r(log);
  scope.loop.SetPaused(true);
  // This paused second yields neither a fixed step nor an update, and it counts only towards real
  // time. The pause and focus callbacks come straight from the setters, without a frame.
  scope.loop.Frame(1.0);
  scope.loop.SetPaused(false);
  scope.loop.SetFocused(false);
  scope.loop.Quit();
  EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "blur", "quit"}));
  EXPECT_DOUBLE_EQ(scope.loop.Time(), 0.0);
  EXPECT_DOUBLE_EQ(scope.loop.RealtimeSinceStartup(), 1.0);
}

TEST(EngineLoop, RoutinesWaitForFramesTimeAndConditions) {
  LoopScope scope;
  std::vector<std::string> log;
  Recorder r(log);
  int step = 0;
  bool flag = false;
  std::vector<std::string> steps;
  // A routine is a function called once per step, and the value it returns says when to call it
  // again. It keeps its place in the captured counter, so the captured variables must outlive it.
  r.StartRoutine([&]() -> Wait {
    switch (step++) {
      case 0:
        steps.push_back("start");
        return Wait::NextFrame();
      case 1:
        steps.push_back("frame");
        return Wait::SecondsRealtime(0.5);
      case 2:
        steps.push_back("half second");
        return Wait::Until([&] { return flag; });
      default:
        steps.push_back("flag");
        return Wait::Done();
    }
  });
  // The first step runs at the start, not in a frame.
  EXPECT_EQ(steps, (std::vector<std::string>{"start"}));
  ManualFrameDriver driver(scope.loop);
  // The first frame ends the one-frame wait and starts the half second. The next adds 0.3, which
  // is too little, and 0.2 more reaches 0.5. The condition is then asked once per frame and holds
  // back until the flag is set.
  driver.Step(0.1);
  EXPECT_EQ(steps.size(), 2u);
  driver.Step(0.3);
  EXPECT_EQ(steps.size(), 2u);
  driver.Step(0.2);
  EXPECT_EQ(steps.size(), 3u);
  driver.Step(0.1);
  EXPECT_EQ(steps.size(), 3u);
  flag = true;
  driver.Step(0.1);
  EXPECT_EQ(steps.back(), "flag");
  EXPECT_EQ(scope.loop.RoutineCount(), 0u);
}

TEST(EngineLoop, ARoutineStopsWithItsOwnerAndAfterAnException) {
  LoopScope scope;
  std::vector<std::string> log;
  int runs = 0;
  {
    Recorder r(log);
    r.StartRoutine([&] {
      ++runs;
      return Wait::NextFrame();
    });
    scope.loop.Frame(0.01);
    // One run at the start and one in the frame. Leaving the block destroys the owner, so the
    // frame after it must not run the routine a third time.
    EXPECT_EQ(runs, 2);
  }
  scope.loop.Frame(0.01);
  EXPECT_EQ(runs, 2);
  Recorder other(log);
  other.StartRoutine([&]() -> Wait {
    // The counter goes on from 2: the start makes it 3 and the first frame 4, where it throws. The
    // exception must not leave Frame, and the second frame must not call the routine again.
    if (++runs == 4) throw std::runtime_error("boom");
    return Wait::NextFrame();
  });
  scope.loop.Frame(0.01);
  scope.loop.Frame(0.01);
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(scope.loop.RoutineCount(), 0u);
}

TEST(EngineLoop, ScenesLoadByNameAndReportWhenLoaded) {
  LoopScope scope;
  scope.loop.AddBuildScene("Init");
  scope.loop.AddBuildScene("__Lobby");
  std::vector<std::string> loaded;
  scope.loop.AddSceneLoaded([&](const std::string& name, LoadSceneMode mode) {
    loaded.push_back(name + (mode == LoadSceneMode::Additive ? "+" : ""));
  });
  // A direct load reports at once. A name that was never added as a build scene is refused, with
  // false here and with null by the asynchronous form.
  EXPECT_TRUE(scope.loop.LoadScene("Init", LoadSceneMode::Single));
  EXPECT_FALSE(scope.loop.LoadScene("Unknown", LoadSceneMode::Single));
  EXPECT_EQ(scope.loop.LoadSceneAsync("Unknown", LoadSceneMode::Single), nullptr);
  auto op = scope.loop.LoadSceneAsync("__Lobby", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  // The operation only makes progress in frames, so it cannot be done yet; two frames are enough
  // to finish it.
  EXPECT_FALSE(op->isDone());
  scope.loop.Frame(0.01);
  scope.loop.Frame(0.01);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(loaded, (std::vector<std::string>{"Init", "__Lobby+"}));
  EXPECT_EQ(scope.loop.LoadedScenes(), (std::vector<std::string>{"Init", "__Lobby"}));
  auto unload = scope.loop.UnloadSceneAsync("Init");
  ASSERT_NE(unload, nullptr);
  scope.loop.Frame(0.01);
  scope.loop.Frame(0.01);
  EXPECT_EQ(scope.loop.LoadedScenes(), (std::vector<std::string>{"__Lobby"}));
  EXPECT_EQ(scope.loop.UnloadSceneAsync("Init"), nullptr);
}

TEST(EngineLoop, ABehaviourDestroyedDuringTheWalkIsSkipped) {
  LoopScope scope;
  std::vector<std::string> log;
  std::unique_ptr<Recorder> second;
  // Created before its victim, so it is updated first and destroys the recorder while the loop is
  // still walking. The other way round the recorder would have logged an update before it went.
  struct Killer : Behaviour {
    std::unique_ptr<Recorder>* victim;
    explicit Killer(std::unique_ptr<Recorder>* v) : victim(v) {}
    void Update() override { victim->reset(); }
  } killer(&second);
  second = std::make_unique<Recorder>(log);
  // Shorter than a fixed step of 0.02, so only updates are due in this frame.
  scope.loop.Frame(0.001);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(scope.loop.BehaviourCount(), 1u);
}
