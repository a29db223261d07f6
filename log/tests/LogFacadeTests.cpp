/*
 * Checks how the logging facade routes, filters and delivers messages, and when it references and
 * releases consumers. Log's static functions act on the context at the head of the calling
 * thread's stack, or on the global one if nothing is pushed; a message the head does not admit is
 * offered to the global context. Tests register consumers that live in their own frames, log, and
 * then compare what was recorded. Such consumers must be removed, or their context destroyed,
 * before they go out of scope. The later tests add threads to check serialized and concurrent
 * delivery and the moment of release during removal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log/Log.h"
#include "log/LogContext.h"
#include "log/json/JsonPool.h"
#include "log/tests/LogTestSupport.h"

using namespace Shared;
using LogTest::OtherRecordingConsumer;
using LogTest::RecordingConsumer;

namespace {

// Lets a test see whether an argument was rendered at all. It is a plain int, so only code on a
// single thread may render Costly; the test using it resets it first.
int gRenders = 0;

// A value whose text form counts how often it is made.
struct Costly {
  std::string ToString() const {
    ++gRenders;
    return "costly";
  }
};

// An IContext that is not a Log::Context.
class ForeignContext final : public Log::IContext {
 public:
  void Destroy() override {}
};

// Pops and deletes whatever the test left pushed on this thread.
struct PushGuard {
  // Popping hands ownership to the caller, so each context is destroyed and deleted here until
  // PopContext returns null. Destroy calls Release on the consumers still registered, so declare
  // this guard after them: locals are destroyed in reverse order, and the consumers must still
  // exist at that point.
  ~PushGuard() {
    while (Log::IContext* c = Log::PopContext()) {
      c->Destroy();
      delete c;
    }
  }
};

}  // namespace

TEST(LogFacadeTests, LevelFilterAndConsumerOrder) {
  LogTest::GlobalLogGuard guard;
  std::vector<std::string> order;
  RecordingConsumer first("first", &order), second("second", &order);
  Log::AddConsumer(&first, false);
  Log::AddConsumer(&second, false);
  Log::SetLogFor(Log::Severity::WARN);

  gRenders = 0;
  // Taken on the logging thread, whose pool a message tree would come from. An unchanged count
  // after the two filtered calls is used as the sign that no tree was built, just as gRenders
  // shows that no argument was rendered.
  const size_t pooled = JsonFactory::Pool<JsonFactory::JsonObject>::FreeCount();
  Log::i("info {0}", Costly{});
  Log::d("debug {0}", Costly{});
  EXPECT_EQ(gRenders, 0);
  EXPECT_EQ(JsonFactory::Pool<JsonFactory::JsonObject>::FreeCount(), pooled);  // nothing built
  EXPECT_TRUE(order.empty());

  Log::e("error {0}", Costly{});
  Log::w("warn");
  // One render serves both consumers, because they receive the same finished message.
  EXPECT_EQ(gRenders, 1);
  // Delivery runs from the newest consumer to the oldest, so each of the two admitted messages
  // reaches second before first.
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "second", "first"}));
  ASSERT_EQ(first.mSeen.size(), 2u);
  EXPECT_EQ(first.mSeen[0].Severity, "ERROR");
  EXPECT_EQ(first.mSeen[0].Text, "\"error costly\"");
  EXPECT_EQ(first.mSeen[1].Severity, "WARN");
  Log::RemoveConsumer(&first);
  Log::RemoveConsumer(&second);
  EXPECT_EQ(first.mRefs, 0);
  EXPECT_EQ(second.mRefs, 0);
}

TEST(LogFacadeTests, DeliveredMessageHasTheFixedKeysInOrder) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer c;
  Log::AddConsumer(&c, false);
  Log::SetAppId("client");
  Log::SetMachineName("box");
  Log::Tags().Add("build", std::string_view("1.2"));
  // A tag without a value is written as a bare string in tags_list, whereas one with a value
  // becomes a one-member object.
  Log::Tags().Add("dev", std::nullopt);
  Log::SetLogFor(Log::Severity::INFO);
  Log::i("Connecting to {host}:{port}", "example", 80);
  // With no arguments passed, the text is not treated as a format, so {0} stays in the message.
  Log::i("plain {0}");
  Log::Tags().Remove("build");
  Log::Tags().Remove("dev");
  Log::RemoveConsumer(&c);
  ASSERT_EQ(c.mSeen.size(), 2u);
  const std::string& json = c.mSeen[0].Json;
  const std::string tail =
      "\"severity\": \"INFO\", \"msg\": \"Connecting to example:80\", \"host\": \"example\", \"port\": \"80\", "
      "\"app_id\": \"client\", \"machine\": \"box\", \"tags_list\": [{\"build\": \"1.2\"}, \"dev\"]}";
  // The time differs on each run, so only its key at the start and the fixed tail are compared.
  ASSERT_EQ(json.rfind("{\"time\": \"", 0), 0u) << json;
  EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
  // In the text form the tags come before the message, the last added first.
  EXPECT_EQ(c.mSeen[0].Text, "dev; build=1.2; \"Connecting to example:80\"");
  EXPECT_NE(c.mSeen[1].Json.find("\"msg\": \"plain {0}\""), std::string::npos);
}

TEST(LogFacadeTests, PushedContextTakesItsErrorsAndLeavesTheRestToTheGlobalOne) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer global, local;
  PushGuard pushGuard;
  Log::AddConsumer(&global, false);
  // Set before the push, so it applies to the global context; afterwards the same call would
  // change the pushed one.
  Log::SetLogFor(Log::Severity::WARN);

  Log::IContext* pushed = Log::PushContext(nullptr);
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(Log::AppId(), "unknown");
  EXPECT_EQ(Log::LogFor(), Log::Severity::ERROR);
  Log::AddConsumer(&local, false);  // acts on the head

  // The head is at ERROR and the global context at WARN: the error stays with the head, the
  // warning falls through to the global context, and the info message is admitted by neither.
  Log::e("to the head");
  Log::w("to the global");
  Log::i("nowhere");
  EXPECT_EQ(Log::PopContext(), pushed);
  Log::e("global again");
  Log::RemoveConsumer(&global);

  ASSERT_EQ(local.mSeen.size(), 1u);
  EXPECT_EQ(local.mSeen[0].Text, "\"to the head\"");
  ASSERT_EQ(global.mSeen.size(), 2u);
  EXPECT_EQ(global.mSeen[0].Text, "\"to the global\"");
  EXPECT_EQ(global.mSeen[1].Text, "\"global again\"");

  // The popper owns the context now; Destroy releases its consumers.
  EXPECT_EQ(local.mRefs, 1);
  // Popping alone does not release the consumers, as the count of 1 above shows. Destroy does, and
  // must run while local still exists.
  pushed->Destroy();
  EXPECT_EQ(local.mRefs, 0);
  delete pushed;
}

TEST(LogFacadeTests, HeadAdmittingTheSeverityGetsItAlone) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer global, local;
  PushGuard pushGuard;
  Log::AddConsumer(&global, false);
  Log::SetLogFor(Log::Severity::DEBUG);
  auto* context = new Log::Context();
  context->SetLogFor(Log::Severity::DEBUG);
  context->SetAppId("battle");
  context->AddConsumer(&local, false);
  EXPECT_EQ(Log::PushContext(context), context);
  // The global context would admit DEBUG as well, but a message taken by the head is not passed
  // on, so global stays empty.
  Log::d("battle detail");
  EXPECT_EQ(Log::PopContext(), context);
  Log::RemoveConsumer(&global);
  ASSERT_EQ(local.mSeen.size(), 1u);
  EXPECT_NE(local.mSeen[0].Json.find("\"app_id\": \"battle\""), std::string::npos);
  EXPECT_TRUE(global.mSeen.empty());
  delete context;  // releases its consumers like Destroy
  EXPECT_EQ(local.mRefs, 0);
}

TEST(LogFacadeTests, PushingSomethingElsePushesAFreshContext) {
  PushGuard pushGuard;
  ForeignContext foreign;
  // Only a Log::Context is pushed as it is. For another IContext, or for null, the facade pushes a
  // new context with default settings and returns that one, so the caller must use the returned
  // pointer. The foreign object stays with its owner, here this stack frame.
  Log::IContext* pushed = Log::PushContext(&foreign);
  EXPECT_NE(pushed, &foreign);
  ASSERT_NE(dynamic_cast<Log::Context*>(pushed), nullptr);
  EXPECT_EQ(Log::AppId(), "unknown");
  EXPECT_EQ(Log::LogFor(), Log::Severity::ERROR);
  EXPECT_EQ(Log::IgnoreStackFor(), Log::Severity::ERROR);
  Log::IContext* nested = Log::PushContext(nullptr);
  EXPECT_NE(nested, pushed);
  EXPECT_EQ(Log::PopContext(), nested);
  EXPECT_EQ(Log::PopContext(), pushed);
  // Two pushes and two pops leave the stack empty, which is reported as null.
  EXPECT_EQ(Log::PopContext(), nullptr);
  delete nested;
  delete pushed;
}

TEST(LogFacadeTests, PopOnAThreadThatNeverPushedAndContextsLeftAtThreadEnd) {
  // Starts as a non-null marker, never dereferenced, so the null seen afterwards must come from
  // PopContext on the new thread.
  Log::IContext* popped = reinterpret_cast<Log::IContext*>(1);
  RecordingConsumer local;
  std::thread([&] {
    popped = Log::PopContext();
    // A fresh context left pushed belongs to the facade: the thread's end
    // destroys it and releases its consumers.
    Log::PushContext(nullptr);
    Log::AddConsumer(&local, false);
    Log::e("inside");
  }).join();
  EXPECT_EQ(popped, nullptr);
  EXPECT_EQ(local.mSeen.size(), 1u);
  // The join returns only after the thread's own storage is torn down, so the release has already
  // happened here.
  EXPECT_EQ(local.mRefs, 0);
}

TEST(LogFacadeTests, UniqueAddReplacesExactlyTheSameType) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer a, b;
  OtherRecordingConsumer sub;
  PushGuard pushGuard;
  Log::PushContext(nullptr);
  Log::AddConsumer(&a, false);
  Log::AddConsumer(&sub, false);
  // The unique flag removes consumers of the same type before adding: a is released and b takes
  // its place, while sub, being of another type, keeps its registration and its reference.
  Log::AddConsumer(&b, true);
  EXPECT_EQ(a.mRefs, 0);
  EXPECT_EQ(sub.mRefs, 1);
  EXPECT_EQ(b.mRefs, 1);
  Log::e("m");
  EXPECT_TRUE(a.mSeen.empty());
  EXPECT_EQ(sub.mSeen.size(), 1u);
  EXPECT_EQ(b.mSeen.size(), 1u);
  Log::RemoveConsumerByType<OtherRecordingConsumer>();
  EXPECT_EQ(sub.mRefs, 0);
  // Removing an unregistered consumer must not call Release, or the count would fall below zero.
  Log::RemoveConsumer(&a);  // not registered: nothing happens
  EXPECT_EQ(a.mRefs, 0);
  Log::AddConsumer(nullptr, true);
  Log::RemoveConsumer(nullptr);
  Log::RemoveConsumer(&b);
  EXPECT_EQ(b.mRefs, 0);
}

TEST(LogFacadeTests, ThrowingConsumerDoesNotStopDelivery) {
  RecordingConsumer before, after;
  LogTest::ThrowingConsumer thrower;
  PushGuard pushGuard;  // after the consumers: its context releases them
  Log::PushContext(nullptr);
  Log::AddConsumer(&before, false);
  // The thrower sits between the other two, so whichever way delivery runs, one of them is called
  // after the exception and proves that it went on.
  Log::AddConsumer(&thrower, false);
  Log::AddConsumer(&after, false);
  EXPECT_NO_THROW(Log::e("still delivered"));
  EXPECT_EQ(before.mSeen.size(), 1u);
  EXPECT_EQ(after.mSeen.size(), 1u);
  EXPECT_EQ(thrower.mCalls, 1);
}

TEST(LogFacadeTests, ConsumerMayRemoveItselfWhileCalledByTheGlobalContext) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer stays, leaves;
  Log::AddConsumer(&stays, false);
  Log::AddConsumer(&leaves, false);
  // Being the newest, leaves is called first. It removes itself and logs from inside its own call;
  // that nested message goes to stays at once, before delivery of the outer one continues. Hence
  // stays records the inner text, then "first", then "second", while leaves has just one entry.
  leaves.mOnMessage = [&](const Log::MessageData&) {
    Log::RemoveConsumer(&leaves);
    Log::e("reported from inside");
  };
  Log::e("first");
  Log::e("second");
  Log::RemoveConsumer(&stays);
  ASSERT_EQ(leaves.mSeen.size(), 1u);
  ASSERT_EQ(stays.mSeen.size(), 3u);
  EXPECT_EQ(stays.mSeen[0].Text, "\"reported from inside\"");
  EXPECT_EQ(stays.mSeen[1].Text, "\"first\"");
  EXPECT_EQ(stays.mSeen[2].Text, "\"second\"");
}

TEST(LogFacadeTests, WtfLogsAndRaisesOnException) {
  RecordingConsumer c;
  PushGuard pushGuard;
  Log::PushContext(nullptr);
  Log::AddConsumer(&c, false);
  int calls = 0;
  std::string seen;
  // The handler captures locals by reference, so it has to be removed by its id before the test
  // returns.
  const auto id = Log::OnException().Add([&](const std::exception& e) {
    ++calls;
    seen = e.what();
  });
  const std::runtime_error error("disk full");
  Log::wtf("saving", error);
  Log::wtf(std::logic_error("no state"));
  Log::OnException().Remove(id);
  ASSERT_EQ(c.mSeen.size(), 2u);
  EXPECT_EQ(c.mSeen[0].Severity, "ERROR");
  // The text passed to wtf appears in parentheses, and the exception is shown with its type name
  // before what(). The JSON also carries both as separate text and exception elements.
  EXPECT_EQ(c.mSeen[0].Text, "\"Exception (saving): runtime_error: disk full\"");
  EXPECT_NE(c.mSeen[0].Json.find("\"text\": \"saving\", \"exception\": \"runtime_error: disk full\""),
            std::string::npos);
  EXPECT_EQ(c.mSeen[1].Text, "\"Exception : logic_error: no state\"");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, "no state");
}

TEST(LogFacadeTests, JsonKeepsTheMessagesOwnAppIdAndTags) {
  RecordingConsumer c;
  PushGuard pushGuard;
  Log::PushContext(nullptr);
  Log::SetAppId("context-app");
  Log::Tags().Add("ctx", std::string_view("1"));
  Log::AddConsumer(&c, false);
  JsonFactory::IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddElement("msg", "ready");
  m->AddElement("app_id", "own-app");
  m->AddArray("tags_list")->AddElement("mine");
  // The tree is handed over here and not freed by the test. An app_id already in the message wins
  // over the context's, but tags are merged: the message's own come first in tags_list, followed
  // by the context's. A null tree produces no message.
  Log::json(m);
  Log::json(nullptr);
  ASSERT_EQ(c.mSeen.size(), 1u);
  EXPECT_NE(c.mSeen[0].Json.find("\"app_id\": \"own-app\""), std::string::npos);
  EXPECT_EQ(c.mSeen[0].Json.find("context-app"), std::string::npos);
  EXPECT_NE(c.mSeen[0].Json.find("\"tags_list\": [\"mine\", {\"ctx\": \"1\"}]"), std::string::npos);
  EXPECT_EQ(c.mSeen[0].Text, "ctx=1; mine; \"ready\"");
}

TEST(LogTagListTests, AddRemoveAndSnapshot) {
  Log::TagList tags;
  EXPECT_TRUE(tags.Add("build", std::string_view("1.2")));
  EXPECT_FALSE(tags.Add("build", std::string_view("9.9")));
  EXPECT_TRUE(tags.Add("flag", std::nullopt));
  auto snap = tags.Snapshot();
  ASSERT_EQ(snap.size(), 2u);
  EXPECT_EQ(snap[0].Value.value_or(""), "1.2");
  EXPECT_FALSE(snap[1].Value.has_value());
  EXPECT_TRUE(tags.Remove("build"));
  EXPECT_FALSE(tags.Remove("build"));
  // Adding again after a removal appends: flag has moved up to position 0 and build is now at
  // position 1, with its new value.
  EXPECT_TRUE(tags.Add("build", std::string_view("2.0")));
  snap = tags.Snapshot();
  ASSERT_EQ(snap.size(), 2u);
  EXPECT_EQ(snap[1].Tag, "build");
  EXPECT_EQ(snap[1].Value.value_or(""), "2.0");
}

TEST(LogFacadeTests, ConcurrentLoggingToTheGlobalContext) {
  LogTest::GlobalLogGuard guard;
  std::atomic<int> received{0};
  // The consumer lives on the stack and does no reference counting, so RemoveConsumer must run
  // before it goes out of scope.
  class Counting final : public Log::ILogConsumer {
   public:
    explicit Counting(std::atomic<int>& n) : mN(n) {}
    void Message(const Log::MessageData& m) override {
      std::string text;
      m.WriteMessageTo(text);
      // The message is written in double quotes, so even an empty one has two characters; only a
      // longer text counts as received.
      if (text.size() > 2) mN.fetch_add(1);
    }
    void AddRef() override {}
    void Release() override {}
    std::atomic<int>& mN;
  } counting(received);
  Log::AddConsumer(&counting, false);
  Log::SetLogFor(Log::Severity::INFO);
  std::vector<std::thread> threads;
  std::atomic<bool> stop{false};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int k = 0; k < 500; ++k) Log::i("thread {0} message {1}", t, k);
    });
  }
  // Tags change while messages are delivered.
  std::thread tagger([&] {
    int n = 0;
    while (!stop.load()) {
      Log::Tags().Add("n", std::to_string(n));
      Log::Tags().Remove("n");
      Log::SetAppId(n % 2 ? "odd" : "even");
      ++n;
    }
  });
  for (auto& th : threads) th.join();
  // Set only after the loggers are joined, so the tagger goes on changing tags and the app id for
  // as long as they run.
  stop = true;
  tagger.join();
  Log::RemoveConsumer(&counting);
  // Four threads with 500 lines each: not one may be lost or delivered twice.
  EXPECT_EQ(received.load(), 2000);
}

namespace {

// Counts its calls and how many ran at once; `concurrent` says whether it
// takes messages on several threads at once.
class OverlapConsumer final : public Log::ILogConsumer {
 public:
  explicit OverlapConsumer(bool concurrent) : mConcurrent(concurrent) {}
  void Message(const Log::MessageData&) override {
    const int inside = mInside.fetch_add(1) + 1;
    int seen = mMaxInside.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once the
    // stored value is at least inside: if one thread stores 3 first, another holding 2 reads 3 and
    // stops.
    while (inside > seen && !mMaxInside.compare_exchange_weak(seen, inside)) {
    }
    // Runs while mInside still counts this call, so a Release during the callback would record a
    // value above zero.
    if (mOnMessage) mOnMessage();
    mCalls.fetch_add(1);
    mInside.fetch_sub(1);
  }
  bool TakesConcurrentMessages() const override { return mConcurrent; }
  void AddRef() override {}
  void Release() override {
    // Zero means that no call was in progress at the release; the initial -1 means there was no
    // release. The value is stored before mReleases goes up, so a thread that sees the new count
    // can also read it.
    mReleasedInside = mInside.load();
    mReleases.fetch_add(1);
  }

  const bool mConcurrent;
  std::atomic<int> mInside{0};
  std::atomic<int> mMaxInside{0};
  std::atomic<int> mCalls{0};
  std::atomic<int> mReleases{0};
  int mReleasedInside = -1;
  std::function<void()> mOnMessage;
};

}  // namespace

TEST(LogFacadeTests, ConsumerRemovedWhileAnotherThreadCallsItIsReleasedAfterTheCallBeforeTheRemovalReturns) {
  LogTest::GlobalLogGuard guard;
  // The held delivery goes on to a consumer that needs the facade's lock:
  // the removal waits for it without holding that lock.
  OverlapConsumer serial(false), consumer(true);
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false, go = false;
  consumer.mOnMessage = [&] {
    std::unique_lock<std::mutex> hold(lock);
    entered = true;
    changed.notify_all();
    // The predicate covers spurious wakeups and a go set before the wait begins. The time limit
    // keeps a broken facade from hanging the test for good.
    changed.wait_for(hold, std::chrono::seconds(10), [&] { return go; });
  };
  Log::AddConsumer(&serial, false);
  Log::AddConsumer(&consumer, false);
  std::thread logging([] { Log::e("held in the consumer"); });
  {
    std::unique_lock<std::mutex> hold(lock);
    // Makes sure the delivery is inside the consumer before the removal starts; otherwise the
    // removal could finish first and the call would never happen.
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(10), [&] { return entered; }));
  }
  std::atomic<int> releasesWhenRemoved{-1};
  std::thread removing([&] {
    Log::RemoveConsumer(&consumer);
    // Read right after RemoveConsumer returns: the expected 1 shows that the removal waited for
    // the running call and released the consumer before coming back.
    releasesWhenRemoved = consumer.mReleases.load();
  });
  {
    std::lock_guard<std::mutex> hold(lock);
    go = true;
  }
  changed.notify_all();
  logging.join();
  removing.join();
  Log::RemoveConsumer(&serial);
  EXPECT_EQ(consumer.mCalls.load(), 1);
  EXPECT_EQ(serial.mCalls.load(), 1);
  EXPECT_EQ(releasesWhenRemoved.load(), 1);
  EXPECT_EQ(consumer.mReleasedInside, 0);
}

TEST(LogFacadeTests, ConcurrentConsumerRemovingItselfIsReleasedWhenItsDeliveryEnds) {
  LogTest::GlobalLogGuard guard;
  OverlapConsumer consumer(true);
  int releasesInside = -1;
  // Here the removal comes from the delivery itself and cannot wait for it without waiting for its
  // own caller. The release is therefore put off: the count is still 0 right after the removal and
  // reaches 1 once the delivery ends. The second message no longer finds the consumer, so mCalls
  // stays at 1.
  consumer.mOnMessage = [&] {
    Log::RemoveConsumer(&consumer);
    releasesInside = consumer.mReleases.load();
  };
  Log::AddConsumer(&consumer, false);
  Log::e("first");
  Log::e("second");
  EXPECT_EQ(releasesInside, 0);
  EXPECT_EQ(consumer.mCalls.load(), 1);
  EXPECT_EQ(consumer.mReleases.load(), 1);
  EXPECT_EQ(consumer.mReleasedInside, 0);
}

TEST(LogFacadeTests, OnlyConsumersThatSaySoTakeMessagesOnSeveralThreadsAtOnce) {
  LogTest::GlobalLogGuard guard;
  OverlapConsumer serial(false), concurrent(true);
  Log::AddConsumer(&serial, false);
  Log::AddConsumer(&concurrent, false);
  Log::SetLogFor(Log::Severity::INFO);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int k = 0; k < 300; ++k) Log::i("thread {0} message {1}", t, k);
    });
  }
  for (auto& th : threads) th.join();
  Log::RemoveConsumer(&concurrent);
  Log::RemoveConsumer(&serial);
  EXPECT_EQ(serial.mCalls.load(), 1200);
  EXPECT_EQ(concurrent.mCalls.load(), 1200);
  // Four threads times 300 lines gives 1200 calls for both consumers, but those to serial must
  // never overlap. For concurrent no maximum is checked, since an actual overlap depends on thread
  // scheduling.
  EXPECT_EQ(serial.mMaxInside.load(), 1);
  EXPECT_EQ(serial.mReleases.load(), 1);
  EXPECT_EQ(concurrent.mReleases.load(), 1);
}
