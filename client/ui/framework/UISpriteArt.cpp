/*
 * Keeps one table of sprite names and the simple shapes they are drawn as, filled from JSON text
 * and shared by every caller. A lookup made before any load fills the table from the built-in
 * text; an explicit load throws the old contents away first. A bad entry costs only itself, while
 * text that does not parse leaves the table empty. Nothing locks the table, so loads and lookups
 * belong on one thread.
 */
#include "client/ui/framework/UISpriteArt.h"

#include <map>

#include "log/Log.h"
#include "platform/json/Json.h"

namespace Client::UI {

namespace {

struct ArtList {
  std::map<std::string, UISpriteArt::Described, std::less<>> sprites;
  bool loaded = false;
};

ArtList& List() {
  static ArtList list;
  return list;
}

bool ReadColor(const std::string& text, Platform::Render::Color& out) {
  // Six digits leave the alpha at its preset 255. "#FF8000" gives 255, 128, 0, 255, and
  // "#FF800080" ends in 128 instead. On failure `out` keeps what it held.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  uint8_t parts[4] = {0, 0, 0, 255};
  for (size_t i = 1; i + 1 < text.size(); i += 2) {
    int32_t v = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = text[i + k];
      const int32_t d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    parts[(i - 1) / 2] = static_cast<uint8_t>(v);
  }
  out = Platform::Render::Color{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

}  // namespace

int32_t UISpriteArt::Load(std::string_view json, const std::string& file) {
  ArtList& list = List();
  // Set before parsing, so text that fails to parse still counts as loaded and Find does not parse
  // and log it again on each lookup.
  list.loaded = true;
  list.sprites.clear();
  Platform::Json::Value root;
  try {
    root = Platform::Json::ParseObject(json);
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", file, e.what());
    // A list that cannot be read as a whole counts as one refusal, whatever it holds.
    return 1;
  }
  const auto entries = root.find("sprites");
  if (entries == root.end() || !entries->is_array()) {
    Shared::Log::e("{0}: no \"sprites\" list", file);
    return 1;
  }
  int32_t refused = 0;
  size_t index = 0;
  for (const Platform::Json::Value& entry : *entries) {
    // Counts from 0 over the whole list, recipes included, so the number in the log is the entry's
    // place in the JSON array.
    const std::string where = "sprite #" + std::to_string(index++);
    try {
      if (!entry.is_object()) throw Platform::Json::JsonError("not an object");
      // A recipe (layers, not a shape) is art of the atlas only.
      if (entry.find("shape") == entry.end()) continue;
      std::string asset, shape = "Circle", fill = "#FFFFFFFF", edge = "#000000FF";
      Platform::Json::Read(entry, "asset", asset);
      Platform::Json::Read(entry, "shape", shape);
      Platform::Json::Read(entry, "fill", fill);
      Platform::Json::Read(entry, "edge", edge);
      Described d;
      if (shape == "Circle") d.shape = Shape::Circle;
      else if (shape == "Square") d.shape = Shape::Square;
      else if (shape == "Diamond") d.shape = Shape::Diamond;
      else if (shape == "Ring") d.shape = Shape::Ring;
      else throw Platform::Json::JsonError("unknown shape '" + shape + "'");
      if (!ReadColor(fill, d.fill) || !ReadColor(edge, d.edge)) throw Platform::Json::JsonError("a colour that is not #RRGGBBAA");
      if (asset.empty()) throw Platform::Json::JsonError("no asset");
      // When two entries name the same asset, the later one wins.
      list.sprites[asset] = d;
    } catch (const std::exception& e) {
      Shared::Log::e("{0}: {1}: {2}", file, where, e.what());
      ++refused;
    }
  }
  return refused;
}

const UISpriteArt::Described* UISpriteArt::Find(std::string_view sprite) {
  ArtList& list = List();
  if (!list.loaded) Load(BuiltinText(), "content/ui/Sprites.json");
  const auto it = list.sprites.find(sprite);
  // The pointer leads into the table, so the next Load makes it dangle; use it at once rather than
  // keep it.
  return it == list.sprites.end() ? nullptr : &it->second;
}

}  // namespace Client::UI
