/*
 * Assembles the data, windows, language and offscreen renderer needed to picture the lobby in a
 * test. The constructor builds them in order of dependence and also installs process-wide hooks:
 * the localizer, the timer suffixes, the inventory panels and the atlas. A test then calls
 * OpenLobby, advances time with Run and calls Render, after which At and WritePng read the
 * renderer's pixels. Setup failures are logged rather than thrown here, and without a renderer the
 * windows can still be opened and run.
 */
#include "testing/screens/ScreenRig.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/InventoryPanels.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIFonts.h"
#include "client/ui/framework/WindowList.h"
#include "core/text/Utf16.h"
#include "log/Log.h"
#include "meta/items/CurrencyDescriptions.h"
#include "platform/image/Png.h"
#include "platform/scene/SceneCamera.h"
#include "platform/scene/SceneNode.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/TreePaths.h"

namespace Testing::Screens {

namespace fs = std::filesystem;
using Terms = std::map<std::string, std::string, std::less<>>;

namespace {

// The language's terms: its source in the compiled sample content (the
// content compiler merges the term files of content/localization/<code>/).
Terms ReadTerms(const std::string& code) {
  // A file that cannot be opened gives no terms, and a parse error is logged, so the rig still
  // starts and its lookups show up as missing terms.
  Terms terms;
  const fs::path file = fs::path(Testing::App::MetaRig::SampleContentDir()) / "Localization" / (code + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Shared::Log::e("ScreenRig: no language source {0}", file.string());
    return terms;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    const auto source = Client::Localization::LanguageSource::Parse(text);
    for (const auto& language : source.Languages) {
      for (const auto& [term, value] : language.Terms) terms[term] = value;
    }
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", file.string(), e.what());
  }
  return terms;
}

}  // namespace

ScreenRig::ScreenRig() : ScreenRig(Options{}) {}

ScreenRig::ScreenRig(Options options) : mOptions(std::move(options)) {
  mMeta = std::make_unique<Testing::App::MetaRig>();
  if (!mMeta->LoadSample()) Shared::Log::e("ScreenRig: the sample content does not load from {0}", Testing::App::MetaRig::SampleContentDir());
  Testing::Ui::UiRig::Options ui;
  ui.width = mOptions.width;
  ui.height = mOptions.height;
  mUi = std::make_unique<Testing::Ui::UiRig>(ui);
  Client::UI::InventoryPanels::Install();
  mMissing = std::make_shared<std::set<std::string>>();
  mTerms = std::make_shared<const Terms>(ReadTerms(mOptions.language));
  // The hook is global and the destructor does not clear it, so the lambda shares ownership of the
  // terms and the missing set instead of capturing `this`. Both live as long as the localizer
  // does.
  auto terms = mTerms;
  auto missing = mMissing;
  Client::Hooks::SetLocalizer([terms, missing](std::string_view term) {
    const auto it = terms->find(term);
    if (it != terms->end()) return it->second;
    // The set keeps one entry per term however often it is asked for, and the marked text makes
    // the gap visible in a picture.
    missing->insert(std::string(term));
    return "!&?[" + std::string(term) + "]?&!";
  });
  // Timers read their unit suffixes from the language's terms.
  auto suffix = [&](const char* term) {
    // Looks in the terms directly and not through the localizer, so an absent suffix becomes empty
    // text and is not listed as missing.
    const auto it = mTerms->find(term);
    return Shared::Utf16::FromUtf8(it != mTerms->end() ? it->second : std::string());
  };
  Client::Localization::LocalizationController::SetSuffixes(suffix("date_suffix/day"), suffix("date_suffix/hour"),
                                                            suffix("date_suffix/minute"), suffix("date_suffix/second"));
  if (mOptions.sample) Inventory().CreateFakeData();
  std::string error;
  mRenderer = Platform::Sdl::SdlRenderer::CreateOffscreen(mOptions.width, mOptions.height, error);
  // Leaving here means no fonts and no atlas: Draw then only clears the list, Render and WritePng
  // return false, and At gives the zero colour.
  if (!mRenderer) {
    Shared::Log::e("ScreenRig: no offscreen renderer: {0}", error);
    return;
  }
  mFonts = std::make_unique<Client::UI::UIFonts>(*mRenderer, Platform::Sdl::DEFAULT_FONT_PATH);
  if (mOptions.atlas) {
    // The result is checked through Installed: null means that loading failed, with the reason in
    // `error`. Upload needs the renderer, so this comes after its creation.
    Client::UI::UIAtlas::Install(Client::UI::UIAtlas::LoadFolder(CLIENT_CONTENT_DIR, error));
    Client::UI::UIAtlas* atlas = Client::UI::UIAtlas::Installed();
    if (atlas == nullptr) {
      Shared::Log::e("ScreenRig: no interface atlas in {0}: {1}", std::string(CLIENT_CONTENT_DIR), error);
    } else if (!atlas->Upload(*mRenderer, error)) {
      Shared::Log::e("ScreenRig: the atlas does not upload: {0}", error);
    }
  }
}

// Undoes the global installs first, then releases the objects in an order where users go before
// what they use. An atlas is removed only if this rig was asked to install one.
ScreenRig::~ScreenRig() {
  Client::Localization::LocalizationController::SetSuffixes(u"", u"", u"", u"");
  Client::UI::InventoryPanels::Uninstall();
  if (mOptions.atlas) Client::UI::UIAtlas::Install(nullptr);
  // The base was initialised with the camera, its holder and perhaps mShip. These members are
  // destroyed only after this body, so they outlive it.
  mBase.reset();
  // The fonts were built on the renderer and must go before it.
  mFonts.reset();
  mRenderer.reset();
  mUi.reset();
  mMeta.reset();
}

void ScreenRig::OpenLobby() {
  // The cast gives null when the item's description is not a ship, which leads to the same
  // fallback as having no ship item.
  const auto* ship = Inventory().ShipItem != nullptr
                         ? dynamic_cast<const Shared::CommonData::Yal::ShipItemDescription*>(Inventory().ShipItem->itemDescription)
                         : nullptr;
  // The substitute is kept in a member because the base is initialised from it, and it is built
  // only once.
  if (ship == nullptr && !mShip) {
    // The sample holds no ship: one with a seat for each of its buildings,
    // in the order of their descriptions.
    mShip = std::make_unique<Shared::CommonData::Yal::ShipItemDescription>();
    std::vector<int16_t> ids;
    for (const auto& [id, building] : Inventory().Buildings) {
      if (building != nullptr && building->itemDescription != nullptr) ids.push_back(building->itemDescription->Id);
    }
    // Sorting by id makes the seats independent of the order in which the inventory lists its
    // buildings.
    std::sort(ids.begin(), ids.end());
    for (int16_t id : ids) {
      auto slot = std::make_unique<Shared::CommonData::Yal::ShipSlotDescription>();
      slot->buildingDescriptionId = id;
      mShip->slots.push_back(std::move(slot));
    }
  }
  if (ship == nullptr) ship = mShip.get();
  // A second call keeps the existing base and camera and only opens the windows again.
  if (!mBase && ship != nullptr) {
    mCameraHolder = std::make_unique<Platform::Scene::SceneNode>("CameraHolder");
    mCamera = std::make_unique<Platform::Scene::SceneCamera>(*mCameraHolder);
    mCamera->orthographic = false;
    mCamera->fieldOfView = 60.0f;
    mBase = std::make_unique<Client::UI::PlayerBaseManager>(
        Client::UI::PlayerBaseManager::Layout::Grid(static_cast<int32_t>(ship->slots.size())));
    mBase->Init(*ship, *mCamera, *mCameraHolder, nullptr);
    mBase->FocusCamera(Platform::Scene::Vector3(0.0f, 0.0f, -20.0f), true);
  }
  Client::UI::ArvWindowManager& m = Manager();
  // A window that does not open is skipped; otherwise it trades places with whatever holds the
  // wanted index.
  auto place = [&m](int32_t id, int32_t position) {
    if (Client::UI::ArvBaseWindow* w = m.OpenExclusive<Client::UI::ArvBaseWindow>(id)) m.SwapIndex(m.GetWindowIndex(w), position);
  };
  // The offers widget takes index 0 before the menu takes index 1, which leaves the menu above it.
  place(Client::UI::WindowList::OffersWidget, 0);
  place(Client::UI::WindowList::MainMenuWindow, 1);
}

// Advances in steps of FRAME with a shorter last one: if FRAME were 0.1, 0.25 seconds would run as
// 0.1, 0.1 and 0.05. The small tolerance keeps rounding in `t` from adding a sliver of a frame,
// and zero or negative time runs none.
void ScreenRig::Run(float seconds) {
  for (float t = 0.0f; t < seconds - 1e-6f; t += Testing::Ui::UiRig::FRAME) {
    const float step = std::min(Testing::Ui::UiRig::FRAME, seconds - t);
    mUi->Frame(step);
    if (mBase) mBase->Update(step);
  }
}

float ScreenRig::Scale() const { return Client::UI::ArvWindowManager::Instance()->canvasScaler().ScaleFactor(); }

// Asking here does not add the term to the missing ones.
bool ScreenRig::HasTerm(const std::string& term) const { return mTerms->find(term) != mTerms->end(); }

void ScreenRig::Draw(Platform::Render::DrawList& list) {
  list.Clear();
  // The base is drawn first so that the windows cover it.
  if (mBase && mFonts) mBase->Draw(list, *mFonts);
  if (mFonts) Client::UI::UICanvas::Draw(Manager(), list, *mFonts);
}

bool ScreenRig::Render() {
  if (!mRenderer) return false;
  Draw(mList);
  mRenderer->Render(mList, Client::UI::Color::Rgb(0, 0, 0));
  return true;
}

// Needs an earlier Render to have a picture to read. Coordinates outside the frame give a colour
// with alpha 0 instead of reading past the buffer.
Client::UI::Color ScreenRig::At(int32_t x, int32_t y) const {
  if (!mRenderer || x < 0 || y < 0 || x >= mOptions.width || y >= mOptions.height) return Client::UI::Color{0, 0, 0, 0};
  // Rows are Pitch bytes apart and pixels 4 bytes: with a pitch of 5120, pixel (3, 2) starts at
  // byte 2 * 5120 + 3 * 4 = 10252.
  const uint8_t* p = mRenderer->Pixels() + static_cast<size_t>(y) * static_cast<size_t>(mRenderer->Pitch()) + static_cast<size_t>(x) * 4;
  return Client::UI::Color{p[0], p[1], p[2], p[3]};
}

bool ScreenRig::WritePng(const std::string& path) const {
  if (!mRenderer) return false;
  std::vector<uint8_t> png;
  Platform::Image::EncodePngRgba(mOptions.width, mOptions.height, mRenderer->Pixels(), mRenderer->Pitch(), {}, png);
  // Replaces an existing file. If the path cannot be opened the stream is in a failed state, the
  // write does nothing and the result is false.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return bool(out);
}

std::string ScreenRig::ShotsDir() {
  // getenv gives null for an unset variable, which must not be passed to std::string.
  const char* dir = std::getenv("CLIENT_SCREENS_DIR");
  return dir != nullptr ? std::string(dir) : std::string();
}

}  // namespace Testing::Screens
