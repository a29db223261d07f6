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
#include <string>
#include <vector>

#include "app/view/BattlePicture.h"
#include "app/view/BattleView.h"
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
BENCHMARK(Frames)->Name("Frames 1280x720 of the sample battle/ours")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Drawing against bare SDL2 and SDL_ttf",
                                     {{"/ours", "/sdl", 1.1}, {"/ours", "/ttf", 0.1}});
}
