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
  std::array<std::string_view, 12> properties;
  // Property names whose values are texts (asset paths).
  std::array<std::string_view, 8> texts{};
};

// Where the view's records of the abilities lie: a template whose root
// holds an "AbilityView" component per ability.
inline constexpr std::string_view ABILITY_VIEWS_TEMPLATE = "Assets/_DATA/View/Abilities.prefab";

// A component may appear more than once on a node where the view reads a
// list of them (shake presets, animation states, event effects, rail points).
inline constexpr std::array<ViewComponentKind, 30> VIEW_COMPONENTS{{
    {"CameraRig",
     {"yOffset", "xOffset", "rectWidth", "rectHeight", "transitionTime", "cameraLerpCoeff", "UnitCullingWidth",
      "screenWidth", "screenHeight", "zoomMin", "zoomMax", "zoomStep"},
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

    // A shown unit's root: the hit flash colour (0 to 1 each), the anchor of
    // the death effect, whether the skeleton is authored facing left, and
    // the effect templates of death and jumps.
    {"UnitBehaviour",
     {"rotateByLogic", "flashR", "flashG", "flashB", "flashA", "deathEffectAnchor", "initialFlip"},
     {"deathFxPrefabPath", "jumpFxPrefabPath", "jumpAirFxPrefabPath"}},
    // The node the skeleton draws on (mirrored for a unit facing left):
    // the rig of the view art it is posed and drawn by, and the rig's skin
    // it shows (none: the rig's own parts and colours).
    {"Skeleton", {}, {"rig", "skin"}},
    // One animation of the unit's skeleton, with at most one event.
    {"SkeletonClip", {"duration", "eventTime", "eventInt", "eventFloat"}, {"name", "eventName"}},
    // A named animation set: the skeleton's animations in role order,
    // separated by spaces.
    {"SpineAnimationCache", {"loop"}, {"name", "animations"}},
    // The node is the unit's anchor of that AnchorType value; with a bone
    // of the unit's rig it follows that bone (at the offset in the bone's
    // space) as the unit is posed.
    {"Anchor", {"type", "offsetX", "offsetY"}, {"bone"}},
    // The node the weapon object hangs under; with a bone it is placed and
    // turned with it (a child of the skeleton's node).
    {"WeaponAnchor", {"offsetX", "offsetY"}, {"bone"}},
    // A weapon's root, and the node its shots leave from.
    {"WeaponBehaviour", {}},
    {"WeaponMuzzle", {}},

    // How an effect's node moves over its life (seconds; 0: until it is
    // released): scale from `scaleFrom` to `scaleTo` over `grow`, a pulse
    // of `pulse` at `pulseRate` a second, fade in and out, a turn of
    // `spin` degrees a second and a drift of `riseX`, `riseY` units a
    // second. An effect whose root has a life releases itself.
    {"FxMotion",
     {"life", "scaleFrom", "scaleTo", "grow", "pulse", "pulseRate", "fadeIn", "fadeOut", "spin", "riseX", "riseY"},
     {}},
    // How the view shows an ability (by its name in the battle's data):
    // the unit's animation set it plays when cast (the ability's name
    // without one), the effect templates at the caster's anchor when cast
    // (after `castDelay` seconds), at the target's when its flight lands,
    // and on the target while a status of it lasts, with their anchors
    // (AnchorType values; the cast's following its anchor with
    // `castFollow`), and the sounds of the cast and the hit.
    {"AbilityView",
     {"castAnchor", "castDelay", "castFollow", "hitAnchor", "statusAnchor", "turnToTarget"},
     {"ability", "animation", "castFx", "hitFx", "statusFx", "castSound", "hitSound"}},
}};

// The kind of that type, or null.
constexpr const ViewComponentKind* FindViewComponent(std::string_view type) {
  for (const ViewComponentKind& k : VIEW_COMPONENTS) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

// A number property of the kind.
constexpr bool HasViewProperty(const ViewComponentKind& kind, std::string_view property) {
  if (property.empty()) return false;
  for (std::string_view p : kind.properties) {
    if (p == property) return true;
  }
  return false;
}

// A text property of the kind (asset paths, names).
constexpr bool HasViewText(const ViewComponentKind& kind, std::string_view property) {
  if (property.empty()) return false;
  for (std::string_view p : kind.texts) {
    if (p == property) return true;
  }
  return false;
}

}  // namespace Client::Battle::View
