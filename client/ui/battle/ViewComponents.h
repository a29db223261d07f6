#pragma once

// The components a view template may carry and the properties each reads,
// shared by the content compiler (which refuses any other) and the view
// (which builds them). Header-only: the compiler links no view code.

#include <array>
#include <string_view>

namespace Client::Battle::View {

// Where the compiled templates of content/view/ lie in the content folder.
inline constexpr std::string_view VIEW_TEMPLATES_PATH = "Assets/View/SceneTemplates.bytes";

struct ViewComponentKind {
  std::string_view type;
  // Property names; every value is a number.
  std::array<std::string_view, 10> properties;
};

inline constexpr std::array<ViewComponentKind, 8> VIEW_COMPONENTS{{
    {"CameraRig",
     {"yOffset", "xOffset", "rectWidth", "rectHeight", "transitionTime", "cameraLerpCoeff", "UnitCullingWidth",
      "screenWidth", "screenHeight"}},
    {"ShakePreset", {"priority", "multiplier", "lenght"}},
    {"RectLogicMonoBehavior", {}},
    {"HollowRectLogicMonoBehavior", {}},
    {"CircleLogicMonoBehavior", {}},
    {"TorusLogicMonoBehavior", {}},
    {"CircleSectorLogicMonoBehavior", {}},
    {"TorusSectorLogicMonoBehavior", {}},
}};

// The kind of that type, or null.
constexpr const ViewComponentKind* FindViewComponent(std::string_view type) {
  for (const ViewComponentKind& k : VIEW_COMPONENTS) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

constexpr bool HasViewProperty(const ViewComponentKind& kind, std::string_view property) {
  if (property.empty()) return false;
  for (std::string_view p : kind.properties) {
    if (p == property) return true;
  }
  return false;
}

}  // namespace Client::Battle::View
