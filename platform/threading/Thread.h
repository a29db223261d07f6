#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace Platform::Threading {

// A thread made first and started later, with a name and a maximum stack
// size. Every thread is a background thread here: returning from main ends
// the process whatever threads still run.
class Thread {
 public:
  // `maxStackSize` in bytes; 0 takes the platform's default. Sizes below what
  // the platform (or a sanitizer build) needs are raised to that.
  explicit Thread(std::function<void()> body, size_t maxStackSize = 0);
  // Joins a started thread. On the thread itself it detaches instead, and the
  // body must then not touch what it belongs to any more.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Before Start. The platform sees at most its own limit of the name (15
  // bytes on Linux), taken from the end, where names differ most.
  void SetName(std::string name);
  const std::string& Name() const { return mName; }

  // Starts the body once; throws std::system_error when the platform refuses
  // and std::logic_error when already started.
  void Start();
  // Waits for the body to end; nothing when never started or already joined.
  // Throws std::logic_error on the thread itself.
  void Join();

  bool IsStarted() const { return mStarted; }
  // True on the thread itself.
  bool IsCurrent() const;

  // The calling thread's platform name, at most the platform's limit.
  static std::string CurrentName();

 private:
  static void* Entry(void* self);

  std::function<void()> mBody;
  size_t mMaxStackSize;
  std::string mName;
  bool mStarted = false;
  bool mJoined = false;
  pthread_t mHandle{};
  // The running thread's own id, stored by itself first thing.
  std::atomic<pthread_t> mSelf{};
};

}  // namespace Platform::Threading
