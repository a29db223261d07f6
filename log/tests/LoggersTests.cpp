/*
 * Sends messages through each kind of logger and compares what its consumers received. Loggers
 * from LoggerInstance have a context of their own and take over their consumers' references, while
 * the static logger works on the global context. Tests that add a local consumer to the global
 * context must remove it before they end, since the guard restores settings only. Wrappers put
 * tags on a message and hand it to the logger they wrap, whose level decides what gets through.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "log/Log.h"
#include "log/Loggers.h"
#include "log/json/JsonPool.h"
#include "log/tests/LogTestSupport.h"

using namespace Shared;
using LogTest::RecordingConsumer;

TEST(LoggerTests, OwnContextLevelAndConsumers) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer global, own;
  Log::AddConsumer(&global, false);
  Log::SetLogFor(Log::Severity::DEBUG);
  {
    // The inner scope ends the logger before the checks below, because its destruction is what
    // releases the consumer.
    std::unique_ptr<ILogger> logger = Log::LoggerInstance(&own);
    logger->SetLogFor(Log::Severity::WARN);
    logger->SetAppId("svc");
    logger->i("dropped {0}", 1);
    logger->d("dropped");
    logger->w("kept {0}", 2);
    logger->e("kept");
    int raised = 0;
    const auto id = Log::OnException().Add([&](const std::exception&) { ++raised; });
    logger->wtf("ctx", std::runtime_error("x"));
    logger->wtf(std::runtime_error("y"));
    Log::OnException().Remove(id);
    EXPECT_EQ(raised, 0);  // a Logger does not raise the facade's event
    // Still the count it was created with: the logger took over that reference and added none.
    EXPECT_EQ(own.mRefs, 1);
  }
  EXPECT_EQ(own.mRefs, 0);  // the logger's end releases its consumers
  Log::RemoveConsumer(&global);
  // The global level was DEBUG, so the messages would have passed it: a logger's own context does
  // not hand them on to the global one.
  EXPECT_TRUE(global.mSeen.empty());
  // The two warn and error calls and the two exceptions; i and d fall below WARN.
  ASSERT_EQ(own.mSeen.size(), 4u);
  EXPECT_EQ(own.mSeen[0].Text, "\"kept 2\"");
  EXPECT_NE(own.mSeen[0].Json.find("\"app_id\": \"svc\""), std::string::npos);
  EXPECT_EQ(own.mSeen[2].Text, "\"Exception (ctx): runtime_error: x\"");
  EXPECT_EQ(own.mSeen[3].Text, "\"Exception : runtime_error: y\"");
}

TEST(LoggerTests, SeveralConsumersSkippingMissingOnes) {
  RecordingConsumer a, b;
  std::vector<std::string> order;
  a.mName = "a";
  a.mOrder = &order;
  b.mName = "b";
  b.mOrder = &order;
  {
    // The null entry is skipped, and the consumers around it are both attached.
    auto logger = Log::LoggerInstance(std::vector<Log::ILogConsumer*>{&a, nullptr, &b});
    logger->e("one");
    JsonFactory::IJsonObject* m = JsonFactory::JsonObject::Construct();
    m->AddElement("msg", "raw");
    // The message is handed over with this call, so the test does not free it.
    logger->json(m);
  }
  // The consumer added last is called first, for each of the two messages.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "b", "a"}));
  EXPECT_EQ(a.mRefs, 0);
  EXPECT_EQ(b.mRefs, 0);
}

TEST(StaticLoggerTests, ForwardsToTheFacade) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer c;
  Log::AddConsumer(&c, false);
  ILogger& logger = Log::StaticLogger();
  logger.SetLogFor(Log::Severity::INFO);
  EXPECT_EQ(Log::LogFor(), Log::Severity::INFO);
  logger.SetAppId("static-app");
  EXPECT_EQ(Log::AppId(), "static-app");
  // Compares addresses: the static logger exposes the facade's own tag list, so tags added through
  // either are seen by both.
  EXPECT_EQ(logger.Tags(), &Log::Tags());
  logger.d("dropped");
  logger.i("info {0}", 1);
  int raised = 0;
  const auto id = Log::OnException().Add([&](const std::exception&) { ++raised; });
  logger.wtf(std::runtime_error("boom"));
  Log::OnException().Remove(id);
  Log::RemoveConsumer(&c);
  // Unlike a logger with its own context, the static logger raises the facade's exception event,
  // once per wtf call.
  EXPECT_EQ(raised, 1);
  ASSERT_EQ(c.mSeen.size(), 2u);
  EXPECT_EQ(c.mSeen[0].Text, "\"info 1\"");
}

TEST(VoidLoggerTests, DropsEverythingAndFreesWhatItIsGiven) {
  VoidLogger logger;
  EXPECT_FALSE(logger.IsActive());
  EXPECT_EQ(logger.LogFor(), Log::Severity::ERROR);
  EXPECT_EQ(logger.Tags(), nullptr);
  // Settings are stored and read back even though no message is ever written.
  logger.SetLogFor(Log::Severity::DEBUG);
  logger.SetAppId("a");
  EXPECT_EQ(logger.LogFor(), Log::Severity::DEBUG);
  EXPECT_EQ(logger.AppId(), "a");
  Log::TagList tags;
  logger.SetTags(&tags);
  EXPECT_EQ(logger.Tags(), &tags);
  logger.e("nothing {0}", 1);
  logger.wtf(std::runtime_error("x"));

  // Fills the pool with two free objects, a parent and a child, so that the message below can take
  // both from it. The free count then matches again only if json gave back the message together
  // with its nested object; with an empty pool the count would have risen instead.
  JsonFactory::IJsonObject* warm = JsonFactory::JsonObject::Construct();
  warm->AddObject("o");
  warm->Free();
  const size_t objects = JsonFactory::Pool<JsonFactory::JsonObject>::FreeCount();
  JsonFactory::IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddObject("nested");
  logger.json(m);
  EXPECT_EQ(JsonFactory::Pool<JsonFactory::JsonObject>::FreeCount(), objects);
  Log::VoidLogger().e("also nothing");
}

TEST(LoggerWrapperTests, PrefixTagAroundTheStaticLogger) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer c;
  Log::AddConsumer(&c, false);
  Log::SetLogFor(Log::Severity::ERROR);
  auto wrapped = PrefixLoggerWrapperExt::Wrap(Log::StaticLogger(), "conn", "7");
  wrapped->e("lost {0}", "link");
  wrapped->d("debug stays below the level");
  wrapped->i("info too");
  int raised = 0;
  const auto id = Log::OnException().Add([&](const std::exception&) { ++raised; });
  wrapped->wtf("op", std::runtime_error("bad"));
  Log::OnException().Remove(id);
  Log::RemoveConsumer(&c);
  // Going through a wrapper, wtf raises no event, even though the wrapped logger is the static
  // one.
  EXPECT_EQ(raised, 0);
  ASSERT_EQ(c.mSeen.size(), 2u);
  EXPECT_EQ(c.mSeen[0].Text, "conn=7; \"lost link\"");
  // In the JSON the tags stand after the numbered format arguments and before the context's
  // app_id, while the text line puts them in front of the message.
  EXPECT_NE(c.mSeen[0].Json.find("\"0\": \"link\", \"tags_list\": [{\"conn\": \"7\"}], \"app_id\""),
            std::string::npos)
      << c.mSeen[0].Json;
  EXPECT_EQ(c.mSeen[1].Text, "conn=7; \"Exception (op): runtime_error: bad\"");
  EXPECT_EQ(wrapped->LogFor(), Log::Severity::ERROR);
}

// The wrapped logger's level holds through any depth of wrappers, whether it
// is the facade's or a logger's own, and follows changes made through them.
TEST(LoggerWrapperTests, WrappersFilterByTheWrappedLevel) {
  LogTest::GlobalLogGuard guard;
  RecordingConsumer global, own;
  Log::AddConsumer(&global, false);
  auto logger = Log::LoggerInstance(&own);
  auto overStatic = PrefixLoggerWrapperExt::Wrap(Log::StaticLogger(), "s", "1");
  auto inner = PrefixLoggerWrapperExt::Wrap(*logger, "b", "2");
  // Two wrappers deep: a level set on overLogger has to pass through inner to reach the logger.
  auto overLogger = DynamicPrefixLoggerWrapperExt::Wrap(*inner, "a", [] { return std::string("1"); });
  struct Case {
    Log::Severity level;
    size_t expected;  // of d, i, w, e in that order
  };
  // Each step down lets one more call through. At INFO, for example, i, w and e pass and d is
  // dropped, which makes 3.
  const Case cases[] = {{Log::Severity::ERROR, 1}, {Log::Severity::WARN, 2}, {Log::Severity::INFO, 3},
                        {Log::Severity::DEBUG, 4}};
  for (const Case& c : cases) {
    overStatic->SetLogFor(c.level);
    overLogger->SetLogFor(c.level);
    EXPECT_EQ(Log::LogFor(), c.level);
    EXPECT_EQ(logger->LogFor(), c.level);
    // Emptied for each level, so the counts below belong to one round only.
    global.mSeen.clear();
    own.mSeen.clear();
    for (ILogger* w : {overStatic.get(), overLogger.get()}) {
      w->d("d");
      w->i("i");
      w->w("w");
      w->e("e");
    }
    EXPECT_EQ(global.mSeen.size(), c.expected) << static_cast<int>(c.level);
    EXPECT_EQ(own.mSeen.size(), c.expected) << static_cast<int>(c.level);
  }
  Log::RemoveConsumer(&global);
}

TEST(LoggerWrapperTests, NestedWrappersAndContextTags) {
  RecordingConsumer c;
  auto logger = Log::LoggerInstance(&c);
  logger->Tags()->Add("build", std::string_view("1.2"));
  auto inner = PrefixLoggerWrapperExt::Wrap(*logger, "b", "2");
  auto outer = PrefixLoggerWrapperExt::Wrap(*inner, "a", "1");
  logger->SetLogFor(Log::Severity::INFO);
  outer->i("msg");
  // A ready-made message gets the same tags as a formatted one.
  JsonFactory::IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddElement("msg", "ready-made");
  outer->json(m);
  ASSERT_EQ(c.mSeen.size(), 2u);
  // The JSON lists tags from the outermost wrapper inwards, with the context's own last; the text
  // line below has them in the opposite order.
  EXPECT_NE(c.mSeen[0].Json.find("\"tags_list\": [{\"a\": \"1\"}, {\"b\": \"2\"}, {\"build\": \"1.2\"}]"),
            std::string::npos)
      << c.mSeen[0].Json;
  EXPECT_EQ(c.mSeen[0].Text, "build=1.2; b=2; a=1; \"msg\"");
  EXPECT_EQ(c.mSeen[1].Text, "build=1.2; b=2; a=1; \"ready-made\"");
}

TEST(LoggerWrapperTests, DynamicTagIsAskedOncePerMessage) {
  RecordingConsumer c;
  auto logger = Log::LoggerInstance(&c);
  logger->SetLogFor(Log::Severity::DEBUG);
  int calls = 0;
  // The tag's value is the number of calls so far, so a second lookup for one message would show
  // as a gap in the ids.
  auto wrapped = DynamicPrefixLoggerWrapperExt::Wrap(*logger, "id", [&] { return std::to_string(++calls); });
  wrapped->i("first");
  wrapped->w("second");
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(c.mSeen.size(), 2u);
  EXPECT_EQ(c.mSeen[0].Text, "id=1; \"first\"");
  EXPECT_EQ(c.mSeen[1].Text, "id=2; \"second\"");

  auto failing = DynamicPrefixLoggerWrapperExt::Wrap(*logger, "id", []() -> std::string {
    throw std::runtime_error("tag source gone");
  });
  // Taken before the throw: the exception reaches the caller, and an equal count afterwards shows
  // that the unfinished message was returned to the pool.
  const size_t pooled = JsonFactory::Pool<JsonFactory::JsonObject>::FreeCount();
  EXPECT_THROW(failing->e("third"), std::runtime_error);
  EXPECT_EQ(JsonFactory::Pool<JsonFactory::JsonObject>::FreeCount(), pooled);  // the message went back
  EXPECT_EQ(c.mSeen.size(), 2u);
}

TEST(LoggerTests, ConsoleLoggerWritesThroughItsConsumer) {
  ILogger& console = Log::ConsoleLogger();
  EXPECT_EQ(console.LogFor(), Log::Severity::ERROR);
  testing::internal::CaptureStdout();
  console.e("console says {0}", "hi");
  // Pushes buffered output out before the capture is read.
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "ERROR: \"console says hi\"\n");
}
