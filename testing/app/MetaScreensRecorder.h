#pragma once

// The screens as the meta rules' tests see them: every call of the hooks
// recorded as a line ("power 10 12", "info <text>", "dialog <title> | <text>
// | <confirm> | <cancel>", "alert ...", "open 87", "equip-select 7 3",
// "building 12", "spinner open", "spinner close", "rewards 2"; the item
// rules' windows: "bank 1", "exchange 51x10", "price-dialog ...", "go-to 4",
// "where-to-find 13", "tooltip 13", "tooltip-drop 13", "rewards-popup ...",
// "rewards-window 3:1 4:2", "box-rewards 7 ...", "replaced 3"; after a
// battle: "video-popup <title> | <text> | <drops> | <placement> <building>
// <hero task> <quest or ->", "leaderboard-place <points> <board or ->",
// "leaderboard-skip", "coop-result <percent> <heroes> <own> <allies or ->",
// "aggregator-score <name> | <description> | <points> <stars>"; "merge-ok
// <old> <old> <new>", "merge-fail <old> <old> <now or -> <now or ->"), the last
// dialog and the last window callback kept so that a test can press them. Installed while it
// lives; main thread only.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <functional>

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"

namespace Testing::App {

// It stands for every window family at once, so that one list of lines shows
// the order of all the calls.
class MetaScreensRecorder final : public Client::Hooks::IMetaScreens,
                                  public Client::Hooks::IWindowStack,
                                  public Client::Hooks::IDialogWindows,
                                  public Client::Hooks::IItemInfoWindows,
                                  public Client::Hooks::IStoreWindows,
                                  public Client::Hooks::IRewardWindows,
                                  public Client::Hooks::IHeroWindows,
                                  public Client::Hooks::IItemWindows,
                                  public Client::Hooks::IEventWindows {
 public:
  MetaScreensRecorder();
  ~MetaScreensRecorder() override;
  MetaScreensRecorder(const MetaScreensRecorder&) = delete;
  MetaScreensRecorder& operator=(const MetaScreensRecorder&) = delete;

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

  bool IsTutorialRunning() override { return TutorialRunning; }
  void OpenBank(int32_t tab) override;
  void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price, std::function<void()> callback) override;
  void ShowDialogWithPrice(const Client::Hooks::DialogRequest& dialog,
                           const Shared::CommonData::Yal::ValuePrice& price) override;
  void GoToBaseBuilding(int16_t buildingDescriptionId) override;
  void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& description) override;
  void ShowTooltip(const Shared::CommonData::ItemBaseDescription& description) override;
  void ShowTooltip(const Shared::CommonData::Yal::DropItem& dropItem) override;
  void OpenRewardsPopup(const std::string& title, const std::string& text,
                        const Shared::CommonData::Yal::DropItems& drop) override;
  void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                         std::function<void()> onFinish) override;
  void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                            const Shared::CommonData::Yal::ContainersPackDescription& pack,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                            std::function<void()> onFinish) override;
  void OpenReplacedReward(const std::string& title, const std::string& text,
                          const Shared::ArvMeta::ItemIdWithCount& replaced,
                          const std::vector<Shared::ArvMeta::ItemIdWithCount>& replacement) override;
  void OpenRewardedVideoRewardsPopup(const std::string& title, const std::string& text,
                                     const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& rewards,
                                     const Client::Hooks::RewardedVideoContext& context) override;
  void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard, int16_t points) override;
  void FinishLeaderBoardPlaceAnimation() override;
  void OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView& result,
                               std::function<void()> onSubmit) override;
  void OpenAggregatorScore(const std::string& displayName, const std::string& displayDescription, int32_t points,
                           int32_t stars) override;
  void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                             const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                             const Meta::Common::Yal::Rune::RuneClientItem& newRune) override;
  void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                          const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                          const Meta::Common::Yal::Rune::RuneClientItem* currentRune1,
                          const Meta::Common::Yal::Rune::RuneClientItem* currentRune2) override;

  void OpenExclusive(int32_t windowId) override;
  bool IsWindowOpen(int32_t windowId) override { return OpenWindows.count(windowId) != 0; }
  bool CloseWindow(int32_t windowId, bool forced) override;
  void OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) override;
  void CloseArenaTicketDialog() override { Lines.push_back("ticket-dialog close"); }
  void OpenNewHero(const Shared::ArvMeta::Items::HeroItem& hero) override;
  void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem& weapon) override;
  void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription& ship) override;
  void OpenNewHeroSkin(int16_t skinDescriptionId) override;
  void OpenNewItem(const Client::Hooks::NewItemView& view) override;
  void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) override;
  void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) override;
  void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) override;
  void SelectMetaEventByDescriptionId(int16_t descriptionId) override;
  void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) override;
  void OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>& items) override;
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<Shared::ArvMeta::ItemIdWithCount>& items,
                                  std::function<void()> callback) override;
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& dropItems,
                                  std::function<void()> callback) override;
  void ShowInputDialog(const Client::Hooks::InputDialogRequest& dialog) override;
  void OpenAggregatorNewSeason(int32_t seasonNumber) override;
  int32_t OpenAlert(const Client::Hooks::DialogRequest& alert) override;
  void CloseAlert(int32_t handle) override;
  bool HasWindowManager() override { return WindowManager; }
  // WindowStack when a test set it, else the open windows by id.
  std::vector<int32_t> OpenWindowIds() override;
  void CloseAllFullScreenWindows() override { Lines.push_back("close-fullscreen"); }
  void SelectTab(int32_t windowId, int32_t tab) override;
  void ShowWhereToFindEntry(int32_t windowId, const Shared::CommonData::Yal::WhereToFindItem& entry,
                            bool open) override;
  void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) override;

  std::vector<std::string> Lines;
  // The windows open now, by id: exclusive opens add, closes remove; a test
  // may put ids in.
  std::set<int32_t> OpenWindows;
  // The window stack, bottom first, for the rules that read it.
  std::vector<int32_t> WindowStack;
  // What HasWindowManager answers.
  bool WindowManager = true;
  std::optional<Client::Hooks::InputDialogRequest> LastInput;
  std::optional<Client::Hooks::NewItemView> LastNewItem;
  std::optional<Client::Hooks::DialogRequest> LastAlert;
  int32_t LastAlertHandle = 0;
  std::optional<Client::Hooks::DialogRequest> LastDialog;
  // The spinners open now (opens minus closes).
  int32_t OpenSpinners = 0;
  // What IsTutorialRunning answers.
  bool TutorialRunning = false;
  // The callback of the last exchange or rewards window.
  std::function<void()> LastCallback;

 private:
  Client::Hooks::IMetaScreens* mPrevious;
  Client::Hooks::MetaWindowsSet mPreviousWindows;
};

// Installs a localizer that gives "<term>" for every term while it lives.
class TermLocalizer {
 public:
  TermLocalizer();
  ~TermLocalizer();
};

}  // namespace Testing::App
