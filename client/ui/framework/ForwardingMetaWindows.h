#pragma once

// Screens installed over the ones already there: every call goes on to the
// one installed before, except those a derived class answers itself. The
// screen folders above the framework put their windows in this way, each
// over the last, and take themselves out in the reverse order.

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"

namespace Client::UI {

class ForwardingMetaWindows : public Client::Hooks::IMetaWindows {
 public:
  // Puts this one in over the installed one (once; a second call does nothing).
  void Install();
  // Restores the one it went in over when it is still the installed one.
  void Uninstall();
  bool Installed() const { return mNext != nullptr; }

  bool IsTutorialRunning() override { return Next().IsTutorialRunning(); }
  void OpenBank(int32_t tab) override { Next().OpenBank(tab); }
  void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price, std::function<void()> callback) override {
    Next().OpenCurrencyExchange(price, std::move(callback));
  }
  void ShowDialogWithPrice(const Client::Hooks::DialogRequest& dialog,
                           const Shared::CommonData::Yal::ValuePrice& price) override {
    Next().ShowDialogWithPrice(dialog, price);
  }
  void GoToBaseBuilding(int16_t id) override { Next().GoToBaseBuilding(id); }
  void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& d) override { Next().OpenWhereToFind(d); }
  void ShowTooltip(const Shared::CommonData::ItemBaseDescription& d) override { Next().ShowTooltip(d); }
  void ShowTooltip(const Shared::CommonData::Yal::DropItem& d) override { Next().ShowTooltip(d); }
  void OpenRewardsPopup(const std::string& title, const std::string& text,
                        const Shared::CommonData::Yal::DropItems& drop) override {
    Next().OpenRewardsPopup(title, text, drop);
  }
  void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                         std::function<void()> onFinish) override {
    Next().OpenRewardsWindow(rewards, std::move(onFinish));
  }
  void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                            const Shared::CommonData::Yal::ContainersPackDescription& pack,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                            std::function<void()> onFinish) override {
    Next().OpenBoxRewardsWindow(building, pack, rewards, std::move(onFinish));
  }
  void OpenReplacedReward(const std::string& title, const std::string& text,
                          const Shared::ArvMeta::ItemIdWithCount& replaced,
                          const std::vector<Shared::ArvMeta::ItemIdWithCount>& replacement) override {
    Next().OpenReplacedReward(title, text, replaced, replacement);
  }
  void OpenRewardedVideoRewardsPopup(const std::string& title, const std::string& text,
                                     const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& rewards,
                                     const Client::Hooks::RewardedVideoContext& context) override {
    Next().OpenRewardedVideoRewardsPopup(title, text, rewards, context);
  }
  void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard,
                               int16_t points) override {
    Next().OpenNewLeaderBoardPlace(leaderBoard, points);
  }
  void FinishLeaderBoardPlaceAnimation() override { Next().FinishLeaderBoardPlaceAnimation(); }
  void OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView& result,
                               std::function<void()> onSubmit) override {
    Next().OpenSyncPveBattleResult(result, std::move(onSubmit));
  }
  void OpenAggregatorScore(const std::string& name, const std::string& description, int32_t points,
                           int32_t stars) override {
    Next().OpenAggregatorScore(name, description, points, stars);
  }
  void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem& a,
                             const Meta::Common::Yal::Rune::RuneClientItem& b,
                             const Meta::Common::Yal::Rune::RuneClientItem& fused) override {
    Next().OpenRunesMergeSuccess(a, b, fused);
  }
  void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem& a,
                          const Meta::Common::Yal::Rune::RuneClientItem& b,
                          const Meta::Common::Yal::Rune::RuneClientItem* nowA,
                          const Meta::Common::Yal::Rune::RuneClientItem* nowB) override {
    Next().OpenRunesMergeFail(a, b, nowA, nowB);
  }
  void OpenExclusive(int32_t windowId) override { Next().OpenExclusive(windowId); }
  bool IsWindowOpen(int32_t windowId) override { return Next().IsWindowOpen(windowId); }
  bool CloseWindow(int32_t windowId, bool forced) override { return Next().CloseWindow(windowId, forced); }
  void OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) override {
    Next().OpenWithBuilding(windowId, building);
  }
  void CloseArenaTicketDialog() override { Next().CloseArenaTicketDialog(); }
  void OpenNewHero(const Shared::ArvMeta::Items::HeroItem& hero) override { Next().OpenNewHero(hero); }
  void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem& weapon) override { Next().OpenNewWeapon(weapon); }
  void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription& ship) override { Next().OpenNewShip(ship); }
  void OpenNewHeroSkin(int16_t skinDescriptionId) override { Next().OpenNewHeroSkin(skinDescriptionId); }
  void OpenNewItem(const Client::Hooks::NewItemView& view) override { Next().OpenNewItem(view); }
  void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) override { Next().ShowNewHeroGrade(hero); }
  void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) override { Next().ShowCompleteGradeUp(item); }
  void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) override { Next().ShowCompleteLevelUp(item); }
  void SelectMetaEventByDescriptionId(int16_t id) override { Next().SelectMetaEventByDescriptionId(id); }
  void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID id) override { Next().SelectMetaEventByItemId(id); }
  void OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>& items) override {
    Next().OpenAccountLevelUp(items);
  }
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<Shared::ArvMeta::ItemIdWithCount>& items,
                                  std::function<void()> callback) override {
    Next().OpenRewardsPopupWithButton(title, text, items, std::move(callback));
  }
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& dropItems,
                                  std::function<void()> callback) override {
    Next().OpenRewardsPopupWithButton(title, text, dropItems, std::move(callback));
  }
  void ShowInputDialog(const Client::Hooks::InputDialogRequest& dialog) override { Next().ShowInputDialog(dialog); }
  void OpenAggregatorNewSeason(int32_t seasonNumber) override { Next().OpenAggregatorNewSeason(seasonNumber); }
  int32_t OpenAlert(const Client::Hooks::DialogRequest& alert) override { return Next().OpenAlert(alert); }
  void CloseAlert(int32_t handle) override { Next().CloseAlert(handle); }
  bool HasWindowManager() override { return Next().HasWindowManager(); }
  std::vector<int32_t> OpenWindowIds() override { return Next().OpenWindowIds(); }
  void CloseAllFullScreenWindows() override { Next().CloseAllFullScreenWindows(); }
  void SelectTab(int32_t windowId, int32_t tab) override { Next().SelectTab(windowId, tab); }
  void ShowWhereToFindEntry(int32_t windowId, const Shared::CommonData::Yal::WhereToFindItem& entry,
                            bool open) override {
    Next().ShowWhereToFindEntry(windowId, entry, open);
  }
  void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) override { Next().ShowOffer(offer); }

 protected:
  Client::Hooks::IMetaWindows& Next();

 private:
  Client::Hooks::IMetaWindows* mNext = nullptr;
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
