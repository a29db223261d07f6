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
#include "client/ui/framework/WindowLayouts.h"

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
};

Scratch& FrameScratch() {
  thread_local Scratch scratch;
  return scratch;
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

bool HasLinks(const std::string& text) { return text.find("<link=\"") != std::string::npos; }

uint8_t Scaled(uint8_t a, float alpha) {
  return static_cast<uint8_t>(std::clamp(std::lround(static_cast<float>(a) * alpha), 0L, 255L));
}

// An atlas sprite over the rectangle, tinted: a sliced one as nine parts
// whose edges keep their size (k pixels a unit; smaller when the rectangle
// is too small for them), turned about the rectangle's centre.
void DrawAtlasSprite(const UIAtlas& atlas, const UIAtlas::Entry& entry, const Rect& px, float rotation, Color tint,
                     float k, Platform::Render::DrawList& list, Scratch& scratch) {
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
                 Platform::Render::FontId font, Scratch& scratch) {
  if (!e.activeSelf) return;
  const float alpha = parentAlpha * (e.hasCanvasGroup ? e.canvasGroup.alpha : 1.0f);
  if (!(alpha > 0.0f)) return;
  const Rect r = e.WorldRect();
  const Rect px{r.x * k + offset.x, r.y * k + offset.y, r.w * k, r.h * k};
  if (e.hasImage && e.enabledGraphic) {
    const Color drawn = e.DrawnColor();
    const Color c = drawn.WithAlpha(Scaled(drawn.a, alpha));
    const UIAtlas* atlas = UIAtlas::Installed();
    const UIAtlas::Entry* entry = atlas != nullptr && atlas->Texture() != Platform::Render::NO_TEXTURE && !e.sprite.empty()
                                      ? atlas->Find(e.sprite)
                                      : nullptr;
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
  if (e.hasLabel && e.enabledGraphic && !e.text.empty() && font != Platform::Render::NO_FONT) {
    const Color c = e.textColor.WithAlpha(Scaled(e.textColor.a, alpha));
    const float x = e.align == Platform::Render::TextAlign::Left    ? px.x
                    : e.align == Platform::Render::TextAlign::Right ? px.x + px.w
                                                                    : px.x + px.w * 0.5f;
    const float pixels = static_cast<float>(e.fontSize) * k * std::fabs(e.localScale.y);
    const Platform::Render::FontId sized = UICanvas::FontFor(pixels, font);
    const float y = px.y + px.h * 0.5f - pixels * 0.5f;
    // Most labels hold no links: their text is drawn as it stands.
    if (HasLinks(e.text)) {
      list.Text(sized, Vec2{x, y}, UILinkClickProxy::PlainText(e.text), c, e.align);
    } else {
      list.Text(sized, Vec2{x, y}, e.text, c, e.align);
    }
  }
  for (const auto& c : e.children()) DrawElement(*c, alpha, k, offset, list, font, scratch);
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
  for (ArvBaseWindow* w : scratch.order) DrawElement(w->root(), rootAlpha, k, Vec2{}, list, font, scratch);
}

void UICanvas::DrawTree(const UIElement& root, float k, Vec2 offset, Platform::Render::DrawList& list,
                        Platform::Render::FontId font) {
  DrawElement(root, 1.0f, k, offset, list, font, FrameScratch());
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
