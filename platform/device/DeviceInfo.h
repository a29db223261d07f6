#pragma once

// What the client tells its servers about the device, and the launch
// arguments the operating system passed (on a phone, the extras of the
// launching intent; on the desktop, "--extra key=value" options). The
// headless forms read the machine they run on; tests set their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Device {

enum class NetworkReachability : int32_t { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

struct DeviceInfo {
  std::string DeviceModel;
  std::string OperatingSystem;
  int32_t SystemMemorySizeMb = 0;
  int32_t GraphicsShaderLevel = 0;
  // Two upper-case letters, or empty when unknown.
  std::string CountryCode;
  // Minutes east of UTC.
  int32_t TimeZoneOffsetMinutes = 0;
  NetworkReachability Reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  // The platform's name ("Linux", "Android"...).
  std::string Platform = "Linux";
};

class Device {
 public:
  // The machine's own description (uname, memory, locale, time zone) unless
  // tests set another.
  static DeviceInfo Info();
  static void SetInfo(std::optional<DeviceInfo> info);
  static DeviceInfo ReadMachine();
};

// A launch argument: a named value given as text.
class LaunchArguments {
 public:
  static bool Has(std::string_view key);
  static std::optional<std::string> Get(std::string_view key);
  static void Set(std::string key, std::string value);
  static void Clear();
  // Takes every "--extra key=value" (or "--extra=key=value") of a command
  // line; other arguments are left to the application.
  static void ParseCommandLine(int argc, const char* const* argv);
};

}  // namespace Platform::Device
