#include "core/logic/PeriodicLogicThreadPoolDriver.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "platform/threading/AutoResetEvent.h"
#include "platform/threading/ThreadPool.h"

namespace Shared {

using Platform::Threading::AutoResetEvent;
using Platform::Threading::RegisteredWait;
using Platform::Threading::ThreadPool;

PeriodicLogicThreadPoolDriver::PeriodicLogicThreadPoolDriver(DeltaTime logicQuantLength, OnTickDelay onTickDelay,
                                                             ThreadPool* pool, const ITickSource& ticks)
    : mOnTickDelay(std::move(onTickDelay)),
      mLogicQuantLength(logicQuantLength),
      mWatch(ticks),
      mLog(&FrontLogger()),
      mPool(pool != nullptr ? pool : &ThreadPool::Default()) {}

PeriodicLogicThreadPoolDriver::~PeriodicLogicThreadPoolDriver() {
  Stop();
  std::unique_lock<std::mutex> lock(mChainLock);
  if (!mChainActive) return;
  // The pending wait (if any) fires at once; the step it starts finishes.
  if (mResetEvent) mResetEvent->Set();
  mChainEnded.wait(lock, [this] { return !mChainActive; });
}

bool PeriodicLogicThreadPoolDriver::Start(IPeriodicLogic* logic, ILevelLogger* logger) {
  if (logic == nullptr || mLogic != nullptr) return false;
  SetLog(logger);
  mLogic = logic;
  mResetEvent = std::make_unique<AutoResetEvent>(false);
  mWatch.Start();
  {
    std::lock_guard<std::mutex> lock(mChainLock);
    mChainActive = true;
  }
  return WorkStep(nullptr);
}

void PeriodicLogicThreadPoolDriver::Stop() {
  int32_t expected = static_cast<int32_t>(State::Started);
  mState.compare_exchange_strong(expected, static_cast<int32_t>(State::BeforeFinish), std::memory_order_acq_rel);
}

bool PeriodicLogicThreadPoolDriver::InvokeLogic() {
  if (CurrentState() != State::Started || !mResetEvent) return false;
  return mResetEvent->Set();
}

void PeriodicLogicThreadPoolDriver::EndChain() {
  std::lock_guard<std::mutex> lock(mChainLock);
  mChainActive = false;
  // Notified under the lock: the destructor may free the driver as soon as
  // it sees the chain ended.
  mChainEnded.notify_all();
}

bool PeriodicLogicThreadPoolDriver::WorkStep(RegisteredWaitHandleWrapper* wrapper) {
  if (wrapper != nullptr) {
    // The wait that started this step has fired; dropping its registration
    // is only bookkeeping.
    if (const uint64_t handle = wrapper->Handle.exchange(0, std::memory_order_acq_rel)) {
      RegisteredWait(mPool, handle).Unregister();
    }
  }
  try {
    mWatch.Restart();
    switch (CurrentState()) {
      case State::BeforeStart:
        if (mLogic->LogicStarted(this)) {
          SetCurrentState(State::Started);
          mLogic->LogicTick();
        } else {
          SetCurrentState(State::Finished);
          mLogic->LogicStopped();
        }
        break;
      case State::Started:
        mLogic->LogicTick();
        break;
      case State::BeforeFinish:
        SetCurrentState(State::Finished);
        mLogic->LogicStopped();
        break;
      case State::Finished:
        break;
    }
    const State state = CurrentState();
    if (state != State::Started && state != State::BeforeFinish) {
      EndChain();
      return false;
    }
    const int64_t left =
        std::clamp<int64_t>(int64_t(mLogicQuantLength.MilliSeconds()) - mWatch.ElapsedMilliseconds(), -INT32_MAX,
                            INT32_MAX);
    const int32_t r = static_cast<int32_t>(left);
    if (r >= 1) {
      // The wrapper gets the handle before the next step can start; from
      // the registration on, this step touches nothing of the driver.
      const RegisteredWait wait = mPool->RegisterWaitForSingleObject(
          *mResetEvent, [this](bool) { WorkStep(&mWaitWrapper); }, r, &mWaitWrapper.Handle);
      if (wait.IsValid()) return true;
      if (!mPool->IsShuttingDown()) throw InvalidOperationException("The thread pool refused a timed wait");
      StopForPoolShutdown();
      return false;
    }
    // Reported before the next step is queued: from then on this step may no
    // longer touch the logic.
    if (r <= -11 && mLogicQuantLength.MilliSeconds() >= 1) {
      if (mOnTickDelay) mOnTickDelay(-r);
      LogicDetail::WarnTickDelay(Log(), *mLogic, -r);
    }
    if (mPool->QueueUserWorkItem([this] { WorkStep(nullptr); })) return true;
    if (!mPool->IsShuttingDown()) throw InvalidOperationException("The thread pool refused a work item");
    StopForPoolShutdown();
    return false;
  } catch (...) {
    LogicDetail::ReportCurrentException(Log());
    if (CurrentState() != State::Finished) {
      SetCurrentState(State::Finished);
      try {
        mLogic->LogicStopped();
      } catch (...) {
        LogicDetail::ReportCurrentException(Log());
      }
    }
    EndChain();
    return false;
  }
}

void PeriodicLogicThreadPoolDriver::StopForPoolShutdown() {
  // The pool is draining for the process's end: the logic gets its last
  // step now, as if stopped, which is no error.
  if (CurrentState() != State::Finished) {
    SetCurrentState(State::Finished);
    mLogic->LogicStopped();
  }
  EndChain();
}

std::shared_ptr<ILogicDriverCtl> PeriodicLogicThreadPoolRunner::Run(IPeriodicLogic* logicToRun, DeltaTime period) {
  auto driver = std::make_shared<PeriodicLogicThreadPoolDriver>(period, PeriodicLogicThreadPoolDriver::OnTickDelay{},
                                                                mPool, *mTicks);
  if (!driver->Start(logicToRun, mLogger)) return nullptr;
  return driver;
}

}  // namespace Shared
