#include "client/ui/framework/FrameworkWindows.h"

#include "client/ui/framework/ArvWindowManager.h"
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

namespace {
using Back = ArvWindowSettings::BackAction;
template <class W>
ArvWindowSettings::WindowTemplate Make() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}
template <class W>
ArvWindowSettings::WindowTemplate MakeNamed(const char* name) {
  return [name] { return std::unique_ptr<ArvBaseWindow>(new W(name)); };
}
}  // namespace

void FrameworkWindows::AddTo(ArvWindowSettings& settings) {
  auto add = [&](int32_t id, ArvWindowSettings::WindowTemplate t, Back back) {
    for (const auto& e : settings.data) {
      if (e.id == id) return;
    }
    ArvWindowSettings::Entry e;
    e.id = id;
    e.name = std::string(WindowList::NameOf(id));
    e.windowTemplate = std::move(t);
    e.backAction = back;
    settings.data.push_back(std::move(e));
  };
  add(WindowList::AlertWindow, MakeNamed<AlertWindow>("AlertWindow"), Back::Close);
  add(WindowList::WaitingSpinnerWindow, Make<WaitingSpinnerWindow>(), Back::Skip);
  add(WindowList::DialogWindow, MakeNamed<DialogWindow>("DialogWindow"), Back::Close);
  add(WindowList::NeutralDialogWindow, MakeNamed<DialogWindow>("NeutralDialogWindow"), Back::Close);
  add(WindowList::MaintenanceWindow, MakeNamed<AlertWindow>("MaintenanceWindow"), Back::Skip);
  add(WindowList::InputDialogWindow, Make<InputDialogWindow>(), Back::Close);
  add(WindowList::InputAlertWindow, Make<InputAlertWindow>(), Back::Skip);
  add(WindowList::InputRename, Make<InputRenameWindow>(), Back::Close);
  add(WindowList::DialogWithPriceWindow, MakeNamed<DialogWithPriceWindow>("DialogWithPriceWindow"), Back::Close);
  add(WindowList::InputWihtPriceWindow, Make<InputWithPriceWindow>(), Back::Close);
  add(WindowList::Tooltip, Make<CommonTooltipWindow>(), Back::Close);
  add(WindowList::LoadingWindow, Make<LoadingWindow>(), Back::Skip);
  add(WindowList::Countdown, Make<CountdownWindow>(), Back::Skip);
  add(WindowList::InfoPanelWindow, Make<InfoPanelWindow>(), Back::Skip);
  add(WindowList::PointerWindow, Make<PointerWindow>(), Back::Skip);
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
