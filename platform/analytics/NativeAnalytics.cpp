/*
 * Takes static calls by class and method name, applies the thread rules of JNI to them, journals
 * them and posts each accepted one as JSON. Callers attach their thread before CallStatic, while
 * work given to RunOnUiThread runs on a thread that attaches itself. mLock guards the journal, the
 * attached threads and the planned failures; mUiLock guards the runnable queue and the
 * user-interface thread's id. Where both are held, mLock is taken first.
 */
#include "platform/analytics/NativeAnalytics.h"

#include <chrono>
#include <random>

#include "platform/json/Json.h"
#include "platform/threading/Thread.h"

namespace Platform::Analytics {

namespace {
std::string RandomId() {
  std::mt19937_64 rng{std::random_device{}()};
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 24; ++i) id += hex[rng() % 16];
  return id;
}
}  // namespace

NativeAnalytics& NativeAnalytics::Instance() {
  // Lives to the end of the process: the worker of the analytics client may
  // still call it while the process ends.
  static NativeAnalytics* instance = new NativeAnalytics();
  return *instance;
}

NativeAnalytics::NativeAnalytics() : mInstanceId(RandomId()) {}

NativeAnalytics::~NativeAnalytics() {
  {
    std::lock_guard<std::mutex> lock(mUiLock);
    // Set under the lock so that the loop cannot miss it between testing its condition and going
    // to sleep. Runnables still queued at this point are not run.
    mUiStop = true;
  }
  mUiWake.notify_all();
  if (mUiThread) mUiThread->Join();
}

void NativeAnalytics::AttachCurrentThread() {
  std::lock_guard<std::mutex> lock(mLock);
  // Attaching an attached thread again changes nothing and is not counted, so one detach undoes
  // any number of attaches.
  if (mAttached.insert(std::this_thread::get_id()).second) ++mAttachCount;
}

void NativeAnalytics::DetachCurrentThread() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mAttached.erase(std::this_thread::get_id()) > 0) ++mDetachCount;
}

bool NativeAnalytics::IsCurrentThreadAttached() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mAttached.count(std::this_thread::get_id()) > 0;
}

int64_t NativeAnalytics::AttachCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mAttachCount;
}

int64_t NativeAnalytics::DetachCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mDetachCount;
}

bool NativeAnalytics::FindClass(std::string_view name) const {
  return name == MainClass || name == HelperClass || name == PlayerClass;
}

std::string NativeAnalytics::CurrentActivity() const { return "activity:main"; }

void NativeAnalytics::RunOnUiThread(std::function<void()> runnable) {
  {
    std::lock_guard<std::mutex> lock(mUiLock);
    mUiQueue.push_back(std::move(runnable));
    // The thread starts with the first runnable. It needs mUiLock to begin its loop, so it waits
    // until this block ends and then finds the runnable queued.
    if (!mUiThread) {
      mUiThread = std::make_unique<Threading::Thread>([this] { UiLoop(); });
      mUiThread->SetName("AnalyticsUi");
      mUiThread->Start();
    }
  }
  mUiWake.notify_one();
}

// Attaching and detaching take mLock, so both happen with mUiLock released. Holding it there would
// reverse the lock order of CallStatic and could deadlock.
void NativeAnalytics::UiLoop() {
  {
    std::lock_guard<std::mutex> lock(mUiLock);
    mUiThreadId = std::this_thread::get_id();
  }
  // The user-interface thread belongs to the virtual machine.
  AttachCurrentThread();
  std::unique_lock<std::mutex> lock(mUiLock);
  for (;;) {
    mUiWake.wait(lock, [this] { return mUiStop || !mUiQueue.empty(); });
    if (mUiStop) break;
    std::function<void()> runnable = std::move(mUiQueue.front());
    mUiQueue.pop_front();
    // The runnable runs unlocked because it may itself call RunOnUiThread or CallStatic, which
    // both take mUiLock.
    lock.unlock();
    try {
      runnable();
    } catch (...) {
      // A failing runnable ends nothing but itself.
    }
    lock.lock();
  }
  lock.unlock();
  DetachCurrentThread();
}

std::string NativeAnalytics::CallStatic(std::string_view cls, std::string_view method, std::vector<std::string> args) {
  std::string result;
  std::string posted;
  {
    std::lock_guard<std::mutex> lock(mLock);
    const bool attached = mAttached.count(std::this_thread::get_id()) > 0;
    if (!attached) throw NativeCallError("JNI call from a thread that is not attached: " + std::string(method));
    if (!FindClass(cls)) throw NativeCallError("ClassNotFoundException: " + std::string(cls));
    // Planned failures are used up in the order they were added. A positive count drops by one per
    // failure, zero is spent, and a negative count fails every time. After FailNext with 2, two
    // calls of that method throw and the third goes through. A call that throws is neither
    // journaled nor posted.
    for (auto& [name, times] : mFailures) {
      if (name == method && times != 0) {
        if (times > 0) --times;
        throw NativeCallError("native failure of " + std::string(method));
      }
    }
    Call call;
    call.Class = std::string(cls);
    call.Method = std::string(method);
    call.Args = args;
    {
      std::lock_guard<std::mutex> ui(mUiLock);
      call.OnUiThread = mUiThreadId == std::this_thread::get_id();
    }
    call.Thread = std::this_thread::get_id();
    // Methods other than these two return an empty string.
    if (method == "getInstanceIdentifier") result = mInstanceId;
    if (method == "getDeviceKey") result = "device-" + mInstanceId.substr(0, 8);
    Json::OrderedValue json = Json::OrderedValue::object();
    json["class"] = call.Class;
    json["method"] = call.Method;
    // Created up front so that a call without arguments posts an empty array.
    json["args"] = Json::OrderedValue::array();
    for (const std::string& a : call.Args) json["args"].push_back(a);
    posted = Json::Dump(json);
    mCalls.push_back(std::move(call));
  }
  mCallsChanged.notify_all();
  // Posted after mLock is released, so other callers need not wait for it. Calls made on different
  // threads at once may therefore be posted in another order than the journal's.
  mPoster.Post(std::move(posted));
  return result;
}

void NativeAnalytics::FailNext(std::string method, int32_t times) {
  std::lock_guard<std::mutex> lock(mLock);
  mFailures.emplace_back(std::move(method), times);
}

std::vector<NativeAnalytics::Call> NativeAnalytics::Calls() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCalls;
}

std::vector<NativeAnalytics::Call> NativeAnalytics::CallsOf(std::string_view method) const {
  std::lock_guard<std::mutex> lock(mLock);
  std::vector<Call> out;
  for (const Call& c : mCalls) {
    if (c.Method == method) out.push_back(c);
  }
  return out;
}

void NativeAnalytics::ClearCalls() {
  std::lock_guard<std::mutex> lock(mLock);
  mCalls.clear();
}

// Counts the calls already in the journal too, so it returns at once when enough are there. False
// means the time ran out first.
bool NativeAnalytics::WaitForCalls(size_t count, double seconds) const {
  std::unique_lock<std::mutex> lock(mLock);
  return mCallsChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return mCalls.size() >= count; });
}

// Threads other than the user-interface one must attach again before their next CallStatic. The
// attach count restarts at zero even though that thread remains attached. Queued runnables and the
// instance identifier are kept.
void NativeAnalytics::Reset() {
  std::lock_guard<std::mutex> lock(mLock);
  mCalls.clear();
  mFailures.clear();
  mAttachCount = 0;
  mDetachCount = 0;
  // The user-interface thread stays attached.
  std::lock_guard<std::mutex> ui(mUiLock);
  for (auto it = mAttached.begin(); it != mAttached.end();) {
    if (*it != mUiThreadId) {
      it = mAttached.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Platform::Analytics
