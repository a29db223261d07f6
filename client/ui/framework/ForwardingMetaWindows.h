#pragma once

// Screens and windows installed over the ones already there: what a derived
// class does not answer goes on to the one installed before. The screen
// folders above the framework put their windows in this way, each family
// over the last, and take themselves out in the reverse order.

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"

namespace Client::UI {

// A family's windows installed over the ones already there; Next() is the
// one it went in over, for what it leaves to that one.
template <class Family>
class WindowsOver : public Family {
 public:
  // Puts this one in over the installed one (once; a second call does nothing).
  void Install() {
    if (mNext != nullptr) return;
    mNext = &Client::Hooks::Windows<Family>();
    Client::Hooks::SetWindows<Family>(this);
  }
  // Restores the one it went in over when it is still the installed one.
  void Uninstall() {
    if (mNext == nullptr) return;
    if (&Client::Hooks::Windows<Family>() == this) Client::Hooks::SetWindows<Family>(mNext);
    mNext = nullptr;
  }
  bool Installed() const { return mNext != nullptr; }

 protected:
  Family& Next() { return mNext != nullptr ? *mNext : Client::Hooks::Windows<Family>(); }

 private:
  Family* mNext = nullptr;
};

// The window stack passed on, for a folder that opens a few of its windows
// by id in its own way.
class ForwardingWindowStack : public WindowsOver<Client::Hooks::IWindowStack> {
 public:
  bool IsTutorialRunning() override { return Next().IsTutorialRunning(); }
  void OpenExclusive(int32_t windowId) override { Next().OpenExclusive(windowId); }
  bool IsWindowOpen(int32_t windowId) override { return Next().IsWindowOpen(windowId); }
  bool CloseWindow(int32_t windowId, bool forced) override { return Next().CloseWindow(windowId, forced); }
  void OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) override {
    Next().OpenWithBuilding(windowId, building);
  }
  bool HasWindowManager() override { return Next().HasWindowManager(); }
  std::vector<int32_t> OpenWindowIds() override { return Next().OpenWindowIds(); }
  void CloseAllFullScreenWindows() override { Next().CloseAllFullScreenWindows(); }
  void SelectTab(int32_t windowId, int32_t tab) override { Next().SelectTab(windowId, tab); }
  void ShowWhereToFindEntry(int32_t windowId, const Shared::CommonData::Yal::WhereToFindItem& entry,
                            bool open) override {
    Next().ShowWhereToFindEntry(windowId, entry, open);
  }
  void GoToBaseBuilding(int16_t id) override { Next().GoToBaseBuilding(id); }
};

class ForwardingMetaScreens : public Client::Hooks::IMetaScreens {
 public:
  void Install();
  void Uninstall();
  bool Installed() const { return mNext != nullptr; }

  void ShowPowerUp(float oldPower, float newPower) override { Next().ShowPowerUp(oldPower, newPower); }
  void ShowInfoMessage(const std::string& text) override { Next().ShowInfoMessage(text); }
  void ShowDialog(const Client::Hooks::DialogRequest& dialog) override { Next().ShowDialog(dialog); }
  void ShowAlert(const std::string& title, const std::string& text, const std::string& button) override {
    Next().ShowAlert(title, text, button);
  }
  void OpenWindow(int32_t windowId) override { Next().OpenWindow(windowId); }
  void OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem& hero, int16_t equipmentTypeId) override {
    Next().OpenEquipmentSelection(hero, equipmentTypeId);
  }
  void OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem& building) override {
    Next().OpenBuildingWindow(building);
  }
  void OpenSpinner() override { Next().OpenSpinner(); }
  void CloseSpinner() override { Next().CloseSpinner(); }
  void ShowRewards(const Shared::ArvMeta::ItemsDropData& drop) override { Next().ShowRewards(drop); }

 protected:
  Client::Hooks::IMetaScreens& Next();

 private:
  Client::Hooks::IMetaScreens* mNext = nullptr;
};

}  // namespace Client::UI
