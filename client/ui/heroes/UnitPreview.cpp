/*
 * Runs an animated figure that can hold a weapon preview and react to taps. SetWeapon looks up a
 * template by the weapon's preview asset, builds an element for it under the figure's anchor and
 * has the figure play the intro and loop the template names. A tap plays one random clip and then
 * queues the loop that was last recorded. The template table, the tap lock and the random source
 * are function statics, so all figures share them.
 */
#include "client/ui/heroes/UnitPreview.h"

#include <map>
#include <random>

#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/UITime.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Client::UI {

namespace {

std::map<std::string, PreviewWeaponTemplate>& WeaponTemplates() {
  static std::map<std::string, PreviewWeaponTemplate> templates;
  return templates;
}

}  // namespace

// ---- PreviewTemplates

void PreviewTemplates::SetWeapon(const std::string& asset, std::string introAnimation, std::string loopAnimation) {
  WeaponTemplates()[asset] = PreviewWeaponTemplate{asset, std::move(introAnimation), std::move(loopAnimation)};
}

void PreviewTemplates::Clear() { WeaponTemplates().clear(); }

std::optional<PreviewWeaponTemplate> PreviewTemplates::GetWeaponPreview(
    const Shared::CommonData::Yal::WeaponItemDescription& weaponItemDescription) {
  const std::string& asset = weaponItemDescription.WeaponPreviewAsset;
  if (asset.empty()) return std::nullopt;
  auto it = WeaponTemplates().find(asset);
  if (it != WeaponTemplates().end()) return it->second;
  return PreviewWeaponTemplate{asset, {}, {}};
}

// ---- PreviewUnitBehaviour

PreviewUnitBehaviour::PreviewUnitBehaviour(UIElement& root) : mRoot(&root) {
  // The figure keeps a plain pointer to root and its destructor calls through it, so root must
  // outlive the figure.
  root.raycastTarget = true;
  root.AddHandler(this);
}

PreviewUnitBehaviour::~PreviewUnitBehaviour() {
  ClearWeapon();
  mRoot->RemoveHandler(this);
}

float& PreviewUnitBehaviour::LockTime() {
  static float lockTime = 0.0f;
  return lockTime;
}

std::function<int32_t(int32_t)>& PreviewUnitBehaviour::RandomRange() {
  static std::function<int32_t(int32_t)> range = [](int32_t count) {
    static std::mt19937 engine{std::random_device{}()};
    // Both bounds are inclusive: a count of 3 gives 0, 1 or 2. The count must be at least 1.
    return std::uniform_int_distribution<int32_t>(0, count - 1)(engine);
  };
  return range;
}

// A one-shot replaces what the layer plays, while a loop is queued behind it, so an intro followed
// by a loop plays in sequence. Graphics lacking the clip are skipped, yet a loop's name is
// recorded even if none of them has it. An empty name changes nothing, the recorded loop included.
void PreviewUnitBehaviour::SetAnimation(const std::string& animationName, bool loop, int32_t layer) {
  if (animationName.empty()) return;
  for (Graphic& g : skeletalGraphics) {
    if (g.animation == nullptr) continue;
    Platform::Scene::AnimationState& state = g.animation->state;
    const Platform::Scene::SkeletonClip* clip = state.data().FindAnimation(animationName);
    if (clip == nullptr) continue;
    if (loop) {
      state.AddAnimation(layer, clip, true, 0.0f);
    } else {
      state.SetAnimation(layer, clip, false);
    }
  }
  if (loop) _lastLoopAnimation = animationName;
}

void PreviewUnitBehaviour::SetEnable(bool enable) {
  for (Graphic& g : skeletalGraphics) {
    if (g.element != nullptr) g.element->enabledGraphic = enable;
  }
}

std::unique_ptr<PreviewWeaponBehaviour> PreviewWeaponBehaviour::Create(UIElement& parent, const PreviewWeaponTemplate& source) {
  auto weapon = std::make_unique<PreviewWeaponBehaviour>();
  UIElement& root = parent.AddChild("weapon");
  root.anchorMin = root.anchorMax = Vec2{0.5f, 0.5f};
  root.anchoredPosition = Vec2{0.0f, 0.0f};
  root.localScale = Vec2{1.0f, 1.0f};
  root.rotation = 0.0f;
  root.raycastTarget = false;
  UIElement& image = root.AddChild("image");
  image.SetStretch();
  image.hasImage = true;
  image.raycastTarget = false;
  image.sprite = source.asset;
  weapon->root = &root;
  weapon->image = &image;
  weapon->introAnimation = source.introAnimation;
  weapon->loopAnimation = source.loopAnimation;
  weapon->bundleHelper.bundle = source.asset;
  return weapon;
}

void PreviewWeaponBehaviour::Destroy() {
  bundleHelper.Unload();
  // The weapon object does not own its element, so dropping the object alone would leave the
  // picture on the figure.
  if (root != nullptr && root->parent() != nullptr) root->parent()->RemoveChild(root);
  root = nullptr;
  image = nullptr;
}

void PreviewUnitBehaviour::ClearWeapon() {
  if (!_previewWeapon) return;
  _previewWeapon->Destroy();
  _previewWeapon.reset();
  _previewWeaponItemId = 0;
}

PreviewWeaponBehaviour* PreviewUnitBehaviour::SetWeapon(
    const Shared::CommonData::Yal::WeaponItemDescription& weaponItemDescription) {
  if (weaponAnchor == nullptr) return nullptr;
  // The same weapon again keeps its preview and does not replay the intro. A different one clears
  // the old preview before the lookup, so a weapon without a preview asset leaves the figure
  // empty-handed.
  if (_previewWeapon && _previewWeaponItemId == weaponItemDescription.Id) return _previewWeapon.get();
  ClearWeapon();
  const std::optional<PreviewWeaponTemplate> source = PreviewTemplates::GetWeaponPreview(weaponItemDescription);
  if (!source) return nullptr;
  _previewWeapon = PreviewWeaponBehaviour::Create(*weaponAnchor, *source);
  _previewWeaponItemId = weaponItemDescription.Id;
  if (!_previewWeapon->introAnimation.empty() && !_previewWeapon->loopAnimation.empty()) {
    SetAnimation(_previewWeapon->introAnimation, false, 0);
    SetAnimation(_previewWeapon->loopAnimation, true, 0);
  }
  return _previewWeapon.get();
}

void PreviewUnitBehaviour::OnPointerClick(PointerEventData& e) {
  if (e.button != 0) return;
  const float now = UITime::realtimeSinceStartup();
  if (now <= LockTime()) return;
  // A tap taken at 10.0 s moves the lock to 10.1: one at 10.05 is dropped, one at 10.2 counts. The
  // lock is taken even when this figure has no click animations.
  LockTime() = now + CLICK_LOCK_TIME;
  if (clickAnimations.empty()) return;
  const int32_t count = static_cast<int32_t>(clickAnimations.size());
  int32_t index = RandomRange() ? RandomRange()(count) : 0;
  // The random source can be replaced from outside, so an index out of range falls back to the
  // first entry.
  if (index < 0 || index >= count) index = 0;
  const Data& entry = clickAnimations[static_cast<size_t>(index)];
  // Copied: SetAnimation records the loop it queues.
  const std::string loop = _lastLoopAnimation;
  SetAnimation(entry.animationName, false, 0);
  SetAnimation(loop, true, 0);
  if (entry.sound != nullptr) {
    if (ArvSound* sound = ArvSound::Instance()) sound->PlayTrack(*entry.sound);
  }
}

}  // namespace Client::UI
