/*
 * Advances game time one frame at a time and calls registered behaviours, resumable routines and
 * pending scene operations, in that order. A driver passes elapsed real seconds to Frame, which
 * does the work on the calling thread. Hooks and routine steps may start, stop or destroy things
 * during a walk, so removal only marks an entry as null or dead, and Compact erases it once
 * mIterating is back at zero. Loop and behaviours point at each other without ownership, so each
 * side's destructor clears the link.
 */
#include "platform/loop/EngineLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/engine/EngineConsole.h"

namespace Platform::Loop {

namespace {
std::atomic<EngineLoop*> gInstalledLoop{nullptr};
EngineLoop& DefaultLoop() {
  // Stays allocated for the life of the process, so a behaviour destroyed during static teardown
  // can still unregister from it.
  static EngineLoop* loop = new EngineLoop();
  return *loop;
}
constexpr int32_t MAX_FIXED_STEPS_PER_FRAME = 8;
}  // namespace

EngineLoop& Loop() {
  EngineLoop* l = gInstalledLoop.load(std::memory_order_acquire);
  return l != nullptr ? *l : DefaultLoop();
}

EngineLoop* SetLoop(EngineLoop* loop) { return gInstalledLoop.exchange(loop, std::memory_order_acq_rel); }

// --- Behaviour -----------------------------------------------------------------------------

Behaviour::Behaviour(std::string name) : mName(std::move(name)), mLoop(&Platform::Loop::Loop()) { mLoop->Register(this); }

Behaviour::~Behaviour() {
  if (mLoop != nullptr) mLoop->Unregister(this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return mLoop != nullptr ? mLoop->StartRoutine(this, std::move(routine)) : 0;
}

void Behaviour::StopRoutine(RoutineHandle handle) {
  if (mLoop != nullptr) mLoop->StopRoutine(handle);
}

void Behaviour::StopAllRoutines() {
  if (mLoop != nullptr) mLoop->StopRoutinesOf(this);
}

// --- EngineLoop ----------------------------------------------------------------------------

EngineLoop::EngineLoop() = default;

EngineLoop::~EngineLoop() {
  for (Behaviour* b : mBehaviours) {
    // Without this, a behaviour that outlives the loop would unregister from, or start routines
    // on, freed memory.
    if (b != nullptr) b->mLoop = nullptr;
  }
  if (gInstalledLoop.load(std::memory_order_acquire) == this) gInstalledLoop.store(nullptr, std::memory_order_release);
}

void EngineLoop::Register(Behaviour* b) { mBehaviours.push_back(b); }

void EngineLoop::Unregister(Behaviour* b) {
  StopRoutinesOf(b);
  for (Behaviour*& slot : mBehaviours) {
    // Nulled instead of erased, so the indexes of a walk in progress still match their behaviours.
    if (slot == b) slot = nullptr;
  }
  Compact();
}

void EngineLoop::StopRoutinesOf(Behaviour* b) {
  for (auto& slot : mRoutines) {
    if (slot->Owner == b) slot->Alive = false;
  }
  Compact();
}

void EngineLoop::Compact() {
  // This is a count because walks nest: when an Update calls SetPaused, the inner walk ends with
  // the count at 1, and erasing then would shift entries under the outer walk.
  if (mIterating > 0) return;
  mBehaviours.erase(std::remove(mBehaviours.begin(), mBehaviours.end(), nullptr), mBehaviours.end());
  mRoutines.erase(std::remove_if(mRoutines.begin(), mRoutines.end(), [](const auto& r) { return !r->Alive; }),
                  mRoutines.end());
}

template <class F>
void EngineLoop::ForEachBehaviour(F&& f) {
  ++mIterating;
  // Behaviours made during the walk wait for the next one.
  const size_t count = mBehaviours.size();
  // An index stays usable when a hook constructs a behaviour, whereas the push_back in Register
  // could invalidate an iterator.
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = mBehaviours[i];
    if (b == nullptr) continue;
    // Catching here lets the remaining behaviours run and makes sure the decrement of mIterating
    // is reached; if it were skipped, Compact would never erase again.
    try {
      f(*b);
    } catch (const std::exception& e) {
      Engine::LogException(std::string("Exception in ") + b->Name() + ": " + e.what());
    } catch (...) {
      Engine::LogException("Exception in " + b->Name());
    }
  }
  --mIterating;
  Compact();
}

// Runs one step and turns the wait it returns into a wake time. Callers raise mIterating first, or
// a step that stops its own routine would let Compact free the slot in use.
void EngineLoop::Advance(RoutineSlot& slot) {
  Wait next;
  try {
    next = slot.Step();
  } catch (const std::exception& e) {
    Engine::LogException(std::string("Exception in a routine: ") + e.what());
    slot.Alive = false;
    return;
  } catch (...) {
    Engine::LogException("Exception in a routine");
    slot.Alive = false;
    return;
  }
  // The stamp makes NextFrame mean a later frame: a routine started in an Update of frame 5 is
  // seen by that frame's routine walk, but 5 < 5 fails, so it resumes in frame 6.
  slot.StartedFrame = mFrameCount;
  switch (next.Type) {
    case Wait::Kind::Done:
      slot.Alive = false;
      break;
    case Wait::Kind::Seconds:
      slot.WakeAt = mTime + next.Amount;
      break;
    case Wait::Kind::SecondsRealtime:
      slot.WakeAt = mRealtime + next.Amount;
      break;
    default:
      break;
  }
  slot.Waiting = std::move(next);
}

RoutineHandle EngineLoop::StartRoutine(Behaviour* owner, Routine routine) {
  if (mQuitting || !routine) return 0;
  auto slot = std::make_unique<RoutineSlot>();
  slot->Handle = mNextRoutine++;
  slot->Owner = owner;
  slot->Step = std::move(routine);
  RoutineSlot* raw = slot.get();
  mRoutines.push_back(std::move(slot));
  ++mIterating;
  Advance(*raw);
  --mIterating;
  // Read before Compact can free the slot. A routine that ended in its first step gives 0, like
  // one that was refused; real handles start at 1.
  const RoutineHandle handle = raw->Alive ? raw->Handle : 0;
  Compact();
  return handle;
}

void EngineLoop::StopRoutine(RoutineHandle handle) {
  for (auto& slot : mRoutines) {
    if (slot->Handle == handle) slot->Alive = false;
  }
  Compact();
}

size_t EngineLoop::RoutineCount() const {
  return static_cast<size_t>(std::count_if(mRoutines.begin(), mRoutines.end(), [](const auto& r) { return r->Alive; }));
}

size_t EngineLoop::BehaviourCount() const {
  return static_cast<size_t>(std::count_if(mBehaviours.begin(), mBehaviours.end(), [](Behaviour* b) { return b != nullptr; }));
}

void EngineLoop::Frame(double realSeconds) {
  if (realSeconds < 0) realSeconds = 0;
  // Real time moves on even when paused or quitting, while game time and unscaled time stand still
  // behind the early returns.
  mRealtime += realSeconds;
  if (mQuitting) return;
  ++mFrameCount;
  if (mPaused) {
    mDeltaTime = 0;
    return;
  }
  mUnscaledTime += realSeconds;
  mDeltaTime = realSeconds * mTimeScale;
  // Fixed steps catch up to this time and the remainder carries over. With a step of 0.02 and
  // frames of 0.05, the first frame steps at 0.02 and 0.04, the second at 0.06, 0.08 and 0.10; the
  // small tolerance keeps rounding from losing the last one.
  const double target = mTime + mDeltaTime;
  int32_t steps = 0;
  while (mFixedTime + mFixedDeltaTime <= target + 1e-12 && steps < MAX_FIXED_STEPS_PER_FRAME) {
    mFixedTime += mFixedDeltaTime;
    // FixedUpdate sees the time of its own step, so a Seconds wait begun there counts from that
    // step and not from the end of the frame.
    mTime = mFixedTime;
    ForEachBehaviour([](Behaviour& b) { b.FixedUpdate(); });
    ++steps;
  }
  // Drops the backlog left by the step limit. A first frame of 1 s owes 50 steps of 0.02, runs 8
  // up to 0.16, then jumps the fixed clock to 1.0.
  if (mFixedTime + mFixedDeltaTime <= target) mFixedTime = target;
  mTime = target;
  ForEachBehaviour([](Behaviour& b) { b.Update(); });

  ++mIterating;
  const size_t count = mRoutines.size();
  for (size_t i = 0; i < count; ++i) {
    // The reference survives a step that starts another routine, because a growing mRoutines moves
    // the pointers and not the slots they own.
    RoutineSlot& slot = *mRoutines[i];
    if (!slot.Alive) continue;
    bool ready = false;
    switch (slot.Waiting.Type) {
      case Wait::Kind::NextFrame:
        ready = slot.StartedFrame < mFrameCount;
        break;
      case Wait::Kind::Seconds:
        ready = mTime >= slot.WakeAt;
        break;
      case Wait::Kind::SecondsRealtime:
        ready = mRealtime >= slot.WakeAt;
        break;
      case Wait::Kind::Until:
        try {
          // An empty condition counts as met, and one that throws ends its routine.
          ready = !slot.Waiting.Condition || slot.Waiting.Condition();
        } catch (...) {
          Engine::LogException("Exception in a routine's wait condition");
          slot.Alive = false;
        }
        break;
      case Wait::Kind::Done:
        slot.Alive = false;
        break;
    }
    // Alive is tested again because a condition may stop its own routine. One pass runs at most
    // one step per routine, even if the new wait is already over.
    if (ready && slot.Alive) Advance(slot);
  }
  --mIterating;
  Compact();

  // Scene operations started before this frame finish at its end.
  std::vector<SceneOp> due;
  for (auto it = mSceneOps.begin(); it != mSceneOps.end();) {
    // An operation takes two passes: the first raises its progress from 0 to 0.5, the second finds
    // 0.5 and finishes it. One queued in an Update of frame 7 is done at the end of frame 8.
    if (it->Operation->mProgress >= 0.5f) {
      due.push_back(std::move(*it));
      it = mSceneOps.erase(it);
    } else {
      it->Operation->mProgress = 0.5f;
      ++it;
    }
  }
  // Works on a separate list because scene-loaded handlers run here and may queue operations,
  // which would invalidate iterators into mSceneOps.
  for (SceneOp& op : due) {
    if (op.Load) {
      FinishLoad(op.Name, op.Mode);
    } else {
      mLoadedScenes.erase(std::remove(mLoadedScenes.begin(), mLoadedScenes.end(), op.Name), mLoadedScenes.end());
    }
    op.Operation->mProgress = 1.0f;
    op.Operation->mDone = true;
  }
}

void EngineLoop::SetPaused(bool paused) {
  if (mPaused == paused) return;
  mPaused = paused;
  ForEachBehaviour([paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void EngineLoop::SetFocused(bool focused) {
  if (mFocused == focused) return;
  mFocused = focused;
  ForEachBehaviour([focused](Behaviour& b) { b.OnApplicationFocus(focused); });
}

void EngineLoop::Quit() {
  if (mQuitting) return;
  // Hooks run before mQuitting is set, so a routine they start still gets its first step; whatever
  // is left alive is stopped just below.
  ForEachBehaviour([](Behaviour& b) { b.OnApplicationQuit(); });
  mQuitting = true;
  for (auto& slot : mRoutines) slot->Alive = false;
  Compact();
}

void EngineLoop::AddBuildScene(std::string name) {
  if (!HasScene(name)) mBuildScenes.push_back(std::move(name));
}

bool EngineLoop::HasScene(std::string_view name) const {
  return std::find(mBuildScenes.begin(), mBuildScenes.end(), name) != mBuildScenes.end();
}

void EngineLoop::FinishLoad(const std::string& name, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) mLoadedScenes.clear();
  if (std::find(mLoadedScenes.begin(), mLoadedScenes.end(), name) == mLoadedScenes.end()) mLoadedScenes.push_back(name);
  // Handlers may add or remove handlers, so the walk uses a copy. One removed during the walk is
  // still called this time.
  const auto handlers = mSceneLoaded;
  for (const auto& [id, handler] : handlers) {
    try {
      handler(name, mode);
    } catch (const std::exception& e) {
      Engine::LogException(std::string("Exception in a scene-loaded handler: ") + e.what());
    }
  }
}

bool EngineLoop::LoadScene(std::string_view name, LoadSceneMode mode) {
  if (!HasScene(name)) {
    Engine::EngineConsole().LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
    return false;
  }
  // The copy matters when the caller's view points into mLoadedScenes, which a single load clears
  // before the name is stored.
  FinishLoad(std::string(name), mode);
  return true;
}

std::shared_ptr<AsyncOperation> EngineLoop::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  if (!HasScene(name)) {
    Engine::EngineConsole().LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  mSceneOps.push_back(SceneOp{op, std::string(name), mode, true});
  return op;
}

std::shared_ptr<AsyncOperation> EngineLoop::UnloadSceneAsync(std::string_view name) {
  if (std::find(mLoadedScenes.begin(), mLoadedScenes.end(), name) == mLoadedScenes.end()) return nullptr;
  auto op = std::make_shared<AsyncOperation>();
  mSceneOps.push_back(SceneOp{op, std::string(name), LoadSceneMode::Additive, false});
  return op;
}

uint64_t EngineLoop::AddSceneLoaded(SceneLoadedHandler handler) {
  const uint64_t id = mNextSceneHandler++;
  mSceneLoaded.emplace_back(id, std::move(handler));
  return id;
}

void EngineLoop::RemoveSceneLoaded(uint64_t id) {
  mSceneLoaded.erase(std::remove_if(mSceneLoaded.begin(), mSceneLoaded.end(), [id](const auto& e) { return e.first == id; }),
                     mSceneLoaded.end());
}

// --- Drivers -------------------------------------------------------------------------------

void ManualFrameDriver::Run(double seconds, double frameSeconds) {
  if (frameSeconds <= 0) return;
  double passed = 0;
  while (passed + 1e-9 < seconds) {
    // The last frame is shortened to land on the total: 1 s in frames of 0.3 gives 0.3, 0.3, 0.3
    // and 0.1.
    const double step = std::min(frameSeconds, seconds - passed);
    mLoop->Frame(step);
    passed += step;
  }
}

bool ManualFrameDriver::RunUntil(const std::function<bool()>& done, double maxSeconds, double frameSeconds) {
  // A condition that already holds costs no frame. Frames here are not shortened, so a limit of 1
  // s with frames of 0.3 can run four of them, 1.2 s in all.
  if (done()) return true;
  double passed = 0;
  while (passed < maxSeconds && frameSeconds > 0) {
    mLoop->Frame(frameSeconds);
    passed += frameSeconds;
    if (done()) return true;
  }
  return false;
}

namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealtimeFrameDriver::RealtimeFrameDriver(EngineLoop& loop, int32_t framesPerSecond)
    : mLoop(&loop), mFrameSeconds(1.0 / (framesPerSecond > 0 ? framesPerSecond : 30)), mLastNs(SteadyNs()) {}

void RealtimeFrameDriver::Step() {
  const int64_t frameNs = static_cast<int64_t>(mFrameSeconds * 1e9);
  // The frame is due one period after the previous one began. If that has passed, there is no
  // sleep, and the whole measured gap goes to Frame, so game time keeps up with the clock.
  const int64_t wake = mLastNs + frameNs;
  const int64_t now = SteadyNs();
  if (wake > now) std::this_thread::sleep_for(std::chrono::nanoseconds(wake - now));
  const int64_t after = SteadyNs();
  mLoop->Frame(static_cast<double>(after - mLastNs) / 1e9);
  mLastNs = after;
}

}  // namespace Platform::Loop
