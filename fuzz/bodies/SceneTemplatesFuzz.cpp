/*
 * Feeds the bytes to the template reader and, when they are taken, runs the same library through
 * writing and rereading, instantiating under one root and collecting the draw list. A broken check
 * prints its reason and aborts, so 0 comes back only for a refused input or one with no templates.
 */
#include "fuzz/bodies/SceneTemplatesFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/scene/SceneTemplate.h"

namespace Platform::Scene::Fuzz {

namespace {
void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "the template reader broke its contract: %s\n", what);
    std::abort();
  }
}
}  // namespace

size_t ReadTemplateBytes(const uint8_t* data, size_t size) {
  SceneTemplateLibrary library;
  std::string error;
  if (!library.Read(data, size, error)) {
    Check(!error.empty(), "a refusal without a reason");
    Check(library.Count() == 0, "a refused file left templates behind");
    return 0;
  }
  // Templates are compared below, not bytes, so an input in a form the writer does not use can
  // still pass.
  const std::vector<uint8_t> again = SceneTemplateLibrary::Write(library.Templates());
  SceneTemplateLibrary second;
  Check(second.Read(again.data(), again.size(), error), "its own writing is refused");
  Check(second.Templates() == library.Templates(), "written back it reads as other templates");
  // Declared before the root, so the node tree is destroyed first, while the renderers it was
  // instantiated with still exist.
  SceneRenderers renderers;
  SceneNode root("root");
  for (const SceneTemplate& t : library.Templates()) {
    // Compares addresses: of two templates sharing a path one would fail here, so the reader must
    // not let duplicates through.
    Check(library.Find(t.path) == &t, "a template is not found by its path");
    root.Adopt(t.Instantiate(renderers));
  }
  std::vector<DrawItem> items;
  renderers.CollectDrawList(items);
  // A renderer may yield no item, but none may yield two on balance.
  Check(items.size() <= renderers.Count(), "more draw items than renderers");
  return library.Count();
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  SceneTemplate unit;
  unit.path = "Assets/View/Units/Sample.prefab";
  unit.root.name = "Sample";
  unit.root.position = Vector3(0, 0.5f, 0);
  unit.root.components.push_back({"UnitBehaviour", {{"skin", "1"}}});
  TemplateNode body;
  body.name = "Body";
  body.euler = Vector3(0, 0, 15);
  body.scale = Vector3(2, 2, 1);
  TemplateRenderer sprite;
  sprite.asset = "units/sample.png";
  sprite.sortingOrder = 3;
  sprite.materialColors.push_back({std::string(SceneRenderer::COLOR_ADD), Render::Color::Rgba(10, 0, 0, 0)});
  body.renderers.push_back(sprite);
  TemplateNode hidden;
  hidden.name = "Hidden";
  // An inactive node two levels below the root, so the seed covers both the flag and nesting.
  hidden.active = false;
  body.children.push_back(hidden);
  unit.root.children.push_back(body);

  SceneTemplate shape;
  shape.path = "Assets/_DATA/Prefabs/Logic/CircleLogic.prefab";
  shape.root.name = "CircleLogic";
  shape.root.components.push_back({"CircleLogicMonoBehavior", {}});
  TemplateRenderer disc;
  disc.kind = SceneRenderer::Kind::Shape;
  disc.asset = "circle";
  disc.color = Render::Color::Rgba(255, 255, 0, 64);
  shape.root.renderers.push_back(disc);

  return {SceneTemplateLibrary::Write({unit, shape}), SceneTemplateLibrary::Write({shape}),
          SceneTemplateLibrary::Write({})};
}

}  // namespace Platform::Scene::Fuzz
