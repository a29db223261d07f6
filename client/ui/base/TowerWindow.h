/*
 * Declares the types that turn the tower item in the inventory into a scrolling ladder and a
 * reward list. TowerWindow maps list positions to pieces and hands them to a fixed set of row
 * objects, which are filled again as the list moves. Rows, window and popup keep the tower's
 * ItemID, Invalid until one is set, instead of a pointer to the item. The UIElement and button
 * pointers refer to elements created in the constructors and are not deleted here.
 */
#pragma once

// The tower's screen (70): the ladder of floors with their one-time reward
// boxes, the highest floor reached, the daily reward with its countdown,
// the tower resource with its generation countdown, and the start that
// opens the squad screen; and the popup (82) listing every floor's daily
// reward. The rows are shared with the arena's and the aggregator's
// reward lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/rewards/TowerDailyRewardsScrollItem.h"
#include "core/Event.h"
#include "meta/missions/TowerMissionDescriptions.h"

namespace Client::UI {

class TowerWindow;

// One piece of the ladder: an empty piece (top, fake or bottom) or a floor.
class TowerMissionScrollItem {
 public:
  static constexpr Color openedMainImageColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color closedMainImageColor = FromPacked(0x4C4C4CFFu);
  static constexpr Color checkpointOpenedBackColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color checkpointCurrentBackColor = FromPacked(0x68EF57FFu);
  static constexpr Color checkpointClosedBackColor = FromPacked(0x6FE2FFFFu);
  static constexpr Color checkpointOpenedTextColor = FromPacked(0x00000000u);
  static constexpr Color checkpointCurrentTextColor = FromPacked(0x073F72FFu);
  static constexpr Color checkpointClosedTextColor = FromPacked(0x073F72FFu);
  static constexpr Color openedStageColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color closedStageColor = FromPacked(0x527179FFu);
  static constexpr Color boxCollected = FromPacked(0x636363FFu);
  static constexpr Color boxReadyToCollect = FromPacked(0xFFFFFFFFu);
  static constexpr Color boxClosed = FromPacked(0xFFFFFFFFu);

  TowerMissionScrollItem(TowerWindow& window, UIElement& parent, int32_t row);
  void InitAsEmpty(const std::string& mainSpritePath);
  void InitAsTop() { InitAsEmpty(topSpritePath); }
  void InitAsFake() { InitAsEmpty(fakeSpritePath); }
  void InitAsBottom() { InitAsEmpty(bottomSpritePath); }
  void InitStage(const ArvMeta::Inventory::TowerMissionsBuildingClientItem& towerBuildingItem,
                 const Shared::CommonData::Yal::TowerMissionDescription& missionDescription, int32_t stageIndex,
                 bool isOpened, bool isCurrentCheckpoint);
  void OnPointerClick();
  void OnBoxClick();
  void OnBoxDisabledClick();
  int32_t StageIndex() const { return _stageIndex; }

  std::string topSpritePath = "Tower/top";
  std::string fakeSpritePath = "Tower/fake";
  std::string bottomSpritePath = "Tower/bottom";
  std::string boxSpritePath = "Tower/box";
  UIElement* root = nullptr;
  UIElement* emptyGroup = nullptr;
  UIElement* emptyMainImage = nullptr;
  UIElement* stageGroup = nullptr;
  UIElement* stageMainImage = nullptr;
  UIElement* selectionImage = nullptr;
  UIElement* checkpointGroup = nullptr;
  UIElement* checkpointBackGraphic = nullptr;
  UIElement* checkpointLabel = nullptr;
  UIElement* stageLabel = nullptr;
  UIElement* indexLabel = nullptr;
  UIElement* completeGroup = nullptr;
  UIElement* boxImage = nullptr;
  ArvButton* boxButton = nullptr;
  ArvButton* floorButton = nullptr;
  UIElement* boxCompleteGroup = nullptr;
  // Held by unique_ptr, which makes a row movable but not copyable, so code that walks the rows
  // has to take them by reference.
  std::unique_ptr<AnimationMachine> boxAnimationMachine;

 private:
  TowerWindow* _window;
  ArvMeta::Inventory::ItemID _towerBuildingItem = ArvMeta::Inventory::ItemID::Invalid;
  // Zero-based floor, or -1 while the row shows an empty piece.
  int32_t _stageIndex = -1;
  // Not owned. Null marks a row without a floor, and the click handlers return early on it.
  const Shared::CommonData::Yal::TowerMissionDescription* _missionDescription = nullptr;
};

// Works with two numberings: positions along the ladder, used by GetCount, Refresh and ScrollTo,
// and zero-based stages, which are one less than a floor's position. OnShow and OnHide bracket the
// inventory subscription, while OnRetain and OnRelease bracket a longer span that may hold several
// shows.
class TowerWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  static constexpr int32_t ROWS = 8;
  static constexpr int32_t REWARDS = 3;
  static constexpr int16_t TOWER_RESOURCE = 106;
  // Filler positions between the last floor and the bottom piece. GetCount and Refresh both use
  // it, so a change alters the ladder's length: 20 floors give 32 positions with 10 fillers and 27
  // with 5.
  int32_t fakeCellsCount = 10;

  TowerWindow();

  int32_t GetCount() const;
  void Refresh(TowerMissionScrollItem& item, int32_t position);
  // With onShow true the ladder moves to the marked floor; with false it keeps its scroll
  // position, as inventory updates need.
  void SetBuilding(const ArvMeta::Inventory::TowerMissionsBuildingClientItem& towerBuildingItem, bool onShow);
  void SetResource(const Shared::CommonData::Yal::CurrencyItemDescription& currencyItemDescription);
  // The list position shown in the first row.
  int32_t FirstPosition() const { return mFirstPosition; }
  void ScrollTo(int32_t position);
  const ArvMeta::Inventory::TowerMissionsBuildingClientItem* Tower() const;
  std::vector<TowerMissionScrollItem>& Rows() { return missionsScroll; }

  std::vector<TowerMissionScrollItem> missionsScroll;
  UIElement* dailyRewardsLabel = nullptr;
  UIElement* howToDailyRewardsLabel = nullptr;
  // The daily reward's items: name and count.
  std::vector<UIElement*> rewardElements;
  ArvButton* dailyRewardsDetailsButton = nullptr;
  UIElement* collectIndicatorGroup = nullptr;
  ArvButton* collectDailyRewardsButton = nullptr;
  ArvButton* nothingCollectDailyRewardsButton = nullptr;
  UIElement* dailyRewardsTimerGroup = nullptr;
  UIElement* dailyRewardsTimerHeaderLabel = nullptr;
  std::unique_ptr<TimerLabel> dailyRewardsTimerLabel;
  std::unique_ptr<TimerLabel> resourceTimerLabel;
  UIElement* lastRecordGroup = nullptr;
  UIElement* lastRecordHeaderLabel = nullptr;
  UIElement* lastRecordStageLabel = nullptr;
  ArvButton* resourceInfoButton = nullptr;
  UIElement* resourceImage = nullptr;
  UIElement* currentResourceLabel = nullptr;
  UIElement* maxResourceLabel = nullptr;
  ArvButton* startMissionButton = nullptr;
  ArvButton* closeButton = nullptr;
  UIElement* headerLabel = nullptr;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;
  void UIUpdate() override;

  void OnStartClick();

 private:
  void RedrawList();
  void OnDetailsClick();

  ArvMeta::Inventory::ItemID _towerBuildingItem = ArvMeta::Inventory::ItemID::Invalid;
  // Set by SetBuilding while the daily reward is not available; UIUpdate reads it to decide
  // whether to refresh that countdown.
  bool _showDailyRewardsTimer = false;
  // Raised in OnRetain and lowered by the first OnShow that finds a tower.
  bool _resetScrollPosition = false;
  // Written by ScrollTo alone, which keeps it from going below 0 or past the last start that still
  // fills the rows.
  int32_t mFirstPosition = 0;
  // Handle for unsubscribing, meaningful while mSubscribed is true. The flag, not the handle's
  // value, tells whether a subscription exists.
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

// Every floor's daily reward with its reward cells, the floor just below
// the one to play marked.
class TowerDailyRewardsPopup final : public ArvBaseWindow, public IMiniArvScrollDataSource<TowerDailyRewardsScrollItem> {
 public:
  // Made for floors that have a daily reward, so an entry's place in the list is not its stage.
  struct CheckpointRewardsData {
    int32_t stageIndex = 0;
    // Borrowed from the floor's mission description, not owned.
    const Shared::CommonData::Yal::DropItems* rewards = nullptr;
    // Is 0 for the floor just below MissionId, negative before it and positive after it: stage 7
    // with MissionId 5 gives 3.
    int32_t indexRelativeToPosition = 0;
  };

  TowerDailyRewardsPopup();
  void Init(const ArvMeta::Inventory::TowerMissionsBuildingClientItem& towerBuildingItem);
  const std::vector<CheckpointRewardsData>& Data() const { return _scrollElementsData; }
  // The rows shown, in list order.
  const std::vector<TowerDailyRewardsScrollItem*>& Cells() const;

  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  std::vector<ArvButton*> closeButtons;

  int32_t GetCount() override;
  void Refresh(TowerDailyRewardsScrollItem& item, int32_t index) override;
  void Awake() override;
  void OnShow() override;
  void OnRelease() override;

  // Must be set before the popup is shown, as OnShow builds the list from it.
  ArvMeta::Inventory::ItemID _towerBuildingItem = ArvMeta::Inventory::ItemID::Invalid;

 private:
  // Null until Awake has run, so Cells() must not be called earlier.
  ArvAbstractScrollInitializer<TowerDailyRewardsScrollItem>* mRows = nullptr;
  std::vector<CheckpointRewardsData> _scrollElementsData;
};

struct TowerScreens {
  static void RegisterTemplates();
};

}  // namespace Client::UI
