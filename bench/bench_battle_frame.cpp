// A whole battle frame as --frames and --window draw it: the sample
// mission through the client's battle session at its 300th tick, the
// client's battle view over it (the level, the scene's units, weapons and
// effects with the view art through the battle camera, the HUD's windows
// and the units' overhead bars, the status line), software renderer at
// 1280x720. Ours builds the frame again each time (the scene painted
// through the camera, the windows walked into the draw list) and renders
// it through our tessellator and SDL backend; the peer holds the same
// frame's primitives ready-made (taken once from ours before timing, with
// copies of the same textures and glyph pages) and submits them through
// bare SDL2 (SDL_RenderFillRectsF, SDL_RenderCopyF, SDL_RenderGeometry),
// the least an SDL2 program can do to show that frame. Both frames must
// be the same pixels (a level in the glyphs' edges, where SDL blits white
// text through another rounding) before either is timed. Aim: within
// 1.2x; no allocation per frame once warm.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ScreenPeer.h"
#include "bench/SessionViewRig.h"

namespace {

using App::View::Style;

constexpr int32_t W = 1280;
constexpr int32_t H = 720;
constexpr int32_t TICKS = 300;

// The session to its 300th tick; `timed` runs there with the view, the
// renderer and the peer holding the frame's primitives.
void AtTheFrame(benchmark::State& state,
                const std::function<void(App::View::IFramesView&, BenchView::KeepingRenderer&, BenchScreens::ScreenPeer&,
                                         const std::vector<BenchScreens::ScreenPeer::Op>&)>& timed) {
  std::string error;
  BenchView::KeepingRenderer renderer(W, H, error);
  if (!BenchSupport::Check(state, renderer.Ok(), "no renderer: " + error)) return;
  App::View::ViewOptions options;
  options.Width = W;
  options.Height = H;
  options.FrameEvery = TICKS;
  BenchView::StopAfter stop(1);
  bool reached = false;
  const bool played = BenchView::PlayFrames(options, renderer, &stop, [&](int64_t frame, App::View::IFramesView& view) {
    if (frame != 1) return;
    reached = true;
    BenchScreens::ScreenPeer peer(W, H);
    std::vector<BenchScreens::ScreenPeer::Op> ops;
    std::string fault;
    if (!BenchSupport::Check(state, peer.Ok() && renderer.GiveTo(peer, fault), "no peer: " + fault)) return;
    renderer.Render(view.Redraw(), Style::BACKGROUND);
    if (!BenchView::SamePeerFrame(state, view.Redraw(), renderer.Sdl(), peer, ops)) return;
    timed(view, renderer, peer, ops);
  }, error);
  BenchSupport::Check(state, played && reached, "the battle does not reach its frame: " + error);
}

void FrameOurs(benchmark::State& state) {
  AtTheFrame(state, [&](App::View::IFramesView& view, BenchView::KeepingRenderer& renderer, BenchScreens::ScreenPeer&,
                        const std::vector<BenchScreens::ScreenPeer::Op>&) {
    for (int i = 0; i < 3; ++i) renderer.Render(view.Redraw(), Style::BACKGROUND);
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) {
      renderer.Render(view.Redraw(), Style::BACKGROUND);
      benchmark::DoNotOptimize(renderer.Sdl().Pixels()[0]);
    }
  });
}

void FrameBare(benchmark::State& state) {
  AtTheFrame(state, [&](App::View::IFramesView&, BenchView::KeepingRenderer&, BenchScreens::ScreenPeer& peer,
                        const std::vector<BenchScreens::ScreenPeer::Op>& ops) { BenchView::TimePeer(state, peer, ops); });
}

BENCHMARK(FrameOurs)->Name("Battle frame with HUD 1280x720/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FrameBare)->Name("Battle frame with HUD 1280x720/sdl")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "A battle frame with the HUD against bare SDL2", {{"/ours", "/sdl", 1.2}});
}
