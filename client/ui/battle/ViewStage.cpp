#include "client/ui/battle/ViewStage.h"

#include <algorithm>

#include "client/app/director/Director.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/ViewerDispatches.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/battle/UnitsModule.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITime.h"

namespace Client::Battle::View {

ViewStage::ViewStage(const std::string& contentDir, bool ownLoop)
    : mPrevious(ownLoop ? Platform::Loop::SetLoop(&loop) : nullptr), mOwnLoop(ownLoop) {
  if (mOwnLoop) {
    Client::Core::Director::DestroyInstance();
    Client::Core::Director::Instance();
  }
  if (!contentDir.empty()) mLoaded = assets.Load(contentDir);
  assets.Install(pool);
  // The effects the view spawns of itself warm up with the battle's.
  std::vector<std::string> own{std::string(UnitsModule::HIT_SPARK_FX)};
  for (const auto& [ability, view] : assets.AbilityViews()) {
    for (const std::string* path : {&view.castFx, &view.hitFx, &view.statusFx}) {
      if (!path->empty() && std::find(own.begin(), own.end(), *path) == own.end()) own.push_back(*path);
    }
  }
  // And those of the units' deaths and jumps.
  for (const Platform::Scene::SceneTemplate& t : assets.Library().Templates()) {
    for (const Platform::Scene::TemplateComponent& c : t.root.components) {
      if (c.type != "UnitBehaviour") continue;
      for (const auto& [key, value] : c.properties) {
        const bool path = key.size() > 10 && key.compare(key.size() - 10, 10, "PrefabPath") == 0;
        if (path && !value.empty() && std::find(own.begin(), own.end(), value) == own.end()) own.push_back(value);
      }
    }
  }
  templates.AddOwn(std::move(own));
  FxSpawnContext::Set(&pool, &scene);
}

ViewStage::~ViewStage() {
  // The scene's objects and the pools go first (members), the director and
  // the loop's installation last.
  pool.Clear();
  FxSpawnContext::Set(nullptr, nullptr);
  if (!mOwnLoop) return;
  Client::Core::Director::DestroyInstance();
  Platform::Loop::SetLoop(mPrevious);
}

const std::vector<Platform::Scene::DrawItem>& ViewStage::Frame(double seconds) {
  StepLoop(seconds);
  StepUi(seconds);
  return DrawList();
}

void ViewStage::StepLoop(double seconds) {
  if (mOwnLoop) loop.Frame(seconds);
}

void ViewStage::StepUi(double seconds) {
  if (!mOwnLoop) return;
  // The UI's clocks, machines and per-frame routines (effects, decals,
  // dispatches) run late in the frame.
  Client::UI::UITime::Frame(static_cast<float>(seconds));
}

const std::vector<Platform::Scene::DrawItem>& ViewStage::DrawList() {
  renderers.CollectDrawList(mItems);
  return mItems;
}

ViewerEnvironment ViewStage::Environment() {
  ViewerEnvironment env;
  env.scene = &scene;
  env.pool = &pool;
  env.rigs = assets.RigLoader();
  const ViewAssets* a = &assets;
  env.weapons = [a](const std::string& path) { return a->LoadWeapon(path); };
  env.modules.CreateDispatches = ViewerDispatches::Factory(pool);
  env.abilityViews = &assets.AbilityViews();
  // The view's own texts (the info panel's) in the player's language, as
  // the windows around it show theirs.
  env.localize = [](std::string_view key) { return Client::UI::HelperExtension::Localize(key); };
  return env;
}

}  // namespace Client::Battle::View
