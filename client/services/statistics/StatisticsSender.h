#pragma once

// Turns the fan-out's game events and the client's telemetry records into
// the gate's JSON records. Time, identity and device are stamped on the
// calling thread; the JSON text, and for telemetry the binary form, its
// gzip and its base64, are made on thread-pool work items, which hand the
// text to StatisticsGate::Event.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/services/statistics/StatisticsEvents.h"

namespace Serializer {
class IDataStruct;
}
namespace Telemetry {
class TelemetryKey;
class TelemetryData;
}  // namespace Telemetry
namespace Platform::Threading {
class ThreadPool;
}

namespace Services::Statistics {

class StatisticsSender {
 public:
  static constexpr StatisticExtraDataFlags AllFlags = StatisticExtraDataFlags(99);
  // The current player id (the player data's).
  using PlayerIdSource = std::function<int64_t()>;

  // Reads the device model and the runtime platform's name once.
  explicit StatisticsSender(PlayerIdSource playerInfoProvider);

  // Fills the event and queues the work item that gives its JSON text to
  // the gate.
  void Send(ClientContainerEvent event, StatisticExtraDataFlags flags);
  // The key's text and the record's compressed bytes in base64, on a work
  // item; a failure there is logged as "Error SendKafkaEvent {0}" and the
  // record dropped. The caller must not change the record afterwards.
  void SendKafkaEvent(std::string topic, std::shared_ptr<const Telemetry::TelemetryKey> key,
                      std::shared_ptr<Telemetry::TelemetryData> data);
  // The topic is the configuration's "telemetryPrefix" and the record's
  // group name.
  void SendTelemetry(std::shared_ptr<const Telemetry::TelemetryKey> key, std::shared_ptr<Telemetry::TelemetryData> data);

  // The gzip (RFC 1952, default level) of the record's binary form;
  // raises what writing raises.
  static std::vector<uint8_t> Serialize(Serializer::IDataStruct& record);
  // The KafkaEvent text of a record, as the work item makes it.
  static std::string KafkaJson(const std::string& topic, const Telemetry::TelemetryKey& key,
                               Telemetry::TelemetryData& data);

  const std::string& DeviceName() const { return mDeviceName; }
  const std::string& DeviceType() const { return mDeviceType; }

  // The pool the work items go to; null: the process's pool, whose threads
  // are never joined. A client run installs one of its own and joins it
  // before it lets go of the gate, so that no record is still being written
  // while the process exits. On return no item goes to the previous pool.
  static void SetThreadPool(Platform::Threading::ThreadPool* pool);

 private:
  static void Queue(std::function<void()> work);

  PlayerIdSource mPlayerInfoProvider;
  std::string mDeviceName;
  std::string mDeviceType;
};

// The name of the engine's runtime platform value ("Android", "LinuxPlayer"...).
std::string RuntimePlatformName();

}  // namespace Services::Statistics
