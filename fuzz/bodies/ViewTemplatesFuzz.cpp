/*
 * Loads the input as a template library and plays every template in each role it could have: as a
 * pooled object, as a source of event effects and as a level. ReadViewTemplateBytes sets up one
 * pool and one scene root for the whole library and installs them as the global spawn context,
 * which it puts back at the end. The helpers share that pool, the root and the UI clock, so
 * effects started for one template can still be running while the next is played. A broken rule
 * aborts at once through CheckView.
 */
#include "fuzz/bodies/ViewTemplatesFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/ui/battle/ArvDispatchBehaviour.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/DispatchesModule.h"
#include "client/ui/battle/LevelScene.h"
#include "client/ui/battle/ViewAssets.h"
#include "client/ui/framework/UITime.h"
#include "platform/scene/SceneTemplate.h"

namespace Client::Battle::View::Fuzz {

namespace {

using namespace Platform::Scene;

// Aborts instead of reporting to the caller, as the count returned by ReadViewTemplateBytes has no
// value that would mean failure.
void CheckView(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "the view broke its contract on a template: %s\n", what);
    std::abort();
  }
}

// Advances the shared UI clock in steps of 0.1, so Frames(3) passes 0.3 in three updates. Whatever
// else is registered with that clock moves along.
void Frames(int32_t count) {
  for (int32_t i = 0; i < count; ++i) Client::UI::UITime::Frame(0.1f);
}

// Takes two instances of the template's pool, plays them as their kind is
// played and gives back what is still out.
void RunPooled(Client::UI::MacroPool& pool, int32_t id, SceneNode& anchor) {
  // Both are taken before either is returned, so the pool cannot satisfy the second request by
  // reusing the first.
  Client::UI::MacroPoolObject* taken[2] = {pool.Retain<Client::UI::MacroPoolObject>(id),
                                           pool.Retain<Client::UI::MacroPoolObject>(id)};
  // A null result is accepted, since an input's template may not yield an object; only the same
  // non-null instance twice is an error. The dynamic casts below give null for a null pointer, so
  // such entries pass through untouched.
  CheckView(taken[0] == nullptr || taken[0] != taken[1], "one instance handed out twice");
  for (Client::UI::MacroPoolObject* o : taken) {
    if (auto* fx = dynamic_cast<ArvFxBehaviour*>(o)) {
      fx->Init(&anchor, true, true, true);
    } else if (auto* decal = dynamic_cast<AnimationMachineDecal*>(o)) {
      decal->Init(DecalType::TargetIndicator);
      decal->Show(&anchor);
    }
  }
  Frames(2);
  for (Client::UI::MacroPoolObject* o : taken) {
    if (auto* fx = dynamic_cast<ArvFxBehaviour*>(o)) {
      fx->ManageRelease();
    } else if (auto* decal = dynamic_cast<AnimationMachineDecal*>(o)) {
      decal->Hide(0.0f, nullptr);
    }
  }
  Frames(3);
  for (Client::UI::MacroPoolObject* o : taken) {
    if (o == nullptr) continue;
    auto* fx = dynamic_cast<ArvFxBehaviour*>(o);
    auto* decal = dynamic_cast<AnimationMachineDecal*>(o);
    // An effect or decal may have gone back to the pool by itself during the frames above, and
    // releasing it again would be a double release. Other kinds have no such state to ask for and
    // were not told to end, so they count as still out.
    const bool live = fx != nullptr ? fx->IsLive() : decal != nullptr ? decal->IsLive() : true;
    if (live) pool.Release(o);
  }
}

void RunEventEntries(const TemplateNode& node, SceneNode& root) {
  std::vector<EventFxManager::Entry> entries = EventFxManager::ReadEntries(node);
  if (entries.empty()) return;
  SceneNode& unit = root.AddChild("Unit");
  SceneNode& cast = unit.AddChild("Cast");
  AnchorsManager anchors(unit);
  // Fills every second anchor type only, so entries meet both an anchor that exists and one that
  // is missing.
  for (size_t i = 0; i < ANCHOR_TYPE_COUNT; i += 2) anchors.AddAnchor(static_cast<AnchorType>(i), cast);
  {
    // The entries are moved into the manager, so they are read back through Data() from here on.
    // The scope ends the manager while its unit and anchors are still there.
    EventFxManager manager(unit, &anchors, std::move(entries));
    manager.Awake();
    manager.OnLoad(false);
    for (const EventFxManager::Entry& e : manager.Data()) {
      manager.Spawn(e.id, 1.0f);
      // The second spawn of the same id meets an effect that is already running.
      manager.Spawn(e.id, 1.0f);
    }
    Frames(1);
    for (const EventFxManager::Entry& e : manager.Data()) manager.Spawn(e.id, 0.0f);
    // Asks for id 1 whether or not the template has such an entry, which also covers an unknown
    // id.
    manager.Spawn(1, 1.0f);
    Frames(1);
  }
  // The unit stays: one-shot effects may still follow its anchor while they fade.
}

void RunLevel(const Platform::Scene::SceneTemplateLibrary& library, const SceneTemplate& t, SceneNode& root,
              Platform::Scene::SceneRenderers& renderers) {
  std::unique_ptr<LevelScene> level = LevelScene::Load(library, t.path, root, renderers);
  // The path comes from a template of this very library, so a failed lookup is an error and not a
  // matter of bad input.
  CheckView(level != nullptr, "a template of the library is not found as a level");
  LevelDataStorage& s = level->Storage();
  Client::CameraRecord camera;
  camera.Position = Platform::Engine::Vector3(0, 0, -20);
  s.OnCameraSet(camera);
  SceneNode& hero = root.AddChild("Hero");
  if (InteractiveFoliage* foliage = level->Foliage()) foliage->SetTarget(&hero);
  // Moves the hero and the camera between frames, so that foliage and camera code see changing
  // positions. The indices 0 to 2 are used without regard to how many animations the level has.
  for (int32_t i = 0; i < 3; ++i) {
    s.ManageSceneAnimation(i, true, i + 1);
    hero.localPosition.x += 0.5f;
    camera.Position.x += 10.0f;
    Frames(1);
  }
  s.ManageSceneAnimation(0, false, 0);
  s.CameraInitialPosition();
  // The foliage lets go of the hero before the level is destroyed; the hero node itself stays
  // under the root.
  if (InteractiveFoliage* foliage = level->Foliage()) foliage->SetTarget(nullptr);
  level.reset();
}

}  // namespace

size_t ReadViewTemplateBytes(const uint8_t* data, size_t size) {
  Platform::Scene::SceneRenderers renderers;
  ViewAssets assets(renderers);
  if (!assets.Load(data, size, "fuzz")) {
    // A load that fails must be all or nothing, with no template kept from the part that was read.
    CheckView(assets.Library().Count() == 0, "a refused file left templates behind");
    return 0;
  }
  // The context is global state, so it is copied here and restored below; otherwise it would keep
  // pointing at this function's pool and root after they are gone.
  const FxSpawnContext saved = FxSpawnContext::Current();
  Client::UI::MacroPool pool;
  assets.Install(pool);
  SceneNode root("Scene");
  FxSpawnContext::Set(&pool, &root);
  {
    SceneNode& anchor = root.AddChild("Anchor");
    for (const SceneTemplate& t : assets.Library().Templates()) {
      const int32_t id = pool.GetPoolId(t.path);
      // A negative id means the pool has no entry for this path. The template is still tried as an
      // event source and as a level.
      if (id >= 0) RunPooled(pool, id, anchor);
      RunEventEntries(t.root, root);
      RunLevel(assets.Library(), t, root, renderers);
    }
    DispatchesModule dispatches(nullptr, pool);
    dispatches.DisconnectFromBattle();
  }
  // The root was declared after the pool and is destroyed before it, so the pool is emptied here
  // while the scene still stands.
  pool.Clear();
  FxSpawnContext::Set(saved.pool, saved.root);
  return assets.Library().Count();
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  auto component = [](std::string type, std::vector<std::pair<std::string, std::string>> values) {
    return TemplateComponent{std::move(type), std::move(values)};
  };
  TemplateRenderer sprite;
  sprite.asset = "fx/spark.png";
  TemplateRenderer trail = sprite;
  trail.kind = Platform::Scene::SceneRenderer::Kind::Trail;

  SceneTemplate fx;
  fx.path = "Assets/Fx/Spark.prefab";
  fx.root.name = "Spark";
  fx.root.components = {component("ArvFxBehaviour", {{"despawnDelay", "0.1"}, {"spawnTransition", "0.2"}}),
                        component("AnimationState", {{"tag", "1"}, {"duration", "0.5"}, {"loop", "1"}}),
                        component("AnimationState", {{"tag", "11"}, {"duration", "0.2"}})};
  fx.root.renderers = {sprite, trail};

  SceneTemplate decal;
  decal.path = "Assets/Battle/TargetIndicator.prefab";
  decal.root.name = "TargetIndicator";
  decal.root.components = {component("AnimationMachineDecal", {{"anchorType", "2"}}),
                           component("AnimationState", {{"tag", "10"}, {"duration", "0.1"}}),
                           component("AnimationState", {{"tag", "11"}, {"duration", "0.1"}})};
  decal.root.renderers = {sprite};

  SceneTemplate holder;
  holder.path = std::string(DispatchesModule::bundlePath);
  // Takes the path from the module's own constant, so the seed keeps matching what
  // DispatchesModule looks for if that constant changes.
  holder.root.name = "ArvDispatch";
  holder.root.components = {component("ArvDispatchBehaviour", {})};

  SceneTemplate unit;
  unit.path = "Assets/Units/Sample.prefab";
  unit.root.name = "Sample";
  // Both entries name the path of the spark effect above, so a library needs that template as well
  // for them to find it.
  unit.root.components = {
      component("EventFxEntry", {{"id", "1"}, {"fxPath", fx.path}, {"useAnchors", "1"}, {"anchor", "6"}}),
      component("EventFxEntry", {{"id", "2"}, {"fxPath", fx.path}, {"loop", "1"}, {"followAnchorPosition", "1"}})};

  SceneTemplate level;
  level.path = "Scenes/Sample.scene";
  level.root.name = "Sample";
  level.root.components = {component("LevelDataStorage", {{"cameraBehaviour", "1"}, {"railCameraBackwardDistance", "2"}}),
                           component("SmartCameraSettings", {{"xOffset", "4"}}),
                           component("CameraRailSegment", {{"x", "0"}, {"y", "0"}}),
                           component("CameraRailSegment", {{"x", "10"}, {"y", "1"}, {"vertical", "1"}})};
  TemplateNode animated;
  animated.name = "Ferry";
  animated.components = {component("SceneAnimation", {{"index", "0"}}),
                         component("AnimationMachineCulling", {{"radius", "1"}, {"stateTag", "1"}}),
                         component("AnimationState", {{"tag", "1"}, {"duration", "1"}})};
  TemplateNode reeds;
  reeds.name = "Reeds";
  reeds.components = {component("InteractiveFoliage", {{"collisionDistance", "1"}})};
  TemplateNode reed;
  reed.name = "Reed";
  reed.renderers = {sprite};
  // The node is copied, giving two separate children with the same name.
  reeds.children = {reed, reed};
  TemplateNode beam;
  beam.name = "Beam";
  beam.components = {component("LaserScaler", {{"height", "1"}, {"collisionHeight", "2"}})};
  level.root.children = {animated, reeds, beam};

  using Platform::Scene::SceneTemplateLibrary;
  // One library with everything, one with a level alone, and one with just the unit and the effect
  // its entries refer to.
  return {SceneTemplateLibrary::Write({fx, decal, holder, unit, level}), SceneTemplateLibrary::Write({level}),
          SceneTemplateLibrary::Write({fx, unit})};
}

}  // namespace Client::Battle::View::Fuzz
