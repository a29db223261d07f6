/*
 * Passes analytics calls to the platform's native library from one worker thread, so game code
 * does not wait for them. SetupWithToken runs the library's set-up on the UI thread, waits for it
 * and starts the worker. The tracking calls pack their arguments into actions, which DispatchJni
 * queues and WorkerLoop runs in queue order until a pause action halts it. All of them share one
 * PluginState, whose Signal counter wakes the worker. Shutdown joins the worker before it resets
 * that state, after which a new set-up can start another one.
 */
#include "client/services/analytics/Zubrix.h"

#include <chrono>
#include <exception>
#include <stdexcept>

#include "log/Log.h"
#include "platform/analytics/NativeAnalytics.h"
#include "platform/threading/Thread.h"

namespace Services::Analytics {

namespace {

using Native = Platform::Analytics::NativeAnalytics;

// Where both locks are needed, ZubrixMutex is taken before IdleLock, as Shutdown does; the
// opposite order elsewhere could deadlock.
struct PluginState {
  // Guards the set-up handshake, the worker's start and the identifier.
  std::mutex ZubrixMutex;
  std::condition_variable SetupDone;
  ConcurrentQueue<ZubrixPluginAndroid::Action> ZubrixActionQueue;
  // Bumped after every queued action and every change the worker must see;
  // the worker sleeps on it, so a wake-up that comes between its last look
  // at the queue and its sleep is never lost.
  std::atomic<uint32_t> Signal{0};
  // Keeps a repeated set-up from starting a second worker; Shutdown clears it again.
  std::atomic<bool> _zubrixThreadInitialized{false};
  std::atomic<bool> _jniPaused{false};
  std::atomic<bool> Stop{false};
  bool mClassesLoaded = false;
  std::string _instanceIdentifier;
  std::unique_ptr<Platform::Threading::Thread> Worker;
  // Inspection: the worker is asleep.
  std::mutex IdleLock;
  std::condition_variable IdleChanged;
  // Starts true so that WaitIdle succeeds at once when no worker was started and nothing is
  // queued.
  bool Sleeping = true;
};

PluginState& S() {
  // Never destroyed: the worker may run while the process ends.
  static PluginState* state = new PluginState();
  return *state;
}

void Wake() {
  // The release pairs with the worker's acquire load of Signal, so a worker that sees the new
  // number also sees what was stored before it. Callers must therefore make their change first and
  // call Wake after it.
  S().Signal.fetch_add(1, std::memory_order_release);
  S().Signal.notify_all();
}

// The static call of a library class, made on the worker.
void CallMain(const char* method, std::vector<std::string> args = {}) {
  // The call's result is dropped, and whatever it throws travels up to WorkerLoop, which logs it.
  Native::Instance().CallStatic(Native::MainClass, method, std::move(args));
}
void CallHelper(const char* method, std::vector<std::string> args = {}) {
  Native::Instance().CallStatic(Native::HelperClass, method, std::move(args));
}

}  // namespace

void ZubrixPluginAndroid::SetupWithToken(const std::string& token, const std::optional<std::string>& /*platform*/) {
  Native& native = Native::Instance();
  native.AttachCurrentThread();
  PluginState& s = S();
  std::string activity;
  {
    std::lock_guard<std::mutex> lock(s.ZubrixMutex);
    if (!s.mClassesLoaded) {
      // Stops at the first class that is not found; the flag then stays false and the next set-up
      // looks all three up again.
      s.mClassesLoaded = native.FindClass(Native::PlayerClass) && native.FindClass(Native::MainClass) &&
                         native.FindClass(Native::HelperClass);
    }
  }
  activity = native.CurrentActivity();
  {
    std::unique_lock<std::mutex> lock(s.ZubrixMutex);
    // Shared between the waiting caller and the closure, so the flag lives until both have let go
    // of it.
    auto done = std::make_shared<bool>(false);
    // The closure takes ZubrixMutex, which this thread holds until the wait below releases it. The
    // closure's notify therefore cannot fall between the check of the flag and the sleep.
    native.RunOnUiThread([token, activity, done] {
      PluginState& st = S();
      std::lock_guard<std::mutex> inner(st.ZubrixMutex);
      try {
        Native::Instance().CallStatic(Native::MainClass, "setup", {token, activity});
        st._instanceIdentifier = Native::Instance().CallStatic(Native::MainClass, "getInstanceIdentifier", {});
      } catch (const std::exception& e) {
        // The set-up failed on the library's side; the caller must not
        // wait for ever.
        Shared::Log::wtf("Zubrix setup failed", e);
      }
      *done = true;
      st.SetupDone.notify_one();
    });
    // The predicate guards against spurious wake-ups. The flag is also set after a caught failure,
    // so the worker is started in that case too.
    s.SetupDone.wait(lock, [&] { return *done; });
    if (!s._zubrixThreadInitialized.load(std::memory_order_acquire)) {
      // Shutdown leaves Stop set; without this reset a new worker would exit at its first check.
      s.Stop.store(false, std::memory_order_release);
      s.Worker = std::make_unique<Platform::Threading::Thread>([] { WorkerLoop(); });
      s.Worker->SetName("Zubrix Jni");
      s.Worker->Start();
      s._zubrixThreadInitialized.store(true, std::memory_order_release);
    }
  }
}

void ZubrixPluginAndroid::DispatchJni(Action action) {
  if (!action) return;
  // Queued before the wake-up, so the woken worker finds the action. Actions dispatched before the
  // set-up stay in the queue until a worker exists.
  S().ZubrixActionQueue.Enqueue(std::move(action));
  Wake();
}

void ZubrixPluginAndroid::WorkerLoop() {
  PluginState& s = S();
  Native& native = Native::Instance();
  bool attached = false;
  for (;;) {
    // Sleep while there is nothing to run or the application is paused.
    for (;;) {
      // Read before the checks below. If seen is 5 and a producer queues an action right after the
      // queue looked empty, Signal becomes 6 and the wait on 5 returns at once.
      const uint32_t seen = s.Signal.load(std::memory_order_acquire);
      // Checked ahead of the queue, so a stop leaves the remaining actions unrun; Shutdown
      // discards them.
      if (s.Stop.load(std::memory_order_acquire)) {
        // A thread attached to the Java VM must detach before it ends.
        if (attached) native.DetachCurrentThread();
        std::lock_guard<std::mutex> lock(s.IdleLock);
        s.Sleeping = true;
        s.IdleChanged.notify_all();
        return;
      }
      if (!s._jniPaused.load(std::memory_order_acquire) && !s.ZubrixActionQueue.IsEmpty()) break;
      {
        std::lock_guard<std::mutex> lock(s.IdleLock);
        // Changed under IdleLock so that WaitIdle cannot miss the change between testing its
        // condition and going to sleep.
        s.Sleeping = true;
      }
      s.IdleChanged.notify_all();
      s.Signal.wait(seen, std::memory_order_acquire);
    }
    {
      std::lock_guard<std::mutex> lock(s.IdleLock);
      // Cleared before anything is dequeued. Otherwise WaitIdle could see an empty queue and a
      // sleeping worker while the last action is still running.
      s.Sleeping = false;
    }
    if (!attached) {
      native.AttachCurrentThread();
      attached = true;
    }
    Action action;
    // The pause action ends the pass: what was queued after it waits for
    // the resume.
    while (!s._jniPaused.load(std::memory_order_acquire) && s.ZubrixActionQueue.TryDequeue(action)) {
      // Moved into a local of this pass, so the captured strings are released before the next
      // action is taken.
      Action run = std::move(action);
      action = nullptr;
      if (!run) continue;
      try {
        run();
      } catch (const std::exception& e) {
        Shared::Log::wtf(e);
        // Leaves only the inner loop. The failed action is not retried, while those behind it are
        // picked up by the next round, because the queue is not empty.
        break;
      } catch (...) {
        Shared::Log::wtf(std::runtime_error("non-standard exception in an analytics call"));
        break;
      }
    }
    // Gives up the attachment for the length of the pause; the next pass with work attaches again.
    if (s._jniPaused.load(std::memory_order_acquire) && attached) {
      native.DetachCurrentThread();
      attached = false;
    }
  }
}

void ZubrixPluginAndroid::OnPause() {
  // Setting the flag inside a queued action lets everything queued earlier reach the library
  // first. It is set before the call, so it holds even if onPause throws.
  DispatchJni([] {
    S()._jniPaused.store(true, std::memory_order_release);
    CallMain("onPause");
  });
}

void ZubrixPluginAndroid::OnResume() {
  // Cleared by the caller, because a paused worker dequeues nothing and would never reach an
  // action that cleared it.
  S()._jniPaused.store(false, std::memory_order_release);
  DispatchJni([] {
    // Looked up when the action runs, not when OnResume was called.
    const std::string activity = Native::Instance().CurrentActivity();
    CallMain("onResume", {activity});
  });
}

void ZubrixPluginAndroid::TrackSession() {
  DispatchJni([] { CallHelper("trackSession"); });
}

void ZubrixPluginAndroid::TrackSession(const Properties& properties) {
  // The properties are turned into text on the calling thread. The action owns that text, so the
  // caller may change or destroy the properties as soon as this returns.
  DispatchJni([json = ZubrixSerializer::Serialize(properties)] { CallHelper("trackSession", {json}); });
}

void ZubrixPluginAndroid::Identify(const std::string& userId) {
  DispatchJni([userId] { CallHelper("identify", {userId}); });
}

void ZubrixPluginAndroid::AttachProperties() {
  DispatchJni([] { CallHelper("attachProperties"); });
}

void ZubrixPluginAndroid::AttachProperties(const Properties& properties) {
  DispatchJni([json = ZubrixSerializer::Serialize(properties)] { CallHelper("attachProperties", {json}); });
}

void ZubrixPluginAndroid::TrackEvent(const std::string& name) {
  DispatchJni([name] { CallHelper("trackEvent", {name}); });
}

void ZubrixPluginAndroid::TrackEvent(const std::string& name, const Properties& properties) {
  DispatchJni([name, json = ZubrixSerializer::Serialize(properties)] { CallHelper("trackEvent", {name, json}); });
}

void ZubrixPluginAndroid::TrackState(const Properties& state) {
  DispatchJni([json = ZubrixSerializer::Serialize(state)] { CallHelper("trackState", {json}); });
}

void ZubrixPluginAndroid::AttachEntityAttributes(const std::string& name, const std::string& value,
                                                 const Properties& properties) {
  DispatchJni([name, value, json = ZubrixSerializer::Serialize(properties)] {
    CallHelper("attachEntityAttributes", {name, value, json});
  });
}

void ZubrixPluginAndroid::Flush() {
  // Takes its place behind the events already queued and returns before the flush has happened.
  DispatchJni([] { CallMain("flush"); });
}

void ZubrixPluginAndroid::FlushLocal() {
  DispatchJni([] { CallMain("flushLocal"); });
}

std::string ZubrixPluginAndroid::GetInstanceIdentifier() {
  std::lock_guard<std::mutex> lock(S().ZubrixMutex);
  // Copied while the lock is held, since the set-up closure on the UI thread and Shutdown both
  // write this string.
  return S()._instanceIdentifier;
}

std::optional<std::string> ZubrixPluginAndroid::GetDeviceKey() {
  {
    std::lock_guard<std::mutex> lock(S().ZubrixMutex);
    if (!S().mClassesLoaded) return std::nullopt;
  }
  // Calls the library directly on the calling thread, past the queue, so it blocks the caller and
  // works during a pause too. The mutex is released by now, so a slow call does not hold up a
  // set-up.
  Native& native = Native::Instance();
  native.AttachCurrentThread();
  return native.CallStatic(Native::HelperClass, "getDeviceKey", {});
}

bool ZubrixPluginAndroid::WorkerStarted() { return S()._zubrixThreadInitialized.load(std::memory_order_acquire); }

bool ZubrixPluginAndroid::IsPaused() { return S()._jniPaused.load(std::memory_order_acquire); }

// A momentary number; the action being run has already been taken off it.
int32_t ZubrixPluginAndroid::Pending() { return S().ZubrixActionQueue.Count(); }

bool ZubrixPluginAndroid::WaitIdle(double seconds) {
  PluginState& s = S();
  std::unique_lock<std::mutex> lock(s.IdleLock);
  return s.IdleChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&s] {
    // A paused worker counts as idle even with actions queued, so a true result does not mean that
    // Pending is 0. A timeout gives false.
    return s.Sleeping && (s.ZubrixActionQueue.IsEmpty() || s._jniPaused.load(std::memory_order_acquire));
  });
}

void ZubrixPluginAndroid::Shutdown() {
  PluginState& s = S();
  std::unique_ptr<Platform::Threading::Thread> worker;
  {
    std::lock_guard<std::mutex> lock(s.ZubrixMutex);
    s.Stop.store(true, std::memory_order_release);
    // Taken out under the lock but joined outside it, so a running action that needs ZubrixMutex
    // can still finish.
    worker = std::move(s.Worker);
  }
  Wake();
  if (worker) worker->Join();
  std::lock_guard<std::mutex> lock(s.ZubrixMutex);
  // Clear tolerates no concurrent use of the queue, so it must follow the join, and no thread may
  // dispatch actions meanwhile.
  s.ZubrixActionQueue.Clear();
  s._zubrixThreadInitialized.store(false, std::memory_order_release);
  s._jniPaused.store(false, std::memory_order_release);
  s._instanceIdentifier.clear();
  s.mClassesLoaded = false;
  std::lock_guard<std::mutex> idle(s.IdleLock);
  s.Sleeping = true;
}

// --- facade ---

void Zubrix::Setup(const std::string& projectToken) { ZubrixPluginAndroid::SetupWithToken(projectToken, std::nullopt); }

void Zubrix::OnPause(bool paused) {
  if (paused) {
    ZubrixPluginAndroid::OnPause();
  } else {
    ZubrixPluginAndroid::OnResume();
  }
}

void Zubrix::TrackSession() { ZubrixPluginAndroid::TrackSession(); }
void Zubrix::Identify(const std::string& userId) { ZubrixPluginAndroid::Identify(userId); }
void Zubrix::AttachProperties(const Properties& properties) { ZubrixPluginAndroid::AttachProperties(properties); }
void Zubrix::TrackEvent(const std::string& name, const Properties& properties) {
  ZubrixPluginAndroid::TrackEvent(name, properties);
}

}  // namespace Services::Analytics
