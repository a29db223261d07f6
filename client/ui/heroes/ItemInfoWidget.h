/*
 * Declares a card that is built once and then refilled: one of the Init calls writes an item into
 * the labels and rows, and Clear empties them before reuse or release. The nested row and slot
 * types each carry their elements along with the ids they currently show, and each can be cleared
 * by itself. Separate static look-ups turn an item id into a const pointer to the player's item.
 */
#pragma once

// The item card every equipment, rune and skin screen shows one item with:
// icon with level, name, class, rarity, the main parameter, the other
// parameter rows in a fixed order, the two rune rows and rune slots, the
// marker of the item's user and the weapon screenshot. And the look-ups of
// the player's hero, rune or equipment item by id.

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Shared::CommonData::Yal {
class RpgParamDescription;
class RunePerkDescription;
class HeroSkinItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Client::UI {

// Calling code tests the results for null and treats null as an item that is no longer there.
// Holding an id and looking it up again on each use avoids keeping a pointer across inventory
// changes.
struct ItemIdExtensions {
  static const ArvMeta::Inventory::HeroItem* TryGetHeroItem(ArvMeta::Inventory::ItemID heroItemId);
  static const ArvMeta::Inventory::RuneClientItem* TryGetRuneItem(ArvMeta::Inventory::ItemID runeItemId);
  static const ArvMeta::Inventory::BaseEquipmentItemClient* TryGetEquipmentItem(ArvMeta::Inventory::ItemID equipmentItemId);
};

class ItemInfoWidget final : public ArvWindowNestedWidget {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  static constexpr const char* SKIN_ICON = "Assets/_CONTENT/Graphic/UI/CommonUI/qui_skins_mask_icon.png";

  // One parameter row, used for both the item's own parameters and the rune rows. The elements are
  // set when the card is built; the id and description change with the item shown.
  struct RpgParameterLabels {
    UIElement* textLabel = nullptr;
    UIElement* iconImage = nullptr;
    UIElement* valueLabel = nullptr;
    int16_t rpgParameterId = 0;
    const Shared::CommonData::Yal::RpgParamDescription* rpgParameterDescription = nullptr;
    void SetRpgParameter(const Shared::CommonData::Yal::RpgParamDescription* description, float value,
                         const std::string& iconSpritePath);
    void SetFakeRpgParameter(const Shared::CommonData::Yal::EquipmentItemDescription::FakeRpgParameter* parameter,
                             float value);
    void Clear();
  };
  // Holds both what the slot accepts, as a perk description id, and what sits in it, as a rune
  // item id. Invalid in the second means no rune.
  struct RuneSlot {
    UIElement* button = nullptr;
    UIElement* iconImage = nullptr;
    UIElement* addIndicator = nullptr;
    UIElement* improveIndicator = nullptr;
    int16_t runePerkDescriptionId = 0;
    ArvMeta::Inventory::ItemID runeItemId = ArvMeta::Inventory::ItemID::Invalid;
    void Clear();
  };

  // Builds the card under `parent` with `rows` parameter rows.
  ItemInfoWidget(UIElement& parent, int32_t rows = 6);

  // OnWindowRetain dereferences this pointer without a test, so it has to be set before the window
  // is first retained.
  ItemWithLevelWidget* itemWithLevelWidget = nullptr;
  UIElement* itemNameLabel = nullptr;
  UIElement* classImage = nullptr;
  UIElement* classLabel = nullptr;
  UIElement* mainPrgParameterTextLabel = nullptr;
  UIElement* mainPrgParameterIconImage = nullptr;
  UIElement* mainPrgParameterValueLabel = nullptr;
  UIElement* markerGroup = nullptr;
  UIElement* equippedLabel = nullptr;
  UIElement* equippedByHeroImage = nullptr;
  UIElement* rarityBackQuad = nullptr;
  UIElement* rarityLabel = nullptr;
  // Its length follows the rows argument of the constructor, so code filling it should go by
  // size() and not assume the default of six.
  std::vector<RpgParameterLabels> rpgParametersLabels;
  std::vector<RpgParameterLabels> runesRpgParametersLabels;
  std::vector<RuneSlot> runesSlots;
  UIElement* screenshotGroup = nullptr;
  UIElement* weaponPreviewImage = nullptr;
  UIElement* requirementTitleLabel = nullptr;
  UIElement* requirementTextLabel = nullptr;
  ArvMeta::Inventory::ItemID _itemId = ArvMeta::Inventory::ItemID::Invalid;

  // The equipment is required, being a reference, while heroItem may be null: the rune improver
  // passes the wearer it finds, and an unworn piece has none.
  void Init(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem, const ArvMeta::Inventory::HeroItem* heroItem);
  void InitWithWeapon(const ArvMeta::Inventory::BaseEquipmentItemClient& weaponItem,
                      const ArvMeta::Inventory::HeroItem* heroItem);
  void InitWithEquipmentItem(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem);
  void Init(const View& itemWithCount, const ArvMeta::Inventory::HeroItem* heroItem);
  void InitWithWeaponDescription(const View& itemWithCount, const ArvMeta::Inventory::HeroItem* heroItem);
  void InitWithEquipmentItemDescription(const View& itemWithCount);
  void InitWithRuneItemDescription(const View& itemWithCount);
  void InitWithSkin(const Shared::CommonData::Yal::HeroSkinItemDescription& heroSkinItemDescription);
  void SetRequirement(int32_t level, bool available);
  void Clear();
  void OnWindowRetain() override { itemWithLevelWidget->OnWindowRetain(); }
  void OnWindowRelease() override;

 private:
  void InitOnlyPartOfEquipmentItem(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
                                   const ArvMeta::Inventory::HeroItem* selectedHeroItem);
  void InitOnlyPartOfEquipmentItemDescription(const View& view,
                                              const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
                                              const ArvMeta::Inventory::HeroItem* heroItem);
  void InitMainRpgParameter(const Shared::CommonData::Yal::RpgParamDescription* description, float value);
  void ShowMarker(const std::string& icon, const std::string& key);
  void ClearRowsFrom(size_t row);
  // The owning pointer for a level widget; the public itemWithLevelWidget is a raw pointer and
  // frees nothing.
  std::unique_ptr<ItemWithLevelWidget> mLevelWidget;
};

}  // namespace Client::UI
