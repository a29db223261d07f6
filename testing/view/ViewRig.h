#pragma once

// The surroundings of a headless battle view for tests: an engine loop of
// its own (installed while the rig lives) with a fresh director, the scene
// with its renderer list, the view templates of the compiled sample content
// and a template pool over them (also where effects and decals are taken
// and shown). Frame() steps the loop and the UI's frame and hands back the
// frame's draw list, so that view tests check what each frame shows.

#include <vector>

#include "client/ui/battle/ViewAssets.h"
#include "client/ui/framework/MacroPool.h"
#include "platform/loop/EngineLoop.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneNode.h"

namespace Testing::View {

class ViewRig {
 public:
  // With `loadContent` the templates come from the build's content folder.
  explicit ViewRig(bool loadContent = true);
  ~ViewRig();
  ViewRig(const ViewRig&) = delete;
  ViewRig& operator=(const ViewRig&) = delete;

  bool loaded() const { return mLoaded; }
  // One frame of `seconds`, then what it draws.
  const std::vector<Platform::Scene::DrawItem>& Frame(double seconds);
  const std::vector<Platform::Scene::DrawItem>& DrawList();

  Platform::Loop::EngineLoop loop;

 private:
  Platform::Loop::EngineLoop* mPrevious;

 public:
  // Declared so that pooled instances go before the list they draw into,
  // and the pools before the templates they clone.
  Platform::Scene::SceneRenderers renderers;
  Client::Battle::View::ViewAssets assets{renderers};
  Client::UI::MacroPool pool;
  Platform::Scene::SceneNode scene{"Scene"};

 private:
  std::vector<Platform::Scene::DrawItem> mItems;
  bool mLoaded = false;
};

}  // namespace Testing::View
