/*
 * Runs one logic on a thread made in the constructor and started by Start. Start calls
 * LogicStarted on the caller's thread, then ThreadLoop ticks until mStarted falls or a tick
 * throws, calls LogicStopped and closes the event. Stop just lowers mStarted, InvokeLogic sets the
 * event to cut a wait short, and the destructor lowers the flag, sets the event and joins.
 */
#include "core/logic/PeriodicLogicThreadedDriver.h"

#include <algorithm>
#include <stdexcept>

#include "platform/threading/AutoResetEvent.h"
#include "platform/threading/Thread.h"

namespace Shared {

using Platform::Threading::AutoResetEvent;
using Platform::Threading::Thread;

std::atomic<int32_t> PeriodicLogicThreadedDriver::mActiveDriversCount{0};

PeriodicLogicThreadedDriver::PeriodicLogicThreadedDriver(DeltaTime period, int32_t maxStackSizeKb,
                                                         OnTickDelay onTickDelay,
                                                         std::optional<std::string> threadName,
                                                         const ITickSource& ticks)
    : mOnTickDelay(std::move(onTickDelay)),
      mLogicQuantLength(period),
      mThreadName(std::move(threadName)),
      mLog(&FrontLogger()),
      mTicks(&ticks) {
  const size_t stack = maxStackSizeKb > 0 ? size_t(maxStackSizeKb) * 1024 : 0;
  mThread = std::make_unique<Thread>([this] { ThreadLoop(); }, stack);
}

PeriodicLogicThreadedDriver::~PeriodicLogicThreadedDriver() {
  mStarted.store(false, std::memory_order_release);
  // Without this wake the join could last for the rest of the period.
  if (AutoResetEvent* event = mResetEvent.load(std::memory_order_acquire)) event->Set();
  mThread.reset();  // joins
}

const std::string& PeriodicLogicThreadedDriver::ThreadName() const { return mThread->Name(); }

void PeriodicLogicThreadedDriver::FailStart() {
  // The exchange hands the event to a single closer, and later readers of the pointer get null.
  if (AutoResetEvent* event = mResetEvent.exchange(nullptr, std::memory_order_acq_rel)) event->Close();
}

bool PeriodicLogicThreadedDriver::Start(IPeriodicLogic* logic, ILevelLogger* logger) {
  // mLogic is never cleared, which is what makes a failed start final.
  if (logic == nullptr || mLogic != nullptr) return false;
  mLogic = logic;
  SetLog(logger);
  mResetEventStorage = std::make_unique<AutoResetEvent>(false);
  mResetEvent.store(mResetEventStorage.get(), std::memory_order_release);

  bool started = false;
  try {
    started = mLogic->LogicStarted(this);
  } catch (...) {
    LogicDetail::ReportCurrentException(Log());
    FailStart();
    return false;
  }
  if (!started) {
    try {
      mLogic->LogicStopped();
    } catch (...) {
      LogicDetail::ReportCurrentException(Log());
    }
    LogicDetail::OrFront(Log())->wtf(std::runtime_error("LogicStarted() failed"));
    FailStart();
    return false;
  }

  try {
    mThread->SetName(mThreadName ? *mThreadName : TypeFullNameOf(typeid(*mLogic)));
    // Raised before the thread starts, because ThreadLoop tests it first and would otherwise leave
    // without a tick.
    mStarted.store(true, std::memory_order_release);
    mThread->Start();
  } catch (...) {
    LogicDetail::ReportCurrentException(Log());
    mStarted.store(false, std::memory_order_release);
    // LogicStarted has already succeeded, so the logic gets its LogicStopped here, on the starting
    // thread.
    try {
      mLogic->LogicStopped();
    } catch (...) {
      LogicDetail::ReportCurrentException(Log());
    }
    FailStart();
    return false;
  }
  return true;
}

bool PeriodicLogicThreadedDriver::InvokeLogic() {
  if (!mStarted.load(std::memory_order_acquire)) return false;
  int32_t expected = 0;
  // Only the request that turns 0 into 1 sets the event; others return true and share its early
  // tick.
  if (!mInvocationIntention.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return true;
  AutoResetEvent* event = mResetEvent.load(std::memory_order_acquire);
  return event != nullptr && event->Set();
}

void PeriodicLogicThreadedDriver::ThreadLoop() {
  const int32_t started = mActiveDriversCount.fetch_add(1, std::memory_order_acq_rel) + 1;
  LogFront::i("PeriodicLogicThreadedDriver working count: {0}", started);

  AutoResetEvent* event = mResetEvent.load(std::memory_order_acquire);
  const int64_t period = mLogicQuantLength.MilliSeconds();
  Stopwatch watch(*mTicks);
  try {
    while (mStarted.load(std::memory_order_acquire)) {
      watch.Restart();
      mLogic->LogicTick();
      watch.Stop();
      // With a period of 100 ms, a 30 ms tick leaves 70 to wait, a 105 ms tick gives -5 and loops
      // on silently, and a 120 ms tick gives -20, reported as a delay of 20. The symmetric clamp
      // keeps -r within int32_t.
      const int64_t left = std::clamp<int64_t>(period - watch.ElapsedMilliseconds(), -INT32_MAX, INT32_MAX);
      const int32_t r = static_cast<int32_t>(left);
      if (r >= 1) {
        // A request made during the tick has left the event set, so this wait then returns at
        // once.
        event->WaitOne(r);
        mInvocationIntention.store(0, std::memory_order_release);
      } else if (r <= -11 && period >= 1) {
        if (mOnTickDelay) mOnTickDelay(-r);
        LogicDetail::WarnTickDelay(Log(), *mLogic, -r);
      }
    }
  } catch (...) {
    LogicDetail::ReportCurrentException(Log());
  }
  // After a throwing tick the flag is still true; lowering it makes IsStarted and InvokeLogic
  // answer false before LogicStopped runs.
  mStarted.store(false, std::memory_order_release);

  try {
    mLogic->LogicStopped();
  } catch (...) {
    LogicDetail::ReportCurrentException(Log());
  }
  if (AutoResetEvent* taken = mResetEvent.exchange(nullptr, std::memory_order_acq_rel)) taken->Close();

  const int32_t left = mActiveDriversCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  LogFront::i("PeriodicLogicThreadedDriver working count: {0}", left);
}

std::shared_ptr<ILogicDriverCtl> PeriodicLogicThreadedRunner::Run(IPeriodicLogic* logicToRun, DeltaTime period) {
  auto driver = std::make_shared<PeriodicLogicThreadedDriver>(period, mMaxStackSizeKb, mOnTickDelay, std::nullopt,
                                                              *mTicks);
  // The caller gets the owning pointer: dropping the last copy stops the logic and joins its
  // thread.
  if (!driver->Start(logicToRun, mLogger)) return nullptr;
  return driver;
}

}  // namespace Shared
