#include "testing/view/ViewRig.h"

#include "client/app/director/Director.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/framework/UITime.h"
#include "testing/TreePaths.h"

namespace Testing::View {

ViewRig::ViewRig(bool loadContent) : mPrevious(Platform::Loop::SetLoop(&loop)) {
  Client::Core::Director::DestroyInstance();
  Client::Core::Director::Instance();
  if (loadContent) mLoaded = assets.Load(CLIENT_CONTENT_DIR);
  assets.Install(pool);
  Client::Battle::View::FxSpawnContext::Set(&pool, &scene);
}

ViewRig::~ViewRig() {
  // The scene's objects and the pools go first (members), the director and
  // the loop's installation last.
  pool.Clear();
  Client::Battle::View::FxSpawnContext::Set(nullptr, nullptr);
  Client::Core::Director::DestroyInstance();
  Platform::Loop::SetLoop(mPrevious);
}

const std::vector<Platform::Scene::DrawItem>& ViewRig::Frame(double seconds) {
  loop.Frame(seconds);
  // The UI's clocks, machines and per-frame routines (effects, decals,
  // dispatches) run late in the frame.
  Client::UI::UITime::Frame(static_cast<float>(seconds));
  return DrawList();
}

const std::vector<Platform::Scene::DrawItem>& ViewRig::DrawList() {
  renderers.CollectDrawList(mItems);
  return mItems;
}

}  // namespace Testing::View
