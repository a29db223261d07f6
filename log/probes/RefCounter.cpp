/*
 * Mirrors a reference count kept elsewhere and stores a stack for every change. Callers pass the
 * count as it stands after their own change, and the class checks it, logs the history when it is
 * out of range, and reports a leftover count on destruction. One lock shared by all counters
 * guards the counts and histories.
 */
#include "log/probes/RefCounter.h"

#include <mutex>

#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "core/diag/StackTrace.h"
#include "log/Log.h"

namespace DBG {

namespace {

// Not recursive: code that already holds it must use DumpLogsLocked, not DumpLogs.
std::mutex& mLocker() {
  static std::mutex lock;
  return lock;
}

// The caller's stack, without this helper and the counter operation.
std::string CurrentStack() { return Shared::StackTraceText(Shared::CaptureStackTrace(2)); }

}  // namespace

// With fewer than two frames captured, firstAllocType stays empty.
RefCounter::RefCounter() {
  const std::vector<Shared::StackFrame> frames = Shared::CaptureStackTrace(0);
  // Frame 0 is this constructor; the one above it made the counter.
  if (frames.size() > 1) firstAllocType = frames[1].Class;
  mFirstAllocStack = Shared::StackTraceText(frames);
  std::lock_guard<std::mutex> guard(mLocker());
  mPoints.push_back("Construct []\n" + mFirstAllocStack);
}

RefCounter::~RefCounter() {
  std::lock_guard<std::mutex> guard(mLocker());
  if (mRefCount == 0) return;
  // ToString takes no lock, so it can be called here while the lock is held.
  Shared::Log::e("Ref count in DESTRUCTOR [{0}: '{1}']  = {2}", firstAllocType, ToString(), mRefCount);
  DumpLogsLocked(20);
}

// The caller must hold the lock. The head ends in a line break, so the stack starts on its own
// line.
void RefCounter::AddPoint(std::string head) { mPoints.push_back(std::move(head) + CurrentStack()); }

// A result of 1 means the count had already dropped to 0, so anything below 2 is reported.
void RefCounter::IncRefCount(int32_t afterIncRefCount) {
  std::lock_guard<std::mutex> guard(mLocker());
  Diagnostics::Assert(afterIncRefCount > 1, "AddRef() in " + firstAllocType + " after last release");
  AddPoint("AddRef [" + std::to_string(afterIncRefCount) + "]\n");
  if (afterIncRefCount <= 1) DumpLogsLocked(20);
  mRefCount = afterIncRefCount;
}

void RefCounter::DecRefCount(int32_t afterDecRefCount) {
  std::lock_guard<std::mutex> guard(mLocker());
  // Recorded before the check, so a short history dumped below includes this release.
  AddPoint("Release [" + std::to_string(afterDecRefCount) + "]\n");
  Diagnostics::Assert(afterDecRefCount >= 0, "Ref count [" + firstAllocType + "] undeflow\n" + mFirstAllocStack);
  if (afterDecRefCount < 0) DumpLogsLocked(20);
  mRefCount = afterDecRefCount;
}

void RefCounter::Revive() {
  std::lock_guard<std::mutex> guard(mLocker());
  mRefCount = 1;
  AddPoint("AddRef* [" + std::to_string(mRefCount + 1) + "]\n");
}

// Starts from the oldest entry, so a long history shows its beginning, not its latest changes. A
// negative maxCount prints nothing.
void RefCounter::DumpLogsLocked(int32_t maxCount) const {
  const size_t n = maxCount < 0 ? 0 : std::min(mPoints.size(), size_t(maxCount));
  for (size_t i = 0; i < n; ++i) Shared::Log::w("{0}", mPoints[i]);
}

void RefCounter::DumpLogs(int32_t maxCount) const {
  std::lock_guard<std::mutex> guard(mLocker());
  DumpLogsLocked(maxCount);
}

std::string RefCounter::DumpStrLogs(int32_t maxCount) const {
  std::lock_guard<std::mutex> guard(mLocker());
  const size_t n = maxCount < 0 ? 0 : std::min(mPoints.size(), size_t(maxCount));
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    text.push_back('\n');
    text.append(mPoints[i]);
  }
  return text;
}

int32_t RefCounter::RefCount() const {
  std::lock_guard<std::mutex> guard(mLocker());
  return mRefCount;
}

std::string RefCounter::ToString() const { return Shared::TypeFullName<RefCounter>(); }

}  // namespace DBG
