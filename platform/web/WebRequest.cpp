#include "platform/web/WebRequest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include <curl/curl.h>

namespace Platform::Web {

namespace {

std::atomic<IWebService*> gInstalledWebService{nullptr};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a "file://" URL at once; true when the URL was one.
bool ServeFileUrl(WebRequest& r) {
  const std::string path = FileUrlPath(r.url);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = "Cannot open file: " + path;
    r.isNetworkError = true;
    r.responseCode = 0;
  } else {
    r.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (r.data.size() > r.maxDownloadBytes) {
      r.data.clear();
      r.error = "The file is larger than the download allows";
      r.isNetworkError = true;
    } else {
      r.responseCode = 200;
      r.downloadedBytes = r.data.size();
      r.expectedBytes = r.data.size();
      r.downloadProgress = 1;
    }
  }
  r.done = true;
  return true;
}

}  // namespace

std::string FileUrlPath(const std::string& url) {
  static constexpr std::string_view PREFIX = "file://";
  if (url.size() < PREFIX.size() || url.compare(0, PREFIX.size(), PREFIX) != 0) return {};
  std::string rest = url.substr(PREFIX.size());
  // "file://localhost/path" and "file:///path" both name /path.
  if (rest.compare(0, 9, "localhost") == 0) rest = rest.substr(9);
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2])));
      i += 2;
    } else {
      out.push_back(rest[i]);
    }
  }
  return out.empty() ? std::string() : out;
}

std::string EscapeUrlComponent(const std::string& text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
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

WebRequest::~WebRequest() {
  if (service != nullptr) service->Forget(*this);
}

void WebRequest::SendWebRequest() { SendWebRequest(WebService()); }

void WebRequest::SendWebRequest(IWebService& s) {
  if (started) return;
  started = true;
  if (ServeFileUrl(*this)) return;
  service = &s;
  s.Start(*this);
}

void WebRequest::Abort() {
  if (done || service == nullptr) return;
  service->Abort(*this);
}

bool WebRequest::isDone() {
  if (!done && service != nullptr) service->Pump();
  return done;
}

// --- libcurl -------------------------------------------------------------------------------

struct WebRequest::Transfer {
  CURL* Easy = nullptr;
  curl_slist* Headers = nullptr;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  bool TooLarge = false;
};

struct CurlWebService::State {
  std::mutex Lock;
  CURLM* Multi = nullptr;
  std::vector<WebRequest*> Running;
};

namespace {

size_t CurlWrite(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<WebRequest*>(user);
  const size_t n = size * count;
  if (r->data.size() + n > r->maxDownloadBytes) {
    r->transfer->TooLarge = true;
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
    r->downloadProgress = dlnow > 0 ? 0.5f : 0.0f;
  }
  return 0;
}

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

}  // namespace

CurlWebService::CurlWebService() : mState(std::make_unique<State>()) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  mState->Multi = curl_multi_init();
}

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
  t->Easy = curl_easy_init();
  CURL* e = t->Easy;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Only the web: a URL from outside never reaches files, mail or shells.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->ErrorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, CurlWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, CurlProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  if (r.timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(r.timeout));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, r.timeout > 0 ? static_cast<long>(r.timeout) : 30L);
  if (r.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.uploadData.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.uploadData.empty() ? "" : reinterpret_cast<const char*>(r.uploadData.data()));
  } else if (r.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  for (const auto& [name, value] : r.headers) t->Headers = curl_slist_append(t->Headers, (name + ": " + value).c_str());
  // libcurl would add "Expect: 100-continue" to larger bodies and wait for it.
  t->Headers = curl_slist_append(t->Headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->Headers);
  curl_multi_add_handle(mState->Multi, e);
  mState->Running.push_back(&r);
}

void CurlWebService::Pump() {
  std::lock_guard<std::mutex> lock(mState->Lock);
  if (mState->Running.empty()) return;
  int running = 0;
  curl_multi_perform(mState->Multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(mState->Multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(mState->Running.begin(), mState->Running.end(),
                           [&](WebRequest* r) { return r->transfer != nullptr && r->transfer->Easy == msg->easy_handle; });
    if (it == mState->Running.end()) continue;
    WebRequest& r = **it;
    const CURLcode code = msg->data.result;
    long status = 0;
    curl_easy_getinfo(r.transfer->Easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode = status;
    if (code != CURLE_OK) {
      r.isNetworkError = true;
      if (r.transfer->TooLarge) {
        r.error = "The answer is larger than the download allows";
      } else {
        r.error = r.transfer->ErrorBuffer[0] != '\0' ? std::string(r.transfer->ErrorBuffer) : curl_easy_strerror(code);
      }
    } else if (status >= 400) {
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
  auto it = std::find(mState->Running.begin(), mState->Running.end(), &r);
  if (it == mState->Running.end()) return;
  ReleaseTransfer(r, mState->Multi);
  mState->Running.erase(it);
  r.service = nullptr;
  r.error = "Request aborted";
  r.isNetworkError = true;
  r.done = true;
}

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
  std::vector<WebRequest*> running = mRunning;
  for (WebRequest* r : running) {
    if (std::find(mRunning.begin(), mRunning.end(), r) == mRunning.end()) continue;
    if (!mHandler || !mHandler(*r)) continue;
    mRunning.erase(std::find(mRunning.begin(), mRunning.end(), r));
    if (r->responseCode >= 400 && r->error.empty()) {
      r->isHttpError = true;
      r->error = "HTTP/1.1 " + std::to_string(r->responseCode);
    } else if (r->responseCode <= 0 && r->error.empty()) {
      r->error = "Cannot connect to destination host";
    }
    if (!r->error.empty() && !r->isHttpError) r->isNetworkError = true;
    if (r->data.size() > r->maxDownloadBytes) {
      r->data.clear();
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

IWebService& WebService() {
  IWebService* s = gInstalledWebService.load(std::memory_order_acquire);
  if (s != nullptr) return *s;
  static CurlWebService* curl = new CurlWebService();
  return *curl;
}

IWebService* SetWebService(IWebService* service) {
  return gInstalledWebService.exchange(service, std::memory_order_acq_rel);
}

}  // namespace Platform::Web
