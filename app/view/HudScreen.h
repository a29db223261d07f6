#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

namespace Client::UI {
class ArvWindowResourceHelper;
class IUIAssetSource;
}  // namespace Client::UI

namespace App::View {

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

}  // namespace App::View
