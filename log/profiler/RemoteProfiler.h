#pragma once

// The remote profiler: live timing series of a running client, watched from
// another machine. Code asks the Manager for a named Monitor and posts
// events (a name and an integer value at a time). While the profiler is
// enabled the Manager listens on a TCP port; its service pass, at most every
// half second, accepts viewers, gathers what every monitor collected, and
// sends each non-empty series as one length-framed ProtocolMessage. While it
// is disabled, monitors are inert and posting costs one test.
//
// The listener binds to the loopback address unless the host's settings
// name another, and only the peers the settings allow (loopback by default)
// stay connected; a refused peer is logged and closed. Viewers send
// nothing; what they would send is never read.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

namespace RemoteProfiler {

enum class EventType : uint8_t { AnyValue = 0, TimeSpan = 1 };

// One sample: the sum and the number of the values merged into it, at the
// time of the first.
class EventData {
 public:
  EventData(Shared::DateTime time, int32_t value) : mValue(value), mCount(1), Time(time) {}
  EventData(Shared::DateTime time, int32_t value, int32_t count) : mValue(value), mCount(count), Time(time) {}

  // The mean, truncated toward zero.
  int32_t Value() const { return mCount > 0 ? mValue / mCount : mValue; }
  EventData Merge(int32_t value) const;

  int32_t mValue;
  int32_t mCount;
  Shared::DateTime Time;
};

// The samples of one event. Copies share the list.
class EventHistory {
 public:
  static constexpr int64_t MergeWindowTicks = 10 * Shared::SystemTimeSpan::TicksPerMillisecond;

  EventHistory(std::string name, ::RemoteProfiler::EventType type)
      : Name(std::move(name)), Type(type), History(std::make_shared<std::vector<EventData>>()) {}

  // A value less than 10 ms after the last sample (or before it) merges into
  // it; any other starts a new sample.
  void AddData(Shared::DateTime time, int32_t value);

  std::string Name;
  ::RemoteProfiler::EventType Type;
  std::shared_ptr<std::vector<EventData>> History;
};

// A monitor's collected histories, in the order their events were first
// posted.
using EventTable = std::vector<EventHistory>;

class Monitor {
 public:
  explicit Monitor(bool isActive);
  virtual ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  bool IsActive() const { return mIsActive; }

  // Values are truncated toward zero to 32 bits; every operation does
  // nothing on an inactive monitor.
  void SingleEvent(std::string_view name, double value);
  void Event(std::string_view name, double value);
  void Event(std::string_view name, Shared::DateTime time, double value);
  // The whole milliseconds since the last call for this name (0 the first
  // time), as a TimeSpan event.
  void PeriodicEvent(std::string_view name);
  // The first call on an active monitor hands it to Manager::Free.
  virtual void Dispose();

 protected:
  // Empties the table handed out last time, swaps the tables and returns the
  // one that was being filled; nothing for an inactive monitor.
  std::shared_ptr<EventTable> ShowEvents();

 private:
  struct Timer {
    std::string Name;
    bool Running = false;
    Shared::DateTime StartedAt;
  };
  void Event(std::string_view name, ::RemoteProfiler::EventType type, Shared::DateTime time, double value);

  std::mutex mLock;
  std::unique_ptr<std::vector<Timer>> mTimers;
  std::shared_ptr<EventTable> mEvents;
  std::shared_ptr<EventTable> mEventsPrev;
  bool mIsDisposed = false;
  const bool mIsActive;
};

// One series as it travels: the body of one frame.
class ProtocolMessage {
 public:
  ProtocolMessage(std::string monitorName, ::RemoteProfiler::EventType eventType, std::string eventName,
                  std::vector<int32_t> values, std::vector<double> times);
  // Reads one message body (the inverse of Serialize); throws
  // Shared::InvalidDataException for bytes that are not exactly one body.
  explicit ProtocolMessage(std::span<const uint8_t> body);

  // Appends the body: names as 7-bit-length-prefixed ASCII ("?" for every
  // other character), the type byte, the count, the values and the times,
  // little-endian.
  void Serialize(std::vector<uint8_t>& body) const;
  // The body's length without writing it.
  size_t BodySize() const;
  // Monitor name, ".", event name.
  std::string ToString() const;

  std::string MonitorName;
  ::RemoteProfiler::EventType EventType;
  std::string EventName;
  std::vector<int32_t> Values;
  std::vector<double> Times;
};

class Manager {
 public:
  // Where the profiler listens and whom it serves.
  struct Settings {
    // A local IPv4 address; "0.0.0.0" listens on every interface.
    std::string Address = "127.0.0.1";
    int32_t Port = 0;
    // Peer addresses that may view; "*" admits every peer.
    std::vector<std::string> AllowedPeers = {"127.0.0.1"};
  };

  class MonitorImpl final : public Monitor {
   public:
    MonitorImpl(std::string name, bool isActive) : Monitor(isActive), Name(std::move(name)) {}
    std::shared_ptr<EventTable> CollectData() { return ShowEvents(); }
    void ClearData() { ShowEvents(); }

    const std::string Name;
  };

  static constexpr int32_t Backlog = 3;
  static constexpr int64_t ServicePeriodTicks = 5 * Shared::SystemTimeSpan::TicksPerSecond / 10;
  // The largest body the 3-byte length can frame is one less.
  static constexpr size_t MaxBodySize = size_t(1) << 24;
  // A viewer that takes no bytes for this long is dropped.
  static constexpr int32_t ViewerSendTimeoutMs = 2000;

  static bool IsEnabled() { return mIsActive.load(std::memory_order_acquire); }
  // Listens on the loopback address at `port` for loopback viewers.
  static bool Enable(int32_t port);
  static bool Enable(const Settings& settings);
  static void Terminate();

  static std::shared_ptr<Monitor> NewMonitor(std::string_view monitorName);
  static std::shared_ptr<Monitor> VoidMonitor();
  static void Free(Monitor* monitor);
  static void Service();

  // Appends one frame (3-byte big-endian length, then the body); false,
  // nothing appended, for a body of 2^24 bytes or more.
  static bool Serialize(const ProtocolMessage& message, std::vector<uint8_t>& stream);

  // The host's choice of clock for sample times and the service period
  // (null: the precise UTC clock). Setting it restarts the time origin.
  static void SetClock(const Shared::IDateTimeProvider* clock);
  static Shared::DateTime Now();
  static Shared::DateTime ServiceStartTime();
  // The listening port (0 when not listening), the connected viewers, the
  // registered monitors and those waiting to leave.
  static int32_t ListeningPort();
  static int32_t ViewerCount();
  static int32_t MonitorCount();
  static int32_t PendingRemovalCount();
  // Back to the state at start-up: disabled, not listening, no viewers, no
  // monitors, the precise clock.
  static void Reset();

 private:
  static std::atomic<bool> mIsActive;
};

}  // namespace RemoteProfiler
