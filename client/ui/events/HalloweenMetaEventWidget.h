/*
 * Fills a scrolling list with the days of one event and binds pooled cells to them. The widget is
 * the scroll's data source: the scroll asks it for the count, takes a cell through Retain, has it
 * bound to an index through Refresh and hands it back through Release. A cell remembers its event
 * by item id and its day by index, so it holds no pointer to the model between calls. A cell also
 * takes part in UI updates of its own.
 */
#pragma once

// The Halloween event's days in the meta events window: one entry per day,
// closed (counting down to its opening), open (its start price, progress
// and rewards) or finished; an open day's start leads to hero selection.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UITime.h"
#include "meta/models/HalloweenModels.h"

namespace Client::UI {

class RewardElement;

class HalloweenMetaEventScrollItem final : public ArvAbstractScrollItem, public IUIUpdate {
 public:
  using Item = Shared::Meta::Common::HalloweenGameEventClientItem;
  static constexpr int32_t REWARDS = 3;
  HalloweenMetaEventScrollItem(UIElement& content, const std::string& name);
  // Declared here and defined elsewhere because RewardElement is incomplete in this header, and
  // the unique_ptrs in rewardElements need the full type to delete it.
  ~HalloweenMetaEventScrollItem() override;

  UIElement* lockedByTimerGroup = nullptr;
  UIElement* readyGroup = nullptr;
  UIElement* completedGroup = nullptr;
  UIElement* progressGroup = nullptr;
  UIElement* indicatorGroup = nullptr;
  UIElement* rewardGroup = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* completeLabel = nullptr;
  UIElement* rewardLabel = nullptr;
  UIElement* timerTextLabel = nullptr;
  UIElement* timerValueLabel = nullptr;
  UIElement* progressLabel = nullptr;
  UIElement* collectProgressLabel = nullptr;
  UIElement* startLabel = nullptr;
  UIElement* priceValueImage = nullptr;
  UIElement* iconImage = nullptr;
  UIElement* collectProgressImage = nullptr;
  UIElement* priceIconImage = nullptr;
  std::vector<std::unique_ptr<RewardElement>> rewardElements;
  std::unique_ptr<ArvButton> button;
  // The start look: OnEnabled 20 while open, 0 when stopped.
  int32_t startState = 0;

  // Cells are reused, so this may run on a cell that last showed another day in another state;
  // whatever that state displayed has to be overwritten.
  void Init(const Item& gameEventItem, int32_t dayIndex);
  // "{1}/<color={0}>{2}</color>" before the end, "<color={0}>{1}/{2}</color>" at it.
  static std::string ProgressText(int32_t current, int32_t max);
  int64_t NextTimeSeconds() const { return _nextTimeSeconds; }
  void UIUpdate() override;
  void OnRetain() override;
  void OnRelease() override;
  void OnButtonClick();

 private:
  void InitAsCompleted(int32_t done, int32_t total);
  void InitAsOpened(const Item& item, int32_t done, int32_t total);
  void InitAsNotReady(const Item& item);
  const Item* Event() const;
  Shared::ArvMeta::Items::ItemID _gameEventItem = Shared::ArvMeta::Items::ItemID::Invalid;
  int32_t _dayIndex = -1;
  int64_t _nextTimeSeconds = 0;
};

class HalloweenMetaEventWidget final : public ArvWindowNestedWidget,
                                       public IArvScrollDataSource<HalloweenMetaEventScrollItem> {
 public:
  HalloweenMetaEventWidget(ArvBaseWindow& window, UIElement& parent);
  UIElement* canvasGroup = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  // The call for the widget's owner, which names the event to list. The overload taking a cell and
  // an index belongs to the scroll and binds a single day.
  void Refresh(Shared::ArvMeta::Items::ItemID selectedEventId, bool resetScroll);
  void Hide();
  const std::vector<HalloweenMetaEventScrollItem*>& Cells() const { return mProvider.Data(); }
  // The list's first bound day after the last reposition.
  int32_t FirstDay() const { return mProvider.itemStartIndex; }

  // Returns a stored number, so _scrollItemsCount must be up to date before the scroll is
  // refilled.
  int32_t GetCount() override { return _scrollItemsCount; }
  HalloweenMetaEventScrollItem* Retain() override { return mPool.Retain(); }
  void Release(HalloweenMetaEventScrollItem* item) override { mPool.Release(item); }
  void Refresh(HalloweenMetaEventScrollItem& item, int32_t index) override;
  void OnWindowRelease() override;

 private:
  Shared::ArvMeta::Items::ItemID _halloweenGameEventItem = Shared::ArvMeta::Items::ItemID::Invalid;
  int32_t _scrollItemsCount = 0;
  MicroPool<HalloweenMetaEventScrollItem> mPool;
  // Declared after mPool, so it is destroyed first, while the pool it gets cells from through the
  // widget still exists.
  ArvScrollDataProvider<HalloweenMetaEventScrollItem> mProvider;
  int32_t mMade = 0;
};

}  // namespace Client::UI
