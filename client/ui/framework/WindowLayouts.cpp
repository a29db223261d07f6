#include "client/ui/framework/WindowLayouts.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "client/ui/framework/HelperExtension.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"
#include "log/Log.h"

namespace Client::UI {

// One element of a layout with its values checked.
struct WindowLayouts::Node {
  std::string name;
  std::optional<Vec2> anchorMin, anchorMax, pivot, position, size, scale;
  std::optional<std::vector<float>> stretch;
  std::optional<bool> active, raycast, ignoreLayout, mesh;
  std::optional<std::string> image;
  std::optional<Color> color, textColor;
  std::optional<std::string> text;
  std::optional<int32_t> fontSize;
  std::optional<Platform::Render::TextAlign> align;
  std::optional<bool> group, interactable, blocksRaycasts;
  std::optional<float> alpha;
  std::optional<UIElement::LayoutGroup::Kind> layout;
  std::optional<float> spacing;
  std::optional<Vec2> cellSize, gridSpacing;
  std::optional<int32_t> constraintCount;
  std::optional<bool> byColumns;
  std::vector<Node> children;
};

namespace {

struct Layout {
  std::string file;
  WindowLayouts::Node root;
};

std::map<std::string, Layout, std::less<>>& Registry() {
  static std::map<std::string, Layout, std::less<>> registry;
  return registry;
}

class BadValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<float> Numbers(const std::string& text, size_t count, const std::string& key) {
  std::vector<float> out;
  const char* at = text.c_str();
  while (*at != '\0') {
    while (*at == ' ') ++at;
    if (*at == '\0') break;
    char* end = nullptr;
    const float v = std::strtof(at, &end);
    if (end == at || !std::isfinite(v)) throw BadValue("bad " + key + " '" + text + "'");
    out.push_back(v);
    at = end;
  }
  if (out.size() != count) throw BadValue("bad " + key + " '" + text + "'");
  return out;
}

Vec2 ToVec2(const std::string& text, const std::string& key) {
  const std::vector<float> v = Numbers(text, 2, key);
  return Vec2{v[0], v[1]};
}

float ToFloat(const std::string& text, const std::string& key) { return Numbers(text, 1, key)[0]; }

bool ToBool(const std::string& text, const std::string& key) {
  if (text == "true" || text == "True" || text == "1") return true;
  if (text == "false" || text == "False" || text == "0") return false;
  throw BadValue("bad " + key + " '" + text + "'");
}

int32_t ToInt(const std::string& text, const std::string& key) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) throw BadValue("bad " + key + " '" + text + "'");
  return static_cast<int32_t>(v);
}

Color ToColor(const std::string& text, const std::string& key) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') throw BadValue("bad " + key + " '" + text + "'");
  uint8_t parts[4] = {0, 0, 0, 255};
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int32_t byte = 0;
    for (size_t k = 1; k <= 2; ++k) {
      const char c = text[i + k];
      int32_t d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else throw BadValue("bad " + key + " '" + text + "'");
      byte = byte * 16 + d;
    }
    parts[i / 2] = static_cast<uint8_t>(byte);
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

void Read(WindowLayouts::Node& node, Shared::Storage::StorageFolder& folder, const std::string& path) {
  std::set<std::string> names;
  for (int32_t i = 0; i < folder.Count(); ++i) {
    const auto& item = folder.GetItem(i);
    if (!item) continue;
    const std::string key = item->Name().value_or("");
    if (auto sub = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item)) {
      if (key.empty()) throw BadValue(path + ": an element without a name");
      if (!names.insert(key).second) throw BadValue(path + "/" + key + ": a second element of that name");
      WindowLayouts::Node child;
      child.name = key;
      Read(child, *sub, path + "/" + key);
      node.children.push_back(std::move(child));
      continue;
    }
    const std::string v = item->asString();
    try {
      if (key == "anchor") {
        node.anchorMin = node.anchorMax = ToVec2(v, key);
      } else if (key == "anchorMin") {
        node.anchorMin = ToVec2(v, key);
      } else if (key == "anchorMax") {
        node.anchorMax = ToVec2(v, key);
      } else if (key == "pivot") {
        node.pivot = ToVec2(v, key);
      } else if (key == "position") {
        node.position = ToVec2(v, key);
      } else if (key == "size") {
        node.size = ToVec2(v, key);
      } else if (key == "scale") {
        node.scale = ToVec2(v, key);
      } else if (key == "stretch") {
        node.stretch = Numbers(v, 4, key);
      } else if (key == "active") {
        node.active = ToBool(v, key);
      } else if (key == "raycast") {
        node.raycast = ToBool(v, key);
      } else if (key == "ignoreLayout") {
        node.ignoreLayout = ToBool(v, key);
      } else if (key == "mesh") {
        node.mesh = ToBool(v, key);
      } else if (key == "image") {
        node.image = v;
      } else if (key == "color") {
        node.color = ToColor(v, key);
      } else if (key == "textColor") {
        node.textColor = ToColor(v, key);
      } else if (key == "text") {
        node.text = v;
      } else if (key == "fontSize") {
        const int32_t s = ToInt(v, key);
        if (s < 1 || s > 512) throw BadValue("bad fontSize '" + v + "'");
        node.fontSize = s;
      } else if (key == "align") {
        if (v == "Left") node.align = Platform::Render::TextAlign::Left;
        else if (v == "Center") node.align = Platform::Render::TextAlign::Center;
        else if (v == "Right") node.align = Platform::Render::TextAlign::Right;
        else throw BadValue("bad align '" + v + "'");
      } else if (key == "group") {
        node.group = ToBool(v, key);
      } else if (key == "alpha") {
        const float a = ToFloat(v, key);
        if (a < 0.0f || a > 1.0f) throw BadValue("bad alpha '" + v + "'");
        node.alpha = a;
      } else if (key == "interactable") {
        node.interactable = ToBool(v, key);
      } else if (key == "blocksRaycasts") {
        node.blocksRaycasts = ToBool(v, key);
      } else if (key == "layout") {
        using Kind = UIElement::LayoutGroup::Kind;
        if (v == "None") node.layout = Kind::None;
        else if (v == "Vertical") node.layout = Kind::Vertical;
        else if (v == "Horizontal") node.layout = Kind::Horizontal;
        else if (v == "Grid") node.layout = Kind::Grid;
        else throw BadValue("bad layout '" + v + "'");
      } else if (key == "spacing") {
        node.spacing = ToFloat(v, key);
      } else if (key == "cellSize") {
        node.cellSize = ToVec2(v, key);
      } else if (key == "gridSpacing") {
        node.gridSpacing = ToVec2(v, key);
      } else if (key == "constraintCount") {
        const int32_t n = ToInt(v, key);
        if (n < 1) throw BadValue("bad constraintCount '" + v + "'");
        node.constraintCount = n;
      } else if (key == "byColumns") {
        node.byColumns = ToBool(v, key);
      } else {
        throw BadValue("unknown value '" + key + "'");
      }
    } catch (const BadValue& e) {
      throw BadValue(path + ": " + e.what());
    }
  }
}

void Apply(const WindowLayouts::Node& n, UIElement& e) {
  if (n.stretch) e.SetStretch((*n.stretch)[0], (*n.stretch)[1], (*n.stretch)[2], (*n.stretch)[3]);
  if (n.anchorMin) e.anchorMin = *n.anchorMin;
  if (n.anchorMax) e.anchorMax = *n.anchorMax;
  if (n.pivot) e.pivot = *n.pivot;
  if (n.position) e.anchoredPosition = *n.position;
  if (n.size) e.sizeDelta = *n.size;
  if (n.scale) e.localScale = *n.scale;
  if (n.active) e.activeSelf = *n.active;
  if (n.ignoreLayout) e.ignoreLayout = *n.ignoreLayout;
  if (n.image) {
    e.hasImage = true;
    e.sprite = *n.image;
    e.raycastTarget = true;
  }
  if (n.mesh) e.hasMesh = *n.mesh;
  if (n.color) {
    if (!e.hasMesh) e.hasImage = true;
    e.color = *n.color;
  }
  if (n.text || n.fontSize || n.textColor || n.align) e.hasLabel = true;
  if (n.text) e.text = *n.text;
  if (n.fontSize) e.fontSize = *n.fontSize;
  if (n.textColor) e.textColor = *n.textColor;
  if (n.align) e.align = *n.align;
  if (n.raycast) e.raycastTarget = *n.raycast;
  if (n.group.value_or(false) || n.alpha || n.interactable || n.blocksRaycasts) e.AddCanvasGroup();
  if (n.alpha) e.canvasGroup.alpha = *n.alpha;
  if (n.interactable) e.canvasGroup.interactable = *n.interactable;
  if (n.blocksRaycasts) e.canvasGroup.blocksRaycasts = *n.blocksRaycasts;
  if (n.layout) e.layoutGroup.kind = *n.layout;
  if (n.spacing) e.layoutGroup.spacing = *n.spacing;
  if (n.cellSize) e.layoutGroup.cellSize = *n.cellSize;
  if (n.gridSpacing) e.layoutGroup.gridSpacing = *n.gridSpacing;
  if (n.constraintCount) e.layoutGroup.constraintCount = *n.constraintCount;
  if (n.byColumns) e.layoutGroup.gridByColumns = *n.byColumns;
  for (const WindowLayouts::Node& c : n.children) Apply(c, e.AddChild(c.name));
  e.RebuildLayout();
}

}  // namespace

int32_t WindowLayouts::Load(const void* data, size_t size, const std::string& file) {
  Shared::Storage::StorageFolder root;
  try {
    std::unique_ptr<Shared::Storage::XmlDocument> doc = XMLExtensions::XDocumentFromBytes(data, size);
    if (!Shared::Storage::CStorageSerializer::loadFromXDoc(doc.get(), root, false)) {
      Shared::Log::e("{0}: not a storage tree", file);
      return 1;
    }
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", file, e.what());
    return 1;
  }
  std::shared_ptr<Shared::Storage::StorageFolder> layouts = root.GetFolder("Layouts");
  if (!layouts) {
    Shared::Log::e("{0}: no Layouts folder", file);
    return 1;
  }
  int32_t refused = 0;
  std::set<std::string> seen;
  for (int32_t i = 0; i < layouts->Count(); ++i) {
    auto folder = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(layouts->GetItem(i));
    if (!folder) continue;
    const std::string name = folder->Name().value_or("");
    if (name.empty() || !seen.insert(name).second) {
      Shared::Log::e("{0}: {1}: {2}", file, name, name.empty() ? "a window without a name" : "a second layout of that window");
      ++refused;
      continue;
    }
    Layout layout;
    layout.file = file;
    layout.root.name = name;
    try {
      Read(layout.root, *folder, name);
    } catch (const std::exception& e) {
      // The message starts with the element's path from the window.
      Shared::Log::e("{0}: {1}", file, e.what());
      ++refused;
      continue;
    }
    Registry()[name] = std::move(layout);
  }
  return refused;
}

int32_t WindowLayouts::LoadFile(const std::string& path) {
  try {
    Shared::Storage::XmlText text = Shared::Storage::Xml::ReadFile(path);
    return Load(text.Data(), text.Size(), path);
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", path, e.what());
    return 1;
  }
}

namespace {
bool gBuiltinLoaded = false;
}

void WindowLayouts::LoadBuiltin() {
  if (gBuiltinLoaded) return;
  gBuiltinLoaded = true;
  const std::string_view text = BuiltinText();
  Load(text.data(), text.size(), "content/ui/Layouts.xml");
}

bool WindowLayouts::Has(std::string_view window) { return Registry().find(window) != Registry().end(); }

std::vector<std::string> WindowLayouts::Names() {
  std::vector<std::string> out;
  for (const auto& [name, layout] : Registry()) out.push_back(name);
  return out;
}

void WindowLayouts::Clear() {
  Registry().clear();
  gBuiltinLoaded = false;
}

bool WindowLayouts::Build(std::string_view window, UIElement& root) {
  auto it = Registry().find(window);
  if (it == Registry().end()) {
    Shared::Log::e("No layout of window '{0}'", std::string(window));
    return false;
  }
  Apply(it->second.root, root);
  return true;
}

UIElement* WindowLayouts::Bind(UIElement& root, std::string_view path) {
  if (UIElement* e = root.Find(path)) return e;
  auto it = Registry().find(root.name());
  Shared::Log::e("{0}: {1}: missing element '{2}'", it != Registry().end() ? it->second.file : std::string("?"),
                 root.name(), std::string(path));
  return nullptr;
}

}  // namespace Client::UI
