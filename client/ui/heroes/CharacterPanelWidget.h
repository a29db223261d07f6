#pragma once

// The named controls of the heroes screen's character panel, for the
// screens and the tutorial that reach them: the auto-equip, level-up and
// start buttons, the tab group and the six equipment slots by type. The
// heroes screen owns the controls; the panel only names them.

#include <cstdint>

namespace Client::UI {

class ArvButton;
class ArvButtonsGroup;
class HeroEquipmentSlot;

struct CharacterPanelWidget {
  // Equips the best pieces the player has for the selected owned hero.
  ArvButton* autoEquipButton = nullptr;
  ArvButton* heroLevelUpButton = nullptr;
  ArvButton* battleButton = nullptr;
  // The panel's tabs in their order: the first holds the equipment slots.
  ArvButtonsGroup* tabsButtonsGroup = nullptr;
  HeroEquipmentSlot* weaponHeroEquipmentSlot = nullptr;
  HeroEquipmentSlot* shoesHeroEquipmentSlot = nullptr;
  HeroEquipmentSlot* hatHeroEquipmentSlot = nullptr;
  HeroEquipmentSlot* bagHeroEquipmentSlot = nullptr;
  HeroEquipmentSlot* shirtHeroEquipmentSlot = nullptr;
  HeroEquipmentSlot* glovesHeroEquipmentSlot = nullptr;

  // The slot of equipment type 1 (weapon), 2 (shoes), 3 (hat), 4 (bag),
  // 5 (shirt) or 6 (gloves); null for any other type.
  HeroEquipmentSlot* SlotOf(int16_t equipmentTypeId) const {
    switch (equipmentTypeId) {
      case 1: return weaponHeroEquipmentSlot;
      case 2: return shoesHeroEquipmentSlot;
      case 3: return hatHeroEquipmentSlot;
      case 4: return bagHeroEquipmentSlot;
      case 5: return shirtHeroEquipmentSlot;
      case 6: return glovesHeroEquipmentSlot;
      default: return nullptr;
    }
  }
  // Where a slot of that type is kept; null for any other type.
  HeroEquipmentSlot** SlotField(int16_t equipmentTypeId) {
    switch (equipmentTypeId) {
      case 1: return &weaponHeroEquipmentSlot;
      case 2: return &shoesHeroEquipmentSlot;
      case 3: return &hatHeroEquipmentSlot;
      case 4: return &bagHeroEquipmentSlot;
      case 5: return &shirtHeroEquipmentSlot;
      case 6: return &glovesHeroEquipmentSlot;
      default: return nullptr;
    }
  }
};

}  // namespace Client::UI
