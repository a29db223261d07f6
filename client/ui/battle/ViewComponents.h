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
  // Property names whose values are numbers (flags are 0 or 1).
  std::array<std::string_view, 10> properties;
  // Property names whose values are texts (asset paths).
  std::array<std::string_view, 2> texts;
};

// A component may appear more than once on a node where the view reads a
// list of them (shake presets, animation states, event effects, rail points).
inline constexpr std::array<ViewComponentKind, 20> VIEW_COMPONENTS{{
    {"CameraRig",
     {"yOffset", "xOffset", "rectWidth", "rectHeight", "transitionTime", "cameraLerpCoeff", "UnitCullingWidth",
      "screenWidth", "screenHeight"},
     {}},
    {"ShakePreset", {"priority", "multiplier", "lenght"}, {}},
    {"RectLogicMonoBehavior", {}, {}},
    {"HollowRectLogicMonoBehavior", {}, {}},
    {"CircleLogicMonoBehavior", {}, {}},
    {"TorusLogicMonoBehavior", {}, {}},
    {"CircleSectorLogicMonoBehavior", {}, {}},
    {"TorusSectorLogicMonoBehavior", {}, {}},
    // A state of the node's animation machine (tag, seconds, looping).
    {"AnimationState", {"tag", "duration", "loop"}, {}},
    {"ArvFxBehaviour", {"despawnDelay", "spawnTransition"}, {}},
    {"AnimationMachineDecal", {"anchorType"}, {}},
    {"ArvDispatchBehaviour", {}, {}},
    {"EventFxEntry",
     {"id", "useAnchors", "anchor", "useAnchorScale", "followAnchorPosition", "followAnchorRotation",
      "followAnchorScale", "loop"},
     {"fxPath"}},
    {"LevelDataStorage", {"cameraBehaviour", "railCameraBackwardDistance"}, {}},
    {"SmartCameraSettings",
     {"yOffset", "xOffset", "rectWidth", "rectHeight", "transitionTime", "cameraLerpCoeff", "UnitCullingWidth"},
     {}},
    {"CameraRailSegment", {"x", "y", "vertical"}, {}},
    // The node's machine is scene animation `index` of the level.
    {"SceneAnimation", {"index"}, {}},
    // The node's machine plays `stateTag` while the camera sees `radius` around it.
    {"AnimationMachineCulling", {"radius", "stateTag"}, {}},
    {"InteractiveFoliage",
     {"speedRotationMin", "speedRotationMax", "AmplitudeRotationRange", "lifetimeMin", "lifetimeMax",
      "collisionDistance", "movementTolerance"},
     {}},
    {"LaserScaler", {"height", "collisionHeight"}, {}},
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

constexpr bool HasViewText(const ViewComponentKind& kind, std::string_view property) {
  if (property.empty()) return false;
  for (std::string_view p : kind.texts) {
    if (p == property) return true;
  }
  return false;
}

}  // namespace Client::Battle::View
