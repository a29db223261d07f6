#pragma once

// The monitoring layer "monitor": measures the round trip between a client
// and a server that both carry it and counts the client's traffic; the
// client side offers a ping collector and a traffic collector as controls.
//
// Header pushed in front of every buffer: a Byte flag (client: 1 when it
// measures pings; server: 1 when it answers one), and with flag 1 an Int64
// time stamp in the platform's binary date form (server: the client's stamp
// moved forward by the time the server held it).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/collections/CycleQueue.h"
#include "core/time/DateTimeProviders.h"
#include "net/transport/Utils.h"
#include "net/transport/layers/ProtocolWrapper.h"

namespace Transport::Transports::Monitoring {

using ProtocolWrapper::AckRaw::IAckRawWrapperClientLogic;
using ProtocolWrapper::AckRaw::IAckRawWrapperServerLogic;

struct MonitoringInfo {
  static constexpr std::string_view TransportName = "monitor";
  static constexpr std::string_view AckPrefix = "AckRawMonitoring";
  static constexpr int32_t MaxPings = 10;
};

class AckRawMonitoringClientLogic final : public IAckRawWrapperClientLogic, public virtual Abstractions::IPingCollector {
 public:
  // `clock` gives the stamps and the traffic times.
  explicit AckRawMonitoringClientLogic(const Shared::IDateTimeProvider& clock = Shared::HighResDateTimeProvider::Instance());

  Abstractions::IControlProvider* Controls() override { return &mControlProvider; }
  void OnConnected() override {}
  void OnDisconnected() override {}
  ByteArray UpdateAckData(const ByteArray& originalAck) override;
  bool ProcessReceivedData(IMemoryBuffer& receivedData) override;
  bool ProcessSentData(IMemoryBuffer& sentData) override;

  std::string Name() const override { return std::string(MonitoringInfo::TransportName); }
  bool CollectPing() const override { return mCollectPing.load(std::memory_order_acquire); }
  // Off empties the history.
  void SetCollectPing(bool value) override;
  // Whole milliseconds; 1000000, 0, 0 and false without a kept value.
  bool GetPing(int32_t& minPing, int32_t& maxPing, int32_t& avgPing) override;

  Utils::TrafficCollector& Traffic() { return mTrafficCollector; }

 private:
  const Shared::IDateTimeProvider* mClock;
  Utils::TrafficCollector mTrafficCollector;
  std::mutex mPingsLock;
  Shared::CycleQueue<double> mPings;
  std::atomic<bool> mCollectPing{true};
  Utils::SingleControlProvider mSelfProvider;
  Utils::SingleControlProvider mTrafficProvider;
  Utils::CombinedControlProvider mControlProvider;
};

class AckRawMonitoringServerLogic final : public IAckRawWrapperServerLogic {
 public:
  explicit AckRawMonitoringServerLogic(const Shared::IDateTimeProvider& clock = Shared::HighResDateTimeProvider::Instance())
      : mClock(&clock) {}

  ByteArraySegment ProcessAckData(const ByteArraySegment& data) override;
  void OnConnected() override {}
  void OnDisconnected() override {}
  bool ProcessReceivedData(IMemoryBuffer& receivedData) override;
  bool ProcessSentData(IMemoryBuffer& sentData) override;

 private:
  // The client's ping waiting for the next outgoing buffer: one slot handed
  // over without a lock (0 empty, 1 being written or taken, 2 waiting).
  struct PingInfo {
    int64_t mClientTime = 0;
    int64_t mConstructTime = 0;  // ticks of the server's clock at arrival
  };
  bool TryTake(PingInfo& info);

  const Shared::IDateTimeProvider* mClock;
  std::atomic<int32_t> mTickState{0};
  PingInfo mTick;
};

class AckRawMonitoringClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(MonitoringInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

class AckRawMonitoringServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(MonitoringInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Monitoring
