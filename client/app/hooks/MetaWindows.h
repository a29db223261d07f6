#pragma once

// The windows the item rules open beyond the common screens of
// MetaScreens.h: the bank on a tab, the currency exchange, the approval
// dialog with a price, the where-to-find window and the tooltips, the
// reward windows, and the go-to of a base building; plus whether a
// tutorial step runs now. The window layer installs its implementation at
// start-up; until then a silent one answers (no tutorial, nothing shown,
// no choice made: a window's continuation, as the end of a rewards
// display, runs at once, a dialog's or a button's action never does).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/hooks/MetaScreens.h"
#include "meta/models/Item.h"

namespace Shared::CommonData {
class ItemBaseDescription;
}
namespace Shared::CommonData::Yal {
struct ValuePrice;
class WhereToFindItem;
class DropItem;
class DropItems;
class ContainersPackDescription;
}  // namespace Shared::CommonData::Yal
namespace Shared::ArvMeta {
struct ItemIdWithCount;
}  // namespace Shared::ArvMeta
namespace Meta::ArvMeta::AsyncPvpArena {
class GetLeaderBoardResponse;
}
namespace Shared::ArvMeta::Items {
class ContainersBuildingItem;
class WeaponItem;
}  // namespace Shared::ArvMeta::Items
namespace Shared::CommonData::Yal {
class ShipItemDescription;
}
namespace Shared::Meta::Common::Offers {
class OfferClientItem;
}
namespace Meta::Common::Yal::Rune {
class RuneClientItem;
}

namespace Client::Hooks {

struct MoreWindowIds {
  static constexpr int32_t RewardsWindow = 22;
  static constexpr int32_t BankWindow = 32;
  static constexpr int32_t BoxRewardsWindow = 50;
  static constexpr int32_t WhereToFindItem = 67;
  static constexpr int32_t RewardsPopup = 81;
  static constexpr int32_t CurrencyExchangeWindow = 106;
  static constexpr int32_t ReplacedRewardWindow = 146;
  static constexpr int32_t Tower = 70;
  static constexpr int32_t NewLeaderBoardPlace = 95;
  static constexpr int32_t SyncPveBattleResult = 114;
  static constexpr int32_t AggregatorScoreWindow = 128;
  static constexpr int32_t RunesMergeWindow = 135;
  // The buildings' windows and the windows of new items and events.
  static constexpr int32_t CharacterSelectWindow = 12;
  static constexpr int32_t TasksWindow = 23;
  static constexpr int32_t TaskStartWindow = 25;
  static constexpr int32_t DailyMissionsWindow = 29;
  static constexpr int32_t NewWeaponWindow = 37;
  static constexpr int32_t NewHeroWindow = 38;
  static constexpr int32_t AccountLevelUpWindow = 41;
  static constexpr int32_t Boxes = 45;
  static constexpr int32_t Ships = 55;
  static constexpr int32_t NewShip = 57;
  static constexpr int32_t Mining = 63;
  static constexpr int32_t TowerMissionStart = 71;
  static constexpr int32_t AsyncPvpEnemies = 91;
  static constexpr int32_t AsyncPvpShop = 92;
  static constexpr int32_t MainAsyncPvp = 93;
  static constexpr int32_t GlobalMapWindow = 97;
  static constexpr int32_t CraftHeroSelection = 98;
  static constexpr int32_t CraftOrderSelection = 99;
  static constexpr int32_t MetaEvents = 107;
  static constexpr int32_t NewItem = 109;
  static constexpr int32_t NewHeroSkin = 120;
  static constexpr int32_t BuyBattlePass = 123;
  static constexpr int32_t AggregatorMissions = 126;
  static constexpr int32_t AggregatorNewSeason = 132;
  static constexpr int32_t SecondRunesWindow = 134;
};

// NewItemWindow.Init: the icon path, four texts (already localized) and the
// action run when it closes (none: nothing).
struct NewItemView {
  std::string IconPath;
  std::string Text1;
  std::string Text2;
  std::string Text3;
  std::string Text4;
  std::function<void()> OnClose;
};

// BasePopupWindow.ShowInputDialog: one button; onSubmit gets the text.
struct InputDialogRequest {
  std::string Title;
  std::string Text;
  std::string SubmitLabel;
  std::string InputtedText;
  std::function<void(const std::string&)> OnSubmit;
  int32_t CharacterLimit = 0;
};

// Where a rewarded video that raises a reward is shown from.
struct RewardedVideoContext {
  int32_t PlacementIndex = 0;
  Shared::ArvMeta::Items::ItemID BuildingItemId = Shared::ArvMeta::Items::ItemID::Invalid;
  Shared::ArvMeta::Items::ItemID HeroTaskId = Shared::ArvMeta::Items::ItemID::Invalid;
  // The quest's id in its list (a GUID text), for a quest's video.
  std::optional<std::string> QuestId;
};

// What the co-op result window shows: the allies of the battle, the own
// damage share and both drops (the allies' one absent when none came).
struct SyncPveBattleResultView {
  const std::vector<int16_t>* HeroDescIds = nullptr;
  const std::vector<int16_t>* UnitSkinIds = nullptr;
  const std::vector<std::string>* PlayerNames = nullptr;
  int32_t DamagePercent = 0;
  const std::vector<Shared::ArvMeta::ItemIdWithCount>* PlayerDrop = nullptr;
  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>* AlliesDrop = nullptr;
};

class IMetaWindows {
 public:
  virtual ~IMetaWindows() = default;
  // ConfigurableTutorial.IsRunning.
  virtual bool IsTutorialRunning() = 0;
  // The bank opened exclusively with its tab group on `tab` (skipped
  // animation, the change event fired).
  virtual void OpenBank(int32_t tab) = 0;
  // CurrencyExchangeWindow.Init(price, callback), then opened.
  virtual void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price, std::function<void()> callback) = 0;
  // BasePopupWindow.ShowDialogWithPrice.
  virtual void ShowDialogWithPrice(const DialogRequest& dialog, const Shared::CommonData::Yal::ValuePrice& price) = 0;
  // Closes the dialog and every full-screen window; with the base scene
  // loaded, focuses its camera on the building and selects its cell.
  virtual void GoToBaseBuilding(int16_t buildingDescriptionId) = 0;
  // WhereToFindItemWindow.Init(description), opened.
  virtual void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& description) = 0;
  // BaseTooltipWindow.Show for a description or a drop item.
  virtual void ShowTooltip(const Shared::CommonData::ItemBaseDescription& description) = 0;
  virtual void ShowTooltip(const Shared::CommonData::Yal::DropItem& dropItem) = 0;
  // RewardsPopup.Init(title, text, drop items), opened.
  virtual void OpenRewardsPopup(const std::string& title, const std::string& text,
                                const Shared::CommonData::Yal::DropItems& drop) = 0;
  // RewardsWindow.Init(rewards, onFinish), opened; onFinish runs when it closes.
  virtual void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                 std::function<void()> onFinish) = 0;
  // BoxRewardsWindow.SetContainersPack, opened.
  virtual void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                                    const Shared::CommonData::Yal::ContainersPackDescription& pack,
                                    const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                    std::function<void()> onFinish) = 0;
  // ReplacedRewardWindow.Init, opened on top.
  virtual void OpenReplacedReward(const std::string& title, const std::string& text,
                                  const Shared::ArvMeta::ItemIdWithCount& replaced,
                                  const std::vector<Shared::ArvMeta::ItemIdWithCount>& replacement) = 0;

  // --- after a battle (the views copy what they keep) ---
  // RewardsPopup.InitWithRewardedVideo, opened.
  virtual void OpenRewardedVideoRewardsPopup(
      const std::string& title, const std::string& text,
      const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& rewards,
      const RewardedVideoContext& context) = 0;
  // NewLeaderBoardPlaceWindow given the leaderboard (null: none cached)
  // and the new points, opened.
  virtual void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard, int16_t points) = 0;
  // The open leaderboard-place window's animation jumps to its end; nothing
  // when it is not open.
  virtual void FinishLeaderBoardPlaceAnimation() = 0;
  // SyncPveBattleResult opened exclusively; onSubmit runs on its button.
  virtual void OpenSyncPveBattleResult(const SyncPveBattleResultView& result, std::function<void()> onSubmit) = 0;
  // AggregatorScoreWindow opened exclusively with the mission's texts
  // (localized), the score and the stars.
  virtual void OpenAggregatorScore(const std::string& displayName, const std::string& displayDescription,
                                   int32_t points, int32_t stars) = 0;

  // RunesMergeWindow opened: the fused rune, or the runes as they are now
  // (null for one the fusion used up).
  virtual void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                                     const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                                     const Meta::Common::Yal::Rune::RuneClientItem& newRune) = 0;
  virtual void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                                  const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                                  const Meta::Common::Yal::Rune::RuneClientItem* currentRune1,
                                  const Meta::Common::Yal::Rune::RuneClientItem* currentRune2) = 0;

  // --- windows by id (the window manager) ---
  // ArvWindowManager.OpenExclusive: an instance already open is kept.
  virtual void OpenExclusive(int32_t windowId) = 0;
  virtual bool IsWindowOpen(int32_t windowId) = 0;
  // ArvWindowManager.Close; true when one was open.
  virtual bool CloseWindow(int32_t windowId, bool forced) = 0;
  // The window taken from its pool, initialised with the building (the
  // mine, the arena shop, the craft windows), then opened.
  virtual void OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) = 0;
  // The arena main window's ticket-buying dialog closes (forced).
  virtual void CloseArenaTicketDialog() = 0;

  // --- new items ---
  // The presentation windows opened exclusively and initialised.
  virtual void OpenNewHero(const Shared::ArvMeta::Items::HeroItem& hero) = 0;
  virtual void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem& weapon) = 0;
  virtual void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription& ship) = 0;
  virtual void OpenNewHeroSkin(int16_t skinDescriptionId) = 0;
  // NewItem opened (a new instance) and initialised.
  virtual void OpenNewItem(const NewItemView& view) = 0;
  // BasePopupWindow.ShowNewHeroGrade, ShowCompleteGradeUp, ShowCompleteLevelUp.
  virtual void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) = 0;
  virtual void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) = 0;
  virtual void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) = 0;
  // MetaEvents opened exclusively and the event selected in it.
  virtual void SelectMetaEventByDescriptionId(int16_t descriptionId) = 0;
  virtual void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) = 0;

  // --- the inventory's reactions ---
  // AccountLevelUpWindow opened and filled as a rewards window, no action.
  virtual void OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>& items) = 0;
  // RewardsPopup from its pool, InitWithSimpleButton, then opened; the
  // callback (none: nothing) runs on its button.
  virtual void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                          const std::vector<Shared::ArvMeta::ItemIdWithCount>& items,
                                          std::function<void()> callback) = 0;
  virtual void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                          const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& dropItems,
                                          std::function<void()> callback) = 0;
  virtual void ShowInputDialog(const InputDialogRequest& dialog) = 0;
  // AggregatorNewSeasonWindow opened and initialised.
  virtual void OpenAggregatorNewSeason(int32_t seasonNumber) = 0;
  // An alert that can be closed later by its handle; 0 when none opened.
  virtual int32_t OpenAlert(const DialogRequest& alert) = 0;
  virtual void CloseAlert(int32_t handle) = 0;
  // ArvWindowManager exists (the window layer is up).
  virtual bool HasWindowManager() = 0;

  // --- where-to-find navigation ---
  // The ids of the open windows, bottom first.
  virtual std::vector<int32_t> OpenWindowIds() = 0;
  virtual void CloseAllFullScreenWindows() = 0;
  // The open window's tab group selects `tab` (skipped animation, the
  // change event fired); nothing when it is not open or has no tabs.
  virtual void SelectTab(int32_t windowId, int32_t tab) = 0;
  // The window (opened exclusively when `open`) takes the entry the rules
  // chose for it: the bank popup fills with its shelf, the campaign window
  // shows its mission's chapter and points at it, the battle-pass window
  // shows its pass, the arena opens as its own rules say.
  virtual void ShowWhereToFindEntry(int32_t windowId, const Shared::CommonData::Yal::WhereToFindItem& entry,
                                    bool open) = 0;
  // OffersExtensions.Show: the offer's popup.
  virtual void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) = 0;
};

IMetaWindows& MetaWindows();
// Installs `windows` (not owned; null restores the silent one) and returns
// the one installed before.
IMetaWindows* SetMetaWindows(IMetaWindows* windows);

}  // namespace Client::Hooks
