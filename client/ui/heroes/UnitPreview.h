#pragma once

// The animated hero figure of the hero screens: it plays animations on all
// of its skeletal graphics alike, holds the preview of the hero's weapon at
// an anchor point (the weapon names the intro and loop the figure plays
// while it holds it) and answers a tap with a random short animation and
// its sound, at most once per 0.1 s of real time across every figure.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/UIElement.h"
#include "platform/scene/SkeletalAnimation.h"

namespace Shared::CommonData::Yal {
class WeaponItemDescription;
}

namespace Client::UI {

class ArvSoundBasePreset;

struct PreviewWeaponTemplate;

// The component on a weapon's preview: the animations a figure plays while
// it holds the weapon.
class PreviewWeaponBehaviour {
 public:
  // The preview's own element (made under the figure's anchor) and image.
  UIElement* root = nullptr;
  UIElement* image = nullptr;
  std::string introAnimation;
  std::string loopAnimation;
  BundleHelper bundleHelper;

  // A copy of the template under `parent`, at its origin.
  static std::unique_ptr<PreviewWeaponBehaviour> Create(UIElement& parent, const PreviewWeaponTemplate& source);
  // Unloads the bundle and takes the copy out of its parent.
  void Destroy();
};

// What the preview of a weapon is made from.
struct PreviewWeaponTemplate {
  std::string asset;
  std::string introAnimation;
  std::string loopAnimation;
};

// The weapons' preview templates by preview asset; a weapon whose asset is
// not listed shows its picture and names no animations.
class PreviewTemplates {
 public:
  static void SetWeapon(const std::string& asset, std::string introAnimation, std::string loopAnimation);
  static void Clear();
  // None for a weapon without a preview asset.
  static std::optional<PreviewWeaponTemplate> GetWeaponPreview(
      const Shared::CommonData::Yal::WeaponItemDescription& weaponItemDescription);
};

class PreviewUnitBehaviour final : public IPointerHandler {
 public:
  static constexpr float CLICK_LOCK_TIME = 0.1f;
  struct Data {
    std::string animationName;
    ArvSoundBasePreset* sound = nullptr;
  };
  // One skeletal graphic of the figure: its element and its animation.
  struct Graphic {
    UIElement* element = nullptr;
    Platform::Scene::SkeletonAnimation* animation = nullptr;
  };

  // Takes the taps of `root`, the figure's element.
  explicit PreviewUnitBehaviour(UIElement& root);
  ~PreviewUnitBehaviour() override;
  PreviewUnitBehaviour(const PreviewUnitBehaviour&) = delete;
  PreviewUnitBehaviour& operator=(const PreviewUnitBehaviour&) = delete;

  std::vector<Graphic> skeletalGraphics;
  // Without it the figure takes no weapon.
  UIElement* weaponAnchor = nullptr;
  BundleHelper bundleHelper;
  std::vector<Data> clickAnimations;

  PreviewWeaponBehaviour* PreviewWeapon() const { return _previewWeapon.get(); }
  int16_t PreviewWeaponItemId() const { return _previewWeaponItemId; }
  const std::string& LastLoopAnimation() const { return _lastLoopAnimation; }
  void SetAnimation(const std::string& animationName, bool loop, int32_t layer);
  void SetEnable(bool enable);
  PreviewWeaponBehaviour* SetWeapon(const Shared::CommonData::Yal::WeaponItemDescription& weaponItemDescription);
  void OnPointerClick(PointerEventData& e) override;
  // Drops the weapon's preview, unloading its bundle.
  void ClearWeapon();

  // Real time before which taps on any figure are ignored.
  static float& LockTime();
  // A uniform integer in [0, count); the platform's source by default.
  static std::function<int32_t(int32_t)>& RandomRange();

 private:
  UIElement* mRoot;
  std::unique_ptr<PreviewWeaponBehaviour> _previewWeapon;
  int16_t _previewWeaponItemId = 0;
  std::string _lastLoopAnimation;
};

}  // namespace Client::UI
