#include "fuzz/bodies/ContentSourceFuzz.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/content/SourceTree.h"
#include "tools/content/ViewTemplates.h"

namespace Tools::Content::Fuzz {

namespace {

bool SameTree(const SourceNode& a, const SourceNode& b) {
  if (a.tag != b.tag || a.name != b.name || a.value != b.value || a.children.size() != b.children.size()) return false;
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!SameTree(a.children[i], b.children[i])) return false;
  }
  return true;
}

// A fault of a reader: located in the text, with a reason.
bool Located(const ContentError& error) { return error.File() == "fuzz.xml" && error.Line() >= 0 && !error.Reason().empty(); }

// A unit template and an effect template, as content/view/ holds them.
const ViewRecords::Templates& Templates() {
  static const std::vector<Platform::Scene::SceneTemplate> templates = [] {
    std::vector<Platform::Scene::SceneTemplate> made(2);
    made[0].path = "unit";
    made[0].root.components.push_back(Platform::Scene::TemplateComponent{"UnitBehaviour", {}});
    made[1].path = "effect";
    made[1].root.components.push_back(Platform::Scene::TemplateComponent{"ArvFxBehaviour", {}});
    return made;
  }();
  static const ViewRecords::Templates byPath = ViewRecords::ByPath(templates);
  return byPath;
}

// The tree read as the units' skins and as the dispatches' visuals, against
// one unit ("Warden"), one ability ("Arrow") and the two templates: each is
// refused with a located fault, or its records hold only what was checked.
bool ReadViewRecords(const SourceNode& tree) {
  Context c;
  c.file = "fuzz.xml";
  try {
    const auto skins = ViewRecords::UnitSkins(tree, {"Warden"}, Templates(), c);
    for (const auto& [unit, set] : skins) {
      if (unit != "Warden" || set == nullptr || !set->IsSkinExists(0)) return false;
      for (const auto& skin : set->Skins()) {
        const std::string& model = skin->GetData(Shared::Battle::Common::UnitSkinDataKind::Model);
        if (skin->SkinId() < 0 || (!model.empty() && model != "unit")) return false;
      }
    }
  } catch (const ContentError& error) {
    if (!Located(error)) return false;
  }
  try {
    const auto dispatches = ViewRecords::Dispatches(tree, {{"Arrow", 1}}, Templates(), c);
    std::set<std::string> links;
    for (const ViewRecords::Dispatch& d : dispatches) {
      if (d.ability != "Arrow" || d.templatePath != "effect" || d.record == nullptr || !links.insert(d.link).second) {
        return false;
      }
    }
  } catch (const ContentError& error) {
    if (!Located(error)) return false;
  }
  return true;
}

}  // namespace

bool ReadContentSource(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SourceNode tree;
  try {
    tree = SourceTree::Parse(text, "fuzz.xml");
  } catch (const ContentError& error) {
    // A fault names the file, a line within the text and a reason.
    return error.File() == "fuzz.xml" && error.Line() >= 0 && !error.Reason().empty();
  }
  const std::string again = SourceTree::ToXml(tree);
  try {
    if (!SameTree(tree, SourceTree::Parse(again, "again.xml"))) return false;
  } catch (const ContentError&) {
    return false;
  }
  return ReadViewRecords(tree);
}

}  // namespace Tools::Content::Fuzz
