// The web layer against loopback servers that misbehave: redirects that
// downgrade, change host under a body or never end, addresses of other
// schemes, and answers past their bound.

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/web/WebRequest.h"
#include "testing/LoopbackHttp.h"
#include "testing/TempFolder.h"
#include "testing/TestCertificates.h"

namespace {

using Platform::Web::WebRequest;

// A cpp-httplib server of the test on its own thread, stopped at the end.
struct Host {
  // The server is held by reference and must outlive the Host. The tests add their handlers and
  // declare what those capture before the Host, so on the way out the thread stops first and no
  // handler runs on destroyed locals.
  explicit Host(httplib::Server& s) : server(s) { port = Testing::StartLoopbackHttp(server, thread); }
  ~Host() { Testing::StopLoopbackHttp(server, thread); }
  std::string Url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port) + path;
  }
  httplib::Server& server;
  std::thread thread;
  int port = 0;
};

// Runs the request to its end through libcurl (bounded).
void RunToEnd(WebRequest& request) {
  // One service is shared by all requests of these tests and lives until the process ends.
  static Platform::Web::CurlWebService curl;
  request.timeout = 10;
  request.SendWebRequest(curl);
  // A second limit besides the request's own timeout, so that a request that never reports its end
  // fails the test and does not hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request.isDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
  ASSERT_TRUE(request.isDone());
}

TEST(WebHostile, ACrossHostRedirectOfARequestWithABodyIsRefusedAndTheOtherHostHearsNothing) {
  httplib::Server otherServer;
  // Handlers run on the server's thread while the test reads the count, hence the atomic.
  std::atomic<int> otherHits{0};
  std::string otherBody;
  otherServer.Post("/login", [&](const httplib::Request& q, httplib::Response& a) {
    ++otherHits;
    otherBody = q.body;
    a.set_content("stolen", "text/plain");
  });
  Host other(otherServer);
  httplib::Server firstServer;
  std::atomic<int> sameHostHits{0};
  std::string sameHostBody;
  firstServer.Post("/login", [&](const httplib::Request&, httplib::Response& a) {
    // A 307, like the 308 below, tells the client to repeat the same method with the same body.
    // Following it would hand the upload to the other server.
    a.status = 307;
    a.set_header("Location", other.Url("http", "/login"));
  });
  firstServer.Post("/moved", [&](const httplib::Request&, httplib::Response& a) {
    a.status = 308;
    // A relative address stays on the host that answered.
    a.set_header("Location", "/here");
  });
  firstServer.Post("/here", [&](const httplib::Request& q, httplib::Response& a) {
    ++sameHostHits;
    sameHostBody = q.body;
    a.set_content("ok", "text/plain");
  });
  Host first(firstServer);

  WebRequest login(first.Url("http", "/login"), "POST");
  const std::string secret = R"({"accountKey":"secret-account-key"})";
  login.uploadData.assign(secret.begin(), secret.end());
  login.hasUpload = true;
  RunToEnd(login);
  EXPECT_TRUE(login.isNetworkError);
  EXPECT_NE(login.error.find("to another host"), std::string::npos) << login.error;
  // Nothing of the redirecting answer or of the other server's "stolen" may show up as the result.
  EXPECT_TRUE(login.data.empty());
  EXPECT_EQ(otherHits.load(), 0);
  EXPECT_TRUE(otherBody.empty());

  // On the same host a 308 keeps the body and is followed.
  WebRequest moved(first.Url("http", "/moved"), "POST");
  moved.uploadData.assign(secret.begin(), secret.end());
  moved.hasUpload = true;
  RunToEnd(moved);
  EXPECT_TRUE(moved.error.empty()) << moved.error;
  EXPECT_EQ(moved.text(), "ok");
  EXPECT_EQ(sameHostHits.load(), 1);
  // The body must arrive unchanged after the redirect, and by the count above only once.
  EXPECT_EQ(sameHostBody, secret);
}

// The secure server sends one path to the plain server and another to itself. Only the step down
// to http may be refused, and before the plain server gets any request.
TEST(WebHostile, AnHttpsAnswerRedirectingToHttpIsRefusedBeforeThePlainHostIsAsked) {
  Testing::TempFolder dir;
  const Testing::TestCertificate made = Testing::MakeTestCertificate(dir);
  httplib::Server plainServer;
  std::atomic<int> plainHits{0};
  plainServer.Get("/config", [&](const httplib::Request&, httplib::Response& a) {
    ++plainHits;
    a.set_content("{\"authServerAddress\":\"http://evil\"}", "application/json");
  });
  Host plain(plainServer);
  httplib::SSLServer secureServer(made.CertificateFile.c_str(), made.PrivateKeyFile.c_str());
  // The server is not valid when the certificate or key could not be loaded; the requests below
  // would then fail for the wrong reason.
  ASSERT_TRUE(secureServer.is_valid());
  secureServer.Get("/config", [&](const httplib::Request&, httplib::Response& a) {
    a.status = 302;
    a.set_header("Location", plain.Url("http", "/config"));
  });
  secureServer.Get("/secure", [&](const httplib::Request&, httplib::Response& a) {
    a.status = 302;
    a.set_header("Location", "/final");
  });
  secureServer.Get("/final", [&](const httplib::Request&, httplib::Response& a) { a.set_content("fine", "text/plain"); });
  Host secure(secureServer);
  // This must come before the first https request, since the certificate was made for this test
  // alone. The setting is global to the web layer and not tied to a request, so it is taken back
  // further down.
  Platform::Web::SetExtraTrustedCertificates(made.CertificatePem);

  WebRequest downgrade(secure.Url("https", "/config"), "GET");
  RunToEnd(downgrade);
  EXPECT_TRUE(downgrade.isNetworkError);
  EXPECT_NE(downgrade.error.find("from https to http"), std::string::npos) << downgrade.error;
  EXPECT_EQ(plainHits.load(), 0);

  // An https redirect on the same host is followed.
  WebRequest stays(secure.Url("https", "/secure"), "GET");
  RunToEnd(stays);
  EXPECT_TRUE(stays.error.empty()) << stays.error;
  EXPECT_EQ(stays.text(), "fine");

  // Without the certificate among the anchors the same host is refused.
  Platform::Web::SetExtraTrustedCertificates("");
  WebRequest untrusted(secure.Url("https", "/final"), "GET");
  RunToEnd(untrusted);
  EXPECT_TRUE(untrusted.isNetworkError);
  EXPECT_TRUE(untrusted.data.empty());
}

// The hop count in the path equals the number of redirects still to come: /hop/5 is answered after
// five, while /hop/6 would need a sixth.
TEST(WebHostile, FiveRedirectsAreFollowedASixthIsNot) {
  httplib::Server server;
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  server.Get(R"(/hop/(\d+))", [](const httplib::Request& q, httplib::Response& a) {
    // The route matches digits only, so the text always begins as a number for stoi.
    const int n = std::stoi(q.matches[1]);
    if (n == 0) {
      a.set_content("end", "text/plain");
      return;
    }
    a.status = 302;
    a.set_header("Location", "/hop/" + std::to_string(n - 1));
  });
  server.Get("/elsewhere", [](const httplib::Request&, httplib::Response& a) {
    a.status = 301;
    // An http server may name any scheme as its target, so the scheme must be checked again at
    // each redirect and not just for the first address.
    a.set_header("Location", "file:///etc/passwd");
  });
  Host host(server);
  WebRequest atBound(host.Url("http", "/hop/" + std::to_string(WebRequest::MAX_REDIRECTS)), "GET");
  RunToEnd(atBound);
  EXPECT_TRUE(atBound.error.empty()) << atBound.error;
  EXPECT_EQ(atBound.text(), "end");
  WebRequest pastBound(host.Url("http", "/hop/" + std::to_string(WebRequest::MAX_REDIRECTS + 1)), "GET");
  RunToEnd(pastBound);
  // The text holds a literal 5, while the paths use MAX_REDIRECTS; a change of the constant must
  // be carried over here.
  EXPECT_NE(pastBound.error.find("more than 5 redirects"), std::string::npos) << pastBound.error;
  WebRequest toFile(host.Url("http", "/elsewhere"), "GET");
  RunToEnd(toFile);
  EXPECT_NE(toFile.error.find("redirect to a file address"), std::string::npos) << toFile.error;
  EXPECT_TRUE(toFile.data.empty());
}

// The list covers a file address with and without a host, and one in capitals, as schemes are
// compared without regard to case.
TEST(WebHostile, OtherSchemesAreRefusedBeforeAnyRead) {
  for (const char* url : {"file:///dev/zero", "file://localhost/dev/zero", "FILE:///etc/passwd", "ftp://127.0.0.1/x",
                          "dict://127.0.0.1:1/"}) {
    WebRequest request(url, "GET");
    // A bound of 1 MiB keeps the test finite should /dev/zero be read after all, since that never
    // ends.
    request.maxDownloadBytes = 1 << 20;
    // Refused as it is sent: done at once, nothing read, no service asked.
    request.SendWebRequest();
    // The flag is read straight after sending, without RunToEnd: the refusal must not wait for a
    // transfer.
    EXPECT_TRUE(request.done) << url;
    EXPECT_TRUE(request.isNetworkError) << url;
    EXPECT_NE(request.error.find("only http and https"), std::string::npos) << url;
    EXPECT_TRUE(request.data.empty()) << url;
    // Zero capacity is stricter than an empty buffer: no memory was ever set aside for an answer.
    EXPECT_EQ(request.data.capacity(), 0u) << url;
    EXPECT_EQ(request.service, nullptr) << url;
  }
}

// Three answers probe the bound of 65536 bytes: one of exactly that size, one a single byte
// larger, and one that announces no length and does not end by itself. The last can only be
// refused by counting the bytes as they arrive.
TEST(WebHostile, AnAnswerIsRefusedAsSoonAsItPassesItsBoundAndItsBytesGoBack) {
  constexpr size_t BOUND = 64 * 1024;
  httplib::Server server;
  server.Get(R"(/sized/(\d+))", [](const httplib::Request& q, httplib::Response& a) {
    // The size comes from the path, and set_content announces it to the client in advance.
    a.set_content(std::string(std::stoul(q.matches[1]), 'x'), "application/octet-stream");
  });
  // No length announced: the bytes stream until the client stops them.
  std::atomic<size_t> streamed{0};
  server.Get("/endless", [&](const httplib::Request&, httplib::Response& a) {
    a.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
      static const std::string chunk(16 * 1024, '7');
      // Past 64 times the bound, 4 MiB, the server ends the answer itself, so a client that fails
      // to stop it makes the test fail and not run forever.
      if (streamed.load() > 64u * BOUND) {
        sink.done();
        return true;
      }
      streamed += chunk.size();
      // The write fails once the client has closed the connection, and returning that ends the
      // stream.
      return sink.write(chunk.data(), chunk.size());
    });
  });
  Host host(server);
  WebRequest atBound(host.Url("http", "/sized/" + std::to_string(BOUND)), "GET");
  atBound.maxDownloadBytes = BOUND;
  RunToEnd(atBound);
  EXPECT_TRUE(atBound.error.empty()) << atBound.error;
  // The bound is inclusive: exactly 65536 bytes are delivered in full.
  EXPECT_EQ(atBound.data.size(), BOUND);
  WebRequest pastBound(host.Url("http", "/sized/" + std::to_string(BOUND + 1)), "GET");
  pastBound.maxDownloadBytes = BOUND;
  RunToEnd(pastBound);
  EXPECT_NE(pastBound.error.find("larger than the download allows"), std::string::npos) << pastBound.error;
  // The buffer's memory must be given back, not just its size set to zero.
  EXPECT_EQ(pastBound.data.capacity(), 0u);
  WebRequest endless(host.Url("http", "/endless"), "GET");
  endless.maxDownloadBytes = BOUND;
  RunToEnd(endless);
  EXPECT_NE(endless.error.find("larger than the download allows"), std::string::npos) << endless.error;
  EXPECT_EQ(endless.data.capacity(), 0u);
  // The count may not pass the bound even though the server sends 16 KiB at a time and more may
  // already be under way.
  EXPECT_LE(endless.downloadedBytes, BOUND);
}

}  // namespace
