#pragma once

// The view's scene templates of content/view/: every source there is a
// folder of templates, each a folder named by its asset path holding its
// root node. A node holds "Name" (the root's; children are named by their
// folder), "Active", "Position", "Rotation" (Euler degrees) and "Scale"
// ("x y z"), "Renderers" (folders "Shape" or "Sprite" with "Asset",
// "Color" ("r g b a", 0 to 255), "SortingOrder" and "Materials" of named
// colours), "Components" (folders named by a view component type, holding
// its numeric properties) and "Children" (node folders). Faults are
// refused as "file:line: record: reason".

#include <string>
#include <vector>

#include "platform/scene/SceneTemplate.h"
#include "tools/content/Fields.h"

namespace Tools::Content {

class ViewTemplates {
 public:
  // The templates of every content/view/*.xml of `sourceDir`, in file then
  // source order (none without the folder).
  static std::vector<Platform::Scene::SceneTemplate> Compile(const std::string& sourceDir, Context& c);
};

}  // namespace Tools::Content
