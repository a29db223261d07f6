/*
 * Turns the compiled template and art files into what the battle view draws with: pools of view
 * objects, weapons, camera settings, ability records and rig bindings. Loading fills the template
 * library first and the art after it, and the other calls look templates up by path in that
 * library. Install hooks the pool's loaders to these lookups; each pooled instance is then cloned
 * from its template, and unit classes also get a rig binding. Bindings are worked out on first use
 * and cached, and loading templates or art again empties that cache.
 */
#include "client/ui/battle/ViewAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "client/ui/battle/ArvDispatchBehaviour.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/LogicInfoViewer.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/battle/ViewComponents.h"
#include "log/Log.h"

namespace Client::Battle::View {

// strtof stops at the first character it cannot use, so "1.5s" reads as 1.5, while "abc" moves
// `end` nowhere and gives the fallback. Text too large for a float, such as "1e50", becomes
// infinite and gives the fallback too.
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
    // The range is checked before the cast, since converting a float that does not fit an int32_t
    // is undefined. 2.9 becomes 2; -3 and 1000000 both become 0.
    state.stateTag = tag > 0.0f && tag < 1.0e6f ? static_cast<int32_t>(tag) : 0;
    const float duration = ViewNumber(c, "duration", 1.0f);
    // A state without a duration lasts one second; a negative one is taken as 0.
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
  // Keeps pointers to all three, so the template, the renderers and the assets must outlive this
  // object and its use by a pool.
  ViewPoolTemplate(const SceneTemplate& t, Platform::Scene::SceneRenderers& renderers, const ViewAssets& assets)
      : mTemplate(&t), mRenderers(&renderers), mAssets(&assets) {}
  // The prototype is a bare `T` with no scene objects; only what Clone makes has them.
  Client::UI::MacroPoolObject* Component() override { return &mPrototype; }
  std::unique_ptr<Client::UI::MacroPoolObject> Clone() override {
    auto made = std::make_unique<T>();
    // The scene objects are copied and adopted before SetRig and Setup run, so both work on an
    // instance that already has its nodes.
    std::unique_ptr<Platform::Scene::SceneNode> instance = mTemplate->Instantiate(*mRenderers);
    // Pooled instances wait unseen until they are placed.
    instance->SetActive(false);
    made->AdoptSceneObject(std::move(instance), mRenderers);
    // Units drawn by a rig of the view art.
    if constexpr (requires(T& m) { m.SetRig(mAssets->RigFor(*mTemplate), mAssets->Art()); }) {
      // Chosen at compile time: only a `T` with a matching SetRig gets this call. RigFor may give
      // null, which means a plain body, and its cache lets all clones of a template share one
      // binding.
      made->SetRig(mAssets->RigFor(*mTemplate), mAssets->Art());
    }
    // Classes that read more of their template than the scene objects.
    if constexpr (requires(T& m) { m.Setup(*mTemplate, *mRenderers); }) made->Setup(*mTemplate, *mRenderers);
    return made;
  }

 private:
  const SceneTemplate* mTemplate;
  Platform::Scene::SceneRenderers* mRenderers;
  const ViewAssets* mAssets;
  T mPrototype;
};

using PoolMaker = std::shared_ptr<Client::UI::IMacroTemplate> (*)(const SceneTemplate&,
                                                                  Platform::Scene::SceneRenderers&, const ViewAssets&);
// Each instantiation has the exact signature of PoolMaker, so the kinds table can hold it as a
// plain function pointer.
template <class T>
std::shared_ptr<Client::UI::IMacroTemplate> MakeViewPool(const SceneTemplate& t, Platform::Scene::SceneRenderers& r,
                                                         const ViewAssets& a) {
  return std::make_shared<ViewPoolTemplate<T>>(t, r, a);
}

// The template's components, its children's too, in tree order.
void TemplateComponents(const Platform::Scene::TemplateNode& n,
                        std::vector<const Platform::Scene::TemplateComponent*>& out) {
  // A node's own components come before those of its children, so RigFor's search for the first
  // skeleton meets the one nearest the front of the tree.
  for (const Platform::Scene::TemplateComponent& k : n.components) out.push_back(&k);
  for (const Platform::Scene::TemplateNode& child : n.children) TemplateComponents(child, out);
}

// Pairs a component type, as the template spells it, with the function that builds a pool template
// of the matching class.
struct PooledKind {
  std::string_view type;
  PoolMaker make;
};
// LoadPoolTemplate can only pool the classes listed here; a new one needs a row, a default
// constructor and MacroPoolObject as a base. No type appears twice, so the order of rows does not
// matter.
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

// Only the templates decide the result: false means they could not be read or parsed. Missing or
// damaged art still returns true, as units can be drawn without it.
bool ViewAssets::Load(const std::string& contentDir) {
  const std::filesystem::path file = std::filesystem::path(contentDir) / std::string(VIEW_TEMPLATES_PATH);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Shared::Log::e("{0}: cannot be read", file.string());
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!Load(bytes.data(), bytes.size(), file.string())) return false;
  const std::filesystem::path art = std::filesystem::path(contentDir) / std::string(VIEW_ART_PATH);
  std::ifstream artIn(art, std::ios::binary);
  if (!artIn) {
    Shared::Log::e("{0}: cannot be read; units are drawn as plain bodies", art.string());
    // The path is noted even though the file did not open, because RigFor names it when it refuses
    // a rig.
    mArtFile = art.string();
    return true;
  }
  const std::vector<uint8_t> artBytes((std::istreambuf_iterator<char>(artIn)), std::istreambuf_iterator<char>());
  LoadArt(artBytes.data(), artBytes.size(), art.string());
  return true;
}

bool ViewAssets::Load(const uint8_t* data, size_t size, const std::string& file) {
  std::string error;
  mTemplatesFile = file;
  // Bindings are cached by template path, so old ones would otherwise answer for the new
  // templates. Pointers that RigFor returned earlier end here.
  mRigs.clear();
  mAbilityViews.clear();
  // The ability records are read out of the library, so they come only after it has been read; on
  // failure they stay empty.
  if (mLibrary.Read(data, size, error)) {
    ReadAbilityViews();
    return true;
  }
  Shared::Log::e("{0}: {1}", file, error);
  return false;
}

// Without the abilities template the map just stays empty, and nothing is logged.
void ViewAssets::ReadAbilityViews() {
  const SceneTemplate* t = mLibrary.Find(ABILITY_VIEWS_TEMPLATE);
  if (t == nullptr) return;
  auto text = [](const Platform::Scene::TemplateComponent& c, std::string_view key) {
    const std::string* v = c.Find(key);
    return v != nullptr ? *v : std::string();
  };
  // Keeps the anchor within 0 and ANCHOR_TYPE_COUNT - 1, because the units module casts it
  // straight to AnchorType. 4.7 becomes 4, and -1 gives the fallback.
  auto anchor = [](const Platform::Scene::TemplateComponent& c, std::string_view key, int32_t fallback) {
    const float v = ViewNumber(c, key, float(fallback));
    return v >= 0.0f && v < float(ANCHOR_TYPE_COUNT) ? int32_t(v) : fallback;
  };
  for (const Platform::Scene::TemplateComponent& c : t->root.components) {
    if (c.type != "AbilityView") continue;
    AbilityView v;
    v.ability = text(c, "ability");
    if (v.ability.empty()) continue;
    v.animation = text(c, "animation");
    // An ability that names no animation plays the set that bears its own name.
    if (v.animation.empty()) v.animation = v.ability;
    v.castFx = text(c, "castFx");
    v.hitFx = text(c, "hitFx");
    v.statusFx = text(c, "statusFx");
    v.castSound = text(c, "castSound");
    v.hitSound = text(c, "hitSound");
    // The fallback is the value the fresh record already holds, so the defaults live in one place,
    // the AbilityView struct: 6 for the cast, 4 for the hit and the status.
    v.castAnchor = anchor(c, "castAnchor", v.castAnchor);
    v.hitAnchor = anchor(c, "hitAnchor", v.hitAnchor);
    v.statusAnchor = anchor(c, "statusAnchor", v.statusAnchor);
    // A delay of 25 becomes 10 seconds and a negative one 0, which OnCast treats as no delay.
    v.castDelay = std::clamp(ViewNumber(c, "castDelay", 0.0f), 0.0f, 10.0f);
    v.turnToTarget = ViewNumber(c, "turnToTarget", 0.0f) != 0.0f;
    v.castFollow = ViewNumber(c, "castFollow", 0.0f) != 0.0f;
    // emplace leaves an existing entry alone, so of two records for one ability the first in the
    // template wins.
    mAbilityViews.emplace(v.ability, std::move(v));
  }
}

// Failure comes at two levels: a file that cannot be read returns false, while single rigs that do
// not resolve are logged and the rest stay usable, with true returned.
bool ViewAssets::LoadArt(const uint8_t* data, size_t size, const std::string& file) {
  std::string error;
  std::vector<std::string> rigErrors;
  mArtFile = file;
  // Must come before the art is read again, since each binding points at skeletons and sprites
  // inside `mArt`.
  mRigs.clear();
  if (!mArt.Read(data, size, error, rigErrors)) {
    Shared::Log::e("{0}: {1}; units are drawn as plain bodies", file, error);
    return false;
  }
  for (const std::string& e : rigErrors) Shared::Log::e("{0}: {1}; its units are drawn as plain bodies", file, e);
  return true;
}

// Checks everything the template names against the art before it builds a binding, so a unit gets
// either a complete rig or none.
const RigBinding* ViewAssets::RigFor(const SceneTemplate& t) const {
  const auto known = mRigs.find(t.path);
  if (known != mRigs.end()) return known->second.get();
  // This puts a null entry in the cache before any check. Every early return below leaves it null,
  // so the next call for this path ends at the lookup above and the error is not logged twice.
  auto& slot = mRigs[t.path];
  std::vector<const Platform::Scene::TemplateComponent*> components;
  TemplateComponents(t.root, components);
  const std::string* rigName = nullptr;
  const std::string* skinName = nullptr;
  for (const Platform::Scene::TemplateComponent* k : components) {
    // Only the first skeleton in tree order counts; the loop stops there even if it names no rig.
    if (k->type != "Skeleton") continue;
    rigName = k->Find("rig");
    skinName = k->Find("skin");
    break;
  }
  const std::string& file = mTemplatesFile;
  // Returns null so that a check can log and leave in one statement; the null cache entry is
  // already in place.
  auto refuse = [&](const std::string& why) -> const RigBinding* {
    Shared::Log::e("{0}: {1}: {2}; drawn as a plain body", file, t.path, why);
    return nullptr;
  };
  // A template without a rig is normal and passes quietly. A skin without a rig is logged, because
  // the skin has nothing to apply to.
  if (rigName == nullptr) {
    if (skinName != nullptr) return refuse("its skeleton names skin '" + *skinName + "' but no rig");
    return nullptr;
  }
  const Platform::Scene::SkeletonData* skeleton = mArt.FindRig(*rigName);
  if (skeleton == nullptr) return refuse("its skeleton names rig '" + *rigName + "', which " + mArtFile + " lacks");
  if (skinName != nullptr && skeleton->FindSkin(*skinName) == nullptr) {
    return refuse("its skeleton names skin '" + *skinName + "', which rig '" + *rigName + "' lacks");
  }
  // Every clip of every animation set is looked up now, so a missing one shows when the rig is
  // bound and not when it is first played.
  for (const Platform::Scene::TemplateComponent* k : components) {
    if (k->type != "SpineAnimationCache") continue;
    const std::string* clips = k->Find("animations");
    if (clips == nullptr) continue;
    // Splits the names at white space: "idle run" gives the clips idle and run, and extra spaces
    // add none.
    std::istringstream words(*clips);
    for (std::string clip; words >> clip;) {
      if (skeleton->FindAnimation(clip) == nullptr) {
        const std::string* set = k->Find("name");
        return refuse("animation set '" + (set != nullptr ? *set : std::string()) + "' names clip '" + clip +
                      "', which rig '" + *rigName + "' lacks");
      }
    }
  }
  auto binding = std::make_unique<RigBinding>();
  binding->skeleton = skeleton;
  if (skinName != nullptr) binding->skin = *skinName;
  // A temporary animation, used only to ask which part each slot shows once the skin is set. It is
  // gone when the function returns; the binding keeps just the sprites.
  Platform::Scene::SkeletonAnimation probe(*skeleton);
  probe.SetSkin(binding->skin);
  for (size_t i = 0; i < skeleton->slots().size(); ++i) {
    // One entry is pushed per slot, in slot order, so `slotSprites` can be indexed by slot number.
    binding->slotSprites.push_back(Platform::Scene::FindPartSprite(mArt, *rigName, probe.SlotPart(i), binding->skin));
  }
  // The binding enters the cache only when complete. The map owns it through a unique_ptr, so the
  // returned pointer stays good while other templates are added, until a load clears the map.
  slot = std::move(binding);
  return slot.get();
}

// Each call builds a new asset that the caller owns.
std::unique_ptr<CameraRigAsset> ViewAssets::LoadRig(std::string_view path) const {
  const SceneTemplate* t = mLibrary.Find(path);
  if (t == nullptr) return nullptr;
  const Platform::Scene::TemplateComponent* rig = t->RootComponent("CameraRig");
  if (rig == nullptr) return nullptr;
  auto asset = std::make_unique<CameraRigAsset>();
  SmartCameraSettings& s = asset->smartCameraSettings;
  // Every read here passes the field's present value as the fallback, so a property the template
  // leaves out keeps the default of its struct.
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
  // A root may carry several shake presets; they are added in the order they stand on it.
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

// Looks only at the root's components, not at its children's. The first one with a row in
// POOLED_KINDS decides the class, so a root with an AnimationState before an ArvFxBehaviour still
// gives an effect pool.
std::shared_ptr<Client::UI::IMacroTemplate> ViewAssets::LoadPoolTemplate(const std::string& path) const {
  const SceneTemplate* t = mLibrary.Find(path);
  if (t == nullptr) return nullptr;
  for (const Platform::Scene::TemplateComponent& c : t->root.components) {
    for (const PooledKind& k : POOLED_KINDS) {
      if (k.type == c.type) return k.make(*t, *mRenderers, *this);
    }
  }
  return nullptr;
}

// Builds a weapon outside the pools, owned by the caller. Unlike a pooled clone it is not set
// inactive, but here too the scene objects are adopted before Setup reads the template.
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
  // Takes the finished result, which is null when the path had no poolable template; Result passes
  // that null on.
  explicit ViewTemplateLoad(std::shared_ptr<Client::UI::IMacroTemplate> loaded) : mLoaded(std::move(loaded)) {}
  bool isDone() override { return true; }
  std::shared_ptr<Client::UI::IMacroTemplate> Result() override { return mLoaded; }

 private:
  std::shared_ptr<Client::UI::IMacroTemplate> mLoaded;
};
}  // namespace

// Both loaders capture `this`, so these assets must stay alive and in place for as long as the
// pool may load through them.
void ViewAssets::Install(Client::UI::MacroPool& pool) const {
  pool.loader.load = [this](const std::string& path) { return LoadPoolTemplate(path); };
  pool.loader.loadAsync = [this](const std::string& path) -> std::unique_ptr<Client::UI::IMacroLoad> {
    // The template is looked up and wrapped before the load object exists, so isDone can answer
    // true from the first call.
    return std::make_unique<ViewTemplateLoad>(LoadPoolTemplate(path));
  };
}

}  // namespace Client::Battle::View
