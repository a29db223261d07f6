/*
 * Answers questions about the device and its launch arguments, either from the running machine or
 * from values set by the program. One mutex guards both the optional device override and the
 * argument map. Without an override, each Info call reads the machine afresh; ParseCommandLine
 * fills the map through Set, and Has and Get look keys up in it.
 */
#include "platform/device/DeviceInfo.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <sys/utsname.h>
#include <unistd.h>

namespace Platform::Device {

namespace {
struct DeviceCellData {
  std::mutex Lock;
  std::optional<DeviceInfo> Info;
  std::map<std::string, std::string, std::less<>> Arguments;
};
DeviceCellData& DeviceCell() {
  static DeviceCellData* cell = new DeviceCellData();
  return *cell;
}

// Takes the two letters after the first underscore, so "de_AT.UTF-8" gives "AT". A value without
// them, such as "C.UTF-8", doesn't end the search; the next variable is tried, and the result is
// empty if none fits.
std::string CountryFromLocale() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    std::string text(value);
    const size_t underscore = text.find('_');
    if (underscore == std::string::npos || underscore + 3 > text.size()) continue;
    std::string code = text.substr(underscore + 1, 2);
    if (std::isalpha(static_cast<unsigned char>(code[0])) && std::isalpha(static_cast<unsigned char>(code[1]))) {
      for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return code;
    }
  }
  return {};
}
}  // namespace

DeviceInfo Device::ReadMachine() {
  DeviceInfo info;
  struct utsname names {};
  if (::uname(&names) == 0) {
    info.DeviceModel = names.machine;
    info.OperatingSystem = std::string(names.sysname) + " " + names.release;
  }
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    // The product is taken in 64 bits before dividing: 4194304 pages of 4096 bytes give 16384 MB.
    info.SystemMemorySizeMb = static_cast<int32_t>((static_cast<int64_t>(pages) * pageSize) / (1024 * 1024));
  }
  info.CountryCode = CountryFromLocale();
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  // tm_gmtoff is in seconds east of UTC, with daylight saving included, so 19800 becomes 330
  // minutes and zones to the west are negative.
  if (::localtime_r(&now, &local) != nullptr) info.TimeZoneOffsetMinutes = static_cast<int32_t>(local.tm_gmtoff / 60);
  return info;
}

DeviceInfo Device::Info() {
  {
    std::lock_guard<std::mutex> lock(DeviceCell().Lock);
    if (DeviceCell().Info) return *DeviceCell().Info;
  }
  // The machine is read after the lock is released, so slow system calls don't hold up other users
  // of the cell.
  return ReadMachine();
}

void Device::SetInfo(std::optional<DeviceInfo> info) {
  std::lock_guard<std::mutex> lock(DeviceCell().Lock);
  DeviceCell().Info = std::move(info);
}

bool LaunchArguments::Has(std::string_view key) {
  std::lock_guard<std::mutex> lock(DeviceCell().Lock);
  return DeviceCell().Arguments.find(key) != DeviceCell().Arguments.end();
}

std::optional<std::string> LaunchArguments::Get(std::string_view key) {
  std::lock_guard<std::mutex> lock(DeviceCell().Lock);
  auto it = DeviceCell().Arguments.find(key);
  if (it == DeviceCell().Arguments.end()) return std::nullopt;
  return it->second;
}

void LaunchArguments::Set(std::string key, std::string value) {
  std::lock_guard<std::mutex> lock(DeviceCell().Lock);
  DeviceCell().Arguments[std::move(key)] = std::move(value);
}

void LaunchArguments::Clear() {
  std::lock_guard<std::mutex> lock(DeviceCell().Lock);
  DeviceCell().Arguments.clear();
}

// Accepts "--extra key=value" and "--extra=key=value" and skips everything else. Keys set earlier
// stay unless named again, and the last value wins. No lock may be held here, as Set takes the
// mutex itself.
void LaunchArguments::ParseCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    std::string_view pair;
    if (arg == "--extra" && i + 1 < argc) {
      pair = argv[++i];
    } else if (arg.substr(0, 8) == "--extra=") {
      pair = arg.substr(8);
    } else {
      continue;
    }
    // The split is at the first '=', so "a=b=c" gives key "a" with value "b=c", and "a=" gives an
    // empty value. A pair without '=' or with an empty key is dropped.
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    Set(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
  }
}

}  // namespace Platform::Device
