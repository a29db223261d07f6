/*
 * Sets up and tears down the process-wide state the windows run on: the interface clock, the
 * installed atlas, the screen size, the event system and the window manager. The constructor fills
 * one settings object from three catalogues and hands it to the manager; Draw later reaches that
 * manager through its static instance, so the object itself keeps only the image source, the
 * resource helper and the renderer link. Image requests are answered at once by a small source
 * that knows the layouts' sprites and the atlas's. UseRenderer must follow construction, since it
 * uploads the atlas installed there.
 */
#include "app/view/HudScreen.h"

#include <memory>
#include <string>
#include <typeindex>

#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/screens/ClientScreens.h"

namespace App::View {

namespace BV = Client::Battle::View;
using Client::UI::ArvWindowManager;

namespace {

// A sprite the layouts draw from its shape, there at once.
class DrawnSpriteOperation final : public Client::Resources::ObjectLoadOperation {
 public:
  // The sprite is made here, so the operation is finished from its first moment and no caller has
  // to wait or poll.
  explicit DrawnSpriteOperation(const std::string& path) : mSprite(Client::UI::UISprite::FromAsset(path, {})) {}
  bool isDone() override { return true; }
  float progress() const override { return 1.0f; }
  std::shared_ptr<void> Object() const override { return mSprite; }

 protected:
  // Object() hands the sprite out as a void pointer; this type is what tells the receiver what
  // lies behind it, so the two must change together.
  std::type_index RequestedType() const override { return std::type_index(typeid(Client::UI::UISprite)); }

 private:
  std::shared_ptr<Client::UI::UISprite> mSprite;
};

// The images of a run without bundles: the layouts' shape sprites and
// the atlas's.
class LayoutSprites final : public Client::UI::IUIAssetSource {
 public:
  // Gives an operation only for a path that the layouts or the installed atlas know, and null for
  // any other. The built-in layouts are loaded first because the lookup reads them, and the atlas
  // is asked for anew on each call, as it is replaced with the screen.
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadSpriteAsync(const std::string& path) override {
    Client::UI::WindowLayouts::LoadBuiltin();
    const Client::UI::UIAtlas* atlas = Client::UI::UIAtlas::Installed();
    if (Client::UI::WindowLayouts::Sprite(path) == nullptr && (atlas == nullptr || atlas->Find(path) == nullptr)) {
      return nullptr;
    }
    return std::make_shared<DrawnSpriteOperation>(path);
  }
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadObjectAsync(const std::string&) override { return nullptr; }
  void Unload(const void*) override {}
  void UnloadBundle(const std::string&) override {}
};

}  // namespace

HudScreen::HudScreen(int32_t width, int32_t height, const std::string& contentDir) {
  Client::UI::UITime::Reset();
  Client::UI::UIAtlas::Install(Client::UI::UIAtlas::LoadFolder(contentDir, mAtlasFault));
  mSprites = std::make_unique<LayoutSprites>();
  // The helper gets a bare pointer to the source, so the source is made first and must outlive it;
  // the destructor releases them in the opposite order.
  mResources = std::make_unique<Client::UI::ArvWindowResourceHelper>(mSprites.get());
  ArvWindowManager::ResetClickLock();
  Client::UI::UIScreen::Set(width, height, 0.0f);
  Client::UI::UIScreen::SetOrientation(Client::UI::ScreenOrientation::LandscapeLeft);
  auto settings = std::make_unique<Client::UI::ArvWindowSettings>();
  BV::HudWindows::AddTo(*settings);
  BV::BattleWindowCatalogue::AddTo(*settings);
  // The built-in catalogue names the meta screens' windows too: their
  // templates must be known for it to load whole, though no run opens them.
  Client::UI::ClientScreens::AddTo(*settings);
  Client::UI::CustomEventSystem::Destroy();
  ArvWindowManager::Create(std::move(settings));
}

HudScreen::~HudScreen() {
  // The handler captures this object, so it has to go before anything else does; 0 means that none
  // was added.
  if (mQualitySubscription != 0) Client::UI::GraphicsSettings::Changed().Remove(mQualitySubscription);
  // The manager goes while the atlas, the helper and the sprite source still exist, so nothing it
  // releases finds them gone.
  ArvWindowManager::Clear();
  Client::UI::UIAtlas::Install(nullptr);
  Client::UI::CustomEventSystem::Destroy();
  mResources.reset();
  mSprites.reset();
  Client::UI::UITime::Reset();
}

void HudScreen::Resize(int32_t width, int32_t height) { Client::UI::UIScreen::Set(width, height, 0.0f); }

void HudScreen::UseRenderer(Platform::Render::IRenderer& renderer) {
  Client::UI::UIAtlas* atlas = Client::UI::UIAtlas::Installed();
  // Without an atlas there is nothing to upload or to smooth, so neither the renderer nor a
  // handler is kept.
  if (atlas == nullptr) return;
  mRenderer = &renderer;
  std::string error;
  if (!atlas->Upload(renderer, error)) {
    mAtlasFault = "the interface's atlas does not become a texture: " + error;
    return;
  }
  // One handler serves every later call: it reads mRenderer when the quality changes, so a second
  // renderer only replaces the pointer. That renderer is not owned and must stay alive while
  // changes can still arrive.
  if (mQualitySubscription == 0) {
    mQualitySubscription = Client::UI::GraphicsSettings::Changed().Add([this](Client::UI::GraphicsQuality) {
      const Client::UI::UIAtlas* a = Client::UI::UIAtlas::Installed();
      if (a != nullptr && mRenderer != nullptr) mRenderer->SetTextureSmooth(a->Texture(), Client::UI::GraphicsSettings::SmoothSprites());
    });
  }
}

void HudScreen::Draw(Platform::Render::DrawList& list, Platform::Render::FontId font) {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) Client::UI::UICanvas::Draw(*m, list, font);
}

}  // namespace App::View
