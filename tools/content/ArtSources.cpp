/*
 * Turns the XML art sources under "art" into one packed atlas image, its sprite table and the
 * rigs. Compile reads each file and hands its root to one shared ArtCompiler, as a rig or as a
 * list of sprites. Both kinds go through the same readers, which check every field as they fill
 * shapes, and end in Draw, which rasterizes a drawing under a unique name. Finish packs the
 * collected rasters once all files are read, so it has to come last. Errors go through Context,
 * whose file and record are set ahead of each step to say where a failure lies.
 */
#include "tools/content/ArtSources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "platform/image/Png.h"
#include "tools/art/SpriteAtlas.h"
#include "tools/art/VectorArt.h"
#include "tools/content/SourceTree.h"

namespace Tools::Content {

// Named: the layer compiles its sources in batches, whose anonymous
// helpers would meet.
namespace ArtSourceParts {

namespace fs = std::filesystem;
using Art::Point;
using Art::VectorShape;
using Platform::Render::Color;
using Platform::Scene::ArtRig;
using Platform::Scene::ArtSprite;
using Platform::Scene::RigCurve;
using Platform::Scene::RigKey;
using Platform::Scene::RigTimeline;

constexpr float DEFAULT_PIXELS_PER_UNIT = 96.0f;
// The largest atlas side given to the packer. Finish stores sprite places and sizes as 16-bit
// values, so this must stay below 65536.
constexpr int32_t MAX_ATLAS = 4096;
// Transparent pixels around a drawing (a stretched one may want none).
constexpr int32_t DEFAULT_PADDING = 2;

using Palette = std::map<std::string, Color, std::less<>>;

// The finite test is needed beside the range test, since a NaN compares false with any limit and
// would slip through. Values up to 1.0e6 either way pass. Like the other readers, this one counts
// on Fail not returning.
float Number(const SourceNode& node, Context& c) {
  const double v = ReadReal(node, c);
  if (!std::isfinite(v) || std::fabs(v) > 1.0e6) c.Fail(node, "'" + *node.value + "' is out of range");
  return float(v);
}

float NumberWord(const SourceNode& node, const std::string& word, Context& c) { return Number(WordNode(node, word), c); }

// Takes exactly `count` words, neither more nor fewer, so callers index the result without a check
// of their own. Each word goes through Number by way of a node made for it, and so meets the same
// range check as a single value.
std::vector<float> Numbers(const SourceNode& node, size_t count, Context& c) {
  const std::vector<std::string> words = Words(ValueText(node, c));
  if (words.size() != count) c.Fail(node, "'" + *node.value + "' needs " + std::to_string(count) + " numbers");
  std::vector<float> out;
  for (const std::string& w : words) out.push_back(NumberWord(node, w, c));
  return out;
}

Point ReadPoint(const SourceNode& node, Context& c) {
  const std::vector<float> v = Numbers(node, 2, c);
  return Point{v[0], v[1]};
}

// "a b; c d; ..." as groups of `per` numbers.
std::vector<std::vector<float>> Groups(const SourceNode& node, size_t per, Context& c) {
  // Empty groups are skipped, so a trailing or doubled ';' does no harm: "0 0; 1 0;" with `per` 2
  // gives two groups. An empty text gives no groups at all, which callers have to refuse
  // themselves where they need some.
  std::vector<std::vector<float>> out;
  const std::string& text = ValueText(node, c);
  size_t start = 0;
  // With `<=` the stretch after the last ';' gets its turn, even when it is empty. When no ';' is
  // left, `end` is the text's size and the next `start` lies past it, which ends the loop.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    const std::vector<std::string> words = Words(text.substr(start, end - start));
    if (!words.empty()) {
      if (words.size() != per) {
        c.Fail(node, "'" + text.substr(start, end - start) + "' needs " + std::to_string(per) + " numbers");
      }
      std::vector<float> g;
      for (const std::string& w : words) g.push_back(NumberWord(node, w, c));
      out.push_back(std::move(g));
    }
    start = end + 1;
  }
  return out;
}

int32_t Hex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Returns nothing for a text of another form rather than failing, so that ReadColor can go on to
// try it as a palette name. "#FF8000" gives 255, 128, 0 and keeps the preset alpha of 255; a
// nine-character text overwrites the alpha too.
std::optional<Color> ParseHex(std::string_view text) {
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
  uint8_t v[4] = {0, 0, 0, 255};
  // `i` stands just before each pair of digits: 0, 2 and 4 for the colour, and 6 for the alpha of
  // the long form, so i / 2 is the channel.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int32_t hi = Hex(text[i + 1]), lo = i + 2 < text.size() ? Hex(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i / 2] = uint8_t(hi * 16 + lo);
  }
  return Color{v[0], v[1], v[2], v[3]};
}

// A colour as written: hexadecimal, or a name of the palette. The names a
// drawing takes from the palette are noted in `used`.
Color ReadColor(const SourceNode& node, const Palette& palette, std::set<std::string>* used, Context& c) {
  const std::string& text = ValueText(node, c);
  // Hexadecimal is tried first and leaves `used` alone, as no skin can change a colour written
  // that way. A palette entry whose own name reads as a hexadecimal colour can therefore never be
  // reached.
  if (const std::optional<Color> hex = ParseHex(text)) return *hex;
  const auto it = palette.find(text);
  if (it == palette.end()) c.Fail(node, "'" + text + "' is no colour '#RRGGBB[AA]' and no palette name");
  if (used != nullptr) used->insert(text);
  return it->second;
}

// Lays the folder's entries over `base`, a later one replacing an earlier one of the same name.
// Entries must be hexadecimal: a palette cannot refer to another colour by name.
Palette ReadPalette(const SourceNode& folder, Palette base, Context& c) {
  for (const SourceNode& item : folder.children) {
    const std::optional<Color> hex = ParseHex(ValueText(item, c));
    if (!hex) c.Fail(item, "'" + *item.value + "' is no colour '#RRGGBB[AA]'");
    base[std::string(item.Name())] = *hex;
  }
  return base;
}

VectorShape ReadShape(const SourceNode& folder, const Palette& palette, std::set<std::string>* used, Context& c) {
  if (!folder.IsFolder()) c.Fail(folder, "a shape is a folder");
  VectorShape s;
  // The kind is looked up ahead of the other fields because it decides which of them are allowed;
  // Kind may thus stand anywhere in the folder.
  const SourceNode* kind = folder.Child("Kind");
  if (kind == nullptr) c.Fail(folder, "a shape needs its Kind");
  const std::string& k = ValueText(*kind, c);
  if (k == "Poly") {
    s.kind = VectorShape::Kind::Poly;
  } else if (k == "Circle") {
    s.kind = VectorShape::Kind::Circle;
  } else if (k == "Ellipse") {
    s.kind = VectorShape::Kind::Ellipse;
  } else if (k == "Capsule") {
    s.kind = VectorShape::Kind::Capsule;
  } else if (k == "Rect") {
    s.kind = VectorShape::Kind::Rect;
  } else {
    c.Fail(*kind, "a shape is a Poly, Circle, Ellipse, Capsule or Rect, not '" + k + "'");
  }
  // Notes that a Fill was written, whatever its colour, for the check after the loop.
  bool filled = false;
  for (const SourceNode& item : folder.children) {
    const std::string_view f = item.Name();
    if (f == "Kind") continue;
    // The kind is part of each condition, so a field that belongs to another kind drops through to
    // the last branch and is refused there: a Radius on a Rect fails as an unknown field.
    if (f == "Points" && s.kind == VectorShape::Kind::Poly) {
      for (const std::vector<float>& g : Groups(item, 2, c)) s.points.push_back(Point{g[0], g[1]});
      if (s.points.size() < 3) c.Fail(item, "a polygon needs three points");
    } else if (f == "Smooth" && s.kind == VectorShape::Kind::Poly) {
      s.smooth = int32_t(ReadInteger(item, 0, 5, c));
    } else if (f == "At" && s.kind != VectorShape::Kind::Poly && s.kind != VectorShape::Kind::Capsule) {
      s.at = ReadPoint(item, c);
    } else if (f == "Radius" && s.kind == VectorShape::Kind::Circle) {
      s.rx = Number(item, c);
    } else if (f == "Radii" && (s.kind == VectorShape::Kind::Ellipse || s.kind == VectorShape::Kind::Capsule)) {
      const std::vector<float> v = Numbers(item, 2, c);
      s.rx = v[0];
      s.ry = v[1];
    } else if (f == "Ends" && s.kind == VectorShape::Kind::Capsule) {
      for (const std::vector<float>& g : Groups(item, 2, c)) s.points.push_back(Point{g[0], g[1]});
      if (s.points.size() != 2) c.Fail(item, "a capsule has two ends");
    } else if (f == "Size" && s.kind == VectorShape::Kind::Rect) {
      const std::vector<float> v = Numbers(item, 2, c);
      // The source gives full width and height while the shape holds half extents: a Size of "4 2"
      // becomes rx 2 and ry 1.
      s.rx = v[0] * 0.5f;
      s.ry = v[1] * 0.5f;
    } else if (f == "Round" && s.kind == VectorShape::Kind::Rect) {
      s.round = Number(item, c);
    } else if (f == "Rotation" && (s.kind == VectorShape::Kind::Ellipse || s.kind == VectorShape::Kind::Rect)) {
      s.rotation = Number(item, c);
    } else if (f == "Fill") {
      s.fill = ReadColor(item, palette, used, c);
      filled = true;
    } else if (f == "Fill2") {
      s.fill2 = ReadColor(item, palette, used, c);
    } else if (f == "Gradient") {
      const std::vector<std::vector<float>> g = Groups(item, 2, c);
      if (g.size() != 2) c.Fail(item, "a gradient runs between two points");
      s.from = Point{g[0][0], g[0][1]};
      s.to = Point{g[1][0], g[1][1]};
    } else if (f == "Radial") {
      ReadScalar(item, s.radial, c);
    } else if (f == "Inner") {
      s.inner = Number(item, c);
      if (s.inner < 0.0f) c.Fail(item, "a negative inner radius");
    } else if (f == "Edge") {
      s.edge = ReadColor(item, palette, used, c);
    } else if (f == "Width") {
      s.edgeWidth = Number(item, c);
      if (s.edgeWidth < 0.0f) c.Fail(item, "a negative outline");
    } else {
      c.Fail(item, "no shape field '" + std::string(f) + "' for a " + k);
    }
  }
  // The checks inside the loop run only for fields that are present. These catch the ones left
  // out, such as a Poly without Points or a Circle without a Radius.
  if (!filled && s.edgeWidth <= 0.0f) c.Fail(folder, "a shape with neither Fill nor an outline");
  if (s.kind == VectorShape::Kind::Capsule && s.points.size() != 2) c.Fail(folder, "a capsule needs its Ends");
  if (s.kind == VectorShape::Kind::Poly && s.points.size() < 3) c.Fail(folder, "a polygon needs its Points");
  if ((s.kind == VectorShape::Kind::Circle || s.kind == VectorShape::Kind::Ellipse || s.kind == VectorShape::Kind::Rect) &&
      !(s.rx > 0.0f) ) {
    c.Fail(folder, "a " + k + " needs its size");
  }
  // Both ends on one point leave the gradient without a direction, so a Gradient written with two
  // equal points is refused like a missing one.
  if (s.fill2 && s.from.x == s.to.x && s.from.y == s.to.y) c.Fail(folder, "Fill2 needs a Gradient of two points");
  return s;
}

// Reads the children as shapes, in the order written. `ppu` and `padding` are optional outputs:
// they keep the caller's value unless the drawing sets its own. With a null pointer the setting is
// not recognised, and such a plain value is then refused by ReadShape for not being a folder; this
// keeps parts of a rig from choosing their own scale.
Art::Drawing ReadDrawing(const SourceNode& folder, const Palette& palette, std::set<std::string>* used, Context& c,
                         float* ppu, int32_t* padding = nullptr) {
  Art::Drawing d;
  for (const SourceNode& item : folder.children) {
    if (item.Name() == "PixelsPerUnit" && ppu != nullptr && !item.IsFolder()) {
      *ppu = Number(item, c);
      if (!(*ppu >= 8.0f && *ppu <= 1024.0f)) c.Fail(item, "pixels per unit from 8 to 1024");
      continue;
    }
    if (item.Name() == "Padding" && padding != nullptr && !item.IsFolder()) {
      const float p = Number(item, c);
      // The floor test refuses fractions, so 2.5 fails instead of being cut to 2.
      if (!(p >= 0.0f && p <= 16.0f) || p != std::floor(p)) c.Fail(item, "a padding of 0 to 16 whole pixels");
      *padding = int32_t(p);
      continue;
    }
    d.shapes.push_back(ReadShape(item, palette, used, c));
  }
  if (d.shapes.empty()) c.Fail(folder, "a drawing without shapes");
  return d;
}

const SourceNode& Folder(const SourceNode& root, const char* name, Context& c) {
  const SourceNode* f = root.Child(name);
  if (f == nullptr || !f->IsFolder()) c.Fail(root, std::string("no '") + name + "' folder");
  return *f;
}

RigCurve ReadCurve(const SourceNode& node, Context& c) {
  const std::string& v = ValueText(node, c);
  if (v == "Linear") return RigCurve::Linear;
  if (v == "Stepped") return RigCurve::Stepped;
  if (v == "Smooth") return RigCurve::Smooth;
  c.Fail(node, "a curve is Linear, Stepped or Smooth, not '" + v + "'");
}

std::vector<RigKey> ReadKeys(const SourceNode& node, size_t values, float duration, Context& c) {
  std::vector<RigKey> keys;
  for (const std::vector<float>& g : Groups(node, values + 1, c)) {
    RigKey k{g[0], g[1], values > 1 ? g[2] : 0.0f};
    // Two keys may share a time; only a step backwards is refused. The small tolerance on the
    // clip's length below admits a last key that rounding puts just past the end.
    if (!keys.empty() && k.time < keys.back().time) c.Fail(node, "keys out of time order");
    if (k.time < 0.0f || k.time > duration + 1e-4f) c.Fail(node, "a key outside the clip's length");
    keys.push_back(k);
  }
  if (keys.empty()) c.Fail(node, "a timeline without keys");
  return keys;
}

// The parts of a rig: a drawing each, and the palette names it uses.
struct PartSource {
  std::string name;
  // Points into the source tree that Rig was given, so it holds only while that tree lives. The
  // drawing is read again from here for each palette.
  const SourceNode* folder = nullptr;
  std::set<std::string> used;
};

// Gathers the art of a whole run: one instance takes all files through Rig and Sprites, so that
// duplicate names are found across files, and then gives everything up in Finish, which is to be
// called once.
class ArtCompiler {
 public:
  explicit ArtCompiler(Context& c) : mContext(c) {}

  // The sections are read in the order of their references, not as they stand in the file: slots
  // name bones and parts, skins name slots and parts, clips name bones. Drawing comes last, when
  // all names and palettes are known. Moving a section up would make its name checks refuse valid
  // input.
  void Rig(const SourceNode& root) {
    Context& c = mContext;
    ArtRig rig;
    const SourceNode* name = root.Child("Name");
    if (name == nullptr) c.Fail(root, "a rig needs its Name");
    rig.name = ValueText(*name, c);
    c.record = rig.name;
    // Parts are drawn as "rig/part", so a '/' in the rig's name would blur where the part's name
    // starts.
    if (rig.name.empty() || rig.name.find('/') != std::string::npos) c.Fail(*name, "a rig's name is a word");
    if (!mRigNames.insert(rig.name).second) c.Fail(*name, "rig '" + rig.name + "' twice");
    float ppu = DEFAULT_PIXELS_PER_UNIT;
    Palette palette;
    // A pass over the top level alone: it settles the scale and the palette before any part is
    // read, wherever they stand, and refuses unknown fields. The larger sections are only let
    // through here.
    for (const SourceNode& item : root.children) {
      const std::string_view f = item.Name();
      if (f == "Mix") {
        rig.mix = Number(item, c);
        if (rig.mix < 0.0f || rig.mix > 2.0f) c.Fail(item, "a mix from 0 to 2 seconds");
      } else if (f == "PixelsPerUnit") {
        ppu = Number(item, c);
        if (!(ppu >= 8.0f && ppu <= 1024.0f)) c.Fail(item, "pixels per unit from 8 to 1024");
      } else if (f == "Palette") {
        palette = ReadPalette(item, palette, c);
      } else if (f != "Name" && f != "Bones" && f != "Slots" && f != "Parts" && f != "Skins" && f != "Clips") {
        c.Fail(item, "no rig field '" + std::string(f) + "'");
      }
    }
    // Bones, parents first.
    std::set<std::string> bones;
    for (const SourceNode& b : Folder(root, "Bones", c).children) {
      ArtRig::Bone bone;
      bone.name = std::string(b.Name());
      if (bone.name.empty() || !b.IsFolder()) c.Fail(b, "a bone is a named folder");
      if (!bones.insert(bone.name).second) c.Fail(b, "bone '" + bone.name + "' twice");
      for (const SourceNode& item : b.children) {
        const std::string_view f = item.Name();
        if (f == "Parent") {
          bone.parent = ValueText(item, c);
          // The bone's own name is already in the set, so being its own parent needs a separate
          // test. As a parent must have been read before, the bones cannot form a cycle.
          if (bone.parent == bone.name || bones.count(bone.parent) == 0) {
            c.Fail(item, "bone '" + bone.name + "' names unknown parent bone '" + bone.parent + "' (parents come first)");
          }
        } else if (f == "At") {
          const Point p = ReadPoint(item, c);
          bone.x = p.x;
          bone.y = p.y;
        } else if (f == "Rotation") {
          bone.rotation = Number(item, c);
        } else if (f == "Scale") {
          const std::vector<float> v = Numbers(item, 2, c);
          bone.scaleX = v[0];
          bone.scaleY = v[1];
        } else {
          c.Fail(item, "no bone field '" + std::string(f) + "'");
        }
      }
      rig.bones.push_back(std::move(bone));
    }
    if (rig.bones.empty()) c.Fail(root, "a rig without bones");
    // Parts.
    std::vector<PartSource> parts;
    for (const SourceNode& p : Folder(root, "Parts", c).children) {
      PartSource part{std::string(p.Name()), &p, {}};
      // '@' is kept for the skin variants: part "arm" of rig "hero" under skin "red" is drawn as
      // "hero/arm@red".
      if (part.name.empty() || !p.IsFolder() || part.name.find('@') != std::string::npos) {
        c.Fail(p, "a part is a named folder (no '@' in the name)");
      }
      for (const PartSource& other : parts) {
        if (other.name == part.name) c.Fail(p, "part '" + part.name + "' twice");
      }
      // The drawing itself is thrown away. This reading checks the shapes and collects the palette
      // names the part uses, which later decide the skins it must be drawn again for.
      ReadDrawing(p, palette, &part.used, c, nullptr);
      parts.push_back(std::move(part));
    }
    // An empty name passes as well, for a slot or a skin entry that names no part.
    auto knownPart = [&](const std::string& n) {
      return n.empty() || std::any_of(parts.begin(), parts.end(), [&](const PartSource& p) { return p.name == n; });
    };
    // Slots.
    std::set<std::string> slots;
    for (const SourceNode& s : Folder(root, "Slots", c).children) {
      ArtRig::Slot slot;
      slot.name = std::string(s.Name());
      if (slot.name.empty() || !s.IsFolder()) c.Fail(s, "a slot is a named folder");
      if (!slots.insert(slot.name).second) c.Fail(s, "slot '" + slot.name + "' twice");
      for (const SourceNode& item : s.children) {
        if (item.Name() == "Bone") {
          slot.bone = ValueText(item, c);
          if (bones.count(slot.bone) == 0) c.Fail(item, "slot '" + slot.name + "' names unknown bone '" + slot.bone + "'");
        } else if (item.Name() == "Part") {
          slot.part = ValueText(item, c);
          if (!knownPart(slot.part)) c.Fail(item, "slot '" + slot.name + "' names unknown part '" + slot.part + "'");
        } else {
          c.Fail(item, "no slot field '" + std::string(item.Name()) + "'");
        }
      }
      if (slot.bone.empty()) c.Fail(s, "slot '" + slot.name + "' needs its Bone");
      rig.slots.push_back(std::move(slot));
    }
    // Skins.
    std::vector<std::pair<std::string, Palette>> skinPalettes;
    // Skins may be missing altogether, whereas Bones, Parts, Slots and Clips are fetched through
    // Folder and must be there.
    if (const SourceNode* skins = root.Child("Skins")) {
      for (const SourceNode& s : skins->children) {
        Platform::Scene::RigSkin skin;
        skin.name = std::string(s.Name());
        if (skin.name.empty() || !s.IsFolder()) c.Fail(s, "a skin is a named folder");
        Palette own;
        for (const SourceNode& item : s.children) {
          if (item.Name() == "Palette") {
            // Starts from an empty palette, so `own` holds just what the skin itself writes. Each
            // of those names must exist in the rig's palette, since a part could not have been
            // read with any other.
            own = ReadPalette(item, {}, c);
            for (const auto& [colour, value] : own) {
              if (palette.count(colour) == 0) c.Fail(item, "skin '" + skin.name + "' colours '" + colour + "', which the rig's palette lacks");
            }
          } else if (item.Name() == "Parts") {
            for (const SourceNode& entry : item.children) {
              const std::string slot(entry.Name());
              const std::string& part = ValueText(entry, c);
              if (slots.count(slot) == 0) c.Fail(entry, "skin '" + skin.name + "' names unknown slot '" + slot + "'");
              if (!knownPart(part)) c.Fail(entry, "skin '" + skin.name + "' names unknown part '" + part + "'");
              skin.parts.emplace_back(slot, part);
            }
          } else {
            c.Fail(item, "no skin field '" + std::string(item.Name()) + "'");
          }
        }
        // The skin's colours go over a copy of the rig's, so both palettes have the same names.
        // The unguarded lookups with at() further down depend on that.
        Palette full = palette;
        for (const auto& [colour, value] : own) full[colour] = value;
        skinPalettes.emplace_back(skin.name, std::move(full));
        rig.skins.push_back(std::move(skin));
        (void)own;
      }
    }
    // Clips.
    std::set<std::string> clips;
    for (const SourceNode& k : Folder(root, "Clips", c).children) {
      ArtRig::Clip clip;
      clip.name = std::string(k.Name());
      if (clip.name.empty() || !k.IsFolder()) c.Fail(k, "a clip is a named folder");
      if (!clips.insert(clip.name).second) c.Fail(k, "clip '" + clip.name + "' twice");
      // Fetched ahead of the other fields, because the keys and events are checked against it. A
      // length of 0 is allowed and leaves room for keys at the start only.
      const SourceNode* duration = k.Child("Duration");
      if (duration == nullptr) c.Fail(k, "clip '" + clip.name + "' needs its Duration");
      clip.duration = Number(*duration, c);
      if (clip.duration < 0.0f) c.Fail(*duration, "a clip of negative length");
      for (const SourceNode& item : k.children) {
        const std::string_view f = item.Name();
        if (f == "Duration") continue;
        if (f == "Fade") {
          // A fade belongs to no bone and cannot choose its curve: it is linear in every clip.
          ArtRig::Timeline t;
          t.kind = RigTimeline::Kind::Fade;
          t.curve = RigCurve::Linear;
          t.keys = ReadKeys(item, 1, clip.duration, c);
          clip.timelines.push_back(std::move(t));
        } else if (f == "Bones") {
          for (const SourceNode& b : item.children) {
            const std::string bone(b.Name());
            if (bones.count(bone) == 0) c.Fail(b, "clip '" + clip.name + "' names unknown bone '" + bone + "'");
            // One curve serves all timelines of this bone in the clip, Smooth when none is
            // written. It is looked up first, so a Curve after the timelines still applies to
            // them.
            RigCurve curve = RigCurve::Smooth;
            if (const SourceNode* cv = b.Child("Curve")) curve = ReadCurve(*cv, c);
            for (const SourceNode& tl : b.children) {
              const std::string_view tf = tl.Name();
              if (tf == "Curve") continue;
              ArtRig::Timeline t;
              t.bone = bone;
              t.curve = curve;
              if (tf == "Rotate") {
                t.kind = RigTimeline::Kind::Rotate;
                t.keys = ReadKeys(tl, 1, clip.duration, c);
              } else if (tf == "Move") {
                t.kind = RigTimeline::Kind::Move;
                t.keys = ReadKeys(tl, 2, clip.duration, c);
              } else if (tf == "Scale") {
                t.kind = RigTimeline::Kind::Scale;
                t.keys = ReadKeys(tl, 2, clip.duration, c);
              } else {
                c.Fail(tl, "a bone's timeline is Rotate, Move or Scale, not '" + std::string(tf) + "'");
              }
              clip.timelines.push_back(std::move(t));
            }
          }
        } else if (f == "Events") {
          for (const SourceNode& e : item.children) {
            Platform::Scene::SkeletonEvent ev;
            ev.name = std::string(e.Name());
            for (const SourceNode& v : e.children) {
              if (v.Name() == "Time") {
                ev.time = Number(v, c);
              } else if (v.Name() == "Int") {
                ev.intValue = int32_t(ReadInteger(v, INT32_MIN, INT32_MAX, c));
              } else if (v.Name() == "Float") {
                ev.floatValue = Number(v, c);
              } else {
                c.Fail(v, "no event field '" + std::string(v.Name()) + "'");
              }
            }
            // Unlike the keys, events get no tolerance at the end: one at the exact length passes,
            // one a hair later fails. They are kept in the order written, not sorted by time.
            if (ev.time < 0.0f || ev.time > clip.duration) c.Fail(e, "an event outside the clip's length");
            clip.events.push_back(std::move(ev));
          }
        } else {
          c.Fail(item, "no clip field '" + std::string(f) + "'");
        }
      }
      rig.clips.push_back(std::move(clip));
    }
    // The parts drawn: the rig's colours, and each skin's where it changes
    // one the part uses.
    for (const PartSource& p : parts) {
      // Nothing is drawn until the whole rig has passed its checks. The plain name always gets the
      // rig's own colours.
      Draw(rig.name + "/" + p.name, ReadDrawing(*p.folder, palette, nullptr, c, nullptr), ppu);
      for (const auto& entry : skinPalettes) {
        const std::string& skin = entry.first;
        const Palette& full = entry.second;
        // A variant is drawn only if a colour the part uses really differs. If "arm" uses "cloth"
        // and the skin changes just "hair", or repeats the rig's value for "cloth", there is no
        // "@" sprite for it. Both lookups succeed, since `used` holds names found in the rig's
        // palette.
        const bool changes = std::any_of(p.used.begin(), p.used.end(), [&](const std::string& colour) {
          return !(full.at(colour) == palette.at(colour));
        });
        if (changes) Draw(rig.name + "/" + p.name + "@" + skin, ReadDrawing(*p.folder, full, nullptr, c, nullptr), ppu);
      }
    }
    mRigs.push_back(std::move(rig));
  }

  void Sprites(const SourceNode& root) {
    Context& c = mContext;
    float ppu = DEFAULT_PIXELS_PER_UNIT;
    Palette palette;
    // Two passes, so that the scale and the palette apply to every sprite of the file, including
    // those written above them.
    for (const SourceNode& item : root.children) {
      if (item.Name() == "PixelsPerUnit" && !item.IsFolder()) {
        ppu = Number(item, c);
        if (!(ppu >= 8.0f && ppu <= 1024.0f)) c.Fail(item, "pixels per unit from 8 to 1024");
      } else if (item.Name() == "Palette") {
        palette = ReadPalette(item, palette, c);
      }
    }
    for (const SourceNode& item : root.children) {
      if (item.Name() == "PixelsPerUnit" || item.Name() == "Palette") continue;
      const std::string name(item.Name());
      c.record = name;
      if (name.empty() || !item.IsFolder()) c.Fail(item, "a sprite is a folder named by its asset");
      // Starts at the file's scale, which the sprite may replace for itself alone; the next sprite
      // begins from the file's value again.
      float own = ppu;
      int32_t padding = DEFAULT_PADDING;
      Art::Drawing d = ReadDrawing(item, palette, nullptr, c, &own, &padding);
      Draw(name, std::move(d), own, &item, padding);
    }
  }

  Platform::Scene::ViewArt::Contents Finish() {
    Context& c = mContext;
    Platform::Scene::ViewArt::Contents out;
    // The interface atlas's packer: each image two pixels apart, its edge
    // repeated into the inner one, so that smooth scaling takes nothing of
    // a neighbour.
    std::vector<Art::AtlasImage> images;
    std::map<std::string, const Art::Raster*> byName;
    // The map is walked by name, so the packer gets its images in the same order however the
    // source files were ordered.
    for (const auto& [name, raster] : mRasters) {
      images.push_back(Art::AtlasImage{name, raster.width, raster.height, raster.rgba, {0, 0, 0, 0}});
      byName[name] = &raster;
    }
    Art::Atlas atlas;
    // An empty node for failures that belong to no single place in the sources.
    SourceNode none;
    try {
      atlas = Art::PackAtlas(images, MAX_ATLAS);
    } catch (const std::runtime_error& e) {
      c.Fail(none, e.what());
    }
    out.atlasWidth = atlas.width;
    out.atlasHeight = atlas.height;
    Platform::Image::PngOptions png;
    png.CompressionLevel = 9;
    // The row length is width times 4, one byte for each of the four channels with no gap between
    // rows.
    Platform::Image::EncodePngRgba(atlas.width, atlas.height, atlas.rgba.data(), atlas.width * 4, png, out.atlasPng);
    for (const Art::AtlasPlace& e : atlas.places) {
      // Places carry only the name and the position in the atlas, so the drawing's extents come
      // from the raster. The pointers in byName stay good because mRasters is not changed here.
      const Art::Raster& r = *byName.at(e.name);
      out.sprites.push_back(ArtSprite{e.name, uint16_t(e.x), uint16_t(e.y), uint16_t(e.w), uint16_t(e.h), r.left,
                                      r.bottom, r.right, r.top});
    }
    // Sorting by name frees the table's order from the way the packer placed the images.
    std::sort(out.sprites.begin(), out.sprites.end(),
              [](const ArtSprite& a, const ArtSprite& b) { return a.name < b.name; });
    // Moves the rigs out, which leaves the compiler without them; a second call would return
    // sprites but no rigs.
    out.rigs = std::move(mRigs);
    return out;
  }

 private:
  // `at` is the node to blame in an error. Rig parts pass none, and their failures are placed by
  // the context's file and record alone.
  void Draw(const std::string& name, const Art::Drawing& drawing, float ppu, const SourceNode* at = nullptr,
            int32_t padding = DEFAULT_PADDING) {
    if (name.size() > Platform::Scene::ViewArt::MAX_TEXT) {
      SourceNode none;
      mContext.Fail(at != nullptr ? *at : none, "a sprite name longer than " + std::to_string(Platform::Scene::ViewArt::MAX_TEXT) + " bytes");
    }
    // The check spans all files and both kinds of source: a sprite named "hero/arm" clashes with
    // the part "arm" of a rig "hero".
    if (mRasters.count(name) != 0) {
      SourceNode none;
      mContext.Fail(at != nullptr ? *at : none, "sprite '" + name + "' twice");
    }
    mRasters.emplace(name, Art::Rasterize(drawing, ppu, padding));
  }

  Context& mContext;
  // Every drawing by its final name, kept until Finish. The names are its keys, which gives both
  // the duplicate check and the ordered walk.
  std::map<std::string, Art::Raster> mRasters;
  std::vector<ArtRig> mRigs;
  std::set<std::string> mRigNames;
};

}  // namespace ArtSourceParts

std::optional<Platform::Scene::ViewArt::Contents> ArtSources::Compile(const std::string& sourceDir, Context& c) {
  namespace fs = std::filesystem;
  const std::optional<std::vector<fs::path>> files = SourceTree::XmlFiles(fs::path(sourceDir) / "art");
  // No result here means there was no file list to work from; errors in the sources go through
  // Fail instead.
  if (!files) return std::nullopt;
  ArtSourceParts::ArtCompiler compiler(c);
  for (const fs::path& path : *files) {
    // Set before the file is read, so that a failure in reading it already names it. The record
    // starts as the file's stem, until a rig or a sprite puts in its own name.
    c.file = "content/art/" + path.filename().string();
    c.record = path.stem().string();
    const SourceNode root = SourceTree::Read(path.string(), c.file);
    if (root.Name() == "Rig") {
      compiler.Rig(root);
    } else if (root.Name() == "Sprites") {
      compiler.Sprites(root);
    } else {
      c.Fail(root, "an art source is a 'Rig' or 'Sprites' folder, not '" + std::string(root.Name()) + "'");
    }
  }
  // Packing concerns all sources together, so its errors must not be blamed on the file read last.
  c.file = "content/art";
  c.record = "atlas";
  return compiler.Finish();
}

// Copies the names out of the finished art, so the lists do not depend on `art` afterwards. Rigs,
// skins and clips keep their order, and a rig without skins or clips still gets an entry.
std::vector<ArtSources::RigNames> ArtSources::Names(const Platform::Scene::ViewArt::Contents& art) {
  std::vector<RigNames> out;
  for (const Platform::Scene::ArtRig& rig : art.rigs) {
    RigNames n{rig.name, {}, {}};
    for (const auto& s : rig.skins) n.skins.push_back(s.name);
    for (const auto& k : rig.clips) n.clips.push_back(k.name);
    out.push_back(std::move(n));
  }
  return out;
}

}  // namespace Tools::Content
