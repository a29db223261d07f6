/*
 * Reports the local time zone offset and the locale's country, using fixed answers when they are
 * set and otherwise the C library and the environment. The proxy methods check the fixed answers
 * first, while the two free functions at the end bypass them. One lock guards the answers and
 * another the time zone calls, and the first is released before the second is taken.
 */
#include "platform/device/DeviceInfoProxy.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace Platform::Device {

namespace {
struct ProxyAnswers {
  std::mutex Lock;
  std::optional<int32_t> Offset;
  std::optional<std::string> Country;
};
ProxyAnswers& Answers() {
  // Never deleted, so the answers stay usable while static objects are being destroyed.
  static ProxyAnswers* answers = new ProxyAnswers();
  return *answers;
}
std::atomic<int64_t> gCreated{0};
// tzset and the time zone globals are not thread safe.
std::mutex gTimeLock;
}  // namespace

DeviceInfoProxy::DeviceInfoProxy() { gCreated.fetch_add(1, std::memory_order_relaxed); }

int32_t DeviceInfoProxy::getTimeZoneSecondsFromGMT() const {
  {
    std::lock_guard<std::mutex> lock(Answers().Lock);
    if (Answers().Offset) return *Answers().Offset;
  }
  std::lock_guard<std::mutex> lock(gTimeLock);
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // Includes daylight saving in force now: Berlin in summer gives 7200, where
  // LocalStandardOffsetSeconds gives 3600.
  return static_cast<int32_t>(local.tm_gmtoff);
}

std::string DeviceInfoProxy::getCountryCode() const {
  {
    std::lock_guard<std::mutex> lock(Answers().Lock);
    if (Answers().Country) return *Answers().Country;
  }
  return LocaleCountryCode();
}

void DeviceInfoProxy::SetAnswers(std::optional<int32_t> secondsFromGmt, std::optional<std::string> countryCode) {
  std::lock_guard<std::mutex> lock(Answers().Lock);
  Answers().Offset = secondsFromGmt;
  Answers().Country = std::move(countryCode);
}

int64_t DeviceInfoProxy::Created() { return gCreated.load(std::memory_order_relaxed); }

int32_t LocalStandardOffsetSeconds() {
  std::lock_guard<std::mutex> lock(gTimeLock);
  tzset();
  // `timezone` is seconds west of UTC of standard time.
  return static_cast<int32_t>(-timezone);
}

std::string LocaleCountryCode() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides alone: LC_ALL=C gives no country even
    // when LANG is de_DE.
    if (value == nullptr || *value == '\0') continue;
    std::string text(value);
    const size_t underscore = text.find('_');
    // Two characters must follow the underscore: "de_DE" passes with 2 + 3 = 5, "de_D" does not.
    if (underscore == std::string::npos || underscore + 3 > text.size()) return {};
    std::string code = text.substr(underscore + 1, 2);
    if (!std::isalpha(static_cast<unsigned char>(code[0])) || !std::isalpha(static_cast<unsigned char>(code[1]))) {
      return {};
    }
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
  }
  return {};
}

}  // namespace Platform::Device
