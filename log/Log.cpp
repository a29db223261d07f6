#include "log/Log.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <memory>
#include <mutex>

#include "core/ScopeExit.h"
#include "log/LogContext.h"
#include "log/LogMessage.h"
#include "log/Loggers.h"
#include "log/consumers/ConsoleConsumers.h"
#include "log/json/JsonObject.h"

namespace Shared {

namespace {

// The facade's reentrant lock (LogInternals::Locker), for the global
// context's list changes and its consumers that take one message at a time.
struct FacadeLock {
  void lock();
  void unlock();
  // Gives up every acquisition of the calling thread (which holds the lock)
  // and returns their number; Resume takes them all again.
  static int32_t Suspend();
  static void Resume(int32_t depth);
};
FacadeLock gFacadeLock;

// The calling thread's deliveries of the global context in progress.
constinit thread_local int32_t tDeliveryDepth = 0;

void FrontMessage(LogSeverity severity, std::string_view format, LogArgs args) {
  Log::Message(severity, format, args);
}

void FrontException(std::string_view message, bool hasMessage, const std::exception& exception) {
  if (hasMessage) {
    Log::wtf(message, exception);
  } else {
    Log::wtf(exception);
  }
}

void FrontJson(JsonFactory::IExternalJson* json, std::string& out) {
  JsonFactory::StringWriter writer(out);
  json->WriteTo(writer);
}

// The foundation's front delivers through the facade from the moment any
// program that uses the facade starts.
[[maybe_unused]] const bool gFrontInstalled = [] {
  LogFront::Install(LogFront::Delivery{&FrontMessage, &FrontException, &FrontJson});
  return true;
}();

}  // namespace

const std::string& PlatformMachineName() {
  static const std::string name = [] {
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof(buf) - 1) != 0 || buf[0] == 0) return std::string("localhost");
    return std::string(buf);
  }();
  return name;
}

// ------------------------------------------------------------------ TagList

bool Log::TagList::Add(std::string_view tag, std::optional<std::string_view> value) {
  std::lock_guard<std::mutex> lock(mLock);
  for (const TagElement& e : mList) {
    if (e.Tag == tag) return false;
  }
  TagElement element;
  element.Tag = std::string(tag);
  if (value) element.Value = std::string(*value);
  mList.push_back(std::move(element));
  mSize.store(mList.size(), std::memory_order_release);
  return true;
}

bool Log::TagList::Remove(std::string_view tag) {
  std::lock_guard<std::mutex> lock(mLock);
  const size_t before = mList.size();
  std::erase_if(mList, [tag](const TagElement& e) { return e.Tag == tag; });
  mSize.store(mList.size(), std::memory_order_release);
  return mList.size() != before;
}

void Log::TagList::WriteTo(JsonFactory::IJsonArray& array) const {
  if (mSize.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> lock(mLock);
  for (const TagElement& e : mList) {
    if (e.Value) {
      if (JsonFactory::IJsonObject* object = array.AddObject()) object->AddElement(e.Tag, std::string_view(*e.Value));
    } else {
      array.AddElement(std::string_view(e.Tag));
    }
  }
}

std::vector<Log::TagElement> Log::TagList::Snapshot() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mList;
}

// ------------------------------------------------------------------ Context

Log::Context::Context() : mLogFor(&mOwnLogFor), mAppId("unknown"), mMachineName(PlatformMachineName()) {}

Log::Context::Context(std::atomic<uint8_t>* levelCell)
    : mShared(true), mLogFor(levelCell), mAppId("unknown"), mMachineName(PlatformMachineName()) {}

Log::Context::~Context() {
  Destroy();
  if (!mShared) return;
  std::lock_guard<FacadeLock> lock(gFacadeLock);
  delete mSnapshot.exchange(nullptr);
  ReclaimRetired();
}

void Log::Context::AddConsumer(ILogConsumer* consumer, bool unique) {
  if (!consumer) return;
  std::unique_lock<FacadeLock> lock(gFacadeLock, std::defer_lock);
  if (mShared) lock.lock();
  if (unique) RemoveConsumerByType(typeid(*consumer));
  mLogConsumers.push_back(consumer);
  if (mShared) Publish({});
}

void Log::Context::RemoveConsumer(ILogConsumer* consumer) {
  if (!consumer) return;
  std::unique_lock<FacadeLock> lock(gFacadeLock, std::defer_lock);
  if (mShared) lock.lock();
  for (auto it = mLogConsumers.begin(); it != mLogConsumers.end(); ++it) {
    if (*it == consumer) {
      mLogConsumers.erase(it);
      if (mShared)
        Publish({consumer});
      else
        consumer->Release();
      return;
    }
  }
}

void Log::Context::RemoveConsumerByType(const std::type_info& type) {
  std::unique_lock<FacadeLock> lock(gFacadeLock, std::defer_lock);
  if (mShared) lock.lock();
  std::vector<ILogConsumer*> removed;
  std::erase_if(mLogConsumers, [&](ILogConsumer* c) {
    if (typeid(*c) != type) return false;
    removed.push_back(c);
    return true;
  });
  if (mShared) {
    if (!removed.empty()) Publish(std::move(removed));
    return;
  }
  for (ILogConsumer* c : removed) c->Release();
}

void Log::Context::Destroy() {
  std::unique_lock<FacadeLock> lock(gFacadeLock, std::defer_lock);
  if (mShared) lock.lock();
  std::vector<ILogConsumer*> consumers;
  consumers.swap(mLogConsumers);
  if (mShared) {
    Publish(std::move(consumers));
    return;
  }
  for (ILogConsumer* c : consumers) c->Release();
}

// Under the facade's lock.
void Log::Context::Publish(std::vector<ILogConsumer*> released) {
  auto next = std::make_unique<ConsumerSnapshot>();
  next->mConsumers = mLogConsumers;
  next->mConcurrent.reserve(mLogConsumers.size());
  for (ILogConsumer* c : mLogConsumers) next->mConcurrent.push_back(c->TakesConcurrentMessages());
  mRetired.reserve(mRetired.size() + 1);
  ConsumerSnapshot* previous = mSnapshot.exchange(next.release());
  if (!previous) previous = new ConsumerSnapshot();
  // One that takes one message at a time is never called again once it is
  // off the list (the delivery checks under the lock): it goes at once, as
  // its owner may delete it when the removal returns.
  std::vector<ILogConsumer*> now;
  for (ILogConsumer* c : released) {
    if (c->TakesConcurrentMessages())
      previous->mReleaseWhenRetired.push_back(c);
    else
      now.push_back(c);
  }
  mRetired.push_back(previous);
  mHasRetired.store(true);
  for (ILogConsumer* c : now) c->Release();
  if (!previous->mReleaseWhenRetired.empty() && tDeliveryDepth == 0 && mDeliveries.load() != 0) {
    // Whoever removes a consumer expects its release (a file closed, say)
    // by the time the removal returns: let the deliveries that may still
    // hold it end, without the lock, which their other consumers may need.
    // A removal from inside a delivery cannot wait; the last delivery to end
    // releases it.
    const int32_t depth = FacadeLock::Suspend();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (mDeliveries.load() != 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    FacadeLock::Resume(depth);
  }
  ReclaimRetired();
}

// Under the facade's lock. A delivery that began before a list was replaced
// counts in mDeliveries until it ends: none running means none holds a
// replaced list.
void Log::Context::ReclaimRetired() {
  if (mRetired.empty() || mDeliveries.load() != 0) return;
  std::vector<ConsumerSnapshot*> retired;
  retired.swap(mRetired);
  mHasRetired.store(false);
  // A consumer's Release may call back in (and replace the list again).
  for (ConsumerSnapshot* snapshot : retired) {
    for (ILogConsumer* c : snapshot->mReleaseWhenRetired) c->Release();
    delete snapshot;
  }
}

void Log::Context::DeliverShared(const MessageData& data) {
  struct Delivery {
    Context* self;
    explicit Delivery(Context* context) : self(context) {
      self->mDeliveries.fetch_add(1);
      ++tDeliveryDepth;
    }
    ~Delivery() {
      --tDeliveryDepth;
      if (self->mDeliveries.fetch_sub(1) != 1 || !self->mHasRetired.load()) return;
      try {
        std::lock_guard<FacadeLock> lock(gFacadeLock);
        self->ReclaimRetired();
      } catch (...) {
      }
    }
  } delivery(this);
  const ConsumerSnapshot* snapshot = mSnapshot.load();
  if (!snapshot) return;
  for (size_t i = snapshot->mConsumers.size(); i-- > 0;) {
    try {
      if (snapshot->mConcurrent[i]) {
        snapshot->mConsumers[i]->Message(data);
      } else {
        // Under the lock the list is current: a consumer removed since the
        // snapshot was read may be gone already (its owner deletes it once
        // the removal returns) and is not called.
        std::lock_guard<FacadeLock> lock(gFacadeLock);
        ILogConsumer* consumer = snapshot->mConsumers[i];
        if (std::find(mLogConsumers.begin(), mLogConsumers.end(), consumer) != mLogConsumers.end())
          consumer->Message(data);
      }
    } catch (...) {
      // A consumer's failure never reaches the code that logs.
    }
  }
}

std::string Log::Context::AppId() const { return std::string(mAppId.Get()); }
void Log::Context::SetAppId(std::string_view v) { mAppId.Set(v); }
std::string Log::Context::MachineName() const { return std::string(mMachineName.Get()); }
void Log::Context::SetMachineName(std::string_view v) { mMachineName.Set(v); }

// ---------------------------------------------------------------- SharedText

SharedText::SharedText(std::string_view initial) {
  mVersions.push_back(std::make_unique<std::string>(initial));
  mCurrent.store(mVersions.back().get(), std::memory_order_release);
}

void SharedText::Set(std::string_view v) {
  std::lock_guard<std::mutex> lock(mWriteLock);
  for (const auto& version : mVersions) {
    if (*version == v) {
      mCurrent.store(version.get(), std::memory_order_release);
      return;
    }
  }
  mVersions.push_back(std::make_unique<std::string>(v));
  mCurrent.store(mVersions.back().get(), std::memory_order_release);
}

void Log::Context::Message(JsonFactory::IJsonObject* message, std::optional<Severity> level) {
  if (!message) return;
  // Freed when delivery ends, however it ends.
  Shared::ScopeExit free([message] { message->Free(); });
  if (typeid(*message) == typeid(JsonFactory::JsonObject)) {
    // The usual case, without virtual calls or copies of the fixed keys.
    // The context's texts are not copied: every version of them lives as
    // long as the context, and the message is freed before this returns.
    auto& object = static_cast<JsonFactory::JsonObject&>(*message);
    if (object.TryFind(MessageAttributes::AppId) < 0)
      object.AppendUnique(MessageAttributes::AppId, JsonFactory::JsonElement(mAppId.Get()));
    if (object.TryFind(MessageAttributes::MachineName) < 0)
      object.AppendUnique(MessageAttributes::MachineName, JsonFactory::JsonElement(mMachineName.Get()));
    const int32_t at = object.TryFind(MessageAttributes::Tags);
    JsonFactory::JsonArray* tags = nullptr;
    if (at < 0) {
      tags = JsonFactory::JsonArray::New();
      object.AppendUnique(MessageAttributes::Tags, JsonFactory::JsonElement(tags));
    } else {
      tags = object.Item(at).Element.ArrayValue();
    }
    if (tags) mTags.WriteTo(*tags);
  } else {
    message->AddElement(MessageAttributes::AppId, mAppId.Get());
    message->AddElement(MessageAttributes::MachineName, mMachineName.Get());
    JsonFactory::IJsonArray* tags = message->Get(MessageAttributes::Tags).ArrayValue();
    if (!tags) tags = message->AddArray(MessageAttributes::Tags);
    if (tags) mTags.WriteTo(*tags);
  }

  const MessageData data(message, level);
  if (mShared) {
    DeliverShared(data);
    return;
  }
  // A consumer may change the list while it is called (remove itself, say):
  // walk by index and re-check the bound.
  for (size_t i = mLogConsumers.size(); i-- > 0;) {
    if (i >= mLogConsumers.size()) continue;
    try {
      mLogConsumers[i]->Message(data);
    } catch (...) {
      // A consumer's failure never reaches the code that logs.
    }
  }
}

// ------------------------------------------------------------------ Facade

class LogInternals {
 public:
  struct StackEntry {
    Log::Context* mContext;
    bool mOwned;  // a fresh context made by PushContext and not popped yet
  };

  // The calling thread's pushed contexts.
  struct ThreadStack {
    std::vector<StackEntry> mEntries;
    ~ThreadStack() {
      tDead = true;
      tHead = nullptr;
      LogFront::SetThreadHeadLevel(nullptr);
      for (StackEntry& e : mEntries) {
        if (e.mOwned) delete e.mContext;
      }
    }
  };

  static Log::Context& Global() {
    static Log::Context* global = new Log::Context(&LogFront::GlobalLevel());
    return *global;
  }
  // Reentrant, like the monitor it stands for: a consumer of the global
  // context may call back into the facade (remove itself, log a failure).
  // A plain mutex with an owner and a depth: the owner is told by the
  // address of a thread-local, so the outermost acquisition costs one mutex
  // lock and a nested one a compare.
  class ReentrantLock {
   public:
    void lock() {
      const void* self = &tLockSelf;
      // Only this thread ever stores its own address: a stale read shows
      // another owner or none, never this thread.
      if (mOwner.load(std::memory_order_relaxed) == self) {
        ++mDepth;
        return;
      }
      mMutex.lock();
      mOwner.store(self, std::memory_order_relaxed);
      mDepth = 1;
    }
    void unlock() {
      if (--mDepth > 0) return;
      mOwner.store(nullptr, std::memory_order_relaxed);
      mMutex.unlock();
    }
    // Every acquisition of the owner at once.
    int32_t UnlockAll() {
      const int32_t depth = mDepth;
      mDepth = 0;
      mOwner.store(nullptr, std::memory_order_relaxed);
      mMutex.unlock();
      return depth;
    }
    void LockAll(int32_t depth) {
      mMutex.lock();
      mOwner.store(&tLockSelf, std::memory_order_relaxed);
      mDepth = depth;
    }

   private:
    std::mutex mMutex;
    std::atomic<const void*> mOwner{nullptr};
    int32_t mDepth = 0;  // the owner's acquisitions
    static inline constinit thread_local char tLockSelf = 0;
  };
  static ReentrantLock& Locker() {
    static ReentrantLock* locker = new ReentrantLock();
    return *locker;
  }

  static ThreadStack* Stack(bool create) {
    if (tDead) return nullptr;
    if (!tStack && create) tStack = &StackInstance();
    return tStack;
  }

  static void SetHead(Log::Context* head) {
    tHead = head;
    LogFront::SetThreadHeadLevel(head ? head->LogForCell() : nullptr);
  }

  static Log::Context* Head() { return tHead; }

  // The calling thread's active context: its head, else the global one.
  static Log::Context& Active() { return tHead ? *tHead : Global(); }

  static void Deliver(Log::Severity severity, std::string_view format, LogArgs args) {
    Log::Context* head = tHead;
    if (head && head->Admits(severity)) {
      head->Message(LogMessageBuilder::Build(severity, head->IgnoreStackFor(), format, args), severity);
      return;
    }
    Log::Context& global = Global();
    if (!global.Admits(severity)) return;
    // The global context takes the lock itself where a consumer needs it.
    global.Message(LogMessageBuilder::Build(severity, global.IgnoreStackFor(), format, args), severity);
  }

  template <class F>
  static void OnActive(F&& f) {
    if (Log::Context* head = tHead) {
      f(*head);
      return;
    }
    std::lock_guard<ReentrantLock> lock(Locker());
    f(Global());
  }

 private:
  static ThreadStack& StackInstance() {
    thread_local ThreadStack stack;
    return stack;
  }

  static inline constinit thread_local ThreadStack* tStack = nullptr;
  static inline constinit thread_local Log::Context* tHead = nullptr;
  static inline constinit thread_local bool tDead = false;
};

namespace {
void FacadeLock::lock() { LogInternals::Locker().lock(); }
void FacadeLock::unlock() { LogInternals::Locker().unlock(); }
int32_t FacadeLock::Suspend() { return LogInternals::Locker().UnlockAll(); }
void FacadeLock::Resume(int32_t depth) { LogInternals::Locker().LockAll(depth); }
}  // namespace

void Log::Message(Severity severity, std::string_view format, LogArgs args) {
  try {
    LogInternals::Deliver(severity, format, args);
  } catch (...) {
    // Logging never throws into its caller (only an allocation failure gets here).
  }
}

void Log::wtf(std::string_view message, const std::exception& exception) {
  const LogArg args[] = {LogArg(message), LogArg(exception)};
  Message(Severity::ERROR, "Exception ({text}): {exception}", LogArgs(args));
  OnException().Invoke(exception);
}

void Log::wtf(const std::exception& exception) {
  const LogArg args[] = {LogArg(exception)};
  Message(Severity::ERROR, "Exception : {exception}", LogArgs(args));
  OnException().Invoke(exception);
}

void Log::json(JsonFactory::IJsonObject* message) {
  if (!message) return;
  try {
    LogInternals::OnActive([message](Context& c) { c.Message(message); });
  } catch (...) {
  }
}

Log::IContext* Log::PushContext(IContext* context) {
  LogInternals::ThreadStack* stack = LogInternals::Stack(true);
  Context* pushed = dynamic_cast<Context*>(context);
  const bool owned = pushed == nullptr;
  if (owned) pushed = new Context();
  if (!stack) return pushed;  // the thread is ending: nothing to push onto
  stack->mEntries.push_back(LogInternals::StackEntry{pushed, owned});
  LogInternals::SetHead(pushed);
  return pushed;
}

Log::IContext* Log::PopContext() {
  LogInternals::ThreadStack* stack = LogInternals::Stack(false);
  if (!stack || stack->mEntries.empty()) return nullptr;
  Context* top = stack->mEntries.back().mContext;
  stack->mEntries.pop_back();
  LogInternals::SetHead(stack->mEntries.empty() ? nullptr : stack->mEntries.back().mContext);
  return top;
}

void Log::AddConsumer(ILogConsumer* consumer, bool unique) {
  if (!consumer) return;
  LogInternals::OnActive([&](Context& c) { c.AddConsumer(consumer, unique); });
}

void Log::RemoveConsumer(ILogConsumer* consumer) {
  if (!consumer) return;
  LogInternals::OnActive([&](Context& c) { c.RemoveConsumer(consumer); });
}

void Log::RemoveConsumerByType(const std::type_info& type) {
  LogInternals::OnActive([&](Context& c) { c.RemoveConsumerByType(type); });
}

Log::Severity Log::LogFor() { return LogInternals::Active().LogFor(); }
void Log::SetLogFor(Severity v) { LogInternals::Active().SetLogFor(v); }
Log::Severity Log::IgnoreStackFor() { return LogInternals::Active().IgnoreStackFor(); }
void Log::SetIgnoreStackFor(Severity v) { LogInternals::Active().SetIgnoreStackFor(v); }
std::string Log::AppId() { return LogInternals::Active().AppId(); }
void Log::SetAppId(std::string_view v) { LogInternals::Active().SetAppId(v); }
std::string Log::MachineName() { return LogInternals::Active().MachineName(); }
void Log::SetMachineName(std::string_view v) { LogInternals::Active().SetMachineName(v); }
Log::TagList& Log::Tags() { return LogInternals::Active().Tags(); }

Event<const std::exception&>& Log::OnException() {
  static Event<const std::exception&>* event = [] {
    auto* e = new Event<const std::exception&>();
    e->Add([](const std::exception&) {});
    return e;
  }();
  return *event;
}

ILogger& Log::VoidLogger() {
  static ILogger* logger = new Shared::VoidLogger();
  return *logger;
}

ILogger& Log::StaticLogger() {
  static ILogger* logger = new Shared::StaticLogger();
  return *logger;
}

ILogger& Log::ConsoleLogger() {
  static ILogger* logger = [] {
    // The consumer counts no references; it lives as long as the logger.
    static LogConsumers::ConsoleConsumer* consumer = new LogConsumers::ConsoleConsumer();
    return new Logger(consumer);
  }();
  return *logger;
}

std::unique_ptr<ILogger> Log::LoggerInstance(ILogConsumer* consumer) { return std::make_unique<Logger>(consumer); }

std::unique_ptr<ILogger> Log::LoggerInstance(const std::vector<ILogConsumer*>& consumers) {
  return std::make_unique<Logger>(consumers);
}

}  // namespace Shared
