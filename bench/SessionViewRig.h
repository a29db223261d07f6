#pragma once

// The client's battle view as --frames draws it, for the drawing
// benchmarks: the sample mission through the client's battle session with
// a frames run over an offscreen SDL renderer of ours. The renderer keeps
// a copy of every texture the view makes (the view art's atlas and its
// silhouette, the interface's atlas), so that a bare SDL2 peer can draw
// the same frame with the same pixels. `AtFrame` runs inside the session
// at the first kept frame (after FrameEvery ticks): the view as it stands
// can be built again there, as often as a benchmark wants.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SessionRun.h"
#include "app/view/LevelPicture.h"
#include "app/view/PngFolderSink.h"
#include "app/view/SessionView.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "bench/BenchSupport.h"
#include "bench/ScreenPeer.h"
#include "core/time/UnixTime.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/trusted/SampleContent.h"

namespace BenchView {

namespace Render = Platform::Render;

// Our SDL renderer, with copies of the textures made through it.
class KeepingRenderer final : public Render::IRenderer {
 public:
  struct Kept {
    Render::TextureId id = Render::NO_TEXTURE;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool smooth = false;
  };

  KeepingRenderer(int32_t width, int32_t height, std::string& error)
      : mSdl(Platform::Sdl::SdlRenderer::CreateOffscreen(width, height, error)) {}
  bool Ok() const { return mSdl != nullptr; }
  Platform::Sdl::SdlRenderer& Sdl() { return *mSdl; }

  int32_t Width() const override { return mSdl->Width(); }
  int32_t Height() const override { return mSdl->Height(); }
  Render::TextureId CreateTexture(int32_t width, int32_t height, const uint8_t* rgba, std::string& error) override {
    const Render::TextureId id = mSdl->CreateTexture(width, height, rgba, error);
    if (id != Render::NO_TEXTURE) {
      mKept.push_back(Kept{id, width, height, std::vector<uint8_t>(rgba, rgba + size_t(width) * size_t(height) * 4), false});
    }
    return id;
  }
  bool UpdateTexture(Render::TextureId texture, Render::IntRect area, const uint8_t* rgba, int32_t pitch) override {
    for (Kept& k : mKept) {
      if (k.id != texture) continue;
      for (int32_t y = 0; y < area.h; ++y) {
        std::copy(rgba + size_t(y) * size_t(pitch), rgba + size_t(y) * size_t(pitch) + size_t(area.w) * 4,
                  k.pixels.begin() + (size_t(area.y + y) * size_t(k.width) + size_t(area.x)) * 4);
      }
    }
    return mSdl->UpdateTexture(texture, area, rgba, pitch);
  }
  void DestroyTexture(Render::TextureId texture) override {
    std::erase_if(mKept, [&](const Kept& k) { return k.id == texture; });
    mSdl->DestroyTexture(texture);
  }
  bool SetTextureSmooth(Render::TextureId texture, bool smooth) override {
    for (Kept& k : mKept) {
      if (k.id == texture) k.smooth = smooth;
    }
    return mSdl->SetTextureSmooth(texture, smooth);
  }
  Render::FontId LoadFont(const std::string& path, int32_t pixelSize, std::string& error) override {
    return mSdl->LoadFont(path, pixelSize, error);
  }
  Render::GlyphAtlas* Font(Render::FontId font) override { return mSdl->Font(font); }
  void Render(const Render::DrawList& list, Render::Color background) override { mSdl->Render(list, background); }

  // The peer's copies: the glyph pages as they are (and the interface's
  // atlas), then the kept textures.
  bool GiveTo(BenchScreens::ScreenPeer& peer, std::string& error) {
    if (!peer.TakeTextures(*mSdl, error)) return false;
    for (const Kept& k : mKept) {
      if (!peer.AddTexture(k.id, k.width, k.height, k.pixels.data(), k.smooth)) {
        error = "a texture of the view does not become the peer's";
        return false;
      }
    }
    return true;
  }

 private:
  std::unique_ptr<Platform::Sdl::SdlRenderer> mSdl;
  std::vector<Kept> mKept;
};

inline const Testing::Trusted::SampleContent& Content() {
  static const Testing::Trusted::SampleContent content(CLIENT_CONTENT_DIR);
  return content;
}

// Frames of the sample mission's session through `renderer` into `sink`
// (null: none kept); false with the reason when the view does not start.
// `watch` is told of each kept frame with the run.
inline bool PlayFrames(App::View::ViewOptions options, Render::IRenderer& renderer, App::View::IFrameSink* sink,
                       const std::function<void(int64_t frame, App::View::IFramesView& view)>& watch,
                       std::string& error, int64_t timeLimitMs = 600000) {
  if (!Content().Loaded()) {
    error = "the sample content does not load";
    return false;
  }
  Shared::Battle::Trusted::PveBattleStart start = Content().Start();
  int exitCode = 0;
  auto view = App::View::ViewRun::Record(options, App::View::ViewScene{start.Map, start.Descriptions, "bench", CLIENT_CONTENT_DIR},
                                         renderer, sink, exitCode);
  if (view == nullptr) {
    error = "the view does not start";
    return false;
  }
  App::View::IFramesView& run = *view;
  view->WatchFrames([&](int64_t frame, const Client::Battle::View::Viewer&, const Platform::Scene::SceneCamera&) {
    watch(frame, run);
  });
  start.Descriptions = view->Descriptions();
  ClientApp::SessionOptions session;
  session.Seed = 1;
  session.TimeLimitMs = timeLimitMs;
  session.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
  session.View = view.get();
  Shared::Battle::Trusted::Content::FolderResourcesProvider provider(CLIENT_CONTENT_DIR);
  std::string replay;
  const Shared::Battle::Trusted::PveBattleOutcome outcome = ClientApp::PlaySession(start, session, provider, replay);
  if (outcome.Result == nullptr) {
    error = "the battle does not play: " + outcome.Failure;
    return false;
  }
  return true;
}

// A sink that stops the run after the frame it was waiting for (the
// session goes on unseen).
class StopAfter final : public App::View::IFrameSink {
 public:
  explicit StopAfter(int64_t frame) : mFrame(frame) {}
  bool Take(int64_t number, std::string& error) override {
    if (number <= mFrame) return true;
    error = "stopped";
    return false;
  }

 private:
  int64_t mFrame;
};

// SDL blends a texture it need not tint (white text at full alpha) through
// a blitter that rounds down once more than the tinted one; our glyph
// blitter rounds every text alike. Elsewhere the frames agree exactly.
inline constexpr int32_t GLYPH_LEVELS = 1;

// The peer's frame: the view's background, then the ops.
inline void DrawPeer(BenchScreens::ScreenPeer& peer, const std::vector<BenchScreens::ScreenPeer::Op>& ops) {
  peer.Clear(App::View::Style::BACKGROUND);
  peer.Draw(ops);
  peer.Finish();
}

// The frame `list` as ours drew it last, taken by the peer and drawn by
// it: false (the benchmark told why) when the peer lacks a texture or the
// two frames differ.
inline bool SamePeerFrame(benchmark::State& state, const Render::DrawList& list, Platform::Sdl::SdlRenderer& ours,
                          BenchScreens::ScreenPeer& peer, std::vector<BenchScreens::ScreenPeer::Op>& ops) {
  if (!BenchSupport::Check(state, peer.Take(list, ours, ops), "the frame holds a texture the peer lacks")) return false;
  DrawPeer(peer, ops);
  const int32_t differing = BenchScreens::Differing(ours.Pixels(), ours.Pitch(), peer.Pixels(), peer.Pitch(), ours.Width(),
                                                    ours.Height(), GLYPH_LEVELS);
  return BenchSupport::Check(state, differing == 0, "the frames differ in " + std::to_string(differing) + " pixels");
}

// The peer timed: three frames to warm, then the benchmark's loop.
inline void TimePeer(benchmark::State& state, BenchScreens::ScreenPeer& peer,
                     const std::vector<BenchScreens::ScreenPeer::Op>& ops) {
  for (int i = 0; i < 3; ++i) DrawPeer(peer, ops);
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    DrawPeer(peer, ops);
    benchmark::DoNotOptimize(peer.Pixels()[0]);
  }
}

}  // namespace BenchView
