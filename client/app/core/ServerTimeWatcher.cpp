#include "client/app/core/ServerTimeWatcher.h"

#include "client/app/network/MetaYalProtocol.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"

namespace Client {

ServerTimeWatcher::ServerTimeWatcher(const Shared::IDateTimeProvider& deviceClock) : mDeviceClock(&deviceClock) {}

void ServerTimeWatcher::Activate(MetaYalProtocol& protocol) {
  _protocol = &protocol;
  _isActivated = true;
  _serverTimeSpan = Shared::SystemTimeSpan::Zero();
  SyncServerTime();
}

void ServerTimeWatcher::Deactivate() {
  _protocol = nullptr;
  _isActivated = false;
  _serverTimeSpan = Shared::SystemTimeSpan::Zero();
}

void ServerTimeWatcher::SyncServerTime() {
  if (!_isActivated || _protocol == nullptr) return;
  Shared::ArvMeta::ServerTimeRequest request;
  _protocol->GetServerTime.Request(
      request,
      [this, protocol = _protocol](NewProtocol::IRequestSuccess<Shared::Protocol::ObjectValueLong>& success) {
        const Shared::Protocol::ObjectValueLong* answer = success.Response();
        // An answer of a connection given up since then changes nothing.
        if (answer != nullptr && _isActivated && _protocol == protocol) UpdateServerTime(answer->value);
      },
      // The previous offset stays.
      [](NewProtocol::IRequestFail&) {});
}

void ServerTimeWatcher::UpdateServerTime(int64_t serverMilliseconds) {
  // No time at all (a server that answers 0): taken as it stands it would
  // set the present to the year 1 and every countdown to 739,000 days.
  if (serverMilliseconds < 1) {
    Shared::Log::e("ServerTimeWatcher: the server answered the time {0}, which is no moment: the offset stays",
                   serverMilliseconds);
    return;
  }
  const Shared::DateTime server = Shared::UnixTime::UnixTimeToDateTimeMs(serverMilliseconds);
  _serverTimeSpan = server - mDeviceClock->Now();
}

Shared::DateTime ServerTimeWatcher::ServerNow() const { return mDeviceClock->Now().Add(_serverTimeSpan); }

Shared::SystemTimeSpan ServerTimeWatcher::GetRemainingTime(int64_t seconds) const {
  const Shared::DateTime moment = Shared::UnixTime::UnixTimeToDateTime(seconds);
  const Shared::DateTime now = ServerNow();
  // The present moment is cut to whole seconds, the fraction dropped.
  const Shared::DateTime wholeNow(now.Ticks() - now.Ticks() % Shared::SystemTimeSpan::TicksPerSecond, now.Kind());
  return moment - wholeNow;
}

}  // namespace Client
