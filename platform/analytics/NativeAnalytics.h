#pragma once

// Stand-in for the analytics service's native library and the phone's
// virtual machine it runs in: the library's main class
// "com.zubrix.android.Zubrix" and integration class
// "com.zubrix.android.integration.ZubrixHelper", the engine's player class
// whose static "currentActivity" is the running activity, threads attached
// to and detached from the virtual machine, and the activity's user-interface
// thread that runs posted runnables one after another.
//
// Every static call on a library class is recorded (class, method, texts
// passed, whether the calling thread was attached) and posted as one JSON
// object {"class":...,"method":...,"args":[...]} to the collector URL when
// one is set. A call from a thread that is not attached fails, as it would
// on the phone; a script can make the next calls of a method fail.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/web/JsonPoster.h"

namespace Platform::Threading {
class Thread;
}

namespace Platform::Analytics {

// A native call that failed (the virtual machine's exception).
class NativeCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NativeAnalytics {
 public:
  static constexpr const char* MainClass = "com.zubrix.android.Zubrix";
  static constexpr const char* HelperClass = "com.zubrix.android.integration.ZubrixHelper";
  static constexpr const char* PlayerClass = "com.engine.player.EnginePlayerActivity";

  struct Call {
    std::string Class;
    std::string Method;
    std::vector<std::string> Args;
    // The calling thread was the user-interface thread.
    bool OnUiThread = false;
    std::thread::id Thread;
  };

  static NativeAnalytics& Instance();
  NativeAnalytics();
  ~NativeAnalytics();
  NativeAnalytics(const NativeAnalytics&) = delete;
  NativeAnalytics& operator=(const NativeAnalytics&) = delete;

  // --- the virtual machine ---
  void AttachCurrentThread();
  void DetachCurrentThread();
  bool IsCurrentThreadAttached() const;
  // Attachments and detachments so far.
  int64_t AttachCount() const;
  int64_t DetachCount() const;
  // A class handle: false for a class the virtual machine does not know.
  bool FindClass(std::string_view name) const;
  // The player class's static "currentActivity": a handle text, one per run.
  std::string CurrentActivity() const;

  // Queues `runnable` on the user-interface thread (started on first use).
  void RunOnUiThread(std::function<void()> runnable);

  // A static call on a library class with texts as arguments; the text
  // result ("getInstanceIdentifier", "getDeviceKey"; empty otherwise).
  // NativeCallError from a thread that is not attached, for an unknown class
  // or when the script says so.
  std::string CallStatic(std::string_view cls, std::string_view method, std::vector<std::string> args);

  // The next `times` calls of `method` fail.
  void FailNext(std::string method, int32_t times = 1);

  std::vector<Call> Calls() const;
  // Calls of one method, in order.
  std::vector<Call> CallsOf(std::string_view method) const;
  void ClearCalls();
  // Blocks until `count` calls have been recorded, at most `seconds`.
  bool WaitForCalls(size_t count, double seconds) const;

  // Where every call is posted; empty for nowhere.
  void SetCollectorUrl(std::string url) { mPoster.SetUrl(std::move(url)); }
  Web::JsonPoster& Poster() { return mPoster; }

  // Forgets calls, scripts and attachments (tests).
  void Reset();

 private:
  void UiLoop();

  mutable std::mutex mLock;
  mutable std::condition_variable mCallsChanged;
  std::vector<Call> mCalls;
  std::vector<std::pair<std::string, int32_t>> mFailures;
  std::set<std::thread::id> mAttached;
  int64_t mAttachCount = 0;
  int64_t mDetachCount = 0;
  std::string mInstanceId;

  std::mutex mUiLock;
  std::condition_variable mUiWake;
  std::deque<std::function<void()>> mUiQueue;
  bool mUiStop = false;
  std::thread::id mUiThreadId;
  std::unique_ptr<Threading::Thread> mUiThread;

  Web::JsonPoster mPoster{"AnalyticsPost"};
};

}  // namespace Platform::Analytics
