#pragma once

// The interface's art drawn from recipes of vector shapes (content/ui/
// Sprites.json): each sprite is a list of layers drawn in order, each a
// shape with a fill (a colour, a linear or a radial gradient) and an
// outline, in the sprite's own design units ("box", by default its size in
// pixels), anti-aliased. A sprite may copy another's layers at another size
// ("like") and put other colours in for the palette's names it uses
// ("palette"), so that one recipe serves a family of icons.
//
//   {"palette": {"gold": "#F1C40F", "goldDark": "#9A7D0AFF"},
//    "sprites": [
//      {"asset": "Icons/Items/Currency/soft", "size": 64, "layers": [
//         {"circle": [32, 32, 28], "fill": {"radial": ["#FFF3B0", "gold"], "center": [26, 24], "radius": 32},
//          "outline": {"color": "goldDark", "width": 3}},
//         {"star": [32, 32, 11, 5, 5], "fill": "goldDark", "rotate": 0}]},
//      {"asset": "UI/panel", "size": 48, "slice": [16, 16, 16, 16], "layers": [...]},
//      {"asset": "Icons/Runes/circle_rune1", "like": "Icons/Runes/circle_rune0", "palette": {"rune": "#2E86C1"}},
//      {"asset": "Icons/Runes/circle_rune0_small", "like": "Icons/Runes/circle_rune0", "size": 48}]}
//
// Shapes (numbers in box units, y down): "circle" [cx, cy, r]; "ellipse"
// [cx, cy, rx, ry]; "rect" [x, y, w, h] with an optional "corner" radius;
// "polygon" [[x, y], ...] (three points or more, either winding); "star"
// [cx, cy, outer, inner, points] (the first point straight up); "line"
// [[x, y], ...] with a "width" (a stroke with round ends). A layer may turn
// its shape by "rotate" degrees (clockwise) about "origin" [x, y] (the
// box's centre by default), and fade it by "opacity" (0 to 1).
// Fills: a colour; {"linear": [c0, c1, ...], "from": [x, y], "to": [x, y]};
// {"radial": [c0, c1, ...], "center": [x, y], "radius": r}; colours spread
// evenly along the gradient. An outline {"color": c, "width": w} is a band
// of that width centred on the shape's edge. A colour is "#RRGGBB",
// "#RRGGBBAA" or a name of the palette (the sprite's own first, then the
// file's).
// Sprite members: "asset" (its name in the atlas), "size" (pixels, a number
// or [w, h], 1 to 1024), "box" (design units, the same forms; default: the
// size, or the copied sprite's box), "slice" [left, top, right, bottom]
// (pixels of the edges that keep their size when the sprite is stretched),
// "layers", "like", "palette", "template" (true: only for copying, not in
// the atlas).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tools::Art {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// A colour as written: resolved against the palettes when drawn.
using ColorRef = std::string;

struct Paint {
  enum class Kind : uint8_t { None, Solid, Linear, Radial };
  Kind kind = Kind::None;
  std::vector<ColorRef> colors;
  Point from, to;      // linear
  Point center;        // radial
  float radius = 0.0f;
};

struct Layer {
  enum class Shape : uint8_t { Circle, Ellipse, Rect, Polygon, Star, Line };
  Shape shape = Shape::Circle;
  // circle cx cy r; ellipse cx cy rx ry; rect x y w h; star cx cy outer inner points.
  std::vector<float> args;
  std::vector<Point> points;
  float corner = 0.0f;
  float width = 0.0f;
  float rotate = 0.0f;
  std::optional<Point> origin;
  float opacity = 1.0f;
  Paint fill;
  ColorRef outlineColor;
  float outlineWidth = 0.0f;
};

struct SpriteRecipe {
  std::string asset;
  int32_t width = 64;
  int32_t height = 64;
  float boxWidth = 64.0f;
  float boxHeight = 64.0f;
  // Pixels of the left, top, right and bottom edges; all 0: not sliced.
  std::array<int32_t, 4> slice{0, 0, 0, 0};
  bool isTemplate = false;
  std::vector<Layer> layers;
  // The sprite's own colours by name, then the file's.
  std::map<std::string, std::string> palette;
};

// A fault in a recipe: names the sprite and the layer.
class RecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RecipeBook {
  std::map<std::string, std::string> palette;
  // In the file's order, copies resolved, templates included.
  std::vector<SpriteRecipe> sprites;
};

// Reads the recipes of a sprites source. Throws RecipeError naming the
// sprite ("sprite #3 (UI/panel): layer #1: ...") for a text that is no
// such source: bad JSON, an unknown member or shape, a shape with the
// wrong numbers, a colour neither written nor in a palette, a copy of a
// sprite that is not (yet) there, a size out of range, an asset twice.
// Entries in the simple form ({"shape": "Circle", "fill", "edge"}) are
// left to the packager's simple shapes (`simple` gets their indices).
RecipeBook ReadRecipes(const std::string& json, std::vector<size_t>* simple = nullptr);

// "#RRGGBB" (opaque) or "#RRGGBBAA" as RGBA; none for any other text.
std::optional<uint32_t> HexColor(const std::string& text);

// "#RRGGBB[AA]" or a palette name as RGBA; none when it is neither.
std::optional<uint32_t> ResolveColor(const ColorRef& color, const SpriteRecipe& sprite, const RecipeBook& book);

// The sprite's pixels: RGBA rows top first, width x height, straight alpha.
std::vector<uint8_t> Draw(const SpriteRecipe& sprite, const RecipeBook& book);

// The signed distance (box units) from a point to a layer's shape:
// negative inside. Exposed for the tests, which place pixels by it.
float Distance(const Layer& layer, Point p, const SpriteRecipe& sprite);

}  // namespace Tools::Art
