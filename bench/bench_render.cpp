// Drawing through our draw list and SDL backend, software renderer at
// 1280x720, against the same pictures drawn by bare SDL2 calls:
//   Crowd: 200 units (bodies, health bars, names) in one frame; the peer
//     builds its own vertex arrays for the bodies, fills the bars with
//     SDL_RenderFillRects and copies names glyph by glyph from textures of
//     SDL_ttf's glyphs. Both frames must be the same pixels. Aim: within
//     1.1x, no allocation per frame once warm.
//   Labels: 50 labels whose text changes every frame; ours from the glyph
//     atlas, the peer TTF_RenderUTF8_Blended and a texture per label, the
//     usual way to draw changing text with SDL_ttf. The frames must agree
//     within 2 levels a channel (the two blend paths round differently).
//     Aim: at most 0.1x.
//   Battle view: 200 units with their overhead bars and names, eight
//     damage numbers in flight and the battle HUD (joysticks, ability
//     buttons, timer) over them, as one frame of the window. Ours builds the
//     whole frame every time (the units' figures, the HUD's and the unit
//     UI's windows walked into the draw list) and renders it; the peer
//     holds the same frame's primitives ready-made (its triangles and glyph
//     rectangles, computed once before timing) and only submits them
//     through SDL_RenderGeometryRaw and SDL_RenderCopy from a texture of the
//     same glyphs, the least any SDL2 program can do to show that frame.
//     The frames must agree within 2 levels a channel (SDL blits white text
//     through another rounding). Aim: within 1.2x, no allocation per frame
//     once warm.
//   Frames: the sample battle as --frames writes it, a logic tick, its
//     picture, PNG encoding and the file per frame, on one core (a floor:
//     aim at least 60 frames a second).

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/view/BattlePicture.h"
#include "app/view/BattleView.h"
#include "app/view/HudOverlay.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/framework/UITime.h"
#include "bench/BenchSupport.h"
#include "core/time/UnixTime.h"
#include "platform/render/DrawList.h"
#include "platform/render/Tessellator.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlSystem.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Render = Platform::Render;
using App::View::BattlePicture;
using App::View::Style;

constexpr int32_t W = 1280;
constexpr int32_t H = 720;
constexpr int32_t UNITS = 200;
constexpr int32_t LABELS = 50;
constexpr const char* NAMES[] = {"Warden", "Ranger", "Mender", "Spitter", "Brute", "Shade", "Oaf", "Wisp"};

struct Unit {
  Render::Vec2 Centre;
  float Radius;
  int32_t Team;
  int32_t Health;
  int32_t MaxHealth;
  const char* Name;
};

// 200 units on a jittered 20 x 10 grid: no unit's labels reach another's.
const std::vector<Unit>& Crowd() {
  static const std::vector<Unit> units = [] {
    std::mt19937 rng(58);
    std::uniform_real_distribution<float> jitter(-2.0f, 2.0f), radius(10.0f, 16.0f);
    std::uniform_int_distribution<int32_t> health(1, 1000), team(0, 2), name(0, 7);
    std::vector<Unit> out;
    for (int32_t i = 0; i < UNITS; ++i) {
      const float x = 32.0f + 64.0f * float(i % 20) + jitter(rng);
      const float y = 50.0f + 67.0f * float(i / 20) + jitter(rng);
      out.push_back(Unit{Render::Vec2{x, y}, radius(rng), team(rng), health(rng), 1000, NAMES[name(rng)]});
    }
    return out;
  }();
  return units;
}

// --- ours ----------------------------------------------------------------------

struct Ours {
  std::unique_ptr<Platform::Sdl::SdlRenderer> renderer;
  Render::FontId font = Render::NO_FONT;
  Render::DrawList list;
  std::string error;

  Ours() {
    renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
    if (renderer != nullptr) font = renderer->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, Style::NAME_PIXELS, error);
  }
  bool Ok() const { return renderer != nullptr && font != Render::NO_FONT; }

  void Crowd() {
    list.Clear();
    for (const Unit& u : ::Crowd()) {
      list.SetLayer(Style::LAYER_BODIES);
      BattlePicture::DrawBody(list, u.Centre, u.Radius, u.Team);
      list.SetLayer(Style::LAYER_LABELS);
      const App::View::BarPlacement bar =
          BattlePicture::PlaceBar(Render::Vec2{u.Centre.x, u.Centre.y - u.Radius}, u.Health, u.MaxHealth);
      BattlePicture::DrawBar(list, bar, u.Team);
      BattlePicture::DrawName(list, font, bar, u.Name);
    }
    renderer->Render(list, Style::BACKGROUND);
  }

  void Labels(int64_t frame) {
    list.Clear();
    char text[32];
    for (int32_t i = 0; i < LABELS; ++i) {
      std::snprintf(text, sizeof text, "%lld damage", static_cast<long long>((frame * 37 + i * 101) % 100000));
      list.Text(font, Render::Vec2{float(20 + 250 * (i % 5)), float(20 + 68 * (i / 5))}, text, Style::NAME);
    }
    renderer->Render(list, Style::BACKGROUND);
  }

  const uint8_t* Pixels() const { return renderer->Pixels(); }
};

// --- bare SDL2 --------------------------------------------------------------------

struct Bare {
  Platform::Sdl::SdlSystem system{0, true};
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* font = nullptr;
  struct GlyphTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0, offset = 0, advance = 0;
  };
  std::array<GlyphTexture, 128> glyphs{};
  std::vector<std::vector<SDL_FPoint>> circles;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<SDL_Rect> frames, backs;
  std::array<std::vector<SDL_Rect>, 3> fills;

  Bare() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    font = TTF_OpenFont(Platform::Sdl::DEFAULT_FONT_PATH, Style::NAME_PIXELS);
    if (renderer == nullptr || font == nullptr) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    TTF_SetFontKerning(font, 0);
    // A white texture per printable glyph, tinted when drawn.
    for (int c = 32; c < 127; ++c) {
      int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
      TTF_GlyphMetrics32(font, Uint32(c), &minx, &maxx, &miny, &maxy, &advance);
      SDL_Surface* g = TTF_RenderGlyph32_Blended(font, Uint32(c), SDL_Color{255, 255, 255, 255});
      glyphs[size_t(c)].advance = advance;
      if (g == nullptr) continue;
      glyphs[size_t(c)] = GlyphTexture{SDL_CreateTextureFromSurface(renderer, g), g->w, g->h, std::min(0, minx), advance};
      SDL_SetTextureBlendMode(glyphs[size_t(c)].texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(glyphs[size_t(c)].texture, Style::NAME.r, Style::NAME.g, Style::NAME.b);
      SDL_FreeSurface(g);
    }
    vertices.reserve(UNITS * 64);
    indices.reserve(UNITS * 200);
  }
  ~Bare() {
    for (GlyphTexture& g : glyphs) {
      if (g.texture != nullptr) SDL_DestroyTexture(g.texture);
    }
    if (font != nullptr) TTF_CloseFont(font);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  bool Ok() const { return renderer != nullptr && font != nullptr; }

  // The unit circle of n segments from the positive x axis, turning
  // counter-clockwise on the screen.
  const std::vector<SDL_FPoint>& Circle(int n) {
    if (circles.size() <= size_t(n)) circles.resize(size_t(n) + 1);
    std::vector<SDL_FPoint>& c = circles[size_t(n)];
    if (c.empty()) {
      for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * double(i) / double(n);
        c.push_back(SDL_FPoint{float(std::cos(a)), float(-std::sin(a))});
      }
    }
    return c;
  }

  static int Segments(float r) {
    return std::clamp(int(std::ceil(std::min(r, 1000.0f) * 3.0f / 5.0f) + 6.0f), 8, 96);
  }

  static SDL_Color Of(Render::Color c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

  void Crowd() {
    SDL_SetRenderDrawColor(renderer, Style::BACKGROUND.r, Style::BACKGROUND.g, Style::BACKGROUND.b, 255);
    SDL_RenderClear(renderer);
    vertices.clear();
    indices.clear();
    frames.clear();
    backs.clear();
    for (auto& f : fills) f.clear();
    for (const Unit& u : ::Crowd()) {
      const float r = std::max(Style::MIN_BODY_PIXELS, u.Radius);
      const std::vector<SDL_FPoint>& unit = Circle(Segments(r));
      const int centre = int(vertices.size());
      const SDL_Color color = Of(Style::TEAM_BODY[u.Team]);
      vertices.push_back(SDL_Vertex{SDL_FPoint{u.Centre.x, u.Centre.y}, color, SDL_FPoint{0, 0}});
      for (const SDL_FPoint& p : unit) {
        vertices.push_back(SDL_Vertex{SDL_FPoint{u.Centre.x + p.x * r, u.Centre.y + p.y * r}, color, SDL_FPoint{0, 0}});
      }
      const int n = int(unit.size());
      for (int i = 0; i < n; ++i) {
        indices.push_back(centre);
        indices.push_back(centre + 1 + i);
        indices.push_back(centre + 1 + (i + 1) % n);
      }
      const int left = int(std::floor(u.Centre.x + 0.5f)) - Style::BAR_WIDTH / 2;
      const int top = int(std::floor(u.Centre.y - u.Radius + 0.5f)) - Style::BAR_GAP - Style::BAR_HEIGHT;
      frames.push_back(SDL_Rect{left - 1, top - 1, Style::BAR_WIDTH + 2, Style::BAR_HEIGHT + 2});
      backs.push_back(SDL_Rect{left, top, Style::BAR_WIDTH, Style::BAR_HEIGHT});
      const int filled = int(std::floor(double(u.Health) / double(u.MaxHealth) * Style::BAR_WIDTH + 0.5));
      if (filled > 0) fills[size_t(u.Team)].push_back(SDL_Rect{left, top, filled, Style::BAR_HEIGHT});
    }
    // Opaque shapes: no blending.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer, frames.data(), int(frames.size()));
    SDL_SetRenderDrawColor(renderer, Style::BAR_BACK.r, Style::BAR_BACK.g, Style::BAR_BACK.b, 255);
    SDL_RenderFillRects(renderer, backs.data(), int(backs.size()));
    for (size_t t = 0; t < fills.size(); ++t) {
      SDL_SetRenderDrawColor(renderer, Style::TEAM_BAR[t].r, Style::TEAM_BAR[t].g, Style::TEAM_BAR[t].b, 255);
      SDL_RenderFillRects(renderer, fills[t].data(), int(fills[t].size()));
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (size_t i = 0; i < ::Crowd().size(); ++i) {
      const Unit& u = ::Crowd()[i];
      int width = 0;
      for (const char* c = u.Name; *c != '\0'; ++c) width += glyphs[size_t(uint8_t(*c))].advance;
      const float centre = float(backs[i].x + Style::BAR_WIDTH / 2);
      int pen = int(std::floor(centre - float(width) * 0.5f + 0.5f));
      const int top = backs[i].y - 1 - Style::NAME_LINE;
      for (const char* c = u.Name; *c != '\0'; ++c) {
        const GlyphTexture& g = glyphs[size_t(uint8_t(*c))];
        if (g.texture != nullptr) {
          const SDL_Rect at{pen + g.offset, top, g.w, g.h};
          SDL_RenderCopy(renderer, g.texture, nullptr, &at);
        }
        pen += g.advance;
      }
    }
    SDL_RenderFlush(renderer);
  }

  void Labels(int64_t frame) {
    SDL_SetRenderDrawColor(renderer, Style::BACKGROUND.r, Style::BACKGROUND.g, Style::BACKGROUND.b, 255);
    SDL_RenderClear(renderer);
    char text[32];
    for (int32_t i = 0; i < LABELS; ++i) {
      std::snprintf(text, sizeof text, "%lld damage", static_cast<long long>((frame * 37 + i * 101) % 100000));
      SDL_Surface* label = TTF_RenderUTF8_Blended(font, text, Of(Style::NAME));
      if (label == nullptr) continue;
      SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, label);
      const SDL_Rect at{20 + 250 * (i % 5), 20 + 68 * (i / 5), label->w, label->h};
      SDL_RenderCopy(renderer, texture, nullptr, &at);
      SDL_DestroyTexture(texture);
      SDL_FreeSurface(label);
    }
    SDL_RenderFlush(renderer);
  }

  const uint8_t* Pixels() const { return static_cast<const uint8_t*>(surface->pixels); }
};

// The largest difference of a channel between two frames, and how many
// pixels differ at all.
int WorstDifference(const uint8_t* a, const uint8_t* b, int& differing) {
  int worst = 0;
  differing = 0;
  for (size_t i = 0; i < size_t(W) * size_t(H) * 4; i += 4) {
    int here = 0;
    for (size_t c = 0; c < 3; ++c) here = std::max(here, std::abs(int(a[i + c]) - int(b[i + c])));
    worst = std::max(worst, here);
    if (here != 0) ++differing;
  }
  return worst;
}

// Both sides draw the same frame before either is timed.
bool SameCrowd(benchmark::State& state) {
  Ours ours;
  Bare bare;
  if (!BenchSupport::Check(state, ours.Ok() && bare.Ok(), "no renderer or font: " + ours.error)) return false;
  ours.Crowd();
  bare.Crowd();
  int differing = 0;
  const int worst = WorstDifference(ours.Pixels(), bare.Pixels(), differing);
  return BenchSupport::Check(state, worst == 0,
                             "the crowd frames differ in " + std::to_string(differing) + " pixels, by up to " +
                                 std::to_string(worst));
}

bool SameLabels(benchmark::State& state) {
  Ours ours;
  Bare bare;
  if (!BenchSupport::Check(state, ours.Ok() && bare.Ok(), "no renderer or font: " + ours.error)) return false;
  for (int64_t frame : {0, 1, 977}) {
    ours.Labels(frame);
    bare.Labels(frame);
    int differing = 0;
    const int worst = WorstDifference(ours.Pixels(), bare.Pixels(), differing);
    if (!BenchSupport::Check(state, worst <= 2,
                             "the label frames differ in " + std::to_string(differing) + " pixels, by up to " +
                                 std::to_string(worst))) {
      return false;
    }
  }
  return true;
}

void CrowdOurs(benchmark::State& state) {
  if (!SameCrowd(state)) return;
  Ours ours;
  for (int i = 0; i < 3; ++i) ours.Crowd();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    ours.Crowd();
    benchmark::DoNotOptimize(ours.Pixels()[0]);
  }
}

void CrowdBare(benchmark::State& state) {
  if (!SameCrowd(state)) return;
  Bare bare;
  for (int i = 0; i < 3; ++i) bare.Crowd();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    bare.Crowd();
    benchmark::DoNotOptimize(bare.Pixels()[0]);
  }
}

void LabelsOurs(benchmark::State& state) {
  if (!SameLabels(state)) return;
  Ours ours;
  int64_t frame = 0;
  for (int i = 0; i < 3; ++i) ours.Labels(frame++);
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    ours.Labels(frame++);
    benchmark::DoNotOptimize(ours.Pixels()[0]);
  }
}

void LabelsTtf(benchmark::State& state) {
  if (!SameLabels(state)) return;
  Bare bare;
  int64_t frame = 0;
  for (int i = 0; i < 3; ++i) bare.Labels(frame++);
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    bare.Labels(frame++);
    benchmark::DoNotOptimize(bare.Pixels()[0]);
  }
}

// --- the battle view's frame -------------------------------------------------------

// Our whole frame: the crowd and the windows over it.
struct ViewOurs {
  Ours base;
  std::unique_ptr<App::View::HudOverlay> hud;

  ViewOurs() {
    if (!base.Ok()) return;
    hud = std::make_unique<App::View::HudOverlay>(W, H);
    if (!hud->Ready()) return;
    // Eight numbers in flight (the unit UI's ring), held still: the frame
    // is the same every time.
    for (int32_t i = 0; i < 8; ++i) {
      const float x = -6.0f + 1.7f * float(i), y = -2.0f + 0.5f * float(i % 4);
      hud->UnitUi()->SpawnDamageWidget(Platform::Engine::Vector3(x, y, 0.0f), 40 + 1375 * i, i % 3 == 0, i % 2 == 0);
    }
    Client::UI::UITime::Frame(0.1f);
  }
  bool Ok() const { return base.Ok() && hud != nullptr && hud->Ready(); }

  const Render::DrawList& Build() {
    Render::DrawList& list = base.list;
    list.Clear();
    for (const Unit& u : ::Crowd()) {
      list.SetLayer(Style::LAYER_BODIES);
      BattlePicture::DrawBody(list, u.Centre, u.Radius, u.Team);
      list.SetLayer(Style::LAYER_LABELS);
      const App::View::BarPlacement bar =
          BattlePicture::PlaceBar(Render::Vec2{u.Centre.x, u.Centre.y - u.Radius}, u.Health, u.MaxHealth);
      BattlePicture::DrawBar(list, bar, u.Team);
      BattlePicture::DrawName(list, base.font, bar, u.Name);
    }
    list.SetLayer(20);
    hud->Draw(list, base.font);
    return list;
  }
  void Frame() { base.renderer->Render(Build(), Style::BACKGROUND); }
  const uint8_t* Pixels() const { return base.Pixels(); }
};

// The same frame's primitives, ready to submit through bare SDL2.
struct ViewBare {
  struct Glyph {
    SDL_Rect source, dest;
    SDL_Color color;
  };
  struct Batch {
    bool glyphs = false;
    bool textured = false;
    bool blend = true;
    bool clipped = false;
    SDL_Rect clip{};
    size_t first = 0, count = 0;  // glyphs: into `glyphs`; triangles: into vertices and indices
    size_t firstIndex = 0, indexCount = 0;
  };
  Platform::Sdl::SdlSystem system{0, true};
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* atlas = nullptr;
  std::vector<Render::Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Glyph> glyphs;
  std::vector<Batch> batches;
  std::string error;

  // Glyph quads a copy of a rectangle draws as they are: upright, on whole
  // pixels, unscaled and of one colour each.
  static bool Blittable(std::span<const Render::Vertex> v, const Render::DrawBatch& b, const Render::ImageAtlas& image) {
    if (v.size() % 4 != 0 || b.IndexCount != b.VertexCount / 4 * 6) return false;
    const float aw = float(image.Width()), ah = float(image.Height());
    for (size_t q = 0; q < v.size(); q += 4) {
      const Render::Vertex& a = v[q];
      const Render::Vertex& c = v[q + 2];
      const float w = c.position.x - a.position.x, h = c.position.y - a.position.y;
      if (a.position.x != std::floor(a.position.x) || a.position.y != std::floor(a.position.y) ||
          v[q + 1].position.y != a.position.y || v[q + 3].position.x != a.position.x ||
          std::fabs((c.uv.x - a.uv.x) * aw - w) > 0.01f || std::fabs((c.uv.y - a.uv.y) * ah - h) > 0.01f ||
          !(a.color == c.color) || !(a.color == v[q + 1].color) || !(a.color == v[q + 3].color)) {
        return false;
      }
    }
    return true;
  }

  // From the frame `ours` draws, tessellated once.
  explicit ViewBare(ViewOurs& ours) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer == nullptr) {
      error = SDL_GetError();
      return;
    }
    Render::GlyphAtlas* font = ours.base.renderer->FontAtlas(ours.base.font);
    const Render::TextureId fontTexture = ours.base.renderer->FontTexture(ours.base.font);
    Render::Tessellator tessellator;
    const Render::DrawList& list = ours.Build();
    tessellator.Build(list, ours.base.renderer.get(), float(W), float(H));
    // The atlas as it stands once the frame's glyphs are in it.
    const Render::ImageAtlas& image = font->Image();
    atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.Width(), image.Height());
    if (atlas == nullptr) {
      error = SDL_GetError();
      return;
    }
    SDL_UpdateTexture(atlas, nullptr, image.Pixels(), image.Width() * 4);
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    const auto v = tessellator.Vertices();
    const auto ix = tessellator.Indices();
    for (const Render::DrawBatch& b : tessellator.Batches()) {
      if (b.IndexCount == 0 || (b.Clipped && b.Clip.Empty())) continue;
      Batch batch;
      batch.clipped = b.Clipped;
      batch.clip = SDL_Rect{b.Clip.x, b.Clip.y, b.Clip.w, b.Clip.h};
      if (b.Texture == fontTexture && Blittable(v.subspan(b.FirstVertex, b.VertexCount), b, image)) {
        batch.glyphs = true;
        batch.first = glyphs.size();
        for (uint32_t q = 0; q < b.VertexCount; q += 4) {
          const Render::Vertex& a = v[b.FirstVertex + q];
          const Render::Vertex& c = v[b.FirstVertex + q + 2];
          const int w = int(std::lround(c.position.x - a.position.x)), h = int(std::lround(c.position.y - a.position.y));
          glyphs.push_back(Glyph{SDL_Rect{int(std::lround(a.uv.x * float(image.Width()))),
                                          int(std::lround(a.uv.y * float(image.Height()))), w, h},
                                 SDL_Rect{int(a.position.x), int(a.position.y), w, h},
                                 SDL_Color{a.color.r, a.color.g, a.color.b, a.color.a}});
        }
        batch.count = glyphs.size() - batch.first;
      } else if (b.Texture != Render::NO_TEXTURE && b.Texture != fontTexture) {
        error = "the frame holds a texture other than the glyphs";
        return;
      } else {
        // Scaled glyphs go as textured triangles.
        batch.textured = b.Texture == fontTexture;
        batch.blend = batch.textured || !b.Opaque;
        batch.first = vertices.size();
        batch.count = b.VertexCount;
        vertices.insert(vertices.end(), v.begin() + b.FirstVertex, v.begin() + b.FirstVertex + b.VertexCount);
        batch.firstIndex = indices.size();
        batch.indexCount = b.IndexCount;
        indices.insert(indices.end(), ix.begin() + b.FirstIndex, ix.begin() + b.FirstIndex + b.IndexCount);
      }
      batches.push_back(batch);
    }
  }
  ~ViewBare() {
    if (atlas != nullptr) SDL_DestroyTexture(atlas);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  bool Ok() const { return renderer != nullptr && atlas != nullptr && error.empty(); }

  void Frame() {
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, Style::BACKGROUND.r, Style::BACKGROUND.g, Style::BACKGROUND.b, 255);
    SDL_RenderClear(renderer);
    constexpr int stride = int(sizeof(Render::Vertex));
    for (const Batch& b : batches) {
      SDL_RenderSetClipRect(renderer, b.clipped ? &b.clip : nullptr);
      if (b.glyphs) {
        for (size_t i = b.first; i < b.first + b.count; ++i) {
          const Glyph& g = glyphs[i];
          SDL_SetTextureColorMod(atlas, g.color.r, g.color.g, g.color.b);
          SDL_SetTextureAlphaMod(atlas, g.color.a);
          SDL_RenderCopy(renderer, atlas, &g.source, &g.dest);
        }
        continue;
      }
      if (b.textured) {
        SDL_SetTextureColorMod(atlas, 255, 255, 255);
        SDL_SetTextureAlphaMod(atlas, 255);
      } else {
        SDL_SetRenderDrawBlendMode(renderer, b.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      }
      const Render::Vertex* first = vertices.data() + b.first;
      SDL_RenderGeometryRaw(renderer, b.textured ? atlas : nullptr, &first->position.x, stride,
                            reinterpret_cast<const SDL_Color*>(&first->color), stride,
                            b.textured ? &first->uv.x : nullptr, stride, int(b.count), indices.data() + b.firstIndex,
                            int(b.indexCount), int(sizeof(uint32_t)));
    }
    SDL_RenderFlush(renderer);
  }
  const uint8_t* Pixels() const { return static_cast<const uint8_t*>(surface->pixels); }
};

// One battle view at a time: the HUD's window manager is the process's.
bool SameView(benchmark::State& state, ViewOurs& ours, ViewBare& bare) {
  if (!BenchSupport::Check(state, ours.Ok(), "the battle view does not open: " + ours.base.error)) return false;
  if (!BenchSupport::Check(state, bare.Ok(), "the bare frame cannot be made: " + bare.error)) return false;
  ours.Frame();
  bare.Frame();
  int differing = 0;
  const int worst = WorstDifference(ours.Pixels(), bare.Pixels(), differing);
  // White text at full opacity takes SDL's unmodulated blitter, which
  // divides by 256 where ours (and SDL's modulated one) divides by 255: a
  // level or two in the glyphs' edges.
  return BenchSupport::Check(state, worst <= 2,
                             "the battle view frames differ in " + std::to_string(differing) + " pixels, by up to " +
                                 std::to_string(worst));
}

void ViewFrameOurs(benchmark::State& state) {
  ViewOurs ours;
  if (!BenchSupport::Check(state, ours.Ok(), "the battle view does not open: " + ours.base.error)) return;
  {
    ViewBare bare(ours);
    if (!SameView(state, ours, bare)) return;
  }
  for (int i = 0; i < 3; ++i) ours.Frame();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    ours.Frame();
    benchmark::DoNotOptimize(ours.Pixels()[0]);
  }
}

void ViewFrameBare(benchmark::State& state) {
  ViewOurs ours;
  if (!BenchSupport::Check(state, ours.Ok(), "the battle view does not open: " + ours.base.error)) return;
  ViewBare bare(ours);
  if (!SameView(state, ours, bare)) return;
  for (int i = 0; i < 3; ++i) bare.Frame();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    bare.Frame();
    benchmark::DoNotOptimize(bare.Pixels()[0]);
  }
}

Testing::Trusted::SampleContent& Content() {
  static Testing::Trusted::SampleContent content(CLIENT_CONTENT_DIR);
  return content;
}

// The frames of the sample battle as --frames makes them, one per tick.
void Frames(benchmark::State& state) {
  if (!BenchSupport::Check(state, Content().Loaded(), "the sample content does not load")) return;
  BenchSupport::Floor(state);
  Testing::TempFolder folder("bench-frames");
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  if (!BenchSupport::Check(state, renderer != nullptr, "no renderer: " + error)) return;
  const Shared::Battle::Trusted::PveBattleStart start = Content().Start();
  App::View::PngFolderSink sink(*renderer, folder.Root().string());
  int64_t frames = 0;
  int64_t bytes = 0;
  while (state.KeepRunning()) {
    state.PauseTiming();
    App::View::BattleView view(App::View::ViewScene{start.Map, start.Descriptions, "bench", {}});
    view.SetFonts(BattlePicture::LoadFonts(*renderer, Platform::Sdl::DEFAULT_FONT_PATH, error));
    view.Resize(W, H);
    Shared::Battle::Trusted::PveHostOptions options;
    options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
    view.Attach(options);
    Shared::Battle::Trusted::AsyncPveBattleHost host(start, std::move(options));
    std::string failure;
    if (!host.Begin(failure)) {
      state.SkipWithError(failure.c_str());
      return;
    }
    view.AfterTick(host, false);
    state.ResumeTiming();
    // One battle per iteration: every tick drawn, encoded and written.
    for (;;) {
      const int32_t before = host.Ticks();
      const bool more = host.Tick();
      const bool ticked = host.Ticks() > before;
      view.AfterTick(host, ticked);
      if (ticked) {
        renderer->Render(view.Build(host, {}), Style::BACKGROUND);
        ++frames;
        if (!sink.Take(frames % 100 + 1, error)) {
          state.SkipWithError(error.c_str());
          return;
        }
      }
      if (!more) break;
    }
    state.PauseTiming();
    bytes += int64_t(std::filesystem::file_size(folder.Path(App::View::PngFolderSink::FileName(1))));
    host.End();
    state.ResumeTiming();
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["frames/battle"] = double(frames) / double(state.iterations());
  state.counters["KiB/frame"] = double(bytes) / double(state.iterations()) / 1024.0;
}

BENCHMARK(CrowdOurs)->Name("Crowd 200 units/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CrowdBare)->Name("Crowd 200 units/sdl")->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsOurs)->Name("Labels 50 changing/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsTtf)->Name("Labels 50 changing/ttf")->Unit(benchmark::kMillisecond);
BENCHMARK(ViewFrameOurs)->Name("Battle view 200 units, bars, numbers and HUD/frame-ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ViewFrameBare)->Name("Battle view 200 units, bars, numbers and HUD/frame-sdl")->Unit(benchmark::kMillisecond);
BENCHMARK(Frames)->Name("Frames 1280x720 of the sample battle/ours")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Drawing against bare SDL2 and SDL_ttf",
                                     {{"/ours", "/sdl", 1.1}, {"/ours", "/ttf", 0.1}, {"/frame-ours", "/frame-sdl", 1.2}});
}
