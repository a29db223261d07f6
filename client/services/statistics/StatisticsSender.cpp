/*
 * Stamps events on the caller's thread and leaves the text work to thread-pool items that end in
 * StatisticsGate::Event. Send covers client events; SendTelemetry builds a topic and goes on
 * through SendKafkaEvent, and both paths meet in Queue. The pool pointer is shared by all senders
 * and guarded by one mutex. Work items own what they capture and never touch the sender, so it may
 * be destroyed while they wait.
 */
#include "client/services/statistics/StatisticsSender.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

#include "client/services/statistics/StatisticsGate.h"
#include "core/text/Base64.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/Application.h"
#include "platform/device/DeviceInfo.h"
#include "platform/threading/ThreadPool.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/IDataStructFactory.h"
#include "serializer/extensions/Guid.h"
#include "serializer/telemetry/TelemetryData.h"
#include "serializer/telemetry/TelemetryKey.h"
#include "serializer/tools/GzipStream.h"

namespace Services::Statistics {

namespace {
// Held while a work item is queued: once SetThreadPool(nullptr) returns,
// nothing more reaches the pool it replaced, which its owner may then join.
std::mutex gPoolLock;
// Null stands for the default pool. Read and written only under gPoolLock.
Platform::Threading::ThreadPool* gPool = nullptr;
}  // namespace

std::string RuntimePlatformName() {
  using Platform::Device::RuntimePlatform;
  switch (Platform::Device::Application::Info().Platform) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::Switch: return "Switch";
  }
  // A platform without a case above is given as its number in text, so the device type is never
  // empty.
  return std::to_string(int32_t(Platform::Device::Application::Info().Platform));
}

StatisticsSender::StatisticsSender(PlayerIdSource playerInfoProvider)
    : mPlayerInfoProvider(std::move(playerInfoProvider)),
      mDeviceName(Platform::Device::Device::Info().DeviceModel),
      mDeviceType(RuntimePlatformName()) {}

void StatisticsSender::SetThreadPool(Platform::Threading::ThreadPool* pool) {
  std::lock_guard<std::mutex> lock(gPoolLock);
  gPool = pool;
}

void StatisticsSender::Queue(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(gPoolLock);
  Platform::Threading::ThreadPool* pool = gPool != nullptr ? gPool : &Platform::Threading::ThreadPool::Default();
  // Still under the lock: if it were released after reading the pointer, the owner could replace
  // and destroy the pool before this call.
  pool->QueueUserWorkItem(std::move(work));
}

void StatisticsSender::Send(ClientContainerEvent event, StatisticExtraDataFlags flags) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  event.eventTimestamp = int32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  // The id becomes part of the JSON text, which is made once, so a batch that is posted again
  // carries the same ids.
  event.uuid = Serializer::Guid::NewGuid().ToString();
  event.deviceName = mDeviceName;
  event.deviceType = mDeviceType;
  // The provider runs on the caller's thread. Without the flag or a provider, playerId stays as
  // the caller filled it.
  if (HasFlag(flags, StatisticExtraDataFlags::PlayerId) && mPlayerInfoProvider) event.playerId = mPlayerInfoProvider();
  Queue([event = std::move(event)] {
    std::string json;
    try {
      json = event.ToJson();
    } catch (const std::exception&) {
      // The event is dropped without a log line, and the exception does not leave the work item.
      return;
    }
    StatisticsGate::Event("ClientContainerEvent", std::move(json));
  });
}

// The key goes in as text, the record as base64 because JSON cannot hold raw gzip bytes.
// Exceptions pass to the caller; the work item in SendKafkaEvent catches them.
std::string StatisticsSender::KafkaJson(const std::string& topic, const Telemetry::TelemetryKey& key,
                                        Telemetry::TelemetryData& data) {
  KafkaEvent kafka;
  kafka.topic = topic;
  kafka.key = key.SerializeToString();
  kafka.dataBase64 = Shared::Text::Base64::Encode(Serialize(data));
  return kafka.ToJson();
}

void StatisticsSender::SendKafkaEvent(std::string topic, std::shared_ptr<const Telemetry::TelemetryKey> key,
                                      std::shared_ptr<Telemetry::TelemetryData> data) {
  // Tested before queueing, since the work item dereferences both pointers.
  if (!key || !data) {
    Shared::Log::e("Error SendKafkaEvent {0}", std::string("no key or no record"));
    return;
  }
  Queue([topic = std::move(topic), key = std::move(key), data = std::move(data)] {
    std::string json;
    try {
      json = KafkaJson(topic, *key, *data);
    } catch (const std::exception& e) {
      Shared::Log::e("Error SendKafkaEvent {0}", std::string(e.what()));
      return;
    }
    StatisticsGate::Event("KafkaEvent", std::move(json));
  });
}

void StatisticsSender::SendTelemetry(std::shared_ptr<const Telemetry::TelemetryKey> key,
                                     std::shared_ptr<Telemetry::TelemetryData> data) {
  // GroupName is called on the record below, so it is tested here; a null key is left to
  // SendKafkaEvent.
  if (!data) {
    Shared::Log::e("Error SendKafkaEvent {0}", std::string("no record"));
    return;
  }
  // The topic first: arguments are initialized in no fixed order, and the
  // record's pointer is moved into its parameter.
  std::string topic = Client::YALGameConfig::Data().telemetryPrefix + data->GroupName();
  SendKafkaEvent(std::move(topic), std::move(key), std::move(data));
}

std::vector<uint8_t> StatisticsSender::Serialize(Serializer::IDataStruct& record) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  // A false result becomes an exception, so callers have one kind of failure to handle.
  if (!record.Serialize(writer)) throw std::runtime_error("the record could not be written");
  std::vector<uint8_t> out;
  {
    // The inner block destroys the gzip writer before out is returned, because its callback holds
    // a reference to out.
    Serializer::Tools::GzipStreamWriter gzip(6, [&out](const uint8_t* data, size_t size) {
      out.insert(out.end(), data, data + size);
    });
    const std::vector<uint8_t> bytes = writer.ToArray();
    gzip.Write(bytes.data(), bytes.size(), false);
    gzip.Finish();
  }
  return out;
}

}  // namespace Services::Statistics
