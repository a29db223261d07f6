#pragma once

// Device information from the native plug-in, the publisher SDK's help desk
// and the rating service of this platform (which offers no rating prompt).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <string>

#include "client/app/hooks/PlatformServices.h"
#include "platform/device/DeviceInfoProxy.h"
#include "platform/sdk/HalvoSdk.h"

namespace Services {

struct TimeZoneOffset {
  int32_t mSecondsFromGMT = 0;
  explicit TimeZoneOffset(int32_t secondsFromGmt) : mSecondsFromGMT(secondsFromGmt) {}
  int32_t GetSecondsFromGMT() const { return mSecondsFromGMT; }
};

class IDeviceInfo {
 public:
  virtual ~IDeviceInfo() = default;
  virtual TimeZoneOffset GetTimeZoneSecondsFromGMT() = 0;
  virtual std::string GetCountryCode() = 0;
};

class DeviceInfo {
 public:
  // The plug-in's proxy on the phone.
  class DeviceInfoAndroidProxy final : public IDeviceInfo {
   public:
    DeviceInfoAndroidProxy() : mAndroidClass(std::make_unique<Platform::Device::DeviceInfoProxy>()) {}
    TimeZoneOffset GetTimeZoneSecondsFromGMT() override {
      return TimeZoneOffset(mAndroidClass->getTimeZoneSecondsFromGMT());
    }
    std::string GetCountryCode() override { return mAndroidClass->getCountryCode(); }

   private:
    std::unique_ptr<Platform::Device::DeviceInfoProxy> mAndroidClass;
  };
  // Outside a phone: the local zone's base offset and the locale's region.
  class DeviceInfoEditor final : public IDeviceInfo {
   public:
    TimeZoneOffset GetTimeZoneSecondsFromGMT() override {
      return TimeZoneOffset(Platform::Device::LocalStandardOffsetSeconds());
    }
    std::string GetCountryCode() override { return Platform::Device::LocaleCountryCode(); }
  };

  DeviceInfo() : mNative(std::make_unique<DeviceInfoAndroidProxy>()) {}
  int32_t GetTimeZoneSecondsFromGMT() { return mNative->GetTimeZoneSecondsFromGMT().GetSecondsFromGMT(); }
  std::string GetCountryCode() { return mNative->GetCountryCode(); }

 private:
  std::unique_ptr<IDeviceInfo> mNative;
};

}  // namespace Services

namespace Services::Support {

// The help desk: opens the SDK's support screen and tells of answered
// tickets. Handlers may be added and removed from any thread.
class TovraSupport final : public Platform::Sdk::HalvoTovraSupport::IHalvoTovraSupportDelegate,
                           public Client::Hooks::IHelpDesk {
 public:
  using Handler = std::function<void()>;
  using HandlerId = uint64_t;

  TovraSupport();
  ~TovraSupport() override;

  void Init() override;
  void CheckTickets();
  void Show() override;

  // OnNewTicket: add returns an id for the removal.
  HandlerId AddOnNewTicket(Handler handler);
  void RemoveOnNewTicket(HandlerId id);
  void RaiseOnNewTicket();

  void onTovraSupportNewTickets() override { RaiseOnNewTicket(); }
  void onTovraSupportDialogClosed() override {}
  void onTovraSupportError(const std::string&) override {}
  void onTovraSupportTicketsError(const std::string&) override {}

 private:
  // Replaced whole under the lock; a raise runs a snapshot, so handlers may
  // come and go meanwhile.
  std::mutex mLock;
  std::shared_ptr<const std::vector<std::pair<HandlerId, Handler>>> mOnNewTicket;
  HandlerId mNextId = 1;
};

}  // namespace Services::Support

namespace Services {

class RateUsDefault final : public Client::Hooks::IRateUs {
 public:
  void ShowRateUsPopup() override {}
  bool IsRateUsSupported() override { return false; }
};

}  // namespace Services
