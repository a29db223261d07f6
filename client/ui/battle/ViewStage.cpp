#include "client/ui/battle/ViewStage.h"

#include "client/app/director/Director.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/ViewerDispatches.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/framework/UITime.h"

namespace Client::Battle::View {

ViewStage::ViewStage(const std::string& contentDir) : mPrevious(Platform::Loop::SetLoop(&loop)) {
  Client::Core::Director::DestroyInstance();
  Client::Core::Director::Instance();
  if (!contentDir.empty()) mLoaded = assets.Load(contentDir);
  assets.Install(pool);
  FxSpawnContext::Set(&pool, &scene);
}

ViewStage::~ViewStage() {
  // The scene's objects and the pools go first (members), the director and
  // the loop's installation last.
  pool.Clear();
  FxSpawnContext::Set(nullptr, nullptr);
  Client::Core::Director::DestroyInstance();
  Platform::Loop::SetLoop(mPrevious);
}

const std::vector<Platform::Scene::DrawItem>& ViewStage::Frame(double seconds) {
  StepLoop(seconds);
  StepUi(seconds);
  return DrawList();
}

void ViewStage::StepLoop(double seconds) { loop.Frame(seconds); }

void ViewStage::StepUi(double seconds) {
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
  return env;
}

}  // namespace Client::Battle::View
