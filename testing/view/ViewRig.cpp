#include "testing/view/ViewRig.h"

#include "client/app/director/Director.h"
#include "testing/TreePaths.h"

namespace Testing::View {

ViewRig::ViewRig(bool loadContent) : mPrevious(Platform::Loop::SetLoop(&loop)) {
  Client::Core::Director::DestroyInstance();
  Client::Core::Director::Instance();
  if (loadContent) mLoaded = assets.Load(CLIENT_CONTENT_DIR);
  assets.Install(pool);
}

ViewRig::~ViewRig() {
  // The scene's objects and the pools go first (members), the director and
  // the loop's installation last.
  pool.Clear();
  Client::Core::Director::DestroyInstance();
  Platform::Loop::SetLoop(mPrevious);
}

const std::vector<Platform::Scene::DrawItem>& ViewRig::Frame(double seconds) {
  loop.Frame(seconds);
  return DrawList();
}

const std::vector<Platform::Scene::DrawItem>& ViewRig::DrawList() {
  renderers.CollectDrawList(mItems);
  return mItems;
}

}  // namespace Testing::View
