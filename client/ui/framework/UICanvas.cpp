#include "client/ui/framework/UICanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UIFonts.h"
#include "client/ui/framework/UISpriteArt.h"
#include "client/ui/framework/WindowLayouts.h"
#include "platform/render/GlyphAtlas.h"

namespace Client::UI {

namespace {
// Storage a frame's walk fills and the next frame's walk takes again, so a
// warm canvas draws without touching the heap.
struct Scratch {
  std::vector<ArvBaseWindow*> order;
  std::vector<Vec2> points;
  VertexHelper mesh;
  std::vector<Platform::Render::Vertex> quads;
  std::vector<uint32_t> quadIndices;
  // A label's text without its rich-text tags, and the same broken into
  // the lines that fit its rectangle.
  std::string plain;
  std::string lines;
};

// What labels are drawn with: one font as it is, or the UI's fonts at the
// label's own size, fitted to its rectangle.
struct TextFonts {
  Platform::Render::FontId font = Platform::Render::NO_FONT;
  UIFonts* fonts = nullptr;
};

Scratch& FrameScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// The one font's measures (SetTextAtlas).
UICanvas::SizedFont& TextAtlas() {
  static UICanvas::SizedFont font;
  return font;
}

std::vector<UICanvas::SizedFont>& FontSizes() {
  static std::vector<UICanvas::SizedFont> fonts;
  return fonts;
}

void DrawOrder(ArvWindowManager& m, std::vector<ArvBaseWindow*>& order) {
  order.assign(m.OpenedWindows().begin(), m.OpenedWindows().end());
  // Insertion keeps equal orders as opened and, unlike std::stable_sort,
  // takes no buffer of its own; a screen holds a few dozen windows.
  for (size_t i = 1; i < order.size(); ++i) {
    ArvBaseWindow* w = order[i];
    size_t j = i;
    for (; j > 0 && w->root().sortingOrder < order[j - 1]->root().sortingOrder; --j) order[j] = order[j - 1];
    order[j] = w;
  }
}

uint8_t Scaled(uint8_t a, float alpha) {
  return static_cast<uint8_t>(std::clamp(std::lround(static_cast<float>(a) * alpha), 0L, 255L));
}

int32_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" or "#RRGGBBAA" at the start of `v`; false when it is neither.
bool ParseHexColor(std::string_view v, Color& out) {
  size_t n = 0;
  while (n + 1 < v.size() && HexDigit(v[n + 1]) >= 0) ++n;
  if (v.empty() || v[0] != '#' || (n != 6 && n != 8)) return false;
  uint8_t parts[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < n / 2; ++i) {
    parts[i] = static_cast<uint8_t>(HexDigit(v[1 + 2 * i]) * 16 + HexDigit(v[2 + 2 * i]));
  }
  out = Color{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

// The text a player reads: rich-text tags ("<color=#..>", "</color>",
// "<b>", "<size=..>", links, sprites) left out. A colour tag that opens the
// text colours the whole label. Texts without tags are used as they stand.
std::string_view PlainText(const std::string& text, std::string& scratch, Color& color) {
  if (text.find('<') == std::string::npos) return text;
  scratch.clear();
  bool first = true;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end == std::string::npos) {
        scratch.append(text, i, std::string::npos);
        break;
      }
      const std::string_view tag(text.data() + i + 1, end - i - 1);
      if (first && tag.size() > 6 && tag.substr(0, 6) == "color=") {
        std::string_view v = tag.substr(6);
        if (!v.empty() && v.front() == '"') v.remove_prefix(1);
        Color c;
        if (ParseHexColor(v, c)) color = c;
      }
      i = end + 1;
      continue;
    }
    first = false;
    scratch.push_back(text[i]);
    ++i;
  }
  return scratch;
}

// Breaks `text` at spaces into lines no wider than `width` pixels, at most
// `maxLines` of them, into `out`; false when it cannot (a word too wide, or
// more lines than room). A text that fits on one line is left whole.
bool FitLines(std::string_view text, Platform::Render::GlyphAtlas& atlas, float width, int32_t maxLines,
              std::string& out, int32_t& lines) {
  out.clear();
  lines = 1;
  if (text.find('\n') == std::string_view::npos && float(atlas.Measure(text)) <= width + 0.5f) {
    out.assign(text);
    return true;
  }
  bool fits = true;
  size_t lineStart = 0;
  size_t at = 0;
  lines = 0;
  while (at <= text.size()) {
    const size_t paragraphEnd = std::min(text.find('\n', at), text.size());
    // Greedy words of this paragraph.
    size_t wordStart = at;
    lineStart = out.size();
    if (lines > 0) {
      out.push_back('\n');
      lineStart = out.size();
    }
    ++lines;
    bool lineEmpty = true;
    while (wordStart < paragraphEnd) {
      size_t wordEnd = text.find(' ', wordStart);
      if (wordEnd == std::string_view::npos || wordEnd > paragraphEnd) wordEnd = paragraphEnd;
      const std::string_view word = text.substr(wordStart, wordEnd - wordStart);
      const size_t before = out.size();
      if (!lineEmpty) out.push_back(' ');
      out.append(word);
      if (float(atlas.Measure(std::string_view(out).substr(lineStart))) > width + 0.5f) {
        if (lineEmpty) {
          fits = false;
        } else {
          out.resize(before);
          out.push_back('\n');
          ++lines;
          lineStart = out.size();
          out.append(word);
          if (float(atlas.Measure(word)) > width + 0.5f) fits = false;
        }
      }
      lineEmpty = false;
      wordStart = wordEnd + 1;
    }
    at = paragraphEnd + 1;
  }
  return fits && lines <= maxLines;
}

void DrawLabel(const UIElement& e, const Rect& box, float k, float alpha, const TextFonts& fonts,
               Platform::Render::DrawList& list, Scratch& scratch) {
  // A mirrored element (a negative scale) keeps its text readable in the
  // same box: text is never drawn mirrored, nor fitted into a negative width.
  Rect px = box;
  if (px.w < 0.0f) px = Rect{px.x + px.w, px.y, -px.w, px.h};
  if (px.h < 0.0f) px = Rect{px.x, px.y + px.h, px.w, -px.h};
  Color color = e.textColor;
  const std::string_view plain = PlainText(e.text, scratch.plain, color);
  const Color c = color.WithAlpha(Scaled(color.a, alpha));
  const float x = e.align == Platform::Render::TextAlign::Left    ? px.x
                  : e.align == Platform::Render::TextAlign::Right ? px.x + px.w
                                                                  : px.x + px.w * 0.5f;
  if (fonts.fonts == nullptr) {
    if (fonts.font == Platform::Render::NO_FONT) return;
    // The font of the label's size on screen among the canvas's sizes; a
    // text too wide for its rectangle is broken at spaces into the lines
    // the rectangle has room for, in smaller sizes of the ladder if need be.
    const float pixels = static_cast<float>(e.fontSize) * k * std::fabs(e.localScale.y);
    const std::vector<UICanvas::SizedFont>& ladder = FontSizes();
    size_t at = ladder.size();
    for (size_t i = 0; i < ladder.size(); ++i) {
      if (at == ladder.size() || std::fabs(ladder[i].pixels - pixels) < std::fabs(ladder[at].pixels - pixels)) at = i;
    }
    const bool sized = at < ladder.size();
    const UICanvas::SizedFont& only = TextAtlas();
    Platform::Render::GlyphAtlas* atlas = sized ? ladder[at].atlas : only.font == fonts.font ? only.atlas : nullptr;
    if (atlas == nullptr || float(atlas->Measure(plain)) <= px.w + 0.5f) {
      const float y = px.y + px.h * 0.5f - pixels * 0.5f;
      list.Text(UICanvas::FontFor(pixels, fonts.font), Vec2{x, y}, plain, c, e.align);
      return;
    }
    int32_t lines = 1;
    for (;;) {
      const int32_t lineHeight = std::max(atlas->LineHeight(), 1);
      const int32_t room = std::max(1, static_cast<int32_t>(px.h / static_cast<float>(lineHeight)));
      if (FitLines(plain, *atlas, px.w, room, scratch.lines, lines) || !sized || at == 0 || ladder[at - 1].atlas == nullptr) {
        break;
      }
      atlas = ladder[--at].atlas;
    }
    const float height = static_cast<float>(lines * atlas->LineHeight());
    list.Text(sized ? ladder[at].font : fonts.font, Vec2{x, std::round(px.y + (px.h - height) * 0.5f)}, scratch.lines, c,
              e.align);
    return;
  }
  // The label's size, made smaller until the text fits its rectangle
  // (wrapped at spaces where the rectangle has room for more lines).
  int32_t step = UIFonts::Step(static_cast<float>(e.fontSize) * k);
  Platform::Render::FontId font = Platform::Render::NO_FONT;
  Platform::Render::GlyphAtlas* atlas = nullptr;
  int32_t lines = 1;
  for (;;) {
    font = fonts.fonts->At(step);
    atlas = fonts.fonts->Atlas(font);
    if (atlas == nullptr) return;
    const int32_t lineHeight = std::max(atlas->LineHeight(), 1);
    const int32_t room = std::max(1, static_cast<int32_t>(px.h / static_cast<float>(lineHeight)));
    if (FitLines(plain, *atlas, px.w, room, scratch.lines, lines) || step == UIFonts::MIN_PIXELS) break;
    step = UIFonts::Smaller(step);
  }
  const float height = static_cast<float>(lines * atlas->LineHeight());
  const float y = px.y + (px.h - height) * 0.5f;
  list.Text(font, Vec2{x, std::round(y)}, scratch.lines, c, e.align);
}

// The shape the sprite list describes for a name the atlas does not draw;
// false when the list does not know it.
bool DrawArt(const UIElement& e, const Rect& px, Color c, Platform::Render::DrawList& list, Scratch& scratch) {
  if (e.sprite.empty()) return false;
  const UISpriteArt::Described* art = UISpriteArt::Find(e.sprite);
  if (art == nullptr) return false;
  const Color fill = Multiply(c, art->fill);
  const Color edge = Multiply(c, art->edge);
  const float band = std::max(1.0f, std::min(px.w, px.h) / 16.0f);
  const Vec2 centre{px.x + px.w * 0.5f, px.y + px.h * 0.5f};
  std::vector<Vec2>& points = scratch.points;
  switch (art->shape) {
    case UISpriteArt::Shape::Square:
      list.FillRect(px, fill);
      list.StrokeRect(px, band, edge);
      break;
    case UISpriteArt::Shape::Diamond: {
      const Vec2 d[4] = {{centre.x, px.y}, {px.x + px.w, centre.y}, {centre.x, px.y + px.h}, {px.x, centre.y}};
      list.FillPolygon(d, fill);
      list.StrokePolygon(d, band, edge, true);
      break;
    }
    case UISpriteArt::Shape::Circle:
    case UISpriteArt::Shape::Ring: {
      constexpr int32_t SEGMENTS = 32;
      points.clear();
      const float rx = px.w * 0.5f - band * 0.5f;
      const float ry = px.h * 0.5f - band * 0.5f;
      for (int32_t i = 0; i < SEGMENTS; ++i) {
        const float a = 6.28318530718f * static_cast<float>(i) / static_cast<float>(SEGMENTS);
        points.push_back(Vec2{centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
      }
      if (art->shape == UISpriteArt::Shape::Circle) list.FillPolygon(points, fill);
      list.StrokePolygon(points, art->shape == UISpriteArt::Shape::Ring ? std::max(band * 3.0f, 2.0f) : band,
                         art->shape == UISpriteArt::Shape::Ring ? fill : edge, true);
      break;
    }
  }
  return true;
}

// An atlas sprite over the rectangle, tinted: a sliced one as nine parts
// whose edges keep their size (k pixels a unit; smaller when the rectangle
// is too small for them), turned about the rectangle's centre.
void DrawAtlasSprite(const UIAtlas& atlas, const UIAtlas::Entry& entry, const Rect& px, float rotation, Color tint,
                     float k, Platform::Render::DrawList& list, Scratch& scratch) {
  if (entry.plain && rotation == 0.0f) {
    list.FillRect(px, tint);
    return;
  }
  std::vector<Platform::Render::Vertex>& v = scratch.quads;
  std::vector<uint32_t>& idx = scratch.quadIndices;
  v.clear();
  idx.clear();
  const Platform::Render::Rect uv = atlas.Uv(entry);
  // Columns and rows: screen positions and their texture coordinates.
  float xs[4] = {px.x, px.x, px.x + px.w, px.x + px.w};
  float ys[4] = {px.y, px.y, px.y + px.h, px.y + px.h};
  float us[4] = {uv.x, uv.x, uv.x + uv.w, uv.x + uv.w};
  float vs[4] = {uv.y, uv.y, uv.y + uv.h, uv.y + uv.h};
  int32_t parts = 1;
  if (entry.Sliced()) {
    parts = 3;
    const float l = static_cast<float>(entry.slice[0]) * k, t = static_cast<float>(entry.slice[1]) * k;
    const float r = static_cast<float>(entry.slice[2]) * k, b = static_cast<float>(entry.slice[3]) * k;
    const float fx = l + r > px.w && l + r > 0.0f ? px.w / (l + r) : 1.0f;
    const float fy = t + b > px.h && t + b > 0.0f ? px.h / (t + b) : 1.0f;
    xs[1] = px.x + l * fx;
    xs[2] = px.x + px.w - r * fx;
    ys[1] = px.y + t * fy;
    ys[2] = px.y + px.h - b * fy;
    // The parts meet on whole pixels: a line between two parts that falls
    // inside a pixel is left to neither by a backend that fills each part
    // by itself, and the background shows through as a seam.
    for (float* line : {&xs[0], &xs[1], &xs[2], &xs[3], &ys[0], &ys[1], &ys[2], &ys[3]}) *line = std::round(*line);
    const float pw = static_cast<float>(atlas.Width()), ph = static_cast<float>(atlas.Height());
    us[1] = uv.x + static_cast<float>(entry.slice[0]) / pw;
    us[2] = uv.x + uv.w - static_cast<float>(entry.slice[2]) / pw;
    vs[1] = uv.y + static_cast<float>(entry.slice[1]) / ph;
    vs[2] = uv.y + uv.h - static_cast<float>(entry.slice[3]) / ph;
  }
  const float cs = rotation == 0.0f ? 1.0f : std::cos(rotation * 3.14159265f / 180.0f);
  const float sn = rotation == 0.0f ? 0.0f : std::sin(rotation * 3.14159265f / 180.0f);
  const Vec2 centre{px.x + px.w * 0.5f, px.y + px.h * 0.5f};
  auto put = [&](float x, float y, float u, float w) {
    const float dx = x - centre.x, dy = y - centre.y;
    v.push_back(Platform::Render::Vertex{Vec2{centre.x + dx * cs - dy * sn, centre.y + dx * sn + dy * cs}, tint, Vec2{u, w}});
  };
  for (int32_t row = 0; row < parts; ++row) {
    for (int32_t column = 0; column < parts; ++column) {
      // Unsliced: the one quad spans the outer columns 0 and 3.
      const int32_t x0 = parts == 1 ? 0 : column, x1 = parts == 1 ? 3 : column + 1;
      const int32_t y0 = parts == 1 ? 0 : row, y1 = parts == 1 ? 3 : row + 1;
      if (!(xs[x1] > xs[x0]) || !(ys[y1] > ys[y0])) continue;
      const auto first = static_cast<uint32_t>(v.size());
      put(xs[x0], ys[y0], us[x0], vs[y0]);
      put(xs[x1], ys[y0], us[x1], vs[y0]);
      put(xs[x1], ys[y1], us[x1], vs[y1]);
      put(xs[x0], ys[y1], us[x0], vs[y1]);
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(first + i);
    }
  }
  if (!idx.empty()) list.Mesh(atlas.Texture(), v, idx);
}

void DrawElement(const UIElement& e, float parentAlpha, float k, Vec2 offset, Platform::Render::DrawList& list,
                 const TextFonts& fonts, Scratch& scratch) {
  if (!e.activeSelf) return;
  const float alpha = parentAlpha * (e.hasCanvasGroup ? e.canvasGroup.alpha : 1.0f);
  if (!(alpha > 0.0f)) return;
  const Rect r = e.WorldRect();
  const Rect px{r.x * k + offset.x, r.y * k + offset.y, r.w * k, r.h * k};
  const UIAtlas* atlas = UIAtlas::Installed();
  const UIAtlas::Entry* entry = e.hasImage && atlas != nullptr && atlas->Texture() != Platform::Render::NO_TEXTURE &&
                                        !e.sprite.empty()
                                    ? atlas->Find(e.sprite)
                                    : nullptr;
  if (e.hasImage && e.enabledGraphic && e.spriteOnly) {
    // Only the sprite's art: nothing where no art knows its name.
    const Color drawn = e.DrawnColor();
    const Color c = drawn.WithAlpha(Scaled(drawn.a, alpha));
    if (entry != nullptr) {
      DrawAtlasSprite(*atlas, *entry, px, e.rotation, c, k, list, scratch);
    } else {
      DrawArt(e, px, c, list, scratch);
    }
  } else if (e.hasImage && e.enabledGraphic) {
    const Color drawn = e.DrawnColor();
    const Color c = drawn.WithAlpha(Scaled(drawn.a, alpha));
    const WindowLayouts::SpriteShape* shape = e.sprite.empty() ? nullptr : WindowLayouts::Sprite(e.sprite);
    if (entry != nullptr) {
      DrawAtlasSprite(*atlas, *entry, px, e.rotation, c, k, list, scratch);
    } else if (shape != nullptr && shape->kind != WindowLayouts::SpriteShape::Kind::Rect) {
      // A shape sprite is drawn as its shape over the rectangle, tinted.
      const Color tint = Multiply(c, shape->color);
      std::vector<Vec2>& points = scratch.points;
      points.clear();
      const float rx = px.w * 0.5f;
      const float ry = px.h * 0.5f;
      const Vec2 centre{px.x + rx, px.y + ry};
      const int32_t segments = GraphicsSettings::Segments(shape->segments);
      for (int32_t i = 0; i < segments; ++i) {
        const float a = 6.28318530718f * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back(Vec2{centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
      }
      if (shape->kind == WindowLayouts::SpriteShape::Kind::Circle) {
        list.FillPolygon(points, tint);
      } else {
        // The ring's stroke runs along the middle of its band.
        const float kx = shape->width > 0 ? px.w / static_cast<float>(shape->width) : 1.0f;
        const float band = shape->thickness * kx;
        for (Vec2& p : points) {
          p = Vec2{centre.x + (p.x - centre.x) * (rx - band * 0.5f) / rx, centre.y + (p.y - centre.y) * (ry - band * 0.5f) / ry};
        }
        list.StrokePolygon(points, band, tint, true);
      }
    } else if (shape != nullptr) {
      list.FillRect(px, Multiply(c, shape->color));
    } else if (DrawArt(e, px, c, list, scratch)) {
    } else if (e.rotation == 0.0f) {
      list.FillRect(px, c);
    } else {
      const float rad = e.rotation * 3.14159265f / 180.0f;
      const float cs = std::cos(rad);
      const float sn = std::sin(rad);
      const Vec2 centre{px.x + px.w * 0.5f, px.y + px.h * 0.5f};
      const Vec2 half{px.w * 0.5f, px.h * 0.5f};
      const Vec2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
      Vec2 pts[4];
      for (int i = 0; i < 4; ++i) {
        pts[i] = Vec2{centre.x + corners[i].x * cs - corners[i].y * sn, centre.y + corners[i].x * sn + corners[i].y * cs};
      }
      list.FillPolygon(pts, c);
    }
  }
  if (e.hasMesh && e.mesh != nullptr && e.enabledGraphic) {
    GraphicFrame frame;
    frame.size = Vec2{px.w, px.h};
    frame.pivot = Vec2{e.pivot.x, 1.0f - e.pivot.y};
    frame.color = e.color.WithAlpha(Scaled(e.color.a, alpha));
    VertexHelper& vh = scratch.mesh;
    vh.Clear();
    e.meshGraphic.Build(e.mesh->vertices, e.mesh->indices, frame, vh);
    const Vec2 at{px.x + e.pivot.x * px.w, px.y + e.pivot.y * px.h};
    for (Platform::Render::Vertex& v : vh.vertices) v.position = Vec2{at.x + v.position.x, at.y - v.position.y};
    if (!vh.indices.empty()) list.Mesh(Platform::Render::NO_TEXTURE, vh.vertices, vh.indices);
  }
  if (e.circle && e.enabledGraphic) {
    // The circle builds y up from the pivot; the screen runs y down.
    GraphicFrame frame;
    frame.size = Vec2{px.w, px.h};
    frame.pivot = Vec2{e.pivot.x, 1.0f - e.pivot.y};
    frame.color = e.color;
    VertexHelper& vh = scratch.mesh;
    vh.Clear();
    e.circle->Build(frame, vh);
    const Vec2 at{px.x + e.pivot.x * px.w, px.y + e.pivot.y * px.h};
    for (Platform::Render::Vertex& v : vh.vertices) {
      v.position = Vec2{at.x + v.position.x, at.y - v.position.y};
      v.color = v.color.WithAlpha(Scaled(v.color.a, alpha));
    }
    if (!vh.indices.empty()) list.Mesh(Platform::Render::NO_TEXTURE, vh.vertices, vh.indices);
  }
  if (e.borderWidth > 0.0f && e.enabledGraphic) {
    const Color b = e.borderColor.WithAlpha(Scaled(e.borderColor.a, alpha));
    list.StrokeRect(px, std::max(1.0f, e.borderWidth * k), b);
  }
  if (e.hasLabel && e.enabledGraphic && !e.text.empty()) DrawLabel(e, px, k, alpha, fonts, list, scratch);
  if (e.clipChildren) {
    list.PushClip(px);
    for (const auto& c : e.children()) DrawElement(*c, alpha, k, offset, list, fonts, scratch);
    list.PopClip();
    return;
  }
  for (const auto& c : e.children()) DrawElement(*c, alpha, k, offset, list, fonts, scratch);
}

std::string Hex(Color c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  return buf;
}

void SnapshotElement(const UIElement& e, const std::string& prefix, float parentAlpha, std::vector<std::string>& out) {
  if (!e.activeSelf) return;
  const float alpha = parentAlpha * (e.hasCanvasGroup ? e.canvasGroup.alpha : 1.0f);
  if (!(alpha > 0.0f)) return;
  const std::string path = prefix.empty() ? e.name() : prefix + "/" + e.name();
  std::string line;
  if (e.hasImage && e.enabledGraphic) line += " image " + (e.sprite.empty() ? std::string("-") : e.sprite) + " " + Hex(e.DrawnColor());
  if (e.circle && e.enabledGraphic) line += " circle " + std::to_string(e.circle->segments) + " " + Hex(e.color);
  if (e.hasLabel && e.enabledGraphic && !e.text.empty()) line += " text \"" + e.text + "\"";
  if (!line.empty()) out.push_back(path + line);
  for (const auto& c : e.children()) SnapshotElement(*c, path, alpha, out);
}
}  // namespace

void UICanvas::SetFontSizes(std::vector<SizedFont> fonts) { FontSizes() = std::move(fonts); }

void UICanvas::SetTextAtlas(Platform::Render::FontId font, Platform::Render::GlyphAtlas* atlas) {
  TextAtlas() = SizedFont{0.0f, font, atlas};
}

Platform::Render::FontId UICanvas::FontFor(float pixels, Platform::Render::FontId fallback) {
  const std::vector<SizedFont>& fonts = FontSizes();
  if (fonts.empty() || !(pixels > 0.0f)) return fallback;
  const SizedFont* best = &fonts.front();
  for (const SizedFont& f : fonts) {
    if (std::fabs(f.pixels - pixels) < std::fabs(best->pixels - pixels)) best = &f;
  }
  return best->font;
}

void UICanvas::Draw(ArvWindowManager& manager, Platform::Render::DrawList& list, Platform::Render::FontId font) {
  const float rootAlpha = manager.rootCanvas().hasCanvasGroup ? manager.rootCanvas().canvasGroup.alpha : 1.0f;
  const float k = manager.canvasScaler().ScaleFactor();
  Scratch& scratch = FrameScratch();
  DrawOrder(manager, scratch.order);
  TextFonts fonts;
  fonts.font = font;
  for (ArvBaseWindow* w : scratch.order) DrawElement(w->root(), rootAlpha, k, Vec2{}, list, fonts, scratch);
}

void UICanvas::Draw(ArvWindowManager& manager, Platform::Render::DrawList& list, UIFonts& fonts) {
  const float rootAlpha = manager.rootCanvas().hasCanvasGroup ? manager.rootCanvas().canvasGroup.alpha : 1.0f;
  const float k = manager.canvasScaler().ScaleFactor();
  Scratch& scratch = FrameScratch();
  DrawOrder(manager, scratch.order);
  TextFonts set;
  set.fonts = &fonts;
  for (ArvBaseWindow* w : scratch.order) DrawElement(w->root(), rootAlpha, k, Vec2{}, list, set, scratch);
}

void UICanvas::DrawTree(const UIElement& root, float k, Vec2 offset, Platform::Render::DrawList& list,
                        Platform::Render::FontId font) {
  TextFonts fonts;
  fonts.font = font;
  DrawElement(root, 1.0f, k, offset, list, fonts, FrameScratch());
}

void UICanvas::DrawTree(const UIElement& root, float k, Vec2 offset, Platform::Render::DrawList& list, UIFonts& fonts) {
  TextFonts set;
  set.fonts = &fonts;
  DrawElement(root, 1.0f, k, offset, list, set, FrameScratch());
}

std::vector<std::string> UICanvas::Snapshot(ArvWindowManager& manager) {
  std::vector<std::string> out;
  const float rootAlpha = manager.rootCanvas().hasCanvasGroup ? manager.rootCanvas().canvasGroup.alpha : 1.0f;
  std::vector<ArvBaseWindow*> order;
  DrawOrder(manager, order);
  for (ArvBaseWindow* w : order) SnapshotElement(w->root(), std::string(), rootAlpha, out);
  return out;
}

}  // namespace Client::UI
