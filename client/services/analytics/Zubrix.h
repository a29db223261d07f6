#pragma once

// The analytics client: the static facade Zubrix that the statistics
// fan-out and the core loop call, and the plug-in that makes every native
// call of the analytics library on one worker thread ("Zubrix Jni"), fed by
// a lock-free queue of actions, so that the main thread never waits for the
// library. Calls run in the order they were queued; calls queued while the
// application is paused run after the resume. Set-up is the one call that
// waits: it returns once the library is set up on the activity's
// user-interface thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/services/analytics/ConcurrentQueue.h"
#include "client/services/analytics/ZubrixSerializer.h"

namespace Platform::Threading {
class Thread;
}

namespace Services::Analytics {

class ZubrixPluginAndroid {
 public:
  using Action = std::function<void()>;

  static void SetupWithToken(const std::string& token, const std::optional<std::string>& platform);
  static void OnPause();
  static void OnResume();
  static void TrackSession();
  static void TrackSession(const Properties& properties);
  static void Identify(const std::string& userId);
  static void AttachProperties();
  static void AttachProperties(const Properties& properties);
  static void TrackEvent(const std::string& name);
  static void TrackEvent(const std::string& name, const Properties& properties);
  static void TrackState(const Properties& state);
  static void AttachEntityAttributes(const std::string& name, const std::string& value, const Properties& properties);
  static void Flush();
  static void FlushLocal();
  static std::string GetInstanceIdentifier();
  // Called on the calling thread; none when the integration class is not loaded.
  static std::optional<std::string> GetDeviceKey();
  static std::string ToJson(const Properties& properties) { return ZubrixSerializer::Serialize(properties); }
  static std::string ToJson(const std::vector<Properties>& list) { return ZubrixSerializer::ToJson(list); }

  // Queues an action for the worker and wakes it without waiting.
  static void DispatchJni(Action action);

  // --- inspection and tests ---
  static bool WorkerStarted();
  static bool IsPaused();
  static int32_t Pending();
  // Waits until the worker has nothing queued and is not inside an action
  // (or is paused), at most `seconds`.
  static bool WaitIdle(double seconds);
  // Stops and joins the worker, forgets the set-up and drops what is queued
  // (tests; the process itself never stops it).
  static void Shutdown();

 private:
  static void WorkerLoop();
};

// The facade (main thread).
class Zubrix {
 public:
  static void Setup(const std::string& projectToken);
  static void OnPause(bool paused);
  static void TrackSession();
  static void Identify(const std::string& userId);
  static void AttachProperties(const Properties& properties);
  static void TrackEvent(const std::string& name, const Properties& properties);
};

}  // namespace Services::Analytics
