#include "client/battle/peer/P2PProtocolRunners.h"

#include "core/Exceptions.h"
#include "net/transport/TransportFactory.h"

namespace Shared::Battle::Peer {

// ---------------------------------------------------------------- PeriodicMultiLogicManualDriver

PeriodicMultiLogicManualDriver::PeriodicMultiLogicManualDriver(ILevelLogger* logger, const IDateTimeProvider& clock)
    : mLogger(LogicDetail::OrFront(logger)), mClock(&clock) {}

std::shared_ptr<ILogicDriverCtl> PeriodicMultiLogicManualDriver::Run(IPeriodicLogic* logicToRun, DeltaTime period) {
  if (logicToRun == nullptr || mAddQueue.IsStopped()) return nullptr;
  auto driver = std::make_shared<PeriodicLogicManualDriver>(period);
  if (!driver->Start(logicToRun, mLogger)) return nullptr;
  if (!mAddQueue.TryAdd(driver)) {
    // Stopped meanwhile: the logic still gets its LogicStopped.
    driver->StopAndTick();
    return nullptr;
  }
  return driver;
}

bool PeriodicMultiLogicManualDriver::LogicStarted(ILogicDriverCtl*) { return true; }

void PeriodicMultiLogicManualDriver::LogicTick() {
  mAddQueue.Extract(mDrivers);
  size_t count = mDrivers.size();
  // No logic to tick (a chain whose logics all ended): no clock to read.
  if (count == 0) return;
  const DateTime now = mClock->Now();
  // From the last to the first, so that the live driver moved into an ended
  // one's place has been ticked already.
  for (size_t i = count; i-- > 0;) {
    PeriodicLogicManualDriver& driver = *mDrivers[i];
    try {
      driver.Tick(now);
    } catch (...) {
      // Reported and stopped by the driver itself; the other logics go on.
    }
    if (!driver.IsStarted()) {
      --count;
      if (i != count) mDrivers[i] = std::move(mDrivers[count]);
      mDrivers[count].reset();
    }
  }
  mDrivers.resize(count);
  mCount.store(int32_t(count), std::memory_order_release);
}

void PeriodicMultiLogicManualDriver::LogicStopped() {
  if (mStopped.exchange(true, std::memory_order_acq_rel)) return;
  mAddQueue.Stop();
  mAddQueue.Extract(mDrivers);
  for (size_t i = mDrivers.size(); i-- > 0;) {
    try {
      mDrivers[i]->StopAndTick();
    } catch (...) {
      // A last tick that throws is reported by its driver.
    }
  }
  mDrivers.clear();
  mCount.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------- NestRunLogic

bool NestRunLogic::LogicStarted(ILogicDriverCtl* driver) {
  if (!mTransportLogic->LogicStarted(driver)) {
    // A refused start gets its LogicStopped, as from any driver.
    mTransportLogic->LogicStopped();
    return false;
  }
  mTransportStarted = true;
  bool started = false;
  try {
    started = mLogic->LogicStarted(driver);
  } catch (...) {
    mTransportStarted = false;
    mTransportLogic->LogicStopped();
    throw;
  }
  // A declining protocol is stopped with the transport side by the driver's
  // LogicStopped that follows.
  mLogicStarted = true;
  return started;
}

void NestRunLogic::LogicTick() {
  mTransportLogic->LogicTick();
  mLogic->LogicTick();
  mTransportLogic->LogicTick();
}

void NestRunLogic::LogicStopped() {
  if (mLogicStarted) {
    mLogicStarted = false;
    mLogic->LogicStopped();
  }
  if (mTransportStarted) {
    mTransportStarted = false;
    mTransportLogic->LogicStopped();
  }
}

// ---------------------------------------------------------------- TransportLogic

TransportLogic::TransportLogic(const std::string& address)
    : Logic(std::make_unique<PeriodicMultiLogicManualDriver>()),
      Transport(::Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, Logic.get())) {
  if (!Transport) throw InvalidOperationException("Failed to construct transport for '" + address + "'");
}

}  // namespace Shared::Battle::Peer
