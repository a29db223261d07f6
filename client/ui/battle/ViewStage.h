#pragma once

// The surroundings a battle view lives in, outside a test as in one: an
// engine loop of its own (installed while the stage lives) with a fresh
// director, the scene with its renderer list, the view templates of a
// content folder and a template pool over them (also where effects and
// decals are taken and shown), and the pool's warm-up for the session.
// Frame() steps the loop and the UI's frame and hands back the frame's
// draw list. One at a time (the loop and the effect context are the
// process's). Inside the whole client the stage lives on the process's
// loop and director instead: the client's frame steps both, and the
// stage's own steps do nothing.

#include <string>
#include <vector>

#include "client/ui/battle/ViewAssets.h"
#include "client/ui/battle/ViewTemplateCache.h"
#include "client/ui/battle/ViewerModules.h"
#include "client/ui/framework/MacroPool.h"
#include "platform/loop/EngineLoop.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneNode.h"

namespace Client::Battle::View {

class ViewStage {
 public:
  // The templates come from `contentDir` (none when it is empty).
  // `ownLoop` false: the process's loop and director are used as they are.
  explicit ViewStage(const std::string& contentDir, bool ownLoop = true);
  ~ViewStage();
  ViewStage(const ViewStage&) = delete;
  ViewStage& operator=(const ViewStage&) = delete;

  bool loaded() const { return mLoaded; }
  // One frame of `seconds`, then what it draws.
  const std::vector<Platform::Scene::DrawItem>& Frame(double seconds);
  // The same in two steps, so that the camera can be placed between them:
  // the engine loop (the units move), then the UI's frame (its clocks,
  // machines and per-frame routines: numbers, effects, dispatches).
  void StepLoop(double seconds);
  void StepUi(double seconds);
  const std::vector<Platform::Scene::DrawItem>& DrawList();
  // A viewer's surroundings on this stage: scene, pool, camera rigs,
  // weapons and the dispatches module (no HUD; the caller adds one).
  ViewerEnvironment Environment();

  Platform::Loop::EngineLoop loop;

 private:
  Platform::Loop::EngineLoop* mPrevious;
  bool mOwnLoop;

 public:
  // Declared so that pooled instances go before the list they draw into,
  // and the pools before the templates they clone.
  Platform::Scene::SceneRenderers renderers;
  ViewAssets assets{renderers};
  Client::UI::MacroPool pool;
  Platform::Scene::SceneNode scene{"Scene"};
  // The battle's templates warm up in the pool while it loads.
  ViewTemplateCache templates{pool};

 private:
  std::vector<Platform::Scene::DrawItem> mItems;
  bool mLoaded = false;
};

}  // namespace Client::Battle::View
