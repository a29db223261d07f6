// Drawing through our draw list and SDL backend, software renderer at
// 1280x720, against the same pictures drawn by bare SDL2 calls:
//   Crowd: 200 units of the client's battle view in one frame: their
//     bodies painted through the battle camera by the view's scene painter
//     and their overhead widgets (health bar, name) in the unit UI's
//     window, walked into the draw list; the peer holds the frame's
//     primitives ready-made (taken once from ours before timing, with
//     copies of the same atlas and glyph pages) and submits them through
//     bare SDL2 (SDL_RenderFillRectsF, SDL_RenderCopyF,
//     SDL_RenderGeometry). Both frames must be the same pixels. Aim: within
//     1.1x, no allocation per frame once warm.
//   Labels: 50 labels whose text changes every frame; ours from the glyph
//     atlas, the peer TTF_RenderUTF8_Blended and a texture per label, the
//     usual way to draw changing text with SDL_ttf. The frames must agree
//     within 2 levels a channel (the two blend paths round differently).
//     Aim: at most 0.1x.
//   Battle view: the crowd with eight damage numbers in flight and the
//     battle HUD (joysticks, ability buttons, timer) over it, as one frame
//     of the window; ours builds the whole frame every time, the peer
//     submits its ready-made primitives as above. The frames must agree
//     but for a level in the glyphs' edges (SDL blits white text through
//     another rounding). Aim: within 1.2x, no allocation per frame once
//     warm.
//   Frames: the sample mission as --frames writes it through the client's
//     battle session and view: a frame of every tick, PNG encoding and the
//     file per frame, on one core (a floor: aim at least 60 frames a
//     second).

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

#include "app/view/HudScreen.h"
#include "app/view/LevelPicture.h"
#include "app/view/ScenePainter.h"
#include "bench/BenchSupport.h"
#include "bench/ScreenPeer.h"
#include "bench/SessionViewRig.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "platform/scene/SceneCamera.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneNode.h"
#include "testing/view/ViewWorld.h"
#include "core/time/UnixTime.h"
#include "platform/render/DrawList.h"
#include "platform/render/Tessellator.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlSystem.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Render = Platform::Render;
using App::View::Style;
namespace BV = Client::Battle::View;

constexpr int32_t W = 1280;
constexpr int32_t H = 720;
constexpr int32_t UNITS = 200;
constexpr int32_t LABELS = 50;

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
  Bare() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    font = TTF_OpenFont(Platform::Sdl::DEFAULT_FONT_PATH, Style::NAME_PIXELS);
    if (renderer == nullptr || font == nullptr) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    TTF_SetFontKerning(font, 0);
  }
  ~Bare() {
    if (font != nullptr) TTF_CloseFont(font);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  bool Ok() const { return renderer != nullptr && font != nullptr; }

  static SDL_Color Of(Render::Color c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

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

// --- the client's battle view: a crowd, the HUD over it --------------------------------

// World units of the crowd's plane across the frame.
constexpr float PIXELS_PER_UNIT = 40.0f;

// The battle view's unit UI and HUD over an orthographic battle camera,
// and 200 units standing on a jittered 20 x 10 grid: their bodies (the
// scene painter's figure of a unit's asset, in its skin's colour) and
// their overhead widgets, hurt so that every bar shows.
struct ClientCrowd {
  struct Owner final : BV::IBattleHudOwner {
    const Shared::Battle::IWorldView* WorldView() const override { return nullptr; }
    void ResetCameraShake() override {}
    BattleInput* PlayerInput() const override { return nullptr; }
  };

  std::unique_ptr<Platform::Sdl::SdlRenderer> renderer;
  Render::FontId font = Render::NO_FONT;
  std::unique_ptr<App::View::HudScreen> screen;
  Platform::Scene::SceneNode cameraNode{"BattleCamera"};
  Platform::Scene::SceneCamera camera{cameraNode};
  std::vector<std::unique_ptr<Testing::View::ViewUnit>> units;
  std::vector<std::unique_ptr<Platform::Scene::SceneNode>> nodes;
  Platform::Scene::SceneRenderers renderers;
  std::vector<Platform::Scene::DrawItem> items;
  std::unique_ptr<BV::ElementsVisibilityController> visibility;
  Owner owner;
  BV::IngameUnitUI* unitUi = nullptr;
  BV::BattleHud* hud = nullptr;
  Render::DrawList list;
  std::string error;

  explicit ClientCrowd(bool withHud) {
    renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
    if (renderer == nullptr) return;
    font = renderer->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, Style::NAME_PIXELS, error);
    screen = std::make_unique<App::View::HudScreen>(W, H, CLIENT_CONTENT_DIR);
    screen->UseRenderer(*renderer);
    camera.orthographic = true;
    camera.orthographicSize = float(H) * 0.5f / PIXELS_PER_UNIT;
    camera.pixelWidth = W;
    camera.pixelHeight = H;
    cameraNode.localPosition = Platform::Engine::Vector3(0.0f, 0.0f, -10.0f);
    BV::IngameUnitUI::BattleCamera() = &camera;
    Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance();
    unitUi = m->OpenExclusive<BV::IngameUnitUI>(Client::UI::WindowList::IngameUnitUI);
    if (unitUi == nullptr) return;
    if (withHud) {
      visibility = std::make_unique<BV::ElementsVisibilityController>([](const std::string&) {});
      hud = m->Open<BV::BattleHud>(Client::UI::WindowList::BattleHud);
      if (hud == nullptr) return;
      hud->Init(*visibility, &owner);
      for (int32_t element : {BV::HUDElement::JoystickMove, BV::HUDElement::JoystickAbility1,
                              BV::HUDElement::JoystickAbility2, BV::HUDElement::JoystickAbility3,
                              BV::HUDElement::JoystickJump, BV::HUDElement::JoystickAttack}) {
        visibility->ShowElement(element);
      }
    }
    constexpr const char* NAMES[] = {"Warden", "Ranger", "Mender", "Gnasher", "Spitter", "BogTyrant"};
    constexpr Render::Color SKINS[] = {Render::Color::Rgb(80, 120, 200), Render::Color::Rgb(60, 170, 90),
                                       Render::Color::Rgb(220, 200, 90), Render::Color::Rgb(170, 80, 60),
                                       Render::Color::Rgb(140, 90, 170), Render::Color::Rgb(90, 110, 60)};
    std::mt19937 rng(58);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    std::uniform_int_distribution<int32_t> health(1, 999), kind(0, 5);
    const float left = -float(W) * 0.5f / PIXELS_PER_UNIT, top = float(H) * 0.5f / PIXELS_PER_UNIT;
    for (int32_t i = 0; i < UNITS; ++i) {
      const int32_t k = kind(rng);
      auto unit = std::make_unique<Testing::View::ViewUnit>(i + 1, Shared::Battle::Common::PlayerRole(k < 3 ? 1 : 2, 0), int16_t(k));
      unit->Where = Geom2d::Vector(left + 0.8f + 1.6f * float(i % 20) + jitter(rng), top - 2.2f - 1.65f * float(i / 20) + jitter(rng));
      unit->MaxHp = 1000;
      unit->Hp = health(rng);
      auto node = std::make_unique<Platform::Scene::SceneNode>("Unit");
      node->localPosition = Platform::Engine::Vector3(unit->Where.x, unit->Where.y, 0.0f);
      Platform::Scene::SceneRenderer& body = renderers.Add(*node);
      body.kind = Platform::Scene::SceneRenderer::Kind::Shape;
      body.asset = std::string("units/") + NAMES[k];
      body.color = SKINS[k];
      BV::IngameUnitUIWidget* widget = unitUi->Create(*unit, k < 3 ? BV::UnitRole::Ally : BV::UnitRole::Enemy);
      if (widget == nullptr) return;
      widget->SetHpProgress(unit->Hp, unit->MaxHp, 0, 0);
      widget->SetName(NAMES[k]);
      widget->PlaceAt(Platform::Engine::Vector3(unit->Where.x, unit->Where.y + 1.3f, 0.0f));
      units.push_back(std::move(unit));
      nodes.push_back(std::move(node));
    }
    renderers.CollectDrawList(items);
    if (withHud) {
      // Eight numbers in flight (the unit UI's ring), held still: the
      // frame is the same every time.
      for (int32_t i = 0; i < 8; ++i) {
        const float x = -6.0f + 1.7f * float(i), y = -2.0f + 0.5f * float(i % 4);
        unitUi->SpawnDamageWidget(Platform::Engine::Vector3(x, y, 0.0f), 40 + 1375 * i, i % 3 == 0, i % 2 == 0);
      }
    }
    Client::UI::UITime::Frame(0.1f);
  }
  ~ClientCrowd() {
    if (visibility != nullptr) visibility->Destroy();
    BV::IngameUnitUI::BattleCamera() = nullptr;
    // The windows go before the units, the owner and the visibility.
    Client::UI::ArvWindowManager::Clear();
    screen.reset();
  }
  bool Ok() const {
    return renderer != nullptr && font != Render::NO_FONT && unitUi != nullptr && int32_t(units.size()) == UNITS &&
           (visibility == nullptr || hud != nullptr);
  }

  const Render::DrawList& Build() {
    list.Clear();
    list.SetLayer(Style::LAYER_BODIES);
    App::View::ScenePainter::Paint(items, camera, list);
    list.SetLayer(20);
    screen->Draw(list, font);
    return list;
  }
  void Frame() { renderer->Render(Build(), Style::BACKGROUND); }
  const uint8_t* Pixels() const { return renderer->Pixels(); }
};

// The peer from the frame `ours` draws, taken once; the frames compared.
bool SameCrowd(benchmark::State& state, ClientCrowd& ours, BenchScreens::ScreenPeer& peer,
               std::vector<BenchScreens::ScreenPeer::Op>& ops) {
  if (!BenchSupport::Check(state, ours.Ok(), "the crowd does not stand: " + ours.error)) return false;
  ours.Frame();
  std::string error;
  if (!BenchSupport::Check(state, peer.Ok() && peer.TakeTextures(*ours.renderer, error), "no peer: " + error)) return false;
  ours.Frame();
  return BenchView::SamePeerFrame(state, ours.Build(), *ours.renderer, peer, ops);
}

void CrowdFrameOurs(benchmark::State& state, bool withHud) {
  ClientCrowd ours(withHud);
  {
    BenchScreens::ScreenPeer peer(W, H);
    std::vector<BenchScreens::ScreenPeer::Op> ops;
    if (!SameCrowd(state, ours, peer, ops)) return;
  }
  for (int i = 0; i < 3; ++i) ours.Frame();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    ours.Frame();
    benchmark::DoNotOptimize(ours.Pixels()[0]);
  }
}

void CrowdFrameBare(benchmark::State& state, bool withHud) {
  ClientCrowd ours(withHud);
  BenchScreens::ScreenPeer peer(W, H);
  std::vector<BenchScreens::ScreenPeer::Op> ops;
  if (!SameCrowd(state, ours, peer, ops)) return;
  BenchView::TimePeer(state, peer, ops);
}

void CrowdOurs(benchmark::State& state) { CrowdFrameOurs(state, false); }
void CrowdBare(benchmark::State& state) { CrowdFrameBare(state, false); }
void ViewFrameOurs(benchmark::State& state) { CrowdFrameOurs(state, true); }
void ViewFrameBare(benchmark::State& state) { CrowdFrameBare(state, true); }

// The frames of the sample mission as --frames makes them, one per tick,
// through the client's battle session and view.
void Frames(benchmark::State& state) {
  BenchSupport::Floor(state);
  Testing::TempFolder folder("bench-frames");
  int64_t frames = 0;
  int64_t bytes = 0;
  while (state.KeepRunning()) {
    state.PauseTiming();
    std::string error;
    auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
    if (!BenchSupport::Check(state, renderer != nullptr, "no renderer: " + error)) return;
    App::View::PngFolderSink sink(*renderer, folder.Root().string());
    App::View::ViewOptions options;
    options.Width = W;
    options.Height = H;
    // One battle per iteration: every tick drawn, encoded and written
    // (the sink reuses a hundred files).
    struct Cycling final : App::View::IFrameSink {
      App::View::PngFolderSink& inner;
      int64_t& count;
      Cycling(App::View::PngFolderSink& s, int64_t& c) : inner(s), count(c) {}
      bool Take(int64_t, std::string& e) override { return inner.Take(++count % 100 + 1, e); }
    } cycling(sink, frames);
    state.ResumeTiming();
    const bool played = BenchView::PlayFrames(options, *renderer, &cycling, [](int64_t, App::View::IFramesView&) {}, error);
    state.PauseTiming();
    if (!BenchSupport::Check(state, played, error)) return;
    bytes += int64_t(std::filesystem::file_size(folder.Path(App::View::PngFolderSink::FileName(1))));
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
