#include "servers/http/HttpHost.h"

#include <sys/socket.h>

#include <openssl/ssl.h>

#include <chrono>
#include <stdexcept>

namespace Servers::Http {

namespace {

std::unique_ptr<httplib::Server> ServerOf(const Transport::Transports::Tls::TlsServerIdentity* identity) {
  if (identity == nullptr) return std::make_unique<httplib::Server>();
  const SSL_CTX* context = static_cast<const SSL_CTX*>(identity->Context());
  auto server = std::make_unique<httplib::SSLServer>(SSL_CTX_get0_certificate(context),
                                                     SSL_CTX_get0_privatekey(context));
  if (!server->is_valid()) throw std::runtime_error("the HTTPS server does not take its identity");
  return server;
}

}  // namespace

HttpHost::HttpHost(Handler handler, std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity)
    : mHandler(std::move(handler)), mServer(ServerOf(identity.get())), mSecure(identity != nullptr) {
  // cpp-httplib's default also sets SO_REUSEPORT, with which a second
  // server could bind a port another one listens on and share its
  // connections; a port in use must be refused so that the host moves.
  mServer->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // One request per connection: a stop never waits for idle keep-alives.
  mServer->set_keep_alive_max_count(1);
  // Over a lossy link a request can take seconds to arrive whole (a lost
  // segment waits out TCP's doubling retransmission timeout); the library's
  // 5 s closed such connections unanswered. The client waits this long too.
  mServer->set_read_timeout(std::chrono::seconds(TRANSFER_TIMEOUT_SECONDS));
  // The wait for a connection's first byte is the library's keep-alive
  // wait, 5 s too: a request whose segments all waited out a retransmission
  // or two was closed unanswered ("Empty reply from server" at the client).
  mServer->set_keep_alive_timeout(TRANSFER_TIMEOUT_SECONDS);
  mServer->set_write_timeout(std::chrono::seconds(TRANSFER_TIMEOUT_SECONDS));
  auto serve = [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); };
  mServer->Get(".*", serve);
  mServer->Post(".*", serve);
}

HttpHost::~HttpHost() { Stop(); }

bool HttpHost::Start(int32_t port) {
  if (mThread.joinable()) return mPort > 0;
  mAskedPortTaken = false;
  if (port > 0 && mServer->bind_to_port(mListenHost, port)) {
    mPort = port;
  } else {
    mAskedPortTaken = port > 0;
    mPort = mServer->bind_to_any_port(mListenHost);
  }
  if (mPort <= 0) return false;
  mThread = std::thread([this] { mServer->listen_after_bind(); });
  // A stop issued before the loop runs would be lost and the join would
  // never return; connections made meanwhile wait in the listen queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!mServer->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return mServer->is_running();
}

void HttpHost::Stop() {
  if (!mThread.joinable()) return;
  mServer->stop();
  mThread.join();
}

std::string HttpHost::BaseUrl() const { return (mSecure ? "https://" : "http://") + mListenHost + ":" + std::to_string(mPort); }

void HttpHost::SetFilter(Filter filter) {
  std::shared_ptr<const Filter> next = filter ? std::make_shared<const Filter>(std::move(filter)) : nullptr;
  std::lock_guard<std::mutex> lock(mFilterLock);
  mFilter = std::move(next);
}

void HttpHost::Serve(const httplib::Request& request, httplib::Response& response) {
  std::shared_ptr<const Filter> filter;
  {
    std::lock_guard<std::mutex> lock(mFilterLock);
    filter = mFilter;
  }
  if (filter) {
    (*filter)(request, response, mHandler);
  } else {
    mHandler(request, response);
  }
}

}  // namespace Servers::Http
