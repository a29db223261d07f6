#pragma once

// The windows the rules open beyond the common screens of MetaScreens.h,
// by screen family: windows by id, dialogs, item info, the store, rewards,
// heroes, new items, events; plus whether a tutorial step runs now. The
// window layer installs its implementations at start-up; until then silent
// ones answer (no tutorial, nothing shown, no choice made: a window's
// continuation, as the end of a rewards display, runs at once, a dialog's
// or a button's action never does).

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

// The windows the rules ask for, one interface per screen family: a screen
// folder implements only its family's and installs it over the one already
// there (the framework's, by window id, under all of them); a caller takes
// the family it uses.

// Windows by id (the window manager), the tutorial's state and the
// navigation of the where-to-find rules and the base.
class IWindowStack {
 public:
  virtual ~IWindowStack() = default;
  // ConfigurableTutorial.IsRunning.
  virtual bool IsTutorialRunning() = 0;
  // ArvWindowManager.OpenExclusive: an instance already open is kept.
  virtual void OpenExclusive(int32_t windowId) = 0;
  virtual bool IsWindowOpen(int32_t windowId) = 0;
  // ArvWindowManager.Close; true when one was open.
  virtual bool CloseWindow(int32_t windowId, bool forced) = 0;
  // The window taken from its pool, initialised with the building (the
  // mine, the arena shop, the craft windows), then opened.
  virtual void OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) = 0;
  // ArvWindowManager exists (the window layer is up).
  virtual bool HasWindowManager() = 0;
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
  // Closes the dialog and every full-screen window; with the base scene
  // loaded, focuses its camera on the building and selects its cell.
  virtual void GoToBaseBuilding(int16_t buildingDescriptionId) = 0;
};

// The framework's own popups.
class IDialogWindows {
 public:
  virtual ~IDialogWindows() = default;
  // BasePopupWindow.ShowDialogWithPrice.
  virtual void ShowDialogWithPrice(const DialogRequest& dialog, const Shared::CommonData::Yal::ValuePrice& price) = 0;
  virtual void ShowInputDialog(const InputDialogRequest& dialog) = 0;
  // An alert that can be closed later by its handle; 0 when none opened.
  virtual int32_t OpenAlert(const DialogRequest& alert) = 0;
  virtual void CloseAlert(int32_t handle) = 0;
};

// What an item is and where to find it.
class IItemInfoWindows {
 public:
  virtual ~IItemInfoWindows() = default;
  // WhereToFindItemWindow.Init(description), opened.
  virtual void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& description) = 0;
  // BaseTooltipWindow.Show for a description or a drop item.
  virtual void ShowTooltip(const Shared::CommonData::ItemBaseDescription& description) = 0;
  virtual void ShowTooltip(const Shared::CommonData::Yal::DropItem& dropItem) = 0;
};

// The store: the bank, the exchange, the boxes, the offers.
class IStoreWindows {
 public:
  virtual ~IStoreWindows() = default;
  // The bank opened exclusively with its tab group on `tab` (skipped
  // animation, the change event fired).
  virtual void OpenBank(int32_t tab) = 0;
  // CurrencyExchangeWindow.Init(price, callback), then opened.
  virtual void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price, std::function<void()> callback) = 0;
  // BoxRewardsWindow.SetContainersPack, opened.
  virtual void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                                    const Shared::CommonData::Yal::ContainersPackDescription& pack,
                                    const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                    std::function<void()> onFinish) = 0;
  // OffersExtensions.Show: the offer's popup.
  virtual void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) = 0;
};

// The reward windows (the views copy what they keep).
class IRewardWindows {
 public:
  virtual ~IRewardWindows() = default;
  // RewardsPopup.Init(title, text, drop items), opened.
  virtual void OpenRewardsPopup(const std::string& title, const std::string& text,
                                const Shared::CommonData::Yal::DropItems& drop) = 0;
  // RewardsWindow.Init(rewards, onFinish), opened; onFinish runs when it closes.
  virtual void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                 std::function<void()> onFinish) = 0;
  // ReplacedRewardWindow.Init, opened on top.
  virtual void OpenReplacedReward(const std::string& title, const std::string& text,
                                  const Shared::ArvMeta::ItemIdWithCount& replaced,
                                  const std::vector<Shared::ArvMeta::ItemIdWithCount>& replacement) = 0;
  // RewardsPopup.InitWithRewardedVideo, opened (after a battle).
  virtual void OpenRewardedVideoRewardsPopup(
      const std::string& title, const std::string& text,
      const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& rewards,
      const RewardedVideoContext& context) = 0;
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
};

// The heroes' announcements.
class IHeroWindows {
 public:
  virtual ~IHeroWindows() = default;
  // The presentation windows opened exclusively and initialised.
  virtual void OpenNewHero(const Shared::ArvMeta::Items::HeroItem& hero) = 0;
  virtual void OpenNewHeroSkin(int16_t skinDescriptionId) = 0;
  // BasePopupWindow.ShowNewHeroGrade, ShowCompleteGradeUp, ShowCompleteLevelUp.
  virtual void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) = 0;
  virtual void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) = 0;
  virtual void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) = 0;
};

// New equipment, ships and items, and the runes' fusion.
class IItemWindows {
 public:
  virtual ~IItemWindows() = default;
  // The presentation windows opened exclusively and initialised.
  virtual void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem& weapon) = 0;
  virtual void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription& ship) = 0;
  // NewItem opened (a new instance) and initialised.
  virtual void OpenNewItem(const NewItemView& view) = 0;
  // RunesMergeWindow opened: the fused rune, or the runes as they are now
  // (null for one the fusion used up).
  virtual void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                                     const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                                     const Meta::Common::Yal::Rune::RuneClientItem& newRune) = 0;
  virtual void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                                  const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                                  const Meta::Common::Yal::Rune::RuneClientItem* currentRune1,
                                  const Meta::Common::Yal::Rune::RuneClientItem* currentRune2) = 0;
};

// The arena, the events, the co-op result and the aggregator.
class IEventWindows {
 public:
  virtual ~IEventWindows() = default;
  // NewLeaderBoardPlaceWindow given the leaderboard (null: none cached)
  // and the new points, opened.
  virtual void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard, int16_t points) = 0;
  // The open leaderboard-place window's animation jumps to its end; nothing
  // when it is not open.
  virtual void FinishLeaderBoardPlaceAnimation() = 0;
  // The arena main window's ticket-buying dialog closes (forced).
  virtual void CloseArenaTicketDialog() = 0;
  // MetaEvents opened exclusively and the event selected in it.
  virtual void SelectMetaEventByDescriptionId(int16_t descriptionId) = 0;
  virtual void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) = 0;
  // SyncPveBattleResult opened exclusively; onSubmit runs on its button.
  virtual void OpenSyncPveBattleResult(const SyncPveBattleResultView& result, std::function<void()> onSubmit) = 0;
  // AggregatorScoreWindow opened exclusively with the mission's texts
  // (localized), the score and the stars.
  virtual void OpenAggregatorScore(const std::string& displayName, const std::string& displayDescription,
                                   int32_t points, int32_t stars) = 0;
  // AggregatorNewSeasonWindow opened and initialised.
  virtual void OpenAggregatorNewSeason(int32_t seasonNumber) = 0;
};

// The installed windows of a family (until one is installed: a silent one).
template <class Family>
Family& Windows();
// Installs `windows` (not owned; null restores the silent one) and returns
// the one installed before.
template <class Family>
Family* SetWindows(Family* windows);
template <>
IWindowStack& Windows<IWindowStack>();
template <>
IWindowStack* SetWindows<IWindowStack>(IWindowStack* windows);
template <>
IDialogWindows& Windows<IDialogWindows>();
template <>
IDialogWindows* SetWindows<IDialogWindows>(IDialogWindows* windows);
template <>
IItemInfoWindows& Windows<IItemInfoWindows>();
template <>
IItemInfoWindows* SetWindows<IItemInfoWindows>(IItemInfoWindows* windows);
template <>
IStoreWindows& Windows<IStoreWindows>();
template <>
IStoreWindows* SetWindows<IStoreWindows>(IStoreWindows* windows);
template <>
IRewardWindows& Windows<IRewardWindows>();
template <>
IRewardWindows* SetWindows<IRewardWindows>(IRewardWindows* windows);
template <>
IHeroWindows& Windows<IHeroWindows>();
template <>
IHeroWindows* SetWindows<IHeroWindows>(IHeroWindows* windows);
template <>
IItemWindows& Windows<IItemWindows>();
template <>
IItemWindows* SetWindows<IItemWindows>(IItemWindows* windows);
template <>
IEventWindows& Windows<IEventWindows>();
template <>
IEventWindows* SetWindows<IEventWindows>(IEventWindows* windows);

inline IWindowStack& WindowStack() { return Windows<IWindowStack>(); }
inline IDialogWindows& DialogWindows() { return Windows<IDialogWindows>(); }
inline IItemInfoWindows& ItemInfoWindows() { return Windows<IItemInfoWindows>(); }
inline IStoreWindows& StoreWindows() { return Windows<IStoreWindows>(); }
inline IRewardWindows& RewardWindows() { return Windows<IRewardWindows>(); }
inline IHeroWindows& HeroWindows() { return Windows<IHeroWindows>(); }
inline IItemWindows& ItemWindows() { return Windows<IItemWindows>(); }
inline IEventWindows& EventWindows() { return Windows<IEventWindows>(); }

// One implementation of every family, to install or restore them at once.
struct MetaWindowsSet {
  IWindowStack* Stack = nullptr;
  IDialogWindows* Dialogs = nullptr;
  IItemInfoWindows* ItemInfo = nullptr;
  IStoreWindows* Store = nullptr;
  IRewardWindows* Rewards = nullptr;
  IHeroWindows* Heroes = nullptr;
  IItemWindows* Items = nullptr;
  IEventWindows* Events = nullptr;
};
// Installs every family of `windows` (nulls restore the silent ones) and
// returns the ones installed before.
MetaWindowsSet SetMetaWindows(const MetaWindowsSet& windows);
// Whether every family has one installed.
bool MetaWindowsInstalled();

}  // namespace Client::Hooks
