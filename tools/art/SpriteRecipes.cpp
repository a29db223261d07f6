/*
 * Turns a JSON source of sprite recipes into RGBA pixels. ReadRecipes checks the entries and
 * builds the book, using a Reader that carries the entry's place into each error; Draw later
 * renders one recipe of that book, layer by layer. For each pixel it asks Distance how far the
 * point lies from the layer's shape, turns that into coverage and blends the paint over what is
 * already there. Colours stay names until drawing, when ResolveColor looks them up. Draw repeats
 * none of the checks, so its recipes should come from ReadRecipes.
 */
#include "tools/art/SpriteRecipes.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/json/Json.h"

namespace Tools::Art {

namespace Json = Platform::Json;

namespace {

constexpr float PI = 3.14159265358979f;

// Typed reads of JSON values that throw a RecipeError starting with mWhere, such as the sprite's
// number and asset. The `what` texts are worded to follow "has", so a message reads as one
// sentence.
class Reader {
 public:
  explicit Reader(std::string where) : mWhere(std::move(where)) {}
  // Being noreturn, it lets callers use a value straight after a failed check has called it, with
  // no return or else.
  [[noreturn]] void Fail(const std::string& what) const { throw RecipeError(mWhere + " " + what); }
  const std::string& Where() const { return mWhere; }

  float Number(const Json::Value& v, const char* what) const {
    if (!v.is_number()) Fail("has " + std::string(what) + " that is not a number");
    const double d = v.get<double>();
    // The bound also keeps later casts to int32_t in range, since a float outside the integer's
    // range has no defined result there.
    if (!std::isfinite(d) || std::fabs(d) > 1e6) Fail("has " + std::string(what) + " out of range");
    return static_cast<float>(d);
  }
  std::vector<float> Numbers(const Json::Value& v, size_t count, const char* what) const {
    if (!v.is_array() || v.size() != count) Fail("has " + std::string(what) + " that is not " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (const Json::Value& x : v) out.push_back(Number(x, what));
    return out;
  }
  Point PointOf(const Json::Value& v, const char* what) const {
    const std::vector<float> n = Numbers(v, 2, what);
    return Point{n[0], n[1]};
  }
  std::vector<Point> Points(const Json::Value& v, size_t least, const char* what) const {
    if (!v.is_array() || v.size() < least) Fail("has " + std::string(what) + " of fewer than " + std::to_string(least) + " points");
    std::vector<Point> out;
    for (const Json::Value& p : v) out.push_back(PointOf(p, what));
    return out;
  }
  ColorRef Color(const Json::Value& v, const char* what) const {
    if (!v.is_string() || v.get<std::string>().empty()) Fail("has " + std::string(what) + " that is not a colour");
    return v.get<std::string>();
  }
  // Refuses members outside the set, so a misspelt optional member is an error instead of being
  // silently ignored.
  void Only(const Json::Value& object, const std::set<std::string>& allowed) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (allowed.count(it.key()) == 0) Fail("has the unknown member '" + it.key() + "'");
    }
  }

 private:
  std::string mWhere;
};

// A string is a solid colour, an object a gradient. An object with both "linear" and "radial"
// takes the linear branch and fails there, because Only does not allow "radial".
Paint ReadPaint(const Json::Value& v, const Reader& r) {
  Paint p;
  if (v.is_string()) {
    p.kind = Paint::Kind::Solid;
    p.colors.push_back(r.Color(v, "a fill"));
    return p;
  }
  if (!v.is_object()) r.Fail("has a fill that is neither a colour nor a gradient");
  // Sample blends between neighbouring colours and counts back two from the end of the list, hence
  // at least two.
  auto colors = [&r](const Json::Value& list) {
    if (!list.is_array() || list.size() < 2) r.Fail("has a gradient of fewer than two colours");
    std::vector<ColorRef> out;
    for (const Json::Value& c : list) out.push_back(r.Color(c, "a gradient colour"));
    return out;
  };
  if (v.contains("linear")) {
    r.Only(v, {"linear", "from", "to"});
    p.kind = Paint::Kind::Linear;
    p.colors = colors(v["linear"]);
    if (!v.contains("from") || !v.contains("to")) r.Fail("has a linear gradient without \"from\" and \"to\"");
    p.from = r.PointOf(v["from"], "a gradient start");
    p.to = r.PointOf(v["to"], "a gradient end");
    return p;
  }
  if (v.contains("radial")) {
    r.Only(v, {"radial", "center", "radius"});
    p.kind = Paint::Kind::Radial;
    p.colors = colors(v["radial"]);
    if (!v.contains("center") || !v.contains("radius")) r.Fail("has a radial gradient without \"center\" and \"radius\"");
    p.center = r.PointOf(v["center"], "a gradient centre");
    p.radius = r.Number(v["radius"], "a gradient radius");
    // Sample divides by the radius. The negated comparison would refuse a NaN as well.
    if (!(p.radius > 0.0f)) r.Fail("has a radial gradient whose radius is not above 0");
    return p;
  }
  r.Fail("has a gradient that is neither \"linear\" nor \"radial\"");
}

// Reads one shape with its paint and outline. What args holds depends on the shape: centre and
// radius for a circle, centre and two radii for an ellipse, left, top, width and height for a
// rect. Distance relies on these orders and on the counts checked here.
Layer ReadLayer(const Json::Value& v, const Reader& r) {
  if (!v.is_object()) r.Fail("is not an object");
  r.Only(v, {"circle", "ellipse", "rect", "polygon", "star", "line", "corner", "width", "rotate", "origin", "opacity",
             "fill", "outline"});
  Layer layer;
  // Counts the shape members found, so that none and several are both refused once all have been
  // looked at.
  int shapes = 0;
  if (v.contains("circle")) {
    layer.shape = Layer::Shape::Circle;
    layer.args = r.Numbers(v["circle"], 3, "a circle");
    if (!(layer.args[2] > 0.0f)) r.Fail("has a circle whose radius is not above 0");
    ++shapes;
  }
  if (v.contains("ellipse")) {
    layer.shape = Layer::Shape::Ellipse;
    layer.args = r.Numbers(v["ellipse"], 4, "an ellipse");
    if (!(layer.args[2] > 0.0f) || !(layer.args[3] > 0.0f)) r.Fail("has an ellipse whose radii are not above 0");
    ++shapes;
  }
  if (v.contains("rect")) {
    layer.shape = Layer::Shape::Rect;
    layer.args = r.Numbers(v["rect"], 4, "a rect");
    if (!(layer.args[2] > 0.0f) || !(layer.args[3] > 0.0f)) r.Fail("has a rect whose sides are not above 0");
    ++shapes;
  }
  if (v.contains("polygon")) {
    layer.shape = Layer::Shape::Polygon;
    layer.points = r.Points(v["polygon"], 3, "a polygon");
    ++shapes;
  }
  if (v.contains("star")) {
    layer.shape = Layer::Shape::Star;
    layer.args = r.Numbers(v["star"], 5, "a star");
    // Args are the centre, the radius of the even corners, that of the odd ones and the number of
    // points. The number must be whole because StarPoints casts it to an integer.
    const float n = layer.args[4];
    if (n < 3.0f || n > 64.0f || n != std::floor(n)) r.Fail("has a star of other than 3 to 64 points");
    if (!(layer.args[2] > 0.0f) || !(layer.args[3] > 0.0f)) r.Fail("has a star whose radii are not above 0");
    ++shapes;
  }
  if (v.contains("line")) {
    layer.shape = Layer::Shape::Line;
    layer.points = r.Points(v["line"], 2, "a line");
    ++shapes;
  }
  if (shapes != 1) r.Fail(shapes == 0 ? "names no shape" : "names more than one shape");
  if (v.contains("corner")) {
    if (layer.shape != Layer::Shape::Rect) r.Fail("has a corner on a shape that is no rect");
    layer.corner = r.Number(v["corner"], "a corner");
    // A rect of 40 by 20 allows a corner of up to 10; beyond half the shorter side the inner box
    // in Distance would get a negative half side.
    const float most = std::min(layer.args[2], layer.args[3]) / 2.0f;
    if (layer.corner < 0.0f || layer.corner > most) r.Fail("has a corner not from 0 to half the shorter side");
  }
  if (v.contains("width")) layer.width = r.Number(v["width"], "a width");
  // Checked after the optional read, so a line that leaves its width out fails too unless the
  // default is above 0. Distance uses width for lines only.
  if (layer.shape == Layer::Shape::Line && !(layer.width > 0.0f)) r.Fail("has a line without a width above 0");
  if (v.contains("rotate")) layer.rotate = r.Number(v["rotate"], "a rotation");
  if (v.contains("origin")) layer.origin = r.PointOf(v["origin"], "an origin");
  if (v.contains("opacity")) {
    layer.opacity = r.Number(v["opacity"], "an opacity");
    if (layer.opacity < 0.0f || layer.opacity > 1.0f) r.Fail("has an opacity not from 0 to 1");
  }
  if (v.contains("fill")) layer.fill = ReadPaint(v["fill"], r);
  if (v.contains("outline")) {
    const Json::Value& o = v["outline"];
    if (!o.is_object()) r.Fail("has an outline that is not {\"color\", \"width\"}");
    r.Only(o, {"color", "width"});
    if (!o.contains("color") || !o.contains("width")) r.Fail("has an outline without a color and a width");
    layer.outlineColor = r.Color(o["color"], "an outline colour");
    layer.outlineWidth = r.Number(o["width"], "an outline width");
    if (!(layer.outlineWidth > 0.0f)) r.Fail("has an outline whose width is not above 0");
  }
  // Such a layer would draw nothing, so it is taken for a mistake in the source.
  if (layer.fill.kind == Paint::Kind::None && layer.outlineWidth == 0.0f) r.Fail("has neither fill nor outline");
  return layer;
}

// One number stands for both sides: 48 gives {48, 48}, while [48, 24] is taken as it is.
std::pair<float, float> Pair(const Json::Value& v, const Reader& r, const char* what) {
  if (v.is_number()) {
    const float n = r.Number(v, what);
    return {n, n};
  }
  const std::vector<float> n = r.Numbers(v, 2, what);
  return {n[0], n[1]};
}

std::vector<ColorRef> ColorsOf(const SpriteRecipe& s) {
  std::vector<ColorRef> out;
  for (const Layer& l : s.layers) {
    out.insert(out.end(), l.fill.colors.begin(), l.fill.colors.end());
    if (!l.outlineColor.empty()) out.push_back(l.outlineColor);
  }
  return out;
}

// --- Distances ----------------------------------------------------------------------------

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Projects p onto the segment and clamps to its ends. For a = (0, 0), b = (10, 0) and p = (13, 4),
// t is 1.3, clamped to 1, and the distance to b is 5. A segment of no length gives the distance to
// a.
float SegmentDistance(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return Length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Signed distance to the outline: the nearest edge gives the size, the parity of crossings the
// sign, negative inside. The points need no repeated first point at the end.
float PolygonDistance(Point p, const std::vector<Point>& poly) {
  float d = INFINITY;
  bool inside = false;
  // j trails i and starts at the last point, so the first pass covers the closing edge.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[i], b = poly[j];
    d = std::min(d, SegmentDistance(p, a, b));
    // Even-odd crossing along +x.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? -d : d;
}

// Alternates between the two radii, starting straight up since y points down. Five points give ten
// corners, 36 degrees apart.
std::vector<Point> StarPoints(const Layer& l) {
  const int32_t n = static_cast<int32_t>(l.args[4]);
  std::vector<Point> out;
  for (int32_t i = 0; i < 2 * n; ++i) {
    const float r = (i % 2 == 0) ? l.args[2] : l.args[3];
    const float a = -PI / 2.0f + PI * static_cast<float>(i) / static_cast<float>(n);
    out.push_back(Point{l.args[0] + r * std::cos(a), l.args[1] + r * std::sin(a)});
  }
  return out;
}

// Blends each of the four bytes on its own and rounds: 0x00 and 0xFF at t = 0.5 give 127.5, stored
// as 128.
uint32_t Lerp(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
    const auto c = static_cast<uint32_t>(std::lround(ca + (cb - ca) * t));
    out |= std::min(c, 255u) << shift;
  }
  return out;
}

// Finds the paint's colour at p, a point in box units like the gradient's own points. `colors`
// holds the resolved paint colours in order and must not be empty.
uint32_t Sample(const Paint& paint, const std::vector<uint32_t>& colors, Point p) {
  if (paint.kind == Paint::Kind::Solid || colors.size() == 1) return colors.front();
  float t = 0.0f;
  if (paint.kind == Paint::Kind::Linear) {
    const float dx = paint.to.x - paint.from.x, dy = paint.to.y - paint.from.y;
    const float len2 = dx * dx + dy * dy;
    // A gradient whose start and end coincide has no direction and takes its first colour
    // throughout.
    t = len2 > 0.0f ? ((p.x - paint.from.x) * dx + (p.y - paint.from.y) * dy) / len2 : 0.0f;
  } else {
    t = Length(p.x - paint.center.x, p.y - paint.center.y) / paint.radius;
  }
  // Spreads the colours evenly: with three of them, 0.75 becomes 1.5, halfway between the second
  // and the third.
  t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(colors.size() - 1);
  // At the far end t equals the last index; the cap keeps i + 1 inside the list and the fraction
  // of 1 then gives the last colour exactly.
  const size_t i = std::min(static_cast<size_t>(t), colors.size() - 2);
  return Lerp(colors[i], colors[i + 1], t - static_cast<float>(i));
}

// Straight `color` at `coverage` over the premultiplied pixel.
void Over(float* px, uint32_t color, float coverage) {
  const float a = static_cast<float>(color & 0xFF) / 255.0f * coverage;
  if (!(a > 0.0f)) return;
  const float r = static_cast<float>(color >> 24) / 255.0f, g = static_cast<float>((color >> 16) & 0xFF) / 255.0f,
              b = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
  // Colour is weighted by alpha as it is stored: white at half coverage over an empty pixel leaves
  // 0.5 in all four channels. Draw divides the alpha out again at the end.
  px[0] = r * a + px[0] * (1.0f - a);
  px[1] = g * a + px[1] * (1.0f - a);
  px[2] = b * a + px[2] * (1.0f - a);
  px[3] = a + px[3] * (1.0f - a);
}

}  // namespace

// Accepts a # with six or eight hex digits in either case and gives red in the top byte and alpha
// in the lowest.
std::optional<uint32_t> HexColor(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = (value << 4) | digit;
  }
  // Six digits mean opaque: #336699 becomes 0x336699FF.
  return text.size() == 7 ? (value << 8) | 0xFFu : value;
}

std::optional<uint32_t> ResolveColor(const ColorRef& color, const SpriteRecipe& sprite, const RecipeBook& book) {
  // A name may stand for another name (a family's colour set to a shared one).
  std::string at = color;
  // The bound ends names that refer to each other in a circle; a colour may be reached through at
  // most seven names.
  for (int depth = 0; depth < 8; ++depth) {
    if (std::optional<uint32_t> hex = HexColor(at)) return hex;
    // The sprite's own palette goes first at each step, so it can override a shared name even in
    // the middle of a chain.
    if (const auto it = sprite.palette.find(at); it != sprite.palette.end()) {
      at = it->second;
    } else if (const auto shared = book.palette.find(at); shared != book.palette.end()) {
      at = shared->second;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Entries are read in order, and the book's palette before them, because copies look back at
// earlier sprites and colours are checked as each sprite is finished. Failures throw a
// RecipeError. `simple` may be null; otherwise it receives the list positions of entries left to
// the packager.
RecipeBook ReadRecipes(const std::string& json, std::vector<size_t>* simple) {
  Json::Value root;
  try {
    root = Json::ParseObject(json);
  } catch (const std::exception& e) {
    throw RecipeError(std::string("the sprites source is not JSON: ") + e.what());
  }
  Reader top("the sprites source");
  RecipeBook book;
  if (root.contains("palette")) {
    if (!root["palette"].is_object()) top.Fail("has a palette that is not an object");
    for (auto it = root["palette"].begin(); it != root["palette"].end(); ++it) {
      book.palette[it.key()] = top.Color(*it, "a palette colour");
    }
  }
  const auto list = root.find("sprites");
  if (list == root.end() || !list->is_array()) top.Fail("has no \"sprites\" list");
  // Holds positions in book.sprites and not pointers, since the vector moves its elements as it
  // grows.
  std::map<std::string, size_t> byName;
  std::set<std::string> names;
  size_t index = 0;
  for (const Json::Value& entry : *list) {
    Reader r("sprite #" + std::to_string(index++));
    if (!entry.is_object()) r.Fail("is not an object");
    if (!entry.contains("asset") || !entry["asset"].is_string() || entry["asset"].get<std::string>().empty()) {
      r.Fail("names no asset");
    }
    const std::string asset = entry["asset"].get<std::string>();
    Reader named(r.Where() + " (" + asset + ")");
    // Names of simple shapes count here too, so they cannot be reused. They never enter byName, so
    // "like" cannot copy them.
    if (!names.insert(asset).second) named.Fail("is there twice");
    if (entry.contains("shape") || (!entry.contains("layers") && !entry.contains("like"))) {
      // The packager's simple shapes.
      if (simple != nullptr) simple->push_back(index - 1);
      continue;
    }
    // Simple shapes have already been passed over, so their members are not checked against this
    // set.
    named.Only(entry, {"asset", "size", "box", "slice", "layers", "like", "palette", "template"});
    SpriteRecipe s;
    bool boxGiven = false;
    if (entry.contains("like")) {
      const Json::Value& like = entry["like"];
      if (!like.is_string()) named.Fail("copies something that is no sprite's name");
      const auto it = byName.find(like.get<std::string>());
      if (it == byName.end()) named.Fail("copies '" + like.get<std::string>() + "', which is not above it");
      // Copies the earlier recipe whole; the members read below then replace or extend it. Since
      // only sprites above can be named, copies cannot form a circle.
      s = book.sprites[it->second];
      // Being a template is not inherited: a copy is drawn and has its colours checked unless it
      // says "template" itself.
      s.isTemplate = false;
    }
    s.asset = asset;
    if (entry.contains("size")) {
      const auto [w, h] = Pair(entry["size"], named, "a size");
      if (w < 1.0f || h < 1.0f || w > 1024.0f || h > 1024.0f || w != std::floor(w) || h != std::floor(h)) {
        named.Fail("is not 1 to 1024 pixels");
      }
      s.width = static_cast<int32_t>(w);
      s.height = static_cast<int32_t>(h);
    } else if (!entry.contains("like")) {
      named.Fail("has no size");
    }
    if (entry.contains("box")) {
      // The box is the coordinate space of the layers. A copy that gives a new size but no box
      // keeps its source's box, so a 24 unit box drawn at 48 pixels doubles the shapes.
      const auto [w, h] = Pair(entry["box"], named, "a box");
      if (!(w > 0.0f) || !(h > 0.0f)) named.Fail("has a box that is not above 0");
      s.boxWidth = w;
      s.boxHeight = h;
      boxGiven = true;
    } else if (!entry.contains("like")) {
      s.boxWidth = static_cast<float>(s.width);
      s.boxHeight = static_cast<float>(s.height);
    }
    (void)boxGiven;
    if (entry.contains("slice")) {
      const std::vector<float> n = named.Numbers(entry["slice"], 4, "a slice");
      for (size_t i = 0; i < 4; ++i) {
        if (n[i] < 0.0f || n[i] != std::floor(n[i])) named.Fail("has a slice that is not whole pixels of 0 or more");
        s.slice[i] = static_cast<int32_t>(n[i]);
      }
      // The first and third numbers share the width, the second and fourth the height. At 48 by 48
      // a slice of 16 on each side leaves 16 in the middle.
      if (s.slice[0] + s.slice[2] >= s.width || s.slice[1] + s.slice[3] >= s.height) {
        named.Fail("has a slice that leaves no middle");
      }
    }
    if (entry.contains("palette")) {
      if (!entry["palette"].is_object()) named.Fail("has a palette that is not an object");
      for (auto it = entry["palette"].begin(); it != entry["palette"].end(); ++it) {
        // Set over a copied palette, so a copy can recolour single names and keep the others.
        s.palette[it.key()] = named.Color(*it, "a palette colour");
      }
    }
    if (entry.contains("template")) {
      if (!entry["template"].is_boolean()) named.Fail("has a \"template\" that is not true or false");
      s.isTemplate = entry["template"].get<bool>();
    }
    if (entry.contains("layers")) {
      // Over a copy's layers: drawn on top of them.
      const Json::Value& layers = entry["layers"];
      if (!layers.is_array() || layers.empty()) named.Fail("has no layers");
      size_t k = 0;
      for (const Json::Value& l : layers) s.layers.push_back(ReadLayer(l, Reader(named.Where() + " layer #" + std::to_string(k++))));
    }
    // A template's colours may be left to its copies to name.
    for (const ColorRef& c : s.isTemplate ? std::vector<ColorRef>{} : ColorsOf(s)) {
      if (!ResolveColor(c, s, book)) named.Fail("uses the colour '" + c + "', which is neither #RRGGBB[AA] nor in a palette");
    }
    // Taken before the push, when the size is the index the sprite is about to get.
    byName[asset] = book.sprites.size();
    book.sprites.push_back(std::move(s));
  }
  return book;
}

// Signed distance from p to the layer's edge in box units: negative inside, zero on the edge,
// positive outside.
float Distance(const Layer& l, Point p, const SpriteRecipe& sprite) {
  if (l.rotate != 0.0f) {
    const Point o = l.origin.value_or(Point{sprite.boxWidth / 2.0f, sprite.boxHeight / 2.0f});
    // The point turned back: the shape turned clockwise on screen (y down).
    const float a = -l.rotate * PI / 180.0f;
    // With a rotation of 90 a point to the right of the origin is tested as the one above it, so
    // the shape's top appears on the right.
    const float dx = p.x - o.x, dy = p.y - o.y;
    p = Point{o.x + dx * std::cos(a) - dy * std::sin(a), o.y + dx * std::sin(a) + dy * std::cos(a)};
  }
  switch (l.shape) {
    case Layer::Shape::Circle: return Length(p.x - l.args[0], p.y - l.args[1]) - l.args[2];
    case Layer::Shape::Ellipse: {
      const float qx = (p.x - l.args[0]) / l.args[2], qy = (p.y - l.args[1]) / l.args[3];
      // Measured in a space where the ellipse is a unit circle, then scaled by the shorter radius.
      // It is zero on the edge and an estimate away from it.
      return (Length(qx, qy) - 1.0f) * std::min(l.args[2], l.args[3]);
    }
    case Layer::Shape::Rect: {
      const float hw = l.args[2] / 2.0f, hh = l.args[3] / 2.0f;
      // Folds the rect into one quarter around its centre and shrinks it by the corner, which is
      // subtracted again at the end. For a 40 by 20 rect at (0, 0) with corner 4, the point (43,
      // 10) gives qx = 7 and qy = -6, so 7 - 4 = 3 outside.
      const float qx = std::fabs(p.x - (l.args[0] + hw)) - (hw - l.corner);
      const float qy = std::fabs(p.y - (l.args[1] + hh)) - (hh - l.corner);
      return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - l.corner;
    }
    case Layer::Shape::Polygon: return PolygonDistance(p, l.points);
    case Layer::Shape::Star: return PolygonDistance(p, StarPoints(l));
    case Layer::Shape::Line: {
      float d = INFINITY;
      // The points form an open path: the last is not joined to the first. Half the width taken
      // off below gives it thickness and round ends.
      for (size_t i = 0; i + 1 < l.points.size(); ++i) d = std::min(d, SegmentDistance(p, l.points[i], l.points[i + 1]));
      return d - l.width / 2.0f;
    }
  }
  return INFINITY;
}

// Returns straight RGBA rows, top first. Blending runs in premultiplied floats, so stacked soft
// edges are rounded only once, at the end.
std::vector<uint8_t> Draw(const SpriteRecipe& sprite, const RecipeBook& book) {
  const size_t w = static_cast<size_t>(sprite.width), h = static_cast<size_t>(sprite.height);
  std::vector<float> acc(w * h * 4, 0.0f);
  const float sx = static_cast<float>(sprite.width) / sprite.boxWidth;
  const float sy = static_cast<float>(sprite.height) / sprite.boxHeight;
  // Distances in box units become pixels at the mean of the two scales.
  const float scale = (sx + sy) / 2.0f;
  for (const Layer& l : sprite.layers) {
    std::vector<uint32_t> fill;
    // Dereferenced unchecked: ReadRecipes has proved the colours of sprites that are not
    // templates. A template may hold names that do not resolve, so it must not be drawn as it is.
    for (const ColorRef& c : l.fill.colors) fill.push_back(*ResolveColor(c, sprite, book));
    const uint32_t outline = l.outlineColor.empty() ? 0u : *ResolveColor(l.outlineColor, sprite, book);
    for (size_t y = 0; y < h; ++y) {
      for (size_t x = 0; x < w; ++x) {
        // The pixel's centre, taken back to box units: with a scale of 2, pixel 0 samples at 0.25.
        const Point p{(static_cast<float>(x) + 0.5f) / sx, (static_cast<float>(y) + 0.5f) / sy};
        const float d = Distance(l, p, sprite) * scale;
        float* px = &acc[(y * w + x) * 4];
        if (!fill.empty()) {
          // The edge is softened over one pixel: full coverage at d = -0.5, half on the edge, none
          // from 0.5 outwards.
          const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f) * l.opacity;
          if (coverage > 0.0f) Over(px, Sample(l.fill, fill, p), coverage);
        }
        if (l.outlineWidth > 0.0f) {
          // The outline is centred on the edge, half inside and half outside. At scale 1 a width
          // of 4 reaches 2 pixels each way. It is blended after the fill and so covers the fill's
          // inner rim.
          const float band = std::fabs(d) - l.outlineWidth * scale / 2.0f;
          const float coverage = std::clamp(0.5f - band, 0.0f, 1.0f) * l.opacity;
          if (coverage > 0.0f) Over(px, outline, coverage);
        }
      }
    }
  }
  std::vector<uint8_t> out(w * h * 4, 0);
  for (size_t i = 0; i < w * h; ++i) {
    const float a = acc[i * 4 + 3];
    // Untouched pixels stay all zero, which also keeps the division below away from an alpha of 0.
    if (!(a > 0.0f)) continue;
    for (size_t c = 0; c < 3; ++c) {
      out[i * 4 + c] = static_cast<uint8_t>(std::clamp(std::lround(acc[i * 4 + c] / a * 255.0f), 0L, 255L));
    }
    out[i * 4 + 3] = static_cast<uint8_t>(std::clamp(std::lround(a * 255.0f), 0L, 255L));
  }
  return out;
}

}  // namespace Tools::Art
