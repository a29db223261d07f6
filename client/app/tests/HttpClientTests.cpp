// The HTTP client against the host double on 127.0.0.1 (the double runs on
// a thread of its own).
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/account/HttpClient.h"
#include "client/app/account/SecretMask.h"
#include "testing/LogCapture.h"
#include "testing/app/AppRig.h"
#include "testing/app/AssetHostDouble.h"

using HttpClient::IResponse;
using HttpClient::RequestBase;
using Testing::App::AssetHostDouble;

namespace {
// Keeps a copy of what a callback saw, so a test can check it after the frame loop has returned.
// The tests share one path: requests are queued on a client, the rig's loop runs until the
// callbacks have left their results in local variables, and only then are those results and the
// host's journal compared.
struct Answer {
  std::string content;
  std::string error;
  // Zero differs from the statuses the tests expect (500, 404 and -1), where -1 is what the client
  // reports when no HTTP answer came.
  int64_t status = 0;
};
}  // namespace

TEST(HttpClient, RequestsGoOneAfterAnotherInOrderAndCallbacksRunInTheFrameLoop) {
  Testing::App::AppRig rig;
  AssetHostDouble host;
  host.Put("/a", "first");
  host.Put("/b", "second");
  ::HttpClient::HttpClient client("test");
  // Needs no lock: the callbacks fill it inside the rig's loop, on the thread that reads it.
  std::vector<std::string> order;
  client.sendGET(host.BaseUrl() + "/a", std::nullopt, [&](const IResponse& r) { order.push_back(r.getContent()); });
  client.sendGET(host.BaseUrl() + "/b", std::nullopt, [&](const IResponse& r) { order.push_back(r.getContent()); });
  // Nothing is sent before the first wake-up, 0.2 s later.
  rig.Run(0.1, 0.05);
  // Only 0.1 s has run, less than the 0.2 s wait, so the host must not have seen a request yet.
  EXPECT_EQ(host.Journal().size(), 0u);
  ASSERT_TRUE(rig.RunUntil([&] { return order.size() == 2; }, 30, 0.05));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  const auto journal = host.Journal();
  ASSERT_EQ(journal.size(), 2u);
  // The journal shows the order of sending, while `order` above shows the order of the callbacks;
  // both must match the queue.
  EXPECT_EQ(journal[0].Path, "/a");
}

TEST(HttpClient, AnyThreadMayEnqueue) {
  Testing::App::AppRig rig;
  AssetHostDouble host;
  host.Put("/x", "ok");
  ::HttpClient::HttpClient client("threads");
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) client.sendGET(host.BaseUrl() + "/x", std::nullopt, [&](const IResponse&) { ++done; });
    });
  }
  // All twelve requests (4 threads of 3) are queued before the first frame, so this test covers
  // concurrent enqueueing alone; the next one adds a running loop.
  for (auto& t : threads) t.join();
  ASSERT_TRUE(rig.RunUntil([&] { return done.load() == 12; }, 60, 0.05));
}

// Worker threads enqueue through the shared clients while the main thread
// runs frames and serves the queue: every request is answered once, each
// thread's requests in the order it sent them.
TEST(HttpClient, ThreadsEnqueueWhileTheLoopServesTheQueue) {
  Testing::App::AppRig rig;
  AssetHostDouble host;
  // Each path answers with its own number, so the content tells which request a callback belongs
  // to.
  for (int i = 0; i < 5; ++i) host.Put("/n" + std::to_string(i), std::to_string(i));
  ::HttpClient::HttpClient::Instance();
  ::HttpClient::HttpClient::InstanceForStatistics();
  // Guards `seen`, which the callbacks fill and `answered` counts.
  std::mutex lock;
  std::vector<std::vector<std::string>> seen(4);
  std::atomic<int> sent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Even threads take one shared client and odd threads the other, so each queue gets ten
      // requests from two competing threads.
      auto& client = t % 2 == 0 ? ::HttpClient::HttpClient::Instance() : ::HttpClient::HttpClient::InstanceForStatistics();
      for (int i = 0; i < 5; ++i) {
        // `t` is captured by value because the callback can run after the sending thread's
        // function has ended.
        client.sendGET(host.BaseUrl() + "/n" + std::to_string(i), std::nullopt, [&, t](const IResponse& r) {
          std::lock_guard<std::mutex> guard(lock);
          seen[static_cast<size_t>(t)].push_back(r.getContent());
        });
        ++sent;
      }
    });
  }
  const auto answered = [&] {
    std::lock_guard<std::mutex> guard(lock);
    size_t n = 0;
    for (const auto& s : seen) n += s.size();
    return n;
  };
  // Frames run while the threads are still sending.
  const bool all = rig.RunUntil([&] { return sent.load() == 20 && answered() == 20; }, 120, 0.05);
  // Joining comes before the assertion: a failed ASSERT returns at once, and destroying a joinable
  // std::thread ends the process. It also comes before the shared clients are destroyed, since the
  // threads still use them.
  for (auto& th : threads) th.join();
  ::HttpClient::HttpClient::DestroyInstances();
  ASSERT_TRUE(all);
  // Only the order within a thread is fixed; how the threads interleave is left open.
  for (const auto& s : seen) EXPECT_EQ(s, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST(HttpClient, FailuresStillCallBackAndAThrowingCallbackDoesNotStopTheQueue) {
  Testing::App::AppRig rig;
  AssetHostDouble host;
  host.Put("/ok", "fine");
  host.SetScript("/broken", {AssetHostDouble::Fault::Status, 500, -1});
  ::HttpClient::HttpClient client("failures");
  std::vector<Answer> answers;
  auto keep = [&](const IResponse& r) { answers.push_back({r.getContent(), r.getError(), r.getStatusCode()}); };
  client.sendGET(host.BaseUrl() + "/broken", std::nullopt, keep);
  client.sendGET(host.BaseUrl() + "/missing", std::nullopt, keep);
  client.sendGET(host.BaseUrl() + "/ok", std::nullopt, [](const IResponse&) { throw std::runtime_error("callback fault"); });
  // Nothing listens on port 1.
  client.sendGET("http://127.0.0.1:1/none", std::nullopt, keep);
  client.sendGET(host.BaseUrl() + "/ok", std::nullopt, keep);
  // Starts before the loop runs, so it catches the line logged when the callback throws.
  Testing::LogCapture log;
  // Five requests give four answers, because the throwing callback stores nothing. The last
  // request is queued behind the throwing one, so its answer proves that the queue went on.
  ASSERT_TRUE(rig.RunUntil([&] { return answers.size() == 4; }, 60, 0.05));
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_NE(answers[0].error, "");
  EXPECT_EQ(answers[1].status, 404);
  // Index 2 is the refused connection, not the throwing callback, which left no entry.
  EXPECT_EQ(answers[2].status, -1);
  EXPECT_NE(answers[2].error, "");
  EXPECT_EQ(answers[3].content, "fine");
  EXPECT_EQ(answers[3].error, "");
  bool logged = false;
  for (const auto& t : log.Texts()) logged |= t.find("callback fault") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(HttpClient, AStalledAnswerEndsWithTheTimeOut) {
  Testing::App::AppRig rig;
  AssetHostDouble host;
  host.SetScript("/stall", {AssetHostDouble::Fault::Stall, 200, -1});
  ::HttpClient::HttpClient::SetTimeoutSeconds(1);
  ::HttpClient::HttpClient client("stall");
  std::optional<Answer> answer;
  client.sendGET(host.BaseUrl() + "/stall", std::nullopt, [&](const IResponse& r) {
    answer = Answer{r.getContent(), r.getError(), r.getStatusCode()};
  });
  // Real seconds pass for libcurl's time-out; the loop's frames only poll.
  const auto start = std::chrono::steady_clock::now();
  // Bounded by the real clock, so a time-out that never fires fails the test after 20 s instead of
  // hanging it.
  while (!answer && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    rig.Run(0.05, 0.05);
    std::this_thread::yield();
  }
  ::HttpClient::HttpClient::SetTimeoutSeconds(::HttpClient::HttpClient::TIMEOUT);
  // The time-out is put back and the stalled answer released before the assertion, so both happen
  // even when no answer came; the time-out is shared by all clients and would otherwise reach
  // later tests.
  host.ReleaseStalls();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, -1);
  EXPECT_NE(answer->error, "");
}

TEST(HttpClient, ParametersAreEscapedAndJsonGoesAsUtf8) {
  Testing::App::AppRig rig;
  AssetHostDouble host;
  host.KeepBodies(true);
  host.Put("/q", "q");
  host.Put("/json", "j");
  ::HttpClient::HttpClient client("encoding");
  int done = 0;
  // The value holds a space, `&` and `=`: sent unescaped, `&x=1` would read as a second parameter.
  client.sendGET(host.BaseUrl() + "/q", ::HttpClient::Params{{"version", "1.0 beta&x=1"}, {"name", "Jürgen"}},
                 [&](const IResponse&) { ++done; });
  client.sendPOSTJson(host.BaseUrl() + "/json", "{\"name\":\"Jürgen\"}", [&](const IResponse&) { ++done; });
  ASSERT_TRUE(rig.RunUntil([&] { return done == 2; }, 30, 0.05));
  const auto journal = host.Journal();
  ASSERT_EQ(journal.size(), 2u);
  // The server decodes what was escaped back to the same text.
  EXPECT_NE(journal[0].Query.find("version=1.0 beta&x=1"), std::string::npos);
  EXPECT_NE(journal[0].Query.find("name=Jürgen"), std::string::npos);
  EXPECT_EQ(journal[1].Body, "{\"name\":\"Jürgen\"}");
  EXPECT_EQ(journal[1].ContentType, "application/json");
  ::HttpClient::RequestGET get("http://h/p", ::HttpClient::Params{{"a b", "c&d"}}, nullptr);
  // Only names and values are escaped: the space becomes %20 rather than `+`, the inner `&`
  // becomes %26, and the joining `?` and `=` stay plain.
  EXPECT_EQ(get.QueryText(), "?a%20b=c%26d");
}

TEST(HttpClient, ConcatUrlJoinsSegmentsWithOneSlash) {
  struct Case {
    std::string base;
    std::vector<std::string> args;
    std::string expected;
  };
  // Segments lose their outer spaces and slashes and empty ones are dropped, so " / login / ", ""
  // and "x" give login/x. Without segments the base still loses its closing slash.
  const Case cases[] = {
      {"http://host/", {" / login / ", "", "x"}, "http://host/login/x"},
      {"http://host", {"login"}, "http://host/login"},
      {"http://host/", {"getorcreate", "googleplay"}, "http://host/getorcreate/googleplay"},
      {"http://host/", {}, "http://host"},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestBase::concatUrl(c.base, c.args), c.expected) << c.base;
}

TEST(HttpClient, RequestLinesHideSecrets) {
  ::HttpClient::RequestPOSTJson post(
      "http://h/login",
      R"({"accountKey":"abcdef-secret","version":{"client":"1"},"token":"tok-secret","key":"k-secret","salt":"s","signature":"sig"})",
      std::nullopt, nullptr);
  const std::string line = post.LogLine();
  // "abcdef" is just the start of the account key, so a partly masked value fails as well.
  for (const char* secret : {"abcdef", "tok-secret", "k-secret"}) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  EXPECT_EQ(line.substr(0, 23), "POST http://h/login  {\"");
  // Cut after masking: a key that starts before the cut shows nothing of it.
  const std::string longKey = R"({"pad":")" + std::string(80, 'p') + R"(","accountKey":"0123456789"})";
  EXPECT_EQ(Client::Auth::SecretMask::MaskJson(longKey).find("0123"), std::string::npos);
  // The string has no closing quote, as in a text cut off mid-value, and must be masked all the
  // same.
  const std::string cut = Client::Auth::SecretMask::MaskJson(R"({"accountKey":"unfinished)");
  EXPECT_EQ(cut.find("unfinished"), std::string::npos);
  // Only the value of `key` is replaced; the parameter after it stays readable.
  EXPECT_EQ(Client::Auth::SecretMask::MaskUrl("http://h/x?key=abc&v=1"), "http://h/x?key=***&v=1");
}
