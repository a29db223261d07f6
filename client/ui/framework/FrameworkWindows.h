#pragma once

// The catalogue entries of the framework's own windows (alerts, dialogs,
// prompts, the rename window, the spinner, ...: the built-in catalogue),
// and the screens the meta rules ask for, installed over the window
// framework.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/ui/framework/ArvWindowSettings.h"

namespace Client::UI {

struct FrameworkWindows {
  // Appends the framework's entries to `settings` (ids already there stay).
  static void AddTo(ArvWindowSettings& settings);
};

// IMetaScreens through the window manager: dialogs and alerts open their
// windows, the spinner is the waiting spinner, other windows open by id.
class UIScreens final : public Client::Hooks::IMetaScreens {
 public:
  void ShowPowerUp(float oldPower, float newPower) override;
  void ShowInfoMessage(const std::string& text) override;
  void ShowDialog(const Client::Hooks::DialogRequest& dialog) override;
  void ShowAlert(const std::string& title, const std::string& text, const std::string& button) override;
  void OpenWindow(int32_t windowId) override;
  void OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem& hero, int16_t equipmentTypeId) override;
  void OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem& building) override;
  void OpenSpinner() override;
  void CloseSpinner() override;
  void ShowRewards(const Shared::ArvMeta::ItemsDropData& drop) override;

  // Installs one for the whole run, with the framework's windows of every family
  // (idempotent); Uninstall restores the silent ones.
  static void Install();
  static void Uninstall();
};

// A window whose tab group the rules select (the bank, the equipment
// window): skipped animation, the change event fired.
class ITabbedWindow {
 public:
  virtual ~ITabbedWindow() = default;
  virtual void ForceSelectTab(int32_t tab) = 0;
};

// A window that shows what a where-to-find entry points at: the bank popup
// its shelf, the campaign window its mission, the battle-pass window its
// pass, the arena window as its own rules say.
class IWhereToFindTarget {
 public:
  virtual ~IWhereToFindTarget() = default;
  virtual void ShowWhereToFindEntry(const Shared::CommonData::Yal::WhereToFindItem& entry) = 0;
};

// The framework's windows of every family, through the window manager: the
// dialogs and the tooltips are the framework's own; every other window opens
// by its id (exclusively where the rules ask for one instance). The screen
// folders install theirs over these. A continuation that waits for a window
// runs when that window leaves the stack, and at once when the window cannot
// be opened (not in the catalogue, no manager), so that what waits for it
// goes on.
class UIWindowStack final : public Client::Hooks::IWindowStack {
 public:
  // Whether a tutorial step runs now (the tutorial installs it); none: no.
  std::function<bool()> tutorialRunning;

  bool IsTutorialRunning() override;
  void OpenExclusive(int32_t windowId) override;
  bool IsWindowOpen(int32_t windowId) override;
  bool CloseWindow(int32_t windowId, bool forced) override;
  void OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) override;
  bool HasWindowManager() override;
  std::vector<int32_t> OpenWindowIds() override;
  void CloseAllFullScreenWindows() override;
  void SelectTab(int32_t windowId, int32_t tab) override;
  void ShowWhereToFindEntry(int32_t windowId, const Shared::CommonData::Yal::WhereToFindItem& entry,
                            bool open) override;
  void GoToBaseBuilding(int16_t buildingDescriptionId) override;

  // The one UIScreens::Install puts in.
  static UIWindowStack& Instance();
};

class UIDialogWindows final : public Client::Hooks::IDialogWindows {
 public:
  void ShowDialogWithPrice(const Client::Hooks::DialogRequest& dialog,
                           const Shared::CommonData::Yal::ValuePrice& price) override;
  void ShowInputDialog(const Client::Hooks::InputDialogRequest& dialog) override;
  int32_t OpenAlert(const Client::Hooks::DialogRequest& alert) override;
  void CloseAlert(int32_t handle) override;

 private:
  // Alerts opened through OpenAlert, by handle, until they close.
  std::vector<std::pair<int32_t, ArvBaseWindow*>> mAlerts;
  int32_t mLastAlertHandle = 0;
};

class UIItemInfoWindows final : public Client::Hooks::IItemInfoWindows {
 public:
  void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& description) override;
  void ShowTooltip(const Shared::CommonData::ItemBaseDescription& description) override;
  void ShowTooltip(const Shared::CommonData::Yal::DropItem& dropItem) override;
};

class UIStoreWindows final : public Client::Hooks::IStoreWindows {
 public:
  void OpenBank(int32_t tab) override;
  void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price, std::function<void()> callback) override;
  void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                            const Shared::CommonData::Yal::ContainersPackDescription& pack,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                            std::function<void()> onFinish) override;
  // The store's screens show offers; without them, an error line.
  void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) override;
};

class UIRewardWindows final : public Client::Hooks::IRewardWindows {
 public:
  void OpenRewardsPopup(const std::string& title, const std::string& text,
                        const Shared::CommonData::Yal::DropItems& drop) override;
  void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                         std::function<void()> onFinish) override;
  void OpenReplacedReward(const std::string& title, const std::string& text,
                          const Shared::ArvMeta::ItemIdWithCount& replaced,
                          const std::vector<Shared::ArvMeta::ItemIdWithCount>& replacement) override;
  void OpenRewardedVideoRewardsPopup(const std::string& title, const std::string& text,
                                     const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& rewards,
                                     const Client::Hooks::RewardedVideoContext& context) override;
  void OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>& items) override;
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<Shared::ArvMeta::ItemIdWithCount>& items,
                                  std::function<void()> callback) override;
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& dropItems,
                                  std::function<void()> callback) override;
};

class UIHeroWindows final : public Client::Hooks::IHeroWindows {
 public:
  void OpenNewHero(const Shared::ArvMeta::Items::HeroItem& hero) override;
  void OpenNewHeroSkin(int16_t skinDescriptionId) override;
  void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) override;
  void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) override;
  void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) override;
};

class UIItemWindows final : public Client::Hooks::IItemWindows {
 public:
  void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem& weapon) override;
  void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription& ship) override;
  void OpenNewItem(const Client::Hooks::NewItemView& view) override;
  void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                             const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                             const Meta::Common::Yal::Rune::RuneClientItem& newRune) override;
  void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                          const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                          const Meta::Common::Yal::Rune::RuneClientItem* currentRune1,
                          const Meta::Common::Yal::Rune::RuneClientItem* currentRune2) override;
};

class UIEventWindows final : public Client::Hooks::IEventWindows {
 public:
  void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard,
                               int16_t points) override;
  void FinishLeaderBoardPlaceAnimation() override;
  void CloseArenaTicketDialog() override;
  void SelectMetaEventByDescriptionId(int16_t descriptionId) override;
  void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) override;
  void OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView& result,
                               std::function<void()> onSubmit) override;
  void OpenAggregatorScore(const std::string& displayName, const std::string& displayDescription, int32_t points,
                           int32_t stars) override;
  void OpenAggregatorNewSeason(int32_t seasonNumber) override;
};

}  // namespace Client::UI
