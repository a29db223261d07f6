/*
 * Reads the layout XML into trees of named string values, merges each layout with the one it uses,
 * and computes rectangles from the result. The constructor fills mRaw once; Layout resolves an
 * entry on first request and keeps it in mResolved. Find walks a path down such a resolved tree,
 * placing each node inside its parent's rectangle, and Row and ListSpacing build on Find. Elements
 * point into the cached trees, so they must not outlive the LayoutGeometry that returned them.
 */
#include "testing/screens/LayoutGeometry.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "testing/TreePaths.h"

namespace Testing::Screens {

namespace fs = std::filesystem;
using Platform::Render::Color;
using Platform::Render::Rect;
using Platform::Render::Vec2;

namespace {

// Attributes are stored before child elements, so a value element replaces an attribute with the
// same key. The name is kept out of the values, otherwise Overlay would treat it as one.
LayoutGeometry::Node Read(const pugi::xml_node& folder, const std::string& file) {
  LayoutGeometry::Node n;
  n.name = folder.attribute("name").value();
  n.file = file;
  // The shorthand "anchor" is split on reading: "0.5 1" becomes both anchorMin and anchorMax, so
  // the later steps know only these two keys.
  auto put = [&n](const std::string& key, const std::string& value) {
    if (key == "anchor") {
      n.values["anchorMin"] = value;
      n.values["anchorMax"] = value;
    } else {
      n.values[key] = value;
    }
  };
  for (pugi::xml_attribute a = folder.first_attribute(); a; a = a.next_attribute()) {
    if (std::string(a.name()) != "name") put(a.name(), a.value());
  }
  for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const std::string tag = c.name();
    const std::string name = c.attribute("name").value();
    if (tag != "folder") {
      put(name, c.attribute("value").value());
      continue;
    }
    if (name == "States") continue;
    // A row template is kept apart from the children, so a path does not find it and a layout
    // group leaves no room for it.
    if (name == "Row") {
      n.row.push_back(Read(c, file));
      n.row.back().name = "Row";
      continue;
    }
    n.children.push_back(Read(c, file));
  }
  return n;
}

// Lays `over` on top of `base`: its values win, and children are matched by name and merged
// recursively.
void Overlay(LayoutGeometry::Node& base, const LayoutGeometry::Node& over) {
  const auto& v = over.values;
  // Place lets explicit anchors, position, size and pivot override what stretch yields, so
  // inherited ones must go or they would defeat the new stretch. Those that `over` sets itself are
  // put back by the copy below.
  if (v.count("stretch")) {
    for (const char* k : {"anchorMin", "anchorMax", "position", "size", "pivot"}) base.values.erase(k);
  }
  // In the other direction, an inherited stretch would still supply size and position to an
  // element that now has its own anchors.
  if (v.count("anchorMin") || v.count("anchorMax")) base.values.erase("stretch");
  // A literal text and a term replace each other, so the element does not end up with an inherited
  // one beside its own.
  if (v.count("text")) base.values.erase("term");
  if (v.count("term")) base.values.erase("text");
  for (const auto& [k, value] : v) {
    if (k != "use") base.values[k] = value;
  }
  // Rows are replaced as a whole, not merged; an empty row list keeps the inherited one.
  if (!over.row.empty()) base.row = over.row;
  for (const LayoutGeometry::Node& c : over.children) {
    auto same = std::find_if(base.children.begin(), base.children.end(),
                             [&c](const LayoutGeometry::Node& b) { return b.name == c.name; });
    // A new child goes after the inherited ones. One with its own `use` replaces its namesake
    // completely, and Resolve expands it afterwards; the others are merged.
    if (same == base.children.end()) {
      base.children.push_back(c);
    } else if (c.values.count("use")) {
      *same = c;
    } else {
      Overlay(*same, c);
    }
  }
}

// Reads numbers separated by white space and stops at the first piece that is not one, so "10 x 5"
// gives only 10.
std::vector<float> Floats(const std::string& text) {
  std::vector<float> out;
  std::istringstream in(text);
  float f;
  while (in >> f) out.push_back(f);
  return out;
}

// Gives the fallback both when the key is absent and when its value does not hold exactly two
// numbers.
Vec2 Pair(const LayoutGeometry::Node& n, const char* key, Vec2 fallback) {
  auto it = n.values.find(key);
  if (it == n.values.end()) return fallback;
  const std::vector<float> f = Floats(it->second);
  return f.size() == 2 ? Vec2{f[0], f[1]} : fallback;
}

// The node's rectangle inside `p` as the layout's values place it.
Rect Place(const LayoutGeometry::Node& n, const Rect& p) {
  // With no values at all these defaults make the node fill its parent.
  Vec2 anchorMin{0.0f, 0.0f}, anchorMax{1.0f, 1.0f}, pivot{0.5f, 0.5f}, position{0.0f, 0.0f}, size{0.0f, 0.0f};
  auto stretch = n.values.find("stretch");
  if (stretch != n.values.end()) {
    const std::vector<float> s = Floats(stretch->second);
    if (s.size() == 4) {
      // The four numbers are insets from the left, top, right and bottom. With default anchors and
      // pivot, "10 20 30 40" in a 400 x 300 parent gives size (-40, -60) and position (-10, -10),
      // hence the rectangle 10, 20, 360, 240.
      size = Vec2{-(s[0] + s[2]), -(s[1] + s[3])};
      position = Vec2{(s[0] - s[2]) * 0.5f, (s[1] - s[3]) * 0.5f};
    }
  }
  anchorMin = Pair(n, "anchorMin", anchorMin);
  anchorMax = Pair(n, "anchorMax", anchorMax);
  pivot = Pair(n, "pivot", pivot);
  position = Pair(n, "position", position);
  size = Pair(n, "size", size);
  const float aMinX = p.x + anchorMin.x * p.w, aMaxX = p.x + anchorMax.x * p.w;
  const float aMinY = p.y + anchorMin.y * p.h, aMaxY = p.y + anchorMax.y * p.h;
  // The size is added to the span between the anchors, so it is the full size only where the
  // anchors coincide. Anchors and pivot 0.5 0.5, size 200 50 and position 0 10 on 1920 x 1080 put
  // the pivot at (960, 550) and the rectangle at 860, 525, 200, 50.
  const float w = aMaxX - aMinX + size.x;
  const float h = aMaxY - aMinY + size.y;
  const float px = aMinX + (aMaxX - aMinX) * pivot.x + position.x;
  const float py = aMinY + (aMaxY - aMinY) * pivot.y + position.y;
  return Rect{px - w * pivot.x, py - h * pivot.y, w, h};
}

bool Inactive(const LayoutGeometry::Node& n) {
  auto it = n.values.find("active");
  return it != n.values.end() && (it->second == "false" || it->second == "False" || it->second == "0");
}

// `hidden` brings in the state of the parents. The element keeps a pointer to `n`, so `n` must be
// a node of a cached tree and not a temporary.
LayoutGeometry::Element Describe(const LayoutGeometry::Node& n, const Rect& r, bool hidden) {
  LayoutGeometry::Element e;
  e.rect = r;
  e.node = &n;
  e.hidden = hidden || Inactive(n);
  auto get = [&n](const char* k) {
    auto it = n.values.find(k);
    return it == n.values.end() ? std::string() : it->second;
  };
  if (!get("color").empty()) e.color = LayoutGeometry::ParseColor(get("color"));
  const std::string border = get("border");
  if (!border.empty()) {
    // The width follows the colour after a space: "#ff0000 2" is red and 2 wide. Without a space
    // the whole text is the colour and the width stays 0.
    const size_t space = border.find(' ');
    e.border = LayoutGeometry::ParseColor(border.substr(0, space));
    if (space != std::string::npos) e.borderWidth = std::strtof(border.c_str() + space + 1, nullptr);
  }
  e.term = get("term");
  e.text = get("text");
  e.image = get("image");
  if (!get("fontSize").empty()) e.fontSize = std::atoi(get("fontSize").c_str());
  return e;
}

}  // namespace

// Takes "#rrggbb", with alpha 255, or "#rrggbbaa": "#ff800040" gives 255, 128, 0, 64. Text of
// another length or without the # gives no colour.
std::optional<Color> LayoutGeometry::ParseColor(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  uint8_t parts[4] = {0, 0, 0, 255};
  for (size_t i = 1; i + 1 < text.size(); i += 2) {
    parts[(i - 1) / 2] = static_cast<uint8_t>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16));
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

LayoutGeometry::LayoutGeometry() {
  const fs::path ui = fs::path(CLIENT_CONTENT_SOURCE_DIR) / "ui";
  std::vector<fs::path> files{ui / "Layouts.xml"};
  std::vector<fs::path> screens;
  std::error_code error;
  // With the error code, a folder that cannot be opened yields no entries instead of an exception.
  for (const auto& entry : fs::directory_iterator(ui / "screens", error)) {
    if (entry.path().extension() == ".xml") screens.push_back(entry.path());
  }
  // A later file replaces a layout of the same name, and directory order is unspecified, so
  // sorting fixes which one wins. Layouts.xml stays first, so the screens' files override it.
  std::sort(screens.begin(), screens.end());
  files.insert(files.end(), screens.begin(), screens.end());
  for (const fs::path& file : files) {
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) continue;
    for (pugi::xml_node section = doc.document_element().first_child(); section; section = section.next_sibling()) {
      if (std::string(section.attribute("name").value()) != "Layouts") continue;
      for (pugi::xml_node layout = section.first_child(); layout; layout = layout.next_sibling()) {
        if (layout.type() != pugi::node_element) continue;
        Node n = Read(layout, file.filename().string());
        mRaw[n.name] = std::move(n);
      }
    }
  }
}

// Resolves the used layout first and lays the node over it. The depth limit ends layouts that use
// each other in a circle: at depth 8 a `use` is dropped without being followed.
LayoutGeometry::Node LayoutGeometry::Resolve(const Node& n, int32_t depth) const {
  Node out = n;
  auto use = n.values.find("use");
  if (use != n.values.end() && depth < 8) {
    auto part = mRaw.find(use->second);
    if (part != mRaw.end()) {
      Node base = Resolve(part->second, depth + 1);
      base.name = n.name;
      // The used layout's "window" value is not inherited; the node has one only if it sets it
      // itself.
      base.values.erase("window");
      Overlay(base, n);
      out = std::move(base);
    }
  }
  out.values.erase("use");
  // Children keep the current depth instead of starting at 0, so a layout whose child uses that
  // same layout also reaches the limit.
  for (Node& c : out.children) c = Resolve(c, depth);
  for (Node& r : out.row) r = Resolve(r, depth);
  return out;
}

// The cache holds shared pointers and entries are not removed, so a returned pointer stays valid
// as later layouts are added. An unknown name is not cached.
const LayoutGeometry::Node* LayoutGeometry::Layout(const std::string& name) const {
  auto done = mResolved.find(name);
  if (done != mResolved.end()) return done->second.get();
  auto raw = mRaw.find(name);
  if (raw == mRaw.end()) return nullptr;
  auto resolved = std::make_shared<Node>(Resolve(raw->second, 0));
  mResolved[name] = resolved;
  return resolved.get();
}

// The first part of the path names the layout, placed on the whole canvas; each further part names
// a direct child. A part that matches nothing ends the search without a result.
std::optional<LayoutGeometry::Element> LayoutGeometry::Find(const std::string& path, Vec2 canvas) const {
  const size_t slash = path.find('/');
  const Node* at = Layout(path.substr(0, slash));
  if (at == nullptr) return std::nullopt;
  Rect r = Place(*at, Rect{0.0f, 0.0f, canvas.x, canvas.y});
  bool hidden = Inactive(*at);
  std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  while (!rest.empty()) {
    const size_t s = rest.find('/');
    const std::string part = rest.substr(0, s);
    rest = s == std::string::npos ? std::string() : rest.substr(s + 1);
    const Node* parent = at;
    const Rect parentRect = r;
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [&part](const Node& c) { return c.name == part; });
    if (it == parent->children.end()) return std::nullopt;
    // Inside a layout group a child's own anchors and position are ignored. In a Vertical group
    // with spacing 10 and active children 40 and 60 high, the third child starts 40 + 10 + 60 + 10
    // = 120 below the parent's top.
    auto layout = parent->values.find("layout");
    if (layout != parent->values.end() && (layout->second == "Horizontal" || layout->second == "Vertical")) {
      // A layout group lines the active children up from its top left.
      const bool across = layout->second == "Horizontal";
      const float spacing = parent->values.count("spacing") ? std::strtof(parent->values.at("spacing").c_str(), nullptr) : 0.0f;
      float along = 0.0f;
      for (const Node& c : parent->children) {
        const Vec2 size = Pair(c, "size", Vec2{});
        // Tested before the inactive check, so an inactive element still gets the place it would
        // take, while inactive siblings before it take no room.
        if (&c == &*it) {
          r = across ? Rect{parentRect.x + along, parentRect.y, size.x, size.y}
                     : Rect{parentRect.x, parentRect.y + along, size.x, size.y};
          break;
        }
        if (Inactive(c)) continue;
        along += (across ? size.x : size.y) + spacing;
      }
    } else {
      r = Place(*it, parentRect);
    }
    hidden = hidden || Inactive(*it);
    at = &*it;
  }
  return Describe(*at, r, hidden);
}

// The template has no place in the list yet, so its rectangle starts at 0, 0 with its own size.
// The list's hidden state is not passed on.
std::optional<LayoutGeometry::Element> LayoutGeometry::Row(const std::string& listPath) const {
  const std::optional<Element> list = Find(listPath);
  if (!list || list->node->row.empty()) return std::nullopt;
  const Node& row = list->node->row.front();
  const Vec2 size = Pair(row, "size", Vec2{});
  return Describe(row, Rect{0.0f, 0.0f, size.x, size.y}, false);
}

// A missing list and a list without the value both give 0.
float LayoutGeometry::ListSpacing(const std::string& listPath) const {
  const std::optional<Element> list = Find(listPath);
  if (!list) return 0.0f;
  auto it = list->node->values.find("listSpacing");
  return it == list->node->values.end() ? 0.0f : std::strtof(it->second.c_str(), nullptr);
}

}  // namespace Testing::Screens
