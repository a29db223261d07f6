#pragma once

// Sends every message as RFC 3164 syslog datagrams over UDP: facility 16
// (local use 0), the severity from the message's severity name, the machine
// name and the application name "reze". A text of several lines goes out
// line by line, each datagram's text then starting with "(", the severity's
// first letter, a running counter and ") "; pieces longer than 512
// characters are cut into chunks of at most 512.
//
// The first failed send disables the consumer at once and logs the failure;
// the consumer then leaves the global logging context from a pool thread,
// after the delivery that failed, rather than changing the context's list
// inside that delivery.
//
// Made with new and one reference; the last Release disposes of the sender
// and frees the consumer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "log/json/TextWriter.h"
#include "platform/threading/ThreadPool.h"

namespace Platform::Net {
class SyslogUdpSender;
class Rfc3164Serializer;
}  // namespace Platform::Net

namespace LogConsumers {

class SyslogConsumer final : public Shared::Log::ILogConsumer {
 public:
  static constexpr int32_t MAX_TEXT_LENGTH = 512;
  static constexpr int32_t Facility = 16;
  static constexpr std::string_view separators = "\r\n";

  // `ip` an IPv4 address (or a host name, looked up here). A sender that
  // cannot be made leaves the consumer disabled, the failure logged.
  // `clock` (UTC) stamps the datagrams in local time; the pool runs the
  // removal after a failed send. Both outlive the consumer.
  SyslogConsumer(const std::string& ip, int32_t port,
                 const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance(),
                 Platform::Threading::ThreadPool& pool = Platform::Threading::ThreadPool::Default());
  SyslogConsumer(const SyslogConsumer&) = delete;
  SyslogConsumer& operator=(const SyslogConsumer&) = delete;

  // True when the consumer has no sender (disabled).
  bool IsOptional() const { return !mEnabled.load(std::memory_order_acquire); }
  const std::string& MachineName() const { return machineName; }
  // References held now (inspection).
  int32_t RefCount() const { return mRefCount.load(std::memory_order_acquire); }

  void Message(const Shared::Log::MessageData& logMessage) override;
  void AddRef() override;
  void Release() override;

  // The syslog severity of a message severity name: DEBUG and INFO 6,
  // ERROR 3, WARN 4, anything else 3.
  static int32_t SeverityOf(std::string_view severityName);

 private:
  ~SyslogConsumer() override;
  void Disable();

  std::unique_ptr<Platform::Net::SyslogUdpSender> sender;
  std::unique_ptr<Platform::Net::Rfc3164Serializer> serializer;
  std::string machineName;
  std::string appName = "reze";
  std::mutex mBufferLock;
  JsonFactory::StringWriter mBuffer;
  std::atomic<int32_t> mRefCount{1};

  // Set while a sender exists; cleared at once by the first failure.
  std::atomic<bool> mEnabled{false};
  // Guards sender and serializer while a datagram is sent.
  std::mutex mSendLock;
  const Shared::IDateTimeProvider* mClock;
  Platform::Threading::ThreadPool* mPool;
};

}  // namespace LogConsumers
