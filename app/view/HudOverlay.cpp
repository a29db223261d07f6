/*
 * Runs the client's battle HUD over a trusted battle without resource bundles: it loads texts,
 * supplies sprites, sets up the window system and feeds the HUD from the world. HudScreen prepares
 * the process-wide parts (atlas, screen size, interface time, window manager), and HudOverlay
 * opens the battle windows on top of it. For each frame, Update copies the picture's camera,
 * advances the time and turns losses of health into damage numbers; Draw then puts the windows
 * into the caller's draw list. As the window system is shared by the process, one screen should
 * live at a time.
 */
#include "app/view/HudOverlay.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <typeindex>

#include "battle/common/entities/IWorld.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/config/YALGameConfig.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/screens/ClientScreens.h"
#include "platform/scene/SceneCamera.h"
#include "platform/scene/SceneNode.h"

namespace App::View {

namespace Trusted = Shared::Battle::Trusted;
namespace BV = Client::Battle::View;
using Client::UI::ArvWindowManager;

// The timer's world: the battle's own, when it is one the HUD can read.
class HudOverlay::Owner final : public BV::IBattleHudOwner {
 public:
  // Null until the first Update, and after it too when the world does not implement IWorldView.
  const Shared::Battle::IWorldView* WorldView() const override { return mWorld; }
  void ResetCameraShake() override {}
  BattleInput* PlayerInput() const override { return nullptr; }
  const Shared::Battle::IWorldView* mWorld = nullptr;
};

namespace {

// A sprite the layouts draw from its shape, there at once.
class DrawnSpriteOperation final : public Client::Resources::ObjectLoadOperation {
 public:
  explicit DrawnSpriteOperation(const std::string& path) : mSprite(Client::UI::UISprite::FromAsset(path, {})) {}
  bool isDone() override { return true; }
  float progress() const override { return 1.0f; }
  std::shared_ptr<void> Object() const override { return mSprite; }

 protected:
  // Object() hands the sprite out as a void pointer; this names the type it really holds.
  std::type_index RequestedType() const override { return std::type_index(typeid(Client::UI::UISprite)); }

 private:
  std::shared_ptr<Client::UI::UISprite> mSprite;
};

// The images of a run without bundles: the layouts' shape sprites and
// the atlas's.
class LayoutSprites final : public Client::UI::IUIAssetSource {
 public:
  // The built-in layouts are loaded before the lookup, so their shapes are known by then. A path
  // found neither there nor in the atlas gives null instead of an operation without an image.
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

ContentTexts::ContentTexts(const std::string& contentDir, const std::string& language) {
  namespace fs = std::filesystem;
  namespace L = Client::Localization;
  const fs::path folder = fs::path(contentDir) / Shared::Battle::Trusted::Content::ContentPaths::LANGUAGES_FOLDER;
  std::error_code error;
  // On either of these returns mLoaded stays false, so the destructor leaves the shared
  // localization untouched.
  if (contentDir.empty() || !fs::is_directory(folder, error)) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<L::LanguageSource> sources;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      sources.push_back(L::LanguageSource::Parse(text));
    } catch (const std::exception& e) {
      if (mFault.empty()) mFault = "the texts of '" + file.string() + "' do not read: " + e.what();
    }
  }
  // When no file could be parsed, the sources already in use stay as they are.
  if (sources.empty()) return;
  L::LocalizationManager::UseSources(std::move(sources));
  // The asked language, else the stored one, else the device's; one the
  // sources lack gives English, else their first.
  std::string chosen = language.empty() ? L::LocalizationController::CurrentLanguage() : language;
  if (chosen == L::LocalizationController::UNDEFINED_LANGUAGE) chosen = L::LocalizationManager::DeviceLanguage();
  const std::vector<std::string> known = L::LocalizationManager::GetAllLanguages();
  // Asked for a language the files do not hold, this takes English if it is there, else the first
  // one known.
  if (std::find(known.begin(), known.end(), chosen) == known.end()) {
    chosen = std::find(known.begin(), known.end(), "English") != known.end() ? std::string("English") : known.front();
  }
  Client::YALGameConfig::Data().currentLanguage.SetValue(chosen);
  L::LocalizationManager::SetCurrentLanguage(chosen, L::LocalizationManager::GetLanguageCode(chosen).value_or(""));
  L::LocalizationController::FillCache();
  L::LocalizationController::InstallTexts();
  mLoaded = true;
}

ContentTexts::~ContentTexts() {
  if (!mLoaded) return;
  Client::Localization::LocalizationController::UninstallTexts();
  Client::Localization::LocalizationManager::UseSources({});
  Client::Localization::LocalizationManager::SetCurrentLanguage("", "");
}

// The order matters: the sprite source exists before the resource helper that gets a raw pointer
// to it, and all window templates are added to the settings before these move into the window
// manager. Resetting the time, the click lock and the event system first drops what an earlier
// screen left in the process.
HudScreen::HudScreen(int32_t width, int32_t height, const std::string& contentDir) {
  Client::UI::UITime::Reset();
  Client::UI::UIAtlas::Install(Client::UI::UIAtlas::LoadFolder(contentDir, mAtlasFault));
  mSprites = std::make_unique<LayoutSprites>();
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
  // The handler captures this, so it has to go before the members it reads.
  if (mQualitySubscription != 0) Client::UI::GraphicsSettings::Changed().Remove(mQualitySubscription);
  ArvWindowManager::Clear();
  Client::UI::UIAtlas::Install(nullptr);
  Client::UI::CustomEventSystem::Destroy();
  // The helper was given a pointer to the sprites, so it is released first, and both outlast the
  // windows cleared above.
  mResources.reset();
  mSprites.reset();
  Client::UI::UITime::Reset();
}

void HudScreen::Resize(int32_t width, int32_t height) { Client::UI::UIScreen::Set(width, height, 0.0f); }

void HudScreen::UseRenderer(Platform::Render::IRenderer& renderer) {
  Client::UI::UIAtlas* atlas = Client::UI::UIAtlas::Installed();
  if (atlas == nullptr) return;
  // Set before the upload and replaced by each call: the quality handler reads mRenderer when it
  // runs, so a later call redirects it without a second subscription. The renderer must therefore
  // outlive this screen or be replaced.
  mRenderer = &renderer;
  std::string error;
  if (!atlas->Upload(renderer, error)) {
    mAtlasFault = "the interface's atlas does not become a texture: " + error;
    return;
  }
  if (mQualitySubscription == 0) {
    // The atlas is looked up again at each change, because the one uploaded here may have been
    // uninstalled since.
    mQualitySubscription = Client::UI::GraphicsSettings::Changed().Add([this](Client::UI::GraphicsQuality) {
      const Client::UI::UIAtlas* a = Client::UI::UIAtlas::Installed();
      if (a != nullptr && mRenderer != nullptr) mRenderer->SetTextureSmooth(a->Texture(), Client::UI::GraphicsSettings::SmoothSprites());
    });
  }
}

void HudScreen::Draw(Platform::Render::DrawList& list, Platform::Render::FontId font) {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) Client::UI::UICanvas::Draw(*m, list, font);
}

// mScreen is built in the initialiser list, so the window manager it creates is there when the
// body opens windows.
HudOverlay::HudOverlay(int32_t width, int32_t height) : mScreen(width, height) {
  mCameraNode = std::make_unique<Platform::Scene::SceneNode>("HudCamera");
  mCamera = std::make_unique<Platform::Scene::SceneCamera>(*mCameraNode);
  mCamera->orthographic = true;
  // A process-wide pointer to a camera this object owns; the destructor sets it back to null so
  // that it never dangles.
  BV::IngameUnitUI::BattleCamera() = mCamera.get();

  mVisibility = std::make_unique<BV::ElementsVisibilityController>([](const std::string&) {});
  mOwner = std::make_unique<Owner>();
  ArvWindowManager* m = ArvWindowManager::Instance();
  mUnitUi = m->OpenExclusive<BV::IngameUnitUI>(Client::UI::WindowList::IngameUnitUI);
  mHud = m->Open<BV::BattleHud>(Client::UI::WindowList::BattleHud);
  if (mHud != nullptr) {
    mHud->Init(*mVisibility, mOwner.get());
    // The controls a player of the mission has.
    for (int32_t element : {BV::HUDElement::JoystickMove, BV::HUDElement::JoystickAbility1,
                            BV::HUDElement::JoystickAbility2, BV::HUDElement::JoystickAbility3,
                            BV::HUDElement::JoystickJump, BV::HUDElement::JoystickAttack}) {
      mVisibility->ShowElement(element);
    }
  }
  Resize(width, height);
  Client::UI::UITime::Frame(0.0f);
}

HudOverlay::~HudOverlay() {
  mVisibility->Destroy();
  BV::IngameUnitUI::BattleCamera() = nullptr;
  // The windows go before the owner and visibility they were given.
  ArvWindowManager::Clear();
}

void HudOverlay::Resize(int32_t width, int32_t height) {
  mScreen.Resize(width, height);
  mCamera->pixelWidth = width;
  mCamera->pixelHeight = height;
}

void HudOverlay::Update(const Trusted::TrustedLogic& world, Shared::Battle::Common::PlayerRole player,
                        const Platform::Render::Camera2D& camera, float seconds) {
  mOwner->mWorld = dynamic_cast<const Shared::Battle::IWorldView*>(&world);
  // The scene camera sees what the picture's camera sees.
  const Platform::Render::Vec2 centre = camera.Center();
  // The node stands at z = -10, off the plane z = 0 on which the damage numbers appear.
  mCameraNode->localPosition = Platform::Engine::Vector3(centre.x, centre.y, -10.0f);
  const float ppu = camera.PixelsPerUnit();
  // The orthographic size is half the visible height in world units: 720 pixels at 40 pixels a
  // unit give 360 / 40 = 9. A scale of zero keeps the former size and avoids the division.
  if (ppu > 0.0f) mCamera->orthographicSize = camera.ViewportHeight() * 0.5f / ppu;

  // Time first: the numbers of this frame's hits start fresh.
  Client::UI::UITime::Frame(std::max(seconds, 0.0f));
  auto& trusted = const_cast<Trusted::TrustedLogic&>(world);
  mNow.clear();
  for (Trusted::IUnitImpl* unit : trusted.UnitRepository().All()) {
    if (unit == nullptr) continue;
    const int32_t id = unit->Id().mId;
    // A dead unit counts as 0, so the final blow shows the health that was left: from 25 to dead
    // gives 25.
    const int32_t health = unit->IsAlive() ? unit->Health() : 0;
    mNow.emplace_back(id, health);
    // mHealth holds the last frame's pairs sorted by id. INT32_MIN is the lowest possible health,
    // so the search lands on the unit's own entry if it has one.
    auto before = std::lower_bound(mHealth.begin(), mHealth.end(), std::make_pair(id, INT32_MIN));
    // Only a fall in health since the last Update gives a number: 100 to 70 shows 30, while a rise
    // from 70 to 90 shows nothing. A unit seen for the first time has no entry, so the first
    // Update shows none at all. Changes between two frames merge: a hit of 30 and a heal of 10
    // show as 20.
    if (before == mHealth.end() || before->first != id || before->second <= health || mUnitUi == nullptr) continue;
    const Geom2d::Vector p = unit->Position();
    mUnitUi->SpawnDamageWidget(Platform::Engine::Vector3(p.x, p.y + NUMBER_RISE, 0.0f), before->second - health, false,
                               unit->Role() == player);
  }
  // The next Update searches this list by halves, so it must be sorted before it becomes mHealth.
  // The swap keeps both buffers for reuse.
  std::sort(mNow.begin(), mNow.end());
  mHealth.swap(mNow);
  // New numbers take their place and colour at once.
  Client::UI::UITime::Frame(0.0f);
}

void HudOverlay::Draw(Platform::Render::DrawList& list, Platform::Render::FontId font) { mScreen.Draw(list, font); }

}  // namespace App::View
