/*
 * Fetches http and https addresses without blocking the caller, through an exchangeable service.
 * SendWebRequest checks the address and hands the request to a service, which keeps a plain
 * pointer to it until it is done, aborted or forgotten. Progress is made by polling: isDone calls
 * Pump, which advances all running requests of that service and writes the results into them. The
 * libcurl service follows redirects itself, judging every leg before it starts, while the handler
 * service lets a callback supply the answers. A finished request has its service pointer cleared,
 * so its destructor no longer calls back.
 */
#include "platform/web/WebRequest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

namespace Platform::Web {

namespace {

// Null means that the libcurl service is used.
std::atomic<IWebService*> gInstalledWebService{nullptr};

struct ExtraTrust {
  std::mutex Lock;
  std::string Pem;
};
// Left undestroyed on purpose, so that a request started during static destruction still finds a
// live lock.
ExtraTrust& TheExtraTrust() {
  static ExtraTrust* trust = new ExtraTrust();
  return *trust;
}

// The scheme of a URL in lower case ("" without one).
std::string SchemeOf(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return {};
  }
  return scheme;
}

// Ends a request that never started: no byte was read or sent.
void RefuseAtOnce(WebRequest& r, std::string error) {
  r.error = std::move(error);
  r.isNetworkError = true;
  r.responseCode = 0;
  r.done = true;
}

}  // namespace

// Replaces the earlier text. Start copies it for each request, so those already running keep what
// they began with.
void SetExtraTrustedCertificates(std::string pem) {
  std::lock_guard<std::mutex> lock(TheExtraTrust().Lock);
  TheExtraTrust().Pem = std::move(pem);
}

bool IsWebUrl(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  // The text right after the scheme is checked too, so "http:page" is not taken for a web address.
  return (scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0;
}

std::string EscapeUrlComponent(const std::string& text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Taken as unsigned so that bytes from 0x80 up index HEX correctly. A space becomes %20, and the
  // UTF-8 bytes C3 A9 become %C3%A9.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
        c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 15]);
    }
  }
  return out;
}

// --- WebRequest ----------------------------------------------------------------------------

WebRequest::WebRequest(std::string u, std::string m) : url(std::move(u)), method(std::move(m)) {}

// The service still points at a running request and must drop that pointer before the memory goes.
WebRequest::~WebRequest() {
  if (service != nullptr) service->Forget(*this);
}

void WebRequest::SendWebRequest() { SendWebRequest(WebService()); }

void WebRequest::SendWebRequest(IWebService& s) {
  // A request is sent at most once; further calls do nothing, even after it is done.
  if (started) return;
  started = true;
  // Only the web: an address from outside never reaches a file or a shell.
  if (!IsWebUrl(url)) {
    RefuseAtOnce(*this, "refused: only http and https addresses are fetched");
    return;
  }
  service = &s;
  s.Start(*this);
}

void WebRequest::Abort() {
  // Before the send there is no service, so aborting then has no effect and the request can still
  // be sent.
  if (done || service == nullptr) return;
  service->Abort(*this);
}

bool WebRequest::isDone() {
  // Polling drives the transfer: for the services here, nothing moves between calls to Pump.
  if (!done && service != nullptr) service->Pump();
  return done;
}

// --- libcurl -------------------------------------------------------------------------------

struct WebRequest::Transfer {
  CURL* Easy = nullptr;
  curl_slist* Headers = nullptr;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  // Tells a stop made by CurlWrite at the size bound from other write failures.
  bool TooLarge = false;
  // The address the current leg fetches and the redirects followed so far.
  std::string Url;
  int32_t Redirects = 0;
  // Stays set for the later legs: a POST turned into a GET by a 302 remains a GET when a 307
  // follows, though the request's method still says POST.
  bool BodyDropped = false;
  std::string ExtraCertificates;
};

struct CurlWebService::State {
  std::mutex Lock;
  CURLM* Multi = nullptr;
  // Not owned. A request is in here from Start until it finishes, is aborted or is forgotten.
  std::vector<WebRequest*> Running;
};

namespace {

// Scheme, host and port of a URL, as libcurl reads it; false when it does
// not read.
struct UrlParts {
  std::string Scheme;
  std::string Host;
  std::string Port;
};
bool PartsOf(const std::string& url, UrlParts& parts) {
  CURLU* handle = curl_url();
  bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  // libcurl allocates the text it returns, so it is copied and then given back with curl_free.
  const auto take = [&](CURLUPart part, std::string& out, unsigned int flags) {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK) return false;
    out = text;
    curl_free(text);
    return true;
  };
  ok = ok && take(CURLUPART_SCHEME, parts.Scheme, 0) && take(CURLUPART_HOST, parts.Host, 0) &&
       take(CURLUPART_PORT, parts.Port, CURLU_DEFAULT_PORT);
  curl_url_cleanup(handle);
  // Host names ignore case, so they are compared in lower case.
  for (char& c : parts.Host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ok;
}

// POST and PUT count even with nothing to upload.
bool HasBody(const WebRequest& r) { return r.hasUpload || !r.uploadData.empty() || r.method == "POST" || r.method == "PUT"; }

// Why a redirect from `from` to `to` may not be followed ("" when it may).
std::string RedirectRefusal(const WebRequest& r, const std::string& from, const std::string& to, int32_t followed) {
  // The count excludes the redirect being judged, so exactly MAX_REDIRECTS are followed and the
  // next is refused.
  if (followed >= WebRequest::MAX_REDIRECTS) return "more than " + std::to_string(WebRequest::MAX_REDIRECTS) + " redirects";
  if (!IsWebUrl(to)) {
    const std::string scheme = SchemeOf(to);
    return "a redirect to a " + (scheme.empty() ? std::string("schemeless") : scheme) + " address";
  }
  UrlParts a;
  UrlParts b;
  if (!PartsOf(from, a) || !PartsOf(to, b)) return "a redirect to an address that does not read";
  if (a.Scheme == "https" && b.Scheme != "https") return "a redirect from https to http";
  // The request as first made is judged, so a POST answered with 303 to another host is refused
  // too. A change from http to https on one host also differs, in scheme and default port.
  if (HasBody(r) && (a.Scheme != b.Scheme || a.Host != b.Host || a.Port != b.Port)) {
    return "a redirect of a request with a body to another host";
  }
  return {};
}

size_t CurlWrite(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<WebRequest*>(user);
  const size_t n = size * count;
  // Reaching the bound exactly is allowed: with a bound of 10 and 8 bytes held, 2 more are kept
  // and 3 more are refused. Returning 0 makes libcurl end the transfer with an error.
  if (r->data.size() + n > r->maxDownloadBytes) {
    r->transfer->TooLarge = true;
    // What was held goes back at once.
    std::vector<uint8_t>().swap(r->data);
    return 0;
  }
  r->data.insert(r->data.end(), data, data + n);
  r->downloadedBytes = r->data.size();
  return n;
}

int CurlProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* r = static_cast<WebRequest*>(user);
  if (dltotal > 0) {
    r->expectedBytes = static_cast<uint64_t>(dltotal);
    r->downloadProgress = static_cast<float>(static_cast<double>(dlnow) / static_cast<double>(dltotal));
  } else {
    // The full length is unknown, so the progress stays at one half from the first byte until the
    // end.
    r->downloadProgress = dlnow > 0 ? 0.5f : 0.0f;
  }
  // Any other value could make libcurl abort the transfer.
  return 0;
}

// The handle leaves the multi handle before it is cleaned up, and the header list it refers to is
// freed after it. A request without a transfer is left as it is.
void ReleaseTransfer(WebRequest& r, CURLM* multi) {
  if (r.transfer == nullptr) return;
  if (r.transfer->Easy != nullptr) {
    curl_multi_remove_handle(multi, r.transfer->Easy);
    curl_easy_cleanup(r.transfer->Easy);
  }
  if (r.transfer->Headers != nullptr) curl_slist_free_all(r.transfer->Headers);
  delete r.transfer;
  r.transfer = nullptr;
}

// The method and body of the request's current leg.
void SetMethod(CURL* e, const WebRequest& r, bool dropBody) {
  if (dropBody) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    return;
  }
  if (r.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The explicit size lets the body contain zero bytes. libcurl does not copy the body, so
    // uploadData must stay unchanged until the request is done.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.uploadData.size()));
    // An empty string stands in for a missing body, because a null pointer would make libcurl ask
    // its read callback for data.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.uploadData.empty() ? "" : reinterpret_cast<const char*>(r.uploadData.data()));
  } else if (r.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
}

}  // namespace

CurlWebService::CurlWebService() : mState(std::make_unique<State>()) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  mState->Multi = curl_multi_init();
}

// Ends what still runs as aborted and clears each request's service, so that their destructors do
// not call into a destroyed object. The multi handle goes last, after its transfers have left it.
CurlWebService::~CurlWebService() {
  std::lock_guard<std::mutex> lock(mState->Lock);
  for (WebRequest* r : mState->Running) {
    ReleaseTransfer(*r, mState->Multi);
    r->service = nullptr;
    r->error = "Request aborted";
    r->isNetworkError = true;
    r->done = true;
  }
  curl_multi_cleanup(mState->Multi);
}

void CurlWebService::Start(WebRequest& r) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  auto* t = new WebRequest::Transfer();
  r.transfer = t;
  t->Url = r.url;
  t->Easy = curl_easy_init();
  CURL* e = t->Easy;
  curl_easy_setopt(e, CURLOPT_URL, t->Url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Only the web: a URL from outside never reaches files, mail or shells.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects are judged here, one leg at a time (RedirectRefusal).
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->ErrorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, CurlWrite);
  // libcurl holds the request's address from here on, so the request must not move in memory until
  // it is done.
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, CurlProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  // A length announced past the bound is refused before a byte is kept.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxDownloadBytes));
  if (r.timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(r.timeout));
  // Without a time-out of its own, a request still gives up connecting after 30 seconds.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, r.timeout > 0 ? static_cast<long>(r.timeout) : 30L);
  SetMethod(e, r, false);
  {
    std::lock_guard<std::mutex> trust(TheExtraTrust().Lock);
    // Copied into the transfer because the blob below refers to these bytes without copying them,
    // and SetExtraTrustedCertificates may replace the shared text meanwhile.
    t->ExtraCertificates = TheExtraTrust().Pem;
  }
  if (!t->ExtraCertificates.empty()) {
    curl_blob blob{t->ExtraCertificates.data(), t->ExtraCertificates.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  }
  for (const auto& [name, value] : r.headers) t->Headers = curl_slist_append(t->Headers, (name + ": " + value).c_str());
  // libcurl would add "Expect: 100-continue" to larger bodies and wait for it.
  t->Headers = curl_slist_append(t->Headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->Headers);
  // This only registers the transfer; data begins to move at the next Pump.
  curl_multi_add_handle(mState->Multi, e);
  mState->Running.push_back(&r);
}

void CurlWebService::Pump() {
  std::lock_guard<std::mutex> lock(mState->Lock);
  if (mState->Running.empty()) return;
  int running = 0;
  // Does what can be done now without waiting for the network, then returns.
  curl_multi_perform(mState->Multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(mState->Multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(mState->Running.begin(), mState->Running.end(),
                           [&](WebRequest* r) { return r->transfer != nullptr && r->transfer->Easy == msg->easy_handle; });
    if (it == mState->Running.end()) continue;
    WebRequest& r = **it;
    WebRequest::Transfer& t = *r.transfer;
    // Read now because the message becomes invalid once its handle is removed from the multi
    // handle.
    const CURLcode code = msg->data.result;
    long status = 0;
    curl_easy_getinfo(t.Easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode = status;
    const bool redirect = code == CURLE_OK && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    char* location = nullptr;
    if (redirect) curl_easy_getinfo(t.Easy, CURLINFO_REDIRECT_URL, &location);
    // A redirect status without a Location header has no target and ends below as an ordinary
    // answer.
    if (redirect && location != nullptr) {
      // The text belongs to the handle, so it is copied before the handle is used again. libcurl
      // has already resolved a relative Location against the current address.
      const std::string next = location;
      const std::string refused = RedirectRefusal(r, t.Url, next, t.Redirects);
      if (refused.empty()) {
        // The next leg: 303, and 301 or 302 of a POST, become a GET without
        // the body, as browsers do; 307 and 308 keep both.
        const bool dropBody = t.BodyDropped || status == 303 || ((status == 301 || status == 302) && r.method == "POST");
        // Options take effect on a new transfer, so the handle is taken out, changed and added
        // again. The other options stay, so the request's time-out applies to each leg and not to
        // the whole chain.
        curl_multi_remove_handle(mState->Multi, t.Easy);
        t.Url = next;
        ++t.Redirects;
        t.BodyDropped = dropBody;
        // Drops the redirect answer's own body, which would otherwise precede the final one.
        std::vector<uint8_t>().swap(r.data);
        r.downloadedBytes = 0;
        curl_easy_setopt(t.Easy, CURLOPT_URL, t.Url.c_str());
        SetMethod(t.Easy, r, dropBody);
        curl_multi_add_handle(mState->Multi, t.Easy);
        continue;
      }
      // responseCode keeps the redirect's status, so the caller can still see what was answered.
      r.isNetworkError = true;
      r.error = "Redirect refused: " + refused;
      std::vector<uint8_t>().swap(r.data);
    } else if (code != CURLE_OK) {
      r.isNetworkError = true;
      std::vector<uint8_t>().swap(r.data);
      // The flag covers an answer that grew past the bound while arriving, the code one whose
      // announced length was already too large.
      if (t.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "The answer is larger than the download allows";
      } else {
        r.error = t.ErrorBuffer[0] != '\0' ? std::string(t.ErrorBuffer) : curl_easy_strerror(code);
      }
    } else if (status >= 400) {
      // The body stays in data, unlike on a network error, so the caller can read the server's
      // explanation.
      r.isHttpError = true;
      r.error = "HTTP/1.1 " + std::to_string(status);
    } else {
      r.downloadProgress = 1;
    }
    ReleaseTransfer(r, mState->Multi);
    r.service = nullptr;
    r.done = true;
    mState->Running.erase(it);
  }
}

void CurlWebService::Abort(WebRequest& r) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  // The request may have finished between the caller's check and this lock; its result then
  // stands.
  auto it = std::find(mState->Running.begin(), mState->Running.end(), &r);
  if (it == mState->Running.end()) return;
  ReleaseTransfer(r, mState->Multi);
  mState->Running.erase(it);
  r.service = nullptr;
  r.error = "Request aborted";
  r.isNetworkError = true;
  r.done = true;
}

// Unlike Abort this reports no outcome, since the request is being destroyed.
void CurlWebService::Forget(WebRequest& r) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  auto it = std::find(mState->Running.begin(), mState->Running.end(), &r);
  if (it != mState->Running.end()) mState->Running.erase(it);
  ReleaseTransfer(r, mState->Multi);
  r.service = nullptr;
}

// --- Handler -------------------------------------------------------------------------------

void HandlerWebService::Start(WebRequest& r) { mRunning.push_back(&r); }

void HandlerWebService::Pump() {
  // The handler may start, abort or destroy requests, which changes mRunning, so a copy is walked
  // and each pointer is looked up before use. Requests started meanwhile wait for the next Pump.
  std::vector<WebRequest*> running = mRunning;
  for (WebRequest* r : running) {
    if (std::find(mRunning.begin(), mRunning.end(), r) == mRunning.end()) continue;
    // False means not answered yet: the request stays and is offered again. Without a handler,
    // requests run until aborted.
    if (!mHandler || !mHandler(*r)) continue;
    // Looked up again because the handler may have shifted the positions.
    mRunning.erase(std::find(mRunning.begin(), mRunning.end(), r));
    if (r->responseCode >= 400 && r->error.empty()) {
      r->isHttpError = true;
      r->error = "HTTP/1.1 " + std::to_string(r->responseCode);
    } else if (r->responseCode <= 0 && r->error.empty()) {
      r->error = "Cannot connect to destination host";
    }
    // An error text set by the handler counts as a network error unless the request is marked as
    // an HTTP error, even with a status of 200.
    if (!r->error.empty() && !r->isHttpError) r->isNetworkError = true;
    // The handler fills data directly, so the bound is applied afterwards to the whole answer.
    if (r->data.size() > r->maxDownloadBytes) {
      std::vector<uint8_t>().swap(r->data);
      r->error = "The answer is larger than the download allows";
      r->isNetworkError = true;
    }
    r->downloadedBytes = r->data.size();
    r->downloadProgress = 1;
    r->service = nullptr;
    r->done = true;
  }
}

void HandlerWebService::Abort(WebRequest& r) {
  auto it = std::find(mRunning.begin(), mRunning.end(), &r);
  if (it == mRunning.end()) return;
  mRunning.erase(it);
  r.service = nullptr;
  r.error = "Request aborted";
  r.isNetworkError = true;
  r.done = true;
}

void HandlerWebService::Forget(WebRequest& r) {
  auto it = std::find(mRunning.begin(), mRunning.end(), &r);
  if (it != mRunning.end()) mRunning.erase(it);
  r.service = nullptr;
}

// The libcurl service is made on the first call that finds none installed. It is not destroyed, so
// a request that dies during static destruction can still be forgotten.
IWebService& WebService() {
  IWebService* s = gInstalledWebService.load(std::memory_order_acquire);
  if (s != nullptr) return *s;
  static CurlWebService* curl = new CurlWebService();
  return *curl;
}

// Returns the former service so that a caller can put it back; null restores the default. Running
// requests stay with the service they started on, which must outlive them.
IWebService* SetWebService(IWebService* service) {
  return gInstalledWebService.exchange(service, std::memory_order_acq_rel);
}

}  // namespace Platform::Web
