#pragma once

// The difference between the meta server's clock and the device's: the
// meta game's timers (upgrades, events, offers, missions) count down
// against the server's present moment, which is the device's UTC time plus
// this offset. Zero while unknown; asked once per connection and again on
// every resume.

#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

class MetaYalProtocol;

namespace Client {

class ServerTimeWatcher {
 public:
  // The device clock (the UTC clock unless a test gives another).
  explicit ServerTimeWatcher(const Shared::IDateTimeProvider& deviceClock = Shared::UtcNowDateTimeProvider::Instance());
  ServerTimeWatcher(const ServerTimeWatcher&) = delete;
  ServerTimeWatcher& operator=(const ServerTimeWatcher&) = delete;

  // Resets the offset and asks the server.
  void Activate(MetaYalProtocol& protocol);
  // Forgets the protocol; the offset goes back to zero.
  void Deactivate();
  // Asks the server's time while active; a failure keeps the offset.
  void SyncServerTime();

  bool IsActivated() const { return _isActivated; }
  Shared::SystemTimeSpan Offset() const { return _serverTimeSpan; }
  // The device's UTC time plus the offset.
  Shared::DateTime ServerNow() const;
  // From the server's present moment, cut to whole seconds, to the moment
  // `seconds` (Unix seconds); negative once it has passed.
  Shared::SystemTimeSpan GetRemainingTime(int64_t seconds) const;

 private:
  void UpdateServerTime(int64_t serverMilliseconds);

  MetaYalProtocol* _protocol = nullptr;
  Shared::SystemTimeSpan _serverTimeSpan = Shared::SystemTimeSpan::Zero();
  bool _isActivated = false;
  const Shared::IDateTimeProvider* mDeviceClock;
};

}  // namespace Client
