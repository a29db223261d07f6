#include "client/ui/battle/ViewAssets.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "client/ui/battle/ArvDispatchBehaviour.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/LogicInfoViewer.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/battle/ViewComponents.h"
#include "log/Log.h"

namespace Client::Battle::View {

float ViewNumber(const Platform::Scene::TemplateComponent& c, std::string_view key, float fallback) {
  const std::string* text = c.Find(key);
  if (text == nullptr) return fallback;
  char* end = nullptr;
  const float v = std::strtof(text->c_str(), &end);
  return end != text->c_str() && std::isfinite(v) ? v : fallback;
}

void ReadAnimationStates(const Platform::Scene::TemplateNode& node, Client::UI::AnimationMachine& machine) {
  for (const Platform::Scene::TemplateComponent& c : node.components) {
    if (c.type != "AnimationState") continue;
    Client::UI::AnimationMachine::State state;
    const float tag = ViewNumber(c, "tag", 0.0f);
    state.stateTag = tag > 0.0f && tag < 1.0e6f ? static_cast<int32_t>(tag) : 0;
    const float duration = ViewNumber(c, "duration", 1.0f);
    state.duration = duration > 0.0f ? duration : 0.0f;
    state.loop = ViewNumber(c, "loop", 0.0f) != 0.0f;
    machine.states.push_back(std::move(state));
  }
}

namespace {

using Platform::Scene::SceneTemplate;

// A pool of one template: every instance is the view class `T` on a copy of
// the template's scene objects.
template <class T>
class ViewPoolTemplate final : public Client::UI::IMacroTemplate {
 public:
  ViewPoolTemplate(const SceneTemplate& t, Platform::Scene::SceneRenderers& renderers)
      : mTemplate(&t), mRenderers(&renderers) {}
  Client::UI::MacroPoolObject* Component() override { return &mPrototype; }
  std::unique_ptr<Client::UI::MacroPoolObject> Clone() override {
    auto made = std::make_unique<T>();
    std::unique_ptr<Platform::Scene::SceneNode> instance = mTemplate->Instantiate(*mRenderers);
    // Pooled instances wait unseen until they are placed.
    instance->SetActive(false);
    made->AdoptSceneObject(std::move(instance), mRenderers);
    // Classes that read more of their template than the scene objects.
    if constexpr (requires(T& m) { m.Setup(*mTemplate, *mRenderers); }) made->Setup(*mTemplate, *mRenderers);
    return made;
  }

 private:
  const SceneTemplate* mTemplate;
  Platform::Scene::SceneRenderers* mRenderers;
  T mPrototype;
};

using PoolMaker = std::shared_ptr<Client::UI::IMacroTemplate> (*)(const SceneTemplate&,
                                                                  Platform::Scene::SceneRenderers&);
template <class T>
std::shared_ptr<Client::UI::IMacroTemplate> MakeViewPool(const SceneTemplate& t, Platform::Scene::SceneRenderers& r) {
  return std::make_shared<ViewPoolTemplate<T>>(t, r);
}

struct PooledKind {
  std::string_view type;
  PoolMaker make;
};
constexpr PooledKind POOLED_KINDS[] = {
    {"RectLogicMonoBehavior", &MakeViewPool<RectLogicMonoBehavior>},
    {"HollowRectLogicMonoBehavior", &MakeViewPool<HollowRectLogicMonoBehavior>},
    {"CircleLogicMonoBehavior", &MakeViewPool<CircleLogicMonoBehavior>},
    {"TorusLogicMonoBehavior", &MakeViewPool<TorusLogicMonoBehavior>},
    {"CircleSectorLogicMonoBehavior", &MakeViewPool<CircleSectorLogicMonoBehavior>},
    {"TorusSectorLogicMonoBehavior", &MakeViewPool<TorusSectorLogicMonoBehavior>},
    {"ArvFxBehaviour", &MakeViewPool<ArvFxBehaviour>},
    {"AnimationMachineDecal", &MakeViewPool<AnimationMachineDecal>},
    {"ArvDispatchBehaviour", &MakeViewPool<ArvDispatchBehaviour>},
    {"UnitBehaviour", &MakeViewPool<UnitBehaviour>},
    {"WeaponBehaviour", &MakeViewPool<WeaponBehaviour>},
};

}  // namespace

bool ViewAssets::Load(const std::string& contentDir) {
  const std::filesystem::path file = std::filesystem::path(contentDir) / std::string(VIEW_TEMPLATES_PATH);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Shared::Log::e("{0}: cannot be read", file.string());
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Load(bytes.data(), bytes.size(), file.string());
}

bool ViewAssets::Load(const uint8_t* data, size_t size, const std::string& file) {
  std::string error;
  if (mLibrary.Read(data, size, error)) return true;
  Shared::Log::e("{0}: {1}", file, error);
  return false;
}

std::unique_ptr<CameraRigAsset> ViewAssets::LoadRig(std::string_view path) const {
  const SceneTemplate* t = mLibrary.Find(path);
  if (t == nullptr) return nullptr;
  const Platform::Scene::TemplateComponent* rig = t->RootComponent("CameraRig");
  if (rig == nullptr) return nullptr;
  auto asset = std::make_unique<CameraRigAsset>();
  SmartCameraSettings& s = asset->smartCameraSettings;
  s.yOffset = ViewNumber(*rig, "yOffset", s.yOffset);
  s.xOffset = ViewNumber(*rig, "xOffset", s.xOffset);
  s.rectWidth = ViewNumber(*rig, "rectWidth", s.rectWidth);
  s.rectHeight = ViewNumber(*rig, "rectHeight", s.rectHeight);
  s.transitionTime = ViewNumber(*rig, "transitionTime", s.transitionTime);
  s.cameraLerpCoeff = ViewNumber(*rig, "cameraLerpCoeff", s.cameraLerpCoeff);
  s.UnitCullingWidth = ViewNumber(*rig, "UnitCullingWidth", s.UnitCullingWidth);
  asset->screenWidth = ViewNumber(*rig, "screenWidth", asset->screenWidth);
  asset->screenHeight = ViewNumber(*rig, "screenHeight", asset->screenHeight);
  asset->zoomMin = ViewNumber(*rig, "zoomMin", asset->zoomMin);
  asset->zoomMax = ViewNumber(*rig, "zoomMax", asset->zoomMax);
  asset->zoomStep = ViewNumber(*rig, "zoomStep", asset->zoomStep);
  for (const Platform::Scene::TemplateComponent& c : t->root.components) {
    if (c.type != "ShakePreset") continue;
    SmartCameraShakeSettings::ShakePreset preset;
    preset.priority = static_cast<int32_t>(ViewNumber(c, "priority", 0.0f));
    preset.multiplier = ViewNumber(c, "multiplier", preset.multiplier);
    preset.lenght = ViewNumber(c, "lenght", preset.lenght);
    asset->shakeSettings.shakePattern.push_back(preset);
  }
  return asset;
}

std::shared_ptr<Client::UI::IMacroTemplate> ViewAssets::LoadPoolTemplate(const std::string& path) const {
  const SceneTemplate* t = mLibrary.Find(path);
  if (t == nullptr) return nullptr;
  for (const Platform::Scene::TemplateComponent& c : t->root.components) {
    for (const PooledKind& k : POOLED_KINDS) {
      if (k.type == c.type) return k.make(*t, *mRenderers);
    }
  }
  return nullptr;
}

std::unique_ptr<WeaponBehaviour> ViewAssets::LoadWeapon(const std::string& path) const {
  const SceneTemplate* t = mLibrary.Find(path);
  if (t == nullptr || t->RootComponent("WeaponBehaviour") == nullptr) return nullptr;
  auto weapon = std::make_unique<WeaponBehaviour>();
  weapon->AdoptSceneObject(t->Instantiate(*mRenderers), mRenderers);
  weapon->Setup(*t, *mRenderers);
  return weapon;
}

namespace {
// Templates come from the loaded library, so a queued load is done at once.
class ViewTemplateLoad final : public Client::UI::IMacroLoad {
 public:
  explicit ViewTemplateLoad(std::shared_ptr<Client::UI::IMacroTemplate> loaded) : mLoaded(std::move(loaded)) {}
  bool isDone() override { return true; }
  std::shared_ptr<Client::UI::IMacroTemplate> Result() override { return mLoaded; }

 private:
  std::shared_ptr<Client::UI::IMacroTemplate> mLoaded;
};
}  // namespace

void ViewAssets::Install(Client::UI::MacroPool& pool) const {
  pool.loader.load = [this](const std::string& path) { return LoadPoolTemplate(path); };
  pool.loader.loadAsync = [this](const std::string& path) -> std::unique_ptr<Client::UI::IMacroLoad> {
    return std::make_unique<ViewTemplateLoad>(LoadPoolTemplate(path));
  };
}

}  // namespace Client::Battle::View
