#pragma once

// The view's templates by asset path, from the compiled template file of
// the content: the camera rig for the camera module and the pooled
// components for the window framework's template pools (each template's
// root component names the view class its instances are).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/battle/BattleCamera.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/MacroPool.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/ViewArt.h"

namespace Client::Battle::View {

// A number property of a template component: `fallback` when it has none
// or it is no finite number.
float ViewNumber(const Platform::Scene::TemplateComponent& c, std::string_view key, float fallback);
// The node's "AnimationState" components as states of `machine`, in order.
void ReadAnimationStates(const Platform::Scene::TemplateNode& node, Client::UI::AnimationMachine& machine);

class WeaponBehaviour;

// Where the compiled view art lies in the content folder.
inline constexpr std::string_view VIEW_ART_PATH = "Assets/View/Art.bytes";

// A unit template's rig as the view art has it: the skeleton, the skin it
// shows and each slot's sprite under that skin (shared by every instance
// of the template).
struct RigBinding {
  const Platform::Scene::SkeletonData* skeleton = nullptr;
  std::string skin;
  std::vector<const Platform::Scene::ArtSprite*> slotSprites;
};

// How the view shows one ability (the "AbilityView" records of
// ABILITY_VIEWS_TEMPLATE): the animation set its caster plays, the effects
// of its cast, its hit and its status, and its sounds.
struct AbilityView {
  std::string ability;
  std::string animation;
  std::string castFx, hitFx, statusFx;
  std::string castSound, hitSound;
  int32_t castAnchor = 6;
  int32_t hitAnchor = 4;
  int32_t statusAnchor = 4;
  float castDelay = 0.0f;
  // The cast effect turned the way the caster faces (a swing, a spray),
  // and kept on its anchor as the caster moves (a glow).
  bool turnToTarget = false;
  bool castFollow = false;
};

class ViewAssets {
 public:
  // Instances' renderers join `renderers`, which must outlive every pooled
  // instance made here.
  explicit ViewAssets(Platform::Scene::SceneRenderers& renderers) : mRenderers(&renderers) {}

  // Reads VIEW_TEMPLATES_PATH under `contentDir`; a missing or damaged file
  // logs one error line ("<file>: <reason>") and leaves no templates. The
  // view art (VIEW_ART_PATH) loads beside them: without it, or with a
  // damaged one (one line), units are drawn as plain bodies.
  bool Load(const std::string& contentDir);
  bool Load(const uint8_t* data, size_t size, const std::string& file);
  // The view art from its bytes; a rig of it that does not resolve is told
  // in one line each ("<file>: rig 'X': ...") and left out.
  bool LoadArt(const uint8_t* data, size_t size, const std::string& file);
  const Platform::Scene::SceneTemplateLibrary& Library() const { return mLibrary; }
  const Platform::Scene::ViewArt& Art() const { return mArt; }

  // The rig a unit template's skeleton names, with its skin and parts;
  // null (the unit drawn as a plain body) when it names none, or names a
  // rig or skin the art lacks, or an animation set of it names a clip the
  // rig lacks: then one line says so, once per template.
  const RigBinding* RigFor(const Platform::Scene::SceneTemplate& t) const;
  // The abilities' view records by ability name (none without their
  // template).
  const std::map<std::string, AbilityView, std::less<>>& AbilityViews() const { return mAbilityViews; }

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
  Platform::Scene::ViewArt mArt;
  std::string mTemplatesFile;
  std::string mArtFile;
  // By template path: the binding, or null once refused.
  mutable std::map<std::string, std::unique_ptr<RigBinding>, std::less<>> mRigs;
  std::map<std::string, AbilityView, std::less<>> mAbilityViews;
  void ReadAbilityViews();
};

}  // namespace Client::Battle::View
