#pragma once

// The view's templates by asset path, from the compiled template file of
// the content: the camera rig for the camera module and the pooled
// components for the window framework's template pools (each template's
// root component names the view class its instances are).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/ui/battle/CameraModule2.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/MacroPool.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneTemplate.h"

namespace Client::Battle::View {

// A number property of a template component: `fallback` when it has none
// or it is no finite number.
float ViewNumber(const Platform::Scene::TemplateComponent& c, std::string_view key, float fallback);
// The node's "AnimationState" components as states of `machine`, in order.
void ReadAnimationStates(const Platform::Scene::TemplateNode& node, Client::UI::AnimationMachine& machine);

class WeaponBehaviour;

class ViewAssets {
 public:
  // Instances' renderers join `renderers`, which must outlive every pooled
  // instance made here.
  explicit ViewAssets(Platform::Scene::SceneRenderers& renderers) : mRenderers(&renderers) {}

  // Reads VIEW_TEMPLATES_PATH under `contentDir`; a missing or damaged file
  // logs one error line ("<file>: <reason>") and leaves no templates.
  bool Load(const std::string& contentDir);
  bool Load(const uint8_t* data, size_t size, const std::string& file);
  const Platform::Scene::SceneTemplateLibrary& Library() const { return mLibrary; }

  // The rig template's settings and shakes; null when there is no such
  // template or it carries no CameraRig.
  std::unique_ptr<CameraRigAsset> LoadRig(std::string_view path) const;
  CameraModule2::RigLoader RigLoader() const {
    return [this](std::string_view path) { return LoadRig(path); };
  }
  // A pool template for `path`; null when there is none or its root
  // component is no pooled view class.
  std::shared_ptr<Client::UI::IMacroTemplate> LoadPoolTemplate(const std::string& path) const;
  // A fresh weapon object of the template at `path`; null when there is
  // none or it is no weapon.
  std::unique_ptr<WeaponBehaviour> LoadWeapon(const std::string& path) const;
  // Installs the loaders on `pool`.
  void Install(Client::UI::MacroPool& pool) const;

 private:
  Platform::Scene::SceneTemplateLibrary mLibrary;
  Platform::Scene::SceneRenderers* mRenderers;
};

}  // namespace Client::Battle::View
