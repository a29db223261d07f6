/*
 * Builds a fixed popup once, in its constructor, and writes its texts again on each show. The
 * constructor keeps pointers to the labels, pictures and buttons it creates. OnShow puts localized
 * texts into those labels after the base class has run, and OnHide stops the picture loads before
 * the base class hides the window.
 */
#include "client/ui/heroes/HeroUpgradePopup.h"

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"

namespace Client::UI {

HeroUpgradePopup::HeroUpgradePopup() : BasePopupWindow("HeroUpgradePopup") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{800.0f, 600.0f}, UIColors::darkBlue);
  headerLabel = &UITemplates::Label(panel, "header", Vec2{0.5f, 0.1f}, Vec2{700.0f, 60.0f}, 40);
  descriptionLabel = &UITemplates::Label(panel, "description", Vec2{0.5f, 0.28f}, Vec2{700.0f, 100.0f}, 26);
  for (int32_t i = 0; i < 2; ++i) {
    UIElement& cell = panel.AddChild("ability" + std::to_string(i));
    // The cells sit at 0.3 and 0.7 across, equally far from the panel's middle, so the pair looks
    // centred.
    cell.SetFixed(Vec2{i == 0 ? 0.3f : 0.7f, 0.58f}, Vec2{220.0f, 200.0f});
    abilities[i].bigIcon = &UITemplates::Image(cell, "big", Vec2{0.5f, 0.4f}, Vec2{140.0f, 140.0f}, UIColors::white);
    abilities[i].smallIcon = &UITemplates::Image(cell, "small", Vec2{0.85f, 0.15f}, Vec2{50.0f, 50.0f}, UIColors::white);
    abilities[i].powerLabel = &UITemplates::Label(cell, "power", Vec2{0.5f, 0.9f}, Vec2{220.0f, 36.0f}, 24);
    for (UIElement* e : {abilities[i].bigIcon, abilities[i].smallIcon}) {
      // Both pictures start without a sprite, and they do not take pointer hits.
      e->sprite.clear();
      e->raycastTarget = false;
    }
  }
  ArvButton& ok = UITemplates::Button(*this, panel, "ok", Vec2{0.5f, 0.88f}, UIColors::buttonGreen);
  buttonLabel = ok.captionLabel;
  ArvButton& close = UITemplates::Button(*this, panel, "close", Vec2{0.94f, 0.06f}, UIColors::gray);
  close.element().sizeDelta = Vec2{70.0f, 60.0f};
  closeButtons = {&ok, &close};
  for (ArvButton* b : closeButtons) {
    // Both buttons share this handler. The mIsClosing check makes a second tap do nothing while
    // the popup is already closing.
    b->onClick = [this] {
      if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
    };
  }
}

void HeroUpgradePopup::Init(const ArvMeta::Inventory::HeroItem&, int32_t) {}

void HeroUpgradePopup::OnShow() {
  BasePopupWindow::OnShow();
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/hero_upgrade_header"));
  HelperExtension::SetText(descriptionLabel, HelperExtension::Localize("window/hero_upgrade_description"));
  HelperExtension::SetText(buttonLabel, HelperExtension::Localize("button/ok"));
  for (AbilityWidget& a : abilities) HelperExtension::SetText(a.powerLabel, HelperExtension::Localize("window/ability_power"));
}

void HeroUpgradePopup::OnHide() {
  // Stops loads still under way, so that none finishes into a picture of a hidden popup.
  for (AbilityWidget& a : abilities) {
    WindowResourceHelperExtensions::CancelLoading(*a.bigIcon);
    WindowResourceHelperExtensions::CancelLoading(*a.smallIcon);
  }
  BasePopupWindow::OnHide();
}

}  // namespace Client::UI
