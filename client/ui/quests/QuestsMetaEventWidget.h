#pragma once

// A quest event's quest list in the meta events window: the list's quests
// as quest rows, ready-to-collect first, with the countdown to the list's
// reset when it has one.

#include <cstdint>
#include <memory>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/quests/QuestsScrollItem.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/QuestModels.h"

namespace Client::UI {

class QuestsMetaEventWidget final : public ArvWindowNestedWidget,
                                    public IArvScrollDataSource<QuestsScrollItem>,
                                    public IUIUpdate {
 public:
  using QuestsList = ::Meta::Common::Yal::Quests::QuestsListItemClient;
  using QuestDescription = Shared::CommonData::Yal::QuestListItemDataDescription::Quest;

  // Completed (ready to collect), then active, then collected; then the
  // description's order, its id, and the quest's guid.
  struct QuestScrollItemDataComparer {
    bool operator()(const QuestClient* a, const QuestClient* b) const;
  };

  QuestsMetaEventWidget(ArvBaseWindow& window, UIElement& parent);
  ~QuestsMetaEventWidget() override;

  UIElement* timerGroup = nullptr;
  UIElement* timerTextLabel = nullptr;
  TimerLabel timerValueLabel{nullptr};
  UIElement* questsGroup = nullptr;
  ArvVerticalScroll* questsScroll = nullptr;

  void Refresh(Shared::ArvMeta::Items::ItemID selectedEventId, bool resetScroll);
  void RefreshQuests(bool resetScroll);
  // Releases the shown rows from `startIndex` to the end.
  void ReleaseScrollItems(int32_t startIndex);
  const std::vector<const QuestClient*>& Quests() const { return _questsData; }
  const std::vector<QuestsScrollItem*>& Cells() const { return _questsScrollDataProvider.Data(); }
  Shared::ArvMeta::Items::ItemID SelectedEventId() const { return _selectedEventId; }

  int32_t GetCount() override { return int32_t(_questsData.size()); }
  QuestsScrollItem* Retain() override { return _questsItemsScrollPool.Retain(); }
  void Release(QuestsScrollItem* item) override { _questsItemsScrollPool.Release(item); }
  void Refresh(QuestsScrollItem& item, int32_t index) override;
  void UIUpdate() override;
  void OnWindowRetain() override;
  void OnWindowRelease() override;

 private:
  ArvBaseWindow& mWindow;
  Shared::ArvMeta::Items::ItemID _selectedEventId = Shared::ArvMeta::Items::ItemID::Invalid;
  int32_t _resetDateSeconds = 0;
  std::vector<const QuestClient*> _questsData;
  QuestScrollItemDataComparer _questScrollItemDataComparer;
  MicroPool<QuestsScrollItem> _questsItemsScrollPool;
  ArvScrollDataProvider<QuestsScrollItem> _questsScrollDataProvider;
  int32_t mMade = 0;
};

}  // namespace Client::UI
