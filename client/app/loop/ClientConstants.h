#pragma once

// Constants the client's own code shares and the alert text helper.

#include <cstdint>
#include <string>
#include <string_view>

namespace Client {

struct Constants {
  static constexpr const char* DispatchesRootName = "Dispatches";
  static constexpr const char* TargetIndicatorPath = "Prefabs/Battle/TargetIndicator";
  static constexpr float GIZMO_RADIUS = 0.5f;
  static constexpr int32_t ALERT_DESCRIPTION_CHARACTERS_COUNT = 66;
  static constexpr int32_t DIALOGUE_DESCRIPTION_CHARACTERS_COUNT = 58;
  static constexpr int32_t HIGH_FPS = 60;
  static constexpr int32_t STANDARD_FPS = 30;

  // The translation of `key` laid out for an alert: a right-to-left text is
  // reversed line by line, lines of at most 66 characters.
  static std::string GetLocalizedAlertMessage(std::string_view key);
};

}  // namespace Client
