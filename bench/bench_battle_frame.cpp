// A whole battle frame as --frames and --window draw it: the sample
// battle's picture at its 300th tick with the client's battle HUD over it
// (the HUD window's controls and timer, the unit UI layer), software
// renderer at 1280x720, through our draw list, tessellator and SDL backend;
// against bare SDL2 drawing the same triangles: the frame's shapes taken
// once before timing into SDL_Vertex arrays per batch, then per frame a
// clear and SDL_RenderGeometry per batch with the blend mode and clip each
// batch needs. Text is left out on both sides (no font): the glyph path has
// its own benchmark in bench_render. Both frames must be the same pixels
// before either is timed. Aim: within 1.2x; no allocation per frame once
// warm.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/view/BattlePicture.h"
#include "app/view/BattleView.h"
#include "app/view/HudOverlay.h"
#include "bench/BenchSupport.h"
#include "core/time/UnixTime.h"
#include "platform/render/Tessellator.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlSystem.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Render = Platform::Render;
namespace Trusted = Shared::Battle::Trusted;
using App::View::Style;

constexpr int32_t W = 1280;
constexpr int32_t H = 720;
constexpr int32_t TICKS = 300;

const Testing::Trusted::SampleContent& Content() {
  static const Testing::Trusted::SampleContent content(CLIENT_CONTENT_DIR);
  return content;
}

// The sample battle stopped at its 300th tick, viewed with the HUD.
struct Battle {
  Trusted::PveBattleStart start = Content().Start();
  std::unique_ptr<App::View::BattleView> view;
  std::unique_ptr<App::View::HudOverlay> hud;
  std::unique_ptr<Trusted::AsyncPveBattleHost> host;
  std::string error;

  Battle() {
    view = std::make_unique<App::View::BattleView>(App::View::ViewScene{start.Map, start.Descriptions, "bench", {}});
    view->Resize(W, H);
    hud = std::make_unique<App::View::HudOverlay>(W, H);
    view->SetHud(hud.get());
    Trusted::PveHostOptions options;
    options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
    view->Attach(options);
    host = std::make_unique<Trusted::AsyncPveBattleHost>(start, std::move(options));
    if (!host->Begin(error)) {
      host.reset();
      return;
    }
    view->AfterTick(*host, false);
    for (int32_t i = 0; i < TICKS; ++i) {
      const int32_t before = host->Ticks();
      const bool more = host->Tick();
      view->AfterTick(*host, host->Ticks() > before);
      if (!more) break;
    }
  }
  ~Battle() {
    if (view != nullptr) view->SetHud(nullptr);
    if (host != nullptr) host->End();
  }
  bool Ok() const { return host != nullptr && hud->Ready(); }
  const Render::DrawList& Frame() { return view->Build(*host, {}); }
};

struct Ours {
  std::unique_ptr<Platform::Sdl::SdlRenderer> renderer;
  std::string error;
  Ours() { renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error); }
  void Draw(Battle& battle) { renderer->Render(battle.Frame(), Style::BACKGROUND); }
  const uint8_t* Pixels() const { return renderer->Pixels(); }
};

struct Bare {
  Platform::Sdl::SdlSystem system{0, true};
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  struct Batch {
    bool opaque = false;
    bool clipped = false;
    SDL_Rect clip{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
  };
  std::vector<Batch> batches;

  Bare() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  }
  ~Bare() {
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  bool Ok() const { return renderer != nullptr; }

  // The frame's triangles, once.
  void Take(const Render::DrawList& list) {
    Render::Tessellator tessellator;
    tessellator.Build(list, nullptr, float(W), float(H));
    const auto vertices = tessellator.Vertices();
    const auto indices = tessellator.Indices();
    for (const Render::DrawBatch& b : tessellator.Batches()) {
      if (b.IndexCount == 0 || b.Texture != Render::NO_TEXTURE || (b.Clipped && b.Clip.Empty())) continue;
      Batch out;
      out.opaque = b.Opaque;
      out.clipped = b.Clipped;
      out.clip = SDL_Rect{b.Clip.x, b.Clip.y, b.Clip.w, b.Clip.h};
      for (uint32_t i = 0; i < b.VertexCount; ++i) {
        const Render::Vertex& v = vertices[b.FirstVertex + i];
        out.vertices.push_back(SDL_Vertex{SDL_FPoint{v.position.x, v.position.y},
                                          SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a}, SDL_FPoint{0, 0}});
      }
      for (uint32_t i = 0; i < b.IndexCount; ++i) out.indices.push_back(int(indices[b.FirstIndex + i]));
      batches.push_back(std::move(out));
    }
  }

  void Draw() {
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, Style::BACKGROUND.r, Style::BACKGROUND.g, Style::BACKGROUND.b, 255);
    SDL_RenderClear(renderer);
    for (const Batch& b : batches) {
      SDL_SetRenderDrawBlendMode(renderer, b.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderSetClipRect(renderer, b.clipped ? &b.clip : nullptr);
      SDL_RenderGeometry(renderer, nullptr, b.vertices.data(), int(b.vertices.size()), b.indices.data(),
                         int(b.indices.size()));
    }
    SDL_RenderFlush(renderer);
  }
  const uint8_t* Pixels() const { return static_cast<const uint8_t*>(surface->pixels); }
};

int Differing(const uint8_t* a, const uint8_t* b) {
  int differing = 0;
  for (size_t i = 0; i < size_t(W) * size_t(H) * 4; i += 4) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++differing;
  }
  return differing;
}

// Both sides draw the frame before either is timed.
bool Same(benchmark::State& state, Battle& battle, Ours& ours, Bare& bare) {
  if (!BenchSupport::Check(state, Content().Loaded(), "the sample content does not load")) return false;
  if (!BenchSupport::Check(state, battle.Ok(), "the battle does not start: " + battle.error)) return false;
  if (!BenchSupport::Check(state, ours.renderer != nullptr && bare.Ok(), "no renderer: " + ours.error)) return false;
  ours.Draw(battle);
  bare.Take(battle.Frame());
  bare.Draw();
  const int differing = Differing(ours.Pixels(), bare.Pixels());
  return BenchSupport::Check(state, differing == 0, "the frames differ in " + std::to_string(differing) + " pixels");
}

void FrameOurs(benchmark::State& state) {
  Battle battle;
  Ours ours;
  Bare bare;
  if (!Same(state, battle, ours, bare)) return;
  for (int i = 0; i < 3; ++i) ours.Draw(battle);
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    ours.Draw(battle);
    benchmark::DoNotOptimize(ours.Pixels()[0]);
  }
}

void FrameBare(benchmark::State& state) {
  Battle battle;
  Ours ours;
  Bare bare;
  if (!Same(state, battle, ours, bare)) return;
  for (int i = 0; i < 3; ++i) bare.Draw();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    bare.Draw();
    benchmark::DoNotOptimize(bare.Pixels()[0]);
  }
}

BENCHMARK(FrameOurs)->Name("Battle frame with HUD 1280x720/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FrameBare)->Name("Battle frame with HUD 1280x720/sdl")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "A battle frame with the HUD against bare SDL2", {{"/ours", "/sdl", 1.2}});
}
