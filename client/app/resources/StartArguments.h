#pragma once

// Launch arguments the operating system passed to the application, and the
// names of the application's fixed scenes. Failures go to the engine
// console and give the default.

#include <cstdint>
#include <string>
#include <string_view>

namespace Client {

class StartArguments {
 public:
  // The one argument the client reads: its performance test at start.
  static constexpr const char* RUN_PERFORMANCE_TEST = "RunPerformanceTest";

  static bool HasKey(std::string_view key);
  // "true"/"false" (any case) or "1"/"0"; anything else is the default.
  static bool TryGetBoolValue(std::string_view key, bool& value, bool defaultValue);
  // A decimal 32-bit integer; anything else is the default.
  static bool TryGetIntValue(std::string_view key, int32_t& value, int32_t defaultValue);
};

namespace ExtResources {
struct Consts {
  static constexpr const char* INIT_SCENE = "Init";
  static constexpr const char* lobby_scene = "__Lobby";
  static constexpr const char* startup_scene = "startup";
  static constexpr const char* BATTLE_LOADING = "BattleLoading";
  static constexpr const char* BATTLE_LOADING_PVP_SCENE = "BattleLoading";
  static constexpr const char* BATTLE_LOADING_PVE_SCENE = "BattleLoading_PVE";
  static constexpr const char* battle_ui = "BattleUI";
  static constexpr const char* loading = "Loading";
  static constexpr const char* QUESTS_SCENE = "Quests";
  static constexpr const char* BATTLE_REWARDS_SCENE = "BattleRewards";
  static constexpr const char* PVE_MENU_SCENE = "PVEMenu";
  static constexpr const char* battle_scene_pve_1 = "BattleScene_PVE_1";

  // True for an empty name and the application's own scenes; false for
  // battle maps and test scenes.
  static bool IsGameScene(std::string_view sceneName);
};
}  // namespace ExtResources

}  // namespace Client
