/*
 * Compiles the view's XML sources into scene templates, and the skin and dispatch sources into
 * records that refer to them. Compile reads each file through SourceTree, ReadNode builds the node
 * tree with its renderers and components, and CheckRig compares the result with the art's names.
 * ByPath then indexes the finished templates, and UnitSkins and Dispatches look up the paths they
 * name in that index. The shared Context carries the file and record that faults are reported
 * under. Compile sets both, while UnitSkins and Dispatches set only the record, so their caller
 * has to set the file.
 */
#include "tools/content/ViewTemplates.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "client/ui/battle/ViewComponents.h"

namespace Tools::Content {

namespace {

namespace fs = std::filesystem;
using namespace Platform::Scene;

// Tests the range before narrowing, since converting a double beyond a float's range is undefined.
// NaN and infinity are refused too. The bound of 3.4e38 lies just below the largest float.
float Finite(const SourceNode& at, double v, Context& c) {
  if (!std::isfinite(v) || std::fabs(v) > 3.4e38) c.Fail(at, "'" + std::to_string(v) + "' is no 32-bit number");
  return static_cast<float>(v);
}

Vector3 ReadVector(const SourceNode& node, Context& c) {
  const std::vector<std::string> words = Words(ValueText(node, c));
  // The count is checked before the words are indexed, so "1 2" and "1 2 3 4" are both refused.
  if (words.size() != 3) c.Fail(node, "'" + *node.value + "' is no 'x y z'");
  float v[3];
  for (size_t i = 0; i < 3; ++i) v[i] = Finite(node, ReadReal(WordNode(node, words[i]), c), c);
  return Vector3(v[0], v[1], v[2]);
}

Color ReadColor(const SourceNode& node, Context& c) {
  const std::vector<std::string> words = Words(ValueText(node, c));
  if (words.size() != 4) c.Fail(node, "'" + *node.value + "' is no colour 'r g b a'");
  uint8_t v[4];
  // The range 0 to 255 is enforced by ReadInteger, so the cast to a byte loses nothing. All four
  // parts are needed: "255 128 0" without an alpha is refused above.
  for (size_t i = 0; i < 4; ++i) v[i] = static_cast<uint8_t>(ReadInteger(WordNode(node, words[i]), 0, 255, c));
  return Color::Rgba(v[0], v[1], v[2], v[3]);
}

void CheckText(const SourceNode& at, const std::string& text, Context& c) {
  // The limit counts bytes, not characters, so a UTF-8 text with accents reaches it sooner. A text
  // of exactly MAX_TEXT bytes passes.
  if (text.size() > SceneTemplateLibrary::MAX_TEXT) {
    c.Fail(at, "a text longer than " + std::to_string(SceneTemplateLibrary::MAX_TEXT) + " bytes");
  }
}

// Builds one renderer from a folder whose name picks its kind. "Sprite" leaves the kind at its
// default; "Trail" is no folder name but a bool field that switches a sprite to the trail kind. A
// field whose condition does not hold, such as "Trail" in a Shape or "Materials" that is no
// folder, falls through to the unknown-field fault.
TemplateRenderer ReadRenderer(const SourceNode& folder, Context& c) {
  TemplateRenderer r;
  if (folder.Name() == "Shape") {
    r.kind = SceneRenderer::Kind::Shape;
  } else if (folder.Name() != "Sprite") {
    c.Fail(folder, "a renderer is 'Shape' or 'Sprite', not '" + std::string(folder.Name()) + "'");
  }
  for (const SourceNode& item : folder.children) {
    const std::string_view field = item.Name();
    if (field == "Asset") {
      r.asset = ValueText(item, c);
      CheckText(item, r.asset, c);
    } else if (field == "Color") {
      r.color = ReadColor(item, c);
    } else if (field == "Trail" && r.kind != SceneRenderer::Kind::Shape) {
      // A sprite drawn along the path its node moved.
      bool trail = false;
      ReadScalar(item, trail, c);
      r.kind = trail ? SceneRenderer::Kind::Trail : SceneRenderer::Kind::Sprite;
    } else if (field == "SortingOrder") {
      r.sortingOrder = static_cast<int32_t>(ReadInteger(item, INT32_MIN, INT32_MAX, c));
    } else if (field == "Materials" && item.IsFolder()) {
      for (const SourceNode& m : item.children) {
        if (!m.name || m.name->empty()) c.Fail(m, "a material colour needs a name");
        CheckText(m, *m.name, c);
        // Colours are kept in source order as pairs of name and colour.
        r.materialColors.emplace_back(*m.name, ReadColor(m, c));
      }
    } else {
      c.Fail(item, "no renderer field '" + std::string(field) + "'");
    }
  }
  // Checked after the loop because the fields may come in any order. An Asset that is present but
  // empty is refused the same way.
  if (r.asset.empty()) c.Fail(folder, "a renderer needs its Asset");
  return r;
}

// Builds one component, accepting only the properties that its entry in the view component table
// lists. A key is either a text or a number: texts must be filled and within the length limit,
// numbers must fit a 32-bit float. Properties keep their source order.
TemplateComponent ReadComponent(const SourceNode& folder, Context& c) {
  const std::string type(folder.Name());
  const Client::Battle::View::ViewComponentKind* kind = Client::Battle::View::FindViewComponent(type);
  if (kind == nullptr) c.Fail(folder, "no view component '" + type + "'");
  TemplateComponent component;
  component.type = type;
  std::set<std::string> seen;
  for (const SourceNode& item : folder.children) {
    const std::string key(item.Name());
    const bool text = Client::Battle::View::HasViewText(*kind, key);
    if (!text && !Client::Battle::View::HasViewProperty(*kind, key)) {
      c.Fail(item, "no property '" + key + "' of " + type);
    }
    // Insert reports whether the key was new, so one set both remembers the keys and finds a
    // repeat.
    if (!seen.insert(key).second) c.Fail(item, "a second '" + key + "'");
    if (text) {
      const std::string value = ValueText(item, c);
      if (value.empty()) c.Fail(item, "'" + key + "' of " + type + " is empty");
      CheckText(item, value, c);
      component.properties.emplace_back(key, value);
      continue;
    }
    // The number is parsed only to check it; what the component stores is the source text, so its
    // digits are not rounded here.
    const double v = ReadReal(item, c);
    Finite(item, v, c);
    component.properties.emplace_back(key, ValueText(item, c));
  }
  return component;
}

// Fills `node` from its folder and recurses into "Children". `depth` is 0 at the template's root,
// and `count` is shared by reference through the whole recursion, so it limits the nodes of the
// entire template rather than those of one branch. Both limits are tested before any field is
// read.
void ReadNode(const SourceNode& folder, TemplateNode& node, int32_t depth, size_t& count, Context& c) {
  if (!folder.IsFolder()) c.Fail(folder, "a node is a folder");
  if (depth > SceneTemplateLibrary::MAX_DEPTH) c.Fail(folder, "nodes nested deeper than " + std::to_string(SceneTemplateLibrary::MAX_DEPTH));
  if (++count > SceneTemplateLibrary::MAX_NODES) c.Fail(folder, "more nodes than a template file holds");
  for (const SourceNode& item : folder.children) {
    const std::string_view field = item.Name();
    // Only the root takes a "Name", which replaces the one Compile derived from the path. Deeper
    // down the field is refused as unknown, since a child is named by its folder.
    if (field == "Name" && depth == 0) {
      node.name = ValueText(item, c);
      CheckText(item, node.name, c);
    } else if (field == "Active") {
      ReadScalar(item, node.active, c);
    } else if (field == "Position") {
      node.position = ReadVector(item, c);
    } else if (field == "Rotation") {
      node.euler = ReadVector(item, c);
    } else if (field == "Scale") {
      node.scale = ReadVector(item, c);
    } else if (field == "Renderers" && item.IsFolder()) {
      for (const SourceNode& r : item.children) node.renderers.push_back(ReadRenderer(r, c));
    } else if (field == "Components" && item.IsFolder()) {
      for (const SourceNode& k : item.children) node.components.push_back(ReadComponent(k, c));
    } else if (field == "Children" && item.IsFolder()) {
      for (const SourceNode& child : item.children) {
        if (!child.name || child.name->empty()) c.Fail(child, "a child node needs a name");
        // The name has to be set here, because ReadNode does not set one below the root. The child
        // joins the list only once it is complete.
        TemplateNode made;
        made.name = *child.name;
        CheckText(child, made.name, c);
        ReadNode(child, made, depth + 1, count, c);
        node.children.push_back(std::move(made));
      }
    } else {
      c.Fail(item, "no node field '" + std::string(field) + "'");
    }
    // Each list may hold up to 65535 entries, the most a 16-bit count can express. The test runs
    // after each field, so a list is read whole before it is refused.
    if (node.renderers.size() > 0xFFFF || node.components.size() > 0xFFFF || node.children.size() > 0xFFFF) {
      c.Fail(item, "more entries than a template node holds");
    }
  }
}

}  // namespace

namespace {

// The node's components, and its children's, in tree order.
void CollectComponents(const TemplateNode& n, std::vector<const TemplateComponent*>& out) {
  // A node's own components come before those of its children. The pointers refer into the
  // template, so it must not change while they are in use.
  for (const TemplateComponent& k : n.components) out.push_back(&k);
  for (const TemplateNode& child : n.children) CollectComponents(child, out);
}

// Checks the names a template's components use against the rigs of the art. It takes two passes,
// skeletons first and animation sets second, so an animation set may stand before the skeleton in
// the tree. `at` is the template's folder, so a fault is reported on the template's line and not
// on that of the component.
void CheckRig(const SourceNode& at, const SceneTemplate& t, const std::vector<ArtSources::RigNames>& rigs, Context& c) {
  std::vector<const TemplateComponent*> components;
  CollectComponents(t.root, components);
  const ArtSources::RigNames* rig = nullptr;
  for (const TemplateComponent* k : components) {
    if (k->type != "Skeleton") continue;
    const std::string* name = k->Find("rig");
    const std::string* skin = k->Find("skin");
    if (name == nullptr) {
      // A skin belongs to a rig, so a skin alone cannot be checked and is refused. A skeleton that
      // names neither is accepted.
      if (skin != nullptr) c.Fail(at, "a skeleton with skin '" + *skin + "' but no rig");
      continue;
    }
    for (const ArtSources::RigNames& r : rigs) {
      if (r.name == *name) rig = &r;
    }
    if (rig == nullptr) c.Fail(at, "the skeleton names rig '" + *name + "', which content/art lacks");
    if (skin != nullptr && std::find(rig->skins.begin(), rig->skins.end(), *skin) == rig->skins.end()) {
      c.Fail(at, "the skeleton names skin '" + *skin + "', which rig '" + *name + "' lacks");
    }
  }
  // Without a rig there is no list of clips to compare with, so the animation sets go unchecked.
  if (rig == nullptr) return;
  for (const TemplateComponent* k : components) {
    if (k->type != "SpineAnimationCache") continue;
    const std::string* clips = k->Find("animations");
    if (clips == nullptr) continue;
    // "animations" is a list of words, each one a clip. With "idle run" and a rig that has only
    // "idle", the fault names "run".
    for (const std::string& clip : Words(*clips)) {
      if (std::find(rig->clips.begin(), rig->clips.end(), clip) == rig->clips.end()) {
        const std::string* set = k->Find("name");
        c.Fail(at, "animation set '" + (set != nullptr ? *set : std::string()) + "' names clip '" + clip +
                       "', which rig '" + rig->name + "' lacks");
      }
    }
  }
}

}  // namespace

// Goes through the files in path order and the templates in source order, which is also the order
// of the result. A missing "view" folder gives an empty list and no fault. Without `rigs` the
// skeleton and clip names are not checked.
std::vector<SceneTemplate> ViewTemplates::Compile(const std::string& sourceDir, Context& c,
                                                  const std::vector<ArtSources::RigNames>* rigs) {
  std::vector<SceneTemplate> out;
  const fs::path dir = fs::path(sourceDir) / "view";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  // The order in which a directory lists its files is unspecified; sorting keeps the output the
  // same from run to run.
  std::sort(files.begin(), files.end());
  // Declared outside the file loop, so a path used in two different files is refused as well.
  std::set<std::string> paths;
  for (const fs::path& file : files) {
    // Set before the file is read, so that a fault in its XML already names it.
    c.file = file.string();
    c.record = "ViewTemplates";
    const SourceNode root = SourceTree::Read(file.string(), c.file);
    if (!root.IsFolder()) c.Fail(root, "the templates are a folder");
    for (const SourceNode& t : root.children) {
      if (!t.IsFolder() || !t.name || t.name->empty()) c.Fail(t, "a template is a folder named by its asset path");
      c.record = *t.name;
      CheckText(t, *t.name, c);
      if (!paths.insert(*t.name).second) c.Fail(t, "a second template of that path");
      SceneTemplate made;
      made.path = *t.name;
      // The root's default name is the last part of the path up to its first dot:
      // "units/Knight.view.xml" gives "Knight.view.xml" and then "Knight". A path without a slash
      // is taken from its start, and one without a dot keeps its whole last part.
      const size_t slash = made.path.find_last_of('/');
      std::string stem = made.path.substr(slash == std::string::npos ? 0 : slash + 1);
      made.root.name = stem.substr(0, stem.find('.'));
      // Starts again at 0 for each template, so the node limit applies per template.
      size_t count = 0;
      ReadNode(t, made.root, 0, count, c);
      if (rigs != nullptr) CheckRig(t, made, *rigs, c);
      out.push_back(std::move(made));
    }
  }
  return out;
}

// --- Records naming view templates ------------------------------------------------------

namespace {

namespace BC = Shared::Battle::Common;

// The template `path` names, which must carry `component` as a root
// component; `kind` names what it is for in the fault.
void CheckTemplate(const SourceNode& at, const std::string& path, const ViewRecords::Templates& templates,
                   const char* component, const char* kind, Context& c) {
  const auto found = templates.find(path);
  if (found == templates.end()) c.Fail(at, "no view template '" + path + "' in content/view");
  if (found->second->RootComponent(component) == nullptr) {
    c.Fail(at, "the template '" + path + "' is no " + kind + " (it has no " + component + ")");
  }
}

// Maps an anchor's name to its enum value by exact match, so "head" is refused where "Head" is
// taken. No return follows the last Fail, so this function relies on Fail not returning.
BC::AnchorType ReadAnchor(const SourceNode& node, Context& c) {
  static const std::pair<const char*, BC::AnchorType> names[] = {
      {"UI", BC::AnchorType::UI},         {"FlyOffText", BC::AnchorType::FlyOffText}, {"Decal", BC::AnchorType::Decal},
      {"Head", BC::AnchorType::Head},     {"Body", BC::AnchorType::Body},             {"Ground", BC::AnchorType::Ground},
      {"Cast", BC::AnchorType::Cast},     {"Cast1", BC::AnchorType::Cast1},           {"Cast2", BC::AnchorType::Cast2}};
  const std::string& text = ValueText(node, c);
  for (const auto& [name, anchor] : names) {
    if (text == name) return anchor;
  }
  c.Fail(node, "'" + text + "' is no anchor");
}

// Reads with the checks of ReadVector, then carries the three parts over to the vector type the
// battle records use.
Geom3d::Vector3 ReadVector3(const SourceNode& node, Context& c) {
  const Platform::Scene::Vector3 v = ReadVector(node, c);
  return Geom3d::Vector3(v.x, v.y, v.z);
}

}  // namespace

// The map holds pointers into `templates`, so that vector must outlive the map and must not grow
// or be reordered meanwhile. Were a path to occur twice, emplace would keep the first; Compile
// refuses such a pair beforehand.
ViewRecords::Templates ViewRecords::ByPath(const std::vector<Platform::Scene::SceneTemplate>& templates) {
  Templates byPath;
  for (const Platform::Scene::SceneTemplate& t : templates) byPath.emplace(t.path, &t);
  return byPath;
}

// Builds one skin set per unit. Names and ids must be unique within a unit, but two units may use
// the same ones, since both sets are created anew for each unit.
std::map<std::string, std::unique_ptr<BC::UnitSkinSetData>> ViewRecords::UnitSkins(const SourceNode& root,
                                                                                   const std::set<std::string>& units,
                                                                                   const Templates& templates,
                                                                                   Context& c) {
  std::map<std::string, std::unique_ptr<BC::UnitSkinSetData>> sets;
  if (!root.IsFolder()) c.Fail(root, "the skins are a folder");
  for (const SourceNode& unit : root.children) {
    if (!unit.IsFolder() || !unit.name || unit.name->empty()) c.Fail(unit, "a unit's skins are a folder named by the unit");
    c.record = *unit.name;
    if (!units.count(*unit.name)) c.Fail(unit, "no unit named '" + *unit.name + "' in HeroDescriptions.xml");
    if (sets.count(*unit.name)) c.Fail(unit, "the skins of unit '" + *unit.name + "' twice");
    std::vector<std::unique_ptr<BC::UnitSkinData>> skins;
    std::set<int16_t> ids;
    std::set<std::string> names;
    for (const SourceNode& skin : unit.children) {
      if (!skin.IsFolder() || !skin.name || skin.name->empty()) c.Fail(skin, "a skin is a folder named by the skin");
      if (!names.insert(*skin.name).second) c.Fail(skin, "skin '" + *skin.name + "' twice");
      CheckText(skin, *skin.name, c);
      // Optional, so that a missing SkinId can be told from an id of 0, which is legal. The skin
      // is made with a placeholder id because its fields may come in any order; the real id is
      // filled in after the loop.
      std::optional<int16_t> id;
      auto made = std::make_unique<BC::UnitSkinData>(int16_t(0), *skin.name);
      std::set<std::string> seen;
      for (const SourceNode& item : skin.children) {
        const std::string field(item.Name());
        if (!seen.insert(field).second) c.Fail(item, "a second '" + field + "'");
        if (field == "SkinId") {
          // The upper bound is the largest int16_t, so the cast keeps the value.
          id = int16_t(ReadInteger(item, 0, INT16_MAX, c));
          if (!ids.insert(*id).second) c.Fail(item, "skin id " + std::to_string(*id) + " twice");
        } else if (field == "Model") {
          const std::string& path = ValueText(item, c);
          // Model must name a compiled template that has a UnitBehaviour. LobbyModel below is not
          // looked up among the templates; it only has to be filled and within the length limit.
          CheckTemplate(item, path, templates, "UnitBehaviour", "unit template", c);
          made->SetData(BC::UnitSkinDataKind::Model, path);
        } else if (field == "LobbyModel") {
          const std::string& path = ValueText(item, c);
          if (path.empty()) c.Fail(item, "an empty 'LobbyModel'");
          CheckText(item, path, c);
          made->SetData(BC::UnitSkinDataKind::LobbyModel, path);
        } else {
          c.Fail(item, "no skin field '" + field + "'");
        }
      }
      if (!id) c.Fail(skin, "skin '" + *skin.name + "' needs its SkinId");
      made->mSkinId = *id;
      skins.push_back(std::move(made));
    }
    if (skins.empty()) c.Fail(unit, "unit '" + *unit.name + "' lists no skin");
    // Skins with ids 1 and 2 alone are refused here, as is any other list that leaves out 0.
    if (!ids.count(0)) c.Fail(unit, "unit '" + *unit.name + "' has no skin 0, the one its other skins fall back to");
    sets.emplace(*unit.name, std::make_unique<BC::UnitSkinSetData>(std::move(skins)));
  }
  return sets;
}

// Builds the dispatch records in source order. The template stays a path beside the record, and
// the record's TemplateId is not set here. Optional fields that the source leaves out keep the
// record's defaults, apart from LocalScale.
std::vector<ViewRecords::Dispatch> ViewRecords::Dispatches(const SourceNode& root,
                                                           const std::map<std::string, int32_t>& abilities,
                                                           const Templates& templates, Context& c) {
  std::vector<Dispatch> out;
  if (!root.IsFolder()) c.Fail(root, "the dispatches are a folder");
  // Keyed by ability and link together: two abilities may both use the link "Cast", but one
  // ability may use it only once.
  std::set<std::pair<std::string, std::string>> links;
  for (const SourceNode& node : root.children) {
    if (!node.IsFolder() || !node.name || node.name->empty()) c.Fail(node, "a dispatch is a folder named by its link");
    c.record = *node.name;
    CheckText(node, *node.name, c);
    Dispatch d;
    d.link = *node.name;
    d.record = std::make_unique<BC::DispatchResData>();
    // Refers to the record on the heap, which d.record owns, so the fields below are written
    // straight into it.
    BC::DispatchResData& r = *d.record;
    // Besides finding repeated fields, this tells after the loop whether LocalScale was given.
    std::set<std::string> seen;
    for (const SourceNode& item : node.children) {
      const std::string field(item.Name());
      if (!seen.insert(field).second) c.Fail(item, "a second '" + field + "'");
      if (field == "Ability") {
        d.ability = ValueText(item, c);
        if (!abilities.count(d.ability)) c.Fail(item, "no ability named '" + d.ability + "' in Algorithms.xml");
      } else if (field == "Template") {
        d.templatePath = ValueText(item, c);
        CheckTemplate(item, d.templatePath, templates, "ArvFxBehaviour", "effect", c);
      } else if (field == "FromAnchor") {
        r.FromAnchor = ReadAnchor(item, c);
      } else if (field == "FromLocalPosition") {
        r.FromLocalPosition = ReadVector3(item, c);
      } else if (field == "ToAnchor") {
        r.ToAnchor = ReadAnchor(item, c);
      } else if (field == "ToLocalPosition") {
        r.ToLocalPosition = ReadVector3(item, c);
      } else if (field == "LocalScale") {
        r.LocalScale = ReadVector3(item, c);
      } else if (field == "IgnoreRotation") {
        ReadScalar(item, r.IgnoreRotation, c);
      } else if (field == "FlipOrientation") {
        ReadScalar(item, r.FlipOrientation, c);
      } else {
        c.Fail(item, "no dispatch field '" + field + "'");
      }
    }
    // Ability and Template are checked once all fields are read, as they may stand anywhere in the
    // folder. The test for a repeated link comes after them because its key needs the ability.
    if (d.ability.empty()) c.Fail(node, "a dispatch needs its Ability");
    if (d.templatePath.empty()) c.Fail(node, "a dispatch needs its Template");
    // Unscaled unless it says so: a zero scale would never be seen.
    if (!seen.count("LocalScale")) r.LocalScale = Geom3d::Vector3(1.0f, 1.0f, 1.0f);
    if (!links.emplace(d.ability, d.link).second) {
      c.Fail(node, "a second dispatch '" + d.link + "' of ability '" + d.ability + "'");
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace Tools::Content
