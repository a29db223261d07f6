/*
 * Reads launch arguments by key through LaunchArguments and turns their text into a bool or an
 * int32_t. Both typed getters write the default into the output first, then ask HasKey, and
 * replace the value only when the text parses, so the caller's variable is set on every path. A
 * std::exception becomes an error line on the console and a false result. The scene check is a
 * separate lookup in a fixed list of names.
 */
#include "client/app/resources/StartArguments.h"

#include <cctype>
#include <charconv>
#include <exception>

#include "platform/device/DeviceInfo.h"
#include "platform/engine/EngineConsole.h"

namespace Client {

using Platform::Device::LaunchArguments;
using Platform::Engine::EngineConsole;

bool StartArguments::HasKey(std::string_view key) {
  try {
    return LaunchArguments::Has(key);
  } catch (const std::exception& e) {
    EngineConsole().LogError(std::string("StartArguments.HasKey() Exception:\n") + e.what());
    return false;
  }
}

bool StartArguments::TryGetBoolValue(std::string_view key, bool& value, bool defaultValue) {
  value = defaultValue;
  try {
    if (!HasKey(key)) {
      EngineConsole().Log("StartArguments.TryGetBoolValue() Has no key='" + std::string(key) + "'");
      return false;
    }
    std::string text = LaunchArguments::Get(key).value_or("");
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Text outside both pairs, such as "yes", leaves the default in place and the call still
    // returns true: the result reports that the key is present, not that its value was understood.
    if (text == "true" || text == "1") {
      value = true;
    } else if (text == "false" || text == "0") {
      value = false;
    }
    return true;
  } catch (const std::exception& e) {
    EngineConsole().LogError(std::string("StartArguments.TryGetBoolValue() Exception:\n") + e.what());
    value = defaultValue;
    return false;
  }
}

bool StartArguments::TryGetIntValue(std::string_view key, int32_t& value, int32_t defaultValue) {
  value = defaultValue;
  try {
    if (!HasKey(key)) {
      EngineConsole().Log("StartArguments.TryGetIntValue() Has no key='" + std::string(key) + "'");
      return false;
    }
    const std::string text = LaunchArguments::Get(key).value_or("");
    int32_t parsed = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first character that is no digit, so the end check is what turns
    // down "12x"; "3000000000" fails with a range error instead of wrapping.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) value = parsed;
    return true;
  } catch (const std::exception& e) {
    EngineConsole().LogError(std::string("StartArguments.TryGetIntValue() Exception:\n") + e.what());
    value = defaultValue;
    return false;
  }
}

bool ExtResources::Consts::IsGameScene(std::string_view sceneName) {
  if (sceneName.empty()) return true;
  static constexpr std::string_view SCENES[] = {"Init",     "__Lobby", "startup",       "BattleLoading", "BattleLoading_PVE",
                                                "BattleUI", "Loading", "Quests",        "BattleRewards", "PVEMenu"};
  for (std::string_view s : SCENES) {
    if (s == sceneName) return true;
  }
  return false;
}

}  // namespace Client
