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

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "platform/scene/SceneTemplate.h"
#include "tools/content/ArtSources.h"
#include "tools/content/Fields.h"

namespace Tools::Content {

class ViewTemplates {
 public:
  // The templates of every content/view/*.xml of `sourceDir`, in file then
  // source order (none without the folder).
  // A template whose skeleton names a rig checks it against `rigs` (the
  // view art's): the rig, its skin and every clip its animation sets name
  // must be there.
  static std::vector<Platform::Scene::SceneTemplate> Compile(const std::string& sourceDir, Context& c,
                                                             const std::vector<ArtSources::RigNames>* rigs = nullptr);
};

// The records of the battle's data files that name view templates: the
// units' skins (UnitSkins.xml, written with the unit descriptions) and the
// visuals of the abilities' dispatches (Dispatches.xml, written as dispatch
// records of the resources file). Each template they name must be one of
// content/view/ of the right kind: a unit template (with a UnitBehaviour)
// for a skin, an effect (with an ArvFxBehaviour) for a dispatch.
class ViewRecords {
 public:
  // The view's templates by asset path.
  using Templates = std::map<std::string, const Platform::Scene::SceneTemplate*, std::less<>>;
  static Templates ByPath(const std::vector<Platform::Scene::SceneTemplate>& templates);

  // UnitSkins.xml: a folder per unit description (by name, one of `units`)
  // of its skins, each a folder named by the skin's name holding "SkinId"
  // (0 to 32767), and "Model" and "LobbyModel" when it has them. A unit
  // with skins has skin 0 (the one the others fall back to). The skin sets
  // by unit name.
  static std::map<std::string, std::unique_ptr<Shared::Battle::Common::UnitSkinSetData>> UnitSkins(
      const SourceNode& root, const std::set<std::string>& units, const Templates& templates, Context& c);

  // One dispatch visual of Dispatches.xml.
  struct Dispatch {
    // The ability (a name of `abilities`) and the name it links it under.
    std::string ability;
    std::string link;
    // The effect template the record's TemplateId is to name.
    std::string templatePath;
    // Its TemplateId is left 0.
    std::unique_ptr<Shared::Battle::Common::DispatchResData> record;
  };
  // Dispatches.xml: a folder per dispatch, named by its link name, holding
  // "Ability", "Template", "FromAnchor", "FromLocalPosition", "ToAnchor",
  // "ToLocalPosition", "LocalScale" ("x y z"), "IgnoreRotation" and
  // "FlipOrientation"; an ability links a name once.
  static std::vector<Dispatch> Dispatches(const SourceNode& root, const std::map<std::string, int32_t>& abilities,
                                          const Templates& templates, Context& c);
};

}  // namespace Tools::Content
