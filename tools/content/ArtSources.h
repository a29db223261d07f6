#pragma once

// The view's art of content/art/: rigs and sprite sheets of vector shapes,
// drawn by the art generator (tools/art/) into one atlas and written as the
// view art file (platform/scene/ViewArt.h). Every source is a folder:
//
// "Rig" (a unit's skeleton): "Name", "Mix" (seconds of blend between two
// animations), "PixelsPerUnit", "Palette" (named colours "#RRGGBB[AA]"),
// "Bones" (a folder per bone, parents first: "Parent", "At" "x y",
// "Rotation", "Scale" "x y"), "Slots" (a folder per slot in draw order:
// "Bone", "Part", empty for none), "Parts" (a folder per part, in its
// bone's space, holding its shapes), "Skins" (a folder per skin: its
// "Palette" of colours over the rig's, drawn into parts of its own, and
// "Parts", slot names to the parts it shows there) and "Clips" (a folder
// per clip: "Duration", "Fade" keys "t alpha; ...", "Bones" with a folder
// per bone of "Rotate" ("t degrees; ..."), "Move" and "Scale" ("t x y;
// ...") keys and their "Curve" (Linear, Stepped, Smooth), and "Events", a
// folder each with "Time", "Int" and "Float").
//
// "Sprites" (effects and icons): "PixelsPerUnit", "Palette", and a folder
// per sprite named by its asset name holding its shapes (and optionally
// its own "PixelsPerUnit" and "Padding": transparent pixels around it).
//
// A shape is a folder with "Kind" (Poly, Circle, Ellipse, Capsule, Rect),
// "Points" ("x y; x y; ...", Poly), "Smooth" (corner-cutting passes),
// "At" (centre), "Radius" (Circle), "Radii" ("rx ry": Ellipse; the end
// radii of a Capsule), "Ends" ("x y; x y", Capsule), "Size" ("w h", Rect),
// "Round", "Rotation", "Fill", "Fill2" with "Gradient" ("x y; x y") and
// "Radial" (true: the gradient by distance from its first point, starting
// "Inner" units from it),
// "Edge" and "Width"; colours are "#RRGGBB[AA]" or palette names.
// Faults are refused as "file:line: record: reason".

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/ViewArt.h"
#include "tools/content/Fields.h"

namespace Tools::Content {

// Where the view art lies in the compiled content folder.
inline constexpr const char* VIEW_ART_PATH = "Assets/View/Art.bytes";

class ArtSources {
 public:
  // The art of every content/art/*.xml of `sourceDir` in name order; none
  // without the folder.
  static std::optional<Platform::Scene::ViewArt::Contents> Compile(const std::string& sourceDir, Context& c);
  // The rigs' names with their skins and clips, for the checks of the view
  // templates that name them.
  struct RigNames {
    std::string name;
    std::vector<std::string> skins;
    std::vector<std::string> clips;
  };
  static std::vector<RigNames> Names(const Platform::Scene::ViewArt::Contents& art);
};

}  // namespace Tools::Content
