/*
 * Declares the windows and the smaller pieces they are built from, which share one life cycle:
 * constructors make widgets, Awake and OnRetain prepare them, OnShow and Init take in data, and
 * OnRelease gives it up. Widgets are reached through raw pointers that start out null, while
 * unique_ptr members belong to the object that holds them. Windows with long lists act as the data
 * source of their own scroll, giving the row count and binding each row on request. Pooled pieces
 * are bound again after each reuse, so values from an earlier binding must not be relied on.
 */
#pragma once

// The seasonal aggregator's screens: the missions home (126) with its map
// pointers, the power steps popup (129) and the new-season notice (132);
// the leaderboard (131) with its daily and season tabs, the pinned own row
// and the reward of the player's range; the score after a battle (128) and
// the reward ranges of a leaderboard (140). Every window reads the
// player's aggregator building afresh when it shows.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/rewards/RewardElement.h"
#include "client/ui/rewards/TowerDailyRewardsScrollItem.h"

namespace Client::UI {

// State tags the aggregator's controls play.
struct AggregatorTags {
  // These three values must stay equal to the star counts 1 to 3, because
  // AggregatorScoreWindow::Init plays the count itself as the tag. No tag here is 0, which leaves
  // 0 free to mean that no state is set.
  static constexpr int32_t Default = 1;
  static constexpr int32_t Custom2 = 2;
  static constexpr int32_t Custom3 = 3;
  // Shared by two controls: mission pointers pair it with Deselected and Locked, power steps with
  // Before and After.
  static constexpr int32_t Selected = 27;
  static constexpr int32_t Deselected = 29;
  static constexpr int32_t Locked = 30;
  static constexpr int32_t ReadyToCollect = 48;
  // Before and After follow the sign of a power step's relative index, negative and positive;
  // index 0 takes Selected.
  static constexpr int32_t Before = 56;
  static constexpr int32_t After = 58;
};

// ---- leaderboard

class AggregatorLeaderBoardScrollItem final : public ArvAbstractScrollItem {
 public:
  using Row = ArvMeta::AggregatorLeaderBoardScrollItemData;
  using Response = ArvMeta::AggregatorItemExtensions::Response;
  static constexpr int32_t REWARD_WIDGETS = 3;
  // The colours are compile-time constants, so FromPacked has to remain a constexpr function.
  static constexpr Color placeBackImageMyColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color placeBackImageFirstColor = FromPacked(0xFFED25FFu);
  static constexpr Color placeBackImageSecondColor = FromPacked(0xA5A5A5FFu);
  static constexpr Color placeBackImageThirdColor = FromPacked(0xB4714EFFu);
  static constexpr Color placeBackImageCommonColor = FromPacked(0x46A1F2FFu);
  static constexpr Color mainBackImageMyColor = FromPacked(0xDE5525FFu);
  static constexpr Color mainBackImageCommonColor = FromPacked(0x075598FFu);

  // A plain set of pointers to the parts of one reward. It owns nothing, so copying it when the
  // vector grows or destroying it leaves the elements untouched.
  struct RewardWidget {
    UIElement* canvasGroup = nullptr;
    UIElement* iconImage = nullptr;
    UIElement* countLabel = nullptr;
  };

  AggregatorLeaderBoardScrollItem(UIElement& content, const std::string& name);

  UIElement* rangeGroup = nullptr;
  UIElement* rewardTextLabel = nullptr;
  UIElement* rewardPlacesLabel = nullptr;
  std::vector<RewardWidget> rewardWidgets;
  UIElement* playerGroup = nullptr;
  UIElement* placeBackGraphic = nullptr;
  UIElement* backImage = nullptr;
  UIElement* placeLabel = nullptr;
  UIElement* playerNameLabel = nullptr;
  UIElement* battlePassIconImage = nullptr;
  UIElement* battlePassNameLabel = nullptr;
  UIElement* battlePassLevelLabel = nullptr;
  UIElement* scoreIconImage = nullptr;
  UIElement* scoreLabel = nullptr;
  UIElement* gapGroup = nullptr;

  // playersTop holds raw pointers, so the rows must be alive during the call; the vector does not
  // keep them so.
  void Init(const Response* leaderBoardData, const std::vector<Row*>& playersTop, int32_t index,
            bool isSeasonLeaderBoard);
  void InitWithCurrentPlayer(const Response* leaderBoardData, const std::vector<Row*>& playersTop, bool useColors,
                             bool isSeasonLeaderBoard);
  void InitLayout(bool isCurrentPlayer, int32_t place, const std::string& playerName, bool hasBattlePass,
                  int32_t battlePassLevel, int32_t score);
  void OnRelease() override;

 private:
  void ShowOnly(UIElement* group);
};

// A scrolling list that is its own data source: the rows shown are those in _scrollItemsData, and
// the responses behind the two tabs are owned by the window.
class AggregatorLeaderBoardWindow final : public ArvExtendedWindow,
                                          public IMiniArvScrollDataSource<AggregatorLeaderBoardScrollItem>,
                                          public IUIUpdate {
 public:
  using Row = ArvMeta::AggregatorLeaderBoardScrollItemData;
  using Response = ArvMeta::AggregatorItemExtensions::Response;
  using LeaderBoardType = ArvMeta::AggregatorItemExtensions::LeaderBoardType;
  using ResultCode = Shared::Meta::Common::AggregatorMissionsGetLeaderBoardResultCode;
  static constexpr int32_t REWARD_ELEMENTS = 3;
  static constexpr int32_t SEASON_LABELS = 2;

  AggregatorLeaderBoardWindow();
  ~AggregatorLeaderBoardWindow() override;

  ArvButton* roundTabButton = nullptr;
  ArvButton* seasonTabButton = nullptr;
  // Owned by the window, unlike the two tab buttons above, which are plain pointers.
  std::unique_ptr<ArvButtonsGroup> tabsButtonsGroup;
  UIElement* leaderBoardScrollEmptyLabel = nullptr;
  ArvVerticalScroll* leaderBoardScroll = nullptr;
  AggregatorLeaderBoardScrollItem* currentPlayerLeaderBoardScrollItem = nullptr;
  UIElement* roundGroup = nullptr;
  UIElement* roundIndexLabel = nullptr;
  UIElement* seasonGroup = nullptr;
  std::vector<UIElement*> seasonValueLabels;
  UIElement* timerLabel = nullptr;
  ArvButton* rewardInfoButton = nullptr;
  UIElement* rewardHeaderLabel = nullptr;
  UIElement* rewardNoPlaceLabel = nullptr;
  std::vector<std::unique_ptr<RewardElement>> rewardElements;

  void Init();
  void RefreshFromServer(LeaderBoardType leaderBoardType);
  // `resultCode` null: the leaderboard was not asked for.
  void OnServerResponse(LeaderBoardType leaderBoardType, const ResultCode* resultCode,
                        std::unique_ptr<Response> response);
  // Both responses are passed by value as unique_ptr, so the caller hands over ownership and must
  // not use its own pointers afterwards. Either may be null.
  void InitLayout(int32_t selectedTab, std::unique_ptr<Response> roundLeaderBoardData,
                  std::unique_ptr<Response> seasonLeaderBoardData, bool resetScroll);
  void InitEmpty();

  int32_t SelectedTab() const { return _selectedTab; }
  // Returns the live vector, not a copy. Its contents change when the window takes new data, so
  // callers should not hold on to the rows.
  const std::vector<Row*>& Rows() const { return _scrollItemsData; }
  // Null until a row has been set for the player, so callers must check it.
  const Row* CurrentPlayerRow() const { return _currentPlayerScrollItemData; }
  // The list's bound rows, in display order.
  const std::vector<AggregatorLeaderBoardScrollItem*>& Cells() const;
  // Reward elements in use for the player's range.
  int32_t ShownRewards() const { return mShownRewards; }

  // The count is taken from the vector at the moment of the call, so an emptied vector means an
  // empty list. Code that changes the vector must also have the scroll refreshed, or bound cells
  // go on showing rows that are no longer there.
  int32_t GetCount() override { return int32_t(_scrollItemsData.size()); }
  void Refresh(AggregatorLeaderBoardScrollItem& item, int32_t index) override;
  void UIUpdate() override;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  const ArvMeta::AggregatorItemExtensions::LeaderBoardDescription* TabSettings(int32_t tab) const;
  void ReleaseRowsAndCopy();
  void OpenRewardWindow();
  void RequestAll();
  ArvAbstractScrollInitializer<AggregatorLeaderBoardScrollItem>* mRows = nullptr;
  // Owned here and destroyed with the window, in contrast to the raw widget pointers above.
  std::unique_ptr<UIElement> mPinnedHolder;
  int32_t _selectedTab = 0;
  // The two responses are kept side by side, one for each leaderboard type, and each is freed when
  // its pointer is replaced or the window is destroyed.
  std::unique_ptr<Response> _roundLeaderBoardData;
  std::unique_ptr<Response> _seasonLeaderBoardData;
  // Raw pointers that keep no row alive. A row must leave this vector, and
  // _currentPlayerScrollItemData, before the object holding it is freed.
  std::vector<Row*> _scrollItemsData;
  Row* _currentPlayerScrollItemData = nullptr;
  int32_t _seasonEndTime = 0;
  int32_t mShownRewards = 0;
  // Starts without a label because member initialisers run before the constructor body, when
  // timerLabel is still null.
  TimerLabel mTimer{nullptr};
  ArenaInventoryEvents mEvents;
  // Replies that arrive after the window was released find another life.
  std::shared_ptr<int32_t> mLife;
};

// ---- reward ranges of a leaderboard

class AggregatorRewardWindow final : public ArvExtendedWindow,
                                     public IMiniArvScrollDataSource<TowerDailyRewardsScrollItem> {
 public:
  using LeaderBoardDescription = ArvMeta::AggregatorItemExtensions::LeaderBoardDescription;
  AggregatorRewardWindow();
  ArvVerticalScroll* scroll = nullptr;
  // Awake connects every button in this list to OnCloseClick, so another close button needs only
  // to be added here by the constructor.
  std::vector<ArvButton*> closeButtons;
  // The settings are borrowed, not copied: they must stay valid until the next Init or OnRelease.
  // Null is accepted and gives an empty list. The index is a position in Ranges, and -1 means that
  // no range is the player's.
  void Init(const LeaderBoardDescription* leaderBoardSettings, int32_t currentPlayerRangeIndex);
  int32_t CurrentPlayerRangeIndex() const { return _currentPlayerRangeIndex; }
  const std::vector<TowerDailyRewardsScrollItem*>& Cells() const;
  int32_t GetCount() override;
  void Refresh(TowerDailyRewardsScrollItem& item, int32_t index) override;
  void Awake() override;
  void OnRelease() override;

 private:
  // Points at the initializer returned in Awake. The window does not delete it, and Cells must not
  // be called before it is set.
  ArvAbstractScrollInitializer<TowerDailyRewardsScrollItem>* mRows = nullptr;
  const LeaderBoardDescription* _leaderBoardSettings = nullptr;
  // -1 is also the value restored on release, so a reused window does not highlight the range of
  // an earlier player or leaderboard.
  int32_t _currentPlayerRangeIndex = -1;
};

// ---- battle pass

class AggregatorBattlePassWindow final : public ArvBaseWindow,
                                         public IMiniArvScrollDataSource<BattlePassMetaEventScrollItem>,
                                         public IUIUpdate {
 public:
  AggregatorBattlePassWindow();
  ~AggregatorBattlePassWindow() override;
  UIElement* headerLabel = nullptr;
  UIElement* timerLabel = nullptr;
  UIElement* currentBattlePassMilestoneBackMesh = nullptr;
  // Ordinary members, so each window has its own copy and can be given other paths.
  // AggregatorMissionsWindow starts with the same two defaults; if the assets move, both places
  // need the change.
  std::string freePassMilestoneBackMesh = "Icons/Aggregator/free_pass";
  std::string paidPassMilestoneBackMesh = "Icons/Aggregator/paid_pass";
  UIElement* currentBattlePassMilestoneIndexLabel = nullptr;
  UIElement* battlePassStatusLabel = nullptr;
  UIElement* battlePassStarItemImage = nullptr;
  UIElement* battlePassProgressBarLabel = nullptr;
  UIElement* battlePassProgressBar = nullptr;
  UIElement* freePassIconImage = nullptr;
  UIElement* freePassLabel = nullptr;
  UIElement* paidPassIconImage = nullptr;
  UIElement* paidPassLabel = nullptr;
  ArvButton* buyBattlePassButton = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  // A single cell held apart from the list, so it is not among the scroll's own cells.
  BattlePassMetaEventScrollItem* pinnedScrollItem = nullptr;
  float battlePassFill = 0;
  // The cell the last reset brought into view (-1: the position was kept).
  int32_t ScrolledTo() const { return mScrolledTo; }

  void Init(bool resetScroll);
  const std::vector<BattlePassMetaEventScrollItem*>& Cells() const;
  int32_t GetCount() override;
  void Refresh(BattlePassMetaEventScrollItem& item, int32_t index) override;
  void UIUpdate() override;
  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  ArvAbstractScrollInitializer<BattlePassMetaEventScrollItem>* mCells = nullptr;
  std::string _timerText;
  int32_t _refreshTime = 0;
  // -1 cannot be confused with a cell, since cell positions start at 0.
  int32_t mScrolledTo = -1;
  TimerLabel mTimer{nullptr};
  ArenaInventoryEvents mEvents;
};

// ---- score after a battle

class AggregatorScoreWindow final : public ArvBaseWindow {
 public:
  // The key for the Buildings lookup in Init. It is an int16_t to suit that table, and the entry
  // must also be an AggregatorMissionsBuildingItemDescription for the score icon to load.
  static constexpr int16_t AGGREGATOR_BUILDING_DESCRIPTION_ID = 520;
  AggregatorScoreWindow();
  UIElement* displayLabel = nullptr;
  UIElement* displayDescLabel = nullptr;
  UIElement* resultTitleLabel = nullptr;
  ArvButton* resultScoreInfoButton = nullptr;
  ArvButton* closeButton = nullptr;
  UIElement* icon = nullptr;
  // The star state played (0: none).
  int32_t starsState = 0;
  // The score is shown as given, including zero or a negative number. A star count outside 1 to 3
  // is accepted and simply plays no star state.
  void Init(const std::string& displayName, const std::string& displayDesc, int32_t score, int32_t stars);
  void Awake() override;
  void OnRelease() override;
};

// ---- missions home

class AggregatorMissionsWindow;

// One mission on the map. It is created hidden, shown by OnRetain, given its mission by Init, and
// hidden and unbound by OnRelease. It holds no mission data of its own and leaves the decision
// about a click to the window.
class AggregatorMissionPointer final : public MicroPoolObject {
 public:
  using Item = ArvMeta::AggregatorItemExtensions::Item;
  using MapPoint = ArvMeta::AggregatorItemExtensions::MapPoint;
  // The constructor spaces the stars a quarter of the width apart, which suits exactly three: a
  // fourth would be centred at 1.0, on the edge of the button.
  static constexpr int32_t STARS = 3;
  static constexpr Color filledStarColor = FromPacked(0xFFED25FFu);
  static constexpr Color emptyStarColor = FromPacked(0x434D89FFu);
  AggregatorMissionPointer(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor);
  // The same node as the button's element, kept here for direct access.
  UIElement* element = nullptr;
  ArvButton* button = nullptr;
  UIElement* iconMesh = nullptr;
  std::vector<UIElement*> starsImages;
  UIElement* lockedGroup = nullptr;
  // The look the button plays: Selected, Deselected or Locked.
  int32_t buttonState = 0;
  // The item is used only during the call, but the map point found in it is remembered, so the
  // item must not free its map points while the pointer is bound.
  void Init(AggregatorMissionsWindow& aggregatorWindow, const Item& aggregatorMissionsBuildingItem,
            int32_t mapPointIndex, bool isSelected);
  bool IsSelected() const { return _isSelected; }
  // Null before Init, after OnRelease, and when Init was given a position outside the item's map
  // points.
  const MapPoint* BoundMapPoint() const { return _aggregatorMapPoint; }
  void OnRetain() override;
  void OnRelease() override;
  void OnClick();

 private:
  AggregatorMissionsWindow* _aggregatorWindow = nullptr;
  // Borrowed from the item passed to Init. OnClick dereferences it, so it has to be cleared or
  // bound again before the item's data is replaced.
  const MapPoint* _aggregatorMapPoint = nullptr;
  bool _isSelected = false;
};

// One step of a power strip, reused through a pool. Retaining shows it and puts it last among its
// siblings, so retaining the steps in ascending order is what puts the strip in order. Init must
// follow each retain, because colour, number and relative index survive a release.
class AggregatorPowerScrollItem final : public MicroPoolObject {
 public:
  AggregatorPowerScrollItem(UIElement& parent, const std::string& name);
  UIElement* element = nullptr;
  UIElement* colorBodyGraphic = nullptr;
  UIElement* valueLabel = nullptr;
  UIElement* backgroundGroup = nullptr;
  // Holds the Before, Selected or After tag chosen by the Init that takes a value. A release
  // resets it to 0.
  int32_t state = 0;
  // The distance from the selected step: step 4 gives 1 when step 3 is selected and -2 when step 6
  // is. It keeps its last value after a release.
  int32_t RelativeIndex() const { return mRelativeIndex; }
  void Init(Color color, int32_t relativeIndex);
  // The number loses its fraction without rounding, so 1250.9 is shown as 1250.
  void Init(Color color, float value, int32_t relativeIndex);
  void OnRetain() override;
  void OnRelease() override;

 private:
  int32_t mRelativeIndex = 0;
};

// The home screen that mission pointers report to. It owns the pointers, while each pointer refers
// back to it, so a pointer must be released before the window it was bound to goes away.
class AggregatorMissionsWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  using Item = ArvMeta::AggregatorItemExtensions::Item;
  using MapPoint = ArvMeta::AggregatorItemExtensions::MapPoint;
  static constexpr int32_t POINTERS = 6;
  static constexpr int32_t QUESTS = 3;
  static constexpr Color questCompletedStarColor = FromPacked(0xFFED25FFu);
  static constexpr Color questInProgressStarColor = FromPacked(0x7298ACFFu);
  // Any hero may go: no class icon.
  static constexpr const char* anyClassMeshPath = "";
  // Colours for the lower, middle and upper third of the power steps. They are public because
  // AggregatorPowerPopup::OnShow passes them to GetPowerColor, so changing one here recolours the
  // popup as well.
  static constexpr Color segmentA = FromPacked(0x68EF56FFu);
  static constexpr Color segmentB = FromPacked(0xFFF047FFu);
  static constexpr Color segmentC = FromPacked(0xFF4E00FFu);

  // Pairs the star and the text of one quest line. Like the other widget structs, it refers to
  // elements without owning them.
  struct QuestWidget {
    UIElement* starImage = nullptr;
    UIElement* textLabel = nullptr;
  };

  AggregatorMissionsWindow();
  ~AggregatorMissionsWindow() override;

  UIElement* newMissionsTimerLabel = nullptr;
  UIElement* missionsBackImageImage = nullptr;
  // The window owns these pointers; destroying the vector destroys them, but not the UI elements
  // they refer to.
  std::vector<std::unique_ptr<AggregatorMissionPointer>> missionPointerWidgets;
  UIElement* missionGroup = nullptr;
  UIElement* missionNameLabel = nullptr;
  UIElement* missionDescriptionLabel = nullptr;
  UIElement* missionMutatorIconMesh = nullptr;
  ArvButton* mutatorInfoButton = nullptr;
  UIElement* missionRequirementIconMesh = nullptr;
  UIElement* missionRequirementsLabel = nullptr;
  UIElement* objectivesTitleLabel = nullptr;
  std::vector<QuestWidget> questsWidgets;
  UIElement* missionRewardGroup = nullptr;
  UIElement* missionRewardTitleLabel = nullptr;
  UIElement* rewardRoot = nullptr;
  UIElement* missionPointsGroup = nullptr;
  UIElement* missionPointsTitleLabel = nullptr;
  UIElement* missionPointsIconImage = nullptr;
  UIElement* missionPointsValueLabel = nullptr;
  ArvButton* recommendedPowerInfoButton = nullptr;
  UIElement* recommendedPowerCaptionLabel = nullptr;
  UIElement* recommendedPowerLabel = nullptr;
  ArvButton* rewardForStarsButton = nullptr;
  UIElement* rewardForStarsProgressBarLabel = nullptr;
  UIElement* rewardForStarsProgressBar = nullptr;
  UIElement* rewardForStarsIconImage = nullptr;
  UIElement* rewardForStarsIndicatorGroup = nullptr;
  ArvButton* maxPowerButton = nullptr;
  UIElement* maxPowerWrapper = nullptr;
  UIElement* maxPowerLabel = nullptr;
  UIElement* minPowerLabel = nullptr;
  UIElement* minPowerLabelWrapper = nullptr;
  ArvButton* battlePassButton = nullptr;
  UIElement* currentBattlePassMilestoneBackMesh = nullptr;
  std::string freePassMilestoneBackMesh = "Icons/Aggregator/free_pass";
  std::string paidPassMilestoneBackMesh = "Icons/Aggregator/paid_pass";
  UIElement* currentBattlePassMilestoneIndexLabel = nullptr;
  UIElement* battlePassStatusLabel = nullptr;
  UIElement* battlePassStarItemImage = nullptr;
  UIElement* battlePassProgressBarLabel = nullptr;
  UIElement* battlePassProgressBar = nullptr;
  std::unique_ptr<RewardElement> battlePassRewardElement;
  UIElement* battlePassIndicatorGroup = nullptr;
  UIElement* leaderBoardButtonIndicatorGroup = nullptr;
  ArvButton* leaderBoardButton = nullptr;
  ArvButton* infoButton = nullptr;
  ArvButton* startBattleButton = nullptr;
  std::string missionsBackImageSpritePath;
  // What the star reward icon and the pass reward play.
  int32_t rewardForStarsIconState = 0;
  int32_t battlePassRewardState = 0;
  // The fills the two bars were given.
  float rewardForStarsFill = 0;
  float battlePassFill = 0;

  void Init(int32_t selectedMapPointIndex);
  // Static, so it has no access to the window's state: the outcome goes into the reward element
  // and the returned flag, which the caller should check.
  static bool SetBestReward(const Item& aggregatorMissionsBuildingItem, RewardElement& rewardElement);
  // Called by a pointer's OnClick when its button is enabled and its mission is not the selected
  // one. The map point is passed by reference and belongs to the item, not the pointer.
  void OnMissionButtonClick(const MapPoint& mapPoint);
  // Called for a press on a pointer whose button is disabled, which is how a locked mission can
  // still react.
  void OnMissionButtonClickDisabled(const MapPoint& mapPoint);
  void ShowNewRangeIndicator();

  int32_t SelectedMapPointIndex() const { return _selectedMapPointIndex; }
  // Needed beside the index because 0, the index's starting value, is also a valid position and
  // cannot say that nothing is selected.
  bool HasSelection() const { return mHasSelection; }
  // The power entries and reward entries in use, in the order they were made.
  const std::vector<AggregatorPowerScrollItem*>& PowerEntries() const { return mPowerInUse; }
  const std::vector<RewardElement*>& RewardEntries() const { return mRewardsInUse; }

  void UIUpdate() override;
  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void ReleaseRewards();
  void ReleasePowers();
  void InitMission(const Item& item, int32_t mapPointIndex);
  void InitStarBar(const Item& item);
  void InitPowerSteps(const Item& item);
  void InitBattlePass(const Item& item);
  void OnStartBattleClick();
  void OnMutatorInfoClick();
  void OnInfoClick();
  int32_t _selectedMapPointIndex = 0;
  bool mHasSelection = false;
  int32_t _newMissionsGenerationTime = 0;
  std::string _newMissionTimerText;
  TimerLabel mTimer{nullptr};
  // The pool keeps the reward elements, and the vector below lists those currently handed out. An
  // element has to leave that list when it goes back, or it could be released twice. The power
  // pool and its list follow the same rule.
  MicroPool<RewardElement> mRewardPool;
  std::vector<RewardElement*> mRewardsInUse;
  MicroPool<AggregatorPowerScrollItem> mPowerPool;
  std::vector<AggregatorPowerScrollItem*> mPowerInUse;
  int32_t mMade = 0;
  ArenaInventoryEvents mEvents;
  std::shared_ptr<int32_t> mLife;
};

// Explains the power steps in a popup. Its strip is rebuilt on every show, so a change in the
// building appears the next time it opens, not while it stays open.
class AggregatorPowerPopup final : public ArvBaseWindow {
 public:
  AggregatorPowerPopup();
  ~AggregatorPowerPopup() override;
  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  UIElement* minTextLabel = nullptr;
  UIElement* maxTextLabel = nullptr;
  UIElement* scrollItemsRoot = nullptr;
  ArvButton* closeButton = nullptr;
  ArvButton* okButton = nullptr;
  // Runs in ascending step order, so position 0 is the lowest step. It is empty when no building
  // was found and after a release.
  const std::vector<AggregatorPowerScrollItem*>& Entries() const { return mInUse; }
  // Uses nothing but its arguments. current counts from 0 and should be below total; a disabled
  // step gets the same colour darkened, with its alpha kept.
  static Color GetPowerColor(int32_t current, int32_t total, bool disabled, Color segmentA, Color segmentB,
                             Color segmentC);
  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  void ReleaseEntries();
  // The factory given to the pool reads scrollItemsRoot and mMade. The first is null until the
  // constructor body runs and the second is initialised after the pool, so the pool must not make
  // a step while it is being constructed.
  MicroPool<AggregatorPowerScrollItem> mPool;
  std::vector<AggregatorPowerScrollItem*> mInUse;
  // Counts the steps ever made and is not reset on release. The names step0, step1 and so on
  // therefore stay unique, and a reused step keeps its first name.
  int32_t mMade = 0;
};

// A notice with a single button. Its caption is set on each retain, while the texts come from
// Init, so Init must be called for the season to be shown.
class AggregatorNewSeasonWindow final : public ArvBaseWindow {
 public:
  AggregatorNewSeasonWindow();
  UIElement* seasonIndexLabel = nullptr;
  UIElement* seasonNameLabel = nullptr;
  UIElement* seasonTextLabel = nullptr;
  UIElement* seasonDescriptionLabel = nullptr;
  ArvButton* continueButton = nullptr;
  void Init(int32_t seasonNumber);
  void Awake() override;
  void OnRetain() override;
};

// Registers the aggregator windows' templates.
void RegisterAggregatorWindowTemplates();

}  // namespace Client::UI
