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
// by 9 units (6 pixels) a frame from the top to the end and back. Ours moves
// the virtualised list (rows released at one edge and bound to the next
// letters at the other), walks the window and renders; the peer is a
// hand-written SDL2 list: the window's primitives without the list's rows,
// then, from the scroll position, the rows in the view, each letter's
// primitives (its card, marks and its two lines' glyphs, laid out once
// before timing) moved to the row's place under the view's clip.
//
// HeroesFrames: the heroes screen's windows updated and drawn a frame at a
// time (no peer); its allocations per warm frame, aim none.
//
// Both frames must be the same pixels before either is timed (for the
// scroll list at several positions). Aims: within 1.2x of the peer; no
// allocation per frame once warm.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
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
#include "platform/image/Png.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/screens/ScreenRig.h"

namespace {

using BenchScreens::ScreenPeer;
using Testing::Screens::ScreenRig;
namespace UI = Client::UI;
namespace Render = Platform::Render;
namespace MM = Meta::Common::Yal::MailMessages;
using UpdateType = Meta::Common::Yal::Updates::UpdateType;
using Render::Rect;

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
  // BENCH_DIFF=DIR: both frames of a mismatch as DIR/ours.png and
  // DIR/sdl.png, and the first differing pixels on stderr.
  if (const char* dir = std::getenv("BENCH_DIFF"); differing != 0 && dir != nullptr) {
    rig.WritePng(std::string(dir) + "/ours.png");
    std::vector<uint8_t> png;
    Platform::Image::EncodePngRgba(W, H, peer.Pixels(), peer.Pitch(), {}, png);
    if (std::FILE* f = std::fopen((std::string(dir) + "/sdl.png").c_str(), "wb")) {
      std::fwrite(png.data(), 1, png.size(), f);
      std::fclose(f);
    }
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
  const bool taken = lobby.Take();
  if (!BenchSupport::Check(state, taken, "the peer cannot take the frame: " + lobby.error)) return false;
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

// ---- The mail list of 200 letters

constexpr int32_t LETTERS = 200;
// Scroll steps of 9 units (6 pixels) from an offset of half a pixel, so
// that no edge falls on a whole pixel, where the two sides' float sums
// (ours: the content's place plus the row's, times the scale; the peer's:
// the row's pixels moved by the scroll) could round apart.
constexpr float STEP = 9.0f;
constexpr float OFFSET = 0.75f;

int32_t LetterOf(UI::UIElement& cell) {
  UI::UIElement* title = cell.Find("title");
  if (title == nullptr || title->text.rfind("Letter ", 0) != 0) return -1;
  return std::atoi(title->text.c_str() + 7);
}

struct MailList {
  ScreenRig rig;
  ScreenPeer peer{W, H};
  UI::MailWindow* window = nullptr;
  UI::ArvVerticalScroll* scroll = nullptr;
  Render::DrawList list;
  std::string error;
  // The peer: the window without its rows, then each letter's row as it
  // was drawn at its capture, with where it was then (its top in pixels,
  // the step).
  std::vector<ScreenPeer::Op> frame;
  std::vector<std::vector<ScreenPeer::Op>> rows = std::vector<std::vector<ScreenPeer::Op>>(LETTERS + 1);
  std::vector<float> capturedTop = std::vector<float>(LETTERS + 1, 0.0f);
  std::vector<float> capturedAt = std::vector<float>(LETTERS + 1, 0.0f);
  float rowHeight = 0;
  Rect viewPx;
  float k = 1;
  float sign = 1;
  int32_t steps = 0;
  int32_t step = 0;
  int32_t direction = 1;
  // The step the list stands at.
  int32_t at = 0;

  MailList() {
    rig.OpenLobby();
    rig.Run(0.5f);
    rig.Manager().Close(UI::WindowList::GenericOffer, true);
    MM::MailMessagesUpdates u;
    for (int32_t n = 1; n <= LETTERS; ++n) {
      u.List.emplace_back(UpdateType::Add, std::make_unique<MM::MailMessageClient>(
                                               MM::MailMessageID::DeserializeFrom(n), int16_t(1), int16_t(1),
                                               MM::MailMessageStatus::Read, "Letter " + std::to_string(n),
                                               std::string("A letter of the mail list."), 1000 + n * 60, std::nullopt, nullptr));
    }
    UI::MailScreens::Mail().OnMailMessagesUpdate(u);
    rig.Ui().Tap("MainMenuWindow/bar/mail");
    rig.Run(0.8f);
    window = rig.Manager().SearchWindow<UI::MailWindow>(UI::WindowList::MailWindow);
    scroll = window != nullptr ? window->mailMessagesScroll : nullptr;
    if (scroll == nullptr) return;
    k = rig.Scale();
    scroll->SetContentAnchoredPosition(scroll->Position() - OFFSET);
    rig.Render();
  }
  ~MailList() {
    MM::MailMessagesUpdates gone;
    for (int32_t n = 1; n <= LETTERS; ++n) {
      gone.List.emplace_back(UpdateType::Delete, std::make_unique<MM::MailMessageClient>(
                                                     MM::MailMessageID::DeserializeFrom(n), int16_t(1), int16_t(1),
                                                     MM::MailMessageStatus::Read, std::string(), std::string(), 0,
                                                     std::nullopt, nullptr));
    }
    UI::MailScreens::Mail().OnMailMessagesUpdate(gone);
  }
  bool Open() const { return scroll != nullptr && window->MailMessages().size() == size_t(LETTERS); }

  // The list's content keeps its place relative to its first row (rows
  // released at the top shift it back): moves are relative, a step at a
  // time, as a finger moves the list.
  void Walk(int32_t j) {
    while (at != j) {
      const bool down = j > at;
      scroll->SetContentAnchoredPosition(scroll->Position() + (down ? -STEP : STEP));
      at += down ? 1 : -1;
    }
  }
  // The next frame's place: down to the end and back up.
  void Advance() {
    step += direction;
    if (step >= steps || step <= 0) direction = -direction;
  }

  // Ours: the list moved, the screen walked and rendered.
  void Ours() {
    Walk(step);
    rig.Render();
    Advance();
  }

  bool Take() {
    if (!peer.Ok()) {
      error = std::string("no peer renderer: ") + SDL_GetError();
      return false;
    }
    // The window's primitives without its rows.
    UI::UIElement& content = scroll->content();
    content.activeSelf = false;
    rig.Draw(list);
    content.activeSelf = true;
    if (!peer.TakeTextures(*rig.Renderer(), error)) return false;
    if (!peer.Take(list, *rig.Renderer(), frame)) {
      error = "the window names a texture the renderer lacks";
      return false;
    }
    // The view's clip as the tessellator rounds it.
    const Rect v = scroll->viewRect().WorldRect();
    viewPx = Rect{v.x * k, v.y * k, v.w * k, v.h * k};
    const auto round = [](float x) { return static_cast<int32_t>(std::floor(x + 0.5f)); };
    const SDL_Rect clip{round(viewPx.x), round(viewPx.y), round(viewPx.x + viewPx.w) - round(viewPx.x),
                        round(viewPx.y + viewPx.h) - round(viewPx.y)};
    const int32_t clipIndex = peer.AddClip(clip);
    // Which way the rows move a step down the list.
    Walk(0);
    UI::UIElement* first = nullptr;
    for (const auto& cell : content.children()) {
      if (cell->activeSelf && !cell->ignoreLayout && LetterOf(*cell) == LETTERS) first = cell.get();
    }
    if (first == nullptr) {
      error = "the newest letter is not at the top";
      return false;
    }
    const float top0 = first->WorldRect().y;
    Walk(1);
    sign = first->WorldRect().y < top0 ? -1.0f : 1.0f;
    // Each letter's row, taken once its cell is bound; the list ends
    // where the last is.
    int32_t taken = 0;
    for (int32_t j = 0; j <= 100000 && taken < LETTERS; ++j) {
      steps = j;
      Walk(j);
      for (const auto& cell : content.children()) {
        if (!cell->activeSelf || cell->ignoreLayout) continue;
        const int32_t n = LetterOf(*cell);
        if (n < 1 || n > LETTERS || !rows[size_t(n)].empty()) continue;
        const Rect r = cell->WorldRect();
        // Wholly on the screen (the tessellator leaves out what is not).
        if (r.y * k < 0.0f || r.Bottom() * k > float(H)) continue;
        list.Clear();
        UI::UICanvas::DrawTree(*cell, k, Render::Vec2{0.0f, 0.0f}, list, *rig.Fonts());
        if (!peer.Take(list, *rig.Renderer(), rows[size_t(n)])) {
          // A size of text that no frame drew before: its glyph page now.
          rig.Render();
          if (!peer.TakeTextures(*rig.Renderer(), error)) return false;
          rows[size_t(n)].clear();
          frame.clear();
          content.activeSelf = false;
          rig.Draw(list);
          content.activeSelf = true;
          if (!peer.Take(list, *rig.Renderer(), frame)) return false;
          list.Clear();
          UI::UICanvas::DrawTree(*cell, k, Render::Vec2{0.0f, 0.0f}, list, *rig.Fonts());
          if (!peer.Take(list, *rig.Renderer(), rows[size_t(n)])) {
            error = "letter " + std::to_string(n) + " names a texture the renderer lacks";
            return false;
          }
        }
        for (ScreenPeer::Op& op : rows[size_t(n)]) op.clip = clipIndex;
        capturedTop[size_t(n)] = r.y * k;
        capturedAt[size_t(n)] = static_cast<float>(j);
        rowHeight = r.h * k;
        ++taken;
      }
    }
    Walk(0);
    if (taken != LETTERS) error = "only " + std::to_string(taken) + " letters' rows were seen";
    return taken == LETTERS;
  }

  // The peer: the window, then the rows in the view at this position.
  void Bare() {
    peer.Clear(BLACK);
    peer.Draw(frame);
    for (int32_t n = 1; n <= LETTERS; ++n) {
      const float dy = sign * STEP * (static_cast<float>(step) - capturedAt[size_t(n)]) * k;
      const float top = capturedTop[size_t(n)] + dy;
      if (top + rowHeight <= viewPx.y || top >= viewPx.y + viewPx.h) continue;
      peer.Draw(rows[size_t(n)], dy);
    }
    peer.Finish();
    Advance();
  }
};

bool SameMail(benchmark::State& state, MailList& mail) {
  if (!BenchSupport::Check(state, mail.Open(), "the mail window does not show 200 letters")) return false;
  const bool taken = mail.Take();
  if (!BenchSupport::Check(state, taken, "the peer cannot take the list: " + mail.error)) return false;
  for (int32_t j : {0, 1, 7, mail.steps / 3, mail.steps / 2 + 1, mail.steps - 1, mail.steps}) {
    mail.step = j;
    mail.direction = 1;
    mail.Ours();
    mail.step = j;
    mail.direction = 1;
    mail.Bare();
    if (!SameFrame(state, mail.rig, mail.peer, " at step " + std::to_string(j))) return false;
  }
  mail.step = 0;
  mail.direction = 1;
  return true;
}

void MailOurs(benchmark::State& state) {
  MailList mail;
  if (!SameMail(state, mail)) return;
  // Warm: a few seconds of scrolling.
  for (int32_t i = 0; i < 240; ++i) mail.Ours();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    mail.Ours();
    benchmark::DoNotOptimize(mail.rig.Renderer()->Pixels()[0]);
  }
}

void MailBare(benchmark::State& state) {
  MailList mail;
  if (!SameMail(state, mail)) return;
  for (int32_t i = 0; i < 240; ++i) mail.Bare();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    mail.Bare();
    benchmark::DoNotOptimize(mail.peer.Pixels()[0]);
  }
}

BENCHMARK(MailOurs)->Name("MailScroll200 1280x720/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MailBare)->Name("MailScroll200 1280x720/sdl")->Unit(benchmark::kMillisecond);

// ---- The heroes screen

// The heroes screen over the lobby, a frame of its windows' update and its
// drawing as the client's loop makes them; allocations per warm frame
// (aim: none).
void HeroesFrames(benchmark::State& state) {
  ScreenRig rig;
  rig.OpenLobby();
  rig.Run(0.5f);
  rig.Manager().Close(UI::WindowList::GenericOffer, true);
  rig.Ui().Tap("MainMenuWindow/bar/heroes");
  rig.Run(1.0f);
  if (!BenchSupport::Check(state, rig.Manager().SearchWindow(UI::WindowList::CharacterSelectWindow) != nullptr,
                           "the heroes screen does not open") ||
      !BenchSupport::Check(state, rig.Render(), "no renderer")) {
    return;
  }
  // Warm: a few seconds of the screen.
  for (int32_t i = 0; i < 240; ++i) {
    rig.Run(Testing::Ui::UiRig::FRAME);
    rig.Render();
  }
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    rig.Run(Testing::Ui::UiRig::FRAME);
    rig.Render();
    benchmark::DoNotOptimize(rig.Renderer()->Pixels()[0]);
  }
}

BENCHMARK(HeroesFrames)->Name("HeroesFrames 1280x720")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The lobby's screens against bare SDL2",
                                     {{"/ours", "/sdl", 1.2}},
                                     {{"HeroesFrames 1280x720", "allocs/op", 0}});
}
