/*
 * Two scroll sources work here in the same way: the window feeds the events list and
 * BattlePassMetaEventWidget feeds the ladder. Each takes its cells from a MicroPool, hands them to
 * its scroll and takes them back for reuse, so a cell must be fully rebound by its Init method
 * before it is shown again. The window keeps the selection as a description id, while the widget
 * for a kind of event is pointed at an inventory item id through Refresh. Cells and widgets mostly
 * hold such ids and look the model up when they need it.
 */
#pragma once

// The meta events window (107): the events list (active first, then the
// announced ones), the selected event's banner, texts, countdown, shop
// button, the battle pass bar at the top, and the battle pass ladder of a
// battle-pass event with its collect buttons.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/HalloweenMetaEventWidget.h"
#include "client/ui/events/MetaEventsList.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITime.h"
#include "core/Event.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/models/CoopModels.h"
#include "meta/models/BattlePassModels.h"

namespace Client::UI {

class MetaEventsWindow;
// Held below only through unique_ptr, which accepts an incomplete type as long as the owner's
// destructor is compiled where RewardElement is complete. The ladder cell therefore declares its
// destructor here and must not have it defaulted inside the class.
class RewardElement;

// One premium reward slot of a battle pass cell.
struct BattlePassRewardWidget {
  UIElement* backMesh = nullptr;
  // The slot owns this button and the reward element below. The UIElement pointers around them are
  // plain pointers that the struct does not free.
  std::unique_ptr<ArvButton> rewardButton;
  std::unique_ptr<RewardElement> rewardElement;
  UIElement* notPurchasedGroup = nullptr;
  UIElement* collectedGroup = nullptr;
  UIElement* indicatorGroup = nullptr;
  // The state tag last played (Default 1, ReadyToCollect 48,
  // CannotBeCollected 50).
  int32_t state = 1;
  bool hasReward = false;
  // A slot can be filled from either kind of drop data, a FakeDrop or a real DropItem.
  void SetReward(const Shared::CommonData::Yal::FakeDrop& fakeDrop);
  void SetReward(const Shared::CommonData::Yal::DropItem& dropItem);
  void SetParameters(bool goldenReadyToCollect, bool hasPaidReward, bool hasBattlePass, bool isPaidCollected,
                     Color graphicsColor);
  void Retain();
  void Release();
};

// One cell of the battle pass ladder: the header (cell 0) or a milestone.
class BattlePassMetaEventScrollItem final : public ArvAbstractScrollItem {
 public:
  using Item = Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem;
  // The mark and its number swap colors between the two states: the value used for the back of an
  // opened milestone is the same one used for the label of a closed milestone. Change the pairs
  // together, or the number may vanish into its back.
  static constexpr Color indexBackOpenedColor = FromPacked(0x6FE2FFFFu);
  static constexpr Color indexBackClosedColor = FromPacked(0x022853FFu);
  static constexpr Color indexLabelOpenedColor = FromPacked(0x231F1FFFu);
  static constexpr Color indexLabelClosedColor = FromPacked(0x6FE2FFFFu);
  static constexpr Color graphicsEnabledColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color graphicsDisabledColor = FromPacked(0x888888FFu);
  // Sizes goldenPassRewardWidgets, so the widget argument of OnGoldenClick has to be 0 or 1.
  static constexpr int32_t GOLDEN_WIDGETS = 2;

  BattlePassMetaEventScrollItem(UIElement& content, const std::string& name);
  ~BattlePassMetaEventScrollItem() override;

  UIElement* headerGroup = nullptr;
  UIElement* freePassIconImage = nullptr;
  UIElement* freePassNameLabel = nullptr;
  UIElement* resourceIconImage = nullptr;
  UIElement* headerProgressFill = nullptr;
  std::unique_ptr<ArvButton> goldenPassInfoButton;
  UIElement* goldenPassIconImage = nullptr;
  UIElement* goldenPassNameLabel = nullptr;
  UIElement* headerGoldenPassNotPurchasedGroup = nullptr;
  UIElement* stageGroup = nullptr;
  UIElement* freePassBackMesh = nullptr;
  std::unique_ptr<ArvButton> freePassRewardButton;
  std::unique_ptr<RewardElement> freePassRewardElement;
  UIElement* stageFreePassCollectedGroup = nullptr;
  UIElement* stageFreeIndicatorGroup = nullptr;
  UIElement* stageNoRewardGroup = nullptr;
  UIElement* majorGroup = nullptr;
  UIElement* stageLeftProgressGroup = nullptr;
  UIElement* stageLeftProgressFill = nullptr;
  UIElement* stageRightProgressGroup = nullptr;
  UIElement* stageRightProgressFill = nullptr;
  UIElement* indexBackGraphic = nullptr;
  UIElement* indexLabel = nullptr;
  BattlePassRewardWidget goldenPassRewardWidgets[GOLDEN_WIDGETS];
  // Free reward look: Default 1 or ReadyToCollect 48.
  int32_t freeRewardState = 1;
  // The fills the two half-bars and the header bar were given (unclamped).
  float leftFill = 0;
  float rightFill = 0;
  float headerFill = 0;

  void InitHeader(const Item& battlePassGameEventItem);
  void InitStage(const Item& battlePassGameEventItem, int32_t milestoneIndex);
  // A milestone of the aggregator building's pass: the left half-bar only
  // past the first milestone; the pinned cell shows neither bar nor mark.
  using AggregatorPass = Shared::Meta::Common::BattlePassClientComponent;
  void InitStage(const AggregatorPass& battlePassData, int32_t milestoneIndex);
  // Here the caller decides which bars and marks appear, instead of leaving it to the milestone's
  // position in the pass.
  void InitStage(const AggregatorPass& battlePassData, int32_t milestoneIndex, bool showPreviousMilestoneProgress,
                 bool showNextMilestoneExists, bool showIsMajor);
  // Stays at -1 until a milestone is bound, so check for a negative value before using it as an
  // index.
  int32_t MilestoneIndex() const { return _milestoneIndex; }

  void OnRetain() override;
  void OnRelease() override;
  void OnFreeClick();
  void OnGoldenClick(int32_t widget);

 private:
  // The plain values a stage needs, with no reference to the kind of pass they came from.
  // BindStage takes these and the milestone's fields, so one routine can draw an event's pass and
  // the aggregator building's pass alike.
  struct StageFacts {
    int32_t stars = 0;
    int32_t previousScore = 0;
    int32_t nextScore = 0;
    bool hasNext = false;
    bool held = false;
    bool freeCollected = false;
    bool paidCollected = false;
  };
  void BindStage(const Shared::CommonData::Yal::BattlePassMilestoneFields& milestone, int32_t i, const StageFacts& facts,
                 bool showPreviousMilestoneProgress, bool showNextMilestoneExists, bool showIsMajor);
  const Item* BoundItem() const;
  bool HeldPass() const;
  void Collect(bool battlePassReward);
  // Tells which kind of pass the cell is bound to, since one cell class serves both; it starts as
  // the event kind.
  bool mAggregator = false;
  void OpenPassShop();
  // An id and not a pointer, so the cell holds nothing that could dangle when the inventory
  // replaces its items. Invalid means no event is bound.
  ArvMeta::Inventory::ItemID _battlePassGameEventItem = ArvMeta::Inventory::ItemID::Invalid;
  int32_t _milestoneIndex = -1;
  bool mFreeCollected = false;
  bool mPaidCollected = false;
};

// The battle pass ladder of the selected battle-pass event.
class BattlePassMetaEventWidget final : public ArvWindowNestedWidget,
                                        public IArvScrollDataSource<BattlePassMetaEventScrollItem> {
 public:
  BattlePassMetaEventWidget(ArvBaseWindow& window, UIElement& parent);
  UIElement* canvasGroup = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  // Points the whole ladder at an event. The overload further down, taking a cell and an index, is
  // the scroll's callback and fills a single cell.
  void Refresh(ArvMeta::Inventory::ItemID selectedEventId, bool resetScroll);
  void Hide();
  BattlePassMetaEventScrollItem* TutorialRewardElement();
  // These are the cells the provider holds at the moment, so a position in this vector need not
  // match a milestone; ask the cell for its MilestoneIndex.
  const std::vector<BattlePassMetaEventScrollItem*>& Cells() const { return mProvider.Data(); }

  // Returns a stored count and does not consult the event, so _scrollItemsCount has to be brought
  // up to date before the scroll is refreshed. A stale value would make the scroll ask for cells
  // past the end or leave some out.
  int32_t GetCount() override { return _scrollItemsCount; }
  // Cells go round between the pool and the scroll and are not destroyed in between. Whatever a
  // cell keeps from its last milestone is still there on the next Retain unless it was reset or is
  // overwritten when bound.
  BattlePassMetaEventScrollItem* Retain() override { return mPool.Retain(); }
  void Release(BattlePassMetaEventScrollItem* item) override { mPool.Release(item); }
  void Refresh(BattlePassMetaEventScrollItem& item, int32_t index) override;
  void OnWindowRelease() override;

 private:
  const BattlePassMetaEventScrollItem::Item* Shown() const;
  ArvMeta::Inventory::ItemID _battlePassGameEventItem = ArvMeta::Inventory::ItemID::Invalid;
  int32_t _scrollItemsCount = 0;
  MicroPool<BattlePassMetaEventScrollItem> mPool;
  // Declared after mPool on purpose of order: members are destroyed in reverse, so the provider
  // goes first, while the pool its cells came from still exists.
  ArvScrollDataProvider<BattlePassMetaEventScrollItem> mProvider;
  int32_t mMade = 0;
};

// One reward point of the bottom progress bar: a co-op star tier, placed
// at its share of the bar, collected when enough stars are owned.
class MetaEventsProgressBarElement final : public ArvAbstractScrollItem {
 public:
  using Reward = Shared::CommonData::Yal::CoopGameEventDescription::RewardDescription;
  using Coop = Shared::Meta::Common::CoopGameEventClientItem;
  MetaEventsProgressBarElement(UIElement& parent, const std::string& name);
  UIElement* rewardIconImage = nullptr;
  UIElement* resourceIconImage = nullptr;
  UIElement* resourceCountLabel = nullptr;
  std::unique_ptr<ArvButton> button;
  int32_t state = 0;
  float anchor = 0;
  void Init(const Coop& coopGameEventClientItem, const Reward& rewardDescription, const std::string& resourceItemIcon,
            int32_t currentResourceCount, int32_t maxResourceCount);
  void OnClick();
  void OnClickDisabled();
  void OnRelease() override;

 private:
  // Points into description data owned elsewhere, so it is valid only as long as that data lives.
  // It is null until Init binds a reward.
  const Reward* _rewardDescription = nullptr;
  Shared::ArvMeta::Items::ItemID _coopGameEventClientItem = Shared::ArvMeta::Items::ItemID::Invalid;
};

// One row of the events list. The row is an IUIUpdate of its own, so its countdown is driven
// separately from the window's larger timer.
class MetaEventsScrollItem final : public ArvAbstractScrollItem, public IUIUpdate {
 public:
  static constexpr int32_t OnEnabled = 20;
  static constexpr int32_t OnDisalbed = 23;
  MetaEventsScrollItem(UIElement& content, const std::string& name);
  ~MetaEventsScrollItem() override;
  UIElement* selectedGroup = nullptr;
  UIElement* iconImage = nullptr;
  UIElement* timerGroup = nullptr;
  UIElement* timerText = nullptr;
  UIElement* indicatorGroup = nullptr;
  // Starts at 0, which is neither OnEnabled nor OnDisalbed, so a new row does not pass for one
  // that already has a look.
  int32_t lookState = 0;
  void Init(const MetaEventScrollItemData& entry, bool isSelected, MetaEventsWindow& window);
  const MetaEventScrollItemData& Entry() const { return _gameEventData; }
  void UIUpdate() override;
  void OnItemClick(PointerEventData& e) override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  // A copy of the entry, not a reference into the window's _eventsData. That vector can be
  // refilled while rows are alive, which would leave a reference dangling.
  MetaEventScrollItemData _gameEventData;
  // Borrowed back pointer to the window given to Init; null before the first Init and not owned by
  // the row.
  MetaEventsWindow* _window = nullptr;
  int32_t _remainingTimeSeconds = 0;
};

// The window keeps only pointers to these two, so declaring the names is enough here.
class CoopMetaEventWidget;
class StoreMetaEventWidget;

// A kind widget whose rows live in a layer above this one (the quest list's
// rows): built through a factory the screens install, refreshed like the
// others.
class IMetaEventKindWidget {
 public:
  // Virtual so that the widget can be destroyed through this interface, which is the only type of
  // it the window knows.
  virtual ~IMetaEventKindWidget() = default;
  virtual void Refresh(Shared::ArvMeta::Items::ItemID selectedEventId, bool resetScroll) = 0;
  virtual void OnWindowRelease() = 0;
};
// Builds the widget into `window` under `parent`; the window owns it.
using MetaEventKindWidgetFactory = std::function<IMetaEventKindWidget*(ArvBaseWindow& window, UIElement& parent)>;

class MetaEventsWindow final : public ArvBaseWindow, public IArvScrollDataSource<MetaEventsScrollItem>, public IUIUpdate {
 public:
  static constexpr int32_t During = 57;
  static constexpr int32_t TimerHidden = 11;
  MetaEventsWindow();
  ~MetaEventsWindow() override;

  // Static like the two functions after it, because they are called when there may be no window
  // yet. TryToOpen reports its outcome, so a caller can react when nothing was opened.
  static bool CanOpen();
  static bool TryToOpen();
  static void ShowNoEventsAlert(std::function<void()> onSubmit);
  // The quest event's widget, used by windows built after it is set.
  static MetaEventKindWidgetFactory& QuestsWidget();

  // An event is known by two ids that cannot stand in for each other: the int16_t id names its
  // description, the ItemID names the player's inventory item.
  void TrySelectEventByDescriptionId(int16_t eventItemDescriptionId);
  void TrySelectEventByItemId(ArvMeta::Inventory::ItemID eventItemId);
  void TrySelectEvent(const MetaEventScrollItemData& eventData);
  int32_t IndexOfEvent(int16_t descriptionId) const;
  // Gives a pointer, so test for null before use: the list also shows announced events, and an
  // entry there is no promise of an inventory item.
  const Shared::Meta::Common::GameEventClientItem* TryGetEventItem(int16_t descriptionId) const;
  const std::vector<MetaEventScrollItemData>& Events() const { return _eventsData; }
  // Is -1 as long as no event has been selected.
  int16_t SelectedEventDescriptionId() const { return _selectedEventDescriptionId; }
  const std::vector<MetaEventsScrollItem*>& Cells() const { return mProvider.Data(); }
  // The timer's state tag last played (During 57 or OnHide 11).
  int32_t TimerState() const { return mTimerState; }

  UIElement* eventBannerImage = nullptr;
  UIElement* eventNameLabel = nullptr;
  ArvButton* eventInfoButton = nullptr;
  UIElement* eventDescriptionLabel = nullptr;
  UIElement* timerGroup = nullptr;
  UIElement* timerTextLabel = nullptr;
  UIElement* timerValueLabel = nullptr;
  ArvButton* shopButton = nullptr;
  UIElement* shopButtonIconImage = nullptr;
  ArvButton* topProgressBarButton = nullptr;
  UIElement* topProgressBarTitleLabel = nullptr;
  UIElement* topProgressBarFill = nullptr;
  UIElement* topProgressBarResourceImage = nullptr;
  UIElement* topProgressBarValueLabel = nullptr;
  UIElement* topProgressBarRewardIcon = nullptr;
  UIElement* topProgressBarRewardCount = nullptr;
  ArvVerticalScroll* eventsScroll = nullptr;
  UIElement* progressBarGroup = nullptr;
  UIElement* progressBarFill = nullptr;
  UIElement* progressBarLabel = nullptr;
  UIElement* progressBarResourceIconImage = nullptr;
  // Owned by the window directly through unique_ptr. Although the element type derives from the
  // scroll cell class, these elements do not pass through a pool or a provider.
  std::vector<std::unique_ptr<MetaEventsProgressBarElement>> progressBarElements;
  float bottomProgress = 0;
  // Plain pointers, one for each kind of event, null until the widgets are built.
  BattlePassMetaEventWidget* battlePassMetaEventWidget = nullptr;
  HalloweenMetaEventWidget* halloweenMetaEventWidget = nullptr;
  CoopMetaEventWidget* coopMetaEventWidget = nullptr;
  StoreMetaEventWidget* storeMetaEventWidget = nullptr;
  // Null while no factory was installed.
  IMetaEventKindWidget* questsMetaEventWidget = nullptr;
  UIElement* pendingTimerGroup = nullptr;
  UIElement* pendingTimerTextLabel = nullptr;
  UIElement* pendingTimerValueLabel = nullptr;
  UIElement* pendingRequirementsGroup = nullptr;
  UIElement* pendingRequirementsTitleLabel = nullptr;
  UIElement* pendingRequirementsTextLabel = nullptr;
  ArvButton* closeButton = nullptr;
  float topProgress = 0;

  // List source.
  int32_t GetCount() override { return int32_t(_eventsData.size()); }
  MetaEventsScrollItem* Retain() override { return mPool.Retain(); }
  void Release(MetaEventsScrollItem* item) override { mPool.Release(item); }
  void Refresh(MetaEventsScrollItem& item, int32_t index) override;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  void OnHide() override;
  void OnRelease() override;
  void UIUpdate() override;

 private:
  void RefreshGameEvents(bool resetLeftScroll);
  // The two scrolls have separate reset flags, so the selection can be applied again without
  // losing the player's place in either list.
  void ForceSelectEvent(const MetaEventScrollItemData& entry, bool resetLeftScroll, bool resetRightScroll);
  void RefreshTopProgressBar(const Shared::Meta::Common::GameEventClientItem& item);
  void RefreshProgressBar(const Shared::Meta::Common::GameEventClientItem& item);
  void RefreshTopProgressBarForBattlePass(const Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem& item);
  std::string RequirementText(const Shared::CommonData::Yal::GameEventDescription& description) const;
  void OnShopClick();
  void OnEventInfoClick();
  void OnTopProgressBarClick();
  void Unsubscribe();

  std::vector<MetaEventScrollItemData> _eventsData;
  int16_t _selectedEventDescriptionId = -1;
  int32_t _selectedEventExpirationTimeSeconds = 0;
  int32_t _selectedEventStartTimeSeconds = 0;
  // Starts at 0, which is neither During nor TimerHidden, so no timer state counts as played at
  // first.
  int32_t mTimerState = 0;
  MicroPool<MetaEventsScrollItem> mPool;
  ArvScrollDataProvider<MetaEventsScrollItem> mProvider;
  int32_t mMade = 0;
  // The inventory the handler was added to. A subscription number has meaning only for the event
  // that issued it, so Unsubscribe has to go to this object, even if another inventory has become
  // current in the meantime.
  ArvMeta::PlayerInventory* mSubscribedTo = nullptr;
  // This handle and the two below start at 0, standing for no subscription.
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription _inventoryWasUpdatedAction = 0;
  Shared::Event<>::Subscription _pendingGameEventsWasUpdated = 0;
  Shared::Event<>::Subscription _completedGameEventsWasUpdated = 0;
};

}  // namespace Client::UI
