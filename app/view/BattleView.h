#pragma once

// The trusted battle in pictures, without the client: the picture over the
// host of an asynchronous PvE battle (the world's area shapes, a camera
// that follows the first living hero of the player), a recorder of frames
// every N ticks and the PNG folder the runs' frames go to. It steps the
// host by hand and only reads the world between ticks, so the battle and
// its digest are the same as without it. The client's runs (--frames,
// --window) see the battle through the session instead (SessionView.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/view/BattlePicture.h"
#include "app/view/LogicShapes.h"
#include "app/view/SessionView.h"
#include "app/view/ViewOptions.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "platform/image/Png.h"
#include "platform/render/Camera2D.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

namespace Platform::Sdl {
class SdlRenderer;
}

namespace App::View {

class HudOverlay;


class BattleView {
 public:
  explicit BattleView(const ViewScene& scene);

  // Before the host is made: the world shows this view its area shapes.
  void Attach(Shared::Battle::Trusted::PveHostOptions& options) { options.LogicInfo = &mShapes; }
  void SetFonts(const PictureFonts& fonts) { mFonts = fonts; }
  // The client's HUD drawn over each frame (none: the picture alone); not
  // owned, outlives the view's use of it.
  void SetHud(HudOverlay* hud);
  void Resize(int32_t width, int32_t height);

  // After the battle is built and after every logic tick: finished shapes
  // age, the camera follows the hero while following is on.
  void AfterTick(Shared::Battle::Trusted::AsyncPveBattleHost& host, bool ticked);
  // The frame of the battle as it stands.
  const Render::DrawList& Build(Shared::Battle::Trusted::AsyncPveBattleHost& host, std::string_view statusSuffix);

  Render::Camera2D& Camera() { return mCamera; }
  bool Following() const { return mFollowing; }
  void SetFollowing(bool following) { mFollowing = following; }
  const LogicShapes& Shapes() const { return mShapes; }
  const ViewScene& Scene() const { return mScene; }

 private:
  ViewScene mScene;
  BattlePicture mPicture;
  LogicShapes mShapes;
  Render::Camera2D mCamera;
  PictureFonts mFonts;
  Render::DrawList mList;
  HudOverlay* mHud = nullptr;
  int32_t mHudTicks = -1;
  bool mFollowing = true;
};

// Where a recorder's frames go.
class IFrameSink {
 public:
  virtual ~IFrameSink() = default;
  // Frame `number` (1, 2, ...) has just been drawn; false with the reason
  // when it could not be kept.
  virtual bool Take(int64_t number, std::string& error) = 0;
};

// Frames of an offscreen SDL renderer as DIR/frame_000001.png and on.
class PngFolderSink final : public IFrameSink {
 public:
  PngFolderSink(Platform::Sdl::SdlRenderer& renderer, std::string folder);
  bool Take(int64_t number, std::string& error) override;
  static std::string FileName(int64_t number);

 private:
  Platform::Sdl::SdlRenderer& mRenderer;
  std::string mFolder;
  std::vector<uint8_t> mBytes;
  Platform::Image::PngOptions mOptions;
};

// Runs a battle to its end with a frame every N logic ticks: frame k shows
// the battle after tick k * N.
class FrameRecorder {
 public:
  // `sink` may be null (frames drawn, not kept: the headless renderer's
  // recording is the record).
  FrameRecorder(BattleView& view, Render::IRenderer& renderer, int32_t every, IFrameSink* sink);

  // The host's Begin, ticks and End: false with the reason when the battle
  // could not be built (the outcome says why) or a frame was not kept (the
  // battle stops there).
  bool Run(Shared::Battle::Trusted::AsyncPveBattleHost& host, Shared::Battle::Trusted::PveBattleOutcome& outcome,
           std::string& error);
  int64_t Frames() const { return mFrames; }

  // Called after each frame is kept, with the host between ticks (tests
  // read the world there).
  std::function<void(int64_t frame, Shared::Battle::Trusted::AsyncPveBattleHost& host)> OnFrame;

 private:
  BattleView& mView;
  Render::IRenderer& mRenderer;
  int32_t mEvery;
  IFrameSink* mSink;
  int64_t mFrames = 0;
};

}  // namespace App::View
