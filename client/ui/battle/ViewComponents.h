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
  // Names of the properties whose values are numbers.
  std::array<std::string_view, 10> properties;
  // Names of the properties whose values are texts (asset paths, names).
  std::array<std::string_view, 4> texts{};
};

inline constexpr std::array<ViewComponentKind, 16> VIEW_COMPONENTS{{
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
    // A shown unit's root: the hit flash colour (0 to 1 each), the anchor of
    // the death effect, whether the skeleton is authored facing left, and
    // the effect templates of death and jumps.
    {"UnitBehaviour",
     {"rotateByLogic", "flashR", "flashG", "flashB", "flashA", "deathEffectAnchor", "initialFlip"},
     {"deathFxPrefabPath", "jumpFxPrefabPath", "jumpAirFxPrefabPath"}},
    // The node the skeleton draws on (mirrored for a unit facing left).
    {"Skeleton", {}},
    // One animation of the unit's skeleton, with at most one event.
    {"SkeletonClip", {"duration", "eventTime", "eventInt", "eventFloat"}, {"name", "eventName"}},
    // A named animation set: the skeleton's animations in role order,
    // separated by spaces.
    {"SpineAnimationCache", {"loop"}, {"name", "animations"}},
    // The node is the unit's anchor of that AnchorType value.
    {"Anchor", {"type"}},
    // The node the weapon object hangs under.
    {"WeaponAnchor", {}},
    // A weapon's root, and the node its shots leave from.
    {"WeaponBehaviour", {}},
    {"WeaponMuzzle", {}},
}};

// The kind of that type, or null.
constexpr const ViewComponentKind* FindViewComponent(std::string_view type) {
  for (const ViewComponentKind& k : VIEW_COMPONENTS) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

constexpr bool IsViewText(const ViewComponentKind& kind, std::string_view property) {
  if (property.empty()) return false;
  for (std::string_view p : kind.texts) {
    if (p == property) return true;
  }
  return false;
}

constexpr bool HasViewProperty(const ViewComponentKind& kind, std::string_view property) {
  if (property.empty()) return false;
  for (std::string_view p : kind.properties) {
    if (p == property) return true;
  }
  return IsViewText(kind, property);
}

}  // namespace Client::Battle::View
