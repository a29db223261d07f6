/*
 * Measures round-trip time by letting time stamps ride on ordinary traffic instead of sending
 * messages of its own. The client logic stamps outgoing buffers, the server logic keeps one stamp
 * at a time and returns it on its next outgoing buffer, and the client turns the returned stamp
 * into a ping in a short history. Both ends have to carry the layer, since each side parses the
 * header from the front of what the other sent. The producers put these logics around a nested
 * transport built from the parameters.
 */
#include "net/transport/layers/MonitoringLayer.h"

#include "net/transport/AckUtils.h"
#include "net/transport/TransportFactory.h"

namespace Transport::Transports::Monitoring {

using Shared::Buffer::BufferElement;
using Shared::DateTime;

// ---------------------------------------------------------------- client

AckRawMonitoringClientLogic::AckRawMonitoringClientLogic(const Shared::IDateTimeProvider& clock)
    : mClock(&clock),
      mTrafficCollector(clock, std::string(MonitoringInfo::TransportName)),
      mPings(16, false),
      mSelfProvider(this),
      mTrafficProvider(&mTrafficCollector),
      mControlProvider(&mSelfProvider, &mTrafficProvider) {}

// ProcessAckData on the server checks for the same constant, so a changed prefix has to reach both
// ends together.
ByteArray AckRawMonitoringClientLogic::UpdateAckData(const ByteArray& originalAck) {
  return AckUtils::AppendPrefix(originalAck, MonitoringInfo::AckPrefix);
}

bool AckRawMonitoringClientLogic::ProcessSentData(IMemoryBuffer& sentData) {
  // Read once, so that stamp and flag agree even if SetCollectPing runs in between. The stamp goes
  // in before the flag because the receiver pops the flag first.
  const bool collect = CollectPing();
  if (collect) sentData.PushInt64(mClock->Now().ToBinary(), true);
  sentData.PushByte(collect ? 1 : 0, true);
  mTrafficCollector.IncOutTraffic(sentData.Size(), 1);
  return true;
}

bool AckRawMonitoringClientLogic::ProcessReceivedData(IMemoryBuffer& receivedData) {
  // Counted before the header comes off, just as ProcessSentData counts after it went on, so both
  // directions include the header bytes.
  mTrafficCollector.IncInTraffic(receivedData.Size(), 1);
  BufferElement flagElement = receivedData.PopFirst();
  uint8_t flag = 0;
  if (!flagElement.AsByte(flag)) return false;
  if (flag == 0) return true;
  if (flag != 1) return false;
  BufferElement stampElement = receivedData.PopFirst();
  int64_t stamp = 0;
  if (!stampElement.AsInt64(stamp)) return false;
  // The server has already moved the stamp by its holding time. Sent at 1000 ms and held for 40
  // ms, it comes back as 1040, and arrival at 1065 gives a ping of 25.
  const Shared::SystemTimeSpan elapsed = mClock->Now() - DateTime::FromBinary(stamp);
  const double ping = static_cast<double>(elapsed.Ticks() / Shared::SystemTimeSpan::TicksPerMillisecond);
  // Only the sample is dropped here; the payload behind the header is still good, hence true.
  if (ping <= 0) return true;
  std::lock_guard<std::mutex> lock(mPingsLock);
  // Asked again under the lock: SetCollectPing(false) clears the history under it, and a late
  // answer must not refill it.
  if (CollectPing()) {
    mPings.Put(ping);
    // The eleventh value pushes out the oldest, so the history covers the last 10 pings.
    if (mPings.Count() > MonitoringInfo::MaxPings) {
      double oldest = 0;
      mPings.TryPop(oldest);
    }
  }
  return true;
}

void AckRawMonitoringClientLogic::SetCollectPing(bool value) {
  std::lock_guard<std::mutex> lock(mPingsLock);
  mCollectPing.store(value, std::memory_order_release);
  if (!value) mPings.Clear();
}

bool AckRawMonitoringClientLogic::GetPing(int32_t& minPing, int32_t& maxPing, int32_t& avgPing) {
  std::lock_guard<std::mutex> lock(mPingsLock);
  double minimum = 1000000;
  double maximum = 0;
  double sum = 0;
  const int32_t count = mPings.Count();
  // Pings of 20, 30 and 41 give 20, 41 and 91 / 3, cut to 30.
  for (int32_t i = 0; i < count; ++i) {
    const double value = mPings[i];
    if (value < minimum) minimum = value;
    if (value > maximum) maximum = value;
    sum += value;
  }
  minPing = static_cast<int32_t>(minimum);
  maxPing = static_cast<int32_t>(maximum);
  avgPing = count > 0 ? static_cast<int32_t>(sum / count) : 0;
  return count > 0;
}

// ---------------------------------------------------------------- server

ByteArraySegment AckRawMonitoringServerLogic::ProcessAckData(const ByteArraySegment& data) {
  return AckUtils::CheckPrefix(data, MonitoringInfo::AckPrefix);
}

bool AckRawMonitoringServerLogic::ProcessReceivedData(IMemoryBuffer& receivedData) {
  BufferElement flagElement = receivedData.PopFirst();
  uint8_t flag = 0;
  if (!flagElement.AsByte(flag)) return false;
  if (flag == 0) return true;
  if (flag != 1) return false;
  BufferElement stampElement = receivedData.PopFirst();
  int64_t stamp = 0;
  if (!stampElement.AsInt64(stamp)) return false;
  // Only when no ping waits already.
  int32_t empty = 0;
  // A stamp arriving while the slot is in state 1 or 2 is dropped and its buffer still accepted.
  // State 2 is stored last, so TryTake never sees half-written fields.
  if (mTickState.compare_exchange_strong(empty, 1, std::memory_order_acq_rel)) {
    mTick.mClientTime = stamp;
    mTick.mConstructTime = mClock->Now().Ticks();
    mTickState.store(2, std::memory_order_release);
  }
  return true;
}

// Goes from 2 to 1 while copying, which keeps ProcessReceivedData from overwriting the slot, then
// back to 0 to admit the next ping.
bool AckRawMonitoringServerLogic::TryTake(PingInfo& info) {
  int32_t waiting = 2;
  if (!mTickState.compare_exchange_strong(waiting, 1, std::memory_order_acq_rel)) return false;
  info = mTick;
  mTickState.store(0, std::memory_order_release);
  return true;
}

bool AckRawMonitoringServerLogic::ProcessSentData(IMemoryBuffer& sentData) {
  PingInfo info;
  const bool answering = TryTake(info);
  // Only a difference of the server's own clock is added, so the two machines' clocks need not
  // agree: arrival at 5000 and sending at 5040 turn a client stamp of 1000 into 1040.
  if (answering) {
    // The client's stamp moved forward by the time it waited here.
    const int64_t held = mClock->Now().Ticks() - info.mConstructTime;
    const DateTime client = DateTime::FromBinary(info.mClientTime);
    const DateTime moved = client.Add(Shared::SystemTimeSpan::FromTicks(held));
    sentData.PushInt64(moved.ToBinary(), true);
  }
  sentData.PushByte(answering ? 1 : 0, true);
  return true;
}

// ---------------------------------------------------------------- producers

std::unique_ptr<Abstractions::ITransport> AckRawMonitoringClientProducer::Produce(
    std::string_view params, Abstractions::ITransportFactory& factory, IPeriodicLogicRunner* logicRunner) {
  (void)logicRunner;
  auto inner = ConstructNested<Abstractions::IAckRawClient>(factory, params, nullptr);
  // Without a nested transport there is nothing to wrap, so the caller gets null.
  if (!inner) return nullptr;
  return std::make_unique<ProtocolWrapper::AckRaw::AckRawWrapperClient>(
      std::string(MonitoringInfo::TransportName), std::move(inner), std::make_unique<AckRawMonitoringClientLogic>());
}

std::unique_ptr<Abstractions::ITransport> AckRawMonitoringServerProducer::Produce(
    std::string_view params, Abstractions::ITransportFactory& factory, IPeriodicLogicRunner* logicRunner) {
  (void)logicRunner;
  auto inner = ConstructNested<Abstractions::IAckRawServer>(factory, params, nullptr);
  if (!inner) return nullptr;
  using ProtocolWrapper::AckRaw::LogicAcknowledgerWrapper;
  return std::make_unique<ProtocolWrapper::AckRaw::AckRawWrapperServer>(
      std::string(MonitoringInfo::TransportName), std::move(inner), [] {
        // The wrapper gets a factory rather than one logic, because the ping slot is state of a
        // single logic object.
        return std::make_unique<LogicAcknowledgerWrapper>([] { return std::make_unique<AckRawMonitoringServerLogic>(); });
      });
}

}  // namespace Transport::Transports::Monitoring
