/*
 * Steps an asynchronous PvE battle and turns its world into draw lists and numbered PNG files.
 * FrameRecorder::Run sets the order: begin the host, size the view, then after each tick let the
 * view age its shapes and move its camera, and at the chosen interval build a list, render it and
 * hand the frame to the sink. The view reuses one draw list, so a list it returned is good only
 * until the next Build. The PNG sink reads the renderer's current pixels, so it has to run after
 * Render.
 */
#include "app/view/BattleView.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/view/HudOverlay.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "platform/sdl/SdlRenderer.h"

namespace App::View {

namespace Trusted = Shared::Battle::Trusted;

BattleView::BattleView(const ViewScene& scene) : mScene(scene), mPicture(scene.Map, scene.Descriptions) {
  BattlePicture::FitCamera(mCamera, 1280, 720);
}

void BattleView::Resize(int32_t width, int32_t height) {
  // The zoom and the centre stay; the scale follows the width.
  BattlePicture::FitCamera(mCamera, width, height);
  if (mHud != nullptr) mHud->Resize(width, height);
}

void BattleView::SetHud(HudOverlay* hud) {
  mHud = hud;
  // -1 marks a HUD without a frame yet: its first one passes zero seconds, not all the time the
  // battle has already run.
  mHudTicks = -1;
  if (mHud != nullptr) mHud->Resize(int32_t(mCamera.ViewportWidth()), int32_t(mCamera.ViewportHeight()));
}

void BattleView::AfterTick(Trusted::AsyncPveBattleHost& host, bool ticked) {
  // Shapes age by logic ticks, so the call right after Begin, which has no tick behind it, must
  // leave them alone.
  if (ticked) mShapes.OnTick();
  Trusted::TrustedLogic* world = host.World();
  if (world == nullptr || !mFollowing) return;
  // The camera sits on the hero's logic position; without a living hero
  // it stays where it was.
  if (const Trusted::IUnitImpl* hero = BattlePicture::FollowedHero(*world, host.Player())) {
    const Geom2d::Vector at = hero->Position();
    mCamera.Follow(Render::Vec2{at.x, at.y});
  }
}

const Render::DrawList& BattleView::Build(Trusted::AsyncPveBattleHost& host, std::string_view statusSuffix) {
  Trusted::TrustedLogic* world = host.World();
  if (world == nullptr) {
    mList.Clear();
    return mList;
  }
  mPicture.Build(*world, host.Player(), host.Ticks(), &mShapes, mCamera, mFonts, statusSuffix, mList);
  if (mHud != nullptr && mHud->Ready()) {
    // The HUD's time runs with the battle's: the ticks since its last frame.
    const int32_t ticks = mHudTicks < 0 ? 0 : std::max(0, host.Ticks() - mHudTicks);
    // From a last HUD frame at tick 30 to this one at 33, three ticks of time pass; a counter that
    // went back passes zero.
    mHudTicks = host.Ticks();
    mHud->Update(*world, host.Player(), mCamera, float(ticks) * float(Trusted::PveHostOptions::TICK_MS) / 1000.0f);
    mHud->Draw(mList, mFonts.Names);
  }
  return mList;
}

PngFolderSink::PngFolderSink(Platform::Sdl::SdlRenderer& renderer, std::string folder)
    : mRenderer(renderer), mFolder(std::move(folder)) {
  // Frames are opaque; flat areas compress well with the fast settings.
  mOptions.Opaque = true;
  mOptions.Fast = true;
  mOptions.CompressionLevel = 1;
}

std::string PngFolderSink::FileName(int64_t number) {
  char name[40];
  // Padding to six digits keeps the names in number order: 12 gives frame_000012.png.
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(number));
  return name;
}

bool PngFolderSink::Take(int64_t number, std::string& error) {
  const std::string path = mFolder + "/" + FileName(number);
  try {
    Platform::Image::EncodePngRgba(mRenderer.Width(), mRenderer.Height(), mRenderer.Pixels(), mRenderer.Pitch(),
                                   mOptions, mBytes);
  } catch (const std::exception& e) {
    error = "frame " + std::to_string(number) + " does not encode: " + e.what();
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  const size_t written = std::fwrite(mBytes.data(), 1, mBytes.size(), file);
  // errno is saved here because fclose may overwrite it. fclose also flushes, so a full disk may
  // show only there, and then its own errno is the one reported.
  const int writeError = written == mBytes.size() ? 0 : errno;
  const bool closed = std::fclose(file) == 0;
  if (written != mBytes.size() || !closed) {
    error = "cannot write '" + path + "': " + std::strerror(writeError != 0 ? writeError : errno);
    return false;
  }
  return true;
}

FrameRecorder::FrameRecorder(BattleView& view, Render::IRenderer& renderer, int32_t every, IFrameSink* sink)
    : mView(view), mRenderer(renderer), mEvery(every > 0 ? every : 1), mSink(sink) {}

bool FrameRecorder::Run(Trusted::AsyncPveBattleHost& host, Trusted::PveBattleOutcome& outcome, std::string& error) {
  std::string failure;
  // A battle that does not begin still returns true: the reason goes into the outcome and error
  // stays untouched.
  if (!host.Begin(failure)) {
    outcome = Trusted::PveBattleOutcome{};
    outcome.Verified = false;
    outcome.Failure = failure;
    return true;
  }
  mView.Resize(mRenderer.Width(), mRenderer.Height());
  mView.AfterTick(host, false);
  for (;;) {
    const int32_t before = host.Ticks();
    const bool more = host.Tick();
    // Without this check a Tick that leaves the counter on a multiple of the interval would give
    // the same frame twice. With an interval of 5 and 12 ticks, frames follow ticks 5 and 10.
    const bool ticked = host.Ticks() > before;
    mView.AfterTick(host, ticked);
    if (ticked && host.Ticks() % mEvery == 0) {
      mRenderer.Render(mView.Build(host, {}), Style::BACKGROUND);
      ++mFrames;
      if (mSink != nullptr && !mSink->Take(mFrames, error)) {
        outcome = host.End();
        return false;
      }
      if (OnFrame) OnFrame(mFrames, host);
    }
    if (!more) break;
  }
  outcome = host.End();
  return true;
}

}  // namespace App::View
