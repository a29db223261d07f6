#pragma once

// One HTTP service of the offline servers on 127.0.0.1: cpp-httplib on a
// thread of its own, at the port asked for or, when another program holds
// that one, at a port the system picks (the caller hands the port it got
// to the client). Every GET and POST goes to the service's handler. A
// filter may stand in front of the handler: it answers itself, or runs the
// handler (`next`) and reshapes what it answered; the tests script their
// faults with one.

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/transport/layers/TlsLayer.h"

namespace Servers::Http {

class HttpHost {
 public:
  // How long a request may take to arrive, and its answer to leave (the
  // client's own HTTP timeout); a stop waits at most this for a request
  // still arriving.
  static constexpr int32_t TRANSFER_TIMEOUT_SECONDS = 30;

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using Filter = std::function<void(const httplib::Request&, httplib::Response&, const Handler& next)>;

  // With `identity` it serves HTTPS with that certificate and key.
  explicit HttpHost(Handler handler,
                    std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity = nullptr);
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  // The address it listens on (127.0.0.1 unless set before Start: a
  // network namespace's own address, where the servers run apart).
  void SetListenHost(std::string host) { mListenHost = std::move(host); }

  // Binds 127.0.0.1:`port` (0: any free port; a port in use: any free one)
  // and starts serving; false when no port could be bound at all. Returns
  // once the server accepts connections.
  bool Start(int32_t port = 0);
  // Stops serving and waits for the server's thread; a second call does nothing.
  void Stop();

  int32_t Port() const { return mPort; }
  // "http://127.0.0.1:<port>" (the listening address; "https://" with an identity)
  std::string BaseUrl() const;
  // Start was asked for a port that another program holds.
  bool AskedPortTaken() const { return mAskedPortTaken; }

  // Replaces the filter (none: the handler answers alone); any thread.
  void SetFilter(Filter filter);

 private:
  void Serve(const httplib::Request& request, httplib::Response& response);

  Handler mHandler;
  std::mutex mFilterLock;
  std::shared_ptr<const Filter> mFilter;
  std::unique_ptr<httplib::Server> mServer;
  bool mSecure = false;
  std::thread mThread;
  std::string mListenHost = "127.0.0.1";
  int32_t mPort = 0;
  bool mAskedPortTaken = false;
};

}  // namespace Servers::Http
