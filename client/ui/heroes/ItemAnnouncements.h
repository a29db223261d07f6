/*
 * Declares three independent windows that share a pattern: the constructor sets the public element
 * pointers, Init supplies the content and OnRelease clears up for reuse. NewWeaponWindow alone
 * carries work from one item to the next, through its id queue and the flag that tells Init
 * whether to show or to wait. Its inventory subscription runs from OnShow to OnHide, with the
 * destructor as a fallback.
 */
#pragma once

// What just arrived: a generic new-item card (109) with an icon and four
// text lines, a new weapon (37) with its class, main parameter, screenshot
// and the heroes who can use it, several weapons shown one after the
// other, and a new ship (57). Queued weapons are kept by id and skipped
// when the inventory no longer has them.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/heroes/UnitPreview.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/rewards/RewardElement.h"
#include "core/Event.h"

namespace Shared::CommonData::Yal {
// Forward declarations are enough, as this header uses both types through pointers and references.
class ShipItemDescription;
class WeaponItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Client::UI {

class NewItemWindow final : public ArvBaseWindow {
 public:
  NewItemWindow();
  UIElement* iconImage = nullptr;
  UIElement* smallText1Label = nullptr;
  UIElement* bigText1Label = nullptr;
  UIElement* smallText2Label = nullptr;
  UIElement* bigText2Label = nullptr;
  ArvButton* continueButton = nullptr;
  void Init(const std::string& iconPath, const std::string& text1, const std::string& text2, const std::string& text3,
            const std::string& text4, const std::string& buttonText, std::function<void()> onClose);
  void OnContinueClick();
  void Awake() override;
  void OnRelease() override;

 private:
  // Moved out by OnRelease, so it runs at most once for each Init.
  std::function<void()> _onClose;
};

class NewShipWindow final : public ArvBaseWindow {
 public:
  NewShipWindow();
  UIElement* titleLabel = nullptr;
  UIElement* shipNameLabel = nullptr;
  UIElement* shipImage = nullptr;
  ArvButton* continueButton = nullptr;
  void Init(const Shared::CommonData::Yal::ShipItemDescription& shipItemDescription);
  void OnContinue();
  void Awake() override;
  void OnRetain() override;
  void OnRelease() override;
};

class NewWeaponWindow final : public ArvBaseWindow {
 public:
  // The constructor builds exactly this many slots, which caps how many heroes can be listed.
  static constexpr int32_t HERO_ELEMENTS = 5;
  struct HeroElement {
    UIElement* iconImage = nullptr;
    UIElement* indicator = nullptr;
    ArvButton* button = nullptr;
  };
  NewWeaponWindow();
  ~NewWeaponWindow() override;

  UIElement* titleLabel = nullptr;
  std::unique_ptr<ItemWithLevelWidget> itemWidget;
  UIElement* weaponNameLabel = nullptr;
  ArvButton* classInfoButton = nullptr;
  UIElement* classIconMesh = nullptr;
  UIElement* classLabel = nullptr;
  ArvButton* parameterInfoButton = nullptr;
  UIElement* parameterValueLabel = nullptr;
  UIElement* parameterIconMesh = nullptr;
  UIElement* parameterTextLabel = nullptr;
  UIElement* screenshotImage = nullptr;
  // Where the weapon's preview model stands.
  UIElement* previewRoot = nullptr;
  UIElement* heroesLabel = nullptr;
  std::vector<HeroElement> heroesElements;
  ArvButton* continueButton = nullptr;
  Color enabledHeroIconColor{255, 255, 255, 255};
  // 76 of 255 is about 30 percent brightness; alpha stays full, so the icon darkens without
  // turning transparent.
  Color disabledHeroIconColor{76, 76, 76, 255};

  void Init(const ArvMeta::Inventory::WeaponItem& weaponItem);
  // Replaces the weapon on show at once, bypassing the queue; new arrivals go through Init.
  void SetWeaponItem(const ArvMeta::Inventory::WeaponItem& weaponItem);
  void OnContinue();
  void OnClassInfoClick();
  void OnRpgParameterInfoClick();
  void OnHeroClick(int32_t heroIndex);
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems);
  void SetWeaponItemDescription(const ArvMeta::Inventory::WeaponItem& weaponItem);
  void ClearPreview();
  void RefreshHeroes();

  ArvMeta::Inventory::ItemID ShownWeapon() const { return mWeaponItemId; }
  // Counts waiting ids without the weapon on show, and may include weapons that have since left
  // the inventory.
  size_t Queued() const { return _itemsQueue.size(); }
  // Borrowed: null when the weapon has no preview, and no longer valid after ClearPreview.
  PreviewWeaponBehaviour* Preview() const { return mPreview.get(); }
  const std::vector<int16_t>& HeroDescriptionIds() const { return _heroesItemDescriptionId; }

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  ArvMeta::Inventory::ItemID mWeaponItemId = ArvMeta::Inventory::ItemID::Invalid;
  // Stays set when the weapon leaves the inventory and its id is cleared, so the tooltips keep
  // working until OnRelease.
  const Shared::CommonData::Yal::WeaponItemDescription* _weaponItemDescription = nullptr;
  std::unique_ptr<PreviewWeaponBehaviour> mPreview;
  // Raw ids: the queue outlives the inventory's objects.
  std::deque<ArvMeta::Inventory::ItemID> _itemsQueue;
  // Parallel to the visible front part of heroesElements; rebuilt by RefreshHeroes.
  std::vector<int16_t> _heroesItemDescriptionId;
  bool _isShowing = false;
  // Meaningful only while mSubscribed is true; the initial 0 is not a marker for "none".
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

}  // namespace Client::UI
