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

float Finite(const SourceNode& at, double v, Context& c) {
  if (!std::isfinite(v) || std::fabs(v) > 3.4e38) c.Fail(at, "'" + std::to_string(v) + "' is no 32-bit number");
  return static_cast<float>(v);
}

Vector3 ReadVector(const SourceNode& node, Context& c) {
  const std::vector<std::string> words = Words(ValueText(node, c));
  if (words.size() != 3) c.Fail(node, "'" + *node.value + "' is no 'x y z'");
  float v[3];
  for (size_t i = 0; i < 3; ++i) v[i] = Finite(node, ReadReal(WordNode(node, words[i]), c), c);
  return Vector3(v[0], v[1], v[2]);
}

Color ReadColor(const SourceNode& node, Context& c) {
  const std::vector<std::string> words = Words(ValueText(node, c));
  if (words.size() != 4) c.Fail(node, "'" + *node.value + "' is no colour 'r g b a'");
  uint8_t v[4];
  for (size_t i = 0; i < 4; ++i) v[i] = static_cast<uint8_t>(ReadInteger(WordNode(node, words[i]), 0, 255, c));
  return Color::Rgba(v[0], v[1], v[2], v[3]);
}

void CheckText(const SourceNode& at, const std::string& text, Context& c) {
  if (text.size() > SceneTemplateLibrary::MAX_TEXT) {
    c.Fail(at, "a text longer than " + std::to_string(SceneTemplateLibrary::MAX_TEXT) + " bytes");
  }
}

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
    } else if (field == "SortingOrder") {
      r.sortingOrder = static_cast<int32_t>(ReadInteger(item, INT32_MIN, INT32_MAX, c));
    } else if (field == "Materials" && item.IsFolder()) {
      for (const SourceNode& m : item.children) {
        if (!m.name || m.name->empty()) c.Fail(m, "a material colour needs a name");
        CheckText(m, *m.name, c);
        r.materialColors.emplace_back(*m.name, ReadColor(m, c));
      }
    } else {
      c.Fail(item, "no renderer field '" + std::string(field) + "'");
    }
  }
  if (r.asset.empty()) c.Fail(folder, "a renderer needs its Asset");
  return r;
}

TemplateComponent ReadComponent(const SourceNode& folder, Context& c) {
  const std::string type(folder.Name());
  const Client::Battle::View::ViewComponentKind* kind = Client::Battle::View::FindViewComponent(type);
  if (kind == nullptr) c.Fail(folder, "no view component '" + type + "'");
  TemplateComponent component;
  component.type = type;
  std::set<std::string> seen;
  for (const SourceNode& item : folder.children) {
    const std::string key(item.Name());
    if (!Client::Battle::View::HasViewProperty(*kind, key)) c.Fail(item, "no property '" + key + "' of " + type);
    if (!seen.insert(key).second) c.Fail(item, "a second '" + key + "'");
    if (Client::Battle::View::IsViewText(*kind, key)) {
      const std::string text = ValueText(item, c);
      CheckText(item, text, c);
      component.properties.emplace_back(key, text);
      continue;
    }
    const double v = ReadReal(item, c);
    Finite(item, v, c);
    component.properties.emplace_back(key, ValueText(item, c));
  }
  return component;
}

void ReadNode(const SourceNode& folder, TemplateNode& node, int32_t depth, size_t& count, Context& c) {
  if (!folder.IsFolder()) c.Fail(folder, "a node is a folder");
  if (depth > SceneTemplateLibrary::MAX_DEPTH) c.Fail(folder, "nodes nested deeper than " + std::to_string(SceneTemplateLibrary::MAX_DEPTH));
  if (++count > SceneTemplateLibrary::MAX_NODES) c.Fail(folder, "more nodes than a template file holds");
  for (const SourceNode& item : folder.children) {
    const std::string_view field = item.Name();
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
        TemplateNode made;
        made.name = *child.name;
        CheckText(child, made.name, c);
        ReadNode(child, made, depth + 1, count, c);
        node.children.push_back(std::move(made));
      }
    } else {
      c.Fail(item, "no node field '" + std::string(field) + "'");
    }
    if (node.renderers.size() > 0xFFFF || node.components.size() > 0xFFFF || node.children.size() > 0xFFFF) {
      c.Fail(item, "more entries than a template node holds");
    }
  }
}

}  // namespace

std::vector<SceneTemplate> ViewTemplates::Compile(const std::string& sourceDir, Context& c) {
  std::vector<SceneTemplate> out;
  const fs::path dir = fs::path(sourceDir) / "view";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::set<std::string> paths;
  for (const fs::path& file : files) {
    c.file = "content/view/" + file.filename().string();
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
      const size_t slash = made.path.find_last_of('/');
      std::string stem = made.path.substr(slash == std::string::npos ? 0 : slash + 1);
      made.root.name = stem.substr(0, stem.find('.'));
      size_t count = 0;
      ReadNode(t, made.root, 0, count, c);
      out.push_back(std::move(made));
    }
  }
  return out;
}

}  // namespace Tools::Content
