/*
 * Runs one input through three readers in turn: window catalogue, window layouts and mesh asset. A
 * refusal inside a reader is fine, but the first broken rule among the things that loaded ends the
 * run with false. The layouts live in a static registry shared between calls, so it is cleared
 * around their part.
 */
#include "fuzz/bodies/UiCatalogueFuzz.h"

#include <set>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"

namespace Client::UI::Fuzz {

namespace {
// Adds nothing to its base, so a layout of any name can be built into a whole window.
class LaidOutWindow final : public ArvBaseWindow {
 public:
  explicit LaidOutWindow(const std::string& name) : ArvBaseWindow(name) {}
};

// Walks depth first, parents before children; elements without a machine add nothing, so the list
// holds no null.
void CollectMachines(ArvBaseWindow& window, UIElement& e, std::vector<AnimationMachine*>& out) {
  if (AnimationMachine* m = window.MachineOf(e)) out.push_back(m);
  for (const auto& c : e.children()) CollectMachines(window, *c, out);
}
}  // namespace

bool LoadCatalogue(const uint8_t* data, size_t size) {
  // The static initializer runs the registration once per process, however many inputs follow.
  static const bool registered = [] {
    WindowTemplates::RegisterFramework();
    return true;
  }();
  (void)registered;
  ArvWindowSettings settings;
  const int32_t refused = WindowCatalogue::Load(data, size, "fuzz.xml", settings);
  if (refused < 0) return false;
  std::set<int32_t> ids;
  for (const auto& e : settings.data) {
    // The insert fails on an id seen before, which is how a duplicate entry is caught.
    if (WindowList::NameOf(e.id).empty() || !ids.insert(e.id).second || !e.windowTemplate) return false;
  }
  if (!settings.Initialize()) return false;
  // The same bytes as window layouts: every layout that loads builds, as
  // elements and as a whole window whose machines then play every state.
  WindowLayouts::Clear();
  // The early returns below skip the final Clear, so the one before this load also drops what an
  // earlier failed call left.
  if (WindowLayouts::Load(data, size, "fuzz.xml") < 0) return false;
  for (const std::string& name : WindowLayouts::Names()) {
    UIElement root(name);
    if (!WindowLayouts::Build(name, root)) return false;
    LaidOutWindow window(name);
    if (!WindowLayouts::Build(name, window)) return false;
    std::vector<AnimationMachine*> machines;
    CollectMachines(window, window.root(), machines);
    for (AnimationMachine* m : machines) {
      for (size_t s = 0; s < m->states.size(); ++s) {
        const AnimationMachine::State& state = m->states[s];
        for (const AnimationMachine::Binding& b : state.bindings) {
          // A binding to another machine must be resolved before the state plays.
          if (b.type == AnimationMachine::Binding::Type::AnimationMachine && b.animationMachine == nullptr) return false;
        }
        m->PlayByIndex(static_cast<int32_t>(s));
        // Four steps of 0.25 advance each state by 1.0 in total before it is stopped.
        for (int32_t frame = 0; frame < 4; ++frame) m->Advance(0.25f, 0.25f);
        m->Stop();
      }
    }
  }
  for (const std::string& name : {std::string("UI/dot"), std::string("fuzz")}) {
    if (const auto* sprite = WindowLayouts::Sprite(name)) {
      if (sprite->rgba.size() != static_cast<size_t>(sprite->width) * static_cast<size_t>(sprite->height) * 4) return false;
    }
  }
  WindowLayouts::Clear();
  // And as a mesh asset: every triangle names vertices it has.
  const std::vector<uint8_t> bytes(data, data + size);
  auto mesh = UIMeshAsset::FromAsset("fuzz", bytes);
  // Eight bytes make one vertex and a remainder is dropped: 20 bytes must give 2 vertices.
  if (mesh->vertices.size() != size / 8 || mesh->indices.size() % 3 != 0) return false;
  for (uint32_t i : mesh->indices) {
    if (i >= mesh->vertices.size()) return false;
  }
  return true;
}

}  // namespace Client::UI::Fuzz
