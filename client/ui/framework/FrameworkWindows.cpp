#include "client/ui/framework/FrameworkWindows.h"

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/CustomInput.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"

namespace Client::UI {

void FrameworkWindows::AddTo(ArvWindowSettings& settings) {
  // The classes come from the one table of framework templates.
  WindowTemplates::RegisterFramework();
  using Back = ArvWindowSettings::BackAction;
  struct Row {
    int32_t id;
    const char* templateName;
    Back back;
  };
  static constexpr Row rows[] = {
      {WindowList::AlertWindow, "AlertWindow", Back::Close},
      {WindowList::WaitingSpinnerWindow, "WaitingSpinnerWindow", Back::Skip},
      {WindowList::DialogWindow, "DialogWindow", Back::Close},
      {WindowList::NeutralDialogWindow, "NeutralDialogWindow", Back::Close},
      {WindowList::MaintenanceWindow, "MaintenanceWindow", Back::Skip},
      {WindowList::InputDialogWindow, "InputDialogWindow", Back::Close},
      {WindowList::InputAlertWindow, "InputAlertWindow", Back::Skip},
      {WindowList::InputRename, "InputRenameWindow", Back::Close},
      {WindowList::DialogWithPriceWindow, "DialogWithPriceWindow", Back::Close},
      {WindowList::InputWihtPriceWindow, "InputWithPriceWindow", Back::Close},
      {WindowList::Tooltip, "CommonTooltipWindow", Back::Close},
      {WindowList::LoadingWindow, "LoadingWindow", Back::Skip},
      {WindowList::Countdown, "CountdownWindow", Back::Skip},
      {WindowList::InfoPanelWindow, "InfoPanelWindow", Back::Skip},
      {WindowList::PointerWindow, "PointerWindow", Back::Skip},
  };
  for (const Row& row : rows) {
    bool present = false;
    for (const auto& e : settings.data) present = present || e.id == row.id;
    const ArvWindowSettings::WindowTemplate* t = WindowTemplates::Find(row.templateName);
    if (present || t == nullptr) continue;
    ArvWindowSettings::Entry e;
    e.id = row.id;
    e.name = std::string(WindowList::NameOf(row.id));
    e.windowTemplate = *t;
    e.backAction = row.back;
    settings.data.push_back(std::move(e));
  }
}

void UIScreens::ShowPowerUp(float, float) { OpenWindow(WindowList::PowerUpWindow); }

void UIScreens::ShowInfoMessage(const std::string& text) { InfoPanelWindow::ShowMessage(text); }

void UIScreens::ShowDialog(const Client::Hooks::DialogRequest& dialog) {
  BasePopupWindow::ShowDialog(dialog.Title, dialog.Text, dialog.ConfirmCaption, dialog.CancelCaption, dialog.OnConfirm,
                              dialog.OnCancel, dialog.WindowId);
}

void UIScreens::ShowAlert(const std::string& title, const std::string& text, const std::string& button) {
  BasePopupWindow::ShowAlert(title, text, button, {});
}

void UIScreens::OpenWindow(int32_t windowId) {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open(windowId);
}

void UIScreens::OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem&, int16_t) {
  OpenWindow(WindowList::EquipmentSelectionPopup);
}

void UIScreens::OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem&) {
  OpenWindow(WindowList::BuildingUpgrade);
}

void UIScreens::OpenSpinner() { WaitingSpinnerWindow::OpenSpinner(); }
void UIScreens::CloseSpinner() { WaitingSpinnerWindow::CloseSpinner(); }
void UIScreens::ShowRewards(const Shared::ArvMeta::ItemsDropData&) { OpenWindow(WindowList::RewardsWindow); }

void UIScreens::Install() {
  static UIScreens screens;
  Client::Hooks::SetMetaScreens(&screens);
}

void UIScreens::Uninstall() { Client::Hooks::SetMetaScreens(nullptr); }

}  // namespace Client::UI
