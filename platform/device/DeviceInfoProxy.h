#pragma once

// Stand-in for the device-information plug-in
// "com.tovra.deviceinfo.DeviceInfoProxy" and its two calls: the local time
// zone's current offset east of GMT in seconds (the C library's tm_gmtoff of
// the local time now) and the country of the user's locale (LC_ALL,
// LC_MESSAGES or LANG, "de_DE.UTF-8" giving "DE"; empty when none names a
// country). Tests may set either answer.

#include <cstdint>
#include <optional>
#include <string>

namespace Platform::Device {

class DeviceInfoProxy {
 public:
  static constexpr const char* ClassName = "com.tovra.deviceinfo.DeviceInfoProxy";

  DeviceInfoProxy();
  int32_t getTimeZoneSecondsFromGMT() const;
  std::string getCountryCode() const;

  // Fixed answers (tests); none: the machine's.
  static void SetAnswers(std::optional<int32_t> secondsFromGmt, std::optional<std::string> countryCode);
  // Plug-in objects made so far.
  static int64_t Created();
};

// The base offset of the local time zone (standard time, without daylight
// saving) in seconds east of UTC: what a desktop reports outside a phone.
int32_t LocalStandardOffsetSeconds();
// The country of the user's locale, as the proxy answers it.
std::string LocaleCountryCode();

}  // namespace Platform::Device
