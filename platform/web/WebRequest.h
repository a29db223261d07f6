#pragma once

// The engine's web request service as the client uses it: a request with
// URL, method, an optional raw upload, headers, a time-out and a download
// buffer, sent asynchronously and polled for its end (a done flag, then the
// response code, the downloaded bytes and an error text). Requests are
// polled, never waited on, on the thread that drives them.
//
// Two services: libcurl for "http" and "https", and the headless one that
// answers through a handler of the test. Only "http" and "https" addresses
// reach either: any other ("file://" too) is refused before a byte is read.
// Redirects are followed at most MAX_REDIRECTS times, never from https to
// http nor, for a request with a body, to another host (scheme, host and
// port). A download is bounded by maxDownloadBytes: an answer announced or
// grown past it is refused as it passes, its bytes given back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform::Web {

class IWebService;

class WebRequest {
 public:
  WebRequest(std::string url, std::string method);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // --- set before Send ---
  std::string url;
  std::string method;
  std::vector<uint8_t> uploadData;
  bool hasUpload = false;
  std::vector<std::pair<std::string, std::string>> headers;
  // Seconds for the whole transfer; 0: none.
  int32_t timeout = 0;
  static constexpr int32_t MAX_REDIRECTS = 5;

  // The most bytes the download may hold; a longer answer fails. Callers
  // set the bound of their answer's kind.
  uint64_t maxDownloadBytes = 64ull * 1024 * 1024;
  void SetRequestHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }

  // Starts the transfer through the installed service (or `service`).
  void SendWebRequest();
  void SendWebRequest(IWebService& service);
  // Ends a running transfer: it completes with the error "Request aborted".
  void Abort();

  // --- read after isDone ---
  // Pumps the service once, then tells whether the transfer ended.
  bool isDone();
  int64_t responseCode = 0;
  // Empty when the transfer succeeded with a status below 400.
  std::string error;
  bool isNetworkError = false;
  bool isHttpError = false;
  std::vector<uint8_t> data;
  std::string text() const { return std::string(data.begin(), data.end()); }
  // Download fraction (0 to 1; 0.5 while the size is unknown).
  float downloadProgress = 0;
  uint64_t downloadedBytes = 0;
  uint64_t expectedBytes = 0;

  // The service's state for this request.
  struct Transfer;
  Transfer* transfer = nullptr;
  IWebService* service = nullptr;
  bool done = false;
  bool started = false;
};

class IWebService {
 public:
  virtual ~IWebService() = default;
  virtual void Start(WebRequest& request) = 0;
  // Advances every running transfer without blocking.
  virtual void Pump() = 0;
  virtual void Abort(WebRequest& request) = 0;
  // The request is being destroyed: forget it.
  virtual void Forget(WebRequest& request) = 0;
  // The internet is reachable (the error description asks).
  virtual bool InternetReachable() const { return true; }
};

// libcurl's multi interface: many transfers at once, pumped without waiting.
class CurlWebService final : public IWebService {
 public:
  CurlWebService();
  ~CurlWebService() override;
  void Start(WebRequest& request) override;
  void Pump() override;
  void Abort(WebRequest& request) override;
  void Forget(WebRequest& request) override;

 private:
  struct State;
  std::unique_ptr<State> mState;
};

// Answers every http(s) request through a handler on the next pump; what
// the handler leaves in the request is the answer. No socket is opened.
class HandlerWebService final : public IWebService {
 public:
  // Fills responseCode, data and error (isHttpError and isNetworkError are
  // derived); a handler that returns false leaves the request running.
  using Handler = std::function<bool(WebRequest&)>;
  explicit HandlerWebService(Handler handler) : mHandler(std::move(handler)) {}
  void Start(WebRequest& request) override;
  void Pump() override;
  void Abort(WebRequest& request) override;
  void Forget(WebRequest& request) override;
  bool InternetReachable() const override { return mReachable; }
  void SetInternetReachable(bool reachable) { mReachable = reachable; }

 private:
  Handler mHandler;
  std::vector<WebRequest*> mRunning;
  bool mReachable = true;
};

// The service in use: libcurl until another is installed.
IWebService& WebService();
// Installs `service` (not owned; null restores libcurl) and returns the one
// installed before.
IWebService* SetWebService(IWebService* service);

// Certificates (PEM) that https peers may also be anchored to, beside the
// system's store: the offline servers' and the tests' own. Empty: none.
void SetExtraTrustedCertificates(std::string pem);

// Whether the URL is an "http" or "https" address (the only ones served).
bool IsWebUrl(const std::string& url);
// Percent-encodes everything but unreserved characters (RFC 3986).
std::string EscapeUrlComponent(const std::string& text);

}  // namespace Platform::Web
