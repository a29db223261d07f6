#pragma once

// The client's battle HUD over the picture of a run: a window manager of
// its own with the battle's windows, the battle HUD window (joysticks,
// ability buttons, the battle timer) and the in-battle unit UI layer with
// its flying damage numbers, projected through a scene camera kept on the
// picture's camera. It only reads the world between ticks, so the battle
// and its digest are the same with it. One at a time (the window manager
// is the process's).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "platform/render/Camera2D.h"
#include "platform/render/DrawList.h"

namespace Shared::Battle::Trusted {
class TrustedLogic;
}
namespace Client::UI {
class ArvWindowResourceHelper;
class IUIAssetSource;
}
namespace Client::Battle::View {
class BattleHud;
class IngameUnitUI;
class ElementsVisibilityController;
}  // namespace Client::Battle::View
namespace Platform::Scene {
class SceneCamera;
class SceneNode;
}  // namespace Platform::Scene

namespace App::View {

// The texts of the windows in a run without the bundles: every language
// source of the compiled content ("Localization/<code>.json") loaded into
// the localization as the process's texts for as long as it lives, in
// `language` (empty: the stored one, else the device's; English when the
// sources lack it). The settings window switches among them at once.
// Without the folder the terms show untranslated; a file that does not
// read is told in Fault() and left out.
class ContentTexts {
 public:
  explicit ContentTexts(const std::string& contentDir, const std::string& language = {});
  ~ContentTexts();
  ContentTexts(const ContentTexts&) = delete;
  ContentTexts& operator=(const ContentTexts&) = delete;
  // Empty when every source read.
  const std::string& Fault() const { return mFault; }
  bool Loaded() const { return mLoaded; }

 private:
  std::string mFault;
  bool mLoaded = false;
};

// The client's window manager over a screen of the run's size, with the
// battle's windows in its catalogue (and the templates the built-in
// catalogue names), for as long as it lives; one at a time. A run without
// the bundles has no resource system: the windows' images are the shape
// sprites of the layouts and of the compiled content's atlas (when
// `contentDir` has one: "UI/Sprites.atlas.png"), and other assets stay
// unloaded.
class HudScreen {
 public:
  HudScreen(int32_t width, int32_t height, const std::string& contentDir = {});
  ~HudScreen();
  HudScreen(const HudScreen&) = delete;
  HudScreen& operator=(const HudScreen&) = delete;
  void Resize(int32_t width, int32_t height);
  // The renderer the screen is drawn by: the atlas becomes its texture,
  // scaled smoothly as the graphics quality says (and again on a change).
  void UseRenderer(Platform::Render::IRenderer& renderer);
  // Appends every open window's drawing to `list`.
  void Draw(Platform::Render::DrawList& list, Platform::Render::FontId font);
  // Why the content's atlas did not load ("" when it did or there is none).
  const std::string& AtlasFault() const { return mAtlasFault; }

 private:
  std::unique_ptr<Client::UI::IUIAssetSource> mSprites;
  std::unique_ptr<Client::UI::ArvWindowResourceHelper> mResources;
  std::string mAtlasFault;
  Platform::Render::IRenderer* mRenderer = nullptr;
  uint64_t mQualitySubscription = 0;
};

class HudOverlay {
 public:
  // Over a screen of `width` x `height` pixels.
  HudOverlay(int32_t width, int32_t height);
  ~HudOverlay();
  HudOverlay(const HudOverlay&) = delete;
  HudOverlay& operator=(const HudOverlay&) = delete;

  // False when the battle's windows could not be opened (nothing is drawn).
  bool Ready() const { return mHud != nullptr && mUnitUi != nullptr; }
  void Resize(int32_t width, int32_t height);
  // One frame of `seconds`: the camera as the picture has it, the timer's
  // world, a damage number over every unit that lost health since the
  // last frame.
  void Update(const Shared::Battle::Trusted::TrustedLogic& world, Shared::Battle::Common::PlayerRole player,
              const Platform::Render::Camera2D& camera, float seconds);
  // Appends the HUD's drawing to `list`.
  void Draw(Platform::Render::DrawList& list, Platform::Render::FontId font);

  Client::Battle::View::BattleHud* Hud() const { return mHud; }
  Client::Battle::View::IngameUnitUI* UnitUi() const { return mUnitUi; }
  const Platform::Scene::SceneCamera& SceneCamera() const { return *mCamera; }
  // The height above a unit's position (world units) where its number starts.
  static constexpr float NUMBER_RISE = 0.6f;

 private:
  class Owner;
  HudScreen mScreen;
  std::unique_ptr<Client::Battle::View::ElementsVisibilityController> mVisibility;
  std::unique_ptr<Owner> mOwner;
  std::unique_ptr<Platform::Scene::SceneNode> mCameraNode;
  std::unique_ptr<Platform::Scene::SceneCamera> mCamera;
  Client::Battle::View::BattleHud* mHud = nullptr;
  Client::Battle::View::IngameUnitUI* mUnitUi = nullptr;
  // Health of each unit at the last frame and at this one, sorted by unit
  // id (kept vectors: no allocation per frame once warm).
  std::vector<std::pair<int32_t, int32_t>> mHealth;
  std::vector<std::pair<int32_t, int32_t>> mNow;
};

}  // namespace App::View
