/*
 * Wraps a POSIX thread whose body is given at construction and run by Start. Entry is the bridge:
 * on the new thread it records the thread's id, sets the name and calls the body. That id lets
 * Join and the destructor tell whether they run on the thread itself, where joining would be
 * wrong.
 */
#include "platform/threading/Thread.h"

#include <limits.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace Platform::Threading {

namespace {

// Sanitizer builds keep larger frames; a stack that suffices in a plain build
// would overflow there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t MIN_STACK = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t MIN_STACK = 1024 * 1024;
#else
constexpr size_t MIN_STACK = 64 * 1024;
#endif
#else
constexpr size_t MIN_STACK = 64 * 1024;
#endif

constexpr size_t PLATFORM_NAME_LIMIT = 15;

}  // namespace

Thread::Thread(std::function<void()> body, size_t maxStackSize)
    : mBody(std::move(body)), mMaxStackSize(maxStackSize) {}

Thread::~Thread() {
  if (!mStarted || mJoined) return;
  if (IsCurrent()) {
    pthread_detach(mHandle);
    return;
  }
  pthread_join(mHandle, nullptr);
}

void Thread::SetName(std::string name) { mName = std::move(name); }

bool Thread::IsCurrent() const {
  // The acquire pairs with the release in Entry. An id still zero means the thread has not got
  // that far.
  const pthread_t self = mSelf.load(std::memory_order_acquire);
  return self != pthread_t{} && pthread_equal(self, pthread_self()) != 0;
}

void* Thread::Entry(void* self) {
  Thread* thread = static_cast<Thread*>(self);
  // The thread stores its own id because it may run before pthread_create has written mHandle in
  // the starting thread.
  thread->mSelf.store(pthread_self(), std::memory_order_release);
  if (!thread->mName.empty()) {
    const std::string& name = thread->mName;
    // "background-loader-7" has 19 bytes and becomes "ground-loader-7".
    const std::string shortName =
        name.size() > PLATFORM_NAME_LIMIT ? name.substr(name.size() - PLATFORM_NAME_LIMIT) : name;
    pthread_setname_np(pthread_self(), shortName.c_str());
  }
  thread->mBody();
  return nullptr;
}

void Thread::Start() {
  if (mStarted) throw std::logic_error("Thread is already started");
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "pthread_attr_init");
  // With 0 the attributes keep the platform's default size; a request for 1000 bytes is raised to
  // at least MIN_STACK.
  if (mMaxStackSize != 0) {
    size_t size = mMaxStackSize < MIN_STACK ? MIN_STACK : mMaxStackSize;
    if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = static_cast<size_t>(PTHREAD_STACK_MIN);
    rc = pthread_attr_setstacksize(&attr, size);
    if (rc != 0) {
      pthread_attr_destroy(&attr);
      throw std::system_error(rc, std::generic_category(), "pthread_attr_setstacksize");
    }
  }
  // Set before the thread exists, so that it sees the flag.
  mStarted = true;
  rc = pthread_create(&mHandle, &attr, &Thread::Entry, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread exists, so the destructor must not join one, and Start may be tried again.
    mStarted = false;
    throw std::system_error(rc, std::generic_category(), "pthread_create");
  }
}

void Thread::Join() {
  if (!mStarted || mJoined) return;
  if (IsCurrent()) throw std::logic_error("A thread cannot join itself");
  pthread_join(mHandle, nullptr);
  mJoined = true;
}

std::string Thread::CurrentName() {
  char buffer[64] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
  return buffer;
}

}  // namespace Platform::Threading
