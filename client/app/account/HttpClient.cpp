/*
 * Sends web requests one at a time for each client, in the background of a routine. The send calls
 * wrap their arguments in a request object and queue it; Step, which the helper runs again after
 * each wait it returns, pops one, builds its web request, polls it until done and hands the answer
 * to the callback through Finish. The request objects build both the web request and a masked log
 * line. Two shared clients exist behind one lock, each with its own queue, while the timeout is
 * common to both.
 */
#include "client/app/account/HttpClient.h"

#include <exception>
#include <mutex>

#include "client/app/account/SecretMask.h"
#include "log/Log.h"

namespace HttpClient {

using Client::Auth::SecretMask;
using Platform::Loop::Wait;
using Platform::Web::WebRequest;
using Shared::Log;

namespace {

// Relaxed order is enough for this value, since no other data is published through it.
std::atomic<int32_t> gHttpTimeoutSeconds{HttpClient::TIMEOUT};

std::string StripEnds(const std::string& text, bool spacesToo) {
  size_t b = 0;
  size_t e = text.size();
  auto strip = [spacesToo](char c) { return c == '/' || (spacesToo && c == ' '); };
  while (b < e && strip(text[b])) ++b;
  while (e > b && strip(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The two shared clients, made on first use under one lock: any thread may
// reach them to enqueue.
std::mutex& SharedClientLock() {
  // Allocated once and never deleted, so code that runs during static destruction can still take
  // the lock.
  static std::mutex* lock = new std::mutex();
  return *lock;
}
// Returns the slot itself, which may be empty, so callers hold SharedClientLock for as long as
// they use the reference.
std::unique_ptr<HttpClient>& SharedClient(bool statistics) {
  static std::unique_ptr<HttpClient>* _instance = new std::unique_ptr<HttpClient>();
  static std::unique_ptr<HttpClient>* _instanceForStatistics = new std::unique_ptr<HttpClient>();
  return statistics ? *_instanceForStatistics : *_instance;
}

}  // namespace

// --- Requests ------------------------------------------------------------------------------

std::string RequestBase::concatUrl(const std::string& url, const std::vector<std::string>& args) {
  // With url "host/api" and segments "/v1/" and " users ", the text grows to "host/api/",
  // "host/api/v1/" and "host/api/v1/users/", and the last strip gives "host/api/v1/users". A url
  // without segments loses its outer slashes too.
  std::string result = url;
  if (!args.empty()) {
    if (result.empty() || result.back() != '/') result += '/';
    for (const std::string& segment : args) {
      const std::string text = StripEnds(segment, true);
      // A segment of only slashes and spaces adds nothing, which avoids a double slash in the
      // path.
      if (text.empty()) continue;
      result += text;
      result += '/';
    }
  }
  return StripEnds(result, false);
}

// Names and values are escaped separately, so a '&' or '=' inside one cannot split the query. The
// pairs a=1 and b=2 give "?a=1&b=2"; absent or empty parameters give no '?' at all.
std::string RequestGET::QueryText() const {
  if (!_param || _param->empty()) return "";
  std::string q = "?";
  bool first = true;
  for (const auto& [name, value] : *_param) {
    if (!first) q += '&';
    first = false;
    q += Platform::Web::EscapeUrlComponent(name);
    q += '=';
    q += Platform::Web::EscapeUrlComponent(value);
  }
  return q;
}

std::unique_ptr<WebRequest> RequestGET::getProvider() const {
  return std::make_unique<WebRequest>(url + QueryText(), "GET");
}

std::string RequestGET::LogLine() const { return "GET " + SecretMask::MaskUrl(url + QueryText()); }

std::unique_ptr<WebRequest> RequestPOST::getProvider() const {
  auto r = std::make_unique<WebRequest>(url, "POST");
  r->uploadData = _body;
  r->hasUpload = true;
  if (_headers) {
    for (const auto& [name, value] : *_headers) r->SetRequestHeader(name, value);
  }
  return r;
}

std::string RequestPOST::LogLine() const {
  return "POST " + SecretMask::MaskUrl(url) + "  byte array Length " + std::to_string(_body.size());
}

std::unique_ptr<WebRequest> RequestPOSTJson::getProvider() const {
  auto r = std::make_unique<WebRequest>(url, "POST");
  // The text goes as it is, UTF-8.
  r->uploadData.assign(_jsonData.begin(), _jsonData.end());
  r->hasUpload = true;
  r->SetRequestHeader("Content-Type", "application/json");
  if (_headers) {
    for (const auto& [name, value] : *_headers) r->SetRequestHeader(name, value);
  }
  return r;
}

std::string RequestPOSTJson::LogLine() const {
  // Masked before it is cut, so no secret's start survives the cut.
  return "POST " + SecretMask::MaskUrl(url) + "  " + SecretMask::FirstCharacters(SecretMask::MaskJson(_jsonData), 100);
}

// --- Client --------------------------------------------------------------------------------

void HttpClientHelperBehaviour::OnApplicationQuit() { mOwner->StopAndDrop(); }

int32_t HttpClient::TimeoutSeconds() { return gHttpTimeoutSeconds.load(std::memory_order_relaxed); }
void HttpClient::SetTimeoutSeconds(int32_t seconds) {
  // Zero or a negative number restores the default TIMEOUT. Step reads the value when it sends, so
  // a request already in flight keeps its old limit.
  gHttpTimeoutSeconds.store(seconds > 0 ? seconds : TIMEOUT, std::memory_order_relaxed);
}

HttpClient& HttpClient::Instance() {
  std::lock_guard<std::mutex> lock(SharedClientLock());
  std::unique_ptr<HttpClient>& c = SharedClient(false);
  if (!c) c = std::make_unique<HttpClient>("HTTPClient");
  return *c;
}

HttpClient& HttpClient::InstanceForStatistics() {
  std::lock_guard<std::mutex> lock(SharedClientLock());
  std::unique_ptr<HttpClient>& c = SharedClient(true);
  if (!c) c = std::make_unique<HttpClient>("HTTPClientForStatistics");
  return *c;
}

// Moves both clients out under the lock and destroys them after releasing it: the mutex is not
// recursive, so a destructor that reached Instance() with it held would deadlock. References
// handed out earlier dangle afterwards, and the next Instance() call makes a new client.
void HttpClient::DestroyInstances() {
  std::unique_ptr<HttpClient> general;
  std::unique_ptr<HttpClient> statistics;
  {
    std::lock_guard<std::mutex> lock(SharedClientLock());
    general = std::move(SharedClient(false));
    statistics = std::move(SharedClient(true));
  }
}

HttpClient::HttpClient(std::string name) : helper(std::make_unique<HttpClientHelperBehaviour>(std::move(name), *this)) {
  helper->DontDestroyOnLoad();
  helper->StartRoutine([this] { return Step(); });
}

HttpClient::~HttpClient() {
  // With the helper gone first, StopAndDrop finds it null and only has the requests left to
  // release.
  helper.reset();
  StopAndDrop();
}

// Drops the request in flight and the queued ones without calling their callbacks. The queue holds
// raw pointers, so each one popped must be deleted here.
void HttpClient::StopAndDrop() {
  mStopped = true;
  if (helper) helper->StopAllRoutines();
  mInFlight.reset();
  _curr.reset();
  RequestBase* r = nullptr;
  while (_queue.TryPop(r)) {
    delete r;
    mPending.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void HttpClient::Enqueue(std::unique_ptr<RequestBase> request) {
  // Counted before it is queued: a consumer that pops it at once would otherwise take mPending
  // below zero.
  mPending.fetch_add(1, std::memory_order_acq_rel);
  _queue.Put(request.release());
}

void HttpClient::sendPOST(std::string url, std::vector<uint8_t> body, std::optional<Headers> headers, Callback callback) {
  Enqueue(std::make_unique<RequestPOST>(std::move(url), std::move(body), std::move(headers), std::move(callback)));
}

void HttpClient::sendPOSTJson(std::string url, std::string jsonData, Callback callback, std::optional<Headers> headers) {
  Enqueue(std::make_unique<RequestPOSTJson>(std::move(url), std::move(jsonData), std::move(headers), std::move(callback)));
}

void HttpClient::sendGET(std::string url, std::optional<Params> param, Callback callback) {
  Enqueue(std::make_unique<RequestGET>(std::move(url), std::move(param), std::move(callback)));
}

void HttpClient::Finish() {
  WebRequest& w = *mInFlight;
  if (_curr->callback) {
    Log::i("REQUEST responseCode - '{0}', isHttpError - '{1}', isNetworkError - '{2}'", w.responseCode,
           w.isHttpError ? "True" : "False", w.isNetworkError ? "True" : "False");
    // No answer at all reads as status -1.
    const int64_t status = (w.isNetworkError && w.responseCode == 0) ? -1 : w.responseCode;
    const Response response(w.text(), w.error, status);
    // An exception must not leave this method before the resets below, or mInFlight would stay set
    // and a later Step would deliver the same answer again.
    try {
      _curr->callback(response);
    } catch (const std::exception& e) {
      Log::e("HttpClient: the callback of {0} failed: {1}", _curr->LogLine(), std::string(e.what()));
    } catch (...) {
      Log::e("HttpClient: the callback of {0} failed", _curr->LogLine());
    }
  }
  mInFlight.reset();
  _curr.reset();
}

// One turn of the routine; the returned Wait says when the next is due. After finishing an answer
// it goes straight on to the next queued request, which may be one the callback has just added.
Wait HttpClient::Step() {
  if (mStopped) return Wait::Done();
  if (mSleeping) {
    // The routine's first wake-up comes after one quantum.
    mSleeping = false;
    return Wait::SecondsRealtime(_waitQuant);
  }
  if (mInFlight) {
    if (!mInFlight->isDone()) return Wait::NextFrame();
    Finish();
    // The callback may itself have stopped the client, in which case nothing more may be sent.
    if (mStopped) return Wait::Done();
  }
  RequestBase* next = nullptr;
  // An idle client looks at the queue once per quantum, so a new request can wait that long before
  // it starts.
  if (!_queue.TryPop(next) || next == nullptr) return Wait::SecondsRealtime(_waitQuant);
  mPending.fetch_sub(1, std::memory_order_acq_rel);
  _curr.reset(next);
  Log::d("{0}", _curr->LogLine());
  try {
    mInFlight = _curr->getProvider();
    mInFlight->timeout = TimeoutSeconds();
    // Every answer here is a JSON or plain text: a longer one is refused as
    // soon as it passes the bound.
    mInFlight->maxDownloadBytes = MAX_ANSWER_BYTES;
    if (mService != nullptr) {
      mInFlight->SendWebRequest(*mService);
    } else {
      mInFlight->SendWebRequest();
    }
  } catch (const std::exception& e) {
    // A request that cannot be built or started is logged and dropped without its callback;
    // clearing both members lets the next frame take the following one.
    Log::e("HttpClient: {0} could not be sent: {1}", _curr->LogLine(), std::string(e.what()));
    mInFlight.reset();
    _curr.reset();
    return Wait::NextFrame();
  }
  return Wait::NextFrame();
}

}  // namespace HttpClient
