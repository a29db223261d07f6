#pragma once

// A pooled view component with a scene object of its own. While it waits in
// its pool the component owns the object; placed in the scene the tree owns
// it (with whatever hangs below it) and the component only points at it, so
// a scene torn down before the pools never frees an object twice.

#include <memory>
#include <string>

#include "client/ui/framework/MacroPool.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneNode.h"

namespace Client::Battle::View {

class ViewObject : public Client::UI::MacroPoolObject {
 public:
  explicit ViewObject(std::string name)
      : mOwned(std::make_unique<Platform::Scene::SceneNode>(std::move(name))), mNode(mOwned.get()) {}
  ViewObject(const ViewObject&) = delete;
  ViewObject& operator=(const ViewObject&) = delete;
  // An object the component keeps takes its renderers with it; one in the
  // scene is the scene's to tear down.
  ~ViewObject() override {
    if (mOwned != nullptr && mRenderers != nullptr) mRenderers->RemoveTree(*mOwned);
  }

  // Replaces the component's own object (while it keeps it) with an
  // instance whose renderers are in `renderers`.
  void AdoptSceneObject(std::unique_ptr<Platform::Scene::SceneNode> instance, Platform::Scene::SceneRenderers* renderers) {
    if (mOwned == nullptr || instance == nullptr) return;
    if (mRenderers != nullptr) mRenderers->RemoveTree(*mOwned);
    mOwned = std::move(instance);
    mNode = mOwned.get();
    mRenderers = renderers;
  }

  Platform::Scene::SceneNode& node() { return *mNode; }
  const Platform::Scene::SceneNode& node() const { return *mNode; }
  bool InScene() const { return mOwned == nullptr; }

  // Hangs the object under `parent` (moving it when it hangs elsewhere).
  void PlaceUnder(Platform::Scene::SceneNode& parent, bool worldPositionStays) {
    if (mOwned != nullptr) {
      parent.Adopt(std::move(mOwned), worldPositionStays);
    } else {
      mNode->SetParent(parent, worldPositionStays);
    }
  }
  // Back into the component's keeping, with its children.
  void TakeOutOfScene() {
    if (mOwned == nullptr) mOwned = mNode->Detach(false);
  }

 private:
  std::unique_ptr<Platform::Scene::SceneNode> mOwned;
  Platform::Scene::SceneNode* mNode;
  Platform::Scene::SceneRenderers* mRenderers = nullptr;
};

}  // namespace Client::Battle::View
