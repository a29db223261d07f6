#pragma once

// A small popup about upgrading heroes (window 76): a header, a text, an
// ok button and two ability pictures with their power caption.

#include <cstdint>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/Popups.h"

namespace Client::UI {

struct AbilityWidget {
  UIElement* bigIcon = nullptr;
  UIElement* smallIcon = nullptr;
  UIElement* powerLabel = nullptr;
};

class HeroUpgradePopup final : public BasePopupWindow {
 public:
  HeroUpgradePopup();
  UIElement* headerLabel = nullptr;
  UIElement* descriptionLabel = nullptr;
  UIElement* buttonLabel = nullptr;
  std::vector<ArvButton*> closeButtons;
  AbilityWidget abilities[2];
  // The popup carries no hero state: it only informs.
  void Init(const ArvMeta::Inventory::HeroItem& heroItem, int32_t currentGrade);
  void OnShow() override;
  void OnHide() override;
};

}  // namespace Client::UI
