#pragma once

// What lets a relay battle's protocol and its whole transport chain run from
// one tick call, without threads of their own: a hand-over queue, a runner
// of periodic logics that is itself one periodic logic, the pair of the
// protocol and that runner as one logic, and the transport chain built over
// such a runner.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogic.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "net/transport/Abstractions.h"

namespace Shared::Battle::Peer {

// Values added from any thread and taken in groups by one reader. Once
// stopped it takes nothing more; what was added before the stop is still
// extracted.
template <class T>
class BlockingGroupQueue {
 public:
  // False when stopped. The flag is looked at again under the lock, so that
  // nothing joins after a Stop that an Extract has followed.
  bool TryAdd(T value) {
    if (mIsStopped.load(std::memory_order_seq_cst)) return false;
    std::lock_guard<std::mutex> guard(mLock);
    if (mIsStopped.load(std::memory_order_seq_cst)) return false;
    mNew.push_back(std::move(value));
    return true;
  }
  void Stop() { mIsStopped.store(true, std::memory_order_seq_cst); }
  bool IsStopped() const { return mIsStopped.load(std::memory_order_seq_cst); }
  // Appends what was added since the last call, in the order added. One
  // reader at a time.
  void Extract(std::vector<T>& destination) {
    {
      std::lock_guard<std::mutex> guard(mLock);
      mNew.swap(mTmp);
    }
    for (T& value : mTmp) destination.push_back(std::move(value));
    mTmp.clear();
  }

 private:
  std::mutex mLock;
  std::vector<T> mNew;
  std::vector<T> mTmp;
  std::atomic<bool> mIsStopped{false};
};

// A runner whose logics tick inside its own tick, each on a manual driver
// with its own period on `clock`. Run may be called from any thread; a new
// logic joins at the next tick. A logic whose tick throws is reported by its
// driver and ends alone; the others go on. Its stop gives every logic still
// running (or still waiting to join) its LogicStopped.
class PeriodicMultiLogicManualDriver final : public IPeriodicLogicRunner, public IPeriodicLogic {
 public:
  // Null logger: the front's. The clock is not owned.
  explicit PeriodicMultiLogicManualDriver(ILevelLogger* logger = nullptr,
                                          const IDateTimeProvider& clock = HighResDateTimeProvider::Instance());
  // Stops nothing: the logics may be gone by now (their owners stop them
  // through this driver's stop first).
  ~PeriodicMultiLogicManualDriver() override = default;
  PeriodicMultiLogicManualDriver(const PeriodicMultiLogicManualDriver&) = delete;
  PeriodicMultiLogicManualDriver& operator=(const PeriodicMultiLogicManualDriver&) = delete;

  // Null when stopped, or when the logic refused to start.
  std::shared_ptr<ILogicDriverCtl> Run(IPeriodicLogic* logicToRun, DeltaTime period) override;

  bool LogicStarted(ILogicDriverCtl* driver) override;
  void LogicTick() override;
  // Once; later calls do nothing.
  void LogicStopped() override;

  // Drivers in the list, as of the last tick.
  int32_t Count() const { return mCount.load(std::memory_order_acquire); }
  bool IsStopped() const { return mAddQueue.IsStopped(); }

 private:
  using Driver = std::shared_ptr<PeriodicLogicManualDriver>;

  BlockingGroupQueue<Driver> mAddQueue;
  std::vector<Driver> mDrivers;
  std::atomic<int32_t> mCount{0};
  std::atomic<bool> mStopped{false};
  ILevelLogger* mLogger;
  const IDateTimeProvider* mClock;
};

// The protocol and the runner of its transport chain as one periodic logic:
// what the transports received is handled before the protocol's tick, and
// what the tick sends is flushed in the same call. Neither logic is owned.
class NestRunLogic final : public IPeriodicLogic {
 public:
  NestRunLogic(IPeriodicLogic* logic, IPeriodicLogic* transportLogic) : mLogic(logic), mTransportLogic(transportLogic) {}

  // The transport side first; when it declines, so does this. A protocol
  // that declines or throws leaves the transport side stopped again.
  bool LogicStarted(ILogicDriverCtl* driver) override;
  void LogicTick() override;
  // The protocol first, then the transport side; each only when started.
  void LogicStopped() override;

  IPeriodicLogic* Logic() const { return mLogic; }
  IPeriodicLogic* TransportSide() const { return mTransportLogic; }

 private:
  IPeriodicLogic* mLogic;
  IPeriodicLogic* mTransportLogic;
  bool mLogicStarted = false;
  bool mTransportStarted = false;
};

using RelayClientTransport = ::Transport::Abstractions::IAckRawClient;

// The relay connection's transport chain for an address, every periodic
// logic of the chain on one manual multi-logic driver.
class TransportLogic {
 public:
  // Raises Shared::InvalidOperationException "Failed to construct transport
  // for '{address}'" when the address builds no acknowledged raw client.
  explicit TransportLogic(const std::string& address);
  // A chain built elsewhere over `logic` (a host's own transport, a test's).
  TransportLogic(std::unique_ptr<PeriodicMultiLogicManualDriver> logic,
                 std::unique_ptr<RelayClientTransport> transport)
      : Logic(std::move(logic)), Transport(std::move(transport)) {}
  TransportLogic(TransportLogic&&) = default;
  TransportLogic& operator=(TransportLogic&&) = default;

  // Declared first: the transport's logics run on it.
  std::unique_ptr<PeriodicMultiLogicManualDriver> Logic;
  std::unique_ptr<RelayClientTransport> Transport;
};

}  // namespace Shared::Battle::Peer
