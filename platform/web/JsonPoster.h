#pragma once

// Posts JSON texts to one URL from a thread of its own, oldest first, the
// way an outside SDK's own sender reports to its servers: the callers never
// wait for the network. At most `maxQueued` texts wait; past that the oldest
// is dropped and counted. Only http and https; no redirects are followed.
// Without a URL nothing is queued and nothing is sent.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace Platform::Threading {
class Thread;
}

namespace Platform::Web {

class JsonPoster {
 public:
  explicit JsonPoster(std::string name, size_t maxQueued = 4096);
  // Drops what still waits and joins the thread.
  ~JsonPoster();
  JsonPoster(const JsonPoster&) = delete;
  JsonPoster& operator=(const JsonPoster&) = delete;

  // Empty: posting stops (what waits is dropped).
  void SetUrl(std::string url);
  std::string Url() const;
  // Queues `json` when a URL is set.
  void Post(std::string json);
  // Waits until everything queued before the call has been sent or has
  // failed, at most `seconds`; true when nothing waits any more.
  bool WaitIdle(double seconds);

  uint64_t Sent() const;
  uint64_t Failed() const;
  uint64_t Dropped() const;

 private:
  void Loop();
  bool SendOne(const std::string& url, const std::string& json);

  std::string mName;
  size_t mMaxQueued;
  mutable std::mutex mLock;
  std::condition_variable mWake;
  std::condition_variable mIdle;
  std::deque<std::string> mQueue;
  std::string mUrl;
  bool mBusy = false;
  bool mStop = false;
  uint64_t mSent = 0;
  uint64_t mFailed = 0;
  uint64_t mDropped = 0;
  std::unique_ptr<Threading::Thread> mThread;
};

}  // namespace Platform::Web
