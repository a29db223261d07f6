/*
 * Sends queued JSON texts by HTTP POST from one background thread. Post puts a text in a bounded
 * queue and starts the thread on first use; Loop takes the texts out one by one and hands each to
 * SendOne with no lock held. mLock guards the queue, the URL, the flags and the counters, and
 * mIdle tells WaitIdle when the work has run out.
 */
#include "platform/web/JsonPoster.h"

#include <chrono>
#include <utility>

#include <curl/curl.h>

#include "platform/threading/Thread.h"

namespace Platform::Web {

namespace {
// Claims every byte as handled, since libcurl fails a transfer whose write callback returns less.
size_t DiscardAnswer(char*, size_t size, size_t count, void*) { return size * count; }
}  // namespace

JsonPoster::JsonPoster(std::string name, size_t maxQueued) : mName(std::move(name)), mMaxQueued(maxQueued) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A send under way is not cut short: the join waits for it, up to the time-out set in SendOne.
JsonPoster::~JsonPoster() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mStop = true;
    mQueue.clear();
  }
  mWake.notify_all();
  if (mThread) mThread->Join();
}

void JsonPoster::SetUrl(std::string url) {
  std::lock_guard<std::mutex> lock(mLock);
  mUrl = std::move(url);
  if (mUrl.empty()) {
    mQueue.clear();
    mIdle.notify_all();
  }
}

std::string JsonPoster::Url() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mUrl;
}

void JsonPoster::Post(std::string json) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mUrl.empty() || mStop) return;
    // With the default bound, a text arriving while 4096 wait pushes out the oldest.
    if (mQueue.size() >= mMaxQueued) {
      mQueue.pop_front();
      ++mDropped;
    }
    mQueue.push_back(std::move(json));
    if (!mThread) {
      mThread = std::make_unique<Threading::Thread>([this] { Loop(); });
      mThread->SetName(mName);
      mThread->Start();
    }
  }
  mWake.notify_one();
}

bool JsonPoster::WaitIdle(double seconds) {
  std::unique_lock<std::mutex> lock(mLock);
  // mBusy covers the text that has left the queue but is still being sent.
  return mIdle.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return mQueue.empty() && !mBusy; });
}

uint64_t JsonPoster::Sent() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mSent;
}
uint64_t JsonPoster::Failed() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mFailed;
}
uint64_t JsonPoster::Dropped() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mDropped;
}

void JsonPoster::Loop() {
  std::unique_lock<std::mutex> lock(mLock);
  for (;;) {
    mWake.wait(lock, [this] { return mStop || !mQueue.empty(); });
    if (mStop) break;
    std::string json = std::move(mQueue.front());
    mQueue.pop_front();
    // Copied under the lock because SetUrl may change it during the send. A text thus goes to the
    // URL set when it is taken out, not when it was queued.
    std::string url = mUrl;
    mBusy = true;
    lock.unlock();
    const bool ok = SendOne(url, json);
    lock.lock();
    mBusy = false;
    if (ok) {
      ++mSent;
    } else {
      ++mFailed;
    }
    if (mQueue.empty()) mIdle.notify_all();
  }
  mBusy = false;
  mIdle.notify_all();
}

bool JsonPoster::SendOne(const std::string& url, const std::string& json) {
  CURL* e = curl_easy_init();
  if (e == nullptr) return false;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // An empty value removes the header, so libcurl does not hold the body back for a "100 Continue"
  // answer.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
  // libcurl keeps the pointer without copying; json outlives the blocking call below.
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, json.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, DiscardAnswer);
  const CURLcode code = curl_easy_perform(e);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(e);
  // A 3xx answer counts as failed, as redirects are not followed.
  return code == CURLE_OK && status >= 200 && status < 300;
}

}  // namespace Platform::Web
