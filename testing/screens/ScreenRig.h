#pragma once

// The lobby's screens as a player sees them, for the tests of their
// pictures and the benchmarks: the meta rig over the sample content's
// databases with the offline sample inventory, the UI rig's window manager
// over every screen of the client at a chosen size, the terms of
// content/localization in a chosen language (each term asked for without a
// translation counted), and an offscreen SDL renderer with the UI fonts
// that draws the open windows; a frame can be written as a PNG file.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "platform/render/DrawList.h"
#include "testing/PngReader.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace Client::UI {
class PlayerBaseManager;
class UIFonts;
}
namespace Shared::CommonData::Yal {
class ShipItemDescription;
}
namespace Platform::Scene {
class SceneCamera;
class SceneNode;
}
namespace Platform::Sdl {
class SdlRenderer;
}

namespace Testing::Screens {

class ScreenRig {
 public:
  struct Options {
    int32_t width = 1280;
    int32_t height = 720;
    // "en" or "de": the language's source in the compiled sample content.
    std::string language = "en";
    // Fill the inventory with the offline sample.
    bool sample = true;
    // Draw with the build's interface atlas (the compiled content's), as
    // the client does; off: every image its plain colour or shape.
    bool atlas = true;
  };

  ScreenRig();
  explicit ScreenRig(Options options);
  ~ScreenRig();
  ScreenRig(const ScreenRig&) = delete;
  ScreenRig& operator=(const ScreenRig&) = delete;

  Testing::Ui::UiRig& Ui() { return *mUi; }
  Testing::App::MetaRig& Meta() { return *mMeta; }
  ArvMeta::PlayerInventory& Inventory() { return mMeta->Inventory(); }
  Client::UI::ArvWindowManager& Manager() { return mUi->Manager(); }
  int32_t Width() const { return mOptions.width; }
  int32_t Height() const { return mOptions.height; }
  // Screen pixels per canvas unit.
  float Scale() const;

  // The lobby as its state opens it: the player base of the sample's ship
  // behind every window, the offers widget at the bottom of the stack, the
  // main menu above it (and what they open over themselves).
  void OpenLobby();
  // The base behind the windows (null before OpenLobby).
  Client::UI::PlayerBaseManager* Base() { return mBase.get(); }
  // Frames of real time for the windows and the base.
  void Run(float seconds);

  // The terms of the language as read from the sources.
  bool HasTerm(const std::string& term) const;
  // The terms asked for that the language lacks, since the rig was made.
  const std::set<std::string>& MissingTerms() const { return *mMissing; }

  // The open windows drawn into `list` (cleared first) with the UI fonts.
  void Draw(Platform::Render::DrawList& list);
  // The open windows drawn and rasterised offscreen; false without SDL.
  bool Render();
  // The last rendered frame's pixel (RGBA).
  Client::UI::Color At(int32_t x, int32_t y) const;
  // The last rendered frame as a PNG file; false when it cannot be written.
  bool WritePng(const std::string& path) const;
  Platform::Sdl::SdlRenderer* Renderer() { return mRenderer.get(); }
  Client::UI::UIFonts* Fonts() { return mFonts.get(); }

  // Where PNG files of the screens go when CLIENT_SCREENS_DIR names a
  // folder (empty: none are written).
  static std::string ShotsDir();

 private:
  Options mOptions;
  std::unique_ptr<Testing::App::MetaRig> mMeta;
  std::unique_ptr<Testing::Ui::UiRig> mUi;
  std::shared_ptr<std::set<std::string>> mMissing;
  std::shared_ptr<const std::map<std::string, std::string, std::less<>>> mTerms;
  std::unique_ptr<Platform::Sdl::SdlRenderer> mRenderer;
  std::unique_ptr<Client::UI::UIFonts> mFonts;
  Platform::Render::DrawList mList;
  std::unique_ptr<Platform::Scene::SceneNode> mCameraHolder;
  std::unique_ptr<Platform::Scene::SceneCamera> mCamera;
  std::unique_ptr<Shared::CommonData::Yal::ShipItemDescription> mShip;
  std::unique_ptr<Client::UI::PlayerBaseManager> mBase;
};

}  // namespace Testing::Screens
