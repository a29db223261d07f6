#pragma once

// The engine's frame loop as the client sees it: per-frame and fixed-step
// calls to behaviours, pause, focus and quit notifications, scenes loaded by
// name with a scene-loaded notification, and resumable routines that wait
// across frames (a frame, seconds of game or real time, a condition).
//
// The loop runs on a clock it is given frame by frame: a driver calls
// Frame(realSeconds). ManualFrameDriver steps a virtual clock (tests and the
// headless run decide how much time passes); RealtimeFrameDriver measures the
// steady clock. Everything here runs on the thread that drives the loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Loop {

class EngineLoop;

// What a routine waits for before its next step.
struct Wait {
  enum class Kind : uint8_t { NextFrame, Seconds, SecondsRealtime, Until, Done };
  Kind Type = Kind::NextFrame;
  double Amount = 0;
  std::function<bool()> Condition;

  static Wait NextFrame() { return Wait{}; }
  static Wait Seconds(double s) { return Wait{Kind::Seconds, s, {}}; }
  static Wait SecondsRealtime(double s) { return Wait{Kind::SecondsRealtime, s, {}}; }
  static Wait Until(std::function<bool()> condition) { return Wait{Kind::Until, 0, std::move(condition)}; }
  static Wait Done() { return Wait{Kind::Done, 0, {}}; }
};

// A routine: each call runs one step and says what to wait for next. The
// first step runs when the routine starts.
using Routine = std::function<Wait()>;
using RoutineHandle = uint64_t;

// An engine-hosted component: the loop calls its hooks while it lives. It
// registers with the loop current at construction and leaves it when it is
// destroyed (its routines stop with it).
class Behaviour {
 public:
  explicit Behaviour(std::string name = {});
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;
  virtual ~Behaviour();

  const std::string& Name() const { return mName; }
  // Kept across single scene loads (the client's long-lived hosts are).
  void DontDestroyOnLoad() { mPersistent = true; }
  bool IsPersistent() const { return mPersistent; }
  EngineLoop* OwnerLoop() const { return mLoop; }

  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

  // Starts a routine owned by this behaviour; its first step runs now.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

 private:
  friend class EngineLoop;
  std::string mName;
  EngineLoop* mLoop;
  bool mPersistent = false;
};

// An operation the engine finishes over frames (a scene load or unload).
class AsyncOperation {
 public:
  bool isDone() const { return mDone; }
  float progress() const { return mProgress; }

 private:
  friend class EngineLoop;
  bool mDone = false;
  float mProgress = 0;
};

enum class LoadSceneMode : uint8_t { Single = 0, Additive = 1 };

class EngineLoop {
 public:
  EngineLoop();
  EngineLoop(const EngineLoop&) = delete;
  EngineLoop& operator=(const EngineLoop&) = delete;
  ~EngineLoop();

  // --- clocks (seconds) ---
  // Game time: scaled, stopped while paused.
  double Time() const { return mTime; }
  double UnscaledTime() const { return mUnscaledTime; }
  // Real time since the loop started; the driver's clock.
  double RealtimeSinceStartup() const { return mRealtime; }
  double DeltaTime() const { return mDeltaTime; }
  double TimeScale() const { return mTimeScale; }
  void SetTimeScale(double scale) { mTimeScale = scale < 0 ? 0 : scale; }
  double FixedDeltaTime() const { return mFixedDeltaTime; }
  void SetFixedDeltaTime(double step) { mFixedDeltaTime = step > 0 ? step : mFixedDeltaTime; }
  int64_t FrameCount() const { return mFrameCount; }
  bool IsPaused() const { return mPaused; }
  bool IsFocused() const { return mFocused; }
  bool IsQuitting() const { return mQuitting; }

  // One frame after `realSeconds` of real time: the fixed steps the game
  // time owes (at most 8, so a long stall does not spiral), Update of every
  // behaviour, then the routines whose wait ended, then the scene operations.
  void Frame(double realSeconds);

  void SetPaused(bool paused);
  void SetFocused(bool focused);
  // OnApplicationQuit to every behaviour; routines stop.
  void Quit();

  // --- scenes ---
  // Scenes the build holds; loading any other name fails with an error line.
  void AddBuildScene(std::string name);
  bool HasScene(std::string_view name) const;
  bool LoadScene(std::string_view name, LoadSceneMode mode);
  // The operation, done at the end of the next frame; null for an unknown name.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
  // Null when the scene is not loaded.
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
  const std::vector<std::string>& LoadedScenes() const { return mLoadedScenes; }
  // Called after each scene load with its name and mode.
  using SceneLoadedHandler = std::function<void(const std::string&, LoadSceneMode)>;
  uint64_t AddSceneLoaded(SceneLoadedHandler handler);
  void RemoveSceneLoaded(uint64_t id);

  // --- routines ---
  RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  size_t RoutineCount() const;
  size_t BehaviourCount() const;

 private:
  friend class Behaviour;
  struct RoutineSlot {
    RoutineHandle Handle = 0;
    Behaviour* Owner = nullptr;
    Routine Step;
    Wait Waiting;
    double WakeAt = 0;
    int64_t StartedFrame = 0;
    bool Alive = true;
  };
  struct SceneOp {
    std::shared_ptr<AsyncOperation> Operation;
    std::string Name;
    LoadSceneMode Mode = LoadSceneMode::Single;
    bool Load = true;
  };
  void Register(Behaviour* b);
  void Unregister(Behaviour* b);
  void StopRoutinesOf(Behaviour* b);
  void Compact();
  void Advance(RoutineSlot& slot);
  void FinishLoad(const std::string& name, LoadSceneMode mode);
  template <class F>
  void ForEachBehaviour(F&& f);

  double mTime = 0, mUnscaledTime = 0, mRealtime = 0, mDeltaTime = 0;
  double mTimeScale = 1.0, mFixedDeltaTime = 0.02, mFixedTime = 0;
  int64_t mFrameCount = 0;
  bool mPaused = false, mFocused = true, mQuitting = false;
  int32_t mIterating = 0;
  std::vector<Behaviour*> mBehaviours;
  std::vector<std::unique_ptr<RoutineSlot>> mRoutines;
  RoutineHandle mNextRoutine = 1;
  std::vector<std::string> mBuildScenes;
  std::vector<std::string> mLoadedScenes;
  std::vector<SceneOp> mSceneOps;
  std::vector<std::pair<uint64_t, SceneLoadedHandler>> mSceneLoaded;
  uint64_t mNextSceneHandler = 1;
};

// The loop in use: a default loop until another is installed. Behaviours
// bind to the loop current when they are made.
EngineLoop& Loop();
// Installs `loop` (not owned; null restores the default) and returns the one
// installed before.
EngineLoop* SetLoop(EngineLoop* loop);

// Steps a loop on a virtual clock: each Step passes exactly the time asked.
class ManualFrameDriver {
 public:
  explicit ManualFrameDriver(EngineLoop& loop) : mLoop(&loop) {}
  void Step(double seconds) { mLoop->Frame(seconds); }
  // Frames of `frameSeconds` until `seconds` have passed.
  void Run(double seconds, double frameSeconds);
  // Frames of `frameSeconds` until `done` holds or `maxSeconds` passed;
  // whether it held.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds, double frameSeconds);

 private:
  EngineLoop* mLoop;
};

// Steps a loop by the steady clock, sleeping to keep `framesPerSecond`.
class RealtimeFrameDriver {
 public:
  RealtimeFrameDriver(EngineLoop& loop, int32_t framesPerSecond);
  // One frame: waits for the frame's turn, then runs it.
  void Step();

 private:
  EngineLoop* mLoop;
  double mFrameSeconds;
  int64_t mLastNs;
};

}  // namespace Platform::Loop
