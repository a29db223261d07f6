#pragma once

// The client's HTTP request queue (account server, configuration and
// maintenance texts, statistics gate). Callers enqueue a request with a
// completion callback from any thread; one routine per client object, on
// the engine's frame loop, sends them one after another in the order they
// came, one in flight at a time, and calls each callback on the main thread
// with the answer. An idle client looks at its queue every 0.2 s of real
// time. Two clients exist: the general one and one for statistics.
//
// GET parameters are percent-encoded; JSON bodies go as UTF-8. A callback
// that throws is logged and the queue goes on. Request lines in the log have
// their secrets masked (SecretMask).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/concurrent/TinyConcurrentQueue.h"
#include "platform/loop/EngineLoop.h"
#include "platform/web/WebRequest.h"

namespace HttpClient {

class IResponse {
 public:
  virtual ~IResponse() = default;
  virtual std::string getError() const = 0;
  virtual std::string getContent() const = 0;
  // The HTTP status; -1 when no answer arrived.
  virtual int64_t getStatusCode() const = 0;
};

class Response final : public IResponse {
 public:
  Response(std::string c, std::string e, int64_t code) : content(std::move(c)), error(std::move(e)), statusCode(code) {}
  std::string getError() const override { return error; }
  std::string getContent() const override { return content; }
  int64_t getStatusCode() const override { return statusCode; }

  std::string content;
  std::string error;
  int64_t statusCode;
};

using Callback = std::function<void(const IResponse&)>;
// Named values of a GET, in order; written as name=value.
using Params = std::vector<std::pair<std::string, std::string>>;
using Headers = std::vector<std::pair<std::string, std::string>>;

class RequestBase {
 public:
  RequestBase(std::string u, Callback cb) : url(std::move(u)), callback(std::move(cb)) {}
  virtual ~RequestBase() = default;
  // The platform request for this one.
  virtual std::unique_ptr<Platform::Web::WebRequest> getProvider() const = 0;
  // The debug line naming it (secrets masked).
  virtual std::string LogLine() const = 0;

  // The base and its segments, each stripped of "/" and spaces at both ends,
  // empty ones skipped, joined by "/"; no "/" at either end.
  static std::string concatUrl(const std::string& url, const std::vector<std::string>& args);

  std::string url;
  Callback callback;
};

class RequestGET final : public RequestBase {
 public:
  RequestGET(std::string u, std::optional<Params> param, Callback cb)
      : RequestBase(std::move(u), std::move(cb)), _param(std::move(param)) {}
  std::unique_ptr<Platform::Web::WebRequest> getProvider() const override;
  std::string LogLine() const override;
  // "" or "?" and the encoded pairs joined by "&".
  std::string QueryText() const;
  std::optional<Params> _param;
};

class RequestPOST final : public RequestBase {
 public:
  RequestPOST(std::string u, std::vector<uint8_t> body, std::optional<Headers> headers, Callback cb)
      : RequestBase(std::move(u), std::move(cb)), _body(std::move(body)), _headers(std::move(headers)) {}
  std::unique_ptr<Platform::Web::WebRequest> getProvider() const override;
  std::string LogLine() const override;
  std::vector<uint8_t> _body;
  std::optional<Headers> _headers;
};

class RequestPOSTJson final : public RequestBase {
 public:
  RequestPOSTJson(std::string u, std::string json, std::optional<Headers> headers, Callback cb)
      : RequestBase(std::move(u), std::move(cb)), _jsonData(std::move(json)), _headers(std::move(headers)) {}
  std::unique_ptr<Platform::Web::WebRequest> getProvider() const override;
  std::string LogLine() const override;
  std::string _jsonData;
  std::optional<Headers> _headers;
};

class HttpClient;

// The engine-hosted object that runs a client's routine; it stops the
// routine when the application quits.
class HttpClientHelperBehaviour final : public Platform::Loop::Behaviour {
 public:
  HttpClientHelperBehaviour(std::string name, HttpClient& owner) : Behaviour(std::move(name)), mOwner(&owner) {}
  void OnApplicationQuit() override;

 private:
  HttpClient* mOwner;
};

class HttpClient {
 public:
  // Seconds a request may take before it fails; a setting (tests shorten it).
  static constexpr int32_t TIMEOUT = 30;
  // The most bytes an answer may hold (every answer is JSON or text).
  static constexpr uint64_t MAX_ANSWER_BYTES = uint64_t(4) << 20;
  static int32_t TimeoutSeconds();
  static void SetTimeoutSeconds(int32_t seconds);

  // Made on the first call, which belongs on the main thread (the routine
  // runs on the loop current then); any thread may call them afterwards.
  static HttpClient& Instance();
  static HttpClient& InstanceForStatistics();
  // Drops both shared clients (their queued requests without callback).
  static void DestroyInstances();

  // A client with its own queue and routine on the current loop.
  explicit HttpClient(std::string name);
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  virtual void sendPOST(std::string url, std::vector<uint8_t> body, std::optional<Headers> headers, Callback callback);
  virtual void sendPOSTJson(std::string url, std::string jsonData, Callback callback, std::optional<Headers> headers = std::nullopt);
  virtual void sendGET(std::string url, std::optional<Params> param, Callback callback);

  // Whether a request is in flight, and how many wait (inspection).
  bool Busy() const { return _curr != nullptr; }
  int64_t Pending() const { return mPending.load(std::memory_order_acquire); }
  // The web service requests go through (the installed one by default).
  void SetWebService(Platform::Web::IWebService* service) { mService = service; }

 private:
  friend class HttpClientHelperBehaviour;
  void Enqueue(std::unique_ptr<RequestBase> request);
  Platform::Loop::Wait Step();
  void Finish();
  void StopAndDrop();

  float _waitQuant = 0.2f;
  Shared::TinyConcurrentQueue<RequestBase*> _queue;
  std::atomic<int64_t> mPending{0};
  std::unique_ptr<RequestBase> _curr;
  std::unique_ptr<Platform::Web::WebRequest> mInFlight;
  std::unique_ptr<HttpClientHelperBehaviour> helper;
  Platform::Web::IWebService* mService = nullptr;
  bool mSleeping = true;
  bool mStopped = false;
};

}  // namespace HttpClient
