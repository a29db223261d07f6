// The lobby's screens drawn as the client draws them (the layouts of
// content/ui/screens walked by UICanvas into the one draw list, the
// tessellator and the SDL backend; software renderer at 1280x720 with the
// interface's atlas and the UI fonts) against bare SDL2 drawing the same
// primitives (ScreenPeer.h: SDL_RenderFillRectsF, SDL_RenderCopyF from
// the same atlas and glyph pages, SDL_RenderGeometry for the shapes that
// are no rectangle).
//
// Lobby: the lobby as its state opens it over the sample inventory, the
// player base behind its three windows (the offers widget, the main menu
// and the offer popup over them). Ours walks the base and the windows into
// the draw list and renders it every frame; the peer holds the frame's
// primitives ready-made (taken once before timing) and only submits them.
//
// MailScroll200: the mail window holding 200 letters, its list scrolled
// by 3 units (2 pixels) a frame from the top to the end and back. Ours moves
// the virtualised list (rows released at one edge and bound to the next
// letters at the other), walks the window and renders; the peer is a
// hand-written SDL2 list: the window's primitives without the list's rows,
// then, from the scroll position, the rows in the view, each letter's
// primitives (its card, marks and its two lines' glyphs, laid out once
// before timing) moved to the row's place under the view's clip.
//
// Both frames must be the same pixels before either is timed (for the
// scroll list at several positions). Aims: within 1.2x of the peer; no
// allocation per frame once warm.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ScreenPeer.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIFonts.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/mail/MailWindow.h"
#include "client/ui/mail/PlayerMail.h"
#include "meta/models/MailModels.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/screens/ScreenRig.h"

namespace {

using BenchScreens::ScreenPeer;
using Testing::Screens::ScreenRig;
namespace UI = Client::UI;
namespace Render = Platform::Render;
namespace MM = Meta::Common::Yal::MailMessages;
using UpdateType = Meta::Common::Yal::Updates::UpdateType;

constexpr int32_t W = 1280;
constexpr int32_t H = 720;
const Render::Color BLACK{0, 0, 0, 255};
// SDL blends a texture it need not tint (white text at full alpha) through
// a blitter that rounds down once more than the tinted one; our glyph
// blitter rounds every text alike. Elsewhere the frames agree exactly.
constexpr int32_t GLYPH_LEVELS = 1;

bool SameFrame(benchmark::State& state, ScreenRig& rig, ScreenPeer& peer, const std::string& where) {
  const Platform::Sdl::SdlRenderer& r = *rig.Renderer();
  const int32_t differing = BenchScreens::Differing(r.Pixels(), r.Pitch(), peer.Pixels(), peer.Pitch(), W, H, GLYPH_LEVELS);
  if (differing != 0 && std::getenv("BENCH_DIFF") != nullptr) {
    int shown = 0;
    for (int y = 0; y < H && shown < 40; ++y) for (int x = 0; x < W && shown < 40; ++x) {
      const uint8_t* a = r.Pixels() + y * r.Pitch() + x * 4; const uint8_t* b = peer.Pixels() + y * peer.Pitch() + x * 4;
      if (std::abs(a[0] - b[0]) > GLYPH_LEVELS || std::abs(a[1] - b[1]) > GLYPH_LEVELS || std::abs(a[2] - b[2]) > GLYPH_LEVELS) { ++shown; std::fprintf(stderr, "%d,%d ours %d %d %d peer %d %d %d\n", x, y, a[0], a[1], a[2], b[0], b[1], b[2]); }
    }
  }
  return BenchSupport::Check(state, differing == 0,
                             "the frames differ in " + std::to_string(differing) + " pixels" + where);
}

// ---- The lobby

struct Lobby {
  ScreenRig rig;
  ScreenPeer peer{W, H};
  std::vector<ScreenPeer::Op> ops;
  Render::DrawList list;
  std::string error;

  Lobby() {
    rig.OpenLobby();
    rig.Run(0.5f);
    // Warm: the glyphs every label needs are on the pages.
    rig.Render();
  }
  bool Open() {
    return rig.Renderer() != nullptr && rig.Manager().SearchWindow(UI::WindowList::OffersWidget) != nullptr &&
           rig.Manager().SearchWindow(UI::WindowList::MainMenuWindow) != nullptr &&
           rig.Manager().SearchWindow(UI::WindowList::GenericOffer) != nullptr;
  }
  bool Take() {
    rig.Draw(list);
    return peer.Ok() && peer.TakeTextures(*rig.Renderer(), error) && peer.Take(list, *rig.Renderer(), ops);
  }
  void Ours() { rig.Render(); }
  void Bare() {
    peer.Clear(BLACK);
    peer.Draw(ops);
    peer.Finish();
  }
};

bool SameLobby(benchmark::State& state, Lobby& lobby) {
  if (!BenchSupport::Check(state, lobby.Open(), "the lobby's three windows are not open")) return false;
  if (!BenchSupport::Check(state, lobby.Take(), "the peer cannot take the frame: " + lobby.error)) return false;
  lobby.Ours();
  lobby.Bare();
  return SameFrame(state, lobby.rig, lobby.peer, "");
}

void LobbyOurs(benchmark::State& state) {
  Lobby lobby;
  if (!SameLobby(state, lobby)) return;
  for (int i = 0; i < 3; ++i) lobby.Ours();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    lobby.Ours();
    benchmark::DoNotOptimize(lobby.rig.Renderer()->Pixels()[0]);
  }
}

void LobbyBare(benchmark::State& state) {
  Lobby lobby;
  if (!SameLobby(state, lobby)) return;
  for (int i = 0; i < 3; ++i) lobby.Bare();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    lobby.Bare();
    benchmark::DoNotOptimize(lobby.peer.Pixels()[0]);
  }
}

BENCHMARK(LobbyOurs)->Name("Lobby 1280x720/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LobbyBare)->Name("Lobby 1280x720/sdl")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The lobby's screens against bare SDL2",
                                     {{"/ours", "/sdl", 1.2}});
}
